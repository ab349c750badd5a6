#pragma once
// mesh_c: the polygonal drawable of the engine. One shared array of point positions and, hanging from
// it, two lists of elements (opaque and transparent), each with its own material, its own vertex
// records and its own primitives: points, triangles or lines (MeshElement.h). Each frame the mesh culls
// itself against the view volume, sorts its triangles by whether they face the camera, lights the
// vertices of the facing ones on the processor and hands the survivors to the renderer one element at
// a time. A mesh can morph towards a second mesh of as many points (its metamorph target) by the
// amount held in the object's user word (read as a float).

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "base/math/Matrix3.h"
#include "base/math/Matrix34.h"
#include "engine/mesh/vertex_types.h"
#include "engine/objects/GeomObject.h"
#include "engine/render/Box.h"
#include "engine/scene/Node.h"

class CMemoryFile;
class camera_c;
class material_c;
class renderer_c;
class scene_c;

class mesh_c : public geom_object_c, public view_transform_source_c {
public:
    class element_c;
    class point_mesh_c;
    class triangle_mesh_c;
    class line_mesh_c;

    // Shown, seen by rays, depth test, shading, affected by fog.
    static constexpr uint32_t kDefaultFlags = 0x1F;

    mesh_c(const char* name, renderer_c* renderer);
    // The copy of clone: base object, bounds, points, matrices, local time and clones of every element;
    // the metamorph state is not copied.
    mesh_c(const mesh_c& other);
    ~mesh_c() override;

    // Building. Frees the old points and answers `count` zeroed points; on allocation failure the
    // count is kept, the array is null and "Out of memory!" is reported.
    float* alloc_points(uint32_t count);
    // Takes ownership: merges duplicate vertices, orders flat triangles' corners, files the element
    // in the opaque or transparent list by its material, recomputes the bounds.
    void add_element(element_c* element);
    // Recomputes the box from every point.
    void compute_bounds();
    // Sets the box without walking the points, for an owner that knows where they can lie: every point
    // drawn must lie inside [minimum, maximum] (a larger box only culls less).
    void set_bounds(const CVector3& minimum, const CVector3& maximum) { box_.set(minimum, maximum); }

    // Slot 0: the metamorph target (a mesh of as many points) then the base behaviour.
    void set_target(entity_c* target) override;
    // Slot 1: the base behaviour; the local time also drives the materials.
    float set_time(float t) override;
    // Slot 2: the base behaviour, then the morph blend.
    void update_transform(entity_c* parent) override;

    geom_object_c* clone() const override { return new mesh_c(*this); }
    void set_point_size(float size) override;
    bool is_opaque() const override;
    bool is_transparent() const override;
    bool add_world_bounds(bounds_c* record, const CMatrix34& matrix, bool with_children) override;
    bool add_bounds(bounds_c* record, bool with_children) override;
    bool prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                       uint32_t known_inside) override;
    float intersect_ray(const float* ray, bool detail) override;
    void get_depth_range(float& nearest, float& farthest) override { box_.get_depth_range(nearest, farthest); }
    bool needs_clipping() override { return box_.needs_clipping(); }
    void draw_opaque() override;
    void draw_transparent() override;
    void draw_bounds(const float* colour) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    int get_visible_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    // view_transform_source_c: mesh space to the renderer's view space (the camera's clip space) for
    // this frame, and the rotation of normals into the camera's view.
    const CMatrix34& get_model_view_matrix() const override { return model_view_matrix_; }
    const CMatrix3& get_normal_matrix() const override { return normal_matrix_; }

    // The matrix that maps a mesh-space normal to spherical reflection-map coordinates: scale and
    // offset x rotation about Y by the seam angle x the normal matrix (or the world rotation).
    void get_reflection_matrix(CMatrix34& out, float seam_angle, bool world_coordinates) const override;

    // The second-format object reader, then the first (the model readers' slots of ObjectReaders.h);
    // null when neither knows the block or neither is registered.
    static geom_object_c* load(const char* name, const CMemoryFile& file, int mesh_options, bool filtering,
                               bool mipmapping, int specular_map_size, renderer_c* renderer);

    // The morph amount: the user word read as a float.
    float get_morph_amount() const;
    void set_morph_amount(float m);

    float* get_points() const { return points_; }
    uint32_t get_point_count() const { return point_count_; }
    const box_c& get_box() const { return box_; }
    const node_list_c<element_c>& opaque_elements() const { return opaque_; }
    const node_list_c<element_c>& transparent_elements() const { return transparent_; }
    renderer_c* get_renderer() const { return renderer_; }
    mesh_c* get_metamorph_target() const { return metamorph_target_; }
    float get_applied_morph_amount() const { return applied_morph_; }
    const CMatrix34& get_inverse_world_matrix() const { return inverse_world_; }

    // The engine-wide frame counter of the facing tests (one for every mesh).
    static uint32_t current_frame_number();

private:
    void clear_metamorph();

    box_c box_;
    float* points_ = nullptr; // 3 floats a point
    uint32_t point_count_ = 0;
    float applied_morph_ = 0.0f;
    float* base_points_ = nullptr;
    mesh_c* metamorph_target_ = nullptr; // not owned
    CMatrix34 model_view_matrix_;
    CMatrix3 normal_matrix_ = CMatrix3::Identity();
    CMatrix34 inverse_world_;
    CMatrix3 inverse_rotation_ = CMatrix3::Identity();
    node_list_c<element_c> opaque_;
    node_list_c<element_c> transparent_;
    renderer_c* renderer_;
};

// Turns a pair of texture coordinates in place by `angle` (radians).
void vector2_rotate(float& x, float& y, float angle);

// A surface's texture projection (the model readers' own): writes u and v of three corners from their
// positions.
class uv_projection_c {
public:
    virtual void project(const float* const points[3], float* const u[3], float* const v[3]) const = 0;

protected:
    ~uv_projection_c() = default;
};
void mesh_builder_project_uv(mesh_triangle_c& triangle, const uv_projection_c& projection);
