#pragma once
// texture_projection_c: how a surface's texture is laid onto its polygons (planar, cylindrical,
// spherical or cubic along one axis), and project_texture_coords, which computes the texture
// coordinates of a polygon's points from it. The LightWave object readers fill it from their surface
// descriptions; the ray-test object reader of the engine fills one too (lwo_surface_c).

#include <cstdint>

enum texture_projection_kind_e : uint32_t {
    PROJECTION_NONE = 0,
    PROJECTION_PLANAR = 1,
    PROJECTION_CYLINDRICAL = 2,
    PROJECTION_SPHERICAL = 3,
    PROJECTION_CUBIC = 4,
};

enum texture_projection_axis_e : uint32_t {
    PROJECTION_AXIS_X = 0,
    PROJECTION_AXIS_Y = 1,
    PROJECTION_AXIS_Z = 2,
};

class texture_projection_c {
public:
    texture_projection_c() = default;

    float centre[3] = {0.0f, 0.0f, 0.0f};   // subtracted from each point first
    float rotation[3] = {0.0f, 0.0f, 0.0f}; // heading, pitch, bank (radians), undone before projecting
    float size[3] = {1.0f, 1.0f, 1.0f};     // extent of the texture along X, Y, Z
    uint32_t kind = PROJECTION_NONE;
    uint32_t axis = PROJECTION_AXIS_Z;
    float wrap_width = 1.0f;  // horizontal repeats of cylindrical and spherical maps
    float wrap_height = 1.0f; // vertical repeats of spherical maps
};

// The surface record of the ray-test object reader: only its projection part lives here.
class lwo_surface_c {
public:
    lwo_surface_c() = default;
    texture_projection_c projection;
};

// Writes (u, v) of each of `count` points (three floats each) through uv[i] (two floats). Kind 0
// writes nothing. Cylindrical and spherical U values are made continuous around the polygon.
void project_texture_coords(const texture_projection_c& projection, float* const* uv, const float* const* points,
                            uint32_t count);

// The heading of (a, b, c) and its pitch, as the projections use them.
float projection_heading(float a, float c);
float projection_pitch(float a, float b, float c);
