// A level of each environment kind, as the game program draws it in its window on the virtual display
// with its HUD, written by --screenshot: the highland, the dunes, the glacier and the crater. Each
// picture is no blank, and the HUD's panels show where the environment's windows place them (the radar's
// two panels at the bottom right, the toolbar at the bottom's middle). The pictures go to
// build/screenshots/xvfb/levels/.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/screenshots/ScreenshotTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";
constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct KindLevel {
    const char* kind;
    const char* level; // its first environment (the one its script activates) is of the kind
};

void PrintTo(const KindLevel& k, std::ostream* out) { *out << k.kind << " (" << k.level << ")"; }

class LevelShot : public ::testing::TestWithParam<KindLevel> {};

TEST_P(LevelShot, ShowsTheWorldAndTheHudPanels)
{
    SHOTS_REQUIRE_DISPLAY();
    const KindLevel& k = GetParam();
    const std::string file = shots::ShotFolder("levels") + "/" + k.kind + ".png";
    std::filesystem::remove(file);
    // Twelve seconds in, when the first objective's plate has gone (frames of a quarter second: the same
    // ticks, a fifth of the renders).
    const brktest::GameProgramRun run = brktest::RunGameProgram(
        kGame,
        std::string("--level ") + k.level + " --ticks 240 --dt 0.25 --size " + std::to_string(kWidth) + "x" +
            std::to_string(kHeight) + " --skip-setup --skip-intro --screenshot '" + file + "'",
        "level-shot");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    shots::Picture picture;
    ASSERT_TRUE(shots::LoadPng(file, picture)) << file;
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);

    // Not blank: many colours, not nearly all one.
    EXPECT_GE(shots::DistinctColours(picture, 0, 0, kWidth, kHeight), 200u) << k.level;
    EXPECT_GT(shots::ShareOffCommonest(picture, 0, 0, kWidth, kHeight), 0.2) << k.level;
    // The world fills the middle of the screen.
    EXPECT_GE(shots::DistinctColours(picture, kWidth / 4, kHeight / 4, kWidth * 3 / 4, kHeight * 3 / 4), 50u)
        << k.level << ": no world in the middle";

    // The radar's two panels (the environments' radar window: from 0.78, 0.72, 0.2 wide and 0.26 high): flat
    // panels whose left and top edges cut through the world along the window's bounds.
    const int left = static_cast<int>(0.78 * kWidth), top = static_cast<int>(0.72 * kHeight);
    const int right = static_cast<int>(0.98 * kWidth), bottom = static_cast<int>(0.98 * kHeight);
    auto differs = [&](int x1, int y1, int x2, int y2) {
        const std::uint8_t* a = picture.At(x1, y1);
        const std::uint8_t* b = picture.At(x2, y2);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
    };
    // The left edge is looked for along the panels' upper third: the message box below the build menu
    // may reach over the lower part.
    const int leftFrom = top + 6, leftTo = top + (bottom - top) / 3;
    int leftEdge = 0, topEdge = 0;
    // The background scene's left edge lies a few pixels inside the window's bound.
    for (int y = leftFrom; y < leftTo; ++y)
        leftEdge += differs(left + 10, y, left - 4, y) ? 1 : 0;
    for (int x = left + 6; x < right - 6; ++x)
        topEdge += differs(x, top + 3, x, top - 4) ? 1 : 0;
    EXPECT_GT(leftEdge, (leftTo - leftFrom) * 7 / 10) << k.level << ": the radar panels' left edge does not show";
    EXPECT_GT(topEdge, (right - left - 12) * 7 / 10) << k.level << ": the radar panels' top edge does not show";
    // The funds readout (at 0.8, 0.02 in its colour, a warm yellow) shows its digits.
    int fundPixels = 0;
    for (int y = 0; y < static_cast<int>(0.07 * kHeight); ++y)
        for (int x = static_cast<int>(0.72 * kWidth); x < static_cast<int>(0.88 * kWidth); ++x) {
            const std::uint8_t* p = picture.At(x, y);
            if (p[0] > 200 && p[1] > 170 && p[1] < 245 && p[2] < 150)
                ++fundPixels;
        }
    EXPECT_GT(fundPixels, 15) << k.level << ": no funds readout";
}

INSTANTIATE_TEST_SUITE_P(Kinds, LevelShot,
                         ::testing::Values(KindLevel{"highland", "vav_02"}, KindLevel{"dunes", "vav_03"},
                                           KindLevel{"glacier", "vav_mp_01"}, KindLevel{"crater", "stone_09"}),
                         [](const ::testing::TestParamInfo<KindLevel>& info) { return std::string(info.param.kind); });

} // namespace
