// The drawing half of the OpenGL renderer: text, wire shapes, the pixel map, points, lines and
// triangles, the state each derives from the current object and the material, and the passes of
// textured, specular and reflecting surfaces.

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "base/errors/ErrorLog.h"
#include "engine/maps/Map.h"
#include "engine/maps/PixelMap.h"
#include "engine/material/Material.h"
#include "engine/mesh/vertex_types.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/GlEmitters.h"
#include "engine/opengl/GlPassPlanner.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/opengl/TextureFont.h"
#include "engine/render/Box.h"
#include "engine/render/Rectangle.h"
#include "engine/scene/Light.h"
#include "engine/texture/Texture.h"

namespace {

// Null-safe: a missing map gives no texture, and every caller here skips drawing on null.
texture_c* texture_of(const map_c* map) { return map != nullptr ? map->get_texture() : nullptr; }

} // namespace

// ---- text ----------------------------------------------------------------------------------------

void gl_renderer_c::draw_text_common(texture_font_c* font, float x, float y, const char* text, bool multibyte,
                                     const float* colours, const float* transparencies, const float* colour,
                                     float transparency, bool additive)
{
    // Nothing is drawn when begin_drawing refuses, the text is null or empty, or the font's map
    // carries no texture.
    if (!begin_drawing())
        return;
    if (font == nullptr || text == nullptr || *text == '\0')
        return;
    texture_c* texture = texture_of(font->get_map());
    if (texture == nullptr)
        return;
    // Entries 2 and 3 of the viewport are its width and height in pixels, and the projection takes
    // those as pixel coordinates.
    const int32_t vw = get_viewport()[2], vh = get_viewport()[3];
    state_.set_scissor(gl_viewport_, gl_screen_width_, gl_screen_height_);
    state_.set_viewport(gl_viewport_);
    state_.set_projection_pixels(vw, vh);
    state_.set_modelview_identity();
    state_.set_fog(false);
    state_.set_clip_hint(true);
    state_.set_depth_test(false);
    state_.set_depth_write(false);
    state_.set_blend(true);
    // Additive text adds its colour weighted by alpha; otherwise the text blends over what is
    // already there.
    state_.set_blend_func(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    state_.set_smooth_shading(false);
    state_.set_texture_units(1);
    gl_env_mode_t modulate;
    modulate.mode = gl_env_mode_t::MODULATE;
    state_.bind_texture(0, texture, modulate);
    state_.set_secondary_color(false);
    // Per-character colours come through the layout callback, quad by quad. Otherwise one colour
    // is set here for the whole string: the given one with alpha 1 - transparency, or opaque
    // white.
    const bool per_character = colours != nullptr || transparencies != nullptr;
    if (colour != nullptr)
        glColor4f(colour[0], colour[1], colour[2], 1.0f - transparency);
    else if (!per_character)
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // x and y are fractions of the viewport, truncated to pixels: x = 0.5 on a 640-pixel viewport
    // starts at 320.
    const int32_t px = static_cast<int32_t>(x * static_cast<float>(vw));
    const int32_t py = static_cast<int32_t>(y * static_cast<float>(vh));
    // One glBegin covers the whole string, so the callback may only send colours, texture
    // coordinates and vertices; no state can change between glBegin and glEnd.
    glBegin(GL_QUADS);
    font->layout(px, py, text, multibyte, colours, transparencies,
                 [per_character](const text_quad_t& q, const float* c, float alpha) {
                     if (per_character)
                         glColor4f(c[0], c[1], c[2], alpha);
                     // The corners run (s0, t0), (s1, t0), (s1, t1), (s0, t1), going round the
                     // quad.
                     glTexCoord2f(q.s0, q.t0);
                     glVertex2f(q.x0, q.y0);
                     glTexCoord2f(q.s1, q.t0);
                     glVertex2f(q.x1, q.y0);
                     glTexCoord2f(q.s1, q.t1);
                     glVertex2f(q.x1, q.y1);
                     glTexCoord2f(q.s0, q.t1);
                     glVertex2f(q.x0, q.y1);
                 });
    glEnd();
}

void gl_renderer_c::draw_text_mb(texture_font_c* font, float x, float y, const char* text, const float* colours,
                                 const float* transparencies, bool additive)
{
    // The four entry points differ only in the multibyte flag and in passing either per-character
    // arrays or one colour.
    draw_text_common(font, x, y, text, true, colours, transparencies, nullptr, 0.0f, additive);
}

void gl_renderer_c::draw_text(texture_font_c* font, float x, float y, const char* text, const float* colours,
                              const float* transparencies, bool additive)
{
    draw_text_common(font, x, y, text, false, colours, transparencies, nullptr, 0.0f, additive);
}

void gl_renderer_c::draw_text_mb_f(texture_font_c* font, float x, float y, const char* text, const float* colour,
                                   float transparency, bool additive)
{
    // A null colour draws white; the transparency still applies.
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
    draw_text_common(font, x, y, text, true, nullptr, nullptr, colour ? colour : kWhite, transparency, additive);
}

void gl_renderer_c::draw_text_f(texture_font_c* font, float x, float y, const char* text, const float* colour,
                                float transparency, bool additive)
{
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
    draw_text_common(font, x, y, text, false, nullptr, nullptr, colour ? colour : kWhite, transparency, additive);
}

// ---- wire shapes ---------------------------------------------------------------------------------

void gl_renderer_c::draw_wire(const float (*corners)[3], const int* loop_a, const int* loop_b, bool with_edges,
                              const float* colour, const CMatrix34& transform)
{
    // Only the modelview is set here; the projection and viewport already in force are used as
    // they stand. Antialiasing turns on smooth lines and blending together, because smoothed lines
    // show their coverage through alpha. The depth test without depth writes hides the wire behind
    // surfaces, but the wire hides nothing drawn after it.
    state_.set_modelview(transform);
    state_.set_fog(false);
    state_.set_line_smooth(antialiasing_);
    state_.set_line_width(1.0f);
    state_.set_clip_hint(true);
    state_.set_depth_test(true);
    state_.set_depth_write(false);
    state_.set_blend(antialiasing_);
    state_.set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state_.set_smooth_shading(false);
    state_.set_texture_units(0);
    glColor3fv(colour);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 4; ++i)
        glVertex3fv(corners[loop_a[i]]);
    glEnd();
    if (loop_b != nullptr) {
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 4; ++i)
            glVertex3fv(corners[loop_b[i]]);
        glEnd();
    }
    if (with_edges) {
        // The pairs (0, 4), (1, 5), (3, 7) and (2, 6) join each corner of the first loop to the
        // corner four places on in the second.
        static const int kEdges[8] = {0, 4, 1, 5, 3, 7, 2, 6};
        glBegin(GL_LINES);
        for (int i : kEdges)
            glVertex3fv(corners[i]);
        glEnd();
    }
}

void gl_renderer_c::draw_box(const box_c& box, const float* colour, const CMatrix34& transform)
{
    if (!begin_drawing())
        return;
    // Boxes and rectangles are drawn only between objects; while an object is current the call
    // draws nothing.
    if (current_object_ != nullptr)
        return;
    float corners[8][3];
    for (int i = 0; i < 8; ++i) {
        corners[i][0] = box.corners[i].x;
        corners[i][1] = box.corners[i].y;
        corners[i][2] = box.corners[i].z;
    }
    // With these loops and the edges, corners 0 to 3 form one face and 4 to 7 the opposite one,
    // each visited in the order 0, 1, 3, 2 of its own four corners.
    static const int kLoopA[4] = {0, 1, 3, 2};
    static const int kLoopB[4] = {4, 5, 7, 6};
    draw_wire(corners, kLoopA, kLoopB, true, colour, transform);
}

void gl_renderer_c::draw_rectangle(const rectangle_c& rectangle, const float* colour, const CMatrix34& transform)
{
    if (!begin_drawing())
        return;
    if (current_object_ != nullptr)
        return;
    float corners[4][3];
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = rectangle.corners[i].x;
        corners[i][1] = rectangle.corners[i].y;
        corners[i][2] = rectangle.corners[i].z;
    }
    // A rectangle is one loop, with no second face and no edges.
    static const int kLoop[4] = {0, 1, 3, 2};
    draw_wire(corners, kLoop, nullptr, false, colour, transform);
}

// ---- pixel map -----------------------------------------------------------------------------------

void gl_renderer_c::draw_pixel_map(pixel_map_c* pixel_map)
{
    if (!begin_drawing())
        return;
    if (pixel_map == nullptr || pixel_map->get_cells() == nullptr)
        return;
    const float transparency = pixel_map->get_transparency();
    const bool additive = pixel_map->is_additive();
    // Blending is on only for a transparent map, and its alpha of 1 - transparency applies to
    // every cell.
    state_.set_blending(transparency > 0.0f, additive);
    state_.set_scissor(gl_viewport_, gl_screen_width_, gl_screen_height_);
    state_.set_viewport(gl_viewport_);
    state_.set_projection_normalised();
    state_.set_modelview_identity();
    state_.set_fog(false);
    state_.set_clip_hint(false);
    state_.set_depth_test(false);
    state_.set_depth_write(false);
    state_.set_smooth_shading(false);
    state_.set_texture_units(1);
    state_.set_secondary_color(false);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f - transparency);
    gl_env_mode_t replace;
    replace.mode = gl_env_mode_t::REPLACE;
    // Each cell binds its own texture, so each needs its own glBegin and glEnd. Cells without a
    // texture are skipped and leave a gap.
    const uint32_t cells = pixel_map->get_columns() * pixel_map->get_rows();
    // The whole texture spans the cell: corner k takes kTex[k].
    static const float kTex[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (uint32_t i = 0; i < cells; ++i) {
        const pixel_map_cell_c& cell = pixel_map->get_cells()[i];
        texture_c* texture = texture_of(cell.map);
        if (texture == nullptr)
            continue;
        state_.bind_texture(0, texture, replace);
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            glTexCoord2fv(kTex[k]);
            glVertex2f(cell.corners[k]->x, cell.corners[k]->y);
        }
        glEnd();
    }
}

// ---- points, lines, triangles --------------------------------------------------------------------

struct gl_renderer_c::primitive_state_t {
    float alpha = 1.0f;
    bool lit = false;
    bool smooth = false;
    bool additive = false;
    bool vertex_colours = false; // lit, with the colours the engine computed per vertex
    float colour[3] = {0.0f, 0.0f, 0.0f};
    bool fog_coordinates = false; // a height fog: every vertex sends its fog coordinate
    float fog_axis[3] = {0.0f, 0.0f, 0.0f};
    float fog_offset = 0.0f;
};

bool gl_renderer_c::height_fog_coordinates(bool fogged, const CMatrix34& world, float* axis, float& offset) const
{
    // Fog coordinates are sent only for a volumetric fog on a fogged object, and only when the
    // driver has the fog-coordinate extension; otherwise ordinary fog applies.
    if (!fogged || fog_ == nullptr || !fog_->is_volumetric() || !state_.has(GL_X_FOG_COORD))
        return false;
    // The fog range starts at 100000 (clear) and ends after the fog's depth (thickest): a point at
    // the top height or above is clear, one at the floor height or below wholly in the fog. The
    // coordinate is 100000 + top - world height, the world height being p . (column y) + t.y.
    axis[0] = world.e[1];
    axis[1] = world.e[4];
    axis[2] = world.e[7];
    // Example: with max_height 10, a point at world height 10 gets 100000 and one at height 4 gets
    // 100006, deeper into the fog.
    offset = 100000.0f + fog_->max_height - world.e[10];
    return true;
}

void gl_renderer_c::primitive_state(const material_c& m, bool smooth_capable, primitive_state_t& ps)
{
    const geom_object_c& object = *current_object_;
    // Opacity is the product of both factors: dissolve 0.5 and transparency 0.2 give 0.5 × 0.8 =
    // 0.4.
    ps.alpha = (1.0f - object.effective_dissolve) * (1.0f - m.transparency);
    ps.lit = shading_ && (object.flags & OBJECT_SHADING) != 0;
    // Smoothing needs all three: a caller that can smooth (points and lines pass true, triangles
    // false), the renderer's antialiasing and the material's flag.
    ps.smooth = smooth_capable && antialiasing_ && (m.flags & material_c::ANTIALIASING) != 0;
    ps.additive = (m.flags & material_c::ADDITIVE) != 0;
    const bool fogged = fog_ != nullptr && (object.flags & OBJECT_FOGGED) != 0;
    // The fog parameters go in with false here; begin_additive sets them again with true for the
    // later passes.
    if (fogged)
        state_.set_fog_params(*fog_, false);
    state_.set_fog(fogged);
    ps.fog_coordinates = height_fog_coordinates(fogged, object.world_matrix, ps.fog_axis, ps.fog_offset);
    // Smoothed edges need blending too. Depth is written only by opaque, non-additive drawing, so
    // a translucent or additive surface does not hide what is drawn after it.
    state_.set_blending(ps.alpha < 1.0f || ps.smooth, ps.additive);
    state_.set_depth_write(ps.alpha >= 1.0f && !ps.additive);
    // Lit materials with diffusion, specularity or vertex colours use the colours the engine lit
    // per vertex. Other lit materials take colour × luminosity, and unlit ones the plain colour.
    // Example: colour (1, 0.5, 0), luminosity 0.5, lit, none of those properties: (0.5, 0.25, 0).
    ps.vertex_colours = ps.lit && (m.diffusion > 0.0f || m.specularity > 0.0f || (m.flags & material_c::VERTEX_COLOR));
    for (int i = 0; i < 3; ++i)
        ps.colour[i] = ps.lit && !ps.vertex_colours ? m.color[i] * m.luminosity : m.color[i];
}

void gl_renderer_c::draw_points(mesh_vertex_c* const* points, int32_t count, material_c* material)
{
    if (!begin_drawing())
        return;
    if (current_object_ == nullptr || points == nullptr || count <= 0 || material == nullptr)
        return;
    primitive_state_t ps;
    primitive_state(*material, true, ps);
    state_.set_point_smooth(ps.smooth);
    // Points shrink with distance as the surfaces around them do: the material's size at the object's
    // nearest depth, size x nearest / d beyond it. An object reaching the eye keeps the plain size.
    float nearest = 0.0f, farthest = 0.0f;
    current_object_->get_depth_range(nearest, farthest);
    float attenuation[3] = {1.0f, 0.0f, 0.0f};
    // Attenuation (0, 0, 1 / n²) gives size / sqrt(d² / n²) = size × n / d; with n = 10, a point
    // at d = 20 is half size. A nearest depth of 0 or less, or of 3.0e38 or more, keeps (1, 0, 0),
    // which is the plain size.
    if (nearest > 0.0f && nearest < 3.0e38f) {
        attenuation[0] = 0.0f;
        attenuation[2] = 1.0f / (nearest * nearest);
    }
    state_.set_point_size(material->point_size, attenuation);
    state_.set_texture_units(0);
    state_.set_secondary_color(false);
    state_.set_smooth_shading(false);
    glColor4f(ps.colour[0], ps.colour[1], ps.colour[2], ps.alpha);
    // Only the fog fields are used; the coordinate goes out through state_.procs() directly, so
    // procs stays unset.
    gl_emit_context_t fog;
    for (int k = 0; k < 3; ++k)
        fog.fog_axis[k] = ps.fog_axis[k];
    fog.fog_offset = ps.fog_offset;
    glBegin(GL_POINTS);
    for (int32_t i = 0; i < count; ++i) {
        // Per-vertex lit colours keep the call's alpha; otherwise the colour set above holds for
        // every point.
        if (ps.vertex_colours)
            glColor4f(points[i]->lit_colour[0], points[i]->lit_colour[1], points[i]->lit_colour[2], ps.alpha);
        if (ps.fog_coordinates)
            state_.procs().fog_coordf(gl_fog_coordinate(fog, points[i]->point));
        glVertex3fv(points[i]->point);
    }
    glEnd();
}

void gl_renderer_c::draw_lines(mesh_line_c* lines, int32_t count, material_c* material)
{
    if (!begin_drawing())
        return;
    if (current_object_ == nullptr || lines == nullptr || count <= 0 || material == nullptr)
        return;
    primitive_state_t ps;
    primitive_state(*material, true, ps);
    state_.set_line_smooth(ps.smooth);
    state_.set_line_width(material->point_size);
    state_.set_texture_units(0);
    state_.set_secondary_color(false);
    const bool smooth_shading = (material->flags & material_c::SMOOTHING) != 0;
    state_.set_smooth_shading(smooth_shading);
    // Key bits are alpha 1, per-vertex 2 and coloured 4. Vertex colours with smooth shading colour
    // each end (6), and flat ones colour each line (4). Without vertex colours, one colour is set
    // here and the key stays 0 or 1. Example: translucent, lit per vertex, smooth shading gives
    // key 7.
    uint32_t key = ps.alpha < 1.0f ? 1 : 0;
    if (ps.vertex_colours)
        key |= smooth_shading ? 6 : 4;
    else
        glColor4f(ps.colour[0], ps.colour[1], ps.colour[2], ps.alpha);
    gl_emit_context_t ctx;
    ctx.procs = &state_.procs();
    ctx.alpha = ps.alpha;
    for (int k = 0; k < 3; ++k)
        ctx.fog_axis[k] = ps.fog_axis[k];
    ctx.fog_offset = ps.fog_offset;
    // The keys built here are 0, 1, 4, 5, 6 or 7, each of which has an emitter.
    gl_line_emitter(key, ps.fog_coordinates)(lines, count, ctx);
}

void gl_renderer_c::draw_triangles(mesh_triangle_c* const* triangles, int32_t count, material_c* material)
{
    if (!begin_drawing())
        return;
    if (current_object_ == nullptr || triangles == nullptr || count <= 0 || material == nullptr)
        return;
    primitive_state_t ps;
    // Triangles never take smoothing, so false goes in as smooth_capable.
    primitive_state(*material, false, ps);
    draw_triangle_stages(triangles, count, *material, ps);
}

void gl_renderer_c::draw_triangle_stages(mesh_triangle_c* const* triangles, int32_t count, const material_c& m,
                                         const primitive_state_t& ps)
{
    texture_c* colour_map = texture_of(m.get_color_map());
    texture_c* specular_map = texture_of(m.get_specular_map());
    // Uses the material's own reflection map, or else the renderer's global one; either is used
    // only when reflectivity > 0.
    map_c* reflection = m.get_reflection_map() != nullptr ? m.get_reflection_map() : reflection_map_;
    texture_c* reflection_map = m.reflectivity > 0.0f ? texture_of(reflection) : nullptr;
    const bool smooth_shading = (m.flags & material_c::SMOOTHING) != 0;

    gl_pass_request_t request;
    request.textured = colour_map != nullptr;
    // Highlights scale with the specularity: a surface without any takes no specular passes.
    request.specular_lights = ps.lit && specular_map != nullptr && m.specularity > 0.0f ? specular_count_ : 0;
    // Highlights go out as secondary colours only when the surface is lit and specular, has no
    // specular light passes, and the driver has the extension. The planner uses them only for
    // textured surfaces.
    request.specular_secondary =
        ps.lit && m.specularity > 0.0f && request.specular_lights == 0 && state_.has(GL_X_SECONDARY_COLOR);
    request.reflection = reflection_map != nullptr;
    request.reflection_amount = m.reflectivity;
    // Translucent surfaces cannot take the additive passes over themselves.
    request.single_pass = ps.alpha < 1.0f || ps.additive;
    const gl_pass_plan_t plan = gl_plan_passes(request, state_.get_extensions(), state_.get_unit_count());

    // Row bits of the emitters: coloured 16, per-vertex 8, secondary 4, texture coordinates 2, alpha 1.
    const uint32_t colour_row = ps.vertex_colours ? (smooth_shading ? 24u : 16u) : 0u;
    const uint32_t alpha_bit = ps.alpha < 1.0f ? 1u : 0u;
    gl_emit_context_t ctx;
    ctx.procs = &state_.procs();
    ctx.alpha = ps.alpha;
    for (int k = 0; k < 3; ++k)
        ctx.fog_axis[k] = ps.fog_axis[k];
    ctx.fog_offset = ps.fog_offset;
    const bool fog_coordinates = ps.fog_coordinates;
    state_.set_smooth_shading(smooth_shading);
    // Index of the next specular light. Stages 8, 9 and 10 each take one in plan order, so a light
    // folded into the first pass is light 0.
    int32_t light = 0;

    // An engine matrix as the column-major texture matrix that OpenGL takes.
    auto texture_matrix = [](const CMatrix34& p, float* out) {
        // e[0..2], e[3..5] and e[6..8] become the first three columns and e[9..11] the fourth,
        // under a bottom row of 0, 0, 0, 1.
        const float g[16] = {p.e[0], p.e[1], p.e[2], 0.0f, p.e[3], p.e[4],  p.e[5],  0.0f,
                             p.e[6], p.e[7], p.e[8], 0.0f, p.e[9], p.e[10], p.e[11], 1.0f};
        for (int i = 0; i < 16; ++i)
            out[i] = g[i];
    };
    // The texture matrix of a reflection, as the object maps its normals: the seam angle of the
    // material's own map, or the scene's with the global map; world or view coordinates as the scene
    // asks.
    float reflection_matrix[16];
    if (reflection_map != nullptr) {
        const float seam = m.get_reflection_map() != nullptr ? m.reflection_seam_angle : seam_angle_;
        CMatrix34 r;
        // A current source supplies the matrix; without one, reflection_map_matrix builds it from
        // the identity and the seam.
        if (current_source_ != nullptr)
            current_source_->get_reflection_matrix(r, seam, reflection_world_);
        else
            r = reflection_map_matrix(CMatrix3::Identity(), seam);
        texture_matrix(r, reflection_matrix);
    }
    auto specular_matrix = [&](int32_t index, float* out) {
        texture_matrix(specular_lights_[index]->specular_projection, out);
    };
    // The colour a specular light adds to this material: its highlight (specularity, colour
    // highlights and the object's dissolve applied).
    auto highlight = [&](int32_t index) -> const float* {
        light_c* l = specular_lights_[index];
        // get_highlight fills the light's own highlight buffer, and the pointer returned points
        // into that buffer.
        l->get_highlight(m, current_object_->effective_dissolve);
        return l->highlight;
    };

    // Textured stages take white as the primary colour when no per-vertex colours come with the vertices.
    auto textured_colour = [&](bool with_alpha) {
        // Only the colour-map pass asks for alpha. The folded passes run only when single_pass is
        // false, so their alpha is 1 anyway.
        if (!ps.vertex_colours)
            glColor4f(1.0f, 1.0f, 1.0f, with_alpha ? ps.alpha : 1.0f);
    };
    // After the first pass everything is added on top, without depth writes and without fog colour.
    bool additive_passes = false;
    // Runs once per call. The first later pass turns depth writes off and sets blending to GL_ONE,
    // GL_ONE, so every further pass adds to what is drawn. For a fogged object it also sets the
    // fog parameters again with true.
    auto begin_additive = [&] {
        if (additive_passes)
            return;
        additive_passes = true;
        state_.set_depth_write(false);
        state_.set_blend(true);
        state_.set_blend_func(GL_ONE, GL_ONE);
        if (fog_ != nullptr && (current_object_->flags & OBJECT_FOGGED) != 0)
            state_.set_fog_params(*fog_, true);
    };
    auto draw_colour = [&] {
        state_.set_texture_units(0);
        state_.set_secondary_color(false);
        if (!ps.vertex_colours)
            glColor4f(ps.colour[0], ps.colour[1], ps.colour[2], ps.alpha);
        // Row colour_row | alpha_bit, column 0: for example, translucent flat vertex colours give
        // row 17.
        gl_triangle_emitter(colour_row | alpha_bit, 0, fog_coordinates)(triangles, count, ctx);
    };
    gl_env_mode_t modulate;
    modulate.mode = gl_env_mode_t::MODULATE;

    for (int32_t pass = 0; pass < plan.count; ++pass) {
        const uint32_t stages = plan.passes[pass];
        // An undefined stage set ends the whole call; passes already drawn stay on screen.
        if (!gl_require_stage(stages))
            return;
        if (pass > 0)
            begin_additive();
        float matrix[16];
        switch (stages) {
        case 1: // the surface colour
            draw_colour();
            break;
        case 2: { // the colour map
            state_.set_texture_units(1);
            gl_env_mode_t mode;
            // REPLACE shows the texture as it is; MODULATE multiplies it by the vertex colours or
            // by white with the call's alpha.
            mode.mode = ps.vertex_colours || ps.alpha < 1.0f ? gl_env_mode_t::MODULATE : gl_env_mode_t::REPLACE;
            state_.bind_texture(0, colour_map, mode);
            state_.set_secondary_color(false);
            textured_colour(true);
            // Example: smooth per-vertex colours on a translucent surface give 24 | 2 | 1 = 27,
            // column 0.
            gl_triangle_emitter((ps.vertex_colours ? colour_row : 0u) | 2u | alpha_bit, 0, fog_coordinates)(triangles,
                                                                                                            count, ctx);
            break;
        }
        case 6: // the colour map with the highlights added as secondary colours
            state_.set_texture_units(1);
            state_.bind_texture(0, colour_map, modulate);
            state_.set_secondary_color(true);
            textured_colour(false);
            // Rows 6, 22 or 30: the triangle's or each corner's highlight goes as the secondary
            // colour, added after the texture.
            gl_triangle_emitter((ps.vertex_colours ? colour_row : 0u) | 4u | 2u, 0, fog_coordinates)(triangles, count,
                                                                                                     ctx);
            break;
        case 4: // the highlights as primary colours
            state_.set_texture_units(0);
            state_.set_secondary_color(false);
            // Row 8 sends each corner's highlight as its primary colour, added over the first
            // pass.
            gl_triangle_emitter(8u, 0, fog_coordinates)(triangles, count, ctx);
            break;
        case 9:
        case 17:
            // The surface colour rides along as the secondary colour: one colour for the whole call. Per-
            // vertex colours cannot (the table has no such emitter with map coordinates), so they are
            // drawn first as a colour pass of their own.
            if (ps.vertex_colours) {
                draw_colour();
                begin_additive();
                state_.set_secondary_color(false);
            } else {
                state_.set_secondary_color(true);
                // One secondary colour for the whole call: the map stage below uses row 0, which
                // sends no secondary colour per vertex, so this value holds for every vertex.
                state_.procs().secondary_color3fv(ps.colour);
            }
            [[fallthrough]];
        case 8:
        case 16:
            state_.set_texture_units(1);
            // Specular stages project the map by the light's specular projection, tint it with the
            // light's highlight, then move on to the next light. Reflection stages use the
            // reflection matrix, scaled grey by the reflectivity.
            if (stages == 8 || stages == 9) {
                specular_matrix(light, matrix);
                state_.bind_texture(0, specular_map, modulate, matrix);
                glColor3fv(highlight(light));
                ++light;
            } else {
                state_.bind_texture(0, reflection_map, modulate, reflection_matrix);
                glColor3f(m.reflectivity, m.reflectivity, m.reflectivity);
            }
            // Plain stages turn the secondary colour off; stages 9 and 17 keep what was set above.
            if (stages == 8 || stages == 16)
                state_.set_secondary_color(false);
            // Row 0, column 1: with no u, v, the normal goes to unit 0 as its coordinates and the
            // texture matrix shapes it.
            gl_triangle_emitter(0u, 1, fog_coordinates)(triangles, count, ctx);
            break;
        case 10: { // the colour map and one specular light in one pass
            // Unit 0 carries the colour map by u, v. Unit 1 carries the specular map by the
            // normal, combined with the highlight as the constant colour.
            state_.set_texture_units(2);
            state_.bind_texture(0, colour_map, modulate);
            gl_env_mode_t combine;
            combine.mode = gl_env_mode_t::COMBINE4;
            const float* h = highlight(light);
            for (int i = 0; i < 3; ++i)
                combine.colour[i] = h[i];
            specular_matrix(light, matrix);
            state_.bind_texture(1, specular_map, combine, matrix);
            state_.set_secondary_color(false);
            textured_colour(false);
            gl_triangle_emitter((ps.vertex_colours ? colour_row : 0u) | 2u, 1, fog_coordinates)(triangles, count, ctx);
            ++light;
            break;
        }
        case 18:
        case 22: { // the colour map and the reflection in one pass
            state_.set_texture_units(2);
            state_.bind_texture(0, colour_map, modulate);
            gl_env_mode_t add;
            // A reflectivity of exactly 1 adds the reflection whole; otherwise COMBINE4 weighs it
            // by the reflectivity held in the constant colour.
            if (m.reflectivity == 1.0f) {
                add.mode = gl_env_mode_t::ADD;
            } else {
                add.mode = gl_env_mode_t::COMBINE4;
                add.colour[0] = add.colour[1] = add.colour[2] = m.reflectivity;
            }
            state_.bind_texture(1, reflection_map, add, reflection_matrix);
            // Set 22 also adds the highlights as secondary colours, so row bit 4 goes with it.
            state_.set_secondary_color(stages == 22);
            textured_colour(false);
            gl_triangle_emitter((ps.vertex_colours ? colour_row : 0u) | 2u | (stages == 22 ? 4u : 0u), 1,
                                fog_coordinates)(triangles, count, ctx);
            break;
        }
        }
    }
}
