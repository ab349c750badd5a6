// The game's own levels in build/brandelkorum.zrk, run by the game program: every layout the content
// holds loads and plays a thousand ticks without a warning, the first level's mission script decides the
// battle, and its picture shows the sky above the ground.

#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const std::string kGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";
const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
const std::string kZrk = std::string(BRK_BINARY_DIR) + "/tools/zrk";

// The standard output of a command.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct GameRun {
    int exitCode = -1;
    std::string err;
    std::vector<std::string> lines; // of the output
};

GameRun RunGame(const std::string& arguments)
{
    const std::string folder = brktest::MakeTempDir("content");
    const std::string command = "cd '" + folder + "' && LSAN_OPTIONS=detect_leaks=0 '" + kGame + "' --headless " +
                                arguments + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    GameRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = brktest::ReadWholeFile(folder + "/err.txt").value_or("");
    std::istringstream out(brktest::ReadWholeFile(folder + "/out.txt").value_or(""));
    for (std::string line; std::getline(out, line);)
        run.lines.push_back(line);
    return run;
}

// The side lines of one digest: "tick N side NAME objects N energy E fund F" -> name and object count.
struct SideLine {
    std::string name;
    int objects = 0;
    double energy = 0.0;
};

std::vector<SideLine> SidesAt(const GameRun& run, int tick)
{
    std::vector<SideLine> sides;
    const std::string head = "tick " + std::to_string(tick) + " side ";
    for (const std::string& line : run.lines) {
        if (line.rfind(head, 0) != 0)
            continue;
        std::istringstream words(line.substr(head.size()));
        SideLine side;
        std::string word;
        words >> side.name >> word >> side.objects >> word >> side.energy;
        sides.push_back(side);
    }
    return sides;
}

TEST(ContentLevels, EveryFileAContentFileNamesLiesInTheArchive)
{
    // The entries: "name<TAB>size<TAB>packed" lines, names with backslashes.
    std::set<std::string> entries;
    std::istringstream list(Output("'" + kZrk + "' list '" + kArchive + "'"));
    for (std::string line; std::getline(list, line);)
        entries.insert(Lower(line.substr(0, line.find('\t'))));
    ASSERT_GT(entries.size(), 100u);
    // Every word of a text file of the content that ends in a file kind the game reads is a name:
    // absolute from the archive's root ("\models\x.lws") or relative to the folder of the file naming it.
    const std::regex name(
        R"re(([A-Za-z0-9_\\.]+\.(ase|lws|wav|ogg|png|scene|txt|env|spc|cls|obj|chr|flare|trail|emitter|sss)))re");
    const std::set<std::string> kinds = {".layout", ".env", ".spc",   ".cls",   ".obj",    ".chr",
                                         ".scene",  ".lws", ".flare", ".trail", ".emitter"};
    int checked = 0;
    for (const std::string& entry : entries) {
        const std::size_t dot = entry.rfind('.');
        if (dot == std::string::npos || kinds.count(entry.substr(dot)) == 0 || entry.rfind("script_test", 0) == 0)
            continue;
        const std::string text = Output("'" + kZrk + "' cat '" + kArchive + "' '" + entry + "'");
        const std::size_t slash = entry.rfind('\\');
        const std::string folder = slash == std::string::npos ? "" : entry.substr(0, slash + 1);
        for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end; ++m) {
            const std::string named = Lower((*m)[1].str());
            const std::string resolved = named[0] == '\\' ? named.substr(1) : folder + named;
            EXPECT_EQ(entries.count(resolved), 1u) << entry << " names " << named;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
}

TEST(ContentLevels, EveryLayoutLoadsAndPlaysAThousandTicksWithoutAWarning)
{
    struct Case {
        const char* level;
        std::vector<std::string> sides; // in the layout's order
        int leastObjects;               // of the first side at the start
    };
    const Case cases[] = {
        {"vav_01", {"VAV", "Stone"}, 10},
        {"stone_01", {"Stone", "VAV2"}, 10},
        {"vav_00", {"VAV"}, 5},
        {"vav_mp_01", {"MP_VAV1", "MP_Stone2"}, 5},
    };
    for (const Case& c : cases) {
        const GameRun run =
            RunGame(std::string("--level ") + c.level + " --ticks 1000 --dt 0.05 --size 320x200 --digest");
        EXPECT_EQ(run.exitCode, 0) << c.level << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.level;
        // A multiplayer map defines sixteen sides: the named ones are those in play, in the layout's order.
        std::vector<SideLine> first;
        for (const SideLine& side : SidesAt(run, 20))
            if (side.objects > 0 || std::string(c.level).find("_mp_") == std::string::npos)
                first.push_back(side);
        ASSERT_EQ(first.size(), c.sides.size()) << c.level;
        for (std::size_t i = 0; i < c.sides.size(); ++i) {
            EXPECT_EQ(first[i].name, c.sides[i]) << c.level;
            EXPECT_GE(first[i].objects, i == 0 ? c.leastObjects : 1) << c.level << " " << c.sides[i];
            EXPECT_GT(first[i].energy, 0.0) << c.level << " " << c.sides[i];
        }
        // The run reached its last tick, or the mission ended it before (the tutorial's ships arrive).
        const bool reachedEnd = !SidesAt(run, 1000).empty();
        const bool ended = !run.lines.empty() && run.lines.back().find(" outcome ") != std::string::npos;
        EXPECT_TRUE(reachedEnd || ended) << c.level;
    }
}

TEST(ContentLevels, TheFirstLevelsScriptDecidesTheBattleWithinItsTimeLimit)
{
    // Four minutes of game time at most: the script ends the level by the time limit, or earlier when a
    // headquarters falls; the fade-out follows.
    const GameRun run = RunGame("--level vav_01 --ticks 6000 --dt 0.05 --size 160x100 --digest");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.lines.empty());
    const std::string& last = run.lines.back();
    ASSERT_NE(last.find(" outcome "), std::string::npos) << last;
    const int outcome = std::atoi(last.substr(last.find(" outcome ") + 9).c_str());
    EXPECT_TRUE(outcome == 1 || outcome == -1) << last;
    const int tick = std::atoi(last.substr(5).c_str());
    EXPECT_LE(tick, 240 * 20 + 100) << last;
    // Both armies fight: each side's objects lose energy (a side line's energy falls below its count of
    // objects, shots and all, each of which starts whole) and each side's fire reaches the field.
    bool vavHurt = false, stoneHurt = false;
    int mostVav = 0, mostStone = 0;
    for (int t = 20; t < tick; t += 20)
        for (const SideLine& side : SidesAt(run, t)) {
            const bool hurt = side.objects - side.energy >= 0.25;
            if (side.name == "VAV") {
                vavHurt = vavHurt || hurt;
                mostVav = std::max(mostVav, side.objects);
            }
            if (side.name == "Stone") {
                stoneHurt = stoneHurt || hurt;
                mostStone = std::max(mostStone, side.objects);
            }
        }
    EXPECT_TRUE(vavHurt) << "nothing of Vav's was hit";
    EXPECT_TRUE(stoneHurt) << "nothing of the Stone side's was hit";
    EXPECT_GT(mostVav, 10) << "Vav never fired";
    EXPECT_GT(mostStone, 10) << "the Stone side never fired";
}

TEST(ContentLevels, TheFirstLevelShowsTheSkyAboveTheGround)
{
    const std::string folder = brktest::MakeTempDir("content-shot");
    const std::string file = folder + "/vav_01.png";
    const GameRun run = RunGame("--level vav_01 --ticks 40 --dt 0.05 --size 320x240 --screenshot '" + file + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 240u);
    auto at = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * image.width + x) * 3]; };
    const unsigned char* sky = at(160, 5);
    EXPECT_GT(sky[2], sky[0]) << "the top of the picture is not the blue sky";
    EXPECT_GT(sky[0] + sky[1] + sky[2], 300);
    const unsigned char* ground = at(300, 235);
    EXPECT_GT(ground[1], ground[0]) << "the bottom of the picture is not the green ground";
    EXPECT_GT(ground[1], ground[2]);
    // The bases stand on the plain: somewhere below the horizon the picture is neither grass nor sky.
    int other = 0;
    for (int y = 100; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const unsigned char* p = at(x, y);
            if (!(p[1] > p[0] && p[1] > p[2]))
                ++other;
        }
    EXPECT_GT(other, 500) << "nothing but grass below the horizon";
}

} // namespace
