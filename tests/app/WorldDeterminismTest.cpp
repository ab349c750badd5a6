// One world whatever is drawn: the level, its seed and the players' orders make the game, nothing else.
// Through the game program, the digest lines of a level equal the plain run's whatever the camera does,
// whatever the window's size and whatever is selected, or browsed in the build menu, without an order,
// and whether every frame is drawn, some or none (--draw-every), also when orders are given; another
// seed, or an order after the same selection, makes another game.
// In this process, one level loaded three times with one seed gives one game, also after another level
// ran first, and neither draws of the effects' generator between the ticks nor drawing fewer frames, or
// none, changes any of it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/WorldDigest.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/math/Random.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/level/LevelSeed.h"

namespace {

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
const std::string kProgram = std::string(BRK_BINARY_DIR) + "/brandelkorum";

bool HasContent()
{
    CArchivePair archives(kArchive.c_str(), nullptr);
    return archives.Exists("sides\\vav\\factory.cls") && archives.Exists("sides\\stone\\factory.cls");
}

void WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

std::string Move(double t, double x, double y, double dx, double dy)
{
    char line[128];
    std::snprintf(line, sizeof line, "MouseMove %.2f X=%.3f Y=%.3f DELTA_X=%.3f DELTA_Y=%.3f\n", t, x, y, dx, dy);
    return line;
}

// The camera carried far above the level, looking down: almost nothing is drawn from there.
std::string FarCameraRecording()
{
    return "UI_REGISTER\n\nCamera 0.5 POSITION={0 5000 0} ROTATION={90 0 0}\n";
}

// The mouse turns the camera back and forth for a minute of game time, without a button.
std::string MouseSteeredRecording()
{
    std::string text = "UI_REGISTER\n\n";
    for (int i = 0; i < 240; ++i) {
        const double t = 0.5 + 0.25 * i;
        const double d = (i / 20) % 2 == 0 ? 0.02 : -0.02;
        text += Move(t, 0.5, 0.5, d, d * 0.5);
    }
    return text;
}

std::string Button(const char* what, double t)
{
    char line[64];
    std::snprintf(line, sizeof line, "%s %.2f\n", what, t);
    return line;
}

// A frame dragged across the whole screen selects what is in view; a frame in the sky's corner selects
// nothing; the pointer then goes over the build menu at the left, turns its pages by their tabs and goes
// away. No click lands on the ground or on a menu item, so no order is given, unless `thenOrder`, when a
// click on open ground follows the first selection (the control: the selection is live, so an order
// changes the game).
std::string SelectionRecording(bool thenOrder)
{
    std::string text = "UI_REGISTER\n\n";
    for (int round = 0; round < 4; ++round) {
        const double t = 30.0 + 12.0 * round;
        text += Move(t, 0.02, 0.02, 0, 0);
        text += Button("LeftMouseButtonDown", t + 0.25);
        for (int i = 1; i <= 6; ++i)
            text += Move(t + 0.25 * (1 + i), 0.02 + 0.96 * i / 6.0, 0.02 + 0.96 * i / 6.0, 0, 0);
        text += Button("LeftMouseButtonUp", t + 2.0);
        if (thenOrder && round == 0) {
            text += Move(t + 3.0, 0.6, 0.5, 0, 0);
            text += Button("LeftMouseButtonDown", t + 3.25);
            text += Button("LeftMouseButtonUp", t + 3.5);
            text += Button("LeftMouseButtonClick", t + 3.5);
        }
        // Nothing in a small frame in the top corner: the selection empties.
        text += Move(t + 5.0, 0.005, 0.005, 0, 0);
        text += Button("LeftMouseButtonDown", t + 5.25);
        text += Move(t + 5.5, 0.015, 0.015, 0, 0);
        text += Button("LeftMouseButtonUp", t + 5.75);
        // Over the build menu, a click on each of three of its tabs (a producing class, the research
        // tab, another class: the grid shows another page, no job is queued), and away again.
        for (int i = 0; i < 8; ++i)
            text += Move(t + 7.0 + 0.25 * i, 0.06 + 0.02 * i, 0.15 + 0.06 * i, 0, 0);
        const double tabs[] = {0.125, 0.05, 0.2};
        for (int i = 0; i < 3; ++i) {
            const double at = t + 9.0 + 0.3 * i;
            text += Move(at, tabs[i], 0.117, 0, 0);
            text += Button("LeftMouseButtonDown", at + 0.1);
            text += Button("LeftMouseButtonUp", at + 0.2);
            text += Button("LeftMouseButtonClick", at + 0.2);
        }
        text += Move(t + 10.0, 0.5, 0.5, 0, 0);
    }
    return text;
}

std::vector<std::string> DigestLines(const std::string& level, const std::string& extra, const std::string& tag,
                                     const std::string& folder)
{
    const brktest::GameProgramRun run = brktest::RunGameProgram(
        kProgram, "--headless --level " + level + " --ticks 1200 --dt 0.05 --digest" + extra, tag, folder);
    EXPECT_EQ(run.exitCode, 0) << level << extra << ": " << run.err;
    std::vector<std::string> lines;
    for (const std::string& line : run.lines)
        if (line.rfind("tick ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// The first line where two runs differ, or "" when they agree line for line.
std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return a[i] + "  against  " + b[i];
    return a.size() == b.size() ? "" : "the runs have " + std::to_string(a.size()) + " and " +
                                           std::to_string(b.size()) + " lines";
}

class ProgramDeterminism : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramDeterminism, TheCameraTheWindowAndASelectionWithoutOrdersChangeNoDigestLine)
{
    if (!HasContent())
        GTEST_SKIP() << "the archive holds no content sides";
    const std::string level = GetParam();
    const std::string folder = brktest::MakeTempDir("determinism");
    WriteText(folder + "/far.rec", FarCameraRecording());
    WriteText(folder + "/mouse.rec", MouseSteeredRecording());
    WriteText(folder + "/select.rec", SelectionRecording(false));
    WriteText(folder + "/order.rec", SelectionRecording(true));

    // Most of a run's time is drawing: the runs draw into a small window of the program's default shape
    // (the interface and the recordings' pointer are laid out relative to the window), all but the one
    // at the default size, whose agreement with the others shows that the window's size changes nothing.
    const std::string small = " --size 160x120";
    const std::vector<std::string> plain = DigestLines(level, " --seed 1" + small, "plain", folder);
    ASSERT_GE(plain.size(), 60u) << level;
    struct Case {
        const char* name;
        std::string arguments;
    };
    const Case cases[] = {
        {"a recording that moves the camera far away", " --seed 1 --replay far.rec" + small},
        {"a recording that steers the camera with the mouse", " --seed 1 --replay mouse.rec" + small},
        {"the default window of 640 x 480", " --seed 1"},
        {"a recording that selects and deselects without an order", " --seed 1 --replay select.rec" + small},
        {"no frame drawn", " --seed 1 --draw-every 0" + small},
        {"a frame in twenty drawn, under the selecting recording",
         " --seed 1 --replay select.rec --draw-every 20" + small},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstDifference(DigestLines(level, c.arguments, "case", folder), plain), "")
            << level << ": " << c.name;
    // Another seed makes another game (drawn or not), and the selection above was live (an order after it
    // changes the game), so the agreement above is not vacuous.
    EXPECT_NE(FirstDifference(DigestLines(level, " --seed 2 --draw-every 0" + small, "seed2", folder), plain), "")
        << level;
    const std::vector<std::string> order = DigestLines(level, " --seed 1 --replay order.rec" + small, "order", folder);
    EXPECT_NE(FirstDifference(order, plain), "") << level;
    // The frames not drawn pick and select as drawn ones: the order lands the same.
    EXPECT_EQ(FirstDifference(
                  DigestLines(level, " --seed 1 --replay order.rec --draw-every 0" + small, "order0", folder), order),
              "")
        << level << ": the ordering recording with no frame drawn";
}

INSTANTIATE_TEST_SUITE_P(Levels, ProgramDeterminism, ::testing::Values("ai_soak", "vav_04"));

// A level stepped in this process on a fixed tick, its digest hash taken every 20 ticks.
class DigestRun : public brktest::LevelRun {
public:
    explicit DigestRun(const std::string& name) : LevelRun(name) {}

    // Draws every `drawEvery`-th tick's frame (0: none).
    std::vector<std::uint64_t> Hashes(long ticks, int effectsDrawsPerTick, long drawEvery = 1)
    {
        std::vector<std::uint64_t> hashes;
        for (; ticks_ < ticks; ++ticks_) {
            if (!Frame(0.05f, drawEvery > 0 && ticks_ % drawEvery == 0))
                break;
            for (int i = 0; i < effectsDrawsPerTick; ++i)
                EffectsRandomRange(0.0f, 1.0f);
            if (ticks_ % 20 == 0)
                hashes.push_back(ComputeWorldDigest(level()).hash);
        }
        return hashes;
    }
};

TEST(InProcessDeterminism, OneLevelLoadedThreeTimesWithOneSeedIsOneGameWhateverRanBeforeOrTheEffectsDraw)
{
    if (!HasContent())
        GTEST_SKIP() << "the archive holds no content sides";
    startup::register_all();
    brktest::ErrorCapture errors;
    CArchivePair archives(kArchive.c_str(), nullptr);
    const world_seed_scope_c scope(1u);
    constexpr long kTicks = 600;

    const std::vector<std::uint64_t> first = DigestRun("ai_soak").Hashes(kTicks, 0);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kTicks / 20));

    // The same level with another seed, then another level, then the first again: the world's streams
    // start anew at each level start, whatever the level before drew.
    set_world_seed(2u);
    const std::vector<std::uint64_t> other = DigestRun("ai_soak").Hashes(kTicks, 0);
    EXPECT_NE(other, first);
    set_world_seed(1u);
    EXPECT_FALSE(DigestRun("vav_04").Hashes(kTicks / 2, 0).empty());
    EXPECT_EQ(DigestRun("ai_soak").Hashes(kTicks, 0), first);

    // Draws of the effects' generator between the ticks leave the world's draws alone.
    EXPECT_EQ(DigestRun("ai_soak").Hashes(kTicks, 7), first);
    // So does drawing: the long runs that read no picture draw a frame now and then, or none.
    EXPECT_EQ(DigestRun("ai_soak").Hashes(kTicks, 0, 20), first);
    EXPECT_EQ(DigestRun("ai_soak").Hashes(kTicks, 0, 0), first);
    EXPECT_EQ(errors.Text(), "");
}

} // namespace
