#pragma once
// The front end's screens behind the application shell's seams: the end-of-mission screen and the
// loading window. RegisterShellScreens installs both (the program does it once at start-up; a test
// that needs them too). They show on the dialog layer's current desktop; without one the end screen
// answers "to the menu" at once and no loading window is made.

#include "app/LevelSession.h"

class CLoadingScreen;

void RegisterShellScreens();

// The end-of-mission screen for the shell: the record behind the request's setup (a CSetupRecordAccess),
// the screen's flags from the request; answers the screen's code.
int ShowEndMissionScreen(const EndMissionRequest& request);

// A loading screen over a loader script, as the shell's loading window.
class CLoadingWindow final : public LoadingWindow {
public:
    CLoadingWindow();
    ~CLoadingWindow() override;
    bool Create(const char* loaderScript);
    void SetProgress(float fraction) override;
    CLoadingScreen& Screen() { return *screen_; }

private:
    CLoadingScreen* screen_;
};
LoadingWindow* MakeLoadingWindow(const char* loaderScript);
