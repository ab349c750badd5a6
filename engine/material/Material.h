#pragma once
// material_c: how a surface is drawn: its colour and lighting coefficients, up to three owned texture
// maps (colour, specular, reflection), drawing switches, and envelopes that animate its values.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "engine/anim/Envelope.h"

class map_c;

class material_c {
public:
    enum flag_e : uint32_t {
        DOUBLE_SIDED = 0x1,
        SMOOTHING = 0x2,
        ANTIALIASING = 0x4,
        ADDITIVE = 0x8,
        VERTEX_COLOR = 0x10,
        COLOR_HIGHLIGHTS = 0x20, // highlights take the surface colour
    };

    material_c() = default;
    // Copies envelopes (re-bound to the copy's fields), values and flags, and clones each map.
    material_c(const material_c& other);
    material_c& operator=(const material_c& other);
    virtual ~material_c();

    // Take ownership of the new map and delete the one they replace.
    void set_color_map(map_c* map);
    void set_specular_map(map_c* map);
    void set_reflection_map(map_c* map);
    map_c* get_color_map() const { return color_map_; }
    map_c* get_specular_map() const { return specular_map_; }
    map_c* get_reflection_map() const { return reflection_map_; }

    // Binds an envelope to a field of this material (a float inside it) and takes ownership.
    void add_envelope(envelope_c* envelope, float* field);
    const envelope_list_c& envelopes() const { return envelopes_; }

    // False when antialiased or additive, when transparent, or when the colour map's current texture
    // has an alpha channel.
    bool is_opaque() const;
    // Evaluates every envelope at t, then steps the colour map.
    void set_time(float t);
    void describe(std::ostream& os) const;
    std::size_t get_memory_size() const;

    float color[3] = {0.0f, 0.0f, 0.0f};
    float luminosity = 0.0f;
    float diffusion = 0.0f;
    float specularity = 0.0f; // > 0 turns highlights on
    float glossiness = 0.0f;
    float transparency = 0.0f;          // > 0 makes the material transparent
    float reflectivity = 0.0f;          // > 0 turns reflection on
    float reflection_seam_angle = 0.0f; // radians
    float point_size = 1.0f;            // points and lines drawn with it
    uint32_t flags = 0;

private:
    void copy_from(const material_c& other);
    void free_owned();

    envelope_list_c envelopes_;
    map_c* color_map_ = nullptr;
    map_c* specular_map_ = nullptr;
    map_c* reflection_map_ = nullptr;
};
