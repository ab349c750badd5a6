#pragma once
// The front end's screens behind the main window's seams: the main menu, the end-of-mission screen and
// the loading window, and what the load and save screens' lists show of a savegame name.
// RegisterFrontEndScreens installs them (the program entry does it once; a test that wants them too).
//
// The screens show on the dialog layer's current desktop. Without one (the program) each screen makes
// one for as long as it runs: the size of the main window's client area, the window's messages as its
// input (plat::ui::WindowEventSource) and, over an OpenGL renderer, the menu presenter. A close request
// that such a desktop saw is posted back to the window when it goes, so the next menu (or the
// program's loop) ends the program.
//
// Main thread only.

#include <memory>

#include "app/LevelSession.h"
#include "app/MainWindow.h"

class CLoadingScreen;
namespace plat::ui {
class Desktop;
class Presenter;
class WindowEventSource;
} // namespace plat::ui

void RegisterFrontEndScreens();

// RunMainMenu with the record behind the request and the request's session as its network object.
int ShowMainMenu(const MainMenuRequest& request);
// RunEndMissionDialog with the record behind the request; a close request answers "to the menu".
int ShowEndMissionScreen(const EndMissionRequest& request);
LoadingWindow* MakeLoadingWindow(const char* loaderScript);

// The desktop of the menus while one is needed: the current one, or one of its own.
class MenuDesktopScope {
public:
    MenuDesktopScope();
    ~MenuDesktopScope();
    MenuDesktopScope(const MenuDesktopScope&) = delete;
    MenuDesktopScope& operator=(const MenuDesktopScope&) = delete;

private:
    std::unique_ptr<plat::ui::WindowEventSource> events_;
    std::unique_ptr<plat::ui::Presenter> presenter_;
    std::unique_ptr<plat::ui::Desktop> desktop_;
};

// The loading screen as the shell's loading window.
class CLoadingWindow final : public LoadingWindow {
public:
    CLoadingWindow();
    ~CLoadingWindow() override;
    bool Create(const char* loaderScript);
    void SetProgress(float fraction) override;
    bool Cancelled() const override;
    CLoadingScreen& Screen() { return *screen_; }

private:
    MenuDesktopScope desktop_;
    std::unique_ptr<CLoadingScreen> screen_;
};
