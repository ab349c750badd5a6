// `./run` starts the game on a virtual display of its own where there is no display, through
// tools/run/virtual-display.sh, which this test calls as the script does. Nobody could close a message box
// on that display, so a fatal error there must end the run with its line on standard error alone: the
// program started runs with BRANDELKORUM_ERROR_BOX=0 on the x11 driver, whatever the caller's environment.
// A stand-in program that prints its environment shows what the game would see.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const std::string kVirtualDisplay = std::string(BRK_SOURCE_DIR) + "/tools/run/virtual-display.sh";

std::string QuoteWord(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TEST(RunVirtualDisplay, TheProgramStartedThereRunsOnTheX11DriverWithoutAnErrorBox)
{
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const std::string folder = brktest::MakeTempDir("virtual-display");
    const std::string out = folder + "/environment.txt";
    // As a player's shell would start ./run: no display, the box not declined (every test process declines
    // it for the programs it starts).
    const std::string command = "env -u BRANDELKORUM_ERROR_BOX -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                QuoteWord(kVirtualDisplay) + " env > " + QuoteWord(out) + " 2> " +
                                QuoteWord(folder + "/err.txt");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << brktest::ReadWholeFile(folder + "/err.txt").value_or("");
    std::istringstream lines(brktest::ReadWholeFile(out).value_or(""));
    std::vector<std::string> seen;
    bool display = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("BRANDELKORUM_ERROR_BOX=", 0) == 0 || line.rfind("SDL_VIDEODRIVER=", 0) == 0)
            seen.push_back(line);
        display = display || (line.rfind("DISPLAY=:", 0) == 0 && line.size() > 9);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"BRANDELKORUM_ERROR_BOX=0", "SDL_VIDEODRIVER=x11"}));
    EXPECT_TRUE(display) << "the program saw no display";
}

} // namespace
