#pragma once
// The session of the two-process game tests' machines on 127.0.0.1: the host creates it for two players
// and waits until the other has joined; the client enumerates until it finds it by name, joins and waits
// for the host's id. Then the session's worker stops (the machines flush with SendNow) and what came is
// processed.

#include "net/DirectPlayTypes.h"

class CMultiplayerGame;

namespace brktest {

// The application id both machines use.
GUID TwoPlayerApplicationGuid();

// False when `seconds` pass before the session is complete.
bool OpenTwoPlayerSession(CMultiplayerGame& game, bool host, const char* session_name, const char* player_name,
                          double seconds);

} // namespace brktest
