// The radar's map shows the whole playing area: every object a level starts with that the map marks (an
// object of a side or a resource), in every campaign level, the tutorial and every multiplayer map at
// each of its game sizes (small, normal, huge; the map played by itself, every start taken) and the
// loopback duel's layouts (two seats), lies on its world's map with a margin: within 95 % of the map's
// half width and half height of its middle, so that its point (a few pixels) shows whole. The map point is the map's rule read from the level's own radar: the map
// camera looks straight down on the origin from the view range R over MAP_SCALE, so a world point
// (x, z) lies x MAP_SCALE / R half-widths right of the map's middle and z MAP_SCALE / R half-heights
// above it, the viewport and MAP_SCALE as the world's file sets them. The levels are loaded and run
// for one frame (their start procedures place their objects), never drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "engine/scene/Scene.h"
#include "interface/Radar.h"
#include "tests/support/LevelRun.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

// How far a start object's map point may lie from the map's middle, as a share of its half width and
// half height.
constexpr double kMostOut = 0.95;

// A level as the test loads it: a campaign level or the tutorial alone, a multiplayer map by itself at
// a game size, or a duel layout with its two seats.
struct StartCase {
    std::string layout;
    int size = -1; // the multiplayer game size (0 small, 1 normal, 2 huge); -1: no game-setup record
    bool duel = false;
};

std::string CaseName(const StartCase& c)
{
    static const char* const kSizes[] = {"Small", "Normal", "Huge"};
    std::string name = c.layout;
    if (c.size >= 0)
        name += std::string("_") + kSizes[c.size];
    return name;
}

void PrintTo(const StartCase& c, std::ostream* out) { *out << CaseName(c); }

std::vector<StartCase> CampaignCases()
{
    std::vector<StartCase> cases{{"vav_00"}};
    for (const char* side : {"vav", "stone"})
        for (int n = 1; n <= 11; ++n) {
            char layout[16];
            std::snprintf(layout, sizeof layout, "%s_%02d", side, n);
            cases.push_back({layout});
        }
    return cases;
}

std::vector<StartCase> MultiplayerCases()
{
    std::vector<StartCase> cases;
    for (const char* side : {"vav", "stone"})
        for (int n = 1; n <= 7; ++n) {
            char layout[16];
            std::snprintf(layout, sizeof layout, "%s_mp_%02d", side, n);
            for (int size = 0; size <= 2; ++size)
                cases.push_back({layout, size});
        }
    for (const char* layout : {"duel_vav_mp_01", "duel_stone_mp_01", "duel_vav_mp_07", "duel_stone_mp_07"})
        cases.push_back({layout, 1, true});
    return cases;
}

CSavegameCatalogue::lobby_seat_t HumanSeat(uint32_t id, bool vav, int colour, int team)
{
    CSavegameCatalogue::lobby_seat_t seat;
    seat.player_id = id;
    seat.state = 2;
    seat.side = vav ? 1 : 0;
    seat.colour = colour;
    seat.team = team;
    return seat;
}

// Per world, the farthest start object from the map's middle (on the map's axes, in units of the map's
// half extent at MAP_SCALE 1), over the whole table: printed at the end, with the largest MAP_SCALE each
// world could take with the margin.
std::map<std::string, std::pair<double, std::string>>& Farthest()
{
    static std::map<std::string, std::pair<double, std::string>> farthest;
    return farthest;
}

class RadarMapStarts : public ::testing::TestWithParam<StartCase> {
public:
    static void TearDownTestSuite()
    {
        for (const auto& [world, far] : Farthest())
            std::printf("%s: the farthest start object %s, %.1f %% of the map's half extent at MAP_SCALE 1; "
                        "MAP_SCALE up to %.2f keeps it %.0f %% of the half extent in\n",
                        world.c_str(), far.second.c_str(), 100.0 * far.first, kMostOut / far.first,
                        100.0 * (1.0 - kMostOut));
        Farthest().clear();
    }
};

TEST_P(RadarMapStarts, EveryStartObjectLiesOnItsWorldsMapWithAMargin)
{
    const StartCase& c = GetParam();
    startup::register_all();
    CArchivePair archives(kArchive.c_str(), nullptr);
    ASSERT_TRUE(archives.Exists((c.layout + ".layout").c_str())) << c.layout;
    CSavegameCatalogue setup;
    if (c.size >= 0) {
        setup.kind = GAME_KIND_MULTIPLAYER;
        setup.game_options.size = c.size;
        if (c.duel) {
            setup.multiplayer_game.seats = {HumanSeat(1, true, 0, 0), HumanSeat(2, false, 1, 1)};
            setup.local_player_id = 1;
        }
    }
    brktest::LevelRun run(c.layout, c.size >= 0 ? &setup : nullptr);
    // One frame: the start procedures have placed the level's objects.
    run.StepFrames(rts_layout_c::kTickStep, 1, [] { return true; });
    int marked = 0;
    for (const auto& owned : run.level().environments()) {
        rts_environment_c* environment = owned.get();
        const std::string world = environment->get_name().c_str();
        SCOPED_TRACE(world);
        auto* radar = dynamic_cast<rts_radar_c*>(environment->hud().find_or_null("Radar"));
        ASSERT_NE(radar, nullptr);
        ASSERT_NE(radar->get_map(), nullptr);
        const scene_c& map = *radar->get_map();
        const double left = map.viewport_location[0], top = map.viewport_location[1];
        const double width = map.viewport_size[0], height = map.viewport_size[1];
        const double scale = radar->get_map_scale(), range = environment->get_radius();
        ASSERT_GT(scale, 0.0);
        ASSERT_GT(range, 0.0);
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            if (o->is_projectile() || (o->side == nullptr && o->resource_kind == RESOURCE_NONE))
                continue;
            ++marked;
            // The map point in half extents right of and above the map's middle.
            const double right = o->position.x * scale / range, up = o->position.z * scale / range;
            const double reach = std::max(std::fabs(o->position.x), std::fabs(o->position.z)) / range;
            auto& far = Farthest()[world];
            if (reach > far.first)
                far = {reach, std::string(o->name.c_str()) + " of " + CaseName(c) + " at (" +
                                  std::to_string(std::lround(o->position.x)) + ", " +
                                  std::to_string(std::lround(o->position.z)) + ")"};
            EXPECT_TRUE(std::fabs(right) <= kMostOut && std::fabs(up) <= kMostOut)
                << o->name.c_str() << " at (" << o->position.x << ", " << o->position.z << ") lies " << right
                << " half widths right of the map's middle and " << up << " half heights above it, at the screen's ("
                << left + 0.5 * width * (1.0 + right) << ", " << top + 0.5 * height * (1.0 - up) << ") in the map's ("
                << left << ", " << top << ")-(" << left + width << ", " << top + height << "); at most " << kMostOut
                << " is on the map with a margin";
        }
    }
    EXPECT_GT(marked, 0) << "no object of a side or resource at the start";
}

std::string NameOf(const ::testing::TestParamInfo<StartCase>& info) { return CaseName(info.param); }

INSTANTIATE_TEST_SUITE_P(Campaign, RadarMapStarts, ::testing::ValuesIn(CampaignCases()), NameOf);
INSTANTIATE_TEST_SUITE_P(Multiplayer, RadarMapStarts, ::testing::ValuesIn(MultiplayerCases()), NameOf);

} // namespace
