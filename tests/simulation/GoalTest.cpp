// Reserved destinations: the overlap test with its margin, the ring search around a taken point, the
// exact flag, re-commanding an object, and a goal list with every candidate taken.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/simulation/SimulationTestSupport.h"
#include "world/volume/SpatialGrid.h"

using namespace brktest;

namespace {

class GoalTest : public ::testing::Test {
protected:
    rts_object_c* object(const char* name, float radius)
    {
        return sim.make(sim.kind(name, "", 0, radius), name, CVector3());
    }
    CVector3 command(rts_object_c* o, const CVector3& at, bool exact = false, const CMatrix3& m = CMatrix3::Identity())
    {
        return world.command_object(R<rts_object_c>(o), at, m, exact);
    }

    SimulationWorld sim;
    rts_simulation_world_c& world = *sim.world;
};

TEST_F(GoalTest, GoalsOverlapWhenTheirDiscsWithTheMarginDo)
{
    const struct {
        float apart;
        bool taken;
    } cases[] = {{0.0f, true}, {19.9f, true}, {20.0f, false}, {35.0f, false}};
    command(object("a", 5.0f), CVector3());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apart);
        float clearance = -1.0f;
        EXPECT_EQ(world.is_destination_taken(CVector3(c.apart, 0, 0), 5.0f, &clearance, true), c.taken);
        EXPECT_FLOAT_EQ(clearance, c.taken ? 20.0f : 0.0f);
    }
}

TEST_F(GoalTest, AFreeDestinationIsReservedUnchangedATakenOneMovesOntoTheRings)
{
    EXPECT_EQ(command(object("a", 5.0f), CVector3(1, 2, 3)), CVector3(1, 2, 3)); // an empty list
    // Taken by two goals: the first candidate lies at the larger clearance toward M (0, 0, -1).
    command(object("b", 8.0f), CVector3(1, 2, 13), true);
    const CMatrix3 turn = CMatrix3::RotationY(1.5707964f);
    const CVector3 got = command(object("c", 5.0f), CVector3(1, 2, 3), false, turn);
    const CVector3 want = CVector3(1, 2, 3) + turn.RotateVector(CVector3(0, 0, -1)) * (8.0f + 10.0f + 5.0f);
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
    EXPECT_EQ(world.goals().GetCount(), 3);
}

TEST_F(GoalTest, TheExactFlagReservesTheDestinationEvenWhereItOverlaps)
{
    command(object("a", 5.0f), CVector3());
    EXPECT_EQ(command(object("b", 5.0f), CVector3(1, 0, 0), true), CVector3(1, 0, 0));
    EXPECT_EQ(world.goals().GetCount(), 2);
}

TEST_F(GoalTest, ReCommandingAnObjectFreesItsOwnGoalFirst)
{
    rts_object_c* a = object("a", 5.0f);
    command(a, CVector3(100, 0, 0));
    EXPECT_EQ(command(a, CVector3(100, 0, 0)), CVector3(100, 0, 0));
    EXPECT_EQ(world.goals().GetCount(), 1);
    world.release_goal(a);
    EXPECT_EQ(world.goals().GetCount(), 0);
    EXPECT_EQ(a->get_behaviour()->get_waypoint(), nullptr);
}

TEST_F(GoalTest, WhenEveryCandidateIsTakenTheLastOneIsReserved)
{
    // The point is taken by one goal (clearance 1 + 10 + 1 = 12); then every candidate of the thirty
    // rings gets a goal of its own, none of which takes the point itself.
    const float s = 0.5773503f;
    const CVector3 directions[14] = {{0, 0, -1}, {-1, 0, 0},   {1, 0, 0},   {0, 1, 0},   {0, -1, 0},
                                     {0, 0, 1},  {s, s, -s},   {-s, -s, s}, {-s, s, -s}, {s, -s, s},
                                     {s, s, s},  {-s, -s, -s}, {-s, s, s},  {s, -s, -s}};
    command(object("taker", 1.0f), CVector3(), true);
    rts_object_c* kind = sim.kind("blocker", "", 0, 1.0f);
    for (int ring = 0; ring < 30; ++ring)
        for (const CVector3& u : directions)
            command(sim.make(kind, "b", CVector3()), u * (static_cast<float>(ring) + 12.0f), true);
    ASSERT_EQ(world.goals().GetCount(), 421);
    const CVector3 got = command(object("small", 1.0f), CVector3());
    const CVector3 want = directions[13] * (29.0f + 12.0f);
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
    EXPECT_EQ(world.goals().GetCount(), 422);
}

} // namespace

// The goals are found through a grid of where they lie: whether a point is taken, and the clearance the
// goals ask, are those of walking every goal, over goals far apart and close, of small and very large
// radii, on both sides of the origin, some re-commanded (their old goal dropped) and some at places that
// are not finite.
TEST_F(GoalTest, TheGoalGridAnswersAsTheWalkOverEveryGoal)
{
    std::mt19937 random(18);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<rts_object_c*> objects;
    for (int i = 0; i < 300; ++i) {
        const float radius = i % 50 == 0 ? uniform(60.0f, 300.0f) : uniform(0.5f, 12.0f);
        objects.push_back(object(("o" + std::to_string(i)).c_str(), radius));
    }
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (round > 0 && random() % 3 != 0)
                continue;
            CVector3 at(uniform(-600.0f, 600.0f), uniform(-5.0f, 5.0f), uniform(-600.0f, 600.0f));
            if (i % 97 == 5)
                at.x = kNaN;
            if (i % 89 == 7)
                at.z = 3e9f;
            command(objects[i], at, true);
        }
    const rts_spatial_index_mode_t saved = rts_spatial_index_mode();
    int taken = 0;
    for (int query = 0; query < 3000; ++query) {
        const CVector3 point(uniform(-700.0f, 700.0f), uniform(-5.0f, 5.0f), uniform(-700.0f, 700.0f));
        const float radius = query % 100 == 0 ? uniform(100.0f, 500.0f) : uniform(0.0f, 20.0f);
        for (const bool want_clearance : {true, false}) {
            float answers[2] = {-1.0f, -1.0f};
            bool took[2] = {};
            for (const rts_spatial_index_mode_t mode : {kSpatialIndexOff, kSpatialIndexOn}) {
                rts_set_spatial_index_mode(mode);
                const int at = mode == kSpatialIndexOn ? 1 : 0;
                took[at] = world.is_destination_taken(point, radius, &answers[at], want_clearance);
            }
            ASSERT_EQ(took[0], took[1]) << "query " << query;
            ASSERT_EQ(std::memcmp(&answers[0], &answers[1], sizeof(float)), 0) << "query " << query;
            taken += took[0] ? 1 : 0;
        }
    }
    rts_set_spatial_index_mode(saved);
    EXPECT_GT(taken, 600);
    EXPECT_LT(taken, 5400);
}
