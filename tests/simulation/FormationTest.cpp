// The formation layouts: every formation's offsets for small and large groups, the formation radius,
// names without regard to letter case, unknown names, the leader choice and the ranking's ties.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "simulation/Formation.h"
#include "simulation/Group.h"
#include "tests/simulation/SimulationTestSupport.h"

using namespace brktest;

namespace {

constexpr float kD = 0.70710678f; // 1 / sqrt 2

// Fixture holding the simulation world and the one group under test; each group_of call replaces
// the group held before, so a test uses only the most recently built group.
class FormationTest : public ::testing::Test {
protected:
    // A group of n members of radius 2 (the first of radius `leader_radius`), laid out on a line along
    // -z, so the first member is the one nearest the destination at +z.
    rts_group_c& group_of(const char* formation, int n, float leader_radius = 2.0f, float follower_radius = 2.0f)
    {
        rts_object_c* leader_kind = sim.kind("leader", formation, 0, leader_radius);
        rts_object_c* kind = sim.kind("unit", formation, 0, follower_radius);
        rts_object_list_t members;
        for (int i = 0; i < n; ++i)
            members.AddElement(R<rts_object_c>(sim.make(i == 0 ? leader_kind : kind, ("m" + std::to_string(i)).c_str(),
                                                        CVector3(0.0f, 0.0f, -5.0f * static_cast<float>(i)))));
        // Reassigning the unique_ptr destroys the previous group, so any earlier reference from
        // group_of no longer refers to a live group.
        group = std::make_unique<rts_group_c>(formation, members, nullptr);
        group->dissolved = true; // nothing bound, nothing to undo
        return *group;
    }
    void arrange(rts_group_c& g)
    {
        // The destination lies at +z, 100 ahead of the first member, which is why that member
        // counts as nearest it; the list passed is empty.
        ArrangeFormation(g, true, false, CVector3(0.0f, 0.0f, 100.0f), rts_object_list_t());
    }
    // Walks `index` links from the head without a bounds check, so index must be below the member
    // count; the result is the formation point that the arrangement stored in that member's
    // behaviour.
    static CVector3 offset(const rts_group_c& g, int index)
    {
        const rts_object_node_t* n = g.members.GetHeadNode();
        for (int i = 0; i < index; ++i)
            n = n->next;
        return *n->element->get_behaviour()->get_formation_point();
    }

    SimulationWorld sim;
    std::unique_ptr<rts_group_c> group;
};

void expect_near(const CVector3& got, const CVector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

// One expected layout: followers' offsets are given as unit offsets times k, in the order members
// were made.
struct layout_case_t {
    const char* formation;
    int n;
    float k;                            // the scale with S = 2 (every follower of radius 2)
    std::vector<CVector3> unit_offsets; // the followers' offsets / K, in member order
};

const float kC = 0.57735027f; // 1 / sqrt 3
// Computed once at static initialisation from kC, before layout_cases runs.
const float kClawInner = std::pow(0.5f * kC, 0.6f);

// Example, X with n = 2: k = 10 + 4 * 1 = 14, so the follower sits at (kD, kD, 0) * 14, about
// (9.9, 9.9, 0), and the formation radius checked below is 2 + 14 = 16.
std::vector<layout_case_t> layout_cases()
{
    // Claw n = 5: M = 2, r' = 1/2, E = (c^P - (c/2)^P, same, c).
    const float claw_e = std::sqrt(2.0f * std::pow(std::pow(kC, 0.6f) - kClawInner, 2.0f) + kC * kC);
    return {
        {"X", 2, 10.0f + 4.0f * 1.0f, {{kD, kD, 0}}},
        {"X",
         5,
         10.0f + 4.0f * 2.0f,
         {{0.5f * kD, 0.5f * kD, 0},
          {0.5f * kD, -0.5f * kD, 0},
          {-0.5f * kD, -0.5f * kD, 0},
          {-0.5f * kD, 0.5f * kD, 0}}},
        {"Delta", 2, 10.0f + 4.0f, {{kD, 0, -kD}}},
        {"Delta", 4, 10.0f + 4.0f * 2.0f, {{0.5f * kD, 0, -0.5f * kD}, {-0.5f * kD, 0, -0.5f * kD}, {kD, 0, -kD}}},
        {"Wall", 2, 10.0f + 4.0f, {{-1, 1, 0}}},
        {"Claw",
         5,
         10.0f + 4.0f / claw_e,
         {{kClawInner, kClawInner, kC},
          {kClawInner, -kClawInner, kC},
          {-kClawInner, -kClawInner, kC},
          {-kClawInner, kClawInner, kC}}},
    };
}

TEST_F(FormationTest, ShapedLayoutsPlaceTheFollowersAroundTheLeader)
{
    for (const layout_case_t& c : layout_cases()) {
        SCOPED_TRACE(std::string(c.formation) + " n=" + std::to_string(c.n));
        rts_group_c& g = group_of(c.formation, c.n);
        arrange(g);
        // The leader must be the first member made, since it stands at z = 0 and the rest trail
        // along -z.
        ASSERT_EQ(g.leader.Get(), g.members.GetHeadElement().Get()); // nearest the destination
        expect_near(offset(g, 0), CVector3{});
        for (int i = 1; i < c.n; ++i) {
            SCOPED_TRACE(i);
            expect_near(offset(g, i), c.unit_offsets[static_cast<std::size_t>(i - 1)] * c.k);
        }
        // The formation radius is the follower radius 2 plus the layout's scale k.
        EXPECT_NEAR(g.formation_radius, 2.0f + c.k, 1e-3f);
    }
}

// Nine followers: the first eight fill the inner ring at k / 2 = 9, starting at the top left, and
// the ninth opens the next ring at (-18, 18, 0).
TEST_F(FormationTest, ALargeWallFillsItsInnerRingThenTheNextRingsFirstCell)
{
    rts_group_c& g = group_of("Wall", 10);
    arrange(g);
    const float k = 10.0f + 4.0f / 0.5f; // W = 5, g = 0.5
    const CVector3 ring1[8] = {{-1, 1, 0}, {0, 1, 0},  {1, 1, 0},   {1, 0, 0},
                               {1, -1, 0}, {0, -1, 0}, {-1, -1, 0}, {-1, 0, 0}};
    for (int i = 0; i < 8; ++i)
        expect_near(offset(g, i + 1), ring1[i] * (k * 0.5f));
    expect_near(offset(g, 9), CVector3(-2, 2, 0) * (k * 0.5f));
}

// Whatever the formation, a single member leads and the formation radius is its own radius, 7
// here; the point (9, 9, 9) is preset so that the check can tell whether the arrangement wrote an
// offset.
TEST_F(FormationTest, ALoneMemberLeadsWithItsOwnRadiusInEveryFormation)
{
    for (const char* f : {"Single", "Claw", "X", "Delta", "Wall", "Sphere"}) {
        SCOPED_TRACE(f);
        rts_group_c& g = group_of(f, 1, 7.0f);
        g.members.GetHeadElement()->get_behaviour()->set_formation_point(CVector3(9, 9, 9));
        arrange(g);
        EXPECT_EQ(g.leader.Get(), g.members.GetHeadElement().Get());
        EXPECT_FLOAT_EQ(g.formation_radius, 7.0f);
        if (std::string(f) != "Single")
            expect_near(offset(g, 0), CVector3{});
        else
            expect_near(offset(g, 0), CVector3(9, 9, 9)); // "Single" writes no offset
    }
}

TEST_F(FormationTest, SphereTakesPolesThenRings)
{
    {
        rts_group_c& g = group_of("Sphere", 2, 3.0f);
        arrange(g);
        // With leader radius 3: k = 10 + 2 + 3 = 15, the follower goes to (0, 15, 0) and the
        // radius to 17.
        const float k = 10.0f + 2.0f + 3.0f; // Q0 = S + the leader's radius
        expect_near(offset(g, 1), CVector3(0, k, 0));
        EXPECT_NEAR(g.formation_radius, 2.0f + k, 1e-4f);
    }
    {
        // Three followers land on (0, 15, 0), (0, -15, 0) and (0, 0, 15), but in an order set by
        // the members' positions, so the places are counted rather than matched by index.
        rts_group_c& g = group_of("Sphere", 4, 3.0f);
        arrange(g);
        const float k = 15.0f;
        // Each place goes to the remaining member nearest its world point: the poles, then (0, 0, K).
        std::vector<CVector3> places;
        for (int i = 1; i < 4; ++i)
            places.push_back(offset(g, i));
        int poles = 0;
        int ring = 0;
        for (const CVector3& p : places) {
            if (std::fabs(std::fabs(p.y) - k) < 1e-3f && std::fabs(p.x) < 1e-3f && std::fabs(p.z) < 1e-3f)
                ++poles;
            if (std::fabs(p.z - k) < 1e-3f && std::fabs(p.x) < 1e-3f && std::fabs(p.y) < 1e-3f)
                ++ring;
        }
        EXPECT_EQ(poles, 2);
        EXPECT_EQ(ring, 1);
    }
}

TEST_F(FormationTest, SphereIsLedByTheFirstMemberOfHighestPriority)
{
    rts_object_c* low = sim.kind("low", "Sphere", 0, 2.0f, nullptr, 1.0f);
    rts_object_c* high = sim.kind("high", "Sphere", 0, 2.0f, nullptr, 5.0f);
    // The mixed-case name still selects "Sphere"; "b" and "c" share the higher priority 5, and "b"
    // wins because it comes first in the list.
    rts_group_c g("sPhErE",
                  list_of({sim.make(low, "a", CVector3()), sim.make(high, "b", CVector3(1, 0, 0)),
                           sim.make(high, "c", CVector3(2, 0, 0))}),
                  nullptr);
    g.dissolved = true;
    arrange(g);
    EXPECT_EQ(std::string(g.leader->name.c_str()), "b");
}

TEST_F(FormationTest, NamesMatchInAnyLetterCaseAndUnknownNamesChangeNothing)
{
    for (const char* f : {"x", "X", "delta", "DELTA", "wALL"}) {
        SCOPED_TRACE(f);
        rts_group_c& g = group_of(f, 3);
        arrange(g);
        EXPECT_TRUE(g.leader);
        EXPECT_GT(g.formation_radius, 10.0f);
    }
    // An unknown formation leaves the group with no leader, and the radius preset to 1.5 stays
    // untouched.
    rts_group_c& g = group_of("Wedge", 3);
    g.formation_radius = 1.5f;
    arrange(g);
    EXPECT_FALSE(g.leader);
    EXPECT_FLOAT_EQ(g.formation_radius, 1.5f);
}

TEST_F(FormationTest, RankingTiesGoToTheEarlierEntryAndPriorityDecidesOnTheSpot)
{
    rts_object_c* plain = sim.kind("plain");
    rts_object_c* a = sim.make(plain, "a", CVector3(10, 0, 0));
    rts_object_c* b = sim.make(plain, "b", CVector3(-10, 0, 0));
    // a and b are both 10 from the origin, so the tie goes to whichever is listed first; a list of
    // one returns its only entry even when the point is 500 away.
    EXPECT_EQ(rts_operation_c::rank_objects(list_of({a, b}), CVector3()).Get(), a);
    EXPECT_EQ(rts_operation_c::rank_objects(list_of({b, a}), CVector3()).Get(), b);
    EXPECT_EQ(rts_operation_c::rank_objects(list_of({b}), CVector3(500, 0, 0)).Get(), b);

    // All on the point: F = 0, the priority term alone decides (weights of the side).
    rts_species_c side("Side");
    side.distance_attack_weight = 1.0f;
    side.priority_attack_weight = 1.0f;
    rts_object_c* weak = sim.kind("weak", "", 0, 2.0f, &side, 1.0f);
    rts_object_c* strong = sim.kind("strong", "", 0, 2.0f, &side, 0.5f);
    rts_object_c* w = sim.make(weak, "w", CVector3());
    rts_object_c* s = sim.make(strong, "s", CVector3());
    // Both stand on the point, so only priority differs, and here "s" with 0.5 ranks above "w"
    // with 1.0.
    EXPECT_EQ(rts_operation_c::rank_objects(list_of({w, s}), CVector3()).Get(), s);
}

} // namespace
