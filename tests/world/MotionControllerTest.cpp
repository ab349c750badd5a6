// The motion controller: the world model's random sequence, the stopping-distance query, wrapped angles,
// the turning modes, the roll burst, drifting and the angle check of free movement.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/errors/ErrorLog.h"
#include "tests/support/TestSupport.h"
#include "world/body/BodyMath.h"
#include "world/body/MotionController.h"

namespace {

// Each simulated tick advances the controller's clock by 0.05 s, so the step counts below convert
// to seconds at 20 ticks per second.
constexpr float kDt = 0.05f;

// Keeps the world model's generator where it was around a test that draws.
class RandomStateGuard {
public:
    // Saves the generator state when built and puts it back when destroyed, so a test that reseeds
    // with an empty state or draws numbers leaves the sequence unchanged for later tests.
    RandomStateGuard() : saved_(rts_get_random_state()) {}
    ~RandomStateGuard() { rts_set_random_state(saved_); }

private:
    rts_random_state_t saved_;
};

// Steps the controller `ticks` times from its last update time.
void Steps(rts_motion_controller_c& c, int ticks)
{
    // Each call targets last_update_time plus kDt, so every step covers exactly kDt wherever the
    // clock stands; the roll goes through a local copy because step writes the new roll into that
    // slot.
    for (int i = 0; i < ticks; ++i) {
        float roll = c.roll;
        // Only the roll slot is given and the other four outputs are null, so these tests also
        // show that step accepts them as absent.
        c.step(nullptr, nullptr, nullptr, nullptr, &roll, c.last_update_time + kDt);
    }
}

// A half-open range: an angle equal to a whole turn counts as outside it.
bool InTurn(float angle) { return angle >= 0.0f && angle < kRtsTwoPi; }

TEST(RtsRandom, FirstDrawsFromTheUnseededStates)
{
    RandomStateGuard guard;
    // A value-initialised state gives the fixed starting point the expected draws below depend on.
    rts_set_random_state({});
    // r = (s1 x s2) AND 0xffff after s1 <- s1 x 22695477 + 134775813, s2 <- s2 x 134775813 + 22695477.
    const float expected[] = {56073.0f / 65536.0f, 17252.0f / 65536.0f, 42297.0f / 65536.0f, 50960.0f / 65536.0f};
    // With the range 0 to 1 each draw comes back as its 16-bit result divided by 65536.
    for (float e : expected)
        EXPECT_FLOAT_EQ(rts_random_range(0.0f, 1.0f), e);
    // Reseeding repeats the first draw; a range maps linearly, so -2 to 6 gives -2 + 56073 x 8 /
    // 65536.
    rts_set_random_state({});
    EXPECT_FLOAT_EQ(rts_random_range(-2.0f, 6.0f), -2.0f + 56073.0f * 8.0f / 65536.0f);
}

TEST(RtsRandom, TwoRunsOfDriftingDrawTheSame)
{
    RandomStateGuard guard;
    // The lambda reseeds before making both controllers, so each call sees the same draws, which
    // start_drifting takes from the shared generator.
    auto drift = [] {
        rts_set_random_state({});
        rts_motion_controller_c first, second;
        first.start_drifting(10.0f, 100.0f);
        second.start_drifting(20.0f, 200.0f);
        return std::make_pair(first, second);
    };
    const auto one = drift();
    const auto two = drift();
    EXPECT_EQ(one.first.drift_rates, two.first.drift_rates);
    EXPECT_EQ(one.first.drift_phases, two.first.drift_phases);
    EXPECT_EQ(one.second.drift_phases, two.second.drift_phases);
    EXPECT_EQ(one.second.drift_phase4, two.second.drift_phase4);
    // The rates come first, then the phases; the second controller continues the sequence.
    rts_set_random_state({});
    // From a fresh state the first draw equals the first controller's x rate, so the rates are
    // drawn before the phases.
    EXPECT_FLOAT_EQ(one.first.drift_rates.x, rts_random_range(-0.001f, 0.001f));
    // The second controller takes later numbers of the sequence, so its phases differ from the
    // first's.
    EXPECT_NE(one.first.drift_phases, one.second.drift_phases);
}

TEST(MotionController, StoppingDistanceFallsBackNearZeroDeceleration)
{
    struct Case {
        float deceleration;
        float expected;
    };
    // Deceleration 2 gives 40 and -4 gives -20, so doubling and negating it halves and negates the
    // distance; magnitudes below about 0.00001, zero and the tiny negative included, give the
    // fixed 0.001 instead.
    const Case cases[] = {{0.000009f, 0.001f}, {-0.000009f, 0.001f}, {0.0f, 0.001f}, {2.0f, 40.0f}, {-4.0f, -20.0f}};
    for (const Case& c : cases) {
        rts_motion_controller_c controller;
        controller.speed_limit = 40.0f;
        controller.deceleration = c.deceleration;
        EXPECT_FLOAT_EQ(controller.get_stopping_distance(), c.expected) << "deceleration " << c.deceleration;
    }
}

TEST(MotionController, ResetValuesAndMovingTest)
{
    rts_motion_controller_c c;
    EXPECT_EQ(c.stopping_distance, 10.0f);
    EXPECT_EQ(c.steering_vector, CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.angles_copy, CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.mode, rts_motion_controller_c::kModeFree);
    // A fresh controller has no speed, velocity or roll rate, so it is not moving.
    EXPECT_FALSE(c.is_moving());
    c.roll_rate = 0.1f; // speed 0 and no angular velocity, but rolling
    EXPECT_TRUE(c.is_moving());
    c.roll_rate = 0.0f;
    // Any nonzero velocity component, even a small negative y, counts as moving.
    c.velocity.y = -0.001f;
    EXPECT_TRUE(c.is_moving());
}

TEST(MotionController, CopyTakesEveryFieldAndSelfCopyChangesNothing)
{
    rts_motion_controller_c a;
    a.speed_limit = 12.0f;
    a.position.set(1, 2, 3);
    a.mode = rts_motion_controller_c::kModeHold;
    a.spin_rate = 0.5f;
    a.spin_flag = 1;
    a.level_value = 0.25f;
    rts_motion_controller_c b(a);
    EXPECT_EQ(b.speed_limit, 12.0f);
    EXPECT_EQ(b.position, CVector3(1, 2, 3));
    EXPECT_EQ(b.mode, rts_motion_controller_c::kModeHold);
    EXPECT_EQ(b.spin_flag, 1);
    EXPECT_EQ(b.level_value, 0.25f);
    // Self-assignment through a reference must leave every checked field as it was.
    rts_motion_controller_c& self = a;
    a = self;
    EXPECT_EQ(a.speed_limit, 12.0f);
    EXPECT_EQ(a.position, CVector3(1, 2, 3));
}

TEST(MotionController, TurnToComesToRestFacingTheDirection)
{
    rts_motion_controller_c c;
    c.turning_acceleration = 2.0f;
    // The direction points back along -x and slightly down z; 400 ticks (20 s) give the turn time
    // to settle.
    c.turn_to(CVector3(-1.0f, 0.0f, -0.2f));
    Steps(c, 400);
    EXPECT_FALSE(c.is_moving());
    // Coming to rest puts the angles exactly on the target, not just near it.
    EXPECT_FLOAT_EQ(c.angles.x, c.target_angles.x);
    EXPECT_FLOAT_EQ(c.angles.y, c.target_angles.y);
    CVector3 expected(-1.0f, 0.0f, -0.2f);
    expected.Normalize();
    // The direction rebuilt from the final angles must match the normalised request to a cosine
    // above 0.99999.
    EXPECT_GT(rts_direction_of_angles(c.angles).Dot(expected), 0.99999f);
}

TEST(MotionController, TurnWithRateMovesTheSpeedToTheModeSpeed)
{
    rts_motion_controller_c c;
    c.turning_acceleration = 1.0f;
    c.acceleration = 4.0f;
    // Turning with a rate switches the mode and makes 3 the speed the mode drives toward.
    c.turn_to_with_rate(CVector3(1.0f, 0.0f, 0.0f), 3.0f);
    EXPECT_EQ(c.mode, rts_motion_controller_c::kModeTurnWithSpeed);
    Steps(c, 10); // 0.5 s at 4 per second: the speed is capped at 3 from the second second on
    EXPECT_FLOAT_EQ(c.speed, 2.0f);
    // Twenty more ticks bring the total to 1.5 s; at 4 per second that would be 6, but the speed
    // stops at the mode speed of 3.
    Steps(c, 20);
    EXPECT_FLOAT_EQ(c.speed, 3.0f);
}

TEST(MotionController, HoldBrakesAndStopsOnceArrived)
{
    rts_motion_controller_c c;
    c.acceleration = 10.0f;
    c.speed = 3.0f;
    c.velocity.set(0.5f, -0.5f, 0.0f);
    c.turning_acceleration = 1.0f;
    // With acceleration 10 one tick removes 0.5 from the speed, 3 to 2.5, and each velocity
    // component shrinks from 0.5 to 0.45 in magnitude.
    c.hold();
    Steps(c, 1);
    EXPECT_FLOAT_EQ(c.speed, 2.5f);
    EXPECT_FLOAT_EQ(c.velocity.x, 0.45f);
    EXPECT_FLOAT_EQ(c.velocity.y, -0.45f);
    EXPECT_GT(c.position.z, 0.0f); // moved along the heading (0, 0, 1)
    // One more second at 10 per second would take away far more than the 2.5 left, yet the speed
    // ends at zero, not below it.
    Steps(c, 20);
    EXPECT_EQ(c.speed, 0.0f);
    c.speed = 5.0f;
    // With arrived_flag set and upright_flag cleared, a single tick drops any speed straight to
    // zero.
    c.arrived_flag = 1;
    c.upright_flag = 0;
    Steps(c, 1);
    EXPECT_EQ(c.speed, 0.0f);
}

TEST(MotionController, AnglesStayWithinOneTurnAfterManyUpdates)
{
    // A fixed seed makes the random trials repeat.
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial) {
        rts_motion_controller_c c;
        // Turning acceleration falls between 0.1 and 50.1, never zero.
        c.turning_acceleration = 50.0f * std::fabs(unit(generator)) + 0.1f;
        c.speed_limit = 30.0f;
        c.target_speed = 30.0f;
        c.acceleration = 10.0f;
        c.deceleration = 2.0f;
        c.lean_limit = 0.5f;
        c.velocity.set(40.0f * unit(generator), -40.0f * unit(generator), 0.0f);
        c.goal_point_copy.set(300.0f * unit(generator), 300.0f * unit(generator), 300.0f * unit(generator));
        for (int tick = 0; tick < 600; ++tick) {
            // The mode cycles 0, 1, 2, 0 at ticks 0, 150, 300 and 450.
            if (tick % 150 == 0) // switch modes now and then
                c.mode = (tick / 150) % 3;
            // A new random target is set for every mode but 0.
            if (tick % 150 == 0 && c.mode != 0)
                c.target_angles = rts_angles_of_direction(CVector3(unit(generator), unit(generator), unit(generator)));
            Steps(c, 1);
            // The assertion ends the test at the first tick whose angle leaves the half-open turn.
            ASSERT_TRUE(InTurn(c.angles.x) && InTurn(c.angles.y)) << "trial " << trial << " tick " << tick;
            ASSERT_TRUE(InTurn(c.roll)) << "trial " << trial << " tick " << tick;
        }
    }
}

TEST(MotionController, EveryTurnComesToRestOnItsTarget)
{
    std::mt19937 generator(31);
    std::uniform_real_distribution<float> angle(0.0f, kRtsTwoPi);
    std::uniform_real_distribution<float> rate(-3.0f, 3.0f);
    std::uniform_real_distribution<float> acceleration(0.2f, 20.0f);
    for (int trial = 0; trial < 500; ++trial) {
        // Start angle, rate, target and acceleration are drawn afresh for each trial.
        float current = angle(generator), speed = rate(generator);
        const float target = angle(generator), a = acceleration(generator);
        int ticks = 0;
        // At rest on the target, up to what the wrap (which adds a whole turn) keeps of the angle.
        while (ticks < 4000 && !(rts_angle_distance(current, target) < 0.00001f && speed == 0.0f)) {
            // The call updates the angle and its rate in place.
            rts_approach_angle(current, speed, target, a, kDt);
            ASSERT_TRUE(InTurn(current)) << "trial " << trial;
            ++ticks;
        }
        // Reaching 4000 ticks (200 s) means the angle never settled; the message shows where it
        // stopped.
        EXPECT_LT(ticks, 4000) << "trial " << trial << ": " << current << " for " << target << " at " << speed;
    }
}

TEST(MotionController, WrapKeepsEveryAngleInOneTurn)
{
    // The list holds a tiny negative, values just below and at a whole turn, and large magnitudes
    // of both signs.
    const float angles[] = {0.0f, -0.0000001f, -1.0f, -7.0f, -100.0f, 6.2831850f, kRtsTwoPi, 13.0f, 1000.0f};
    for (float a : angles) {
        const float w = rts_wrap_angle(a);
        EXPECT_TRUE(InTurn(w)) << a << " -> " << w;
        // Wrapping shifts by whole turns, so the sine is kept; the tolerance covers float rounding
        // at 1000.
        EXPECT_NEAR(std::sin(w), std::sin(a), 1e-3f) << a;
    }
    // The distance is taken the short way round: 0.1 and a turn minus 0.1 are 0.2 apart, not about
    // 6.08.
    EXPECT_NEAR(rts_angle_distance(0.1f, kRtsTwoPi - 0.1f), 0.2f, 1e-6f);
}

TEST(MotionController, RollBurstRollsForItsDurationThenEndsAtAFullTurn)
{
    rts_motion_controller_c c;
    // Setting the fields directly starts a burst at 2 rad/s for 1 s.
    c.burst_running = 1;
    c.burst_rate = 2.0f;
    c.burst_duration = 1.0f;
    // Ten ticks are 0.5 s at 2 rad/s, a roll of 1.
    Steps(c, 10);
    EXPECT_TRUE(c.burst_running);
    EXPECT_FLOAT_EQ(c.roll_rate, 2.0f);
    EXPECT_NEAR(c.roll, 1.0f, 1e-5f);
    // The duration runs out after 1 s, but the roll goes on until it comes round past 2 pi.
    Steps(c, 15);
    EXPECT_TRUE(c.burst_running);
    EXPECT_TRUE(c.burst_stop_requested);
    // Fifty more ticks give time to pass a whole turn, after which roll, rate and both flags are
    // cleared.
    Steps(c, 50);
    EXPECT_FALSE(c.burst_running);
    EXPECT_FALSE(c.burst_stop_requested);
    EXPECT_EQ(c.roll, 0.0f);
    EXPECT_EQ(c.roll_rate, 0.0f);
}

TEST(MotionController, RollBurstAskedToStopAtZeroRollEndsAtOnce)
{
    rts_motion_controller_c c;
    c.burst_running = 1;
    c.burst_stop_requested = 1;
    c.burst_rate = 2.0f;
    c.burst_duration = 5.0f;
    float roll = 0.0f; // the slot holds the current roll, 0
    // The absolute time kDt is one tick on from the clock at zero; with the roll at 0 and a stop
    // requested, the burst ends at once.
    c.step(nullptr, nullptr, nullptr, nullptr, &roll, kDt);
    EXPECT_FALSE(c.burst_running);
    EXPECT_EQ(roll, 0.0f);

    c.burst_running = 1;
    c.burst_stop_requested = 1;
    // With the roll at 1 the stop waits: one 0.05 s tick at rate 2 takes it to 1.1 while the burst
    // runs on.
    c.roll = 1.0f;
    roll = c.roll;
    c.step(nullptr, nullptr, nullptr, nullptr, &roll, 2 * kDt);
    EXPECT_TRUE(c.burst_running);
    EXPECT_FLOAT_EQ(roll, 1.1f);
}

TEST(MotionController, DriftingFollowsTheEllipseInTheDirectionOfMotion)
{
    RandomStateGuard guard;
    rts_motion_controller_c c;
    c.speed_limit = 10.0f;
    // The frequency is 2 x speed_limit over the sum of the extents: 20 / 220.
    c.start_drifting(20.0f, 200.0f);
    EXPECT_EQ(c.mode, rts_motion_controller_c::kModeDrift);
    EXPECT_FLOAT_EQ(c.drift_frequency, 2.0f * 10.0f / 220.0f);
    // Each drawn rate lies in the range given to the draw, -0.001 up to but not including 0.001.
    for (float r : {c.drift_rates.x, c.drift_rates.y, c.drift_rates.z}) {
        EXPECT_GE(r, -0.001f);
        EXPECT_LT(r, 0.001f);
    }
    // One tick first, so the angles hold a heading before the loop compares against them.
    Steps(c, 1);
    for (int i = 0; i < 100; ++i) {
        const CVector3 before = c.position;
        const CVector3 direction = c.angles;
        Steps(c, 1);
        const float r = c.position.Length();
        // The distance from the origin stays between the two extents, within 1e-3.
        ASSERT_GE(r, 20.0f - 1e-3f);
        ASSERT_LE(r, 200.0f + 1e-3f);
        EXPECT_NEAR(direction.Length(), 1.0f, 1e-5f);
        // Each tick moves forward along the direction held before it.
        EXPECT_GT(direction.Dot(c.position - before), 0.0f) << "tick " << i;
        EXPECT_EQ(c.speed, 10.0f);
    }
}

TEST(MotionController, DriftingWithoutExtentHasNoFrequency)
{
    RandomStateGuard guard;
    rts_motion_controller_c c;
    c.speed_limit = 10.0f;
    // Extents 0 and 0, then -5 and 5, both sum to zero, which gives a frequency of zero; the same
    // controller serves both cases and its position must never become NaN.
    for (float a : {0.0f, -5.0f}) {
        c.start_drifting(a, -a);
        EXPECT_EQ(c.drift_frequency, 0.0f);
        Steps(c, 3);
        EXPECT_FALSE(std::isnan(c.position.x) || std::isnan(c.position.y) || std::isnan(c.position.z));
    }
}

TEST(MotionController, NotANumberGoalIsTheAlphaError)
{
    rts_motion_controller_c c;
    c.speed_limit = c.target_speed = 10.0f;
    c.acceleration = 5.0f;
    c.goal_point_copy.set(NAN, 0.0f, 0.0f);
    brktest::ErrorCapture capture;
    // CatchFatal runs the step and returns the fatal error it raised, if any.
    auto fatal = brktest::CatchFatal([&] { Steps(c, 1); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "nanAlpha error!");
    EXPECT_STREQ(fatal->module(), "");
}

TEST(MotionController, ZeroSpeedLimitOrAccelerationKeepsTheBodyStill)
{
    for (int which = 0; which < 2; ++which) {
        rts_motion_controller_c c;
        // Case 0 has a zero speed limit with acceleration; case 1 has a speed limit with zero
        // acceleration.
        c.speed_limit = c.target_speed = which == 0 ? 0.0f : 10.0f;
        c.acceleration = which == 0 ? 10.0f : 0.0f;
        c.turning_acceleration = 1.0f;
        c.goal_point_copy.set(100.0f, 0.0f, 0.0f);
        Steps(c, 20);
        // Neither position nor angles change in one second, despite a goal 100 along x and turning
        // acceleration 1.
        EXPECT_EQ(c.position, CVector3());
        EXPECT_EQ(c.angles, CVector3());
    }
}

} // namespace
