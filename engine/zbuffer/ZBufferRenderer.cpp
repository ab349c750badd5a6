/*
 * Collects the frame's objects into opaque and transparent tables keyed by their farthest depth,
 * orders each table with a bucket counting sort, and draws the opaque pass before the transparent
 * one between begin_scene and end_scene. The five tables share one capacity and grow together
 * through reserve, which render_objects calls whenever an object would not fit. depth_sort writes
 * both passes into the shared sorted_ table, so the opaque pass finishes drawing before the
 * transparent sort overwrites it.
 */
#include "engine/zbuffer/ZBufferRenderer.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/errors/ErrorLog.h"
#include "engine/objects/GeomObject.h"

namespace {

// Shared by every instance: one renderer draws at a time, on the main thread.
uint32_t g_bucket_counters[zbuffer_renderer_c::kBuckets];

// Resizes one table with realloc; on failure the old block stays at `table`, so the pointer is
// replaced only once the new block exists.
template <class T> bool grow_table(T*& table, uint32_t capacity)
{
    void* p = std::realloc(static_cast<void*>(table), sizeof(T) * static_cast<std::size_t>(capacity));
    if (p == nullptr)
        return false;
    table = static_cast<T*>(p);
    return true;
}

const float kBoundsColour[3] = {0.85f, 0.85f, 0.85f};

} // namespace

zbuffer_renderer_c::zbuffer_renderer_c() { reserve(kInitialTableSize, nullptr); }

zbuffer_renderer_c::~zbuffer_renderer_c()
{
    std::free(static_cast<void*>(opaque_));
    std::free(opaque_keys_);
    std::free(static_cast<void*>(transparent_));
    std::free(transparent_keys_);
    std::free(static_cast<void*>(sorted_));
}

void zbuffer_renderer_c::reserve(uint32_t needed, const char* location)
{
    if (needed <= capacity_)
        return;
    // Doubles from the current (or initial) size until the request fits, saturating at UINT32_MAX:
    // a capacity of 8192 asked for 8193 becomes 16384.
    uint32_t capacity = capacity_ ? capacity_ : kInitialTableSize;
    while (capacity < needed)
        capacity = capacity > UINT32_MAX / 2 ? UINT32_MAX : capacity * 2;
    // Each table keeps its old block (and the count its old capacity) until all have grown, so a
    // failure leaves consistent tables behind.
    if (!grow_table(opaque_, capacity) || !grow_table(opaque_keys_, capacity) || !grow_table(transparent_, capacity) ||
        !grow_table(transparent_keys_, capacity) || !grow_table(sorted_, capacity)) {
        ErrorLog::Fatal("Q5K", location, "Out of memory!");
        return;
    }
    capacity_ = capacity;
}

void zbuffer_renderer_c::depth_sort(geom_object_c** out, geom_object_c* const* objects, float* keys, uint32_t count,
                                    float min_key, float max_key, bool back_to_front)
{
    if (count == 0)
        return;
    if (count == 1) {
        out[0] = objects[0];
        return;
    }

    std::memset(g_bucket_counters, 0, sizeof(g_bucket_counters));
    // A range of no width (or one that is not a number) puts every entry into bucket 0; so does a key
    // that is not a number. The scale is taken in double so that a range wider than FLT_MAX stays finite.
    const double range = static_cast<double>(max_key) - static_cast<double>(min_key);
    // Maps the key range onto buckets 0 to 1023. With keys 10, 20 and 30 the range is 20 and the
    // scale 1023/20, so 10 lands in bucket 0 and 30 in bucket 1023. The key 20 gives 511.5, which
    // nearbyint rounds to 512 under the default rounding mode.
    const double scale = (range > 0.0 && std::isfinite(range)) ? (kBuckets - 1) / range : 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t bucket = 0;
        const double b = (static_cast<double>(keys[i]) - static_cast<double>(min_key)) * scale;
        // Keys below min_key give a negative b and stay in bucket 0; keys above max_key are
        // clamped to the last bucket.
        if (b > 0.0)
            bucket = b >= kBuckets - 1 ? kBuckets - 1 : static_cast<uint32_t>(std::nearbyint(b));
        // Storing the bucket back into keys is exact, since every index is at most 1023, and
        // spares the placement pass below from recomputing it.
        keys[i] = static_cast<float>(bucket);
        ++g_bucket_counters[bucket];
    }

    // Turns the per-bucket counts into start positions (an exclusive prefix sum), so bucket b's
    // entries begin after all entries of lower buckets.
    uint32_t position = 0;
    for (uint32_t b = 0; b < kBuckets; ++b) {
        const uint32_t n = g_bucket_counters[b];
        g_bucket_counters[b] = position;
        position += n;
    }

    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = g_bucket_counters[static_cast<uint32_t>(keys[i])]++;
        // Each placement advances its bucket's cursor, which keeps input order within a bucket;
        // mirroring the index for back to front reverses the whole sequence, ties included.
        out[back_to_front ? count - 1 - p : p] = objects[i];
    }
}

void zbuffer_renderer_c::render_objects(geom_object_c** objects, int32_t object_count, light_c** lights,
                                        int32_t light_count, float near_arg, float far_arg, bool depth_test,
                                        bool shading, bool antialiasing, bool specular_maps, fog_c* fog,
                                        map_c* reflection_map, float seam_angle, bool reflection_world,
                                        bool draw_bounds)
{
    if (object_count <= 0 || objects == nullptr)
        return;

    float overall_near = FLT_MAX, overall_far = -FLT_MAX;
    float opaque_min = FLT_MAX, opaque_max = -FLT_MAX;
    float transparent_min = FLT_MAX, transparent_max = -FLT_MAX;
    uint32_t opaque_count = 0, transparent_count = 0;

    for (int32_t i = 0; i < object_count; ++i) {
        geom_object_c* object = objects[i];
        float nearest = 0.0f, farthest = 0.0f;
        object->get_depth_range(nearest, farthest);
        if (nearest < overall_near)
            overall_near = nearest;
        if (farthest > overall_far)
            overall_far = farthest;

        // An object may report both flags and then enters both tables; one reporting neither still
        // widens the overall depth range.
        const bool opaque = object->is_opaque();
        const bool transparent = object->is_transparent();
        // A full table grows (doubling) instead of ending the frame.
        if ((opaque && opaque_count == capacity_) || (transparent && transparent_count == capacity_))
            reserve(capacity_ + 1, object->get_name());
        if (opaque) {
            opaque_[opaque_count] = object;
            opaque_keys_[opaque_count++] = farthest;
            if (farthest < opaque_min)
                opaque_min = farthest;
            if (farthest > opaque_max)
                opaque_max = farthest;
        }
        if (transparent) {
            transparent_[transparent_count] = object;
            transparent_keys_[transparent_count++] = farthest;
            if (farthest < transparent_min)
                transparent_min = farthest;
            if (farthest > transparent_max)
                transparent_max = farthest;
        }
    }

    if (opaque_count == 0 && transparent_count == 0)
        return;

    // The near plane moves out to the nearest object but never inside near_arg. A far_arg of 0
    // leaves the far plane at the farthest object; any other value can only pull it in.
    const float near_depth = overall_near > near_arg ? overall_near : near_arg;
    float far_depth = overall_far;
    if (far_arg != 0.0f && far_arg < far_depth)
        far_depth = far_arg;

    begin_scene(lights, light_count, near_depth, far_depth, depth_test, shading, antialiasing, specular_maps, fog,
                reflection_map, seam_angle, reflection_world);

    if (opaque_count > 0) {
        // With depth testing the opaque pass runs front to back; without it, back to front, so
        // nearer objects paint over farther ones.
        depth_sort(sorted_, opaque_, opaque_keys_, opaque_count, opaque_min, opaque_max, !depth_test);
        for (uint32_t i = 0; i < opaque_count; ++i)
            sorted_[i]->draw_opaque();
    }
    if (transparent_count > 0) {
        // Transparent objects are always drawn back to front, after every opaque one.
        depth_sort(sorted_, transparent_, transparent_keys_, transparent_count, transparent_min, transparent_max, true);
        for (uint32_t i = 0; i < transparent_count; ++i)
            sorted_[i]->draw_transparent();
    }
    // Bounds cover every submitted object, not only the sorted ones, inside the same scene.
    if (draw_bounds) {
        for (int32_t i = 0; i < object_count; ++i)
            objects[i]->draw_bounds(kBoundsColour);
    }

    end_scene();
}
