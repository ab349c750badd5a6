/*
 * Supplies the shell's end-of-mission and loading-window hooks. Both answer neutrally when no
 * desktop is current: "to the menu" for the end screen, and no window for the loader. The end
 * screen works on the record behind the request's CSetupRecordAccess. The loading window owns a
 * loading screen made with new.
 */
#include "frontend/ShellScreens.h"

#include "frontend/EndMissionDialog.h"
#include "frontend/LoadingScreen.h"
#include "frontend/SetupRecordAccess.h"
#include "platform/ui/Desktop.h"

void RegisterShellScreens()
{
    SetEndMissionScreen(&ShowEndMissionScreen);
    SetLoadingWindowMaker(&MakeLoadingWindow);
}

int ShowEndMissionScreen(const EndMissionRequest& request)
{
    if (plat::ui::Desktop::Current() == nullptr)
        return kEndMissionToMenu;
    // If the setup is not a CSetupRecordAccess, the dialog gets a null record.
    auto* access = dynamic_cast<CSetupRecordAccess*>(request.setup);
    CSavegameCatalogue* record = access != nullptr ? &access->Record() : nullptr;
    const int code =
        RunEndMissionDialog(record, request.menuScript, request.firstSide, request.won, request.campaignWon, true,
                            request.parTime, request.missionTime, request.cursorResource, nullptr, request.audio);
    // A close request of the desktop leaves the level for the menu, where the program ends.
    return code == plat::ui::kEndCodeCloseRequest ? kEndMissionToMenu : code;
}

// The loading screen is allocated here and deleted in the destructor.
CLoadingWindow::CLoadingWindow() : screen_(new CLoadingScreen) {}

CLoadingWindow::~CLoadingWindow() { delete screen_; }

bool CLoadingWindow::Create(const char* loaderScript) { return screen_->Create(loaderScript, nullptr); }

void CLoadingWindow::SetProgress(float fraction) { screen_->SetProgress(fraction); }

// The caller owns the returned window. If Create fails, the window is deleted and null is
// returned.
LoadingWindow* MakeLoadingWindow(const char* loaderScript)
{
    if (plat::ui::Desktop::Current() == nullptr || loaderScript == nullptr)
        return nullptr;
    auto* window = new CLoadingWindow;
    if (!window->Create(loaderScript)) {
        delete window;
        return nullptr;
    }
    return window;
}
