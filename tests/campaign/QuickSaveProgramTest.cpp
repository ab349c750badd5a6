// The quick save and the quick load of the game program, pressed as a player presses them (F5, F8) in a
// replayed recording: missions of both campaigns, played by their win-run wrappers, are saved and loaded
// back at several moments, with units firing and shots in flight, harvesters at work, the computer
// opponents in the middle of their plans, and a unit of the player's being sold before the last save.
// Every line printed after a load equals the line of the same tick of the run that only saved, and the
// run that only saved prints the lines of the run without either key. The keys after a load are stamped
// later by the time the load took back (the gap between F5 and F8), so both runs get them at the same
// tick. The last save of both runs holds the same text. Frames of one tick in a window of 64 x 48 keep
// the runs cheap (the digest is the same at any size).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kQuickSaveGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";
const std::string kQuickSaveArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr int kQuickSaveKey = 116; // F5
constexpr int kQuickLoadKey = 119; // F8
constexpr int kNextUnitKey = 190;  // '.': selects the next unit of the player's
constexpr int kSellKey = 69;       // 'E': sells the selection
// Seconds from a save's key to its load's key: the "Saving the game..." message is up for twice its fade time of
// 1.5 s (a key while it is up is ignored), and the load comes a second after it has gone.
constexpr double kLoadGap = 4.0;

using GameRun = brktest::GameProgramRun;

struct QuickSaveTrip {
    const char* level;
    long ticks;
    std::vector<double> saves; // the seconds of the F5 keys of the run that only saves
    double sale;               // the second the next unit is selected and sold (before the last save)
};

void PrintTo(const QuickSaveTrip& trip, std::ostream* os) { *os << trip.level; }

struct KeyAt {
    double at;
    int code;
};

void WriteKeys(const std::string& path, std::vector<KeyAt> keys)
{
    std::stable_sort(keys.begin(), keys.end(), [](const KeyAt& a, const KeyAt& b) { return a.at < b.at; });
    std::string text = "UI_REGISTER\n\n";
    char line[64];
    for (const KeyAt& k : keys) {
        std::snprintf(line, sizeof line, "KeyHit %.3f CODE=%d\n", k.at, k.code);
        text += line;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// One run of the level on the keys, with settings and savegames of its own (in FOLDER/home).
GameRun RunWithKeys(const QuickSaveTrip& trip, const std::string& folder, const std::vector<KeyAt>& keys)
{
    WriteKeys(folder + "/keys.rec", keys);
    std::filesystem::create_directories(folder + "/home");
    const char* const earlier = std::getenv("BRANDELKORUM_HOME");
    const std::string restore = earlier != nullptr ? earlier : "";
    ::setenv("BRANDELKORUM_HOME", (folder + "/home").c_str(), 1);
    GameRun run =
        brktest::RunGameProgram(kQuickSaveGame,
                                std::string("--headless --level ") + trip.level + " --size 64x48 --dt 0.05 --ticks " +
                                    std::to_string(trip.ticks) + " --digest --seed 1 --replay keys.rec",
                                "quick-save", folder);
    ::setenv("BRANDELKORUM_HOME", restore.c_str(), 1);
    return run;
}

long TickOf(const std::string& line) { return std::strtol(line.c_str() + 5, nullptr, 10); }

// The text of the one savegame file in FOLDER/home; empty without one.
std::string SavedText(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/home"))
        if (entry.path().extension() == ".sav") {
            const std::string name = entry.path().filename().string();
            return brktest::RunTool("zrk", {"cat", entry.path().string(), name}).out;
        }
    return "";
}

// How many objects of the savegame text are being sold (the selling bit of their running state word,
// the thirteenth word of an object's exact record: after its seven times, its target, its annihilator
// and obliterator quotas, the obliterators it has left and its under-way flag).
constexpr int kStateWord = 13;

int SellingObjects(const std::string& text)
{
    int selling = 0;
    for (std::size_t at = text.find("\t\tExact "); at != std::string::npos; at = text.find("\t\tExact ", at + 1)) {
        std::istringstream words(text.substr(at + 8, text.find('\n', at) - at - 8));
        std::string word;
        for (int i = 0; i < kStateWord && words >> word; ++i) {
        }
        if ((std::strtoul(word.c_str(), nullptr, 10) & 0x40000u) != 0)
            ++selling;
    }
    return selling;
}

class QuickSaveProgram : public ::testing::TestWithParam<QuickSaveTrip> {};

TEST_P(QuickSaveProgram, EveryLineAfterALoadIsTheSavedGamesLineOfThatTick)
{
    const QuickSaveTrip& trip = GetParam();
    {
        CArchivePair archives(kQuickSaveArchive.c_str(), nullptr);
        if (!archives.Exists((std::string(trip.level) + ".layout").c_str()))
            GTEST_SKIP() << "the archive holds no " << trip.level;
    }
    ASSERT_LT(trip.sale + 0.2, trip.saves.back());
    const std::vector<KeyAt> sale = {{trip.sale, kNextUnitKey}, {trip.sale + 0.2, kSellKey}};
    std::vector<KeyAt> saving = sale, loading;
    for (std::size_t i = 0; i < trip.saves.size(); ++i) {
        saving.push_back({trip.saves[i], kQuickSaveKey});
        loading.push_back({trip.saves[i] + static_cast<double>(i) * kLoadGap, kQuickSaveKey});
        loading.push_back({trip.saves[i] + static_cast<double>(i + 1) * kLoadGap, kQuickLoadKey});
    }
    for (const KeyAt& k : sale) {
        const auto before = std::count_if(trip.saves.begin(), trip.saves.end(), [&](double s) { return s < k.at; });
        loading.push_back({k.at + static_cast<double>(before) * kLoadGap, k.code});
    }

    const std::string plainFolder = brktest::MakeTempDir("quick-plain");
    const std::string savedFolder = brktest::MakeTempDir("quick-saved");
    const std::string loadedFolder = brktest::MakeTempDir("quick-loaded");
    const GameRun plain = RunWithKeys(trip, plainFolder, sale);
    const GameRun saved = RunWithKeys(trip, savedFolder, saving);
    const GameRun loaded = RunWithKeys(trip, loadedFolder, loading);
    for (const GameRun* run : {&plain, &saved, &loaded}) {
        ASSERT_EQ(run->exitCode, 0) << run->err;
        EXPECT_EQ(run->err, "");
    }
    ASSERT_FALSE(saved.lines.empty());
    EXPECT_EQ(TickOf(saved.lines.back()), trip.ticks) << saved.lines.back();
    // F5 alone changes no line.
    EXPECT_EQ(saved.lines, plain.lines);

    // At each save the sides fight, and at one at least harvesters are at work: the digest line before
    // the save counts attackers and harvesters.
    long harvestingAtASave = 0;
    for (double s : trip.saves) {
        const long digestTick = static_cast<long>(s * 20.0) / 20 * 20;
        long attacking = 0;
        for (const std::string& line : saved.lines)
            if (TickOf(line) == digestTick) {
                attacking += std::max(0L, brktest::DigestField(line, "attacking"));
                harvestingAtASave += std::max(0L, brktest::DigestField(line, "harvesting"));
            }
        EXPECT_GT(attacking, 0) << "at " << s << " s";
    }
    EXPECT_GT(harvestingAtASave, 0);

    // The run that loads prints the saved run's lines up to a load; after it, from the first line of the
    // loaded game on, again the saved run's lines, to the same end.
    std::size_t at = 0, loads = 0;
    long last = -1;
    for (const std::string& line : loaded.lines) {
        const long tick = TickOf(line);
        if (tick < last) {
            ++loads;
            at = 0;
            while (at < saved.lines.size() && TickOf(saved.lines[at]) < tick)
                ++at;
        }
        last = tick;
        ASSERT_LT(at, saved.lines.size()) << line;
        ASSERT_EQ(line, saved.lines[at]) << trip.level << ", after " << loads << " loads";
        ++at;
    }
    EXPECT_EQ(loads, trip.saves.size());
    EXPECT_EQ(at, saved.lines.size());

    // The last save: the same text in both runs, with shots in flight, the sale and the opponents' plans.
    const std::string savedText = SavedText(savedFolder);
    ASSERT_NE(savedText.find("SAVEGAME"), std::string::npos);
    EXPECT_EQ(SavedText(loadedFolder), savedText);
    EXPECT_NE(savedText.find(" SHOOTER="), std::string::npos);
    EXPECT_NE(savedText.find("\tOpponentPlans"), std::string::npos);
    EXPECT_GT(SellingObjects(savedText), 0);
}

INSTANTIATE_TEST_SUITE_P(Missions, QuickSaveProgram,
                         ::testing::Values(QuickSaveTrip{"win_vav_02", 1000, {15.0, 30.0, 43.0}, 42.5},
                                           QuickSaveTrip{"win_stone_07", 1500, {20.0, 44.5, 65.0}, 64.5},
                                           QuickSaveTrip{"win_vav_10", 1300, {20.0, 40.0, 52.0}, 51.5}),
                         [](const ::testing::TestParamInfo<QuickSaveTrip>& info) {
                             return std::string(info.param.level);
                         });

} // namespace
