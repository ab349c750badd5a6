// Level-session support: the game chosen from the setup, what follows the end of a level, the
// multiplayer map names, the loading window's progress rule, the black screen and the network id.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LevelSession.h"
#include "app/LevelTables.h"
#include "app/PlayerSettings.h"
#include "tests/app/FakeGameSetup.h"
#include "tests/engine/fakes/RecordingRenderer.h"

namespace {

using brktest::FakeGameSetup;

TEST(LevelSession, TheGameChosenInTheMenu)
{
    struct Case {
        int kind, side, level;
        LevelSession expected;
    };
    // Each row gives the setup's kind, side and level words, then the session expected. Kinds 0, 1
    // and 3 all give game kind 0 with side and level kept. Kind 4 gives game kind 1, where side 1
    // stays 1 but side 2 comes back as 0. Kind 7 gives game kind 2 at side 0, level 0, whatever
    // the words held.
    const Case cases[] = {
        {0, 0, 4, {0, 0, 4}}, {1, 1, 9, {0, 1, 9}}, {3, 1, 2, {0, 1, 2}}, // a savegame continues a campaign
        {4, 1, 5, {1, 1, 5}}, {4, 2, 5, {1, 0, 5}}, {7, 1, 9, {2, 0, 0}}, // the tutorial: side 0, level 0
    };
    for (const Case& c : cases) {
        FakeGameSetup setup;
        setup.kindWord = c.kind;
        setup.sideWord = c.side;
        setup.levelWord = c.level;
        const LevelSession s = SessionFromSetup(setup);
        EXPECT_EQ(s.gameKind, c.expected.gameKind) << c.kind;
        EXPECT_EQ(s.side, c.expected.side) << c.kind;
        EXPECT_EQ(s.level, c.expected.level) << c.kind;
    }
}

// Filled by RecordingEndScreen once SetEndMissionScreen has registered it; cleared before each
// case so a count of one means exactly this EndLevel showed the screen.
std::vector<EndMissionRequest> g_requests;
int g_screenAnswer = 0;

// Answers whatever g_screenAnswer holds, so each case picks the screen's answer; 8 is the value
// the rows use for choosing the menu, turning EndLevel's answer into 0.
int RecordingEndScreen(const EndMissionRequest& request)
{
    g_requests.push_back(request);
    return g_screenAnswer;
}

TEST(LevelSession, WhatFollowsTheEndOfALevel)
{
    struct Case {
        const char* name;
        int kind, level, outcome, screenAnswer;
        bool withSetup;
        int answer;
        int levelAfter;
        bool screenShown;
    };
    // Campaign level 3 moves to 4 when won and stays 3 when lost, even when the menu is chosen.
    // Level 10 won or lost, or outcome 0, shows no screen and answers 0. Without a setup the level
    // still advances but no screen is shown.
    const Case cases[] = {
        {"campaign won", 0, 3, 1, 0, true, 1, 4, true},
        {"campaign won, menu chosen", 0, 3, 1, 8, true, 0, 4, true},
        {"campaign lost: the same level", 0, 3, -1, 0, true, 1, 3, true},
        {"campaign lost, menu chosen", 0, 3, -1, 8, true, 0, 3, true},
        {"last campaign level won", 0, 10, 1, 0, true, 0, 10, false},
        {"last campaign level lost", 0, 10, -1, 0, true, 0, 10, false},
        {"left without a result", 0, 3, 0, 0, true, 0, 3, false},
        {"campaign won without a setup", 0, 3, 1, 0, false, 0, 4, false},
        {"multiplayer won", 1, 2, 1, 0, true, 0, 2, true},
        {"multiplayer lost", 1, 2, -1, 0, true, 0, 2, true},
        {"tutorial won", 2, 0, 1, 0, true, 0, 0, true},
    };
    SetEndMissionScreen(RecordingEndScreen);
    for (const Case& c : cases) {
        g_requests.clear();
        g_screenAnswer = c.screenAnswer;
        FakeGameSetup setup;
        setup.levelWord = c.level;
        LevelSession session{c.kind, 1, c.level};
        // A mission time of 125.9 s reaches the request as 125, cut rather than rounded; the par
        // time of 0 makes the request carry the clock as par.
        LevelResult result{c.outcome, 125.9f, 0.0f};
        EXPECT_EQ(EndLevel(session, result, c.withSetup ? &setup : nullptr, nullptr), c.answer) << c.name;
        EXPECT_EQ(session.level, c.levelAfter) << c.name;
        if (c.withSetup) {
            EXPECT_EQ(setup.levelWord, c.levelAfter) << c.name;
        }
        // ASSERT rather than EXPECT, because g_requests[0] is read just below.
        ASSERT_EQ(g_requests.size(), c.screenShown ? 1u : 0u) << c.name;
        if (!c.screenShown)
            continue;
        const EndMissionRequest& r = g_requests[0];
        EXPECT_EQ(r.setup, &setup);
        EXPECT_STREQ(r.menuScript, "menu\\script_menu.sss");
        // The session's side is 1 here, so firstSide is false; the session at 419 has side 0 and
        // gets true.
        EXPECT_FALSE(r.firstSide);
        EXPECT_EQ(r.won, c.outcome > 0) << c.name;
        EXPECT_EQ(r.campaignWon, c.kind == 0 && c.outcome > 0) << c.name;
        EXPECT_EQ(r.missionTime, 125);
        EXPECT_EQ(r.parTime, 125); // no par time: the clock
        EXPECT_EQ(r.cursorResource, 902);
    }

    // A par time of its own; the stand-in screen answers "menu".
    g_requests.clear();
    FakeGameSetup setup;
    LevelSession session{0, 0, 0};
    // Par 300.7 arrives as 300 and mission time 61.5 as 61; g_screenAnswer is still 0, as the last
    // row left it.
    EXPECT_EQ(EndLevel(session, LevelResult{1, 61.5f, 300.7f}, &setup, nullptr), 1);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].parTime, 300);
    EXPECT_EQ(g_requests[0].missionTime, 61);
    EXPECT_TRUE(g_requests[0].firstSide);
    // SetEndMissionScreen hands back the function it replaces. With no screen at all, EndLevel
    // answers 0, yet the won level still advances, 1 to 2.
    EXPECT_EQ(SetEndMissionScreen(nullptr), RecordingEndScreen);
    EXPECT_EQ(EndLevel(session, LevelResult{1, 1.0f, 0.0f}, &setup, nullptr), 0);
    EXPECT_EQ(session.level, 2);
}

TEST(LevelSession, MultiplayerMapNames)
{
    FakeGameSetup setup;
    // The stale entry must not survive: the expected list holds only the seven maps.
    setup.maps.emplace_back("old", 1);
    LoadMultiplayerMaps(&setup);
    const std::vector<std::pair<std::string, int>> expected = {
        {"DEBRIS (2)", 2}, {"GAMON (2)", 2}, {"ANARAX (2)", 2}, {"KARABIS (4)", 4},
        {"VORKAN (4)", 4}, {"ROOT (6)", 6},  {"FENIX (8)", 8},
    };
    EXPECT_EQ(setup.maps, expected);
    LoadMultiplayerMaps(nullptr);
}

// alive counts live instances so the test can see DestroyLoadingWindow delete the window;
// SetProgress records each fraction actually shown.
struct FakeLoadingWindow : LoadingWindow {
    std::vector<float> shown;
    static int alive;
    FakeLoadingWindow() { ++alive; }
    ~FakeLoadingWindow() override { --alive; }
    void SetProgress(float fraction) override { shown.push_back(fraction); }
};
int FakeLoadingWindow::alive = 0;
std::string g_loaderScript;

LoadingWindow* MakeFakeLoadingWindow(const char* script)
{
    g_loaderScript = script;
    return new FakeLoadingWindow;
}

TEST(LevelSession, LoadingWindowAndItsProgressRule)
{
    // A non-null dummy, so the check below proves CreateLoadingWindow writes nullptr when no maker
    // is set.
    LoadingWindow* window = reinterpret_cast<LoadingWindow*>(1);
    CreateLoadingWindow(window, "loader\\loading_1.sss");
    EXPECT_EQ(window, nullptr); // no maker: no window, and nothing happens without one
    LoadingProgressCallback(window, 0.5f);
    DestroyLoadingWindow(window);

    // The setter answers the previous maker: none at first, the fake when it is reset at the end.
    EXPECT_EQ(SetLoadingWindowMaker(MakeFakeLoadingWindow), nullptr);
    CreateLoadingWindow(window, "loader\\loading_1.sss");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_loaderScript, "loader\\loading_1.sss");
    auto* fake = static_cast<FakeLoadingWindow*>(window);

    LoadingProgress progress;
    progress.Report(window, 0.95f); // 1.0 after the factor: no change from the start value
    progress.Report(window, 0.92f);
    EXPECT_TRUE(fake->shown.empty());
    // 0.5 × 1.1 = 0.55 lies more than 0.05 from the 1.0 last shown, so it goes out; a fall is
    // shown like a rise.
    progress.Report(window, 0.5f);
    ASSERT_EQ(fake->shown.size(), 1u);
    EXPECT_FLOAT_EQ(fake->shown[0], 0.5f * 1.1f);
    progress.Report(window, 0.53f); // 0.583: within 0.05
    EXPECT_EQ(fake->shown.size(), 1u);
    progress.Report(window, 0.56f); // 0.616
    // 0.616 is 0.066 from the 0.55 last shown, beyond 0.05.
    ASSERT_EQ(fake->shown.size(), 2u);
    // 0.95 × 1.1 = 1.045 is capped at 1.0, which is 0.384 from 0.616, so it is shown.
    progress.Report(window, 0.95f);
    ASSERT_EQ(fake->shown.size(), 3u);
    EXPECT_FLOAT_EQ(fake->shown[2], 1.0f);
    EXPECT_FLOAT_EQ(progress.LastShown(), 1.0f);
    // Without a window nothing is shown and LastShown stays where it was.
    progress.Report(nullptr, 0.1f);
    EXPECT_FLOAT_EQ(progress.LastShown(), 1.0f);

    // The pointer is taken by reference: the window is deleted and the caller's pointer set to
    // null.
    DestroyLoadingWindow(window);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(FakeLoadingWindow::alive, 0);
    EXPECT_EQ(SetLoadingWindowMaker(nullptr), MakeFakeLoadingWindow);
}

// Two loads one after the other each show their progress from the rule's start: the second is not
// measured against what the first showed last.
TEST(LevelSession, EachLoadingWindowStartsTheProgressRuleOver)
{
    SetLoadingWindowMaker(MakeFakeLoadingWindow);
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        LoadingWindow* window = nullptr;
        CreateLoadingWindow(window, "loader\\loading_1.sss");
        ASSERT_NE(window, nullptr);
        // 6/7 × 1.1 ≈ 0.943, 0.057 from the start value of 1.0, so it is shown; measured against
        // the first load's 0.943, the second load would show nothing.
        LoadingProgressCallback(window, 6.0f / 7.0f); // a layout of seven commands, after its sixth
        EXPECT_EQ(static_cast<FakeLoadingWindow*>(window)->shown.size(), 1u);
        DestroyLoadingWindow(window);
    }
    SetLoadingWindowMaker(nullptr);
}
TEST(LevelSession, ClearScreenBlacksBothBuffers)
{
    brktest::RecordingRenderer renderer;
    ClearScreen(&renderer);
    // Two clear and swap pairs leave both the front and the back buffer black.
    EXPECT_EQ(renderer.log.names(), (std::vector<std::string>{"clear", "swap_buffers", "clear", "swap_buffers"}));
    const auto clears = renderer.log.lines("clear");
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0], clears[1]);
    EXPECT_NE(clears[0].find("1, 0, 0"), std::string::npos) << clears[0]; // colour on, depth and stencil off
    // With no renderer the call is only made, checked to return.
    ClearScreen(nullptr);
}

TEST(LevelSession, NetworkApplicationId)
{
    const auto id = NetworkApplicationId();
    // The id's first 13 bytes are the text with no terminator among them; bytes 13 to 15 are zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(id.data()), 13), "ABCFABS 5.2.8");
    EXPECT_EQ(id[13], 0);
    EXPECT_EQ(id[14], 0);
    EXPECT_EQ(id[15], 0);
}

} // namespace
