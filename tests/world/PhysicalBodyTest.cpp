// The physical body: arrival, facing, the mode rule of the goal point, the upright and settle tests, the
// setters that recompute, the keyword mapping and spacing, steering past neighbours through a double of
// the surroundings, the rest point, and free movement that arrives and rests from random starts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "world/body/BodyMath.h"
#include "world/body/BodySettings.h"
#include "world/body/BodySteering.h"
#include "world/body/BodySurroundings.h"
#include "world/body/PhysicalBody.h"

namespace {

constexpr float kDt = 0.05f;

// The surroundings of one object: a list of neighbours and a log of reserved goals (the reservation
// answers the destination unchanged, or moved by `shift`).
class FakeSurroundings : public rts_body_surroundings_i {
public:
    CVector3 position;
    float radius = 5.0f;
    float group_spacing = 0.0f;
    std::vector<rts_body_neighbour_t> neighbours;
    std::vector<CVector3> commands;
    std::vector<bool> exact; // each command's exact flag
    CVector3 shift;

    CVector3 get_object_position() const override { return position; }
    float get_object_radius() const override { return radius; }
    float get_group_spacing() const override { return group_spacing; }
    std::size_t get_neighbour_count() const override { return neighbours.size(); }
    rts_body_neighbour_t get_neighbour(std::size_t index) const override { return neighbours[index]; }
    CVector3 command_goal(const CVector3& destination, bool exact) override
    {
        commands.push_back(destination);
        this->exact.push_back(exact);
        return exact ? destination : destination + shift;
    }
};

// A body with the motion of a typical unit.
rts_physical_object_c UnitBody()
{
    rts_physical_object_c body;
    rts_body_settings_t settings;
    settings.linear_velocity = 30.0f;
    settings.linear_acceleration = 15.0f;
    settings.angular_velocity = 90.0f;
    settings.angular_acceleration = 180.0f;
    rts_apply_body_settings(body, settings);
    return body;
}

void Tick(rts_physical_object_c& body, float& time, rts_body_surroundings_i* around = nullptr)
{
    time += kDt;
    body.advance(time, kDt, around, 0);
}

TEST(PhysicalBody, ArrivesWithinFiveButNotBeyond)
{
    rts_physical_object_c body;
    body.set_position(CVector3(0.0f, 0.0f, 0.0f));
    body.set_goal_point(CVector3(3.0f, 4.0f, 0.0f)); // exactly 5.0 away
    EXPECT_TRUE(body.has_arrived());
    body.set_goal_point(CVector3(5.0001f, 0.0f, 0.0f));
    EXPECT_FALSE(body.has_arrived());
    EXPECT_TRUE(body.has_arrived_at(CVector3(0.0f, -5.0f, 0.0f)));
    EXPECT_FALSE(body.has_arrived_at(CVector3(0.0f, 0.0f, 5.0001f)));
    // Within reach but still moving: not there yet.
    body.set_goal_point(CVector3(1.0f, 0.0f, 0.0f));
    body.set_speed(0.5f);
    EXPECT_FALSE(body.has_arrived());
}

TEST(PhysicalBody, ArrivalByMode)
{
    struct Case {
        const char* name;
        void (rts_physical_object_c::*enter)();
        bool arrived_flag;
        bool moving;
        bool expected;
    };
    auto turn = [](rts_physical_object_c& b) { b.turn_to(CVector3(1, 0, 0)); };
    (void)turn;
    const Case cases[] = {
        {"hold, still", &rts_physical_object_c::hold, false, false, true},
        {"hold, moving", &rts_physical_object_c::hold, false, true, false},
        {"hold, moving, arrived flag", &rts_physical_object_c::hold, true, true, true},
    };
    for (const Case& c : cases) {
        rts_physical_object_c body;
        (body.*c.enter)();
        body.get_controller().arrived_flag = c.arrived_flag;
        body.set_speed(c.moving ? 1.0f : 0.0f);
        EXPECT_EQ(body.has_arrived(), c.expected) << c.name;
    }
    rts_physical_object_c body;
    body.turn_to(CVector3(1, 0, 0));
    EXPECT_TRUE(body.has_arrived());
    body.set_velocity(CVector3(0.2f, 0, 0));
    EXPECT_FALSE(body.has_arrived());
    body.get_controller().arrived_flag = 1;
    EXPECT_TRUE(body.has_arrived());
    body.turn_to_with_rate(CVector3(1, 0, 0), 2.0f); // mode 1 never counts as arrived
    EXPECT_FALSE(body.has_arrived());
    body.start_drifting(1.0f, 10.0f);
    EXPECT_FALSE(body.has_arrived());
}

TEST(PhysicalBody, FacingNeedsADotAboveTheThreshold)
{
    // Aim (heading 0, pitch 0) is (0, 0, 1); the body's heading h gives a dot of cos h. Find the heading
    // whose dot is exactly the threshold, then the next one up.
    rts_physical_object_c body;
    body.turn_to(CVector3(0.0f, 0.0f, 1.0f));
    auto dotAt = [](float heading) {
        CVector3 d = rts_direction_of_angles(CVector3(heading, 0.0f, 0.0f));
        rts_normalize(d);
        return d.Dot(CVector3(0.0f, 0.0f, 1.0f));
    };
    float heading = std::acos(rts_physical_object_c::kFacingDot);
    for (int i = 0; i < 2000 && dotAt(heading) != rts_physical_object_c::kFacingDot; ++i)
        heading = std::nextafter(heading, dotAt(heading) > rts_physical_object_c::kFacingDot ? 1.0f : 0.0f);
    ASSERT_EQ(dotAt(heading), rts_physical_object_c::kFacingDot) << "no heading gives the threshold exactly";
    body.set_angles(CVector3(heading, 0.0f, 0.0f));
    EXPECT_FALSE(body.is_facing_goal());
    while (dotAt(heading) <= rts_physical_object_c::kFacingDot)
        heading = std::nextafter(heading, 0.0f);
    body.set_angles(CVector3(heading, 0.0f, 0.0f));
    EXPECT_TRUE(body.is_facing_goal());
    body.set_angles(CVector3(kRtsTwoPi - 0.1f, 0.0f, 0.0f)); // the other side, well within
    EXPECT_TRUE(body.is_facing_goal());
}

TEST(PhysicalBody, GoalPointOnlyInFreeMovement)
{
    rts_physical_object_c body;
    body.set_position(CVector3(1, 2, 3));
    body.set_goal_point(CVector3(7, 8, 9));
    EXPECT_EQ(body.get_goal_point(), CVector3(7, 8, 9));
    EXPECT_EQ(body.get_controller().goal_point_copy, CVector3(7, 8, 9));
    body.hold();
    EXPECT_EQ(body.get_goal_point(), CVector3(1, 2, 3));
    body.free_turning();
    EXPECT_EQ(body.get_goal_point(), CVector3(7, 8, 9));
}

TEST(PhysicalBody, SettersThatRecompute)
{
    rts_physical_object_c body;
    EXPECT_EQ(body.get_upright_default(), 0);
    body.set_deceleration(2.0f);
    body.set_speed_limit(30.0f);
    EXPECT_EQ(body.get_controller().target_speed, 30.0f);
    EXPECT_EQ(body.get_controller().speed_limit, 30.0f);
    EXPECT_EQ(body.get_spacing_factor(), 30.0f);
    EXPECT_FLOAT_EQ(body.get_controller().stopping_distance, 30.0f);
    body.set_deceleration(0.000009f);
    EXPECT_FLOAT_EQ(body.get_controller().stopping_distance, 0.001f);
    EXPECT_FLOAT_EQ(body.get_stopping_distance(), 0.001f);
    EXPECT_FLOAT_EQ(body.get_effective_stopping_distance(), 0.001f);

    body.set_roll(0.3f);
    EXPECT_EQ(body.get_roll(), 0.3f);
    EXPECT_EQ(body.get_controller().lean_angle, 0.3f);

    body.set_spin_rate(0.5f);
    EXPECT_EQ(body.get_controller().spin_flag, 1);
    body.set_spin_rate(0.0f);
    EXPECT_EQ(body.get_controller().spin_flag, 0);
    body.set_spin_rate(-0.1f);
    EXPECT_EQ(body.get_controller().spin_flag, 1);

    body.set_level_target(0, 1.0f);
    EXPECT_EQ(body.get_controller().level_value, 0.0f);
    body.set_level_target(1, 1.0f);
    EXPECT_EQ(body.get_controller().level_switch_2, 1);
    EXPECT_EQ(body.get_controller().level_value, 1.0f);

    body.begin_burst(2.0f, 3.0f);
    EXPECT_TRUE(body.is_burst_running());
    EXPECT_EQ(body.get_controller().burst_stop_requested, 0);
    body.stop_burst();
    EXPECT_EQ(body.get_controller().burst_stop_requested, 1);
}

TEST(PhysicalBody, SetUprightChangesOnlyOnADifferentValue)
{
    rts_physical_object_c body;
    body.get_controller().arrived_flag = 1;
    body.get_controller().roll_rate = 0.5f;
    body.set_upright(0); // the value it holds
    EXPECT_EQ(body.get_controller().arrived_flag, 1);
    EXPECT_EQ(body.get_roll_rate(), 0.5f);
    body.set_upright(1);
    EXPECT_EQ(body.get_upright(), 1);
    EXPECT_EQ(body.get_controller().arrived_flag, 0);
    EXPECT_EQ(body.get_roll_rate(), 0.0f);
}

TEST(PhysicalBody, StoppedOnlyWhenBothLimitsAreExactlyZero)
{
    struct Case {
        float speed_limit, acceleration;
        bool stopped;
    };
    const Case cases[] = {{0.0f, 0.0f, true}, {-0.0f, 0.0f, true}, {1e-30f, 0.0f, false}, {0.0f, 1e-30f, false}};
    for (const Case& c : cases) {
        rts_physical_object_c body;
        body.set_speed_limit(c.speed_limit);
        body.set_acceleration(c.acceleration);
        EXPECT_EQ(body.is_stopped(), c.stopped) << c.speed_limit << " " << c.acceleration;
    }
}

TEST(PhysicalBody, UprightAndSettled)
{
    rts_physical_object_c body;
    body.set_angles(CVector3(1.0f, 0.5f, 0.0f)); // pitched
    EXPECT_TRUE(body.is_upright());              // not upright-kept: always upright
    EXPECT_TRUE(body.is_settled());
    body.set_upright(1);
    EXPECT_FALSE(body.is_upright());
    EXPECT_FALSE(body.is_settled());
    body.set_angles(CVector3(1.0f, 0.009f, 0.0f));
    EXPECT_TRUE(body.is_upright());
    EXPECT_TRUE(body.is_settled());
    body.set_level_target(1, 0.5f);
    body.set_roll(0.5f + 0.006f);
    EXPECT_TRUE(body.is_settled());
    body.set_roll(0.5f + 0.0065f);
    EXPECT_FALSE(body.is_settled());
    body.set_roll(0.5f);
    body.get_controller().roll_rate = 0.1f;
    EXPECT_FALSE(body.is_settled());
    body.get_controller().roll_rate = 0.0f;
    // Standing up: settled while the direction is near straight up.
    body.set_level_switch(1);
    EXPECT_FALSE(body.is_settled());
    body.set_direction(CVector3(0.0f, 1.0f, 0.05f));
    EXPECT_TRUE(body.is_settled());
    body.get_controller().arrived_flag = 1;
    EXPECT_FALSE(body.is_settled());
}

TEST(PhysicalBody, WouldSettleTestsWithTheDefaultAndRestoresTheFlag)
{
    rts_physical_object_c body;
    body.set_angles(CVector3(0.0f, 0.5f, 0.0f)); // pitched, at its goal, still
    body.set_upright(1);
    EXPECT_FALSE(body.would_settle() && body.is_settled());
    body.set_upright_default(0);
    EXPECT_TRUE(body.would_settle());
    EXPECT_EQ(body.get_upright(), 1);
    body.set_upright_default(1);
    EXPECT_FALSE(body.would_settle());
}

TEST(PhysicalBody, SetDirectionWritesAnglesAndTheirCopy)
{
    rts_physical_object_c body;
    body.set_direction(CVector3(-1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(body.get_angles().x, 3.0f * kRtsPi / 2.0f);
    EXPECT_EQ(body.get_angles().y, 0.0f);
    EXPECT_EQ(body.get_controller().angles_copy, body.get_angles());
    EXPECT_NEAR(body.get_direction().x, -1.0f, 1e-6f);
    body.set_speed(4.0f);
    EXPECT_NEAR(body.get_velocity().x, -4.0f, 1e-5f);
}

TEST(PhysicalBody, LevelPointIsWhereBrakingEnds)
{
    rts_physical_object_c body = UnitBody();
    body.set_position(CVector3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(body.get_level_point(), CVector3(10.0f, 0.0f, 0.0f)); // at rest
    body.set_direction(CVector3(0.0f, 0.0f, 1.0f));
    body.set_speed(30.0f);
    const CVector3 ahead = body.get_level_point();
    EXPECT_NEAR(ahead.z, 30.0f * 30.0f / (2.0f * 15.0f), 1e-3f);
    EXPECT_NEAR(ahead.x, 10.0f, 1e-4f);
    // A heading rate turns the rest point to that side.
    body.set_velocity(CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_GT(body.get_level_point().x, 10.0f);
}

TEST(BodySettings, EachKeywordFeedsItsField)
{
    rts_body_settings_t s;
    s.linear_velocity = 40.0f;
    s.linear_acceleration = 12.0f;
    s.angular_velocity = 90.0f;
    s.angular_acceleration = 45.0f;
    s.spin = -180.0f;
    s.inertia_factor = 0.25f;
    s.maneuverable = true;
    s.upright = true;
    s.avoidance = true;
    const rts_body_limits_t limits = rts_body_limits_from_settings(s);
    EXPECT_EQ(limits.speed_limit, 40.0f);
    EXPECT_EQ(limits.acceleration, 12.0f);
    EXPECT_FLOAT_EQ(limits.deceleration, kRtsPi / 2.0f);
    EXPECT_FLOAT_EQ(limits.turning_acceleration, kRtsPi / 4.0f);
    EXPECT_FLOAT_EQ(limits.spin_rate, -kRtsPi);
    EXPECT_EQ(limits.lean_limit, 0.25f);
    EXPECT_EQ(limits.upright_flag, 1);
    EXPECT_EQ(limits.level_switch, 1);
    EXPECT_EQ(limits.steering_enabled, 1);

    rts_physical_object_c body;
    rts_apply_body_settings(body, s);
    EXPECT_EQ(body.get_spacing_factor(), 40.0f); // the class's linear speed
    EXPECT_EQ(body.get_acceleration(), 12.0f);
    EXPECT_FLOAT_EQ(body.get_deceleration(), kRtsPi / 2.0f);
    EXPECT_FLOAT_EQ(body.get_turning_acceleration(), kRtsPi / 4.0f);
    EXPECT_EQ(body.get_lean_limit(), 0.25f);
    EXPECT_EQ(body.get_controller().spin_flag, 1);
    EXPECT_EQ(body.get_upright(), 1);
    EXPECT_EQ(body.get_upright_default(), 1);
    EXPECT_EQ(body.get_controller().level_switch_1, 1);
    EXPECT_EQ(body.get_steering_enabled(), 1);
    // The turning diameter: 2 x LinearVelocity / AngularVelocity in radians.
    EXPECT_FLOAT_EQ(body.get_stopping_distance(), 2.0f * 40.0f / (kRtsPi / 2.0f));
}

TEST(BodySettings, SpacingIsRootOfPiOverDecelerationTimesAcceleration)
{
    rts_body_settings_t s;
    s.linear_velocity = 40.0f;
    s.linear_acceleration = 12.0f;
    s.angular_velocity = 90.0f;
    rts_physical_object_c body;
    rts_apply_body_settings(body, s);
    EXPECT_FLOAT_EQ(rts_spacing_distance(body, 0.0f), std::sqrt(kRtsPi / (kRtsPi / 2.0f)) * 12.0f + 10.0f);
    EXPECT_FLOAT_EQ(rts_spacing_distance(body, 7.5f), std::sqrt(2.0f) * 12.0f + 17.5f);
    // No deceleration, or a negative one: no square-root term (not infinity, not NaN).
    for (float deceleration : {0.0f, -1.0f}) {
        body.set_deceleration(deceleration);
        EXPECT_EQ(rts_spacing_distance(body, 0.0f), 10.0f) << deceleration;
    }
}

TEST(PhysicalBody, CloneIsAnIndependentCopy)
{
    rts_physical_object_c prototype = UnitBody();
    prototype.set_goal_point(CVector3(100, 0, 0));
    prototype.set_flag_6(1);
    rts_physical_object_c clone(prototype);
    EXPECT_EQ(clone.get_goal_point(), CVector3(100, 0, 0));
    EXPECT_EQ(clone.get_flag_6(), 1);
    EXPECT_EQ(clone.get_spacing_factor(), 30.0f);
    float time = 0.0f;
    for (int i = 0; i < 20; ++i)
        Tick(clone, time);
    EXPECT_NE(clone.get_position(), prototype.get_position());
    EXPECT_EQ(prototype.get_position(), CVector3());
}

TEST(PhysicalBody, SteeringTakesAFreeWayPastABlockingNeighbour)
{
    rts_physical_object_c body = UnitBody();
    body.set_steering_enabled(1);
    body.set_goal_point(CVector3(0.0f, 0.0f, 200.0f));
    FakeSurroundings around;
    around.shift.set(0.0f, 0.0f, 1.0f);
    // Nobody around: the straight way is free and the goal stays.
    float time = 0.0f;
    Tick(body, time, &around);
    EXPECT_TRUE(around.commands.empty());
    // A neighbour right ahead within the spacing blocks the straight way.
    body = UnitBody();
    body.set_steering_enabled(1);
    body.set_goal_point(CVector3(0.0f, 0.0f, 200.0f));
    around.neighbours.push_back({CVector3(0.0f, 0.0f, 20.0f), 5.0f, false});
    time = 0.0f;
    Tick(body, time, &around);
    ASSERT_EQ(around.commands.size(), 1u);
    const CVector3 sent = around.commands[0];
    EXPECT_NEAR(sent.Length(), 200.0f, 1e-2f); // as far as the goal was
    CVector3 way = sent;
    way.Normalize();
    // The first ring (20 degrees) still grazes the sphere of both radii (20 sin 20 < 10); the second passes.
    EXPECT_NEAR(std::acos(way.z), 40.0f * 0.017453292f, 1e-4f);
    EXPECT_EQ(rts_ray_stretch_in_sphere(CVector3(), way, CVector3(0, 0, 20), 10.0f), 0.0f);
    // The point is reserved exactly where the free way leads: a place searched clear of the other
    // reservations could lie off the free way, far aside, and send the body to and fro round its goal.
    ASSERT_EQ(around.exact.size(), 1u);
    EXPECT_TRUE(around.exact[0]);
    EXPECT_EQ(body.get_goal_point(), sent);
}

// A body sent round a neighbour keeps the goal it was ordered to: it heads there again (reserved exactly
// where it was) once its straight way is free or it has reached the point it was sent to; a goal set
// from outside ends the detour, a goal reported by another machine of the session keeps it.
TEST(PhysicalBody, ADetouredBodyGoesOnToItsOrderedGoal)
{
    const CVector3 ordered(0.0f, 0.0f, 200.0f);
    const CVector3 elsewhere(50.0f, 0.0f, 100.0f);
    enum class end_t { way_clears, detour_reached, new_goal, reported_goal };
    struct row_t {
        const char* what;
        end_t end;
        CVector3 expected;
    };
    const row_t rows[] = {
        {"the way clears", end_t::way_clears, ordered},
        {"the detour's point is reached", end_t::detour_reached, ordered},
        {"a new goal from outside", end_t::new_goal, elsewhere},
        {"the goal reported by the other machine", end_t::reported_goal, ordered},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        rts_physical_object_c body = UnitBody();
        body.set_steering_enabled(1);
        body.set_goal_point(ordered);
        FakeSurroundings around;
        around.shift.set(0.0f, 0.0f, 1.0f);
        around.neighbours.push_back({CVector3(0.0f, 0.0f, 20.0f), 5.0f, false});
        float time = 0.0f;
        Tick(body, time, &around);
        ASSERT_EQ(around.commands.size(), 1u); // sent round the neighbour, to a point reserved exactly
        EXPECT_TRUE(around.exact[0]);
        const CVector3 detour = body.get_goal_point();
        ASSERT_GT((detour - ordered).Length(), 100.0f);
        // Still blocked: the body keeps its detour and looks for its way to the ordered goal.
        Tick(body, time, &around);
        EXPECT_EQ(around.commands.back(), detour);
        // On its way round, the body has not arrived, wherever it stands.
        EXPECT_FALSE(body.has_arrived());
        switch (row.end) {
        case end_t::way_clears: around.neighbours.clear(); break;
        case end_t::detour_reached:
            // It stands still at the detour's point.
            body.set_position(detour);
            body.set_speed(0.0f);
            body.set_velocity(CVector3());
            around.position = detour;
            around.neighbours.clear();
            ASSERT_TRUE(body.has_arrived_at(detour));
            // It has not arrived: the point it stands at is not the one it was ordered to (a harvester
            // sent round another would otherwise start harvesting there, out of its source's reach).
            EXPECT_FALSE(body.has_arrived());
            break;
        case end_t::new_goal:
            body.set_goal_point(elsewhere);
            around.neighbours.clear();
            break;
        case end_t::reported_goal:
            body.restore_goal_point(detour);
            around.neighbours.clear();
            break;
        }
        const std::size_t before = around.commands.size();
        Tick(body, time, &around);
        EXPECT_EQ(body.get_goal_point(), row.expected);
        if (row.expected == ordered) {
            ASSERT_EQ(around.commands.size(), before + 1);
            EXPECT_EQ(around.commands.back(), ordered);
            EXPECT_TRUE(around.exact.back());
        } else {
            EXPECT_EQ(around.commands.size(), before);
        }
    }
}

TEST(PhysicalBody, SteeringIgnoresFarNeighboursAndArrivedBodies)
{
    FakeSurroundings around;
    // A neighbour in the way but farther than the spacing distance.
    rts_physical_object_c body = UnitBody();
    body.set_steering_enabled(1);
    body.set_goal_point(CVector3(0.0f, 0.0f, 2000.0f));
    const float spacing = rts_spacing_distance(body, 0.0f);
    around.neighbours.push_back({CVector3(0.0f, 0.0f, spacing + 10.0f + 1.0f), 5.0f, false});
    float time = 0.0f;
    Tick(body, time, &around);
    EXPECT_TRUE(around.commands.empty());
    // Steering switched off, or a body already there: no search.
    around.neighbours[0].position.set(0.0f, 0.0f, 20.0f);
    body.set_steering_enabled(0);
    Tick(body, time, &around);
    EXPECT_TRUE(around.commands.empty());
    rts_physical_object_c there = UnitBody();
    there.set_steering_enabled(1);
    Tick(there, time, &around);
    EXPECT_TRUE(around.commands.empty());
}

TEST(BodySteering, CandidatesAndBlockedFractions)
{
    const CVector3 straight(0.0f, 0.0f, 1.0f);
    for (int i = 0; i < kRtsWayCandidates; ++i) {
        float angle = -1.0f;
        const CVector3 c = rts_way_candidate(straight, i, &angle);
        EXPECT_NEAR(c.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(std::acos(std::fmin(1.0f, c.Dot(straight))), angle, 1e-3f) << i;
        EXPECT_FLOAT_EQ(angle, i == 0 ? 0.0f : ((i - 1) / 8 + 1) * 20.0f * 0.017453292f);
    }
    // Through the middle of a sphere of radius 10 at 50: 20 units; from inside: to the far side.
    EXPECT_NEAR(rts_ray_stretch_in_sphere(CVector3(), straight, CVector3(0, 0, 50), 10.0f), 20.0f, 1e-4f);
    EXPECT_NEAR(rts_ray_stretch_in_sphere(CVector3(0, 0, 45), straight, CVector3(0, 0, 50), 10.0f), 15.0f, 1e-4f);
    EXPECT_EQ(rts_ray_stretch_in_sphere(CVector3(0, 0, 70), straight, CVector3(0, 0, 50), 10.0f), 0.0f);
    EXPECT_EQ(rts_ray_stretch_in_sphere(CVector3(), straight, CVector3(0, 30, 50), 10.0f), 0.0f);

    FakeSurroundings around;
    around.neighbours.push_back({CVector3(0, 0, 50), 5.0f, false});
    const rts_way_t blocked = rts_find_way(rts_way_scope(CVector3(), 5.0f, CVector3(0, 0, 100), 100.0f), around, false);
    EXPECT_NEAR(blocked.straight_blocked, 0.2f, 1e-4f);
    EXPECT_TRUE(blocked.free());
    EXPECT_GT(blocked.angle, 0.0f);
    // The same neighbour in the object's own group is no obstacle to a follower.
    around.neighbours[0].same_group = true;
    const rts_way_t follower = rts_find_way(rts_way_scope(CVector3(), 5.0f, CVector3(0, 0, 100), 100.0f), around, true);
    EXPECT_EQ(follower.straight_blocked, 0.0f);
    EXPECT_EQ(follower.angle, 0.0f);
    // A goal against the neighbour (within both radii of its centre) is reached through it, not round it:
    // a harvester goes to where its work point meets its source's.
    around.neighbours[0].same_group = false;
    for (const CVector3 goal : {CVector3(0, 0, 46), CVector3(0, 0, 50), CVector3(0, 9, 50)}) {
        const rts_way_t into = rts_find_way(rts_way_scope(CVector3(), 5.0f, goal, 100.0f), around, false);
        EXPECT_EQ(into.straight_blocked, 0.0f) << goal.y << " " << goal.z;
        EXPECT_EQ(into.angle, 0.0f);
    }
    // Just outside both radii, the neighbour blocks again.
    EXPECT_GT(rts_find_way(rts_way_scope(CVector3(), 5.0f, CVector3(0, 0, 39), 100.0f), around, false).straight_blocked,
              0.0f);
}

// The sums of the way search leave out only rays a sphere misses: bit for bit the sums of testing every
// candidate's ray against every neighbour that counts, in order, over random crowds and over spheres
// that just touch, just miss or just cut a candidate's ray, at the edge of the candidates' cone, around
// the origin and holding it, far away, and not finite.
TEST(BodySteering, TheSumsAreTheSumsOfTestingEveryRayBitForBit)
{
    std::mt19937 random(72);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto unit = [&] {
        CVector3 v(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        return v * (1.0f / v.Length());
    };
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    int scenes = 0;
    for (int scene = 0; scene < 400; ++scene) {
        const float scale = scene % 40 == 0 ? 1e4f : 1.0f;
        const CVector3 position(uniform(-100, 100) * scale, uniform(-3, 3), uniform(-100, 100) * scale);
        const float radius = uniform(0.5f, 6.0f);
        CVector3 way = scene % 50 == 1 ? CVector3(1e-20f, 0.0f, 0.0f) : unit() * uniform(1.0f, 300.0f);
        if (scene % 3 == 0)
            way.y *= 0.05f; // mostly on the ground, as units move
        const CVector3 goal = position + way;
        const float spacing = uniform(5.0f, 80.0f);
        const rts_way_scope_t scope = rts_way_scope(position, radius, goal, spacing);
        if (!(scope.distance > 0.0f))
            continue;
        const CVector3& straight = scope.straight;
        CVector3 candidates[kRtsWayCandidates];
        for (int i = 0; i < kRtsWayCandidates; ++i)
            candidates[i] = rts_way_candidate(straight, i);
        // The rings made as the sums need them: the straight candidate, then ring 2 before ring 1.
        rts_way_candidates_c made(straight);
        for (const int i : {0, 9, 16, 1, 24})
            ASSERT_EQ(std::memcmp(&made.get(i), &candidates[i], sizeof(CVector3)), 0) << "candidate " << i;
        FakeSurroundings around;
        for (int n = 0; n < 120; ++n) {
            rts_body_neighbour_t other;
            other.radius = uniform(0.25f, 8.0f);
            other.same_group = n % 11 == 0;
            const float combined = radius + other.radius;
            switch (n % 8) {
            case 0:
            case 1: // anywhere about
                other.position = position + unit() * uniform(0.0f, spacing + 2.0f * combined);
                break;
            case 2:
            case 3: { // touching a candidate's ray, give or take a little
                const CVector3 d = candidates[random() % kRtsWayCandidates];
                CVector3 side = d.Cross(unit());
                side = side * (1.0f / side.Length());
                const float miss[] = {-1e-2f, -1e-4f, -1e-6f, 0.0f, 1e-6f, 1e-4f, 1e-2f};
                other.position =
                    position + d * uniform(0.0f, spacing) + side * (combined * (1.0f + miss[random() % 7]));
                break;
            }
            case 4: { // at the edge of the cone of candidates, beyond the last ring
                const float a = (60.0f + uniform(-3.0f, 30.0f)) * 0.017453292f;
                CVector3 side = straight.Cross(unit());
                side = side * (1.0f / side.Length());
                other.position = position + (straight * std::cos(a) + side * std::sin(a)) * uniform(combined, spacing);
                break;
            }
            case 5: // holding the origin or on its surface
                other.position = position + unit() * (combined * uniform(0.9f, 1.001f));
                break;
            case 6: // at the goal
                other.position = goal + unit() * uniform(0.0f, 2.0f * combined);
                break;
            default: { // far, or not finite
                const CVector3 odd[] = {CVector3(kNaN, 0, 0), CVector3(kInf, 0, 0), CVector3(0, 0, -kInf),
                                        position + unit() * 1e7f};
                other.position = n % 3 == 0 ? odd[random() % 4] : position + unit() * uniform(0.0f, 3.0f * spacing);
            }
            }
            around.neighbours.push_back(other);
        }
        for (const bool skip_own_group : {false, true}) {
            float sums[kRtsWayCandidates] = {};
            rts_way_candidates_c rays(straight);
            rts_way_stretch_sums(scope, rays, around, skip_own_group, sums);
            float expected[kRtsWayCandidates] = {};
            for (const rts_body_neighbour_t& other : around.neighbours) {
                if (skip_own_group && other.same_group)
                    continue;
                if (!((other.position - position).Length() - radius - other.radius <= spacing))
                    continue;
                if ((goal - other.position).Length() < radius + other.radius)
                    continue;
                bool adds = false;
                for (int i = 0; i < kRtsWayCandidates; ++i) {
                    const float stretch =
                        rts_ray_stretch_in_sphere(position, candidates[i], other.position, radius + other.radius);
                    expected[i] += stretch;
                    adds = adds || stretch != 0.0f;
                }
                // A neighbour whose sphere some ray passes through is never left out by the narrowing.
                if (adds) {
                    ASSERT_TRUE(rts_way_may_block(scope, other.position, other.radius)) << "scene " << scene;
                }
            }
            for (int i = 0; i < kRtsWayCandidates; ++i)
                ASSERT_EQ(std::memcmp(&sums[i], &expected[i], sizeof(float)), 0)
                    << "scene " << scene << " candidate " << i << ": " << sums[i] << " against " << expected[i];
        }
        ++scenes;
    }
    EXPECT_GT(scenes, 390);
}

// Spheres beside and behind the body, off the candidates' cone by little, are where the narrowing leaves
// neighbours out unseen: any sphere some candidate's ray passes through is kept, and the sums of one such
// neighbour are those of testing every ray. The angles and distances sweep across the bounds the way search
// uses to leave spheres out without measuring them (behind; a little ahead of the side), near and far.
TEST(BodySteering, SpheresBesideTheConeAreKeptWheneverARayPassesThroughThem)
{
    struct Case {
        float position_radius, neighbour_radius, spacing;
    };
    const Case cases[] = {{2.0f, 2.0f, 60.0f}, {0.5f, 6.0f, 40.0f}, {5.0f, 0.25f, 80.0f}};
    int passing = 0;
    for (const Case& c : cases) {
        const CVector3 position(10.0f, 1.0f, -20.0f);
        const CVector3 straight = CVector3(0.6f, 0.0f, 0.8f);
        const CVector3 side(0.8f, 0.0f, -0.6f);
        const rts_way_scope_t scope =
            rts_way_scope(position, c.position_radius, position + straight * 200.0f, c.spacing);
        CVector3 rays[kRtsWayCandidates];
        for (int i = 0; i < kRtsWayCandidates; ++i)
            rays[i] = rts_way_candidate(scope.straight, i);
        const float combined = c.position_radius + c.neighbour_radius;
        for (float degrees = 50.0f; degrees <= 120.0f; degrees += 0.25f) {
            const float a = degrees * 0.017453292f;
            const CVector3 across = straight * std::cos(a) + side * std::sin(a);
            for (float times = 1.02f; times * combined <= c.spacing + combined; times *= 1.03f) {
                const CVector3 centre = position + across * (times * combined);
                float expected[kRtsWayCandidates] = {};
                bool adds = false;
                for (int i = 0; i < kRtsWayCandidates; ++i) {
                    expected[i] = rts_ray_stretch_in_sphere(position, rays[i], centre, combined);
                    adds = adds || expected[i] != 0.0f;
                }
                passing += adds ? 1 : 0;
                if (adds) {
                    ASSERT_TRUE(rts_way_may_block(scope, centre, c.neighbour_radius))
                        << degrees << " degrees, " << times << " combined radii";
                }
                FakeSurroundings around;
                around.neighbours.push_back({centre, c.neighbour_radius, false});
                float sums[kRtsWayCandidates] = {};
                rts_way_candidates_c made(scope.straight);
                rts_way_stretch_sums(scope, made, around, false, sums);
                for (int i = 0; i < kRtsWayCandidates; ++i)
                    ASSERT_EQ(std::memcmp(&sums[i], &expected[i], sizeof(float)), 0)
                        << degrees << " degrees, " << times << " combined radii, candidate " << i;
            }
        }
    }
    EXPECT_GT(passing, 1000); // the sweep reaches spheres the outer rays pass through
}

// A way the crowd shuts, known from some of the neighbours added in another order, is the way the search
// finds shut from all of them in order: never free, its straight way blocked. Crowds of several densities
// around the free fraction's edge, the neighbours' sums taken in reverse order and cut short.
TEST(BodySteering, AWayShutBySomeNeighboursInAnyOrderIsShutByAllInOrder)
{
    std::mt19937 random(75);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    int shut = 0, open = 0;
    for (int scene = 0; scene < 300; ++scene) {
        const CVector3 position(uniform(-50, 50), 0.0f, uniform(-50, 50));
        const float radius = uniform(1.0f, 3.0f);
        const float spread = uniform(4.0f, 40.0f); // the crowd's half width: dense to sparse
        const rts_way_scope_t scope =
            rts_way_scope(position, radius, position + CVector3(uniform(-1, 1), 0.0f, 1.0f) * uniform(20.0f, 400.0f),
                          uniform(10.0f, 40.0f));
        FakeSurroundings around;
        const int count = 20 + static_cast<int>(random() % 200);
        for (int n = 0; n < count; ++n)
            around.neighbours.push_back(
                {position + CVector3(uniform(-spread, spread), uniform(-1, 1), uniform(-spread, spread)),
                 uniform(0.5f, 3.0f), false});
        float partial[kRtsWayCandidates] = {};
        rts_way_candidates_c rays(scope.straight);
        const std::size_t taken = random() % (around.neighbours.size() + 1);
        for (std::size_t i = 0; i < taken; ++i) {
            const rts_body_neighbour_t& other = around.neighbours[around.neighbours.size() - 1 - i];
            rts_way_sphere_t sphere;
            const unsigned rings = rts_way_blocking(scope, other.position, other.radius, sphere);
            if (rings != 0)
                rts_way_add_stretch(rays, rings, sphere, partial);
        }
        if (!rts_way_surely_shut(scope, partial, taken)) {
            ++open;
            continue;
        }
        ++shut;
        const rts_way_t way = rts_find_way(scope, around, false);
        EXPECT_FALSE(way.free()) << "scene " << scene;
        EXPECT_GE(way.straight_blocked, kRtsFreeWayFraction) << "scene " << scene;
    }
    EXPECT_GT(shut, 30);
    EXPECT_GT(open, 30);
}

TEST(PhysicalBody, UprightBodyLevelsItselfOnceItStands)
{
    struct Case {
        const char* name;
        std::uint8_t stand_up;   // first levelling switch
        std::uint8_t level_roll; // second levelling switch, to 0.5
    };
    const Case cases[] = {{"level", 0, 0}, {"standing up", 1, 0}, {"level, rolled to 0.5", 0, 1}};
    for (const Case& c : cases) {
        rts_physical_object_c body = UnitBody();
        body.set_upright(1);
        body.set_level_switch(c.stand_up);
        body.set_level_target(c.level_roll, 0.5f);
        body.set_angles(CVector3(1.0f, 0.3f, 0.0f)); // pitched, at its goal, still
        EXPECT_FALSE(body.is_settled()) << c.name;
        float time = 0.0f;
        Tick(body, time);
        EXPECT_EQ(body.get_controller().arrived_flag, 1) << c.name;
        body.set_upright_default(1);
        EXPECT_FALSE(body.would_settle()) << c.name; // still levelling
        int ticks = 0;
        while (ticks < 2000 && body.get_controller().arrived_flag) {
            Tick(body, time);
            ++ticks;
        }
        ASSERT_LT(ticks, 2000) << c.name;
        EXPECT_TRUE(body.is_settled()) << c.name;
        EXPECT_TRUE(body.has_arrived()) << c.name;
        EXPECT_FLOAT_EQ(body.get_angles().x, 1.0f) << c.name; // the heading stays
        if (c.stand_up) {
            EXPECT_GT(body.get_direction().y, 0.9999f) << c.name;
        } else {
            EXPECT_LT(std::fabs(body.get_direction().y), 0.00628f) << c.name;
        }
        if (c.level_roll) {
            EXPECT_NEAR(body.get_roll(), 0.5f, 0.00628f) << c.name;
        }
        EXPECT_EQ(body.get_roll_rate(), 0.0f) << c.name;
    }
}

TEST(PhysicalBody, RolledBodyLevelsBeforeItMovesOff)
{
    rts_physical_object_c body = UnitBody();
    body.set_level_target(1, 0.0f);
    body.set_roll(1.0f);
    body.set_goal_point(CVector3(0.0f, 0.0f, 100.0f));
    float time = 0.0f;
    int ticks = 0;
    while (ticks < 1000 && body.get_roll() != 0.0f) {
        Tick(body, time);
        ++ticks;
        ASSERT_EQ(body.get_position(), CVector3()) << "tick " << ticks;
    }
    ASSERT_LT(ticks, 1000);
    EXPECT_GT(ticks, 1);
    EXPECT_EQ(body.get_roll_rate(), 0.0f);
    Tick(body, time);
    Tick(body, time);
    EXPECT_GT(body.get_position().z, 0.0f);
}

TEST(PhysicalBody, LeansIntoTurnsWithinItsLimit)
{
    rts_physical_object_c body = UnitBody();
    body.set_lean_limit(0.5f);
    body.set_speed(30.0f);
    body.set_goal_point(CVector3(200.0f, 0.0f, 50.0f)); // off to the side
    float time = 0.0f;
    float most = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Tick(body, time);
        float roll = body.get_roll();
        if (roll > kRtsPi)
            roll -= kRtsTwoPi;
        ASSERT_LE(std::fabs(roll), 0.5f * kRtsPi / 2.0f + 1e-5f) << "tick " << i;
        most = std::fmax(most, std::fabs(roll));
    }
    EXPECT_GT(most, 0.01f);
    // No lean limit: no lean at all.
    rts_physical_object_c plain = UnitBody();
    plain.set_speed(30.0f);
    plain.set_goal_point(CVector3(200.0f, 0.0f, 50.0f));
    for (int i = 0; i < 60; ++i)
        Tick(plain, time);
    EXPECT_EQ(plain.get_roll(), 0.0f);
}

TEST(PhysicalBody, SpinTurnsTheSteeringVectorAboutTheVertical)
{
    rts_physical_object_c body = UnitBody();
    body.set_steering(CVector3(1.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 1.0f));
    const CVector3 blend = body.get_controller().steering_vector;
    EXPECT_NEAR(blend.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(blend.z, 0.70710677f, 1e-6f);
    body.set_steering(CVector3(1.0f, 0.0f, 0.0f), CVector3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(body.get_controller().steering_vector, CVector3(1.0f, 0.0f, 0.0f));

    body.set_spin_rate(kRtsPi); // half a turn per second
    float time = 0.0f;
    for (int i = 0; i < 10; ++i)
        Tick(body, time);
    const CVector3 turned = body.get_controller().steering_vector;
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-5f);
    EXPECT_NEAR(body.get_controller().spin_angle, kRtsPi / 2.0f, 1e-5f);
}

// From random starts, a body in free movement reaches within 5.0 of its goal and comes to rest there.
TEST(PhysicalBodyProperty, FreeMovementArrivesAndRests)
{
    std::mt19937 generator(20261212);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    constexpr int kBodies = 200;
    constexpr int kMaxTicks = 20 * 600; // ten minutes of game time
    int slowest = 0;
    for (int n = 0; n < kBodies; ++n) {
        rts_body_settings_t s;
        s.linear_velocity = 5.0f + 60.0f * share(generator);
        s.linear_acceleration = 2.0f + 40.0f * share(generator);
        s.angular_velocity = 30.0f + 330.0f * share(generator);
        s.angular_acceleration = 30.0f + 330.0f * share(generator);
        s.inertia_factor = share(generator) < 0.5f ? 0.0f : share(generator);
        s.maneuverable = share(generator) < 0.5f;
        rts_physical_object_c body;
        rts_apply_body_settings(body, s);
        body.set_position(CVector3(500.0f * unit(generator), 100.0f * unit(generator), 500.0f * unit(generator)));
        body.set_angles(CVector3(kRtsPi * (1.0f + unit(generator)), 0.0f, 0.0f));
        body.set_speed(s.linear_velocity * share(generator));
        const CVector3 goal(500.0f * unit(generator), 100.0f * unit(generator), 500.0f * unit(generator));
        body.set_goal_point(goal);

        float time = 0.0f;
        int tick = 0;
        while (tick < kMaxTicks && !(body.has_arrived() && body.is_settled())) {
            Tick(body, time);
            ++tick;
        }
        ASSERT_LT(tick, kMaxTicks) << "body " << n << " at " << (body.get_position() - goal).Length()
                                   << " from its goal, speed " << body.get_speed();
        slowest = std::max(slowest, tick);
        EXPECT_LE((body.get_position() - goal).Length(), 5.0f) << "body " << n;
        EXPECT_FALSE(body.is_moving()) << "body " << n;
        // And it stays there.
        const CVector3 rest = body.get_position();
        for (int i = 0; i < 40; ++i)
            Tick(body, time);
        EXPECT_EQ(body.get_position(), rest) << "body " << n;
        EXPECT_TRUE(body.has_arrived()) << "body " << n;
    }
    RecordProperty("slowest_ticks", slowest);
}

} // namespace
