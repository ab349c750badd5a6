// The campaigns' order through the shell's level-end path, in this process and without the menu: the
// game's archive with a patch searched first that gives each mission of a campaign a script that
// ends it at its first "Idle" (won, or lost where the test says so), and the end-of-mission screen
// answering "BUTTON_START" (2). From "VAV 1" the eleven missions play in order, then the menu; a lost
// mission starts again; a lost "VAV 11" returns to the menu; likewise from "Stone 1" (skipped while the
// archive lacks that campaign's last mission).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/LevelSession.h"
#include "app/MainWindow.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/level/Layout.h"

namespace {

using namespace plat;

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
const std::string kZrk = std::string(BRK_BINARY_DIR) + "/tools/zrk";
constexpr int kButtonStart = 2;

renderer_c* MakeRenderer(WindowHandle) { return new brktest::RecordingRenderer; }
CAudioDevice* MakeAudio(WindowHandle) { return new brktest::RecordingAudioDevice; }

std::vector<bool> g_endScreensWon;
int EndScreen(const EndMissionRequest& request)
{
    g_endScreensWon.push_back(request.won);
    return kButtonStart;
}

int g_menuRuns = 0;
int Menu(const MainMenuRequest&)
{
    ++g_menuRuns;
    return 0; // leaves the program
}

// A mission script that ends its level at its first "Idle" with the outcome.
std::string EndingScript(int outcome)
{
    return "long Idle(float t)\r\n{\r\n    return " + std::to_string(outcome) + ";\r\n}\r\n";
}

// The mission scripts' files are named after their layouts: "vav_01.sss", "stone_01.sss" ...
std::string Mission(const char* campaign, int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s_%02d.sss", campaign, n);
    return name;
}

// A campaign: its layouts' and scripts' prefix, its side in the tables and its titles' prefix.
struct Campaign {
    const char* files;
    int side;
    const char* title;
};

void PrintTo(const Campaign& c, std::ostream* os) { *os << c.files; }

class CampaignOrder : public testing::TestWithParam<Campaign> {
protected:
    CampaignOrder()
    {
        startup::register_all();
        for (int n = 1; n <= 11; ++n)
            scripts_[Mission(GetParam().files, n)] = EndingScript(1);
        Repack();
        g_endScreensWon.clear();
        g_menuRuns = 0;
        SetEndMissionScreen(EndScreen);
        SetMainMenu(Menu);
        MainWindowDevices devices;
        devices.makeRenderer = MakeRenderer;
        devices.makeAudio = MakeAudio;
        SetMainWindowDevices(devices);
        GameCommandLine options;
        options.dt = 0.25;
        ProgramRun().Configure(options);
        SetLevelEndsRun(false);
    }
    std::vector<std::string> Titles(std::vector<int> numbers) const
    {
        std::vector<std::string> titles;
        for (int n : numbers)
            titles.push_back(std::string(GetParam().title) + " " + std::to_string(n));
        return titles;
    }
    // Whether the archive holds the campaign's last mission.
    bool HasCampaign() const { return archives_->Exists((std::string(GetParam().files) + "_11.layout").c_str()); }
    // Gives a mission another script: the patch archive is packed anew and opened with the game's.
    void Patch(int mission, int outcome)
    {
        scripts_[Mission(GetParam().files, mission)] = EndingScript(outcome);
        Repack();
    }
    void Repack()
    {
        const std::string folder = brktest::MakeTempDir("campaign-patch");
        std::filesystem::create_directories(folder + "/stage/levels");
        for (const auto& [name, text] : scripts_)
            std::ofstream(folder + "/stage/levels/" + name, std::ios::binary) << text;
        const std::string patch = folder + "/patch.zrk";
        ASSERT_EQ(std::system(("'" + kZrk + "' pack '" + folder + "/stage' '" + patch + "' > /dev/null").c_str()), 0);
        archives_.reset();
        archives_ = std::make_unique<CArchivePair>(kArchive.c_str(), patch.c_str());
    }
    ~CampaignOrder() override
    {
        if (window != nullptr && IsMessageWindow(window))
            DestroyMessageWindow(window);
        WindowMessage message;
        while (PeekMessage(message))
            if (message.message == WM_QUIT)
                break;
        SetEndMissionScreen(nullptr);
        SetMainMenu(nullptr);
        SetMainWindowDevices(MainWindowDevices());
        ProgramRun().Configure(GameCommandLine());
    }

    // Starts "VAV 1" and steps frames until the window is gone (the menu left the program) or the
    // frame budget runs out; answers the names of the levels in the order they started. `before` runs
    // ahead of each frame with the running level's number.
    template <class F> std::vector<std::string> Play(F before)
    {
        window = CreateMessageWindow("main", 65, 49, false, MainWindowProc);
        EXPECT_NE(window, nullptr);
        ShowMessageWindow(window);
        SetStartLevel({0, GetParam().side, 0});
        EXPECT_EQ(SendMessage(window, WM_START_LEVEL, 0, 0), 0);
        std::vector<std::string> names;
        const rts_layout_c* last = nullptr;
        std::size_t ends = 0; // end screens seen when the last level started (a new level may reuse an address)
        for (int frame = 0; frame < 20000 && IsMessageWindow(window); ++frame) {
            const rts_layout_c* level = MainWindowLevel();
            if (level != nullptr && (level != last || g_endScreensWon.size() != ends)) {
                names.push_back(level->get_name().c_str());
                last = level;
                ends = g_endScreensWon.size();
                before(MainWindowSession().level);
            }
            SendMessage(window, WM_FRAME, 0, 0);
        }
        return names;
    }

    std::map<std::string, std::string> scripts_; // the patch's mission scripts by file name
    std::unique_ptr<CArchivePair> archives_;
    brktest::ErrorCapture warnings;
    WindowHandle window = nullptr;
};

TEST_P(CampaignOrder, FromTheFirstMissionTheElevenPlayInOrderThenTheMenu)
{
    if (!HasCampaign())
        GTEST_SKIP() << "the archive holds no " << GetParam().files << "_11.layout";
    const std::vector<std::string> names = Play([](int) {});
    EXPECT_EQ(names, Titles({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // The end screen after each but the last, which goes to the menu.
    EXPECT_EQ(g_endScreensWon, std::vector<bool>(10, true));
    EXPECT_EQ(g_menuRuns, 1);
}

TEST_P(CampaignOrder, ALostMissionStartsAgainAndALostLastMissionReturnsToTheMenu)
{
    if (!HasCampaign())
        GTEST_SKIP() << "the archive holds no " << GetParam().files << "_11.layout";
    // The third mission is lost at its first try and won at its second; the eleventh is lost. A level reads its script
    // as it starts, so the patch changes a mission's script while the one before it runs.
    const std::vector<std::string> names = Play([&](int level) {
        if (level == 1)
            Patch(3, -1);
        if (level == 2)
            Patch(3, 1);
        if (level == 9)
            Patch(11, -1);
    });
    EXPECT_EQ(names, Titles({1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    std::vector<bool> won(11, true); // no end screen after the last
    won[2] = false;
    EXPECT_EQ(g_endScreensWon, won);
    EXPECT_EQ(g_menuRuns, 1);
}

INSTANTIATE_TEST_SUITE_P(Campaigns, CampaignOrder,
                         ::testing::Values(Campaign{"vav", 0, "VAV"}, Campaign{"stone", 1, "Stone"}),
                         [](const ::testing::TestParamInfo<Campaign>& info) { return std::string(info.param.files); });

} // namespace
