/*
 * Connects a level to the shell around its start and end. It converts the setup record's game
 * words into a session, and at the level's end it advances a campaign and shows the end-mission
 * screen through a replaceable hook. It also fills the setup's multiplayer map list, makes and
 * destroys the loading window through a second hook, and throttles that window's progress bar.
 * Three globals of this file carry the shared state: the two hooks and the progress throttle.
 * CreateLoadingWindow resets the throttle, so it must run before a load's progress callbacks.
 */
#include "app/LevelSession.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/LevelTables.h"
#include "app/PlayerSettings.h"
#include "engine/render/Renderer.h"

namespace {

constexpr const char* kSessionMenuScript = "menu\\script_menu.sss";
constexpr int kSessionCursorResource = 902;

// The default end screen shows nothing and always answers kEndMissionToMenu.
int StandInEndMissionScreen(const EndMissionRequest&) { return kEndMissionToMenu; }

EndMissionScreen g_endMissionScreen = StandInEndMissionScreen;
LoadingWindowMaker g_loadingWindowMaker = nullptr;
LoadingProgress g_loadingProgress;

int WholeSeconds(float seconds) { return static_cast<int>(seconds); } // toward zero

} // namespace

LevelSession SessionFromSetup(const GameSetupAccess& setup)
{
    LevelSession session;
    const int kind = setup.GetGameKindWord();
    // Any kind word other than the tutorial and multiplayer values counts as a campaign.
    session.gameKind = kind == kSetupKindTutorial      ? kGameKindTutorial
                       : kind == kSetupKindMultiplayer ? kGameKindMultiplayer
                                                       : kGameKindCampaign;
    if (session.gameKind != kGameKindTutorial) {
        // Only a side word of exactly 1 selects the second side; any other value gives side 0. A
        // tutorial keeps the session's default side and level.
        session.side = setup.GetSideWord() == 1 ? 1 : 0;
        session.level = setup.GetLevelWord();
    }
    return session;
}

EndMissionScreen SetEndMissionScreen(EndMissionScreen screen)
{
    EndMissionScreen previous = g_endMissionScreen;
    // Passing null restores the default screen. The return is null when the default was installed,
    // so handing back the returned value restores whatever was there before.
    g_endMissionScreen = screen != nullptr ? screen : StandInEndMissionScreen;
    return previous == StandInEndMissionScreen ? nullptr : previous;
}

int EndLevel(LevelSession& session, const LevelResult& result, GameSetupAccess* setup, CAudioDevice* audio)
{
    // Both times truncate toward zero, so a clock of 59.9 gives 59. A par time of 0 or less falls
    // back to the mission time.
    const int missionTime = WholeSeconds(result.clock);
    const int parTime = WholeSeconds(result.parTime > 0.0f ? result.parTime : result.clock);
    if (setup != nullptr)
        SaveSavegameIndex(setup);
    const bool campaign = session.gameKind == kGameKindCampaign;
    if (campaign) {
        // The last campaign level returns before the level word is advanced and before any end
        // screen, whatever the outcome.
        if (session.level == kLastCampaignLevel)
            return 0; // the campaign is over: the menu, without the end screen
        // Only a win advances the level and writes it back to the record. After a loss the session
        // keeps the same level.
        if (result.outcome > 0) {
            ++session.level;
            if (setup != nullptr)
                setup->SetLevelWord(session.level);
        }
    }
    // An outcome of 0 or a missing record ends here with 0 and shows no screen.
    if (result.outcome == 0 || setup == nullptr)
        return 0;
    EndMissionRequest request;
    request.setup = setup;
    request.menuScript = kSessionMenuScript;
    request.firstSide = session.side == 0;
    request.won = result.outcome > 0;
    request.campaignWon = campaign && result.outcome > 0;
    request.parTime = parTime;
    request.missionTime = missionTime;
    request.cursorResource = kSessionCursorResource;
    request.audio = audio;
    const int answer = g_endMissionScreen(request);
    SaveSavegameIndex(setup); // the end screen may have saved a game
    // Returns 1 only for a campaign whose screen did not answer kEndMissionToMenu; every other
    // case returns 0.
    return answer == kEndMissionToMenu || !campaign ? 0 : 1;
}

void LoadMultiplayerMaps(GameSetupAccess* setup)
{
    if (setup == nullptr)
        return;
    setup->ClearMaps();
    for (const MultiplayerMap& map : kMultiplayerMaps) {
        char name[64];
        // Each shown name carries the player count in brackets, so a map named Coast for 4 players
        // is listed as Coast (4). Names too long for 64 bytes are cut off by snprintf.
        std::snprintf(name, sizeof name, "%s (%d)", map.name, map.players);
        setup->AddMap(name, map.players);
    }
}

LoadingWindowMaker SetLoadingWindowMaker(LoadingWindowMaker maker)
{
    LoadingWindowMaker previous = g_loadingWindowMaker;
    g_loadingWindowMaker = maker;
    return previous;
}

void CreateLoadingWindow(LoadingWindow*& window, const char* loaderScript)
{
    // Each load's screen starts the progress rule over: a load never inherits the last value shown by
    // the one before (a second load as short as the first would show nothing, nor take the player's Esc).
    g_loadingProgress = LoadingProgress();
    // Without a maker the window is null, and Report then ignores every progress value for this
    // load.
    window = g_loadingWindowMaker != nullptr ? g_loadingWindowMaker(loaderScript) : nullptr;
}

void DestroyLoadingWindow(LoadingWindow*& window)
{
    // A null window is allowed here, and the reset reference makes a second call harmless.
    delete window;
    window = nullptr;
}

void LoadingProgress::Report(LoadingWindow* window, float fraction)
{
    if (window == nullptr)
        return;
    // Scaling by 1.1 fills the bar once loading reaches about 91 percent: 0.5 shows as 0.55.
    float value = fraction * 1.1f;
    if (value >= 1.0f)
        value = 1.0f;
    // The window is redrawn only when the bar moves by more than 0.05. After 0.55 is shown, a
    // fraction of 0.52 (0.572) draws nothing.
    if (std::fabs(lastShown_ - value) > 0.05f) {
        window->SetProgress(value);
        lastShown_ = value;
    }
}

void LoadingProgressCallback(void* window, float fraction)
{
    // The window arrives untyped so this can serve as a plain callback, and every call goes
    // through the one shared throttle.
    g_loadingProgress.Report(static_cast<LoadingWindow*>(window), fraction);
}

void ClearScreen(renderer_c* renderer)
{
    if (renderer == nullptr)
        return;
    const float black[3] = {0.0f, 0.0f, 0.0f};
    // Two clear-and-swap rounds blacken both buffers of a double-buffered window, not just the one
    // shown next.
    for (int i = 0; i < 2; ++i) {
        renderer->clear(black, true, false, false);
        renderer->swap_buffers();
    }
}

std::array<std::uint8_t, 16> NetworkApplicationId()
{
    // Value-initialised, so all 16 bytes start at zero, and each call returns the same identifier.
    std::array<std::uint8_t, 16> id{};
    std::memcpy(id.data(), "ABCFABS 5.2.8", 13); // the last three bytes stay zero
    return id;
}
