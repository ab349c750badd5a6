#pragma once
// The vertex emitters of lines and triangles, chosen once per call from tables keyed by what each
// vertex carries, so that no test is made per vertex.
//
// Triangle rows: coloured (16), per-vertex colours (8), secondary colour (4), texture coordinates (2),
// with alpha (1). Coloured alone is one colour per triangle (its lit colour); coloured with per-vertex
// colours is each corner's lit colour; per-vertex colours alone are each corner's highlight (specular)
// colour as primary colour. Secondary colour is the highlight of the triangle or corner. Columns: the
// number of extra texture coordinate sets (the corner's normal, three components, shaped by the
// texture matrix of a specular or reflection map): 0, 1 (on the second unit when the row also has the
// corner's u, v, else as the first unit's), 2 (both units).
//
// Line keys: coloured (4), per-vertex colours (2), with alpha (1).
//
// Every emitter comes in a second form for a height fog, which sends each vertex's fog coordinate
// (the fog's offset minus the vertex's height above the fog's floor, along the context's axis).

#include <cstdint>

#include "engine/mesh/vertex_types.h"

struct gl_procs_t;

struct gl_emit_context_t {
    const gl_procs_t* procs = nullptr;
    float alpha = 1.0f; // of the "with alpha" emitters, set once per call
    // Height fog: fog coordinate = fog_offset - point . fog_axis (the axis picks the world height of
    // an own-space point).
    float fog_axis[3] = {0.0f, 0.0f, 0.0f};
    float fog_offset = 0.0f;
};

// The fog coordinate of an own-space point under a height fog.
inline float gl_fog_coordinate(const gl_emit_context_t& ctx, const float* p)
{
    return ctx.fog_offset - (p[0] * ctx.fog_axis[0] + p[1] * ctx.fog_axis[1] + p[2] * ctx.fog_axis[2]);
}

using gl_triangle_emitter_t = void (*)(mesh_triangle_c* const* triangles, int32_t count, const gl_emit_context_t& ctx);
using gl_line_emitter_t = void (*)(const mesh_line_c* lines, int32_t count, const gl_emit_context_t& ctx);

// The emitter of a row and column; an empty entry or a column above 2 is the fatal
// "Undefined draw function!".
gl_triangle_emitter_t gl_triangle_emitter(uint32_t row, uint32_t column, bool fog_coordinates = false);
gl_line_emitter_t gl_line_emitter(uint32_t key, bool fog_coordinates = false);
// Whether the entry is filled (for tests).
bool gl_triangle_emitter_defined(uint32_t row, uint32_t column);
