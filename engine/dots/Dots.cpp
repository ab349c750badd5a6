/*
 * Owns a table of coloured world-space dots that is allocated once at construction. It normalises
 * the clip, size and depth limits, then hands itself and the camera's clip matrix to the renderer.
 * Derived classes fill the table through get_dots and then call draw. A copy gets its own table
 * holding the same dots.
 */
#include "engine/dots/Dots.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/errors/ErrorLog.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"

namespace {

// The larger of x and the limit, keeping x only when it is strictly greater (so NaN gives the limit).
float at_least(float x, float limit) { return x > limit ? x : limit; }
float lower(float a, float b) { return a < b ? a : b; }
float upper(float a, float b) { return a > b ? a : b; }

constexpr float kMinDepth = 1.0f;
constexpr float kMinSize = 0.00001f;

dot_c* allocate_dots(uint32_t count)
{
    // Refuses a count of zero, or a count whose byte size would overflow size_t. nothrow turns an
    // allocation failure into null instead of an exception, and the () zero-initialises every dot.
    if (count == 0 || count > SIZE_MAX / sizeof(dot_c))
        return nullptr;
    return new (std::nothrow) dot_c[count]();
}

} // namespace

dots_c::dots_c(const char* name, uint32_t count, float near_plane, float far_plane, float size_min, float size_max,
               float depth_min, float depth_max, bool additive, bool smooth, renderer_c* renderer)
    : process_c(name), count_(count), near_(at_least(lower(near_plane, far_plane), kMinDepth)),
      far_(at_least(upper(near_plane, far_plane), kMinDepth)), size_min_(at_least(lower(size_min, size_max), kMinSize)),
      size_max_(at_least(upper(size_min, size_max), kMinSize)),
      depth_min_(at_least(lower(depth_min, depth_max), kMinDepth)),
      depth_max_(at_least(upper(depth_min, depth_max), kMinDepth)), additive_(additive), smooth_(smooth),
      renderer_(renderer)
{
    // When the fatal report returns, dots_ stays null, so get_count answers 0 and draw does
    // nothing.
    if (count == 0) {
        ErrorLog::Fatal("Q5K", name, "Invalid number of dots!");
        return;
    }
    dots_ = allocate_dots(count);
}

dots_c::dots_c(const dots_c& other)
    : process_c(other), count_(other.count_), near_(other.near_), far_(other.far_), size_min_(other.size_min_),
      size_max_(other.size_max_), depth_min_(other.depth_min_), depth_max_(other.depth_max_),
      additive_(other.additive_), smooth_(other.smooth_), renderer_(other.renderer_)
{
    // A source without a table gives a copy without one; a failed allocation also leaves the copy
    // empty.
    if (other.dots_ != nullptr) {
        dots_ = allocate_dots(count_);
        if (dots_ != nullptr)
            std::memcpy(dots_, other.dots_, sizeof(dot_c) * count_);
    }
}

dots_c::~dots_c() { delete[] dots_; }

void dots_c::apply(camera_c* camera, float) { draw(camera); }

void dots_c::draw(camera_c* camera)
{
    // Drawing is skipped without a renderer, a camera or a table.
    if (renderer_ != nullptr && camera != nullptr && dots_ != nullptr)
        renderer_->draw_dots(this, camera->clip_matrix);
}

std::size_t dots_c::get_memory_size() const { return sizeof(*this) + std::size_t(count_) * sizeof(dot_c); }

int dots_c::get_primitive_count(int kind) const
{
    if (kind != 0 && kind != 1)
        return 0;
    // Kinds 0 and 1 both answer the dot count, capped at INT32_MAX so it fits in int.
    return count_ > uint32_t(INT32_MAX) ? INT32_MAX : static_cast<int>(count_);
}

void dots_c::describe(std::ostream& os) const
{
    // Integer division, so a cloud under 1024 bytes shows 0 KB.
    os << "DOTS \"" << get_name() << "\" (" << get_memory_size() / 1024 << " KB)\n";
    if (additive_)
        os << "Additive\n";
    os << "Points: " << count_ << "\n";
    os << "Near Clip Plane: " << near_ << "\n";
    os << "Far Clip Plane: " << far_ << "\n";
    os << "Minimum Dot Size: " << size_min_ << "\n";
    os << "Maximum Dot Size: " << size_max_ << "\n";
    os << "Minimum Dot Depth: " << depth_min_ << "\n";
    os << "Maximum Dot Depth: " << depth_max_ << "\n";
}
