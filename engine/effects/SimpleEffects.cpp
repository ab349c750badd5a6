/*
 * Five screen effects that turn scene time into either a colour with an alpha for the renderer's
 * blend_screen, or a colour for its multiply_screen. Flash, blend and fade map time to a phase t =
 * (time - start) / (end - start) and draw nothing outside their range of t. Afterglow keeps the
 * previous frame's time as state, so its calls are expected in time order. Multiply applies the
 * same colour on every frame. ramp_alpha turns a phase into a clamped alpha.
 */
#include "engine/effects/SimpleEffects.h"

#include <cfloat>
#include <cmath>

#include "engine/render/Renderer.h"

namespace {

void copy3(float* to, const float* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

void write3(std::ostream& os, const float* c)
{
    os << static_cast<double>(c[0]) << ' ' << static_cast<double>(c[1]) << ' ' << static_cast<double>(c[2]);
}

// A NaN input passes through unchanged, which is why ramp_alpha tests for NaN before calling it.
float clamp01(float a) { return a <= 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }

// The alpha of a ramp from `from` (alpha 0) to `to` (alpha 1) at x. When the two ends meet the ramp
// is a step: full cover above the end, nothing at or below it (answers false).
bool ramp_alpha(float x, float from, float to, float& alpha)
{
    if (from == to) {
        if (!(x > from))
            return false;
        alpha = 1.0f;
        return true;
    }
    // For example, from 0.2 to 0.8 at x 0.5 gives a = 0.5; x 0.1 gives a negative value that
    // clamps to 0.
    const float a = (x - from) / (to - from);
    if (std::isnan(a))
        return false;
    alpha = clamp01(a);
    return true;
}

} // namespace

flash_c::flash_c(const char* name, float start, float end, const float* c, float amin, float amax, renderer_c* renderer)
    : screen_effect_c(name, renderer), start_time(start), end_time(end), min_alpha(amin), max_alpha(amax)
{
    copy3(color, c);
}

void flash_c::apply(camera_c*, float time)
{
    // When start equals end, t is infinite or NaN, and the range test rejects it.
    const float t = (time - start_time) / (end_time - start_time);
    if (!(t >= -1.0f && t <= 1.0f))
        return;
    // alpha = (|t| - max) / (min - max): the maximum alpha at t = 0, the minimum at |t| = 1.
    float alpha;
    // With min 0 and max 1, |t| 0 gives alpha 1, |t| 0.5 gives 0.5 and |t| 1 gives 0, the same
    // before and after the start time.
    if (!ramp_alpha(std::fabs(t), max_alpha, min_alpha, alpha))
        return;
    if (renderer_)
        renderer_->blend_screen(color, alpha);
}

void flash_c::describe(std::ostream& os) const
{
    os << "FLASH \"" << get_name() << "\"\n";
    os << "Flash Time: " << static_cast<double>(start_time) << "\n";
    os << "End Time: " << static_cast<double>(end_time) << "\n";
    os << "Color: ";
    write3(os, color);
    os << "\nMinimum Alpha: " << static_cast<double>(min_alpha) << "\n";
    os << "Maximum Alpha: " << static_cast<double>(max_alpha) << "\n";
}

blend_c::blend_c(const char* name, float start, float end, const float* c, float sa, float ea, renderer_c* renderer)
    : screen_effect_c(name, renderer), start_time(start), end_time(end), start_alpha(sa), end_alpha(ea)
{
    copy3(color, c);
}

void blend_c::apply(camera_c*, float time)
{
    // Drawn only from the start time to the end time.
    const float t = (time - start_time) / (end_time - start_time);
    if (!(t >= 0.0f && t <= 1.0f))
        return;
    float alpha;
    // The alpha is the phase's position between start_alpha and end_alpha: with 0 and 1 it equals
    // t, and with 0.2 and 0.8 it is 0 until t reaches 0.2.
    if (!ramp_alpha(t, start_alpha, end_alpha, alpha))
        return;
    if (renderer_)
        renderer_->blend_screen(color, alpha);
}

void blend_c::describe(std::ostream& os) const
{
    os << "BLEND \"" << get_name() << "\"\n";
    os << "Start Time: " << static_cast<double>(start_time) << "\n";
    os << "End Time: " << static_cast<double>(end_time) << "\n";
    os << "Color: ";
    write3(os, color);
    os << "\nStart Alpha: " << static_cast<double>(start_alpha) << "\n";
    os << "End Alpha: " << static_cast<double>(end_alpha) << "\n";
}

fade_c::fade_c(const char* name, float start, float end, const float* sc, const float* ec, renderer_c* renderer)
    : screen_effect_c(name, renderer), start_time(start), end_time(end)
{
    copy3(start_color, sc);
    copy3(end_color, ec);
}

void fade_c::apply(camera_c*, float time)
{
    const float t = (time - start_time) / (end_time - start_time);
    if (!(t >= 0.0f && t <= 1.0f))
        return;
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = (1.0f - t) * start_color[i] + t * end_color[i];
    if (renderer_)
        renderer_->multiply_screen(c);
}

void fade_c::describe(std::ostream& os) const
{
    os << "FADE \"" << get_name() << "\"\n";
    os << "Start Time: " << static_cast<double>(start_time) << "\n";
    os << "End Time: " << static_cast<double>(end_time) << "\n";
    os << "Start Color: ";
    write3(os, start_color);
    os << "\nEnd Color: ";
    write3(os, end_color);
    os << "\n";
}

afterglow_c::afterglow_c(const char* name, float len, renderer_c* renderer)
    : screen_effect_c(name, renderer), length(len), last_time(FLT_MAX)
{}

void afterglow_c::apply(camera_c*, float time)
{
    // The first frame, and a frame after a jump back in time, only record the time.
    if (time <= last_time) {
        last_time = time;
        return;
    }
    // The kept factor is raised to the elapsed seconds. Length 0.5 over 0.1 s gives about 0.933,
    // and two 0.05 s frames multiply to the same result, so the fade does not depend on frame
    // rate.
    const float f = std::pow(length, time - last_time);
    const float c[3] = {f, f, f};
    if (renderer_)
        renderer_->multiply_screen(c);
    last_time = time;
}

void afterglow_c::describe(std::ostream& os) const
{
    os << "AFTERGLOW \"" << get_name() << "\"\n";
    os << "Length: " << static_cast<double>(length) << "\n";
}

multiply_c::multiply_c(const char* name, const float* c, renderer_c* renderer) : screen_effect_c(name, renderer)
{
    copy3(color, c);
}

void multiply_c::apply(camera_c*, float)
{
    // Applied on every frame, with no time window.
    if (renderer_)
        renderer_->multiply_screen(color);
}

void multiply_c::describe(std::ostream& os) const
{
    os << "MULTIPLY \"" << get_name() << "\"\n";
    os << "Color: ";
    write3(os, color);
    os << "\n";
}
