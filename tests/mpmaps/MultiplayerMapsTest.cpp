// The fourteen multiplayer maps of the game's archive ("vav_mp_01" .. "vav_mp_07", "stone_mp_01" ..
// "stone_mp_07"). Each is played by the game program on its own (no seats: the local player holds the
// first start, computers the others) for 2,000 ticks twice with the same lines, every computer side
// ordering units.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct Map {
    const char* name;
    int players;
};

const Map kMaps[] = {
    {"vav_mp_01", 2},   {"vav_mp_02", 2},   {"vav_mp_03", 2},   {"vav_mp_04", 4},   {"vav_mp_05", 4},
    {"vav_mp_06", 6},   {"vav_mp_07", 8},   {"stone_mp_01", 2}, {"stone_mp_02", 2}, {"stone_mp_03", 2},
    {"stone_mp_04", 4}, {"stone_mp_05", 4}, {"stone_mp_06", 6}, {"stone_mp_07", 8},
};

std::string SideName(bool vav, int colour) { return (vav ? "MP_VAV" : "MP_Stone") + std::to_string(colour + 1); }

std::vector<std::string> RunGameLines(const std::string& arguments, int& exitCode, std::string& err)
{
    const std::string folder = brktest::MakeTempDir("mp-map");
    const std::string command = "cd '" + folder + "' && LSAN_OPTIONS=detect_leaks=0 '" + BRK_BINARY_DIR +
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

// The number after `word ` in a digest line; -1 without it.
long Field(const std::string& line, const std::string& word)
{
    const std::size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + word.size() + 2, nullptr, 10);
}

class MapRun : public testing::TestWithParam<Map> {};

TEST_P(MapRun, PlaysTwoThousandTicksTheSameTwiceWithEveryComputerSideOrdering)
{
    const Map& map = GetParam();
    const std::string arguments =
        std::string("--headless --level ") + map.name + " --ticks 2000 --dt 0.05 --seed 1 --digest";
    int exitCode = -1;
    std::string err;
    const std::vector<std::string> first = RunGameLines(arguments, exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    EXPECT_EQ(err, "");
    // Without seats the local player holds the first start as the layout's first side, computers of the
    // other side every other start.
    const bool vav = std::string(map.name).rfind("vav", 0) == 0;
    std::map<std::string, long> mostOrdered, firstObjects;
    for (const std::string& line : first) {
        std::istringstream words(line);
        std::string tick, number, kind, side;
        words >> tick >> number >> kind >> side;
        if (kind != "side")
            continue;
        mostOrdered[side] = std::max(mostOrdered[side], Field(line, "ordered"));
        if (number == "20")
            firstObjects[side] = Field(line, "objects");
    }
    EXPECT_EQ(mostOrdered.size(), 16u) << "every map defines the sixteen multiplayer sides";
    EXPECT_GE(firstObjects[SideName(vav, 0)], 7) << "the local player's forces";
    for (int k = 1; k < map.players; ++k) {
        const std::string computer = SideName(!vav, k);
        EXPECT_GE(firstObjects[computer], 7) << computer;
        EXPECT_GT(mostOrdered[computer], 0) << computer << " ordered nothing";
    }
    for (int k = map.players; k < 8; ++k)
        EXPECT_EQ(firstObjects[SideName(!vav, k)], 0) << "a start the map lacks";

    const std::vector<std::string> second = RunGameLines(arguments, exitCode, err);
    ASSERT_EQ(exitCode, 0) << err;
    EXPECT_EQ(second, first);
}

INSTANTIATE_TEST_SUITE_P(Maps, MapRun, testing::ValuesIn(kMaps),
                         [](const testing::TestParamInfo<Map>& info) { return std::string(info.param.name); });

} // namespace
