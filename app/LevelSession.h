#pragma once
// What the main window uses around the start and the end of a level: the level's place in the tables
// chosen from the game setup, the decision what follows a level, the multiplayer map list of the game
// setup, the loading window with its progress bar, the black screen between levels, and the identity
// of the network game. Main thread only.

#include <array>
#include <cstdint>

#include "app/GameSetupAccess.h"

class CAudioDevice;
class renderer_c;

// The running game's place in the level tables (LevelTables.h).
struct LevelSession {
    int gameKind = 0; // 0 campaign, 1 multiplayer, 2 tutorial
    int side = 0;     // 0 first side, 1 second side
    int level = 0;    // level number, 0-based
};

// Game-kind words of the game setup.
constexpr int kSetupKindNewCampaign = 1; // the side chosen, its first level or one the command line names
constexpr int kSetupKindMultiplayer = 4;
constexpr int kSetupKindTutorial = 7;

// The place of the game the menu set up: the tutorial is always side 0, level 0.
LevelSession SessionFromSetup(const GameSetupAccess& setup);

// What the end-of-mission screen is shown with.
struct EndMissionRequest {
    GameSetupAccess* setup = nullptr;
    const char* menuScript = nullptr; // "menu\script_menu.sss"
    bool firstSide = false;
    bool won = false;
    bool campaignWon = false; // a campaign level won
    int parTime = 0;          // whole seconds
    int missionTime = 0;      // whole seconds
    int cursorResource = 0;   // 902
    CAudioDevice* audio = nullptr;
};
// The end-of-mission screen: runs modally and answers kEndMissionToMenu when the player chose the menu.
using EndMissionScreen = int (*)(const EndMissionRequest& request);
constexpr int kEndMissionToMenu = 8;
// Installs the screen (the front end does, or a test); null restores the stand-in, which answers
// kEndMissionToMenu at once. Returns the previous one.
EndMissionScreen SetEndMissionScreen(EndMissionScreen screen);

// How a level ended: its outcome (above 0 won, below 0 lost, 0 left without a result) and its clock
// and par time in seconds (a par time at or below 0 counts as the clock).
struct LevelResult {
    int outcome = 0;
    float clock = 0.0f;
    float parTime = 0.0f;
};

// After the ended level is gone: saves the savegame index, advances a won campaign (the setup's level
// word follows), shows the end-of-mission screen where one belongs, saves the index again, and answers
// what follows: 0 the menu, 1 the next campaign level after a win or the same level after a defeat,
// without the menu. The last campaign level and a level left without a result go back to the menu
// without the screen; so does everything without a setup.
int EndLevel(LevelSession& session, const LevelResult& result, GameSetupAccess* setup, CAudioDevice* audio);

// Fills the setup's multiplayer map list: "NAME (players)" for each map of the tables, in order.
void LoadMultiplayerMaps(GameSetupAccess* setup);

// The loading window: made by the front end from a loader script, shown while a level loads.
class LoadingWindow {
public:
    virtual ~LoadingWindow() = default;
    // Shows the fraction (0 to 1) at once.
    virtual void SetProgress(float fraction) = 0;
    // Whether the player asked, on this window, to leave the load (Esc): the level that loads is then
    // dropped once its load returns, and the player goes back to the main menu.
    virtual bool Cancelled() const { return false; }
};
using LoadingWindowMaker = LoadingWindow* (*)(const char* loaderScript);
// Installs the maker (the front end does); null: no loading window is made. Returns the previous one.
LoadingWindowMaker SetLoadingWindowMaker(LoadingWindowMaker maker);
// Makes the loading window into `window` (null without a maker or when it fails).
void CreateLoadingWindow(LoadingWindow*& window, const char* loaderScript);
// Deletes the window, if any, and clears the variable.
void DestroyLoadingWindow(LoadingWindow*& window);

// The progress bar's rule: the reported fraction x 1.1 (full from about 0.909 on), shown only when it
// differs from the last shown value by more than 0.05. The last shown value starts at 1.0.
class LoadingProgress {
public:
    void Report(LoadingWindow* window, float fraction);
    float LastShown() const { return lastShown_; }

private:
    float lastShown_ = 1.0f;
};
// The level loader's progress callback (`window` is the LoadingWindow): the program's one progress
// state, started over by each CreateLoadingWindow.
void LoadingProgressCallback(void* window, float fraction);

// Clears both buffers to black: twice a clear of the colour buffer only, each followed by a swap.
void ClearScreen(renderer_c* renderer);

// The network game's identity: the service the session layer is prepared with, and the 16-byte
// application identifier, the text "ABCFABS 5.2.8" followed by three zero bytes.
inline constexpr const char* kNetworkServiceId = "{36E95EE0-8577-11CF-960C-0080C7534E82}";
std::array<std::uint8_t, 16> NetworkApplicationId();
