#pragma once
// The small numeric rules shared by the body and its motion controller: the angle wrap, the angular
// distance, the clamped approach steps, the kinematic distance rule and the world model's own random
// numbers. Angles are radians; times seconds; rates per second. Main thread only (the world tick).

#include <cstdint>

#include "base/math/Vector3.h"

// 2 pi as the f32 that every wrap adds and divides by.
inline constexpr float kRtsTwoPi = 6.2831855f;
inline constexpr float kRtsPi = 3.1415927f;

// angle <- fmod(angle + 2 pi, 2 pi), so in [0, 2 pi) for every angle above -2 pi. An angle more than one
// turn below 0 (a runaway rate) is brought into the range too, so wrapped angles never go negative.
float rts_wrap_angle(float angle);
// Both angles wrapped, then the smallest of |a - b|, |a + 2 pi - b| and |a - (b + 2 pi)|.
float rts_angle_distance(float a, float b);
// +1 for 0 and positive values, -1 otherwise.
inline float rts_sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

// The distance covered while the speed changes from `initial` to `final` under `acceleration`:
// t = (final - initial) / acceleration, s = t^2 x acceleration x 0.5 + t x initial. The caller keeps the
// acceleration away from 0 (it divides by it).
float rts_kinematics_distance(float initial, float final, float acceleration);

// Clamped approach steps.
inline float rts_step_down(float value, float step, float floor) { return value - step < floor ? floor : value - step; }
inline float rts_step_up(float value, float step, float ceiling)
{
    return value + step > ceiling ? ceiling : value + step;
}
// Moves `value` towards `target` by at most `step` from either side.
float rts_step_towards(float value, float target, float step);
// Lets a rate decay towards 0 by `step` without crossing 0.
float rts_decay(float rate, float step);

// One tick of turning one angle towards a target: `angle` and its angular speed `rate` change, under the
// turning `acceleration` over `dt`. The turn takes the shorter way round; it accelerates while the
// stopping distance rate^2 / (2 acceleration) is shorter than what is left and brakes when it is not, and
// it comes to rest exactly on the target once the target is within one crawling step. The angle stays
// wrapped.
void rts_approach_angle(float& angle, float& rate, float target, float acceleration, float dt);

// The world model's own random numbers (drift, annihilator headings): two 32-bit linear congruential
// states, seeded at each level start; seed 0 starts both at 0. A draw is in [a, b) with a resolution of
// 1/65536.
float rts_random_range(float a, float b);
void rts_seed_random(std::uint32_t seed);
// The two states, for tests and replays that need to know or restore the generator's place.
struct rts_random_state_t {
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
};
rts_random_state_t rts_get_random_state();
void rts_set_random_state(const rts_random_state_t& state);

// Scales the vector to unit length with the exact reciprocal of its length; a vector whose reciprocal
// length exceeds FLT_MAX (the zero vector) is left unchanged.
void rts_normalize(CVector3& v);

// The direction of heading and pitch, and the angles of a direction (heading and pitch wrapped into
// [0, 2 pi), the third angle 0).
CVector3 rts_direction_of_angles(const CVector3& angles);
CVector3 rts_angles_of_direction(const CVector3& direction);
