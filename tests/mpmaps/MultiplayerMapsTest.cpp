// The fourteen multiplayer maps of the game's archive ("vav_mp_01" .. "vav_mp_07", "stone_mp_01" ..
// "stone_mp_07"). Each is played by the game program on its own (no seats: the local player holds the
// first start, computers the others) for 2,000 ticks twice with the same lines, every computer side
// ordering units. In this process: each map from a game-setup record against the computer with computer
// seats only ends with an outcome within 24,000 ticks, one side left standing, and on DEBRIS each game
// option shows in the level.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <map>
#include <ostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ComputerOpponent.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

const std::string kMapsArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

struct Map {
    const char* name;
    int players;
};

const Map kMaps[] = {
    {"vav_mp_01", 2},   {"vav_mp_02", 2},   {"vav_mp_03", 2},   {"vav_mp_04", 4},   {"vav_mp_05", 4},
    {"vav_mp_06", 6},   {"vav_mp_07", 8},   {"stone_mp_01", 2}, {"stone_mp_02", 2}, {"stone_mp_03", 2},
    {"stone_mp_04", 4}, {"stone_mp_05", 4}, {"stone_mp_06", 6}, {"stone_mp_07", 8},
};

// A map in the tests' names.
void PrintTo(const Map& map, std::ostream* out) { *out << map.name; }

std::string SideName(bool vav, int colour) { return (vav ? "MP_VAV" : "MP_Stone") + std::to_string(colour + 1); }

std::vector<std::string> RunGameLines(const std::string& arguments, int& exitCode, std::string& err)
{
    brktest::GameProgramRun run =
        brktest::RunGameProgram(std::string(BRK_BINARY_DIR) + "/brandelkorum", arguments, "mp-map");
    exitCode = run.exitCode;
    err = run.err;
    return run.lines;
}

using brktest::DigestField;

class MapRun : public testing::TestWithParam<Map> {};

// In a window of 64 x 48, a frame in twenty drawn: nothing reads the pictures, and the digest is the same
// at any size and whatever is drawn.
TEST_P(MapRun, PlaysTwoThousandTicksTheSameTwiceWithEveryComputerSideOrdering)
{
    const Map& map = GetParam();
    const std::string arguments = std::string("--headless --level ") + map.name +
                                  " --ticks 2000 --dt 0.25 --seed 1 --size 64x48 --draw-every 20 --digest";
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
        mostOrdered[side] = std::max(mostOrdered[side], DigestField(line, "ordered"));
        if (number == "20")
            firstObjects[side] = DigestField(line, "objects");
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

// A map played in this process from a game-setup record.
class SetupLevel : public brktest::LevelRun {
public:
    SetupLevel(const std::string& map, CSavegameCatalogue& setup) : brktest::LevelRun(map, &setup) {}

    // Steps frames of `frame` seconds (world ticks of 0.05 s within) until `ticks` ticks have run; false
    // once the level has ended. Nothing reads the pictures: a frame is drawn once a second of game time
    // (drawing costs more than the world and changes none of it).
    bool StepTo(long ticks, float frame = 0.05f)
    {
        while (ticks_ < ticks) {
            const long before = ticks_;
            ticks_ += std::max(1L, std::lround(NextStep(frame) / 0.05f));
            if (!Frame(frame, before == 0 || ticks_ / 20 != before / 20))
                return false;
        }
        return true;
    }
};

CSavegameCatalogue::lobby_seat_t Seat(int state, bool vav, int colour, int team, uint32_t id)
{
    CSavegameCatalogue::lobby_seat_t seat;
    seat.state = state;
    seat.side = vav ? 1 : 0;
    seat.colour = colour;
    seat.team = team;
    seat.player_id = id;
    return seat;
}

// The seven maps, each once: with seats both layouts of a map play the same game, so the layouts take
// turns.
const Map kBattles[] = {
    {"vav_mp_01", 2}, {"stone_mp_02", 2}, {"vav_mp_03", 2}, {"stone_mp_04", 4},
    {"vav_mp_05", 4}, {"stone_mp_06", 6}, {"vav_mp_07", 8},
};

// The sides that still have an object standing (shots and objects destroyed or being sold aside).
std::map<std::string, int> Standing(const rts_layout_c& level)
{
    std::map<std::string, int> standing;
    for (const auto& environment : level.environments())
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->side != nullptr && o->is_standing())
                ++standing[o->get_species_name()];
    return standing;
}

// A game-setup record against the computer with computer seats only, of either side in turn.
void ComputersOnly(CSavegameCatalogue& setup, int players)
{
    setup.game_options.game_type = 2;
    setup.local_player_id = 7;
    for (int k = 0; k < players; ++k)
        setup.multiplayer_game.seats.push_back(Seat(1, k % 2 == 0, k, k, 0));
}

class MapAgainstComputers : public testing::TestWithParam<Map> {};

TEST_P(MapAgainstComputers, ComputerSeatsOnlyEndWithAnOutcomeWithinTwentyFourThousandTicks)
{
    const Map& map = GetParam();
    const std::clock_t start = std::clock();
    startup::register_all();
    const world_seed_scope_c seed(2u);
    CArchivePair archives(kMapsArchive.c_str(), nullptr);
    brktest::ErrorCapture errors;
    // The lobby's options; computers in every seat, none of them local.
    CSavegameCatalogue setup;
    ComputersOnly(setup, map.players);
    SetupLevel level(map.name, setup);
    // Frames of a quarter second: five ticks each.
    const bool running = level.StepTo(24000, 0.25f);
    EXPECT_FALSE(running) << "no outcome by tick 24000";
    EXPECT_EQ(level.level().get_outcome(), 1) << "the last side standing ends the game";
    EXPECT_LE(Standing(level.level()).size(), 1u) << "what still stands belongs to one side at most";
    std::printf("%s: outcome %d at tick %ld, %.1f CPU seconds\n", map.name, level.level().get_outcome(), level.ticks(),
                static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Maps, MapAgainstComputers, testing::ValuesIn(kBattles),
                         [](const testing::TestParamInfo<Map>& info) { return std::string(info.param.name); });

// FENIX against seven computers, the player's side idle: at the first push (30 s in) every computer
// seat's opponent keeps one seat as its enemy, the weakest standing, and of seats equally weak a
// computer's before the player's. Small forces meet nobody before the push, so every seat ties; normal
// ones have skirmished, so one computer's seat is the weakest and its own choice is a tie between the
// player's seat and the other computers'.
TEST(MapPush, ATieForTheWeakestSeatGoesToAComputersSeatBeforeThePlayers)
{
    startup::register_all();
    CArchivePair archives(kMapsArchive.c_str(), nullptr);
    const std::string player = SideName(true, 0);
    std::vector<std::string> seats{player};
    for (int k = 1; k < 8; ++k)
        seats.push_back(SideName(false, k));
    for (int size : {0, 1}) {
        SCOPED_TRACE(size == 0 ? "small forces" : "normal forces");
        const world_seed_scope_c seed(1u);
        brktest::ErrorCapture errors;
        CSavegameCatalogue setup;
        setup.game_options.game_type = 2;
        setup.game_options.size = size;
        setup.local_player_id = 7;
        setup.multiplayer_game.seats.push_back(Seat(2, true, 0, 0, 7));
        for (int k = 1; k < 8; ++k)
            setup.multiplayer_game.seats.push_back(Seat(1, false, k, k, 0));
        SetupLevel run("vav_mp_07", setup);
        rts_layout_c& level = run.level();
        // The seats a computer seat's opponent keeps as its enemies.
        const auto enemies = [&level, &seats](int k) {
            std::vector<int> found;
            cAIOpponent* ai = computer_opponent::of(level.find_species(seats[k].c_str()));
            for (int d = 0; d < 8; ++d)
                if (d != k && ai->species_list().GetSpeciesStatus(level.find_species(seats[d].c_str())) == 2)
                    found.push_back(d);
            return found;
        };
        const auto pushed = [&enemies] {
            for (int k = 1; k < 8; ++k)
                if (enemies(k).size() != 1)
                    return false;
            return true;
        };
        long tick = 0;
        while (!pushed() && tick < 800)
            ASSERT_TRUE(run.StepTo(++tick)) << "ended at tick " << tick;
        ASSERT_TRUE(pushed()) << "no push by tick 800";
        EXPECT_GE(tick, 590) << "the first push comes 30 s in";

        const std::map<std::string, int> standing = Standing(level);
        const auto count = [&standing, &seats](int d) {
            const auto it = standing.find(seats[d]);
            return it != standing.end() ? it->second : 0;
        };
        std::string counts;
        for (int d = 0; d < 8; ++d)
            counts += " " + seats[d] + " " + std::to_string(count(d));
        SCOPED_TRACE("objects at tick " + std::to_string(tick) + ":" + counts);
        int atThePlayer = 0;
        for (int k = 1; k < 8; ++k) {
            const int target = enemies(k).front();
            int fewest = 1 << 30;
            bool computerTies = false;
            for (int d = 0; d < 8; ++d)
                if (d != k && count(d) > 0)
                    fewest = std::min(fewest, count(d));
            for (int d = 1; d < 8; ++d)
                computerTies = computerTies || (d != k && count(d) == fewest);
            EXPECT_EQ(count(target), fewest) << seats[k] << " goes for " << seats[target];
            EXPECT_FALSE(computerTies && target == 0) << seats[k] << " goes for the player, tied with a computer";
            atThePlayer += target == 0 ? 1 : 0;
        }
        EXPECT_LT(atThePlayer, 7) << "every computer goes for the player";
        EXPECT_EQ(errors.Text(), "");
    }
}

// KARABIS saved in mid-game, once a seat has fallen, and loaded into a fresh level of the same setup: the
// computers, set up again by the script's "Load", go on to an end.
TEST(MapSaveAndLoad, AGameSavedInMidGameAndLoadedIntoAFreshLevelGoesOnToAnEnd)
{
    startup::register_all();
    const world_seed_scope_c seed(1u);
    CArchivePair archives(kMapsArchive.c_str(), nullptr);
    brktest::ErrorCapture errors;
    const std::string savegame = brktest::MakeTempDir("mp-map") + "/midgame.sav";
    CSavegameCatalogue setup;
    ComputersOnly(setup, 4);
    SetupLevel first("vav_mp_04", setup);
    long tick = 0;
    while (Standing(first.level()).size() == 4 && tick < 12000)
        ASSERT_TRUE(first.StepTo(tick += 500, 0.25f)) << "ended before the save";
    ASSERT_EQ(Standing(first.level()).size(), 3u) << "no seat fell by tick " << tick;
    const auto saved = first.level().save_game(savegame.c_str(), "savegame.txt");
    ASSERT_FALSE(saved.has_value()) << saved->message << " " << saved->location;

    SetupLevel second("vav_mp_04", setup);
    const auto loaded = second.level().load_game(savegame.c_str(), "savegame.txt");
    ASSERT_FALSE(loaded.has_value()) << loaded->message << " " << loaded->location;
    EXPECT_EQ(Standing(second.level()), Standing(first.level()));
    second.ContinueFrom(first);
    EXPECT_FALSE(second.StepTo(24000, 0.25f)) << "no outcome by tick 24000 after the load at tick " << tick;
    EXPECT_EQ(second.level().get_outcome(), 1);
    EXPECT_LE(Standing(second.level()).size(), 1u);
    std::printf("vav_mp_04 saved at tick %ld: outcome %d at tick %ld\n", tick, second.level().get_outcome(),
                second.ticks());
    EXPECT_EQ(errors.Text(), "");
}

// DEBRIS against the computer: the local player's Vav in the first seat, a computer's Stone in the
// second, with one option changed from the lobby's defaults, a tick played.
struct OptionsRun {
    rts_species_c* local = nullptr;
    rts_species_c* computer = nullptr;
    int localObjects = 0;
    int computerObjects = 0;
    int neutralObjects = 0;
};

class DebrisOptions : public testing::Test {
protected:
    void SetUp() override
    {
        startup::register_all();
        const world_seed_scope_c seed(1u);
        setup_.game_options.game_type = 2;
        setup_.local_player_id = 7;
        setup_.multiplayer_game.seats = {Seat(2, true, 0, 0, 7), Seat(1, false, 1, 1, 0)};
    }

    OptionsRun Run()
    {
        level_ = std::make_unique<SetupLevel>("vav_mp_01", setup_);
        EXPECT_TRUE(level_->StepTo(1));
        OptionsRun run;
        rts_layout_c& level = level_->level();
        run.local = level.find_species("MP_VAV1");
        run.computer = level.find_species("MP_Stone2");
        for (const auto& environment : level.environments())
            for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
                run.localObjects += o->side == run.local ? 1 : 0;
                run.computerObjects += o->side == run.computer ? 1 : 0;
                run.neutralObjects += o->side == nullptr ? 1 : 0;
            }
        EXPECT_EQ(level.get_active_species(), run.local) << "the local seat's side is the one played here";
        return run;
    }

    CArchivePair archives_{kMapsArchive.c_str(), nullptr};
    CSavegameCatalogue setup_;
    std::unique_ptr<SetupLevel> level_;
};

TEST_F(DebrisOptions, StartCashCountsInHundredsAndTheComputersFundsFollowItsStrength)
{
    setup_.game_options.start_cash = 37.9f; // read as 37
    for (int strength = 0; strength < 3; ++strength) {
        setup_.game_options.computer_strength = strength;
        const OptionsRun run = Run();
        EXPECT_DOUBLE_EQ(run.local->get_fund(), 3700.0) << strength;
        EXPECT_DOUBLE_EQ(run.computer->get_fund(), 1850.0 * (strength + 1)) << strength;
    }
}

TEST_F(DebrisOptions, SizeGivesTheStartingForcesAndNoHarvestLeavesTheDepositsOut)
{
    const int forces[] = {2, 7, 12};
    for (int size = 0; size < 3; ++size) {
        setup_.game_options.size = size;
        const OptionsRun run = Run();
        EXPECT_EQ(run.localObjects, forces[size]) << size;
        EXPECT_EQ(run.computerObjects, forces[size]) << size;
        EXPECT_GT(run.neutralObjects, 0) << size;
    }
    setup_.game_options.no_harvest = 1;
    EXPECT_EQ(Run().neutralObjects, 0);
}

TEST_F(DebrisOptions, RepairAndSellAreBlockedOnlyWhenSwitchedOff)
{
    OptionsRun run = Run();
    EXPECT_TRUE(run.local->repair_allowed && run.local->sell_allowed);
    setup_.game_options.repair = 0;
    run = Run();
    EXPECT_FALSE(run.local->repair_allowed);
    EXPECT_FALSE(run.computer->repair_allowed);
    EXPECT_TRUE(run.local->sell_allowed);
    setup_.game_options.repair = 1;
    setup_.game_options.sell = 0;
    run = Run();
    EXPECT_TRUE(run.local->repair_allowed);
    EXPECT_FALSE(run.local->sell_allowed);
    EXPECT_FALSE(run.computer->sell_allowed);
}

TEST_F(DebrisOptions, ResearchOffLeavesEveryPlayingSideAnEmptyTree)
{
    setup_.game_options.research = 0;
    OptionsRun run = Run();
    EXPECT_TRUE(run.local->research_options().empty());
    EXPECT_TRUE(run.computer->research_options().empty());
    setup_.game_options.research = 1;
    run = Run();
    EXPECT_EQ(run.local->research_options().size(), 13u) << "research on opens the whole tree";
    EXPECT_EQ(run.computer->research_options().size(), 13u);
}

TEST_F(DebrisOptions, ATeamGameGivesTheSeatsTheirTeams)
{
    setup_.game_options.game_type = 1;
    setup_.multiplayer_game.seats = {Seat(2, true, 0, 3, 7), Seat(2, false, 1, 5, 9)};
    const OptionsRun run = Run();
    EXPECT_EQ(run.local->team, 4);
    EXPECT_EQ(run.computer->team, 6);
    EXPECT_EQ(run.computerObjects, 7) << "a human seat elsewhere has its forces here too";
}

} // namespace

// A multiplayer game opens with each machine's camera over its own seat's forces, whichever start the
// seat holds: the host's on the first start, the joiner's on the second, looking down at them.
TEST(MultiplayerStartView, TheCameraStartsOverTheLocalSeatsOwnForces)
{
    startup::register_all();
    const CArchivePair archives(kMapsArchive.c_str(), nullptr);
    struct Case {
        uint32_t local;
        const char* own;
        const char* other;
    };
    const Case cases[] = {{7, "MP_VAV1", "MP_Stone2"}, {9, "MP_Stone2", "MP_VAV1"}};
    for (const Case& c : cases) {
        const world_seed_scope_c seed(1u);
        CSavegameCatalogue setup;
        setup.kind = GAME_KIND_MULTIPLAYER;
        setup.game_options.game_type = 2;
        setup.local_player_id = c.local;
        setup.multiplayer_game.seats = {Seat(2, true, 0, 0, 7), Seat(2, false, 1, 1, 9)};
        SetupLevel run("vav_mp_01", setup);
        ASSERT_TRUE(run.StepTo(3)) << c.own;
        rts_layout_c& level = run.level();
        ASSERT_EQ(level.get_active_species(), level.find_species(c.own));
        rts_environment_c* environment = level.get_active_environment();
        ASSERT_NE(environment, nullptr);
        ASSERT_NE(environment->get_camera(), nullptr);
        const auto centre = [environment, &level](const char* side) {
            const rts_species_c* s = level.find_species(side);
            CVector3 mean{};
            int count = 0;
            for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
                if (o->side == s) {
                    mean = mean + o->position;
                    ++count;
                }
            return mean * (1.0f / static_cast<float>(std::max(count, 1)));
        };
        const CVector3 eye = environment->get_camera_position();
        const CVector3 own = centre(c.own);
        EXPECT_LT((own - eye).Length(), (centre(c.other) - eye).Length()) << c.own;
        CVector3 towards = own - eye;
        towards.Normalize();
        const CVector3 view = environment->get_view_direction();
        EXPECT_GT(view.x * towards.x + view.y * towards.y + view.z * towards.z, 0.99f)
            << c.own << ": the camera looks at its own forces";
        EXPECT_LT(view.y, -0.3f) << c.own << ": from above";
    }
}
