#pragma once
// The world's log of the two-process tests' machines: each order as it reaches the world simulation of
// its environment ("move [ids]", "attack [attackers] [targets]", ...), marked " local" when it is one of
// this machine's own orders. One log per process (each machine runs in a process of its own); a machine
// empties it when it is made, installs MakeLoggingWorld as the world maker and makes its game object a
// LoggingGame.
//
// Main thread only.

#include <string>
#include <vector>

#include "net/MultiplayerGame.h"
#include "world/environment/WorldSimulation.h"
#include "world/hooks/ObjectArray.h"

class rts_object_c;

namespace brktest::world_log {

std::vector<std::string>& Log();
// The issued-locally flag of the last run-here question: the flag of the order the world runs next.
extern bool g_lastFlag;

void Add(const std::string& line, bool issuedLocally);
// An object's id as logged (0 for none), and a list of them in brackets.
std::string Id(const rts_object_c* o);
std::string Ids(const rts_object_array_t& objects, const char* separator = " ");

// The world simulation of an environment (the game's own), logging each order as it reaches it: the
// world maker a machine installs.
rts_world_c* MakeLoggingWorld(rts_environment_c* environment);

// The game object: the run-here question keeps its flag for the world's log. A machine runs its own
// orders as it runs every other (the host at its next frame): they are marked where they run.
class LoggingGame : public CMultiplayerGame {
public:
    bool IsExecutedLocally(bool issuedLocally) override
    {
        g_lastFlag = issuedLocally || RunningOwnOrders();
        return CMultiplayerGame::IsExecutedLocally(issuedLocally);
    }
};

} // namespace brktest::world_log
