#pragma once
// The planning of the passes of a triangle surface: which stages (colour, texture, secondary colour,
// one specular light, reflection) each pass draws, folding stages into the first pass where the
// driver's texture units and extensions allow it. A pure function of the request and the driver's
// capabilities, so that the paths of older drivers can be checked on any machine.

#include <cstdint>

enum gl_stage_e : uint32_t {
    GL_STAGE_COLOUR = 1,
    GL_STAGE_TEXTURE = 2,
    GL_STAGE_SECONDARY = 4,
    GL_STAGE_SPECULAR = 8,
    GL_STAGE_REFLECTION = 16,
};

struct gl_pass_request_t {
    bool textured = false;
    bool specular_secondary = false; // highlights by secondary colour
    int32_t specular_lights = 0;     // 0 to 4
    bool reflection = false;
    float reflection_amount = 0.0f;
    bool single_pass = false;
};

struct gl_pass_plan_t {
    static constexpr int kMaxPasses = 8;
    int32_t count = 0;
    uint32_t passes[kMaxPasses] = {};
};

// `extensions` are gl_extension_e bits; `units` the texture unit count.
gl_pass_plan_t gl_plan_passes(const gl_pass_request_t& request, uint32_t extensions, int32_t units);
// True for the stage sets the stage executor draws: 1, 2, 4, 6, 8, 9, 10, 16, 17, 18 and 22.
bool gl_stage_defined(uint32_t stages);
// Reports a stage set the executor does not draw as the fatal "Undefined stage!"; true when defined.
bool gl_require_stage(uint32_t stages);
