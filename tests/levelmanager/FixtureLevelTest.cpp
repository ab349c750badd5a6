// The trial level (tests/fixtures/game, packed as the patch archive of a program beside the game's
// archive) run by the game program: its mission script activates the side and the
// meadow, gives the side its money and places its objects, which the digest's side lines show.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> RunGameLines(const std::string& arguments, int& exitCode, std::string& err)
{
    const std::string folder = brktest::MakeTempDir("lm-game");
    const std::string command = "cd '" + folder + "' && LSAN_OPTIONS=detect_leaks=0 '" + BRK_FIXTURE_GAME +
                                "/brandelkorum' " + arguments + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    err = brktest::ReadWholeFile(folder + "/err.txt").value_or("");
    std::istringstream out(brktest::ReadWholeFile(folder + "/out.txt").value_or(""));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    return lines;
}

TEST(FixtureLevel, TheMissionScriptPlacesTheSidesObjectsAndFunds)
{
    int exitCode = -1;
    std::string err;
    const std::vector<std::string> lines =
        RunGameLines("--headless --level vav_01 --ticks 200 --dt 0.05 --digest", exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    ASSERT_EQ(lines.size(), 20u); // a digest line and a side line every 20 ticks
    for (int i = 0; i < 10; ++i) {
        const std::string tick = "tick " + std::to_string(20 * (i + 1));
        EXPECT_EQ(lines[2 * i].rfind(tick + " digest ", 0), 0u) << lines[2 * i];
        // The dock and two skimmers, one of them at 0.8 of its energy; the stones belong to no side.
        EXPECT_EQ(lines[2 * i + 1], tick + " side Vav objects 3 energy 2.800 fund 1500.000");
    }
    EXPECT_EQ(err, "");
}

} // namespace
