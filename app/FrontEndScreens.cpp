#include "app/FrontEndScreens.h"

#include "app/NetworkGame.h"
#include "app/PlayerSettings.h"
#include "app/SavegameCatalogueAccess.h"
#include "engine/opengl/GlRenderer.h"
#include "frontend/EndMissionDialog.h"
#include "frontend/GameLoadSaveDialogs.h"
#include "frontend/LoadingScreen.h"
#include "frontend/MainMenu.h"
#include "frontend/MenuPresenter.h"
#include "frontend/SessionDialog.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowEventSource.h"
#include "world/hooks/GameSetup.h"

namespace {

CSavegameCatalogue* RecordOf(GameSetupAccess* setup)
{
    auto* access = dynamic_cast<CSavegameCatalogueAccess*>(setup);
    return access != nullptr ? &access->Record() : nullptr;
}

// Options applied on the options screen go to the settings file at once.
void WriteAppliedOptions(CSavegameCatalogue*) { SaveOptions(MainWindowSetupAccess()); }

} // namespace

void RegisterFrontEndScreens()
{
    SetOptionsApplied(&WriteAppliedOptions);
    SetMainMenu(&ShowMainMenu);
    SetEndMissionScreen(&ShowEndMissionScreen);
    SetLoadingWindowMaker(&MakeLoadingWindow);
    SetSavegameNameMeasure(&SavegameNameShowsOnLists);
    RegisterSessionScreen();
}

MenuDesktopScope::MenuDesktopScope()
{
    if (plat::ui::Desktop::Current() != nullptr)
        return;
    int width = 0;
    int height = 0;
    MainWindowClientSize(width, height);
    if (width < 1 || height < 1)
        return;
    // The menus lay out a 640 x 480 frame: on a larger window their screen is smaller than the window and
    // drawn stretched over it, and the pointer's window pixels are taken back to the screen's.
    const plat::ui::Point screen = MenuScreenSize(width, height);
    events_ = std::make_unique<plat::ui::WindowEventSource>();
    events_->SetPointerScale(width, height, screen.x, screen.y);
    if (auto* renderer = dynamic_cast<gl_renderer_c*>(MainWindowRenderer()))
        presenter_ = std::make_unique<CMenuPresenter>(*renderer);
    desktop_ = std::make_unique<plat::ui::Desktop>(screen.x, screen.y, *events_, presenter_.get());
}

MenuDesktopScope::~MenuDesktopScope()
{
    // A close request that ended the screens goes back to the window, for the next menu or the program's
    // loop to take: the desktop that saw it goes now.
    if (desktop_ && desktop_->IsCloseRequested() && MainWindowHandle() != nullptr)
        plat::PostMessage(MainWindowHandle(), plat::WM_CLOSE, 0, 0);
    desktop_.reset();
    presenter_.reset();
    events_.reset();
}

int ShowMainMenu(const MainMenuRequest& request)
{
    const MenuDesktopScope desktop;
    if (plat::ui::Desktop::Current() == nullptr)
        return 0;
    CSessionMenuNetwork network(request.session);
    return RunMainMenu(RecordOf(request.setup), request.session != nullptr ? &network : nullptr, request.menuScript,
                       request.cursorResource, nullptr, request.audio);
}

int ShowEndMissionScreen(const EndMissionRequest& request)
{
    const MenuDesktopScope desktop;
    if (plat::ui::Desktop::Current() == nullptr)
        return kEndMissionToMenu;
    const int code = RunEndMissionDialog(RecordOf(request.setup), request.menuScript, request.firstSide, request.won,
                                         request.campaignWon, true, request.parTime, request.missionTime,
                                         request.cursorResource, nullptr, request.audio);
    // A close request leaves the level for the menu, which then ends the program.
    return code == plat::ui::kEndCodeCloseRequest ? kEndMissionToMenu : code;
}

CLoadingWindow::CLoadingWindow() : screen_(std::make_unique<CLoadingScreen>()) {}

CLoadingWindow::~CLoadingWindow() { screen_.reset(); }

bool CLoadingWindow::Create(const char* loaderScript) { return screen_->Create(loaderScript, nullptr); }

void CLoadingWindow::SetProgress(float fraction) { screen_->SetProgress(fraction); }

bool CLoadingWindow::Cancelled() const { return screen_->IsCancelled(); }

LoadingWindow* MakeLoadingWindow(const char* loaderScript)
{
    if (loaderScript == nullptr)
        return nullptr;
    auto window = std::make_unique<CLoadingWindow>();
    if (plat::ui::Desktop::Current() == nullptr || !window->Create(loaderScript))
        return nullptr;
    return window.release();
}
