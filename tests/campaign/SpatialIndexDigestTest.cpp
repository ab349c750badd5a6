// The spatial index leaves the world as it was: the computer opponents' soak level, three campaign levels
// and the script test level (whose script asks for the nearest resource and for resources within a
// range) played by the game program
// through tick 2,000 print the same digest lines with the index off
// (BRANDELKORUM_SPATIAL_INDEX=0) and on and checked (=2: every search is also walked, and a different
// answer ends the run with a fatal error). Windows of 64 x 48: the digest is the same at any size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const std::string kIndexGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";

struct Level {
    const char* name;
    const char* arguments;
};

void PrintTo(const Level& l, std::ostream* os) { *os << l.name; }

brktest::GameProgramRun RunWithIndex(const Level& level, const char* mode)
{
    ::setenv("BRANDELKORUM_SPATIAL_INDEX", mode, 1);
    brktest::GameProgramRun run =
        brktest::RunGameProgram(kIndexGame,
                                std::string("--headless --level ") + level.name +
                                    " --ticks 2000 --size 64x48 --draw-every 20 --digest " + level.arguments,
                                "index");
    ::unsetenv("BRANDELKORUM_SPATIAL_INDEX");
    return run;
}

class SpatialIndexDigest : public ::testing::TestWithParam<Level> {};

TEST_P(SpatialIndexDigest, TheDigestLinesAreTheSameWithTheIndexOffAndOn)
{
    const Level& level = GetParam();
    const brktest::GameProgramRun off = RunWithIndex(level, "0");
    ASSERT_EQ(off.exitCode, 0) << off.err;
    ASSERT_GE(off.lines.size(), 100u);
    const brktest::GameProgramRun on = RunWithIndex(level, "2");
    ASSERT_EQ(on.exitCode, 0) << on.err;
    EXPECT_EQ(on.err.find("Spatial index differs"), std::string::npos) << on.err;
    ASSERT_EQ(on.lines.size(), off.lines.size());
    for (std::size_t i = 0; i < off.lines.size(); ++i)
        ASSERT_EQ(on.lines[i], off.lines[i]) << "first difference at line " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Levels, SpatialIndexDigest,
                         ::testing::Values(Level{"ai_soak", "--dt 0.05 --seed 1"}, Level{"vav_07", "--dt 0.25"},
                                           Level{"win_stone_07", "--dt 0.25"}, Level{"vav_11", "--dt 0.25"},
                                           Level{"script_test", "--dt 0.05"}),
                         [](const ::testing::TestParamInfo<Level>& info) { return std::string(info.param.name); });

} // namespace
