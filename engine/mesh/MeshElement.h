#pragma once
// The elements of a mesh: one material, the vertex records of its distinct corners and its
// primitives. point_mesh_c draws points, triangle_mesh_c triangles (culled against the camera and
// lit per vertex or per face), line_mesh_c lines. Arrays are allocated zeroed with malloc so that a
// failed allocation is seen (and reported) rather than thrown.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "base/math/Vector3.h"
#include "engine/material/Material.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/vertex_types.h"
#include "engine/scene/Node.h"

class camera_c;
class scene_c;

class mesh_c::element_c : public named_node_c<mesh_c::element_c> {
public:
    element_c(const char* name, renderer_c* renderer);
    virtual ~element_c();
    element_c& operator=(const element_c&) = delete;

    // Zeroed records; on failure the count is kept, the array is null and "Out of memory!" reported.
    mesh_vertex_c* alloc_vertices(uint32_t count);

    // Slot 1: a copy whose vertex points keep their index into the point array, now `new_points`.
    virtual element_c* clone(float* new_points, const float* old_points) const;
    // Slot 2: every primitive reference to old vertex i becomes table[i].
    virtual void relink_points(mesh_vertex_c* const* table) = 0;
    // Slot 3.
    virtual void arrange_corners() {}
    // Slot 4.
    virtual void compute_vertex_normals() {}
    // Slot 5: the primitives that face the camera (its eye point is in mesh space).
    virtual uint32_t count_facing(const camera_c& camera, uint32_t frame) = 0;
    // Slot 6.
    virtual void light_vertices(const scene_c& scene, const camera_c& camera, uint32_t frame, float dissolve) {}
    // Slot 7: distance along the ray (mesh space), FLT_MAX for none.
    virtual float intersect_ray(const CVector3& origin, const CVector3& direction) const;
    // Slot 8.
    virtual void draw(bool second_pass) = 0;
    // Slot 9.
    virtual std::size_t get_memory_size() const = 0;
    // Slots 10 and 11.
    virtual int get_primitive_count(int kind) const = 0;
    virtual int get_visible_primitive_count(int kind) const = 0;
    // Slot 12.
    virtual void describe(std::ostream& os) const;

    // Merges equal vertices (same point, every other field within FLT_EPSILON); answers whether any
    // were merged.
    bool merge_vertices();
    static bool vertices_equal(const mesh_vertex_c& a, const mesh_vertex_c& b);

    material_c material;
    mesh_vertex_c* vertices = nullptr;
    uint32_t vertex_count = 0;

protected:
    element_c(const element_c& other, float* new_points, const float* old_points);
    std::size_t base_memory_size() const;
    void describe_base(std::ostream& os, const char* heading, std::size_t bytes) const;
    // Lights every vertex that has a point (only those stamped with `*frame` when `frame` is given).
    void light_each_vertex(const scene_c& scene, const camera_c& camera, float dissolve, const uint32_t* frame);
    // The vertex of the copy that stands where `v` stood in `other`.
    mesh_vertex_c* rebase(const element_c& other, const mesh_vertex_c* v) const
    {
        return v ? vertices + (v - other.vertices) : nullptr;
    }

    renderer_c* renderer_;
};

class mesh_c::point_mesh_c : public mesh_c::element_c {
public:
    point_mesh_c(const char* name, renderer_c* renderer) : element_c(name, renderer) {}
    // A point element drawn with a copy of `m` (the game's markers and the volume display).
    point_mesh_c(const char* name, renderer_c* renderer, const material_c& m) : element_c(name, renderer)
    {
        material = m;
    }
    ~point_mesh_c() override;

    mesh_vertex_c** alloc_points(uint32_t count);

    element_c* clone(float* new_points, const float* old_points) const override;
    void relink_points(mesh_vertex_c* const* table) override;
    uint32_t count_facing(const camera_c&, uint32_t) override { return point_count; }
    void light_vertices(const scene_c& scene, const camera_c& camera, uint32_t frame, float dissolve) override;
    void draw(bool second_pass) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    int get_visible_primitive_count(int kind) const override { return get_primitive_count(kind); }
    void describe(std::ostream& os) const override;

    mesh_vertex_c** points = nullptr;
    uint32_t point_count = 0;

private:
    point_mesh_c(const point_mesh_c& other, float* new_points, const float* old_points);
};

class mesh_c::triangle_mesh_c : public mesh_c::element_c {
public:
    triangle_mesh_c(const char* name, renderer_c* renderer) : element_c(name, renderer) {}
    ~triangle_mesh_c() override;

    // Also allocates the facing and back lists, one slot per triangle.
    mesh_triangle_c* alloc_triangles(uint32_t count);

    element_c* clone(float* new_points, const float* old_points) const override;
    void relink_points(mesh_vertex_c* const* table) override;
    void arrange_corners() override;
    void compute_vertex_normals() override;
    uint32_t count_facing(const camera_c& camera, uint32_t frame) override;
    void light_vertices(const scene_c& scene, const camera_c& camera, uint32_t frame, float dissolve) override;
    float intersect_ray(const CVector3& origin, const CVector3& direction) const override;
    void draw(bool second_pass) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    int get_visible_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    mesh_triangle_c* triangles = nullptr;
    uint32_t triangle_count = 0;
    mesh_triangle_c** facing = nullptr;
    uint32_t facing_count = 0;
    mesh_triangle_c** back = nullptr;
    uint32_t back_count = 0;

private:
    triangle_mesh_c(const triangle_mesh_c& other, float* new_points, const float* old_points);
    void free_triangles();
};

class mesh_c::line_mesh_c : public mesh_c::element_c {
public:
    line_mesh_c(const char* name, renderer_c* renderer) : element_c(name, renderer) {}
    ~line_mesh_c() override;

    mesh_line_c* alloc_lines(uint32_t count);

    element_c* clone(float* new_points, const float* old_points) const override;
    void relink_points(mesh_vertex_c* const* table) override;
    void compute_vertex_normals() override;
    uint32_t count_facing(const camera_c&, uint32_t) override { return line_count; }
    void light_vertices(const scene_c& scene, const camera_c& camera, uint32_t frame, float dissolve) override;
    void draw(bool second_pass) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    int get_visible_primitive_count(int kind) const override { return get_primitive_count(kind); }
    void describe(std::ostream& os) const override;

    mesh_line_c* lines = nullptr;
    uint32_t line_count = 0;

private:
    line_mesh_c(const line_mesh_c& other, float* new_points, const float* old_points);
};

// Lights one sample: position and normal in mesh space, the vertex colour, the scene's ambient colour
// and light table (lights already brought into mesh space), the camera's eye point in mesh space.
// Writes the six-float lit colour.
void light_vertex(const float* position, const float* normal, const float* vertex_colour, const scene_c& scene,
                  const camera_c& camera, const material_c& material, float dissolve, float* out);
