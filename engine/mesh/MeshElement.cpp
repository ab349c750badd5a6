/*
 * Implements the three element kinds (points, triangles, lines) and the processor-side vertex
 * lighting. The element base owns a vertex array whose records point into the mesh's point array,
 * and each kind owns primitives that point into that vertex array. Copying therefore rebases both
 * levels by offset, and merging vertices relinks primitives through an old-to-new table. Each
 * frame, a triangle element's count_facing splits its triangles into facing and back lists and
 * stamps facing corners with the frame number; light_vertices then lights smoothed vertices or one
 * flat sample per primitive, and draw and intersect_ray use the same lists. light_vertex writes
 * six floats: the lit colour, then a separate specular colour used only with a colour map.
 */
#include "engine/mesh/MeshElement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/math/MathRoutines.h"
#include "engine/mesh/ZeroedArray.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Describe.h"
#include "engine/scene/Light.h"
#include "engine/scene/Scene.h"

namespace {

// Absolute tolerance of vertices_equal for normals, colours and texture coordinates.
constexpr float kVertexEpsilon = 1.1920928955078125e-7f;
// Determinant size below which a ray counts as parallel to a triangle or, for one-sided tests, as
// meeting its back.
constexpr float kOneSidedDeterminant = 1e-5f;

inline CVector3 at(const float* p) { return CVector3(p[0], p[1], p[2]); }
inline CVector3 at(const mesh_vertex_c* v) { return at(v->point); }

// Normalises with the math library's inverse square root unless that is above FLT_MAX (a zero
// vector keeps its raw value).
inline void normalise(float* v)
{
    const float inv = ReciprocalSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (inv <= FLT_MAX) {
        v[0] *= inv;
        v[1] *= inv;
        v[2] *= inv;
    }
}

inline void store_vertex(float* out, const CVector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Each non-null vertex reference (member `refs`) of the `count` primitives of `list` becomes `to(it)`.
template <class Primitive, std::size_t N, class To>
void move_vertex_refs(Primitive* list, uint32_t count, mesh_vertex_c* (Primitive::*refs)[N], To to)
{
    for (uint32_t i = 0; i < count; ++i)
        for (auto& v : list[i].*refs)
            if (v)
                v = to(v);
}

// Flat lighting of a line or triangle: one sample at the middle of the edge from `a` to `b`, with the
// primitive's normal and the colour of `a`.
inline void light_edge_middle(const mesh_vertex_c& a, const mesh_vertex_c& b, const float* normal, const scene_c& scene,
                              const camera_c& camera, const material_c& material, float dissolve, float* out)
{
    const float* p = a.point;
    const float* q = b.point;
    const float mid[3] = {(p[0] + q[0]) * 0.5f, (p[1] + q[1]) * 0.5f, (p[2] + q[2]) * 0.5f};
    light_vertex(mid, normal, a.colour, scene, camera, material, dissolve, out);
}

} // namespace

// ---- element base ----

mesh_c::element_c::element_c(const char* name, renderer_c* renderer)
    : named_node_c<element_c>(name), renderer_(renderer)
{}

mesh_c::element_c::element_c(const element_c& other, float* new_points, const float* old_points)
    : named_node_c<element_c>(other), material(other.material), renderer_(other.renderer_)
{
    vertex_count = other.vertex_count;
    // Vertex records are copied whole and their point pointers rebased by offset; a null point
    // stays null.
    vertices = alloc_zeroed<mesh_vertex_c>(vertex_count, get_name());
    if (vertices == nullptr)
        return;
    for (uint32_t i = 0; i < vertex_count; ++i) {
        vertices[i] = other.vertices[i];
        if (other.vertices[i].point)
            vertices[i].point = new_points + (other.vertices[i].point - old_points);
    }
}

mesh_c::element_c::~element_c() { std::free(vertices); }

mesh_vertex_c* mesh_c::element_c::alloc_vertices(uint32_t count)
{
    // Primitives already pointing into the old vertex array are left dangling, so vertices are
    // allocated before primitives are filled.
    std::free(vertices);
    vertex_count = count;
    vertices = alloc_zeroed<mesh_vertex_c>(count, get_name());
    return vertices;
}

mesh_c::element_c* mesh_c::element_c::clone(float*, const float*) const
{
    // Kinds without their own clone end up here and are dropped from a mesh copy.
    ErrorLog::Fatal("Q5K", get_name(), "Unable to clone element!");
    return nullptr;
}

// The base element is never hit by rays.
float mesh_c::element_c::intersect_ray(const CVector3&, const CVector3&) const { return FLT_MAX; }

bool mesh_c::element_c::vertices_equal(const mesh_vertex_c& a, const mesh_vertex_c& b)
{
    // Points compare by address, not position: two points at the same coordinates in different
    // slots never merge.
    if (a.point != b.point)
        return false;
    const float fa[8] = {a.normal[0], a.normal[1], a.normal[2], a.colour[0], a.colour[1], a.colour[2], a.u, a.v};
    const float fb[8] = {b.normal[0], b.normal[1], b.normal[2], b.colour[0], b.colour[1], b.colour[2], b.u, b.v};
    for (int i = 0; i < 8; ++i)
        if (!(std::fabs(fa[i] - fb[i]) < kVertexEpsilon))
            return false;
    return true;
}

bool mesh_c::element_c::merge_vertices()
{
    // Nothing to merge with fewer than two vertices.
    if (vertices == nullptr || vertex_count < 2)
        return false;
    // new_index[i]: the index of old vertex i in the merged array; first[k]: the first old vertex of
    // merged vertex k.
    // Only vertices of one point can be equal, so each vertex is compared with the merged vertices of
    // its own point alone, in the order they were made: the first match is the same one a walk over
    // every merged vertex would find, without its quadratic cost on large objects.
    std::vector<uint32_t> new_index(vertex_count);
    std::vector<uint32_t> first;
    std::vector<uint32_t> next_of_point; // next merged vertex of the same point, or UINT32_MAX
    first.reserve(vertex_count);
    next_of_point.reserve(vertex_count);
    struct chain_t {
        uint32_t head;
        uint32_t tail;
    };
    std::unordered_map<const float*, chain_t> by_point;
    by_point.reserve(vertex_count);
    for (uint32_t i = 0; i < vertex_count; ++i) {
        uint32_t found = UINT32_MAX;
        // A point seen for the first time gets an empty chain; for vertices A(p0), B(p1) and
        // A'(p0) equal to A, the walk gives first = [0, 1] and new_index = [0, 1, 0].
        auto chain = by_point.try_emplace(vertices[i].point, chain_t{UINT32_MAX, UINT32_MAX}).first;
        for (uint32_t k = chain->second.head; k != UINT32_MAX; k = next_of_point[k]) {
            if (vertices_equal(vertices[first[k]], vertices[i])) {
                found = k;
                break;
            }
        }
        if (found == UINT32_MAX) {
            found = static_cast<uint32_t>(first.size());
            first.push_back(i);
            next_of_point.push_back(UINT32_MAX);
            if (chain->second.tail == UINT32_MAX)
                chain->second.head = found;
            else
                next_of_point[chain->second.tail] = found;
            chain->second.tail = found;
        }
        new_index[i] = found;
    }
    // No duplicates found: the arrays are unchanged and the answer is false.
    if (first.size() == vertex_count)
        return false;

    const uint32_t count = static_cast<uint32_t>(first.size());
    mesh_vertex_c* merged = alloc_zeroed<mesh_vertex_c>(count, get_name());
    // An allocation failure likewise leaves everything as it was.
    if (merged == nullptr)
        return false;
    for (uint32_t k = 0; k < count; ++k)
        merged[k] = vertices[first[k]];
    // The table maps each old vertex index to its merged record; relink_points reads indices
    // against the old array, so it must run before that array is freed.
    std::vector<mesh_vertex_c*> table(vertex_count);
    for (uint32_t i = 0; i < vertex_count; ++i)
        table[i] = merged + new_index[i];
    relink_points(table.data());
    std::free(vertices);
    vertices = merged;
    vertex_count = count;
    return true;
}

std::size_t mesh_c::element_c::base_memory_size() const
{
    // Heap use shared by every kind: name, material and vertex records.
    return name_memory_size() + material.get_memory_size() + sizeof(mesh_vertex_c) * vertex_count;
}

void mesh_c::element_c::describe(std::ostream& os) const
{
    material.describe(os);
    os << "Vertices: " << vertex_count << "\n";
}

void mesh_c::element_c::describe_base(std::ostream& os, const char* heading, std::size_t bytes) const
{
    describe::write_heading(os, heading, get_name(), bytes);
    element_c::describe(os);
}

void mesh_c::element_c::light_each_vertex(const scene_c& scene, const camera_c& camera, float dissolve,
                                          const uint32_t* frame)
{
    if (vertices == nullptr)
        return;
    for (uint32_t i = 0; i < vertex_count; ++i) {
        mesh_vertex_c& v = vertices[i];
        // A null frame lights every vertex with a point; otherwise only those whose stamp
        // count_facing set this frame are lit.
        if (v.point && (frame == nullptr || v.frame_stamp == *frame))
            light_vertex(v.point, v.normal, v.colour, scene, camera, material, dissolve, v.lit_colour);
    }
}

// ---- points ----

mesh_c::point_mesh_c::point_mesh_c(const point_mesh_c& other, float* new_points, const float* old_points)
    : element_c(other, new_points, old_points)
{
    point_count = other.point_count;
    points = alloc_zeroed<mesh_vertex_c*>(point_count, get_name());
    if (points)
        for (uint32_t i = 0; i < point_count; ++i)
            points[i] = rebase(other, other.points[i]);
}

mesh_c::point_mesh_c::~point_mesh_c() { std::free(points); }

mesh_vertex_c** mesh_c::point_mesh_c::alloc_points(uint32_t count)
{
    std::free(points);
    point_count = count;
    points = alloc_zeroed<mesh_vertex_c*>(count, get_name());
    return points;
}

mesh_c::element_c* mesh_c::point_mesh_c::clone(float* new_points, const float* old_points) const
{
    return new point_mesh_c(*this, new_points, old_points);
}

void mesh_c::point_mesh_c::relink_points(mesh_vertex_c* const* table)
{
    if (points == nullptr)
        return;
    for (uint32_t i = 0; i < point_count; ++i)
        if (points[i])
            points[i] = table[points[i] - vertices];
}

void mesh_c::point_mesh_c::light_vertices(const scene_c& scene, const camera_c& camera, uint32_t, float dissolve)
{
    // The frame is ignored: every vertex of a point element is lit.
    light_each_vertex(scene, camera, dissolve, nullptr);
}

void mesh_c::point_mesh_c::draw(bool)
{
    if (renderer_ && points)
        renderer_->draw_points(points, static_cast<int32_t>(point_count), &material);
}

std::size_t mesh_c::point_mesh_c::get_memory_size() const
{
    return sizeof(*this) + base_memory_size() + sizeof(mesh_vertex_c*) * point_count;
}

// Points count only as kind 1, never in kind 0.
int mesh_c::point_mesh_c::get_primitive_count(int kind) const { return kind == 1 ? static_cast<int>(point_count) : 0; }

void mesh_c::point_mesh_c::describe(std::ostream& os) const
{
    describe_base(os, "POINT MESH ELEMENT", get_memory_size());
    os << "Points: " << point_count << "\n";
}

// ---- triangles ----

mesh_c::triangle_mesh_c::triangle_mesh_c(const triangle_mesh_c& other, float* new_points, const float* old_points)
    : element_c(other, new_points, old_points)
{
    // On allocation failure the count is kept with null arrays, which the other methods check
    // before use.
    if (alloc_triangles(other.triangle_count) == nullptr)
        return;
    // The copied triangles still point at the source's vertices until move_vertex_refs rebases
    // each corner.
    std::copy(other.triangles, other.triangles + triangle_count, triangles);
    move_vertex_refs(triangles, triangle_count, &mesh_triangle_c::corners,
                     [&](const mesh_vertex_c* v) { return rebase(other, v); });
}

mesh_c::triangle_mesh_c::~triangle_mesh_c() { free_triangles(); }

void mesh_c::triangle_mesh_c::free_triangles()
{
    std::free(triangles);
    std::free(facing);
    std::free(back);
    triangles = nullptr;
    facing = back = nullptr;
    facing_count = back_count = 0;
}

mesh_triangle_c* mesh_c::triangle_mesh_c::alloc_triangles(uint32_t count)
{
    free_triangles();
    triangle_count = count;
    triangles = alloc_zeroed<mesh_triangle_c>(count, get_name());
    facing = alloc_zeroed<mesh_triangle_c*>(count, get_name());
    back = alloc_zeroed<mesh_triangle_c*>(count, get_name());
    // Keep the count but no partial arrays: a caller that goes on finds every list null.
    if (triangles == nullptr || facing == nullptr || back == nullptr)
        free_triangles();
    return triangles;
}

mesh_c::element_c* mesh_c::triangle_mesh_c::clone(float* new_points, const float* old_points) const
{
    return new triangle_mesh_c(*this, new_points, old_points);
}

void mesh_c::triangle_mesh_c::relink_points(mesh_vertex_c* const* table)
{
    if (triangles != nullptr)
        move_vertex_refs(triangles, triangle_count, &mesh_triangle_c::corners,
                         [&](const mesh_vertex_c* v) { return table[v - vertices]; });
}

void mesh_c::triangle_mesh_c::arrange_corners()
{
    // An empty element (or one whose allocation failed) is left as it is.
    if (triangles == nullptr)
        return;
    for (uint32_t i = 0; i < triangle_count; ++i) {
        mesh_vertex_c** c = triangles[i].corners;
        if (!c[0] || !c[1] || !c[2])
            continue;
        const CVector3 p0 = at(c[0]), p1 = at(c[1]), p2 = at(c[2]);
        const float a = (p1 - p0).Length();
        const float b = (p2 - p1).Length();
        const float e = (p0 - p2).Length();
        mesh_vertex_c* const old[3] = {c[0], c[1], c[2]};
        // Rotates the corners cyclically, which keeps the winding and so the normal, until the
        // longest edge runs from corner 0 to corner 1: edge lengths a = 1, b = 2, e = 3 put old
        // corner 2 first. On a tie, the edge earlier in the order a, b, e wins.
        if (e > a && e > b) {
            c[0] = old[2];
            c[1] = old[0];
            c[2] = old[1];
        } else if (b > a) {
            c[0] = old[1];
            c[1] = old[2];
            c[2] = old[0];
        }
    }
}

void mesh_c::triangle_mesh_c::compute_vertex_normals()
{
    if (triangles == nullptr)
        return;
    // Vertex normals are rebuilt only for smoothed or reflective materials; otherwise they are
    // left as they were.
    const bool accumulate = (material.flags & material_c::SMOOTHING) || material.reflectivity > 0.0f;
    if (accumulate && vertices)
        for (uint32_t i = 0; i < vertex_count; ++i)
            vertices[i].normal[0] = vertices[i].normal[1] = vertices[i].normal[2] = 0.0f;
    for (uint32_t i = 0; i < triangle_count; ++i) {
        mesh_triangle_c& t = triangles[i];
        if (!t.corners[0] || !t.corners[1] || !t.corners[2])
            continue;
        const CVector3 p0 = at(t.corners[0]);
        // The winding fixes the normal's direction; a degenerate triangle's zero normal stays
        // zero.
        const CVector3 n = (at(t.corners[1]) - p0).Cross(at(t.corners[2]) - p0);
        store_vertex(t.normal, n);
        normalise(t.normal);
        // Unit face normals are summed, so each triangle counts the same whatever its area.
        if (accumulate)
            for (auto* c : t.corners)
                for (int k = 0; k < 3; ++k)
                    c->normal[k] += t.normal[k];
    }
    if (accumulate && vertices)
        for (uint32_t i = 0; i < vertex_count; ++i)
            normalise(vertices[i].normal);
}

uint32_t mesh_c::triangle_mesh_c::count_facing(const camera_c& camera, uint32_t frame)
{
    // The lists are rebuilt from scratch on every call.
    facing_count = back_count = 0;
    if (triangles == nullptr || facing == nullptr || back == nullptr)
        return 0;
    const CVector3 eye = camera.eye_point;
    const bool double_sided = (material.flags & material_c::DOUBLE_SIDED) != 0;
    for (uint32_t i = 0; i < triangle_count; ++i) {
        mesh_triangle_c& t = triangles[i];
        if (!t.corners[0] || !t.corners[1] || !t.corners[2])
            continue;
        const CVector3 d = at(t.corners[0]) - eye;
        // A triangle faces the eye when the eye-to-corner vector runs against its normal: eye (0,
        // 0, 5), corner at the origin and normal (0, 0, 1) give a dot of −5, so it faces.
        const bool faces = d.x * t.normal[0] + d.y * t.normal[1] + d.z * t.normal[2] < 0.0f;
        if (faces) {
            facing[facing_count++] = &t;
            // Only single-sided elements stamp corners; double-sided ones light every vertex
            // without looking at stamps.
            if (!double_sided)
                for (auto* c : t.corners)
                    c->frame_stamp = frame;
        } else if (double_sided) {
            back[back_count++] = &t;
        }
    }
    // A double-sided element reports every triangle, so it keeps the mesh in the frame whenever it
    // has any.
    return double_sided ? triangle_count : facing_count;
}

void mesh_c::triangle_mesh_c::light_vertices(const scene_c& scene, const camera_c& camera, uint32_t frame,
                                             float dissolve)
{
    // Nothing was found facing, or the lists were freed.
    if (facing_count == 0 && back_count == 0)
        return;
    const bool double_sided = (material.flags & material_c::DOUBLE_SIDED) != 0;
    if (material.flags & material_c::SMOOTHING) {
        // Double-sided elements light every vertex; others only those of facing triangles.
        light_each_vertex(scene, camera, dissolve, double_sided ? nullptr : &frame);
        return;
    }
    auto light_flat = [&](mesh_triangle_c& t) {
        // One sample per flat triangle, at the middle of corners 0 to 1, which arrange_corners
        // made the longest edge, with corner 0's colour.
        light_edge_middle(*t.corners[0], *t.corners[1], t.normal, scene, camera, material, dissolve, t.lit_colour);
    };
    if (double_sided) {
        // Double-sided flat elements light back triangles as well as facing ones.
        for (uint32_t i = 0; i < triangle_count; ++i)
            if (triangles[i].corners[0] && triangles[i].corners[1] && triangles[i].corners[2])
                light_flat(triangles[i]);
    } else {
        for (uint32_t i = 0; i < facing_count; ++i)
            light_flat(*facing[i]);
    }
}

namespace {

// How far outside its edges, as a share of the triangle's own coordinates, a ray still hits: the rounding
// of the two tests of an edge that two triangles share must not let a ray through the edge miss both.
constexpr float kEdgeSlack = 1e-5f;

float ray_one_sided(const CVector3& o, const CVector3& d, const mesh_triangle_c& t)
{
    const CVector3 p0 = at(t.corners[0]);
    const CVector3 e1 = at(t.corners[1]) - p0;
    const CVector3 e2 = at(t.corners[2]) - p0;
    const CVector3 q = d.Cross(e2);
    const float det = e1.Dot(q);
    // The determinant's sign follows the winding seen from the ray, so one bound rejects back
    // faces and near-parallel rays at once; u and v then stay scaled by det to spare a division on
    // misses, and the slack is scaled to match.
    if (det < kOneSidedDeterminant)
        return FLT_MAX;
    const CVector3 s = o - p0;
    const float slack = det * kEdgeSlack;
    const float u = s.Dot(q);
    if (u < -slack || u > det + slack)
        return FLT_MAX;
    const CVector3 r = s.Cross(e1);
    const float v = d.Dot(r);
    if (v < -slack || u + v > det + slack)
        return FLT_MAX;
    // Distance along the ray, in units of the direction's length.
    return e2.Dot(r) / det;
}

float ray_two_sided(const CVector3& o, const CVector3& d, const mesh_triangle_c& t)
{
    const CVector3 p0 = at(t.corners[0]);
    const CVector3 e1 = at(t.corners[1]) - p0;
    const CVector3 e2 = at(t.corners[2]) - p0;
    const CVector3 q = d.Cross(e2);
    const float det = e1.Dot(q);
    // Either side counts; dividing by det gives barycentric u and v, so the plain slack applies.
    if (det > -kOneSidedDeterminant && det < kOneSidedDeterminant)
        return FLT_MAX;
    const float inv = 1.0f / det;
    const CVector3 s = o - p0;
    const float u = s.Dot(q) * inv;
    if (u < -kEdgeSlack || u > 1.0f + kEdgeSlack)
        return FLT_MAX;
    const CVector3 r = s.Cross(e1);
    const float v = d.Dot(r) * inv;
    if (v < -kEdgeSlack || u + v > 1.0f + kEdgeSlack)
        return FLT_MAX;
    return e2.Dot(r) * inv;
}

} // namespace

float mesh_c::triangle_mesh_c::intersect_ray(const CVector3& origin, const CVector3& direction) const
{
    // Depends on the lists of the last count_facing: before any call, or with nothing facing,
    // every ray misses.
    if (facing_count == 0 && back_count == 0)
        return FLT_MAX;
    float best = FLT_MAX;
    // Double-sided elements test every triangle from both sides; single-sided ones test only the
    // facing list.
    if (material.flags & material_c::DOUBLE_SIDED) {
        for (uint32_t i = 0; i < triangle_count; ++i) {
            const mesh_triangle_c& t = triangles[i];
            if (!t.corners[0] || !t.corners[1] || !t.corners[2])
                continue;
            const float d = ray_two_sided(origin, direction, t);
            if (d < best)
                best = d;
        }
    } else {
        for (uint32_t i = 0; i < facing_count; ++i) {
            const float d = ray_one_sided(origin, direction, *facing[i]);
            if (d < best)
                best = d;
        }
    }
    return best;
}

void mesh_c::triangle_mesh_c::draw(bool second_pass)
{
    if (renderer_ == nullptr)
        return;
    // The second pass draws back triangles before facing ones; the first pass draws them after.
    if (second_pass && back_count)
        renderer_->draw_triangles(back, static_cast<int32_t>(back_count), &material);
    if (facing_count)
        renderer_->draw_triangles(facing, static_cast<int32_t>(facing_count), &material);
    if (!second_pass && back_count)
        renderer_->draw_triangles(back, static_cast<int32_t>(back_count), &material);
}

std::size_t mesh_c::triangle_mesh_c::get_memory_size() const
{
    // Each triangle has its record plus one slot in each of the facing and back lists.
    return sizeof(*this) + base_memory_size() +
           (sizeof(mesh_triangle_c) + 2 * sizeof(mesh_triangle_c*)) * triangle_count;
}

int mesh_c::triangle_mesh_c::get_primitive_count(int kind) const
{
    return (kind == 0 || kind == 3) ? static_cast<int>(triangle_count) : 0;
}

int mesh_c::triangle_mesh_c::get_visible_primitive_count(int kind) const
{
    // Taken from the last count_facing; a single-sided element leaves back_count at 0.
    return (kind == 0 || kind == 3) ? static_cast<int>(facing_count + back_count) : 0;
}

void mesh_c::triangle_mesh_c::describe(std::ostream& os) const
{
    describe_base(os, "TRIANGLE MESH ELEMENT", get_memory_size());
    os << "Triangles: " << triangle_count << "\n";
}

// ---- lines ----

mesh_c::line_mesh_c::line_mesh_c(const line_mesh_c& other, float* new_points, const float* old_points)
    : element_c(other, new_points, old_points)
{
    if (alloc_lines(other.line_count) == nullptr)
        return;
    std::copy(other.lines, other.lines + line_count, lines);
    move_vertex_refs(lines, line_count, &mesh_line_c::ends, [&](const mesh_vertex_c* v) { return rebase(other, v); });
}

mesh_c::line_mesh_c::~line_mesh_c() { std::free(lines); }

mesh_line_c* mesh_c::line_mesh_c::alloc_lines(uint32_t count)
{
    std::free(lines);
    line_count = count;
    lines = alloc_zeroed<mesh_line_c>(count, get_name());
    return lines;
}

mesh_c::element_c* mesh_c::line_mesh_c::clone(float* new_points, const float* old_points) const
{
    return new line_mesh_c(*this, new_points, old_points);
}

void mesh_c::line_mesh_c::relink_points(mesh_vertex_c* const* table)
{
    if (lines != nullptr)
        move_vertex_refs(lines, line_count, &mesh_line_c::ends,
                         [&](const mesh_vertex_c* v) { return table[v - vertices]; });
}

void mesh_c::line_mesh_c::compute_vertex_normals()
{
    // Smoothed line vertices take the direction of their point from the mesh origin as their
    // normal; a point at the origin keeps its zero.
    if ((material.flags & material_c::SMOOTHING) && vertices) {
        for (uint32_t i = 0; i < vertex_count; ++i) {
            if (vertices[i].point) {
                std::memcpy(vertices[i].normal, vertices[i].point, sizeof(float) * 3);
                normalise(vertices[i].normal);
            }
        }
    }
    if (lines == nullptr)
        return;
    for (uint32_t i = 0; i < line_count; ++i) {
        mesh_line_c& l = lines[i];
        if (!l.ends[0] || !l.ends[1])
            continue;
        // A line's normal is the direction of its midpoint from the mesh origin: ends (2, 0, 0)
        // and (0, 2, 0) give about (0.707, 0.707, 0).
        store_vertex(l.normal, (at(l.ends[0]) + at(l.ends[1])) * 0.5f);
        normalise(l.normal);
    }
}

void mesh_c::line_mesh_c::light_vertices(const scene_c& scene, const camera_c& camera, uint32_t, float dissolve)
{
    if (material.flags & material_c::SMOOTHING) {
        // Smoothed lines light every vertex; otherwise there is one sample per line at its middle,
        // with the colour of ends[0].
        light_each_vertex(scene, camera, dissolve, nullptr);
        return;
    }
    if (lines == nullptr)
        return;
    for (uint32_t i = 0; i < line_count; ++i) {
        mesh_line_c& l = lines[i];
        if (!l.ends[0] || !l.ends[1])
            continue;
        light_edge_middle(*l.ends[0], *l.ends[1], l.normal, scene, camera, material, dissolve, l.lit_colour);
    }
}

void mesh_c::line_mesh_c::draw(bool)
{
    if (renderer_ && lines)
        renderer_->draw_lines(lines, static_cast<int32_t>(line_count), &material);
}

std::size_t mesh_c::line_mesh_c::get_memory_size() const
{
    return sizeof(*this) + base_memory_size() + sizeof(mesh_line_c) * line_count;
}

int mesh_c::line_mesh_c::get_primitive_count(int kind) const
{
    return (kind == 0 || kind == 2) ? static_cast<int>(line_count) : 0;
}

void mesh_c::line_mesh_c::describe(std::ostream& os) const
{
    describe_base(os, "LINE MESH ELEMENT", get_memory_size());
    os << "Lines: " << line_count << "\n";
}

// ---- lighting ----

void light_vertex(const float* position, const float* normal, const float* vertex_colour, const scene_c& scene,
                  const camera_c& camera, const material_c& material, float dissolve, float* out)
{
    // Diffuse starts at the scene's ambient, so a vertex is lit even with no light in reach; the
    // diffusion scale and luminosity apply to that ambient part too.
    float diffuse[3] = {scene.effective_ambient[0], scene.effective_ambient[1], scene.effective_ambient[2]};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    const bool diffuse_on = material.diffusion > 0.0f;
    const bool specular_on = material.specularity > 0.0f;
    const bool specular_map = material.get_specular_map() != nullptr;
    const bool double_sided = (material.flags & material_c::DOUBLE_SIDED) != 0;
    const CVector3 p = at(position);
    const CVector3 n = at(normal);

    if (diffuse_on || specular_on) {
        const pointer_table_c<light_c>& table = scene.light_table();
        for (uint32_t i = 0; i < table.count(); ++i) {
            const light_c& light = *table[i];
            float c[3] = {light.effective_color[0], light.effective_color[1], light.effective_color[2]};
            if (light.kind & light_c::NO_SPECULAR_MAP) {
                // Range falloff. A range at or below 0 has no reach at all (the formula would give NaN
                // at distance 0 and grow with distance for a negative range).
                if (!(light.range > 0.0f))
                    continue;
                // Linear falloff to zero at the range: a range of 10 at distance 4 gives f = 0.6.
                const float f = 1.0f - (light.view_position - p).Length() / light.range;
                if (!(f > 0.0f))
                    continue;
                for (float& k : c)
                    k *= f;
            }
            CVector3 l;
            // Distant and spot lights shine along their direction; others shine from their
            // position, normalised unless the light sits at the point itself.
            if (light.kind & (light_c::DISTANT | light_c::SPOT)) {
                l = -light.view_direction;
            } else {
                l = light.view_position - p;
                const float inv = l.InverseLength();
                if (inv <= FLT_MAX)
                    l *= inv;
            }
            if (diffuse_on && (light.kind & light_c::AFFECTS_DIFFUSE)) {
                float d = l.Dot(n);
                // Double-sided materials take the absolute cosine, so the back side is lit alike.
                if (double_sided)
                    d = std::fabs(d);
                if (d > 0.0f)
                    for (int k = 0; k < 3; ++k)
                        diffuse[k] += d * c[k];
            }
            if (specular_on && !specular_map && (light.kind & light_c::AFFECTS_SPECULAR)) {
                CVector3 v = camera.eye_point - p;
                const float inv = v.InverseLength();
                if (inv <= FLT_MAX)
                    v *= inv;
                // The view vector is reflected about the normal; its cosine with the light
                // direction, clamped to 1, is raised to the glossiness.
                const CVector3 r = n * (2.0f * v.Dot(n)) - v;
                float s = r.Dot(l);
                // The upper bound drops an infinite value, and NaN fails the first test.
                if (s > 0.0f && s <= FLT_MAX) {
                    if (s > 1.0f)
                        s = 1.0f;
                    const float power = std::pow(s, material.glossiness);
                    for (int k = 0; k < 3; ++k) {
                        float term = power * c[k];
                        if (material.flags & material_c::COLOR_HIGHLIGHTS)
                            term *= material.color[k];
                        specular[k] += term;
                    }
                }
            }
        }
    }

    if (!specular_map && material.specularity != 1.0f)
        for (float& k : specular)
            k *= material.specularity;
    if (material.diffusion != 1.0f)
        for (float& k : diffuse)
            k *= material.diffusion;
    // Luminosity is added after the diffusion scale, so diffusion does not weaken it.
    if (material.luminosity > 0.0f)
        for (float& k : diffuse)
            k += material.luminosity;

    const bool vertex_colour_on = (material.flags & material_c::VERTEX_COLOR) != 0;
    // Without a colour map the final colour is diffuse × colour plus specular, and the second
    // triple is zero; with one, the map supplies the colour, so only vertex colour tints the
    // diffuse and specular goes to out[3..5].
    if (material.get_color_map() == nullptr) {
        const float* colour = vertex_colour_on ? vertex_colour : material.color;
        for (int k = 0; k < 3; ++k) {
            out[k] = diffuse[k] * colour[k] + (specular_map ? 0.0f : specular[k]);
            out[3 + k] = 0.0f;
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            out[k] = vertex_colour_on ? diffuse[k] * vertex_colour[k] : diffuse[k];
            out[3 + k] = 0.0f;
        }
        if (specular_on && !specular_map) {
            // Specular fades with dissolve clamped to [0, 1]: dissolve 0.25 keeps 0.75, and 1.5
            // keeps none.
            const float scale = dissolve > 0.0f ? 1.0f - (dissolve < 1.0f ? dissolve : 1.0f) : 1.0f;
            for (int k = 0; k < 3; ++k)
                out[3 + k] = specular[k] * scale;
        }
    }
}
