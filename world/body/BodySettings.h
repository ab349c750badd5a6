#pragma once
// Which motion value of an OBJECT file feeds which field of the body and its controller: the one place
// where that is written down. The loader of object class files fills the record from the keywords and
// applies it to the prototype's body; clones copy the body.
//
//   LinearVelocity            -> speed limit (also its target and the spacing factor, the class's speed)
//   LinearAcceleration        -> acceleration
//   AngularVelocity (deg/s)   -> deceleration, in radians: the body's stopping distance
//                                2 x speed limit / deceleration is the turning diameter
//   AngularAcceleration (deg) -> turning acceleration, in radians
//   Spin (deg/s)              -> spin rate, in radians
//   InertiaFactor             -> lean limit
//   Maneuverable              -> upright flag (the body aligns itself when it stands) and upright default
//   Upright                   -> first levelling switch (it stands pointing up)
//   Avoidance                 -> steering enabled (it steers past its neighbours)
//
// So the spacing distance of an object, sqrt(pi / deceleration) x acceleration + 10 outside a group, is
// sqrt(pi / AngularVelocity in radians) x LinearAcceleration + 10 in keyword terms.

#include <cstdint>

class rts_physical_object_c;

// The motion keywords of an object class as the file writes them (angles in degrees).
struct rts_body_settings_t {
    float linear_velocity = 0.0f;
    float linear_acceleration = 0.0f;
    float angular_velocity = 0.0f;     // degrees per second
    float angular_acceleration = 0.0f; // degrees per second squared
    float spin = 0.0f;                 // degrees per second
    float inertia_factor = 0.0f;
    bool maneuverable = false;
    bool upright = false;
    bool avoidance = false;
};

// The body and controller fields that those values become (radians).
struct rts_body_limits_t {
    float speed_limit = 0.0f;
    float acceleration = 0.0f;
    float deceleration = 0.0f;
    float turning_acceleration = 0.0f;
    float spin_rate = 0.0f;
    float lean_limit = 0.0f;
    std::uint8_t upright_flag = 0;
    std::uint8_t level_switch = 0;
    std::uint8_t steering_enabled = 0;
};

rts_body_limits_t rts_body_limits_from_settings(const rts_body_settings_t& settings);

// Hands every value to the body's setter (so the stopping distance and the spin-rate flag follow); the
// upright default takes the upright flag.
void rts_apply_body_settings(rts_physical_object_c& body, const rts_body_settings_t& settings);
