#pragma once
// One machine of the loopback game of two players on a multiplayer map of the game's archive: the
// multiplayer game object with its session on 127.0.0.1 (worker stopped, flushed with SendNow), a
// game-setup record seated as the lobby seats a death match (game type 0) of two human players (the
// host plays Vav in colour 0, team 0; the client Stone in colour 1, team 1), and the level the local
// seat's side loads: a test layout whose wrapper script plays the local seat as a player would, over
// the real world model and simulation, headless. The test program hosts; the helper program
// (tests/net/helper/DuelPeer.cpp) joins; both share this code.

#include <cstdint>
#include <memory>
#include <string>

#include "tests/net/game/TwoPlayerSession.h"

class CArchivePair;
class CMultiplayerGame;
class CSavegameCatalogue;
class rts_layout_c;
class renderer_c;

namespace brktest {
class RecordingAudioDevice;
}

namespace duel {

// A world tick.
constexpr float kTick = 0.05f;
constexpr const char* kSessionName = "duel";

class Machine : public brktest::TwoPlayerMachine {
public:
    // `archive`: the game's archive (build/brandelkorum.zrk).
    Machine(bool host, const std::string& archive);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ---- the level
    // Seats the record and loads and activates the layout; false with the reason in `error`.
    bool Load(const std::string& layout, std::string& error);

    // ---- the frames
    // The frame of tick T (one world tick) from ProcessReceived through the render; false when the gate
    // holds it back. A level that has ended is not stepped.
    bool Frame(int tick);
    void Synchronize(int tick);
    bool Ended() const;
    std::int32_t Outcome() const;
    int EndTick() const { return endTick_; }
    // The world digest's hash as the level stands.
    std::uint64_t Digest() const;
    // The attack and build orders this machine sent as its player's (its wrapper's, through the network).
    int SentOrders() const;
    // Every object of every environment in list order, "ID:NAME:SIDE" each, separated by ";" (SIDE the
    // side's name, "-" for none); with `detail` also the energy, position and busy state of each.
    std::string Objects(bool detail = false) const;
    // The objects standing per side, "NAME=N" for each side with objects, in the level's order.
    std::string Standing() const;

private:
    std::unique_ptr<CArchivePair> archives_;
    std::unique_ptr<renderer_c> renderer_;
    std::unique_ptr<brktest::RecordingAudioDevice> audio_;
    std::unique_ptr<CSavegameCatalogue> setup_;
    int endTick_ = -1;
};

} // namespace duel
