#include "world/body/PhysicalBody.h"

#include <cmath>

#include "base/math/Angles.h"
#include "world/body/BodyMath.h"
#include "world/body/BodySteering.h"
#include "world/body/BodySurroundings.h"

namespace {

// A body upright in the plain sense holds its pitch within this of level.
constexpr float kUprightPitch = 0.01f;
// The roll of a settled body lies within this of the level value.
constexpr float kSettledRoll = 0.00628f;
constexpr float kSpacingMargin = 10.0f;

using controller_t = rts_motion_controller_c;

} // namespace

const CVector3 rts_physical_object_c::kUpright(0.0f, 1.0f, 0.01f);

rts_physical_object_c::rts_physical_object_c() { upright_default = controller.upright_flag; }

rts_physical_object_c::~rts_physical_object_c() = default;

bool rts_physical_object_c::has_arrived_at(const CVector3& point) const
{
    switch (controller.mode) {
    case controller_t::kModeFree:
        return (point - controller.position).Length() <= controller_t::kArrivalDistance && !controller.is_moving();
    case controller_t::kModeTurn:
    case controller_t::kModeHold: return controller.arrived_flag || !controller.is_moving();
    default: return false;
    }
}

// A body sent round its neighbours has not arrived at the point it stands at: it is still on its way to
// the goal it was ordered to (a harvester there would take the detour for its source).
bool rts_physical_object_c::has_arrived() const { return !detoured && has_arrived_at(goal_point); }

bool rts_physical_object_c::is_facing_goal() const
{
    CVector3 aim = rts_direction_of_angles(controller.target_angles);
    rts_normalize(aim);
    CVector3 direction = get_direction();
    rts_normalize(direction);
    return aim.Dot(direction) > kFacingDot;
}

CVector3 rts_physical_object_c::get_goal_point() const
{
    return controller.mode == controller_t::kModeFree ? goal_point : controller.position;
}

CVector3 rts_physical_object_c::get_position() const { return controller.position; }

CVector3 rts_physical_object_c::get_angles() const { return controller.angles; }

CVector3 rts_physical_object_c::get_direction() const
{
    if (controller.mode == controller_t::kModeDrift)
        return controller.angles; // the drift step keeps the direction there
    return rts_direction_of_angles(controller.angles);
}

CVector3 rts_physical_object_c::get_velocity() const { return get_direction() * controller.speed; }

CVector3 rts_physical_object_c::get_angular_velocity() const { return controller.velocity; }

float rts_physical_object_c::get_lean_limit() const { return controller.lean_limit; }

float rts_physical_object_c::get_roll() const { return controller.roll; }

float rts_physical_object_c::get_roll_rate() const { return controller.roll_rate; }

float rts_physical_object_c::get_spacing_factor() const { return spacing_factor; }

float rts_physical_object_c::get_acceleration() const { return controller.acceleration; }

float rts_physical_object_c::get_deceleration() const { return controller.deceleration; }

float rts_physical_object_c::get_turning_acceleration() const { return controller.turning_acceleration; }

float rts_physical_object_c::get_speed() const { return controller.speed; }

CVector3 rts_physical_object_c::get_current_point() const { return controller.position; }

void rts_physical_object_c::set_goal_point(const CVector3& point)
{
    goal_point = point;
    controller.goal_point_copy = point;
    detoured = 0;
}

void rts_physical_object_c::restore_goal_point(const CVector3& point)
{
    goal_point = point;
    controller.goal_point_copy = point;
}

void rts_physical_object_c::set_position(const CVector3& point) { controller.position = point; }

void rts_physical_object_c::set_direction(const CVector3& direction)
{
    controller.angles = rts_angles_of_direction(direction);
    controller.angles_copy = controller.angles;
}

void rts_physical_object_c::set_speed(float value) { controller.speed = value; }

void rts_physical_object_c::set_velocity(const CVector3& value) { controller.velocity = value; }

void rts_physical_object_c::set_speed_limit(float value)
{
    controller.target_speed = value;
    controller.speed_limit = value;
    spacing_factor = value;
    controller.stopping_distance = controller.get_stopping_distance();
}

void rts_physical_object_c::set_acceleration(float value) { controller.acceleration = value; }

void rts_physical_object_c::set_deceleration(float value)
{
    controller.deceleration = value;
    controller.stopping_distance = controller.get_stopping_distance();
}

void rts_physical_object_c::set_turning_acceleration(float value) { controller.turning_acceleration = value; }

void rts_physical_object_c::set_lean_limit(float value) { controller.lean_limit = value; }

void rts_physical_object_c::set_roll(float value)
{
    controller.roll = value;
    controller.lean_angle = value;
}

void rts_physical_object_c::set_steering(const CVector3& a, const CVector3& b)
{
    CVector3 blend = a + b;
    if (blend.Length() > 0.0f) {
        rts_normalize(blend);
        controller.steering_vector = blend;
    } else {
        controller.steering_vector = a;
    }
}

void rts_physical_object_c::begin_burst(float rate, float duration)
{
    controller.burst_running = 1;
    controller.burst_stop_requested = 0;
    controller.burst_rate = rate;
    controller.burst_duration = duration;
}

void rts_physical_object_c::stop_burst() { controller.burst_stop_requested = 1; }

bool rts_physical_object_c::is_burst_running() const { return controller.burst_running != 0; }

void rts_physical_object_c::set_steering_enabled(std::uint8_t value) { steering_enabled = value; }

void rts_physical_object_c::advance(float time, float dt, rts_body_surroundings_i* around, std::uint8_t /*flag*/)
{
    controller.last_update_time = time - dt;
    if (steering_enabled && around && controller.mode == controller_t::kModeFree) {
        // A body that has reached the point it was sent round to goes on to the goal it was ordered to.
        if (detoured && has_arrived_at(goal_point))
            end_detour(*around);
        if (!has_arrived())
            steer(*around);
    }
    // The object reads the new state through the body; the roll slot starts with the current roll, so a
    // burst asked to stop while the roll stands at 0 ends at once.
    CVector3 position, angles, velocity;
    float speed = 0.0f;
    float roll = controller.roll;
    controller.step(&position, &angles, &velocity, &speed, &roll, time);
}

void rts_physical_object_c::end_detour(rts_body_surroundings_i& around)
{
    // The ordered goal was reserved by its order: it is taken back exactly where it was.
    const CVector3 ordered = ordered_goal;
    set_goal_point(around.command_goal(ordered, true));
}

void rts_physical_object_c::steer(rts_body_surroundings_i& around)
{
    // While sent round its neighbours the body looks for its way to the goal it was ordered to.
    const CVector3 target = detoured ? ordered_goal : goal_point;
    const CVector3 from = around.get_object_position();
    const float distance = (target - from).Length();
    const float spacing = rts_spacing_distance(*this, around.get_group_spacing());
    const rts_way_scope_t scope = rts_way_scope(from, around.get_object_radius(), target, spacing);
    // In a crowd the nearest neighbours often shut every way: then the search would change nothing.
    if (around.is_way_surely_shut(scope, !is_independent()))
        return;
    around.narrow_neighbours(scope);
    const rts_way_t way = rts_find_way(scope, around, !is_independent());
    // A free straight way ends a detour: the body heads for its ordered goal again.
    if (way.straight_blocked < kRtsFreeWayFraction) {
        if (detoured)
            end_detour(around);
        return;
    }
    // Only a blocked straight way with a free way beside it changes the goal: the object is sent as far
    // along the free way as its goal was, to a point the world reserves for it exactly there (a place
    // searched clear of the other reservations could lie off the free way, far aside).
    if (!way.free() || way.angle == 0.0f)
        return;
    set_goal_point(around.command_goal(from + way.direction * distance, true));
    ordered_goal = target;
    detoured = 1;
}

std::int32_t rts_physical_object_c::get_mode() const { return controller.mode; }

void rts_physical_object_c::set_upright_default(std::uint8_t value) { upright_default = value; }

std::uint8_t rts_physical_object_c::get_upright_default() const { return upright_default; }

void rts_physical_object_c::set_flag_6(std::uint8_t value) { flag_6 = value; }

std::uint8_t rts_physical_object_c::get_flag_6() const { return flag_6; }

std::uint8_t rts_physical_object_c::get_steering_enabled() const { return steering_enabled; }

float rts_physical_object_c::get_stopping_distance() const { return controller.get_stopping_distance(); }

float rts_physical_object_c::get_effective_stopping_distance() const { return controller.get_stopping_distance(); }

CVector3 rts_physical_object_c::get_level_point() const
{
    const CVector3 moving = get_velocity();
    if (moving.Length() == 0.0f)
        return get_position();

    // Each turn rate brakes at the turning acceleration; the speed brakes at the acceleration. A rate that
    // cannot brake (no acceleration) adds nothing.
    auto stopAngle = [](float rate, float braking) {
        if (!(braking > 0.0f) || rate == 0.0f)
            return 0.0f;
        return rts_kinematics_distance(rate, 0.0f, -rts_sign(rate) * braking);
    };
    const float run =
        controller.acceleration > 0.0f
            ? rts_kinematics_distance(controller.speed, 0.0f, -rts_sign(controller.speed) * controller.acceleration)
            : 0.0f;
    const CVector3 turned(controller.angles.x + stopAngle(controller.velocity.x, controller.turning_acceleration),
                          controller.angles.y + stopAngle(controller.velocity.y, controller.turning_acceleration),
                          0.0f);
    return get_position() + rts_direction_of_angles(turned) * run;
}

bool rts_physical_object_c::is_independent() const { return steering_variant == 0; }

void rts_physical_object_c::set_spacing_factor(float value) { spacing_factor = value; }

void rts_physical_object_c::start_drifting(float a, float b) { controller.start_drifting(a, b); }

void rts_physical_object_c::turn_to(const CVector3& direction) { controller.turn_to(direction); }

void rts_physical_object_c::free_turning() { controller.free_turning(); }

void rts_physical_object_c::turn_to_with_rate(const CVector3& direction, float rate)
{
    controller.turn_to_with_rate(direction, rate);
}

void rts_physical_object_c::hold() { controller.hold(); }

bool rts_physical_object_c::is_stopped() const
{
    return controller.speed_limit == 0.0f && controller.acceleration == 0.0f;
}

bool rts_physical_object_c::is_moving() const { return controller.is_moving(); }

bool rts_physical_object_c::is_upright() const
{
    if (!controller.upright_flag)
        return true;
    return std::fabs(vector_pitch(rts_direction_of_angles(controller.angles))) < kUprightPitch;
}

bool rts_physical_object_c::is_settled() const
{
    if (!controller.upright_flag)
        return true;
    if (controller.arrived_flag)
        return false;
    if (controller.level_switch_2) {
        if (controller.roll_rate != 0.0f)
            return false;
        if (rts_angle_distance(controller.roll, controller.level_value) > kSettledRoll)
            return false;
    }
    if (!controller.level_switch_1)
        return is_upright();
    // Pointing up: the difference from the up axis, truncated to a whole number, must be 0.
    return static_cast<int>((rts_direction_of_angles(controller.angles) - kUpright).Length()) == 0;
}

bool rts_physical_object_c::would_settle()
{
    const std::uint8_t saved = controller.upright_flag;
    controller.upright_flag = upright_default;
    const bool settles = has_arrived() && is_settled();
    controller.upright_flag = saved;
    return settles;
}

void rts_physical_object_c::set_target_speed(float value) { controller.set_target_speed(value); }

std::uint8_t rts_physical_object_c::get_upright() const { return controller.upright_flag; }

void rts_physical_object_c::set_upright(std::uint8_t value)
{
    if (value == controller.upright_flag)
        return;
    controller.upright_flag = value;
    controller.arrived_flag = 0;
    controller.roll_rate = 0.0f;
}

void rts_physical_object_c::set_level_switch(std::uint8_t value) { controller.level_switch_1 = value; }

void rts_physical_object_c::set_level_target(std::uint8_t value, float level)
{
    controller.level_switch_2 = value;
    if (value)
        controller.level_value = level;
}

void rts_physical_object_c::set_spin_rate(float rate)
{
    controller.spin_rate = rate;
    controller.spin_flag = rate != 0.0f ? 1 : 0;
}

void rts_physical_object_c::set_angles(const CVector3& value) { controller.angles = value; }

float rts_spacing_distance(float acceleration, float deceleration, float group_spacing)
{
    constexpr float kPi = 3.1415927f;
    const float spread = deceleration > 0.0f ? std::sqrt(kPi / deceleration) * acceleration : 0.0f;
    return spread + group_spacing + kSpacingMargin;
}

float rts_spacing_distance(const rts_physical_object_c& body, float group_spacing)
{
    return rts_spacing_distance(body.get_acceleration(), body.get_deceleration(), group_spacing);
}
