#pragma once
// zbuffer_renderer_c: the renderer's object submission. It takes the frame's visible objects, sorts
// them by depth into an opaque pass and a transparent pass, tightens the near and far depths to what
// the objects really cover, opens the scene on the concrete renderer, has every object draw itself,
// and closes the scene. Every other operation stays with the concrete renderer.
//
// The sort is one counting pass over 1024 buckets of the key range (linear in the number of objects);
// objects that fall into one bucket keep their submission order (reversed when drawn back to front).
// The tables start at 8192 entries and grow when a frame holds more, so nothing is allocated per frame
// once they have reached the working size.

#include <cstdint>

#include "engine/render/Renderer.h"

class zbuffer_renderer_c : public renderer_c {
public:
    static constexpr uint32_t kInitialTableSize = 8192;
    static constexpr uint32_t kBuckets = 1024;

    zbuffer_renderer_c();
    ~zbuffer_renderer_c() override;

    void render_objects(geom_object_c** objects, int32_t object_count, light_c** lights, int32_t light_count,
                        float near_depth, float far_depth, bool depth_test, bool shading, bool antialiasing,
                        bool specular_maps, fog_c* fog, map_c* reflection_map, float seam_angle, bool reflection_world,
                        bool draw_bounds) override;

    // Orders `count` objects by their keys into `out`: ascending (front to back) or descending (back
    // to front) by bucket of the key range [min_key, max_key]. Equal buckets keep the input order
    // front to back and reverse it back to front. `keys` is overwritten with the bucket indices.
    static void depth_sort(geom_object_c** out, geom_object_c* const* objects, float* keys, uint32_t count,
                           float min_key, float max_key, bool back_to_front);

    uint32_t get_table_capacity() const { return capacity_; }

private:
    // Makes room for `needed` entries in every table; an allocation that fails is fatal.
    void reserve(uint32_t needed, const char* location);

    geom_object_c** opaque_ = nullptr;
    float* opaque_keys_ = nullptr;
    geom_object_c** transparent_ = nullptr;
    float* transparent_keys_ = nullptr;
    geom_object_c** sorted_ = nullptr;
    uint32_t capacity_ = 0;
};
