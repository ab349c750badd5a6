/*
 * Turns an object class's motion keywords into body limits and hands them to the body. The
 * conversion function does only the arithmetic, and the apply function calls it before calling
 * each setter.
 */
#include "world/body/BodySettings.h"

#include "world/body/PhysicalBody.h"

namespace {

// Pi / 180 as an f32: 90 degrees become about 1.5708 radians.
constexpr float kBodyRadiansPerDegree = 0.017453292f;

} // namespace

rts_body_limits_t rts_body_limits_from_settings(const rts_body_settings_t& settings)
{
    rts_body_limits_t limits;
    limits.speed_limit = settings.linear_velocity;
    limits.acceleration = settings.linear_acceleration;
    // The angular velocity becomes the deceleration, not a turn rate. For example, 90 deg/s gives
    // 1.5708, so a speed limit of 10 gives a stopping distance of 2 x 10 / 1.5708, about 12.7.
    limits.deceleration = settings.angular_velocity * kBodyRadiansPerDegree;
    limits.turning_acceleration = settings.angular_acceleration * kBodyRadiansPerDegree;
    limits.spin_rate = settings.spin * kBodyRadiansPerDegree;
    limits.lean_limit = settings.inertia_factor;
    limits.upright_flag = settings.maneuverable ? 1 : 0;
    limits.level_switch = settings.upright ? 1 : 0;
    limits.steering_enabled = settings.avoidance ? 1 : 0;
    return limits;
}

void rts_apply_body_settings(rts_physical_object_c& body, const rts_body_settings_t& settings)
{
    // The conversion is done once here, so these setters and any test of the conversion see the
    // same units.
    const rts_body_limits_t limits = rts_body_limits_from_settings(settings);
    body.set_speed_limit(limits.speed_limit);
    body.set_acceleration(limits.acceleration);
    body.set_deceleration(limits.deceleration);
    body.set_turning_acceleration(limits.turning_acceleration);
    body.set_spin_rate(limits.spin_rate);
    body.set_lean_limit(limits.lean_limit);
    body.set_upright(limits.upright_flag);
    body.set_upright_default(limits.upright_flag);
    body.set_level_switch(limits.level_switch);
    body.set_steering_enabled(limits.steering_enabled);
}
