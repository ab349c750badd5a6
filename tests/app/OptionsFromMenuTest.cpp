// The options screen as a player reaches it: the program's main window in this process, on the game's
// archive with the game's own menus, on the offscreen display. OPTIONS on the main menu lies where the
// music slider lies on the options screen, so the release of the click that opens the screen lands on
// the slider; eight visits that end with APPLY, each click pushed when the screen it is meant for is
// shown, leave the music volume the player set, in the record and in the settings file.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <string>

#include "app/FrontEndScreens.h"
#include "app/MainWindow.h"
#include "app/PlayerSettings.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/registry/RegistryKey.h"
#include "frontend/MainMenu.h"
#include "frontend/MenuScreen.h"
#include "frontend/OptionsDialog.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Desktop.h"
#include "script/ScriptHost.h"
#include "tests/app/QuietDevices.h"
#include "tests/support/SyntheticPointer.h"
#include "world/hooks/GameSetup.h"

namespace {

using namespace plat;

const std::string kOptionsArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr const char* kOptionsMenuScript = "menu\\script_menu.sss";
constexpr int kOptionsWidth = 640, kOptionsHeight = 480;
constexpr int kRounds = 8;
// The music volume the player set: 70 on the slider, stored as 179 (0.7 x 256) whether the store rounds
// or truncates; its thumb stands at 131 of the track's 188 pixels, which read back truncated make 69.
constexpr int kPercent = 70;
constexpr std::uint32_t kStored = 179;

// The middle of a button of the game's menu script on the window (the frame fills a 640 x 480 window).
bool ButtonOnWindow(const char* frameName, const char* controlName, ui::Point& at)
{
    CScriptHost host;
    LoadMenuScript(host, kOptionsMenuScript);
    CStr frame(frameName), control(controlName);
    float fx = 0, fy = 0, width = 0, height = 0;
    if (!MenuQuery(&host, "getButtonData", nullptr, &frame, &control, &fx, &fy, &width, &height))
        return false;
    const ui::Point origin = MenuFrameOrigin(kOptionsWidth, kOptionsHeight);
    at = {MenuPosition(origin.x, fx) + static_cast<int>(width / 2),
          MenuPosition(origin.y, fy) + static_cast<int>(height / 2)};
    return at.x > 0 && at.y > 0 && at.x < kOptionsWidth && at.y < kOptionsHeight;
}

// The rounds: on each showing of the main menu a click on OPTIONS (until the rounds are done, then a
// close request), on the first showing of each options screen a click on APPLY.
struct Rounds {
    ui::Point options, apply;
    int optionsClicks = 0, applyClicks = 0;
    int sliderValues[kRounds] = {}; // the music slider's value as each options screen is first shown
    float finalVolume = -1.0f;      // the record's music volume when the main menu showed after the rounds
    std::uint32_t finalStored = 0;  // and the settings file's
    ui::Dialog* lastScreen = nullptr;
};
Rounds g_rounds;

std::uint32_t StoredMusicVolume()
{
    CRegistryReader reader(HKEY_CURRENT_USER, kSettingsKey);
    std::uint32_t stored = 0;
    EXPECT_TRUE(reader.ReadDword("MusicVolume", &stored));
    return stored;
}

class RoundsPresenter final : public ui::Presenter {
public:
    void Present(const ui::Surface&, const ui::Rect&) override
    {
        ui::Desktop* desktop = ui::Desktop::Current();
        if (desktop == nullptr || desktop->ModalStack().empty())
            return;
        ui::Dialog* top = desktop->ModalStack().back();
        if (top == g_rounds.lastScreen)
            return;
        g_rounds.lastScreen = top;
        if (dynamic_cast<CMainMenuDialog*>(top) != nullptr) {
            if (g_rounds.optionsClicks < kRounds) {
                ++g_rounds.optionsClicks;
                brktest::PushPointerClick(g_rounds.options.x, g_rounds.options.y);
            } else {
                if (MainWindowSetup() != nullptr)
                    g_rounds.finalVolume = MainWindowSetup()->options.music_volume;
                g_rounds.finalStored = StoredMusicVolume();
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                brktest::PushDesktopEvent(quit);
            }
        } else if (auto* options = dynamic_cast<COptionsDialog*>(top)) {
            if (g_rounds.applyClicks < kRounds)
                g_rounds.sliderValues[g_rounds.applyClicks] = options->musicVolume.GetValue();
            ++g_rounds.applyClicks;
            brktest::PushPointerClick(g_rounds.apply.x, g_rounds.apply.y);
        }
    }
};

int RoundsMainMenu(const MainMenuRequest& request)
{
    const MenuDesktopScope scope;
    RoundsPresenter presenter;
    if (ui::Desktop* desktop = ui::Desktop::Current())
        desktop->SetPresenter(&presenter);
    const int code = ShowMainMenu(request);
    if (ui::Desktop* desktop = ui::Desktop::Current())
        desktop->SetPresenter(nullptr);
    return code;
}

TEST(OptionsFromMenu, EightVisitsEndedWithApplyLeaveTheMusicVolumeThePlayerSet)
{
    startup::register_all();
    CArchivePair archives(kOptionsArchive.c_str(), nullptr);
    if (!archives.Exists(kOptionsMenuScript))
        GTEST_SKIP() << "the archive holds no menu";
    g_rounds = Rounds();
    ASSERT_TRUE(ButtonOnWindow("MAIN_MENU_FRAME", "BUTTON_OPTIONS", g_rounds.options));
    ASSERT_TRUE(ButtonOnWindow("OPTIONS_FRAME", "BUTTON_APPLY", g_rounds.apply));
    {
        // The settings the window reads when it is made.
        std::filesystem::remove(SettingsFilePath());
        CRegistryWriter writer(HKEY_CURRENT_USER, kSettingsKey);
        ASSERT_TRUE(writer.WriteDword("MusicVolume", kStored));
    }

    RegisterFrontEndScreens();
    SetMainMenu(RoundsMainMenu);
    SetEndMissionScreen(nullptr);
    MainWindowDevices devices;
    devices.windowedRenderer = true;
    devices.makeAudio = brktest::MakeNoAudioDevice;
    SetMainWindowDevices(devices);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    WindowHandle window = CreateMessageWindow("brandelkorum", kOptionsWidth, kOptionsHeight, false, MainWindowProc);
    ASSERT_NE(window, nullptr);
    ShowMessageWindow(window);
    ASSERT_NE(MainWindowSetup(), nullptr);
    EXPECT_EQ(COptionsDialog::PercentOf(MainWindowSetup()->options.music_volume), kPercent);

    EXPECT_NE(SendMessage(window, WM_START_LEVEL, 1, 0), 0) << "the close request did not end the menu";
    EXPECT_EQ(g_rounds.applyClicks, kRounds);
    for (int round = 0; round < kRounds; ++round)
        EXPECT_EQ(g_rounds.sliderValues[round], kPercent) << "the music slider when visit " << round + 1 << " showed";
    EXPECT_FLOAT_EQ(g_rounds.finalVolume, COptionsDialog::OptionOf(kPercent));
    EXPECT_EQ(g_rounds.finalStored, kStored);

    if (IsMessageWindow(window))
        DestroyMessageWindow(window);
    WindowMessage message;
    while (PeekMessage(message))
        if (message.message == WM_QUIT)
            break;
    EXPECT_EQ(StoredMusicVolume(), kStored) << "as the window went";
    SetMainMenu(nullptr);
    SetSavegameNameMeasure(nullptr);
    SetMainWindowDevices(MainWindowDevices());
}

} // namespace
