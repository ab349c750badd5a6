#pragma once
// The game's main window: its procedure (MainWindowProc) owns the renderer, the audio device, the
// game-setup record and the running level, and drives the level through the window event interface.
//
// - WM_CREATE builds the devices and reads the settings; WM_DESTROY writes them back and tears
//   everything down, then posts the quit. WM_CLOSE (the close request, a stop signal, the run's tick
//   limit) first leaves a running level as the player leaves it (rts_layout_c::leave), then destroys
//   the window; a fatal error's teardown destroys it without that.
// - WM_USER is one frame: the level's first frame gets time 0 and delta 0, each later one the sum of
//   the earlier steps and the step between the two previous renders. With a multiplayer game object the
//   frame first executes what was received, runs the start protocol and asks whether the game may step
//   (a frame held back steps nothing, and its time falls into the next step); the first stepped frame
//   starts the session clock at 0, and after the render the host synchronises the world. While the application is inactive
//   (or a menu loop runs) a frame answers 1 and steps nothing, and the inactive time is dropped. A level
//   whose update answers false has ended: WM_USER+2 ends it and WM_USER+1 starts what follows.
// - WM_USER+1 starts a level (wParam nonzero: through the main menu, for which the multiplayer game
//   object is made; it lives on only into a multiplayer level with an open session) from the level
//   tables.
// - WM_USER+2 ends the running level and answers 0 (the menu follows) or 1 (the next or the same
//   campaign level follows without the menu) (EndLevel).
// - Pointer and key messages go to the level through the input translation.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "app/LevelSession.h"
#include "platform/window/WindowMessages.h"

class CAudioDevice;
class CMultiplayerGame;
class CNetSession;
class CSavegameCatalogue;
class renderer_c;
class rts_layout_c;

constexpr std::uint32_t WM_FRAME = plat::WM_USER;
constexpr std::uint32_t WM_START_LEVEL = plat::WM_USER + 1;
constexpr std::uint32_t WM_END_LEVEL = plat::WM_USER + 2;

plat::LRESULT MainWindowProc(plat::WindowHandle window, std::uint32_t message, plat::WPARAM wParam,
                             plat::LPARAM lParam);

// What the window makes at WM_CREATE. Null members make the real ones: the OpenGL renderer (windowed
// when no display mode is stored, or when `windowedRenderer` is set) and the sound device.
struct MainWindowDevices {
    renderer_c* (*makeRenderer)(plat::WindowHandle window) = nullptr;
    CAudioDevice* (*makeAudio)(plat::WindowHandle window) = nullptr;
    bool windowedRenderer = false;
};
void SetMainWindowDevices(const MainWindowDevices& devices);

// The main menu: runs modally with the game setup and answers 0 when the player leaves the program,
// anything else when the setup holds the game to start.
struct MainMenuRequest {
    GameSetupAccess* setup = nullptr;
    const char* menuScript = nullptr; // "menu\script_menu.sss"
    int cursorResource = 0;           // 902
    CAudioDevice* audio = nullptr;
    CNetSession* session = nullptr; // the multiplayer game object's, made for this menu
};
using MainMenu = int (*)(const MainMenuRequest& request);
// Installs the menu (the front end does, or a test); null: none, and a start through the menu leaves
// the program. Returns the previous one.
MainMenu SetMainMenu(MainMenu menu);
bool HasMainMenu();

// What the load and save screens' lists show of a savegame name, from the menu script (the front end
// installs it): the window gives it to the game setup at WM_CREATE, before the list of saved games is
// read, so that the names the game makes keep their ends in sight there. Null: every name shows.
using SavegameNameMeasure = std::function<bool(const std::string&)> (*)(const char* menuScript);
// Returns the previous one.
SavegameNameMeasure SetSavegameNameMeasure(SavegameNameMeasure measure);

// The level a start without the menu plays (the first one of a run started from the command line);
// afterwards the window keeps the place itself.
void SetStartLevel(const LevelSession& session);
// A level outside the tables for a start without the menu: its layout file's name without ".layout"
// (also the level's name); empty for the level of SetStartLevel. Such a level is played once.
void SetStartLayout(const char* name);
// Whether the run ends with the level it plays (a level chosen on the command line): the window is
// closed when that level ends instead of going on to the next one.
void SetLevelEndsRun(bool ends);

// The window's state, for the program entry and tests.
rts_layout_c* MainWindowLevel();
renderer_c* MainWindowRenderer();
CAudioDevice* MainWindowAudio();
CSavegameCatalogue* MainWindowSetup();
GameSetupAccess* MainWindowSetupAccess();
LevelSession MainWindowSession();
// The multiplayer game object while it lives (NetworkGame.h), else null.
CMultiplayerGame* MainWindowGame();
// The window while it lives (from WM_CREATE to WM_DESTROY), else null.
plat::WindowHandle MainWindowHandle();
// The client area's size as the last WM_SIZE gave it (0, 0 before the first).
void MainWindowClientSize(int& width, int& height);
bool MainWindowActive();
// The frame clock: the time and the step the next frame passes.
double MainWindowTime();
double MainWindowDelta();
