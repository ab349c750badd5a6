#include "world/body/BodyMath.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/math/Angles.h"

namespace {

rts_random_state_t g_random;

} // namespace

float rts_wrap_angle(float angle)
{
    float wrapped = std::fmod(angle + kRtsTwoPi, kRtsTwoPi);
    if (wrapped < 0.0f) {
        wrapped += kRtsTwoPi;
        if (wrapped >= kRtsTwoPi) // a value just below 0 rounds up to a whole turn
            wrapped = 0.0f;
    }
    return wrapped;
}

float rts_angle_distance(float a, float b)
{
    a = rts_wrap_angle(a);
    b = rts_wrap_angle(b);
    float d = std::fabs(a - b);
    d = std::fmin(d, std::fabs(a + kRtsTwoPi - b));
    return std::fmin(d, std::fabs(a - (b + kRtsTwoPi)));
}

float rts_kinematics_distance(float initial, float final, float acceleration)
{
    float t = (final - initial) / acceleration;
    return t * t * acceleration * 0.5f + t * initial;
}

float rts_step_towards(float value, float target, float step)
{
    if (value < target)
        return rts_step_up(value, step, target);
    if (value > target)
        return rts_step_down(value, step, target);
    return value;
}

float rts_decay(float rate, float step)
{
    if (rate > 0.0f)
        return rts_step_down(rate, step, 0.0f);
    if (rate < 0.0f)
        return rts_step_up(rate, step, 0.0f);
    return rate;
}

void rts_approach_angle(float& angle, float& rate, float target, float acceleration, float dt)
{
    constexpr float kOnTarget = 0.00001f;
    const float step = acceleration * dt;
    float left = target - angle;
    if (std::fabs(left) >= kRtsPi) // the other way round, through 0
        left -= rts_sign(left) * kRtsTwoPi;

    if (std::fabs(left) < kOnTarget) {
        // 1. On target: brake to rest there.
        rate = rts_decay(rate, step);
        if (std::fabs(rate) <= 2.0f * step) {
            rate = 0.0f;
            angle = target;
        } else {
            angle += rate * dt;
        }
        angle = rts_wrap_angle(angle);
        return;
    }

    // 2. Accelerate towards the target while the stopping distance is shorter than what is left.
    const float toward = rts_sign(left);
    const bool closing = rate * toward > 0.0f;
    const float stopping = acceleration > 0.0f ? rate * rate / (2.0f * acceleration) : 0.0f;
    if (closing && stopping >= std::fabs(left))
        rate -= toward * step;
    else
        rate += toward * step;

    // 3. Move; a crawl that would reach or pass the target within this step rests on it.
    const float move = rate * dt;
    if (move * toward >= std::fabs(left) && std::fabs(rate) <= 2.0f * step) {
        angle = target;
        rate = 0.0f;
    } else {
        angle += move;
    }
    angle = rts_wrap_angle(angle);
}

float rts_random_range(float a, float b)
{
    g_random.s1 = g_random.s1 * 22695477u + 134775813u;
    g_random.s2 = g_random.s2 * 134775813u + 22695477u;
    const std::uint32_t r = (g_random.s1 * g_random.s2) & 0xffffu;
    return a + static_cast<float>(r) * (b - a) * (1.0f / 65536.0f);
}

void rts_seed_random(std::uint32_t seed)
{
    // Two different odd multipliers, so the states differ for every seed but 0.
    g_random.s1 = seed * 0x9E3779B1u;
    g_random.s2 = seed * 0x85EBCA77u;
}

rts_random_state_t rts_get_random_state() { return g_random; }

void rts_set_random_state(const rts_random_state_t& state) { g_random = state; }

void rts_normalize(CVector3& v)
{
    const float inverse = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (inverse <= FLT_MAX)
        v.scale(inverse);
}

CVector3 rts_direction_of_angles(const CVector3& angles)
{
    // A body asks for the direction of the same angles several times a tick (its motion step, its
    // velocity, the object's snapshot of it): the last two answers are kept, by the bits of the heading
    // and the pitch (the direction depends on nothing else).
    struct kept_t {
        std::uint32_t heading = 0;
        std::uint32_t pitch = 0;
        CVector3 direction;
        bool set = false;
    };
    thread_local kept_t kept[2];
    thread_local int older = 0;
    std::uint32_t heading, pitch;
    std::memcpy(&heading, &angles.x, sizeof heading);
    std::memcpy(&pitch, &angles.y, sizeof pitch);
    for (const kept_t& k : kept)
        if (k.set && k.heading == heading && k.pitch == pitch)
            return k.direction;
    kept_t& k = kept[older];
    older ^= 1;
    k = {heading, pitch, vector_from_angles(angles), true};
    return k.direction;
}

CVector3 rts_angles_of_direction(const CVector3& direction)
{
    // Two turns added, as every conversion of a direction does; the wrap takes them off again.
    return {rts_wrap_angle(vector_heading(direction) + kRtsTwoPi), rts_wrap_angle(vector_pitch(direction) + kRtsTwoPi),
            0.0f};
}
