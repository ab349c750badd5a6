// The environments' spatial index: the grid's candidates, and whole worlds played with the index off, on
// and checked (every search also walks and a different answer is fatal), which must end bit for bit
// alike: every object's position, goal and energy after every tick, over a table of layouts (crowded,
// spread, on cell borders, crossing cells within a tick, teleported, removed and added within a tick,
// several environments, after a savegame load), and the collision pass's contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/math/Random.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Scene.h"
#include "simulation/World.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodySettings.h"
#include "world/body/BodySteering.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "world/volume/BoundingVolume.h"
#include "world/volume/SpatialGrid.h"
#include "world/volume/VolumeList.h"

namespace {

constexpr float kTick = 0.05f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ModeScope {
public:
    explicit ModeScope(rts_spatial_index_mode_t mode) : saved_(rts_spatial_index_mode())
    {
        rts_set_spatial_index_mode(mode);
    }
    ~ModeScope() { rts_set_spatial_index_mode(saved_); }

private:
    rts_spatial_index_mode_t saved_;
};

std::vector<uint32_t> Visit(const rts_spatial_grid_c& grid, const CVector3& at, float reach)
{
    std::vector<uint32_t> ids;
    grid.visit(at, reach, [&](uint32_t id) { ids.push_back(id); });
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(SpatialGridTest, AQueryMeetsEveryEntryWithinItsDiscAndTheStrayOnes)
{
    rts_spatial_grid_c grid;
    grid.layout(0.0f, 0.0f, 100.0f, 100.0f, 10.0f);
    grid.insert(0, CVector3(5, 0, 5));
    grid.insert(1, CVector3(10, 0, 10)); // on a cell corner
    grid.insert(2, CVector3(95, 0, 95));
    grid.insert(3, CVector3(-500, 0, 50));  // left of the rectangle: in the edge column
    grid.insert(4, CVector3(kNaN, 0, 0));   // stray: met by every query
    grid.insert(5, CVector3(50, 0, 1e30f)); // far beyond: in the edge row
    EXPECT_EQ(grid.size(), 6u);
    // The corner of entry 1's cell lies 14.1 from the origin: within the square of a reach of 10, not
    // within its disc.
    EXPECT_EQ(Visit(grid, CVector3(0, 0, 0), 10.0f), (std::vector<uint32_t>{0, 4}));
    EXPECT_EQ(Visit(grid, CVector3(0, 0, 0), 14.2f), (std::vector<uint32_t>{0, 1, 4}));
    EXPECT_EQ(Visit(grid, CVector3(-400, 0, 50), 101.0f), (std::vector<uint32_t>{0, 3, 4})); // column 0
    EXPECT_EQ(Visit(grid, CVector3(50, 0, 200), 1.0f), (std::vector<uint32_t>{4, 5}));
    // Moving across cells, erasing, and the queries that cannot be bounded.
    grid.move(0, CVector3(90, 0, 90));
    EXPECT_EQ(Visit(grid, CVector3(0, 0, 0), 14.2f), (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(Visit(grid, CVector3(92, 0, 92), 1.0f), (std::vector<uint32_t>{0, 2, 4}));
    grid.erase(4);
    grid.erase(4);
    EXPECT_EQ(grid.size(), 5u);
    EXPECT_FALSE(grid.visit(CVector3(kNaN, 0, 0), 1.0f, [](uint32_t) {}));
    EXPECT_FALSE(grid.visit(CVector3(), std::numeric_limits<float>::infinity(), [](uint32_t) {}));
}

TEST(SpatialGridTest, AQueryMeetsEveryEntryWithinItsDiscWhereverItLiesAndLeavesOutTheCornersOfItsSquare)
{
    // Entries over a rectangle and beyond its edges; queries of many reaches, centred inside, on cell
    // borders and outside: every entry within the reach on the ground plane is met.
    rts_spatial_grid_c grid;
    grid.layout(-50.0f, -40.0f, 150.0f, 100.0f, 16.0f);
    std::vector<CVector3> points;
    SetRandomWord(7);
    for (int i = 0; i < 3000; ++i)
        points.emplace_back(RandomRange(-120.0f, 220.0f), RandomRange(-5.0f, 5.0f), RandomRange(-100.0f, 160.0f));
    for (uint32_t id = 0; id < points.size(); ++id)
        grid.insert(id, points[id]);
    std::size_t in_discs = 0;
    std::size_t visits = 0;
    for (int q = 0; q < 400; ++q) {
        const CVector3 centre = q % 10 == 0
                                    ? CVector3(16.0f * static_cast<float>(q % 7) - 50.0f, 0.0f, 16.0f * 3 - 40.0f)
                                    : CVector3(RandomRange(-150.0f, 250.0f), 0.0f, RandomRange(-120.0f, 180.0f));
        const float reach = RandomRange(0.0f, 70.0f);
        std::vector<char> met(points.size(), 0);
        grid.visit(centre, reach, [&](uint32_t id) {
            met[id] = 1;
            ++visits;
        });
        for (uint32_t id = 0; id < points.size(); ++id) {
            const float dx = points[id].x - centre.x;
            const float dz = points[id].z - centre.z;
            if (std::sqrt(dx * dx + dz * dz) <= reach) {
                ++in_discs;
                ASSERT_TRUE(met[id]) << "query " << q << " missed the entry at " << points[id].x << ", "
                                     << points[id].z;
            }
        }
    }
    // Away from the edge cells (which hold every entry beyond them), the corners of the query's square
    // are left out: fewer entries are met than the square round the reach and half a cell holds.
    std::size_t square = 0;
    std::size_t disc = 0;
    for (const CVector3& centre : {CVector3(50, 0, 30), CVector3(60, 0, 40), CVector3(40, 0, 25)}) {
        for (const CVector3& p : points)
            square += std::fabs(p.x - centre.x) <= 48.0f && std::fabs(p.z - centre.z) <= 48.0f ? 1 : 0;
        grid.visit(centre, 40.0f, [&](uint32_t) { ++disc; });
    }
    EXPECT_GT(in_discs, 1000u);
    EXPECT_LT(disc, square * 9 / 10);
}

TEST(SpatialGridTest, MarkedRanksComeBackOnceEachInEitherOrderAndLeaveTheMarksEmpty)
{
    rts_rank_marks_c marks;
    marks.resize(20000);
    ASSERT_GE(marks.capacity(), 20000u);
    std::mt19937 random(5);
    for (int round = 0; round < 6; ++round) {
        // Few or many marks, close together or spread over the whole range, with repeats and both ends.
        std::vector<std::size_t> ranks = {0, marks.capacity() - 1};
        const std::size_t span = round % 2 == 0 ? 300 : marks.capacity();
        const std::size_t from = round % 2 == 0 ? 4000 + 997 * round : 0;
        for (int i = 0; i < (round < 2 ? 5 : 3000); ++i)
            ranks.push_back(from + random() % span);
        for (std::size_t r : ranks)
            marks.mark(r);
        marks.mark(ranks[2]);
        std::sort(ranks.begin(), ranks.end());
        ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
        const bool descending = round % 3 == 1;
        if (descending)
            std::reverse(ranks.begin(), ranks.end());
        std::vector<std::size_t> drained;
        marks.drain(descending, [&](std::size_t r) { drained.push_back(r); });
        EXPECT_EQ(drained, ranks) << "round " << round;
        EXPECT_TRUE(marks.empty());
        std::size_t left = 0;
        marks.drain(false, [&](std::size_t) { ++left; });
        EXPECT_EQ(left, 0u);
    }
}

// The distance on the ground plane from p to the segment from a to b.
float GroundDistanceToSegment(const CVector3& p, const CVector3& a, const CVector3& b)
{
    const double abx = b.x - a.x, abz = b.z - a.z, apx = p.x - a.x, apz = p.z - a.z;
    const double ab2 = abx * abx + abz * abz;
    const double t = ab2 > 0.0 ? std::clamp((apx * abx + apz * abz) / ab2, 0.0, 1.0) : 0.0;
    const double dx = apx - t * abx, dz = apz - t * abz;
    return static_cast<float>(std::sqrt(dx * dx + dz * dz));
}

TEST(SpatialGridTest, AWalkAlongASegmentMeetsEveryEntryWithinItsBandAndStopsWhenAsked)
{
    // Entries 3 apart over the rectangle and beyond its edges, and a stray one.
    rts_spatial_grid_c grid;
    grid.layout(0.0f, 0.0f, 200.0f, 120.0f, 8.0f);
    std::vector<CVector3> points;
    for (int i = 0; i < 90; ++i)
        for (int j = 0; j < 60; ++j)
            points.emplace_back(-30.0f + 3.0f * static_cast<float>(i), 0.0f, -30.0f + 3.0f * static_cast<float>(j));
    points.emplace_back(kNaN, 0.0f, 5.0f);
    for (uint32_t id = 0; id < points.size(); ++id)
        grid.insert(id, points[id]);
    const uint32_t stray = static_cast<uint32_t>(points.size() - 1);
    struct segment_case_t {
        const char* name;
        CVector3 a, b;
        float pad;
    };
    const segment_case_t cases[] = {
        {"diagonal", {10, 0, 10}, {150, 5, 100}, 2.5f},
        {"backwards and steep", {120, 0, 110}, {100, 0, 2}, 4.0f},
        {"along a row", {0, 0, 64}, {190, 0, 64}, 2.0f},
        {"along a column", {96, 0, 0}, {96, 0, 118}, 2.0f},
        {"a point", {40, 0, 40}, {40, 0, 40}, 6.0f},
        {"out of the rectangle", {-25, 0, -25}, {250, 0, 140}, 3.0f},
        {"nearly flat", {5, 0, 30}, {195, 0, 30.01f}, 1.5f},
    };
    for (const segment_case_t& c : cases) {
        std::vector<char> met(points.size(), 0);
        std::size_t visits = 0;
        const auto walk = grid.visit_segment(c.a, c.b, c.pad, [&](uint32_t id) {
            met[id] = 1;
            ++visits;
            return false;
        });
        EXPECT_EQ(walk, rts_spatial_grid_c::walk_t::finished) << c.name;
        for (uint32_t id = 0; id < stray; ++id)
            if (GroundDistanceToSegment(points[id], c.a, c.b) <= c.pad) {
                EXPECT_TRUE(met[id]) << c.name << ": missed the entry at " << points[id].x << ", " << points[id].z;
            }
        EXPECT_TRUE(met[stray]) << c.name;
        EXPECT_LT(visits, points.size() / 4) << c.name << ": the walk does not narrow";
        // Stopped at the first entry asked for: nothing after it.
        std::size_t after = 0;
        bool stopped = false;
        const auto first = grid.visit_segment(c.a, c.b, c.pad, [&](uint32_t) {
            after += stopped ? 1 : 0;
            stopped = true;
            return true;
        });
        EXPECT_EQ(first, rts_spatial_grid_c::walk_t::stopped) << c.name;
        EXPECT_EQ(after, 0u) << c.name;
    }
    // The walks that cannot be bounded visit nothing.
    std::size_t any = 0;
    auto count = [&](uint32_t) { return ++any, false; };
    EXPECT_EQ(grid.visit_segment(CVector3(kNaN, 0, 0), CVector3(), 1.0f, count), rts_spatial_grid_c::walk_t::unbounded);
    EXPECT_EQ(grid.visit_segment(CVector3(), CVector3(std::numeric_limits<float>::infinity(), 0, 0), 1.0f, count),
              rts_spatial_grid_c::walk_t::unbounded);
    EXPECT_EQ(grid.visit_segment(CVector3(), CVector3(1, 0, 1), kNaN, count), rts_spatial_grid_c::walk_t::unbounded);
    EXPECT_EQ(any, 0u);
}

// ---- whole worlds, the index off, on and checked

struct World {
    brktest::RecordingRenderer renderer;
    rts_layout_c level{"Index", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_species_c* red = nullptr;
    rts_species_c* blue = nullptr;
    std::vector<rts_environment_c*> environments;
    rts_object_c* mover = nullptr;
    rts_object_c* fast = nullptr;
    rts_object_c* soldier[2] = {nullptr, nullptr};
    float time = 0.0f;
    int named = 0;

    explicit World(int environment_count)
    {
        simulation::register_world_maker();
        red = new rts_species_c("Red", &level);
        blue = new rts_species_c("Blue", &level);
        level.add_species(red);
        level.add_species(blue);
        red->sensor_range = 15.0f; // x radius 2: 30 units
        blue->sensor_range = 15.0f;
        for (int e = 0; e < environment_count; ++e) {
            auto* environment =
                new rts_environment_c(("E" + std::to_string(e)).c_str(), &level, &renderer, nullptr, nullptr);
            auto* scene = new scene_c("S", &renderer);
            scene->far_clip_plane = 40000.0f;
            environment->set_scene(scene);
            level.add_environment(environment);
            environments.push_back(environment);
        }
        mover = kind("Mover", nullptr, 0, 20.0f);
        fast = kind("Fast", nullptr, 0, 1200.0f); // 60 units a tick: across cells within a tick
        for (int s = 0; s < 2; ++s) {
            rts_species_c* side = s == 0 ? red : blue;
            soldier[s] = kind(s == 0 ? "RedSoldier" : "BlueSoldier", side, OBJECT_MILITARY, 20.0f);
            soldier[s]->tactics = 1;
            soldier[s]->armor = 1.0f;
            auto* shot = new rts_object_c("Shot", nullptr, side); // owned by the gun
            shot->class_flags = OBJECT_MISSILE;
            shot->radius = 0.5f;
            shot->get_body()->set_speed_limit(60.0f);
            soldier[s]->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 1.0f, 40.0f,
                                                 0.0f, 0.0f, 0.5f, 0.0f, shot, soldier[s], 0.0f);
        }
    }
    ~World()
    {
        for (rts_environment_c* environment : environments)
            while (rts_object_c* o = environment->get_head()) {
                environment->remove_object(o);
                o->state_flags &= ~OBJECT_STATE_ACTIVE;
                o->release();
            }
        world_simulation::register_world_maker(nullptr);
    }
    rts_object_c* kind(const char* name, rts_species_c* side, uint32_t flags, float speed)
    {
        auto* p = new rts_object_c(name, &level, side);
        p->class_flags = flags;
        p->radius = 2.0f;
        bounds_c box;
        box.minimum = CVector3(-1.5f, -1.5f, -1.5f);
        box.maximum = CVector3(1.5f, 1.5f, 1.5f);
        p->set_bounding_box(box);
        rts_body_settings_t settings;
        settings.linear_velocity = speed;
        settings.linear_acceleration = speed * 2.0f;
        settings.angular_velocity = 90.0f;
        settings.angular_acceleration = 180.0f;
        settings.avoidance = true;
        rts_apply_body_settings(*p->get_body(), settings);
        level.add_object(p);
        return p;
    }
    rts_object_c* put(rts_object_c* kind_of, const CVector3& at, const CVector3& goal, int environment = 0)
    {
        rts_object_c* o = kind_of->clone();
        o->name = (std::string(kind_of->name.c_str()) + std::to_string(++named)).c_str();
        o->position = at;
        o->get_body()->set_position(at);
        o->get_body()->set_goal_point(goal);
        environments[static_cast<std::size_t>(environment)]->add_object(o);
        return o;
    }
    void tick()
    {
        time += kTick;
        for (rts_environment_c* environment : environments)
            environment->update(time, kTick);
    }
    // Every object's state that the searches steer, bit for bit, environment by environment.
    std::string state() const
    {
        std::string s;
        auto bits = [&](float v) {
            uint32_t u;
            std::memcpy(&u, &v, sizeof u);
            s += std::to_string(u) + ' ';
        };
        for (const rts_environment_c* environment : environments) {
            for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
                s += std::string(o->name.c_str()) + ' ';
                for (const CVector3& v : {o->position, o->get_body()->get_goal_point()}) {
                    bits(v.x);
                    bits(v.y);
                    bits(v.z);
                }
                bits(o->energy);
                s += std::to_string(o->is_busy()) + '\n';
            }
            s += "--\n";
        }
        return s;
    }
};

struct layout_case_t {
    const char* name;
    int environments;
    std::function<void(World&)> setup;
    // Called before each tick (tick from 1): what happens between ticks.
    std::function<void(World&, int)> between = nullptr;
};

// Movers on a ring bound for the opposite point.
void Ring(World& w, rts_object_c* kind_of, int count, float spacing, int environment = 0, CVector3 centre = {})
{
    const float radius = spacing * static_cast<float>(count) / 6.2831855f;
    for (int i = 0; i < count; ++i) {
        const float a = 6.2831855f * static_cast<float>(i) / static_cast<float>(count);
        const CVector3 offset(radius * std::cos(a), 0.0f, radius * std::sin(a));
        w.put(kind_of, centre + offset, centre - offset, environment);
    }
}

// Two lines of soldiers facing each other; they find each other by their search and shoot.
void Skirmish(World& w, int per_side)
{
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < per_side; ++i) {
            const CVector3 at(6.0f * static_cast<float>(i), 0.0f, s == 0 ? 0.0f : 25.0f);
            w.put(w.soldier[s], at, at);
        }
}

const layout_case_t kLayouts[] = {
    {"crowded", 1, [](World& w) { Ring(w, w.mover, 80, 3.0f); }},
    {"spread", 1, [](World& w) { Ring(w, w.mover, 60, 45.0f); }},
    {"on cell borders", 1,
     [](World& w) {
         for (int i = 0; i < 8; ++i)
             for (int j = 0; j < 8; ++j) {
                 const CVector3 at(32.0f * static_cast<float>(i - 4), 0.0f, 32.0f * static_cast<float>(j - 4));
                 w.put(w.mover, at, CVector3(-at.x, 0.0f, at.z + 1.0f));
             }
     }},
    {"crossing cells within a tick", 1,
     [](World& w) {
         Ring(w, w.fast, 40, 8.0f);
         Ring(w, w.mover, 40, 4.0f);
         for (rts_object_c* o = w.environments[0]->get_head(); o != nullptr; o = o->get_next())
             o->get_body()->set_speed(1200.0f); // at full speed from the first tick
     }},
    {"teleported", 1, [](World& w) { Ring(w, w.mover, 60, 6.0f); },
     [](World& w, int tick) {
         if (tick % 4 != 0)
             return;
         int k = 0;
         for (rts_object_c* o = w.environments[0]->get_head(); o != nullptr; o = o->get_next())
             if (++k % 7 == tick % 7) { // a jump across the ring, and far out of the grid once
                 const CVector3 to = tick == 8 ? CVector3(5000.0f, 0.0f, -3000.0f) : o->position * -0.5f;
                 o->position = to;
                 o->get_body()->set_position(to);
             }
     }},
    {"removed and added within a tick", 1,
     [](World& w) {
         Skirmish(w, 12);
         Ring(w, w.mover, 20, 5.0f, 0, CVector3(30, 0, 12));
     }},
    {"packed squares, lines of fire through the crowd", 1,
     [](World& w) {
         // Two squares of soldiers 3 apart, 12 apart: most lines of fire cross units of both sides.
         for (int s = 0; s < 2; ++s)
             for (int i = 0; i < 36; ++i) {
                 const CVector3 at(3.0f * static_cast<float>(i % 6), 0.0f,
                                   3.0f * static_cast<float>(i / 6) + (s == 0 ? 0.0f : 27.0f));
                 w.put(w.soldier[s], at, at);
             }
     }},
    {"several environments", 3,
     [](World& w) {
         Ring(w, w.mover, 50, 4.0f, 0);
         Ring(w, w.mover, 50, 4.0f, 1); // the same place in another environment
         Skirmish(w, 8);
         Ring(w, w.fast, 30, 6.0f, 2);
     }},
};

std::vector<std::string> Play(const layout_case_t& c, rts_spatial_index_mode_t mode, int ticks)
{
    ModeScope scope(mode);
    SetRandomWord(54); // the guns' spread: the same draws in every run
    World w(c.environments);
    c.setup(w);
    std::vector<std::string> states;
    for (int tick = 1; tick <= ticks; ++tick) {
        if (c.between)
            c.between(w, tick);
        w.tick();
        states.push_back(w.state());
    }
    return states;
}

class SpatialIndexLayouts : public ::testing::TestWithParam<layout_case_t> {};

TEST_P(SpatialIndexLayouts, TheWorldIsTheSameBitForBitWithTheIndexOffOnAndChecked)
{
    const layout_case_t& c = GetParam();
    const int ticks = 60;
    const std::vector<std::string> off = Play(c, kSpatialIndexOff, ticks);
    const std::vector<std::string> on = Play(c, kSpatialIndexOn, ticks);
    std::vector<std::string> checked;
    try {
        checked = Play(c, kSpatialIndexChecked, ticks);
    } catch (const CFatalError& error) {
        FAIL() << c.name << ": " << error.what();
    }
    ASSERT_EQ(off.size(), on.size());
    for (std::size_t t = 0; t < off.size(); ++t) {
        ASSERT_EQ(off[t], on[t]) << c.name << ": the index changed the world at tick " << t + 1;
        ASSERT_EQ(off[t], checked[t]) << c.name << ": tick " << t + 1;
    }
    EXPECT_NE(off.front(), off.back()) << c.name << ": nothing moved";
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpatialIndexLayouts, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<layout_case_t>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(SpatialIndexTest, TheSoldiersFindEachOtherAndShotsComeAndGo)
{
    // The skirmish layout does what the table relies on: searches that find, shots added and removed.
    ModeScope scope(kSpatialIndexChecked);
    World w(1);
    Skirmish(w, 12);
    std::size_t most = 0;
    for (int tick = 0; tick < 60; ++tick) {
        w.tick();
        most = std::max<std::size_t>(most, w.environments[0]->get_object_count());
    }
    EXPECT_GT(most, 24u);
    int attacking = 0;
    for (const rts_object_c* o : w.environments[0]->units())
        attacking += o->get_behaviour()->is_attacking() ? 1 : 0;
    EXPECT_GT(attacking, 0);
}

TEST(SpatialIndexTest, AfterASavegameLoadTheWorldGoesOnTheSameWithTheIndexOffAndOn)
{
    auto play = [](rts_spatial_index_mode_t mode) {
        ModeScope scope(mode);
        SetRandomWord(54);
        World w(1);
        Ring(w, w.mover, 60, 5.0f);
        for (int tick = 0; tick < 10; ++tick)
            w.tick();
        std::string text;
        EXPECT_FALSE(build_savegame_text(w.level, text).has_value());
        EXPECT_FALSE(load_savegame_text(w.level, text, "save").has_value());
        std::vector<std::string> states;
        for (int tick = 0; tick < 30; ++tick) {
            w.tick();
            states.push_back(w.state());
        }
        return states;
    };
    const std::vector<std::string> off = play(kSpatialIndexOff);
    std::vector<std::string> checked;
    try {
        checked = play(kSpatialIndexChecked);
    } catch (const CFatalError& error) {
        FAIL() << error.what();
    }
    EXPECT_EQ(off, checked);
    EXPECT_EQ(off, play(kSpatialIndexOn));
}

TEST(SpatialIndexTest, TheSteeringOfOneObjectGetsTheWalksNeighboursInTheListsOrder)
{
    // Outside the tick the environment answers from the whole list; narrowed, it keeps the order and
    // leaves out only objects that cannot block the way: beyond the spacing, or behind the object. The
    // objects are placed in a shuffled order, so that the list's order is neither the order in which
    // the grid's cells are walked nor the one within a cell; the wider spacing reaches over several
    // cells.
    ModeScope scope(kSpatialIndexOn);
    World w(1);
    std::vector<int> order(200);
    for (int i = 0; i < 200; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    std::vector<rts_object_c*> objects(200);
    for (int i : order)
        objects[static_cast<std::size_t>(i)] =
            w.put(w.mover, CVector3(7.0f * static_cast<float>(i % 20), 0.0f, 7.0f * static_cast<float>(i / 20)), {});
    w.environments[0]->update(0.0f, 0.0f); // lays the grid over the objects
    rts_object_c* middle = objects[105];
    struct case_t {
        float spacing;
        std::size_t within; // neighbours within the spacing
    };
    for (const case_t c : {case_t{10.0f, 12u}, case_t{40.0f, 0u}}) {
        rts_body_surroundings_i* around = w.environments[0]->surroundings_for(middle);
        const std::size_t all = around->get_neighbour_count();
        EXPECT_EQ(all, 199u);
        const rts_way_scope_t way =
            rts_way_scope(middle->position, middle->radius, middle->position + CVector3(100.0f, 0.0f, 0.0f), c.spacing);
        std::vector<CVector3> within, walked;
        for (std::size_t i = 0; i < all; ++i) {
            const rts_body_neighbour_t n = around->get_neighbour(i);
            if ((n.position - middle->position).Length() - middle->radius - n.radius <= c.spacing)
                within.push_back(n.position);
            if (rts_way_may_block(way, n.position, n.radius))
                walked.push_back(n.position);
        }
        around->narrow_neighbours(way);
        const std::size_t narrowed = around->get_neighbour_count();
        std::vector<CVector3> near;
        for (std::size_t i = 0; i < narrowed; ++i)
            near.push_back(around->get_neighbour(i).position);
        EXPECT_EQ(near, walked) << c.spacing;
        if (c.within != 0) {
            EXPECT_EQ(within.size(), c.within); // 7, 9.9 and 14 apart (gap 10)
        }
        EXPECT_GT(walked.size(), c.spacing > 20.0f ? 20u : 2u) << c.spacing;
        EXPECT_LT(walked.size(), within.size()) << c.spacing; // the ones behind block nothing
    }
}

// ---- the collision pass

bounds_c Cube(float half)
{
    bounds_c b;
    b.minimum = CVector3(-half, -half, -half);
    b.maximum = CVector3(half, half, half);
    return b;
}

TEST(SpatialIndexTest, TheCollisionPassAnswersTheSameContactsInTheSameOrder)
{
    rts_species_c red("red");
    rts_species_c blue("blue");
    rts_object_c unit("unit", nullptr, &red);
    unit.set_bounding_box(Cube(2.0f));
    rts_object_c missile("missile", nullptr, &blue);
    missile.class_flags = OBJECT_MISSILE;
    missile.set_bounding_box(Cube(0.5f));
    std::vector<rts_object_c*> objects;
    rts_object_c* last = nullptr;
    // A crowd on cell borders and off them, missiles at their targets, and wild ones: a point that is
    // not a number (which the broad phase lets through) and an endless speed.
    for (int i = 0; i < 160; ++i) {
        const bool is_missile = i % 3 == 2 && last != nullptr;
        rts_object_c* o = (is_missile ? missile : unit).clone();
        CVector3 at = is_missile ? last->position + CVector3(1.5f, 0.0f, 0.0f)
                                 : CVector3(4.0f * static_cast<float>(i % 16), 0.0f, 4.0f * static_cast<float>(i / 16));
        if (i == 40)
            at = CVector3(kNaN, 0.0f, 0.0f);
        if (is_missile)
            o->get_behaviour()->set_target(R<rts_object_c>(last));
        else
            last = o;
        o->position = at;
        o->radius = is_missile ? 0.87f : 3.47f;
        o->get_body()->set_position(at);
        o->get_body()->set_goal_point(at + CVector3(0.0f, 0.0f, 500.0f));
        o->get_body()->set_speed(i == 77 ? std::numeric_limits<float>::infinity() : 20.0f);
        objects.push_back(o);
    }
    auto pass = [&](rts_spatial_index_mode_t mode) {
        ModeScope scope(mode);
        rts_volume_array_t volumes;
        for (rts_object_c* o : objects) {
            o->refresh_volume();
            volumes.push_back(o->get_volume());
        }
        rts_volume_list_c list;
        list.bind(&volumes, 1.0f, 1.05f, false);
        std::vector<std::string> contacts;
        for (const rts_contact_c& c : list.collide())
            contacts.push_back(std::string(c.first->name.c_str()) +
                               std::to_string(std::find(objects.begin(), objects.end(), c.first) - objects.begin()) +
                               "-" +
                               std::to_string(std::find(objects.begin(), objects.end(), c.second) - objects.begin()) +
                               "@" + std::to_string(c.time));
        return contacts;
    };
    const std::vector<std::string> off = pass(kSpatialIndexOff);
    EXPECT_GT(off.size(), 20u);
    EXPECT_EQ(pass(kSpatialIndexOn), off);
    EXPECT_NO_THROW(pass(kSpatialIndexChecked));
    for (rts_object_c* o : objects)
        o->release();
}

} // namespace

namespace {

// The walk that nearest_object replaces, written out.
const rts_object_c* WalkNearest(const rts_environment_c* e, const CVector3& centre, float limit, bool take_first,
                                const std::function<bool(const rts_object_c*)>& accept, float& best)
{
    const rts_object_c* found = nullptr;
    best = limit;
    for (const rts_object_c* o = e->get_head(); o != nullptr; o = o->get_next()) {
        if (!accept(o))
            continue;
        const float d = (o->get_position() - centre).Length();
        if ((take_first && found == nullptr) || d < best) {
            found = o;
            best = d;
        }
    }
    return found;
}

} // namespace

// The searches from outside the tick (the computer opponent's, the level script's): after objects have
// moved since the index last saw them and the index is brought up to date, the nearest object and the
// objects within a distance are the walk's, ties to the earlier in the list, in every mode.
TEST(SpatialIndexTest, NearestObjectAndObjectsNearAreTheWalksOutsideTheTick)
{
    struct search_t {
        const char* name;
        CVector3 centre;
        float limit;
        bool take_first;
        uint32_t kinds; // resource kinds accepted, as a mask of 1 << kind
    };
    const search_t searches[] = {
        {"nearest in a crowd", {100.0f, 0.0f, 100.0f}, 0.0f, true, 1u << RESOURCE_FERRUM},
        {"far from everything", {5000.0f, 0.0f, -4000.0f}, 0.0f, true, 1u << RESOURCE_FERRUM},
        {"a tie on a cell border", {64.0f, 0.0f, 32.0f}, 100000.0f, false, 1u << RESOURCE_URANIUM},
        {"nothing strictly within the limit", {300.0f, 0.0f, 300.0f}, 3.0f, false, 1u << RESOURCE_HYDROGENIUM},
        {"a kind nobody has", {10.0f, 0.0f, 10.0f}, 0.0f, true, 1u << 7},
        {"a kind nobody has, limited", {10.0f, 0.0f, 10.0f}, 500.0f, false, 1u << 7},
        {"a centre that is no number", {kNaN, 0.0f, 0.0f}, 0.0f, true, 1u << RESOURCE_FERRUM},
    };
    const rts_spatial_index_mode_t modes[] = {kSpatialIndexOff, kSpatialIndexOn, kSpatialIndexChecked};
    std::vector<std::string> answers[3];
    for (int m = 0; m < 3; ++m) {
        ModeScope scope(modes[m]);
        World w(1);
        rts_environment_c* e = w.environments[0];
        rts_object_c* rock = w.kind("Rock", nullptr, 0, 0.0f);
        std::vector<rts_object_c*> placed;
        // Spread on a 24-apart grid, kinds in turn; two uranium rocks at the same distance from (64, 32),
        // the later added first in the list (objects are added at the head).
        for (int i = 0; i < 400; ++i) {
            rts_object_c* o = w.put(rock, CVector3(24.0f * (i % 20), 0.0f, 24.0f * (i / 20)), CVector3());
            o->resource_kind = static_cast<int32_t>(1 + i % 3);
            placed.push_back(o);
        }
        w.put(rock, CVector3(64.0f, 0.0f, 40.0f), CVector3())->resource_kind = RESOURCE_URANIUM;
        w.put(rock, CVector3(64.0f, 0.0f, 24.0f), CVector3())->resource_kind = RESOURCE_URANIUM;
        w.tick();
        // Moves the index has not seen: across cells, far away, and to a place that is no number.
        placed[3]->position = CVector3(101.0f, 0.0f, 99.0f);
        placed[50]->position = CVector3(4990.0f, 0.0f, -3990.0f);
        placed[51]->position = CVector3(kNaN, 0.0f, 0.0f);
        placed[52]->resource_kind = RESOURCE_NONE;
        e->refresh_index_all();
        for (const search_t& s : searches) {
            auto accept = [&](const rts_object_c* o) {
                return o->resource_kind >= 0 && o->resource_kind < 32 && (s.kinds >> o->resource_kind & 1u) != 0;
            };
            float walked = 0.0f, indexed = 0.0f;
            const rts_object_c* expected = WalkNearest(e, s.centre, s.limit, s.take_first, accept, walked);
            const rts_object_c* got = e->nearest_object(s.centre, s.limit, s.take_first, accept, &indexed);
            EXPECT_EQ(got, expected) << s.name << " mode " << m;
            EXPECT_EQ(std::memcmp(&walked, &indexed, sizeof walked) == 0 || (walked != walked && indexed != indexed),
                      true)
                << s.name << " mode " << m;
            answers[m].push_back(std::string(s.name) + ": " + (got ? got->name.c_str() : "none"));
        }
        // The objects within 40 of a few centres, by the callers' own test, in list order.
        for (const CVector3& centre : {CVector3(100.0f, 0.0f, 100.0f), CVector3(0.0f, 0.0f, 0.0f),
                                       CVector3(4990.0f, 5.0f, -3990.0f), CVector3(240.0f, 0.0f, 480.0f)}) {
            std::vector<const rts_object_c*> walked, indexed;
            for (const rts_object_c* o = e->get_head(); o != nullptr; o = o->get_next())
                if ((o->get_position() - centre).Length() < 40.0f)
                    walked.push_back(o);
            for (const rts_object_c* o : e->objects_near(centre, 40.0f, rts_environment_c::near_order_t::list))
                if ((o->get_position() - centre).Length() < 40.0f)
                    indexed.push_back(o);
            EXPECT_EQ(indexed, walked) << "mode " << m;
            if (modes[m] != kSpatialIndexOff && centre.x == 100.0f) {
                EXPECT_TRUE(e->last_near_narrowed()) << "a search in the crowd narrows the list";
            }
        }
    }
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(answers[0], answers[2]);
    EXPECT_NE(answers[0][0].find("Rock"), std::string::npos) << answers[0][0];
}

// The ordered searches mark their candidates by their places in the list and read them back in order:
// across thousands of objects added at the head and the tail and removed (which renumbers the places
// many times), the objects within a distance come in the list's order and the units in units() order,
// as the walks meet them.
TEST(SpatialIndexTest, TheObjectsNearComeInTheWalksOrderWhileObjectsComeAndGo)
{
    ModeScope scope(kSpatialIndexOn);
    World w(1);
    rts_environment_c* e = w.environments[0];
    rts_object_c* rock = w.kind("Rock", nullptr, 0, 0.0f);
    rts_object_c* shot = w.kind("Shot", w.red, OBJECT_MISSILE, 0.0f);
    std::mt19937 random(9);
    std::vector<rts_object_c*> live;
    int checks = 0;
    for (int step = 0; step < 6000; ++step) {
        const int what = static_cast<int>(random() % 10);
        if (what < 6 || live.size() < 50) {
            rts_object_c* kind = what % 3 == 0 ? shot : (what % 3 == 1 ? rock : w.soldier[what % 2]);
            const CVector3 at(static_cast<float>(random() % 400), 0.0f, static_cast<float>(random() % 400));
            live.push_back(w.put(kind, at, at));
        } else {
            const std::size_t i = random() % live.size();
            e->remove_object(live[i]);
            live[i]->release();
            live[i] = live.back();
            live.pop_back();
        }
        if (step % 150 != 149)
            continue;
        for (const CVector3& centre : {CVector3(200, 0, 200), CVector3(30, 0, 370), CVector3(390, 0, 10)}) {
            std::vector<const rts_object_c*> walked, indexed, walked_units, indexed_units;
            auto within = [&](const rts_object_c* o) { return (o->get_position() - centre).Length() <= 45.0f; };
            for (const rts_object_c* o = e->get_head(); o != nullptr; o = o->get_next())
                if (within(o))
                    walked.push_back(o);
            for (const rts_object_c* o : e->units())
                if (within(o))
                    walked_units.push_back(o);
            for (const rts_object_c* o : e->objects_near(centre, 45.0f, rts_environment_c::near_order_t::list))
                if (within(o))
                    indexed.push_back(o);
            ASSERT_TRUE(e->last_near_narrowed());
            for (const rts_object_c* o : e->objects_near(centre, 45.0f, rts_environment_c::near_order_t::units))
                if (within(o))
                    indexed_units.push_back(o);
            ASSERT_EQ(indexed, walked) << "step " << step;
            ASSERT_EQ(indexed_units, walked_units) << "step " << step;
            checks += walked.size() > 5 && walked_units.size() > 3 ? 1 : 0;
        }
    }
    EXPECT_GT(checks, 60);
}

// Objects placed between the ticks' updates (a level as it loads, a script's placements, a world step run
// on its own) far from where the grid was laid out: the next search lays it out over them, so that it
// narrows rather than answer from the edge cell that holds them all, and its answers are the walk's.
TEST(SpatialIndexTest, ASearchBeforeTheFirstTickLaysTheGridOutOverTheObjectsPlacedSince)
{
    ModeScope scope(kSpatialIndexChecked);
    World w(1);
    rts_environment_c* e = w.environments[0];
    rts_object_c* rock = w.kind("Rock", nullptr, 0, 0.0f);
    std::vector<rts_object_c*> placed;
    for (int i = 0; i < 400; ++i)
        placed.push_back(
            w.put(rock, CVector3(1000.0f + 24.0f * (i % 20), 0.0f, 2000.0f + 24.0f * (i / 20)), CVector3()));
    const CVector3 centre(1100.0f, 0.0f, 2100.0f);
    std::size_t within = 0;
    for (const rts_object_c* o : e->objects_near(centre, 30.0f, rts_environment_c::near_order_t::list))
        within += (o->get_position() - centre).Length() <= 30.0f ? 1 : 0;
    EXPECT_EQ(within, 6u); // 5.7, twice 20.4 and three times 28.3 away
    for (const rts_object_c* o : placed)
        EXPECT_TRUE(e->spatial_grid().covers(o->get_position())) << o->name.c_str();
}
