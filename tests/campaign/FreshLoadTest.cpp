// A game saved and then loaded into a newly made level, as the load screen loads one after the program
// started again, goes on as the game that was only saved. The level is played in this process to its save
// points and on; a fresh level of the same name loads each save and is stepped on beside it. Per save:
// the text saved right after the load is the text that was loaded, every digest line after the load is
// the unbroken run's line of that tick, and the text at the end of the compared stretch is the unbroken
// run's (plans lost in the load show there even where the lines do not yet differ).
//
// A save point is a tick, or the tick just after the mission script changed one of the whole-number
// words it keeps across a save (its stage: an opponent set up, reinforcements arrived, an objective
// reached): a mission whose script makes something only in its "Load" for such a stage (an opponent) has
// to find it again there after the load. A save that falls into a cut scene waits for its end.
//
// FreshLoad holds a few missions whose opponents come with a stage, and one saved while a portal holds
// its traveller inside; FreshLoadSweep (label campaign-long, run with BRK_CAMPAIGN_LONG=1) every win run
// and every mission played idle, saved early, just after each stage word's first change and late.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/WorldDigest.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/LevelParameters.h"
#include "world/level/LevelSeed.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"

namespace {

constexpr float kFreshTick = 0.05f;
// One frame in twenty is drawn, in both runs at the same ticks (drawing changes nothing of the world).
constexpr long kFreshDrawEvery = 20;
// No save point of the rows lies later.
constexpr long kFreshMostTicks = 12000;
const std::string kFreshArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

// The whole-number words the mission script keeps across a save (the level parameters after its floats),
// as bit patterns.
std::vector<std::uint32_t> StageWords(const rts_layout_c& level)
{
    std::vector<float> values;
    level.save_level_parameters(values);
    std::vector<std::uint32_t> words;
    for (std::size_t i = level_parameters::kFloatWords; i < values.size(); ++i)
        words.push_back(std::bit_cast<std::uint32_t>(values[i]));
    return words;
}

// A level stepped one tick a frame.
class FreshRun : public brktest::LevelRun {
public:
    using brktest::LevelRun::LevelRun;
    // One tick; false when the level stopped.
    bool Tick()
    {
        if (!Frame(kFreshTick, ticks_ % kFreshDrawEvery == 0))
            return false;
        ++ticks_;
        return true;
    }
    // A loaded fresh level takes up the frame's step first: its first frame runs no tick.
    void TakeUpStep() { Frame(kFreshTick, false); }
    std::string Lines()
    {
        return DigestLines(ticks_, ComputeWorldDigest(level())) + OutcomeLine(ticks_, level().get_outcome());
    }
    std::string Text()
    {
        std::string text;
        const auto error = build_savegame_text(level(), text);
        return error ? "error " + error->message : text;
    }
};

// Where a save is made: at a tick; just after a stage word changes; late: the last of the ticks
// `tick`, `tick` + `every`, ... whose compared stretch the run still reaches (before its end or `most`);
// or while a portal holds its traveller inside, its exit taken: at the first tick from `tick` on at which
// the hold has lasted kHeldBeforeSave.
struct SavePoint {
    enum Kind { kAtTick, kAfterStage, kLate, kHeld } kind = kAtTick;
    long tick = 0;     // kAtTick: the tick; kAfterStage: the word's change counts from this tick on; kLate: the first
    int word = -1;     // kAfterStage: the stage word (its place among the whole-number words); -1 any
    long every = 1000; // kLate
};

// A save made by the unbroken run, and what that run showed after it.
struct MadeSave {
    std::string why;
    std::size_t point = 0; // its place among the save points
    long tick = 0;
    float time = 0.0f;
    std::string file;
    std::string text;
    std::vector<std::string> lines; // the lines of the ticks after the save, one string a tick
    std::string endText;            // the text at the end of the compared stretch
    bool held = false;              // a portal held its traveller inside at the save
};

std::string DescribePoint(const SavePoint& p)
{
    if (p.kind == SavePoint::kAtTick)
        return "at tick " + std::to_string(p.tick);
    if (p.kind == SavePoint::kLate)
        return "late";
    if (p.kind == SavePoint::kHeld)
        return "while a traveller is held inside a portal (from tick " + std::to_string(p.tick) + ")";
    return "after stage word " + std::to_string(p.word) + " changed (from tick " + std::to_string(p.tick) + ")";
}

// How long a portal has held its traveller inside at a kHeld save, and the longest it may hold it.
constexpr float kHeldBeforeSave = 2.0f;
constexpr float kLongestHold = 10.0f;

// The portals of the level that hold their traveller inside, their exit taken, and since when.
std::vector<std::pair<const rts_object_c*, float>> HeldPortals(rts_layout_c& level)
{
    std::vector<std::pair<const rts_object_c*, float>> held;
    for (const auto& environment : level.environments())
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->has_class(OBJECT_PORTAL) && o->get_behaviour()->is_exit_held())
                held.emplace_back(o, o->get_behaviour()->get_exit_held_since());
    return held;
}

// Where a run starts: the level's start, or a savegame of the tests' fixtures (`file`, its entry `entry`)
// loaded into the level under the name the game's tables give it (`title`), which the savegame names.
struct FreshStart {
    const char* title = nullptr;
    const char* file = nullptr;
    const char* entry = nullptr;
};
const std::string kFreshSaves = std::string(BRK_SOURCE_DIR) + "/tests/fixtures/campaign/earlier/";

// Plays `level` from its start, to tick `most` at the latest, and saves at each point (a point whose tick
// falls into a cut scene, where no game is saved, waits for its end), keeping `compared` ticks of lines
// after each save and the text at their end. A save whose stretch the level does not reach (it ended) is
// kept with the lines it has, but for a late one.
std::vector<MadeSave> PlayAndSave(const std::string& level, const std::vector<SavePoint>& points, long compared,
                                  long most, const std::string& folder, long* ended = nullptr,
                                  const FreshStart& start = {})
{
    std::vector<MadeSave> made;
    std::vector<bool> done(points.size(), false);
    std::vector<bool> armed(points.size(), false);
    FreshRun run(level, start.title != nullptr ? start.title : level);
    if (start.file != nullptr) {
        const auto loaded = run.level().load_game((kFreshSaves + start.file).c_str(), start.entry);
        EXPECT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
        run.ContinueAt(0, 0.0f);
        run.TakeUpStep();
    }
    std::vector<std::uint32_t> words = StageWords(run.level());
    int files = 0;
    while (true) {
        bool open = false;
        for (const MadeSave& m : made)
            open = open || run.ticks() < m.tick + compared;
        bool waiting = false;
        for (std::size_t i = 0; i < points.size(); ++i)
            waiting = waiting || !done[i];
        if (!open && !(waiting && run.level().get_outcome() == 0 && run.ticks() < most))
            break;
        if (!run.Tick())
            break;
        const std::string lines = run.Lines();
        const std::vector<std::uint32_t> now = StageWords(run.level());
        for (MadeSave& m : made)
            if (run.ticks() > m.tick && run.ticks() <= m.tick + compared) {
                m.lines.push_back(lines);
                if (run.ticks() == m.tick + compared)
                    m.endText = run.Text();
            }
        for (std::size_t i = 0; i < points.size(); ++i) {
            const SavePoint& p = points[i];
            if (done[i] || run.ticks() < p.tick || run.level().get_outcome() != 0)
                continue;
            if (p.kind == SavePoint::kLate) {
                if ((run.ticks() - p.tick) % p.every != 0 || run.ticks() + compared > most)
                    continue;
            } else if (p.kind == SavePoint::kHeld) {
                bool long_enough = false;
                for (const auto& [portal, since] : HeldPortals(run.level()))
                    long_enough = long_enough || run.level().get_tick_clock() - since >= kHeldBeforeSave;
                if (!long_enough)
                    continue;
            } else if (p.kind == SavePoint::kAfterStage && !armed[i]) {
                for (std::size_t w = 0; w < now.size() && w < words.size(); ++w)
                    if (now[w] != words[w] && (p.word < 0 || static_cast<int>(w) == p.word))
                        armed[i] = true;
                if (!armed[i])
                    continue;
            }
            bool twice = false; // two stage words that changed in one tick: one save
            for (const MadeSave& other : made)
                twice = twice || (other.tick == run.ticks() && p.kind == SavePoint::kAfterStage);
            if (twice) {
                done[i] = true;
                continue;
            }
            MadeSave m;
            m.why = DescribePoint(p);
            m.point = i;
            m.tick = run.ticks();
            m.time = run.time();
            m.file = folder + "/save-" + std::to_string(++files) + ".sav";
            m.text = run.Text();
            m.held = !HeldPortals(run.level()).empty();
            if (run.level().save_game(m.file.c_str(), "savegame.txt").has_value())
                continue; // a cut scene: the next tick (a late save: its next tick of the series)
            done[i] = p.kind != SavePoint::kLate;
            made.push_back(m);
        }
        words = now;
    }
    if (ended != nullptr)
        *ended = run.ticks();
    // Of the late saves the last whose stretch the run reached.
    std::vector<MadeSave> kept;
    for (std::size_t k = 0; k < made.size(); ++k) {
        const MadeSave& m = made[k];
        if (points[m.point].kind != SavePoint::kLate) {
            kept.push_back(m);
            continue;
        }
        bool later = false;
        for (std::size_t j = k + 1; j < made.size(); ++j)
            later = later || (made[j].point == m.point && static_cast<long>(made[j].lines.size()) == compared);
        if (!later && static_cast<long>(m.lines.size()) == compared)
            kept.push_back(m);
    }
    return kept;
}

// Loads the save into a fresh level of `level` and steps it beside the lines the unbroken run printed.
void ExpectFreshLoadGoesOn(const std::string& level, const MadeSave& save, const char* title = nullptr)
{
    SCOPED_TRACE(level + " saved " + save.why + ", at tick " + std::to_string(save.tick));
    FreshRun fresh(level, title != nullptr ? title : level);
    const auto loaded = fresh.level().load_game(save.file.c_str(), "savegame.txt");
    ASSERT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
    fresh.ContinueAt(save.tick, save.time);
    fresh.TakeUpStep();
    if (const char* dump = std::getenv("BRK_FRESH_DUMP")) {
        const std::string stem = std::string(dump) + "/" + level + "-" + std::to_string(save.tick);
        std::ofstream(stem + "-saved.txt", std::ios::binary) << save.text;
        std::ofstream(stem + "-loaded.txt", std::ios::binary) << fresh.Text();
    }
    EXPECT_EQ(fresh.Text(), save.text) << "the text saved right after the load";
    // A portal that held its traveller at the save holds it after the load, and lets it out in time.
    const auto held = HeldPortals(fresh.level());
    EXPECT_EQ(!held.empty(), save.held) << "a portal's hold on its traveller";
    std::vector<float> heldFor(held.size(), -1.0f);
    for (std::size_t i = 0; i < save.lines.size(); ++i) {
        ASSERT_TRUE(fresh.Tick()) << "the loaded game stopped";
        ASSERT_EQ(fresh.Lines(), save.lines[i]) << "the first difference " << i + 1 << " ticks after the load";
        for (std::size_t k = 0; k < held.size(); ++k)
            if (heldFor[k] < 0.0f && !held[k].first->get_behaviour()->is_exit_held())
                heldFor[k] = fresh.level().get_tick_clock() - held[k].second;
    }
    for (std::size_t k = 0; k < held.size(); ++k) {
        EXPECT_GE(heldFor[k], 0.0f) << held[k].first->get_name().c_str() << " still holds its traveller";
        EXPECT_LE(heldFor[k], kLongestHold) << held[k].first->get_name().c_str();
    }
    if (const char* dump = std::getenv("BRK_FRESH_DUMP")) {
        const std::string stem = std::string(dump) + "/" + level + "-" + std::to_string(save.tick);
        std::ofstream(stem + "-end-saved.txt", std::ios::binary) << save.endText;
        std::ofstream(stem + "-end-loaded.txt", std::ios::binary) << fresh.Text();
    }
    if (!save.endText.empty()) {
        EXPECT_EQ(fresh.Text(), save.endText) << "the text " << save.lines.size() << " ticks after the load";
    }
}

bool ArchiveHolds(const std::string& level)
{
    CArchivePair archives(kFreshArchive.c_str(), nullptr);
    return archives.Exists((level + ".layout").c_str());
}

// ---- a few missions whose computer opponent comes with a stage of the script

// The shots in flight of a savegame text whose SHOOTER stands in an environment after the shot's: the
// objects' blocks (the first block of each environment) in the order of the text.
int ShotsOfLaterShooters(const std::string& text)
{
    std::map<std::string, int> where; // an object's id: the place of its environment's block
    std::vector<std::pair<int, std::string>> shots;
    std::map<std::string, int> blocks; // an environment's name: how often its block began
    int environment = -1;
    bool objects = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        start = end;
        if (line.rfind("BeginEnvironment ", 0) == 0) {
            objects = ++blocks[line.substr(0, line.find(" ID="))] == 1;
            environment += objects ? 1 : 0;
        } else if (objects && line.rfind("\tBeginObject ", 0) == 0) {
            const auto word = [&line](const char* key) {
                const std::size_t at = line.find(key);
                return at == std::string::npos
                           ? std::string()
                           : line.substr(at + std::strlen(key),
                                         line.find(' ', at + std::strlen(key)) - at - std::strlen(key));
            };
            where[word(" ID=")] = environment;
            if (!word(" SHOOTER=").empty())
                shots.emplace_back(environment, word(" SHOOTER="));
        }
    }
    int later = 0;
    for (const auto& [shot, shooter] : shots)
        later += where.count(shooter) != 0 && where[shooter] > shot ? 1 : 0;
    return later;
}

struct FreshTrip {
    const char* level;
    SavePoint point;
    long compared;
    std::uint32_t seed = 1;
    // The save holds a shot in flight whose shooter the text names in a later environment.
    bool laterShooter = false;
    FreshStart start = {};
};

void PrintTo(const FreshTrip& t, std::ostream* os)
{
    *os << t.level << " " << DescribePoint(t.point) << " seed " << t.seed;
}

class FreshLoad : public ::testing::TestWithParam<FreshTrip> {};

TEST_P(FreshLoad, TheLoadedGameGoesOnAsTheSavedGame)
{
    const FreshTrip& trip = GetParam();
    if (!ArchiveHolds(trip.level))
        GTEST_SKIP() << "the archive holds no " << trip.level;
    startup::register_all();
    const world_seed_scope_c seed(trip.seed);
    brktest::ErrorCapture errors;
    CArchivePair archives(kFreshArchive.c_str(), nullptr);
    const std::vector<MadeSave> saves = PlayAndSave(trip.level, {trip.point}, trip.compared, kFreshMostTicks,
                                                    brktest::MakeTempDir("fresh-load"), nullptr, trip.start);
    ASSERT_EQ(saves.size(), 1u) << "no save made";
    ASSERT_EQ(saves[0].lines.size(), static_cast<std::size_t>(trip.compared)) << "the level ended";
    if (trip.laterShooter) {
        EXPECT_GT(ShotsOfLaterShooters(saves[0].text), 0) << "no shot names a shooter of a later environment";
    }
    ExpectFreshLoadGoesOn(trip.level, saves[0], trip.start.title);
    EXPECT_EQ(errors.Text(), "");
}

// VAV 1's Stone opponent takes its army over a minute into the mission (its stage word "marching", the
// fourth); VAV 7's Davozad opponent comes with its arrival (the fifth, "arrived"), in the mission played
// idle and in its win run. VAV 1's win run, at its second word's change, is saved while the opponent
// still keeps a repair task and a group member for a unit that has just left the game. Stone 7's win run
// at tick 3022 is saved while a fighter whose fight ended still aimed at an enemy that has left the game,
// whose memory an enemy fighter in another environment has taken since; that fighter comes over later.
// Stone 3's win run at tick 2983 is saved while units attack shots that have finished, orders the text
// leaves out. A multiplayer map (VAV MP 5, its computer seats fighting) and a second seed (VAV 3) stand
// beside the campaign's first seed. Stone 11's win run at tick 6800 is saved while a shot flies in the
// dunes whose gun no object of the dunes carries: the text names a crater ship's, whose block follows the
// shot's, and the opponent's plans name the shot. Stone 9, played on from the earlier build's
// quick save of the tests' fixtures (tests/fixtures/campaign/earlier), where a Davozad traveller waits
// inside Portal Highland South for VAV2's idle units to leave its exit in the dunes, is saved two seconds
// into that hold: the load keeps the hold, which ends within ten seconds at the same tick as in the unbroken run.
// VAV 8 played idle at seed 9 is saved at tick 6800 while a Stone builder waits in its kind's pool with
// the products of its last life; Stone's base pays for it some 270 ticks later and the opponent's first
// order to it is taken, not refused (at the first seed the idle mission is lost before any builder comes
// back out of a pool).
INSTANTIATE_TEST_SUITE_P(
    Missions, FreshLoad,
    ::testing::Values(FreshTrip{"vav_01", {SavePoint::kAfterStage, 1, 3}, 400},
                      FreshTrip{"vav_07", {SavePoint::kAfterStage, 1, 4}, 400},
                      FreshTrip{"win_vav_07", {SavePoint::kAfterStage, 1, 4}, 400},
                      FreshTrip{"win_vav_01", {SavePoint::kAfterStage, 1, 1}, 400},
                      FreshTrip{"win_stone_07", {SavePoint::kAtTick, 3022}, 400},
                      FreshTrip{"win_stone_03", {SavePoint::kAtTick, 2983}, 400},
                      FreshTrip{"vav_mp_05", {SavePoint::kAtTick, 2000}, 400},
                      FreshTrip{"vav_03", {SavePoint::kAtTick, 1000}, 400, 2},
                      FreshTrip{"win_stone_11", {SavePoint::kAtTick, 6800}, 400, 1, true},
                      FreshTrip{"vav_08", {SavePoint::kAtTick, 6800}, 400, 9},
                      FreshTrip{"stone_09",
                                {SavePoint::kHeld, 0},
                                400,
                                3,
                                false,
                                {"Stone 9", "stone_09_portal_held.sav", "daemons_09.sav"}}),
    [](const ::testing::TestParamInfo<FreshTrip>& info) {
        return std::string(info.param.level) +
               (info.param.point.kind == SavePoint::kAtTick ? "_at_" + std::to_string(info.param.point.tick)
                : info.param.point.kind == SavePoint::kHeld ? std::string("_held")
                                                            : "_after_stage_" + std::to_string(info.param.point.word)) +
               (info.param.seed != 1 ? "_seed_" + std::to_string(info.param.seed) : "");
    });

// ---- every win run and every mission played idle

constexpr long kSweepEarly = 300;
constexpr long kSweepCompared = 400;
// Late: the last of the ticks 550, 800, 1050 ... whose stretch the run reaches, up to 8000.
constexpr long kSweepLateFrom = 550;
constexpr long kSweepLateEvery = 250;
constexpr long kSweepMost = 8000;
// The whole-number words of the script's level parameters.
constexpr int kStageWords = 12;

class FreshLoadSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(FreshLoadSweep, SavedEarlyAfterEachStageAndLateTheLoadedGameGoesOnAsTheSavedGame)
{
    const char* asked = std::getenv("BRK_CAMPAIGN_LONG");
    if (asked == nullptr || std::string(asked) != "1")
        GTEST_SKIP() << "the long sweeps run with BRK_CAMPAIGN_LONG=1";
    const std::string level = GetParam();
    if (!ArchiveHolds(level))
        GTEST_SKIP() << "the archive holds no " << level;
    startup::register_all();
    const world_seed_scope_c seed(1u);
    brktest::ErrorCapture errors;
    CArchivePair archives(kFreshArchive.c_str(), nullptr);
    std::vector<SavePoint> points = {{SavePoint::kAtTick, kSweepEarly}};
    for (int w = 0; w < kStageWords; ++w)
        points.push_back({SavePoint::kAfterStage, 1, w});
    points.push_back({SavePoint::kLate, kSweepLateFrom, -1, kSweepLateEvery});
    long ended = 0;
    const std::vector<MadeSave> saves =
        PlayAndSave(level, points, kSweepCompared, kSweepMost, brktest::MakeTempDir("fresh-sweep"), &ended);
    int early = 0, stages = 0, late = 0;
    std::string ticks;
    for (const MadeSave& m : saves) {
        const SavePoint::Kind kind = points[m.point].kind;
        early += kind == SavePoint::kAtTick ? 1 : 0;
        stages += kind == SavePoint::kAfterStage ? 1 : 0;
        late += kind == SavePoint::kLate ? 1 : 0;
        ticks += " " + std::to_string(m.tick);
    }
    std::printf("%s: played to tick %ld; %d early, %d after a stage, %d late save(s), at ticks%s\n", level.c_str(),
                ended, early, stages, late, ticks.c_str());
    EXPECT_EQ(early, 1);
    // A mission that ends (won or lost) before the late ticks' stretches has no late save.
    EXPECT_LE(late, 1);
    if (ended >= kSweepLateFrom + kSweepLateEvery + kSweepCompared) {
        EXPECT_EQ(late, 1);
    }
    for (const MadeSave& m : saves)
        ExpectFreshLoadGoesOn(level, m);
    EXPECT_EQ(errors.Text(), "");
}

// ---- every tick of one long win run

// The objects of each environment of the level, by id in list order.
std::string ObjectIds(const rts_layout_c& level)
{
    std::string out;
    for (const auto& environment : level.environments()) {
        out += std::string(environment->get_name().c_str()) + ":";
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            out += " " + std::to_string(o->get_id());
        out += "\n";
    }
    return out;
}

// Stone 11's win run at seed 2, saved at every tick it allows (not in a cut scene) and each save loaded
// into a second level of the mission: no save the game writes is refused, and the loaded level holds
// every object of the saved one, in its place in its environment's list. The ticks are shared among four
// tests, one in four each, which CTest runs side by side.
constexpr long kTickSweepParts = 4;

class SavegameTickSweep : public ::testing::TestWithParam<long> {};

TEST_P(SavegameTickSweep, EverySaveOfAWinRunLoadsWithEveryObject)
{
    const char* asked = std::getenv("BRK_CAMPAIGN_LONG");
    if (asked == nullptr || std::string(asked) != "1")
        GTEST_SKIP() << "the long sweeps run with BRK_CAMPAIGN_LONG=1";
    const std::string level = "win_stone_11";
    if (!ArchiveHolds(level))
        GTEST_SKIP() << "the archive holds no " << level;
    startup::register_all();
    const world_seed_scope_c seed(2u);
    brktest::ErrorCapture errors;
    CArchivePair archives(kFreshArchive.c_str(), nullptr);
    FreshRun run(level);
    FreshRun loaded(level);
    long saves = 0, failures = 0;
    std::string text;
    while (run.level().get_outcome() == 0 && run.ticks() < 20000 && run.Tick()) {
        if (run.ticks() % kTickSweepParts != GetParam() || build_savegame_text(run.level(), text).has_value())
            continue; // another test's tick, or a cut scene
        ++saves;
        const std::string file = "tick " + std::to_string(run.ticks());
        const auto error = load_savegame_text(loaded.level(), text, file.c_str());
        const bool refused = error.has_value();
        const bool lost = !refused && ObjectIds(loaded.level()) != ObjectIds(run.level());
        if ((refused || lost || !errors.Text().empty()) && ++failures <= 5) {
            ADD_FAILURE() << file << (refused ? ": refused, " + savegame_error_text(*error) : "")
                          << (lost ? ": objects saved\n" + ObjectIds(run.level()) + "loaded\n" +
                                         ObjectIds(loaded.level())
                                   : "")
                          << errors.Text();
        }
        errors.Clear();
    }
    std::printf("%s at seed 2: played to tick %ld (outcome %d), %ld saves loaded, %ld failed\n", level.c_str(),
                run.ticks(), run.level().get_outcome(), saves, failures);
    EXPECT_EQ(run.level().get_outcome(), 1) << "the win run did not win";
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(OneInFour, SavegameTickSweep, ::testing::Range(0L, kTickSweepParts));

#define BRK_FRESH_MISSIONS(prefix)                                                                                     \
    prefix "vav_01", prefix "vav_02", prefix "vav_03", prefix "vav_04", prefix "vav_05", prefix "vav_06",              \
        prefix "vav_07", prefix "vav_08", prefix "vav_09", prefix "vav_10", prefix "vav_11", prefix "stone_01",        \
        prefix "stone_02", prefix "stone_03", prefix "stone_04", prefix "stone_05", prefix "stone_06",                 \
        prefix "stone_07", prefix "stone_08", prefix "stone_09", prefix "stone_10", prefix "stone_11"

// The win runs, and the missions with nobody at the controls.
INSTANTIATE_TEST_SUITE_P(WinRuns, FreshLoadSweep, ::testing::Values(BRK_FRESH_MISSIONS("win_")),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Idle, FreshLoadSweep, ::testing::Values(BRK_FRESH_MISSIONS("")),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

#undef BRK_FRESH_MISSIONS

} // namespace
