/*
 * Builds two triangle tables at compile time, one plain and one with fog coordinates, each 96
 * entries of 32 rows by 3 columns, with the entry at row * 3 + column. It also builds an 8-entry
 * line table in both forms. Each entry is a template instance whose flags are constants, so every
 * per-vertex branch is settled by if constexpr and the loops carry no tests. filled picks which
 * combinations are instantiated; the rest stay null, and the lookup functions report those as
 * fatal.
 */
#include "engine/opengl/GlEmitters.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <utility>

#include "base/errors/ErrorLog.h"
#include "engine/opengl/GlState.h"

namespace {

enum : uint32_t { COLOURED = 16, PER_VERTEX = 8, SECONDARY = 4, TEXCOORDS = 2, ALPHA = 1 };

// The alpha bit picks a four-component colour with the call's alpha; without it only three
// components go in. emit_lines passes KEY & 1, whose bit 1 is the same alpha bit.
template <uint32_t ROW> inline void colour(const float* c, float alpha)
{
    if constexpr ((ROW & ALPHA) != 0)
        glColor4f(c[0], c[1], c[2], alpha);
    else
        glColor3fv(c);
}

template <uint32_t ROW, uint32_t COLUMN, bool FOG>
void emit_triangles(mesh_triangle_c* const* triangles, int32_t count, const gl_emit_context_t& ctx)
{
    const gl_procs_t& procs = *ctx.procs;
    const float alpha = ctx.alpha;
    glBegin(GL_TRIANGLES);
    for (int32_t t = 0; t < count; ++t) {
        const mesh_triangle_c* tri = triangles[t];
        // One colour per triangle, set before its corners. The three floats after lit_colour hold
        // the highlight, which is sent as the secondary colour.
        if constexpr ((ROW & COLOURED) != 0 && (ROW & PER_VERTEX) == 0) {
            colour<ROW>(tri->lit_colour, alpha);
            if constexpr ((ROW & SECONDARY) != 0)
                procs.secondary_color3fv(tri->lit_colour + 3);
        }
        for (int k = 0; k < 3; ++k) {
            const mesh_vertex_c* v = tri->corners[k];
            if constexpr ((ROW & PER_VERTEX) != 0) {
                // With per-vertex colours, a coloured row takes each corner's lit colour. A row
                // without the coloured bit takes the corner's highlight (lit_colour + 3) as its
                // primary colour.
                colour<ROW>((ROW & COLOURED) != 0 ? v->lit_colour : v->lit_colour + 3, alpha);
                if constexpr ((ROW & SECONDARY) != 0)
                    procs.secondary_color3fv(v->lit_colour + 3);
            } else if constexpr ((ROW & SECONDARY) != 0 && (ROW & COLOURED) == 0) {
                procs.secondary_color3fv(v->lit_colour + 3);
            }
            // Column 1 puts the normal on unit 1 when u, v occupy unit 0; otherwise it goes on
            // unit 0 as a three-component coordinate. Column 2 is filled only for rows without u,
            // v, so it never meets glTexCoord2f.
            if constexpr ((ROW & TEXCOORDS) != 0) {
                glTexCoord2f(v->u, v->v);
                if constexpr (COLUMN == 1)
                    procs.multi_tex_coord3fv(GL_TEXTURE1_ARB, v->normal);
            } else if constexpr (COLUMN == 1) {
                glTexCoord3fv(v->normal);
            }
            if constexpr (COLUMN == 2) {
                procs.multi_tex_coord3fv(GL_TEXTURE0_ARB, v->normal);
                procs.multi_tex_coord3fv(GL_TEXTURE1_ARB, v->normal);
            }
            // Sent before glVertex3fv, which takes the current attributes with the vertex.
            if constexpr (FOG)
                procs.fog_coordf(gl_fog_coordinate(ctx, v->point));
            glVertex3fv(v->point);
        }
    }
    glEnd();
}

template <uint32_t KEY, bool FOG> void emit_lines(const mesh_line_c* lines, int32_t count, const gl_emit_context_t& ctx)
{
    const float alpha = ctx.alpha;
    glBegin(GL_LINES);
    for (int32_t i = 0; i < count; ++i) {
        const mesh_line_c& line = lines[i];
        // Keys 4 and 5 colour each line once from the line's lit colour; keys 6 and 7 colour each
        // end from its vertex. Keys 2 and 3 have no emitter.
        if constexpr (KEY == 4 || KEY == 5)
            colour<KEY & 1>(line.lit_colour, alpha);
        for (int k = 0; k < 2; ++k) {
            if constexpr (KEY == 6 || KEY == 7)
                colour<KEY & 1>(line.ends[k]->lit_colour, alpha);
            if constexpr (FOG)
                ctx.procs->fog_coordf(gl_fog_coordinate(ctx, line.ends[k]->point));
            glVertex3fv(line.ends[k]->point);
        }
    }
    glEnd();
}

// Which entries are filled: rows 0, 8, 16, 24 in every column; the rows of `kTwoColumns` in the first
// two; the rows of `kOneColumn` in the first only.
constexpr bool filled(uint32_t row, uint32_t column)
{
    // Example: row 22 (coloured, secondary, texture coordinates) has columns 0 and 1, row 21
    // (coloured, secondary, alpha) only column 0, and row 12 none.
    if (row == 0 || row == 8 || row == 16 || row == 24)
        return column <= 2;
    for (uint32_t r : {2u, 6u, 10u, 14u, 18u, 22u, 26u, 30u})
        if (row == r)
            return column <= 1;
    for (uint32_t r : {1u, 3u, 9u, 11u, 17u, 19u, 20u, 21u, 25u, 27u, 28u, 29u})
        if (row == r)
            return column == 0;
    return false;
}

template <bool FOG, uint32_t... I> constexpr auto make_table(std::integer_sequence<uint32_t, I...>)
{
    struct table_t {
        gl_triangle_emitter_t e[96];
    } table{{(filled(I / 3, I % 3) ? &emit_triangles<I / 3, I % 3, FOG> : nullptr)...}};
    return table;
}

constexpr auto kTriangleTable = make_table<false>(std::make_integer_sequence<uint32_t, 96>{});
constexpr auto kFogTriangleTable = make_table<true>(std::make_integer_sequence<uint32_t, 96>{});

template <bool FOG>
constexpr gl_line_emitter_t kLineTable[8] = {
    &emit_lines<0, FOG>, &emit_lines<1, FOG>, nullptr, nullptr, &emit_lines<4, FOG>, &emit_lines<5, FOG>,
    &emit_lines<6, FOG>, &emit_lines<7, FOG>};

} // namespace

bool gl_triangle_emitter_defined(uint32_t row, uint32_t column)
{
    // Only the plain table is checked: both tables are built from the same filled test, so their
    // nulls fall in the same places.
    return row < 32 && column < 3 && kTriangleTable.e[row * 3 + column] != nullptr;
}

gl_triangle_emitter_t gl_triangle_emitter(uint32_t row, uint32_t column, bool fog_coordinates)
{
    if (!gl_triangle_emitter_defined(row, column)) {
        ErrorLog::Fatal("Q5K_GL", nullptr, "Undefined draw function!");
        return nullptr;
    }
    return fog_coordinates ? kFogTriangleTable.e[row * 3 + column] : kTriangleTable.e[row * 3 + column];
}

gl_line_emitter_t gl_line_emitter(uint32_t key, bool fog_coordinates)
{
    // The same holds for lines: keys 2 and 3, and any key from 8 up, are fatal.
    if (key >= 8 || kLineTable<false>[key] == nullptr) {
        ErrorLog::Fatal("Q5K_GL", nullptr, "Undefined draw function!");
        return nullptr;
    }
    return fog_coordinates ? kLineTable<true>[key] : kLineTable<false>[key];
}
