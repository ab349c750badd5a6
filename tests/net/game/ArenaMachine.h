#pragma once
// One machine of the two-process mission-script test: the multiplayer game object with its session on
// 127.0.0.1 (worker stopped, flushed with SendNow), a game-setup record seated as the lobby seats a game
// of two players (the host on VAV colour 0, team 0; the client on Stone colour 1, team 1), and the tests'
// arena level (tests/fixtures/net/arena), whose mission script sets the teams, gives its orders only on
// the host and ends the death match, over the real world model and world simulation, headless. The test
// program hosts; the helper program (helper/ArenaPeer.cpp) joins; both share this code.
//
// Each machine logs the world operations it runs (moves as they reach the world simulation, tactics as
// they run), each with its ids and issued-locally flag.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/net/game/TwoPlayerSession.h"

class CMemoryFileProvider;
class CMultiplayerGame;
class CSavegameCatalogue;
class rts_layout_c;
class renderer_c;

namespace arena {

constexpr float kFrameTime = 0.05f;
constexpr const char* kSessionName = "arena";

class Machine : public brktest::TwoPlayerMachine {
public:
    explicit Machine(bool host);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ---- the level
    // Seats the game-setup record (both players' ids known from the session) and loads and activates
    // the level from the fixture folder, whose script's Init runs; false with the reason in `error`.
    bool Load(const std::string& fixtureFolder, std::string& error);

    // ---- the frames
    // The frame of tick T from ProcessReceived through the render. False when the gate holds it back.
    bool Frame(int tick);
    void Synchronize(int tick);
    bool Ended() const;
    std::int32_t Outcome() const;
    // The tick whose frame ended the level (-1 while it runs).
    int EndTick() const { return endTick_; }

    // ---- what is compared
    // The level's objects (id, name, side, type) and sides (team, allies), as "key=value" words.
    std::vector<std::string> State() const;
    // The script's own view: "host=H" (its GetMultiplayerInfo position 1) and "me=ID" (GetCurPlayerID).
    std::vector<std::string> ScriptView() const;
    const std::vector<std::string>& WorldLog() const;

private:
    std::unique_ptr<renderer_c> renderer_;
    std::unique_ptr<CMemoryFileProvider> files_;
    std::unique_ptr<CSavegameCatalogue> setup_;
    int endTick_ = -1;
};

} // namespace arena
