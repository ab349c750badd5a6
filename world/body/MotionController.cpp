#include "world/body/MotionController.h"

#include <cmath>
#include <cstdio>

#include "base/math/Angles.h"
#include "base/math/ExactMath.h"
#include "base/errors/ErrorLog.h"
#include "world/body/BodyMath.h"

namespace {

constexpr float kQuarterTurn = 0.7853982f;      // pi / 4
constexpr float kThreeQuarterTurn = 2.3561945f; // 3 pi / 4
constexpr float kMotionHalfPi = 1.5707964f;
// A roll within this of its aim counts as levelled before moving off, and as needing no levelling.
constexpr float kRollTolerance = 0.01256f;
// Pitch and roll tolerances of a settled upright body.
constexpr float kLevelTolerance = 0.00628f;
constexpr float kRestRate = 0.001f;
// Pitch of a body pointing straight up, wrapped.
constexpr float kPitchUp = 3.0f * kMotionHalfPi;
// Up, with the small forward lean that the settle test compares with.
const CVector3 kUpAxis(0.0f, 1.0f, 0.01f);
// How far ahead the drift direction is taken, in seconds.
constexpr float kDriftLookAhead = 0.05f;

} // namespace

rts_motion_controller_c::rts_motion_controller_c() { reset(); }

rts_motion_controller_c::rts_motion_controller_c(const rts_motion_controller_c& other) { *this = other; }

rts_motion_controller_c& rts_motion_controller_c::operator=(const rts_motion_controller_c& other)
{
    if (this == &other)
        return *this;
    reset();
    speed_limit = other.speed_limit;
    acceleration = other.acceleration;
    stopping_distance = other.stopping_distance;
    turning_acceleration = other.turning_acceleration;
    deceleration = other.deceleration;
    lean_limit = other.lean_limit;
    last_update_time = other.last_update_time;
    roll = other.roll;
    roll_rate = other.roll_rate;
    lean_angle = other.lean_angle;
    position = other.position;
    goal_point_copy = other.goal_point_copy;
    angles = other.angles;
    steering_vector = other.steering_vector;
    speed = other.speed;
    velocity = other.velocity;
    mode = other.mode;
    target_angles = other.target_angles;
    mode_speed = other.mode_speed;
    target_speed = other.target_speed;
    burst_running = other.burst_running;
    burst_stop_requested = other.burst_stop_requested;
    burst_rate = other.burst_rate;
    burst_duration = other.burst_duration;
    drift_a = other.drift_a;
    drift_b = other.drift_b;
    drift_phases = other.drift_phases;
    drift_rates = other.drift_rates;
    drift_phase4 = other.drift_phase4;
    drift_frequency = other.drift_frequency;
    upright_flag = other.upright_flag;
    arrived_flag = other.arrived_flag;
    angles_copy = other.angles_copy;
    level_switch_1 = other.level_switch_1;
    level_switch_2 = other.level_switch_2;
    level_value = other.level_value;
    spin_flag = other.spin_flag;
    spin_rate = other.spin_rate;
    spin_angle = other.spin_angle;
    return *this;
}

rts_motion_controller_c::~rts_motion_controller_c() = default;

void rts_motion_controller_c::reset()
{
    speed_limit = 0.0f;
    acceleration = 0.0f;
    stopping_distance = 10.0f;
    turning_acceleration = 0.0f;
    deceleration = 0.0f;
    lean_limit = 0.0f;
    last_update_time = 0.0f;
    roll = roll_rate = lean_angle = 0.0f;
    position = CVector3();
    goal_point_copy = CVector3();
    angles = CVector3();
    steering_vector.set(1.0f, 0.0f, 0.0f);
    speed = 0.0f;
    velocity = CVector3();
    mode = kModeFree;
    target_angles = CVector3();
    mode_speed = speed;
    target_speed = speed_limit;
    burst_running = burst_stop_requested = 0;
    burst_rate = burst_duration = 0.0f;
    drift_a = drift_b = 0.0f;
    drift_phases = CVector3();
    drift_rates = CVector3();
    drift_phase4 = drift_frequency = 0.0f;
    upright_flag = arrived_flag = 0;
    angles_copy.set(1.0f, 0.0f, 0.0f);
    level_switch_1 = level_switch_2 = 0;
    level_value = 0.0f;
    spin_flag = 0;
    spin_rate = spin_angle = 0.0f;
}

void rts_motion_controller_c::step(CVector3* position_out, CVector3* angles_out, CVector3* velocity_out,
                                   float* speed_out, float* roll_out, float time)
{
    update(position_out, angles_out, velocity_out, speed_out, roll_out, time);
}

bool rts_motion_controller_c::is_moving() const { return speed != 0.0f || velocity != CVector3() || roll_rate != 0.0f; }

void rts_motion_controller_c::turn_to(const CVector3& direction)
{
    mode = kModeTurn;
    target_angles = rts_angles_of_direction(direction);
}

void rts_motion_controller_c::free_turning() { mode = kModeFree; }

void rts_motion_controller_c::turn_to_with_rate(const CVector3& direction, float aimed_speed)
{
    target_angles = rts_angles_of_direction(direction);
    mode = kModeTurnWithSpeed;
    mode_speed = aimed_speed;
}

void rts_motion_controller_c::hold() { mode = kModeHold; }

void rts_motion_controller_c::start_drifting(float a, float b)
{
    mode = kModeDrift;
    // An ellipse without extent has no frequency (the quotient would divide by zero).
    drift_frequency = a + b > 0.0f ? 2.0f * speed_limit / (a + b) : 0.0f;
    drift_rates.x = rts_random_range(-0.001f, 0.001f);
    drift_rates.y = rts_random_range(-0.001f, 0.001f);
    drift_rates.z = rts_random_range(-0.001f, 0.001f);
    drift_a = a;
    drift_b = b;
    drift_phases.x = rts_random_range(0.0f, kRtsTwoPi);
    drift_phases.y = rts_random_range(0.0f, kRtsTwoPi);
    drift_phases.z = rts_random_range(0.0f, kRtsTwoPi);
    drift_phase4 = rts_random_range(0.0f, kRtsTwoPi);
}

void rts_motion_controller_c::set_target_speed(float value) { target_speed = value; }

float rts_motion_controller_c::get_stopping_distance() const
{
    if (std::fabs(deceleration) < 0.00001f)
        return 0.001f;
    return 2.0f * speed_limit / deceleration;
}

CVector3 rts_motion_controller_c::drift_point(const CVector3& phases, float phase4) const
{
    CVector3 onEllipse(drift_a * exactmath::Cos(phase4), drift_b * exactmath::Sin(phase4), 0.0f);
    return matrix_from_angles(phases).RotateVector(onEllipse);
}

float rts_motion_controller_c::lean(const CVector3& /*direction*/, const CVector3& /*position*/, float limit,
                                    float current_speed, float current_speed_limit, float braking, float dt)
{
    // The turn is measured by the heading rate; its strength is the share of the sharpest turn at the
    // top speed: (speed / speed limit) x (|heading rate| / turning rate limit).
    constexpr float kMinTurn = 0.00001f;
    const float turn = velocity.x;
    if (limit == 0.0f || std::fabs(turn) < kMinTurn) {
        lean_angle = 0.0f;
        return 0.0f;
    }
    float strength = 1.0f;
    if (current_speed_limit > 0.0f && braking > 0.0f)
        strength = (std::fabs(current_speed) / current_speed_limit) * (std::fabs(turn) / braking);
    const float target = std::fmin(1.0f, strength) * rts_sign(turn) * limit * kMotionHalfPi;

    // At most a quarter turn per second, the shorter way.
    float now = rts_wrap_angle(lean_angle);
    if (now > kRtsPi)
        now -= kRtsTwoPi;
    lean_angle = rts_wrap_angle(rts_step_towards(now, target, kMotionHalfPi * dt));
    return lean_angle;
}

void rts_motion_controller_c::move(float dt) { position += rts_direction_of_angles(angles) * (dt * speed); }

void rts_motion_controller_c::drift_step(float dt)
{
    drift_phases += drift_rates * dt;
    drift_phase4 += drift_frequency * dt;
    const CVector3 here = drift_point(drift_phases, drift_phase4);
    const CVector3 ahead =
        drift_point(drift_phases + drift_rates * kDriftLookAhead, drift_phase4 + drift_frequency * kDriftLookAhead);
    position = here;
    // The way the body moves: from here to the point a moment ahead.
    angles = ahead - here;
    rts_normalize(angles);
    speed = speed_limit;
}

void rts_motion_controller_c::burst_step(float dt, float turn, float roll_before)
{
    velocity.x = rts_decay(velocity.x, turn);
    velocity.y = rts_decay(velocity.y, turn);
    roll_rate = burst_rate;
    burst_duration -= dt;
    if (burst_duration < 0.0f)
        burst_stop_requested = 1;

    const float grown = rts_wrap_angle(roll + dt * burst_rate);
    // Once stopping, the burst ends when the roll comes round to 0 (or already stands there).
    if (burst_stop_requested && (roll_before == 0.0f || grown < roll)) {
        roll = 0.0f;
        burst_running = burst_stop_requested = 0;
        roll_rate = 0.0f;
    } else {
        roll = grown;
    }
}

bool rts_motion_controller_c::free_step(float dt, float turn, bool& still)
{
    // 1. The speed limit follows its target.
    if (speed_limit != target_speed)
        speed_limit = rts_step_towards(speed_limit, target_speed, dt * acceleration);

    const CVector3 toGoal = goal_point_copy - position;
    const float distance = toGoal.Length();

    // 2. A rolled body at rest levels before it moves off.
    if (distance > kArrivalDistance && level_switch_2 && roll != 0.0f && speed == 0.0f) {
        rts_approach_angle(roll, roll_rate, 0.0f, turning_acceleration, dt);
        if (rts_angle_distance(roll, 0.0f) < kRollTolerance)
            roll = roll_rate = 0.0f;
        return false;
    }

    // 3. Nothing moves without a speed limit or an acceleration.
    if (speed_limit == 0.0f || acceleration == 0.0f) {
        still = true;
        return true;
    }

    if (distance < kArrivalDistance) {
        // 4. Near the goal: stop once the speed is small, else brake hard.
        if (dt * acceleration * 10.0f > speed) {
            speed = 0.0f;
            velocity = CVector3();
        } else {
            velocity.x = rts_decay(velocity.x, turn);
            velocity.y = rts_decay(velocity.y, turn);
            angles.x = rts_wrap_angle(angles.x + velocity.x * dt);
            angles.y = rts_wrap_angle(angles.y + velocity.y * dt);
            speed = rts_step_down(speed, 2.0f * dt * acceleration, 0.0f);
        }
    } else {
        free_schedule(dt, toGoal, distance);
    }
    move(dt);
    return true;
}

void rts_motion_controller_c::free_schedule(float dt, const CVector3& toGoal, float distance)
{
    // Aim and the angle between heading and goal.
    target_angles = rts_angles_of_direction(toGoal);
    float cosine = rts_direction_of_angles(angles).Dot(toGoal) / distance;
    if (cosine > 1.0f)
        cosine = 1.0f;
    else if (cosine < -1.0f)
        cosine = -1.0f;
    const float alpha = exactmath::Acos(cosine);
    if (!(alpha >= 0.0f && alpha <= kRtsPi)) {
        char message[64];
        std::snprintf(message, sizeof message, "%gAlpha error!", cosine);
        ErrorLog::Fatal(message);
        return;
    }

    rts_approach_angle(angles.x, velocity.x, target_angles.x, turning_acceleration, dt);
    rts_approach_angle(angles.y, velocity.y, target_angles.y, turning_acceleration, dt);

    // The distance needed to brake to rest from the current speed; braking towards the goal needs a
    // positive deceleration.
    const bool canBrake = deceleration > 0.0f;
    const float braking = canBrake ? rts_kinematics_distance(speed, 0.0f, -deceleration) : 0.0f;
    const float change = dt * acceleration;

    if (alpha >= kThreeQuarterTurn) {
        // Goal behind: turn round and brake, twice as hard when it would be passed anyway.
        const bool overrun = canBrake && 0.8f * braking >= distance;
        speed = rts_step_down(speed, overrun ? 2.0f * change : change, 0.0f);
    } else if (alpha < kQuarterTurn) {
        // Goal ahead: accelerate while the distance left allows braking, else brake.
        if (canBrake && 1.2f * braking >= distance)
            speed = rts_step_down(speed, dt * deceleration, 0.0f);
        else if (speed > speed_limit)
            speed = rts_step_down(speed, change, speed_limit);
        else
            speed = rts_step_up(speed, change, speed_limit);
    } else {
        // Goal aside: slow down while it lies within the turning circle, else keep the speed.
        if (1.1f * stopping_distance > 0.9f * distance)
            speed = rts_step_down(speed, change, 0.0f);
        else if (speed > speed_limit)
            speed = rts_step_down(speed, change, speed_limit);
    }
}

void rts_motion_controller_c::settle_step(float dt, float turn)
{
    if (upright_flag && speed == 0.0f && deceleration > 0.0f && !is_moving()) {
        const CVector3 direction = rts_direction_of_angles(angles);
        if (level_switch_2 && rts_angle_distance(roll, level_value) > kRollTolerance)
            arrived_flag = 1;
        if (!level_switch_1) {
            if (std::fabs(vector_pitch(direction)) > kLevelTolerance)
                arrived_flag = 1;
        } else if ((direction - kUpAxis).Length() > kRollTolerance) {
            arrived_flag = 1;
        }
    }

    if (arrived_flag) {
        // Level: pitch to level (or straight up), heading to rest, roll to the level value.
        const float pitchAim = level_switch_1 ? kPitchUp : 0.0f;
        velocity.x = rts_decay(velocity.x, turn);
        angles.x = rts_wrap_angle(angles.x + velocity.x * dt);
        rts_approach_angle(angles.y, velocity.y, pitchAim, turning_acceleration, dt);
        bool level = rts_angle_distance(angles.y, pitchAim) < kLevelTolerance && std::fabs(velocity.x) < kRestRate &&
                     std::fabs(velocity.y) < kRestRate;
        if (level_switch_2) {
            rts_approach_angle(roll, roll_rate, level_value, turning_acceleration, dt);
            level = level && rts_angle_distance(roll, level_value) < kLevelTolerance;
        }
        if (level) {
            roll_rate = 0.0f;
            arrived_flag = 0;
        }
    }
    if (speed != 0.0f)
        arrived_flag = 0;
}

void rts_motion_controller_c::update(CVector3* position_out, CVector3* angles_out, CVector3* velocity_out,
                                     float* speed_out, float* roll_out, float time)
{
    const float dt = time - last_update_time;
    const float rollBefore = roll_out ? *roll_out : roll;
    bool still = false;
    bool finished = true;

    if (mode == kModeDrift) {
        // 1. Drifting replaces every other step.
        drift_step(dt);
        still = true;
    } else {
        const float turn = dt * turning_acceleration;
        if (burst_running) {
            // 2. A roll burst replaces the mode's own motion.
            burst_step(dt, turn, rollBefore);
            move(dt);
        } else if (mode == kModeHold) {
            if (!arrived_flag) {
                velocity.x = rts_decay(velocity.x, turn);
                velocity.y = rts_decay(velocity.y, turn);
                speed = rts_step_down(speed, dt * acceleration, 0.0f);
                move(dt);
            } else {
                speed = 0.0f;
            }
        } else if (mode == kModeTurnWithSpeed || mode == kModeTurn) {
            if (!arrived_flag) {
                rts_approach_angle(angles.x, velocity.x, target_angles.x, turning_acceleration, dt);
                rts_approach_angle(angles.y, velocity.y, target_angles.y, turning_acceleration, dt);
                if (mode == kModeTurnWithSpeed)
                    speed = rts_step_towards(speed, mode_speed, dt * acceleration);
                move(dt);
            }
        } else if (mode == kModeFree && !arrived_flag) {
            finished = free_step(dt, turn, still);
        }

        if (finished) {
            // 3. Lean into turns.
            if (!still && !burst_running && lean_limit != 0.0f && speed != 0.0f)
                roll =
                    lean(rts_direction_of_angles(angles), position, lean_limit, speed, speed_limit, deceleration, dt);
            // 4. An upright body levels itself once it stands.
            settle_step(dt, turn);
            // 5. The spin turns the steering vector about the vertical axis.
            if (!still && spin_flag) {
                spin_angle = rts_wrap_angle(spin_angle + spin_rate * dt);
                steering_vector.RotateY(spin_rate * dt);
            }
        }
    }

    if (position_out)
        *position_out = position;
    if (angles_out)
        *angles_out = angles;
    if (velocity_out)
        *velocity_out = velocity;
    if (speed_out)
        *speed_out = speed;
    if (roll_out)
        *roll_out = roll;
    last_update_time = time;
}
