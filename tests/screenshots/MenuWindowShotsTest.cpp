// The menu screens as a player sees them: a window of the game's size on the virtual display, the
// game's OpenGL renderer over it and the menu presenter that the program shows its menus with. Each
// screen is painted, presented, and read back from the window (its front buffer after the swap): the
// picture must be the desktop's surface and no blank. The main menu and every screen opened from it,
// the end screens of both sides after a victory and a defeat, and each loading script at half and
// whole progress; the pictures go to build/screenshots/xvfb/menus/.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/opengl/GlRenderer.h"
#include "frontend/EndMissionDialog.h"
#include "frontend/GameLoadSaveDialogs.h"
#include "frontend/LoadingScreen.h"
#include "frontend/LobbyDialog.h"
#include "frontend/LobbyOptionsDialog.h"
#include "frontend/MainMenu.h"
#include "frontend/MenuPresenter.h"
#include "frontend/OptionsDialog.h"
#include "frontend/PromptDialog.h"
#include "frontend/SessionDialog.h"
#include "frontend/SideSelectDialog.h"
#include "platform/ui/Desktop.h"
#include "platform/window/Window.h"
#include "script/ScriptHost.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/screenshots/ScreenshotTestSupport.h"
#include "tests/support/TestSupport.h"
#include "world/hooks/GameSetup.h"

namespace {

using namespace plat::ui;

constexpr const char* kScript = "menu\\script_menu.sss";
constexpr int kShotWidth = 1024;
constexpr int kShotHeight = 768;

// Runs in the content's staging folder, as the menu tests do: the game's menu script and pictures.
class MenuWindowShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        SHOTS_REQUIRE_DISPLAY();
        if (!std::filesystem::exists(std::string(BRK_BINARY_DIR) + "/content/brandelkorum/menu"))
            GTEST_SKIP() << "the content's staging folder holds no menu";
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(std::string(BRK_BINARY_DIR) + "/content/brandelkorum");
        window_ = plat::CreateGameWindow("menu screenshots", kShotWidth, kShotHeight, false);
        ASSERT_NE(window_, nullptr) << plat::LastVideoError();
        renderer_ = std::make_unique<gl_window_renderer_c>(window_, gl_renderer_settings_c(), 24, 8);
        renderer_->set_screen_size(kShotWidth, kShotHeight);
        presenter_ = std::make_unique<CMenuPresenter>(*renderer_);
        desktop_ = std::make_unique<Desktop>(kShotWidth, kShotHeight, source_, presenter_.get());
        source_.At(600000, ManualEventSource::Close());
    }
    void TearDown() override
    {
        desktop_.reset();
        presenter_.reset();
        renderer_.reset();
        if (window_ != nullptr)
            plat::DestroyGameWindow(window_);
        if (!previous_.empty())
            std::filesystem::current_path(previous_);
    }

    Dialog* Top() const { return desktop_->ModalStack().empty() ? nullptr : desktop_->ModalStack().back(); }

    // Paints the screen, presents all of it to the window and reads the window back; the picture is
    // the surface the desktop painted, holds many colours and is saved as NAME.png.
    void Shot(const std::string& name)
    {
        desktop_->PaintNow();
        const Surface& screen = desktop_->Screen();
        presenter_->Present(screen, {0, 0, kShotWidth, kShotHeight});
        glFinish();
        shots::Picture picture;
        ASSERT_TRUE(shots::ReadCurrentWindow(picture)) << name << ": the window cannot be read back";
        long differ = 0;
        for (int y = 0; y < kShotHeight; ++y)
            for (int x = 0; x < kShotWidth; ++x) {
                const std::uint32_t c = screen.ColourAt(x, y);
                const std::uint8_t* p = picture.At(x, y);
                if (p[0] != ((c >> 16) & 0xFF) || p[1] != ((c >> 8) & 0xFF) || p[2] != (c & 0xFF))
                    ++differ;
            }
        EXPECT_EQ(differ, 0) << name << ": the window does not show the desktop's surface";
        EXPECT_GE(shots::DistinctColours(picture, 0, 0, kShotWidth, kShotHeight), 100u) << name << " looks blank";
        EXPECT_GT(shots::ShareOffCommonest(picture, 0, 0, kShotWidth, kShotHeight), 0.05) << name << " is nearly one colour";
        EXPECT_TRUE(shots::SavePng(picture, shots::ShotFolder("menus") + "/" + name + ".png")) << name;
    }
    // Takes the picture at a time, then lets the screen go on.
    void ShotAt(std::uint64_t time, const std::string& name, std::function<bool()> shown)
    {
        source_.At(time, [this, name, shown] {
            ASSERT_TRUE(shown()) << name << " is not in front";
            Shot(name);
        });
    }
    // Clicks the middle of a button of the screen in front at a time.
    template <class T> void Press(std::uint64_t time, CMenuButton T::*button)
    {
        source_.At(time, [this, button] {
            auto* screen = dynamic_cast<T*>(Top());
            ASSERT_NE(screen, nullptr) << typeid(T).name();
            const Rect r = (screen->*button).GetWindowRect();
            const int x = r.left + r.Width() / 2;
            const int y = r.top + r.Height() / 2;
            source_.Push(ManualEventSource::Move(x, y));
            source_.Push(ManualEventSource::Down(x, y));
            source_.Push(ManualEventSource::Up(x, y));
        });
    }
    template <class T> std::function<bool()> Showing()
    {
        return [this] { return dynamic_cast<T*>(Top()) != nullptr; };
    }

    std::filesystem::path previous_;
    plat::WindowHandle window_ = nullptr;
    std::unique_ptr<gl_window_renderer_c> renderer_;
    std::unique_ptr<CMenuPresenter> presenter_;
    ManualEventSource source_;
    std::unique_ptr<Desktop> desktop_;
    brktest::RecordingAudioDevice audio_;
    CSavegameCatalogue setup_;
};

TEST_F(MenuWindowShots, TheMainMenuAndEveryScreenOpenedFromIt)
{
    setup_.AddSavegame("first", 0, 0, "");
    setup_.campaign_played = true; // a game to save: SAVE GAME opens its screen
    ShotAt(100, "main_menu", Showing<CMainMenuDialog>());
    Press(200, &CMainMenuDialog::newGame);
    ShotAt(300, "side_choice", Showing<CSideSelectDialog>());
    Press(400, &CSideSelectDialog::back);
    Press(500, &CMainMenuDialog::options);
    ShotAt(600, "options", Showing<COptionsDialog>());
    Press(700, &COptionsDialog::credits);
    ShotAt(800, "credits", Showing<CCreditsDialog>());
    Press(900, &CCreditsDialog::back);
    Press(1000, &COptionsDialog::cancel);
    Press(1100, &CMainMenuDialog::loadGame);
    ShotAt(1200, "load", Showing<CGameLoadDialog>());
    Press(1300, &CGameLoadDialog::cancel);
    Press(1400, &CMainMenuDialog::saveGame);
    ShotAt(1500, "save", Showing<CGameSaveDialog>());
    Press(1600, &CGameSaveDialog::back);
    Press(1700, &CMainMenuDialog::exit);
    ShotAt(1800, "exit_prompt", Showing<CPromptDialog>());
    Press(1900, &CPromptDialog::ok);
    EXPECT_EQ(RunMainMenu(&setup_, nullptr, kScript, 902, nullptr, &audio_), 0);

    // The multiplayer button's screens: the session screen, the lobby it opens and the lobby's options
    // (against the computer and between players).
    CScriptHost host;
    LoadMenuScript(host, kScript);
    setup_.AddMap({"DEBRIS (2)", 2});
    ShotAt(source_.Now() + 100, "session", Showing<CSessionDialog>());
    Press(source_.Now() + 200, &CSessionDialog::back);
    EXPECT_EQ(RunSessionDialog(&setup_, nullptr, &host, 902, nullptr, &audio_, nullptr, nullptr), 0);
    ShotAt(source_.Now() + 100, "lobby", Showing<CLobbyDialog>());
    Press(source_.Now() + 200, &CLobbyDialog::back);
    EXPECT_EQ(RunLobbyDialog(&setup_, nullptr, &host, 902, nullptr, &audio_, nullptr, nullptr), 0);
    for (bool gameTypeTwo : {true, false}) {
        ShotAt(source_.Now() + 100, gameTypeTwo ? "lobby_options_against_computer" : "lobby_options",
               Showing<CLobbyOptionsDialog>());
        Press(source_.Now() + 200, &CLobbyOptionsDialog::back);
        CLobbyOptionsDialog* open = nullptr;
        RunLobbyOptionsDialog(&setup_, nullptr, &host, gameTypeTwo, 902, nullptr, &open, MenuSounds{});
    }
}

TEST_F(MenuWindowShots, TheEndScreensOfBothSidesAfterAVictoryAndADefeat)
{
    for (bool firstSide : {true, false})
        for (bool victory : {true, false}) {
            const std::string name =
                std::string("end_") + (firstSide ? "first_side" : "second_side") + (victory ? "_victory" : "_defeat");
            ShotAt(source_.Now() + 100, name, Showing<CEndMissionDialog>());
            Press(source_.Now() + 200, &CEndMissionDialog::cancel);
            EXPECT_EQ(
                RunEndMissionDialog(&setup_, kScript, firstSide, victory, victory, true, 90, 75, 902, nullptr, &audio_),
                8)
                << name;
        }
}

TEST_F(MenuWindowShots, EachLoadingScreenAtHalfAndWholeProgress)
{
    for (int n = 1; n <= 4; ++n) {
        const std::string path = "loader\\loading_" + std::to_string(n) + ".sss";
        CLoadingScreen screen;
        ASSERT_TRUE(screen.Create(path.c_str(), nullptr)) << path;
        EXPECT_TRUE(screen.SetProgress(0.5f));
        Shot("loading_" + std::to_string(n) + "_half");
        EXPECT_TRUE(screen.SetProgress(1.0f));
        Shot("loading_" + std::to_string(n) + "_whole");
    }
}

} // namespace
