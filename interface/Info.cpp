/*
 * Measures the frame rate and draws a statistics text with a dark outline while it is toggled on.
 * update samples the rate 1 / dt every frame and, once every 1 / update_frequency seconds,
 * replaces the shown rate with the mean of those samples and starts a new sum; it does this
 * whether or not the overlay is shown. key_hit flips visibility on the toggle key. Each frame,
 * render asks build_text for a fresh string from memory figures, object counts over all the
 * level's environments, the active camera's pose and the level's face counts.
 */
#include "interface/Info.h"

#include <cstdio>

#include "base/sysinfo/Memory.h"
#include "engine/opengl/TextureFont.h"
#include "interface/OutlinedText.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace {
// Radians to degrees (180 / pi), for the camera rotation's read-out.
constexpr double kInfoDegreesPerRadian = 57.29577951308232;
}

rts_info_c::rts_info_c(const char* name, rts_layout_c* level, texture_font_c* font, float x, float y,
                       const CVector3& colour, float transparency, float update_frequency)
    : rts_window_c(name), level_(level), font_(font), x_(x), y_(y), colour_{colour.x, colour.y, colour.z},
      transparency_(transparency), update_frequency_(update_frequency)
{}

rts_info_c::~rts_info_c() = default;

bool rts_info_c::update(float time, float dt)
{
    if (dt > 0.0f) {
        // The shown rate is the mean of per-frame rates, not frames over elapsed time: frames of
        // 0.01 s and 0.02 s give (100 + 50) / 2 = 75 fps, where 2 / 0.03 would give about 66.7.
        rate_sum_ += 1.0f / dt;
        frame_count_ += 1.0f;
    }
    // last_renewal_ starts at 0, so the first renewal comes at time 1 / update_frequency_; a
    // frequency of 2 renews every 0.5 s.
    if (last_renewal_ + 1.0f / update_frequency_ <= time) {
        last_renewal_ = time;
        // With no samples since the last renewal, the shown rate drops to 0.
        frames_per_second_ = frame_count_ > 0.0f ? rate_sum_ / frame_count_ : 0.0f;
        rate_sum_ = 0.0f;
        frame_count_ = 0.0f;
    }
    return true;
}

bool rts_info_c::key_hit(uint32_t code)
{
    // Only the toggle key is handled here; it alone returns false, and every other key returns
    // true unchanged.
    if (code != kToggleKey)
        return true;
    shown_ = !shown_;
    return false;
}

std::string rts_info_c::build_text() const
{
    rts_environment_c* here = level_->get_active_environment();
    if (here == nullptr)
        return {};
    // 1. Memory in KB.
    const physical_memory_t memory = query_physical_memory();
    // A right shift by 10 divides the byte counts by 1024, truncating.
    const auto total_kb = static_cast<int>(memory.total_bytes >> 10);
    const auto available_kb = static_cast<int>(memory.available_bytes >> 10);
    // 2. Objects here and in every environment.
    int all_objects = 0;
    // This sum includes the active environment, so the first count never exceeds the second.
    for (const auto& e : level_->environments())
        all_objects += static_cast<int>(e->get_object_count());
    // 3. The camera.
    const CVector3& p = here->get_camera_position();
    const CVector3& r = here->get_camera_rotation();
    // 4.-5. Faces, then the text.
    char text[1024];
    // snprintf cuts the text to fit the 1024-byte buffer. Memory in use is total minus available.
    std::snprintf(text, sizeof text,
                  "%g fps\n%d of %d KB in use\n%d of %d objects here\nposition %.1f %.1f %.1f\nrotation %.1f %.1f "
                  "%.1f\n%d of %d faces visible",
                  static_cast<double>(frames_per_second_), total_kb - available_kb, total_kb,
                  static_cast<int>(here->get_object_count()), all_objects, p.x, p.y, p.z, r.x * kInfoDegreesPerRadian,
                  r.y * kInfoDegreesPerRadian, r.z * kInfoDegreesPerRadian,
                  static_cast<int>(level_->count_visible_faces()), static_cast<int>(level_->count_faces()));
    std::string out = text;
    // 6. The level's status text.
    if (level_->status_text().GetLength() > 0) {
        out += "\n\n";
        out += level_->status_text().c_str();
    }
    return out;
}

void rts_info_c::render(float time, float dt, float curtain)
{
    // Nothing is built or drawn while inactive, hidden or without an active environment; update
    // keeps sampling regardless.
    if (!is_active() || !shown_ || level_->get_active_environment() == nullptr)
        return;
    const std::string text = build_text();
    // 7. The window's own transparency; the one passed in is not applied. Over a dark outline, so that the
    // figures read on any ground.
    if (font_)
        outlined_text::draw(*font_, x_, y_, text.c_str(), colour_, transparency_, false, 3);
}
