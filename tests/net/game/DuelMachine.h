#pragma once
// One machine of the two-process network game test: the multiplayer game object with its session on
// 127.0.0.1 (worker stopped, flushed with SendNow), the tests' own level of two sides (tests/fixtures/
// net/duel: three tanks, a fort and a factory each, funds well above any payment, a script that gives
// no orders; or the battle level of the same folder: tanks, a guard and a depot each, harvesters built
// from the depots, stones to harvest) over the real world model and world simulation, headless
// (recording renderer), and the frame's steps in the shell's order. The test program hosts; the helper program
// (helper/GamePeer.cpp) joins; both share this code.
//
// Each machine logs the world operations it runs: the orders as they reach the world simulation, the
// commands to objects and sides as they run, each with its ids and issued-locally flag. The digest is
// the state that must agree between the machines, as "key=value" words.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/net/game/TwoPlayerSession.h"

class CMemoryFileProvider;
class CMultiplayerGame;
class rts_layout_c;
class rts_object_c;
class renderer_c;

namespace duel {

constexpr float kFrameTime = 0.05f;
constexpr const char* kSessionName = "duel";

class Machine : public brktest::TwoPlayerMachine {
public:
    explicit Machine(bool host);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ---- the level
    // Loads the level (the duel, or kBattleLayout) from the fixture folder; false with the reason in
    // `error`.
    bool Load(const std::string& fixtureFolder, std::string& error, const std::string& layout = "duel.layout");

    // ---- the frames
    // The start protocol: frames of ProcessReceived, UpdateStart and FrameGate, each followed by a
    // flush, until FrameGate lets a frame step (at most `seconds`). Steps nothing.
    bool RunStartProtocol(double seconds);
    // The frame of tick T from ProcessReceived through the render: StartClock(0) at tick 0, then the
    // level's update and render at time T * 0.05. False when FrameGate holds it back or the level ended.
    bool Frame(int tick);
    // The host's synchronisation after the frame of tick T.
    void Synchronize(int tick);

    // ---- the orders of each side per tick
    // Gives this machine's orders for tick T (issued locally); answers how many it gave.
    int GiveInputs(int tick);
    // The last tick that gives orders of the short game (a battle follows from kBattleTick).
    static int LastOrderTick();
    // The tick of the battle: each side sends every tank it has at the other's tanks (and guards).
    static constexpr int kBattleTick = 60;
    // In the battle level the orders are only these: each depot builds a harvester at kHarvesterTick,
    // and the attack at kBattleTick.
    static constexpr int kHarvesterTick = 2;
    // The objects of the side ("Red", "Blue") not destroyed; of one kind ("Tank") when `kind` is given.
    int Standing(const char* side, const char* kind = nullptr) const;
    // Those of them engaged in a fight (holding a target, attacking or having fired).
    int Engaged(const char* side, const char* kind) const;
    // What the side holds.
    double Fund(const char* side) const;

    // ---- what is compared
    std::vector<std::string> Digest() const;
    const std::vector<std::string>& WorldLog() const;

    // ---- bad input (client): malformed packets sent to the host as the transport carries them
    int SendMalformedPackets();
    // Well-formed messages a hostile client sends the host, one packet each: orders for the host's unit,
    // for a third side's unit and for a mixed group, research and tactics for the host's side, and every
    // kind only the host builds. Answers the kind of each, in the order sent.
    std::vector<std::string> SendHostileMessages();

private:
    rts_object_c* Find(const char* name) const;

    std::unique_ptr<renderer_c> renderer_; // a recording renderer: headless
    std::unique_ptr<CMemoryFileProvider> files_;
    bool battle_ = false;
};

// The level of tanks, guards, depots and harvesters that fight it out (tests/fixtures/net/duel).
constexpr const char* kBattleLayout = "battle.layout";

// The first difference between the host's and the client's digests ("" when they agree): every word
// equal but the funds, where the client's may lie within one float step of the host's.
std::string FirstDifference(const std::vector<std::string>& host, const std::vector<std::string>& client);

} // namespace duel
