#pragma once
// flare_c: a lens flare: a sprite standing for a bright light source. Its picture is normally painted
// from a flare definition rather than loaded; it is drawn additively, and each frame it works out how
// bright it is (fading at the screen edges, in fog and behind objects, the last by casting nine rays
// around it) and turns that brightness into its size. A secondary object (a chain of ghosts) can be
// laid along the line from the screen centre to the flare. Read from "FLARE" keyword files.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "base/math/Vector3.h"
#include "engine/sprite/Sprite.h"

class flare_c : public sprite_c {
public:
    enum flare_flag_e : uint32_t {
        FADE_OFF_SCREEN = 0x10000,
        FADE_WITH_DISTANCE = 0x20000,
        FADE_WITH_ZOOM = 0x40000, // set by the model-scene readers only
        FADE_IN_FOG = 0x80000,
        FADE_BEHIND_OBJECTS = 0x100000, // ray-tested occlusion; also keeps the flare last in its aggregate
        GLOW_BEHIND_OBJECTS = 0x200000, // drawn at its true depth with the depth test
        DISTANT = 0x400000,             // drawn just inside the far clip plane with the depth test
    };

    // The nine occlusion samples around the flare on the screen (fractions of the screen extents at
    // the flare's depth) and their weights.
    static constexpr float kSampleX[9] = {-0.005f, 0.0f, 0.005f, -0.005f, 0.0f, 0.005f, -0.005f, 0.0f, 0.005f};
    static constexpr float kSampleY[9] = {0.005f, 0.005f, 0.005f, 0.0f, 0.0f, 0.0f, -0.005f, -0.005f, -0.005f};
    static constexpr float kSampleWeight[9] = {0.0625f, 0.125f,  0.0625f, 0.125f, 0.25f,
                                               0.125f,  0.0625f, 0.125f,  0.0625f};

    flare_c(const char* name, renderer_c* renderer);
    flare_c(const flare_c& other);
    ~flare_c() override;

    // A new flare when the first command of the file is exactly "FLARE"; else null.
    static flare_c* read(const char* name, const CMemoryFile& file, bool filtering, bool mipmapping,
                         int specular_map_size, renderer_c* renderer);

    // Deletes the previous secondary object and keeps this one.
    void set_secondary_object(geom_object_c* object);
    geom_object_c* get_secondary_object() const { return secondary_; }

    float set_time(float t) override;
    geom_object_c* clone() const override { return new flare_c(*this); }
    bool draw_last() const override { return (flags & FADE_BEHIND_OBJECTS) != 0; }
    bool prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                       uint32_t known_inside) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    int get_visible_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    // How visible the flare is this frame at view-space position p (0: invisible).
    float visibility(scene_c* scene, const camera_c& camera, const CVector3& p) const;
    // The weighted share of the nine samples around p that no object hides (1: all visible).
    static float occlusion_factor(scene_c* scene, const camera_c& camera, const CVector3& p);
    // The size of the quad from the visibility (a fading flare shrinks rather than dims).
    float size_for(float visibility, const camera_c& camera, const CVector3& p) const;

    float intensity = 1.0f;
    float nominal_distance = 1.0f;
    float distortion_factor = 1.0f;
    // This frame's results, for the tests and the statistics.
    float last_visibility = 0.0f;
    float last_size = 0.0f;

private:
    geom_object_c* secondary_ = nullptr; // owned
};
