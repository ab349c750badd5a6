/*
 * Keeps a flat array of point positions, three floats a point, that every element's vertex records
 * point into, with the elements filed in an opaque and a transparent list by their material. A
 * mesh is built by alloc_points, then add_element for each element, and each of those calls
 * recomputes the box over every point. Each frame, update_transform first blends the points toward
 * the metamorph target. prepare_frame then culls the box, puts the eye into mesh space, stamps
 * facing triangles with a fresh engine-wide frame number, lights them and enters the mesh in the
 * object table. The draw calls and draw_bounds then use the model-view matrix prepare_frame
 * stored, and ray tests go through the elements' facing lists from that same pass.
 */
#include "engine/mesh/Mesh.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/mesh/MeshElement.h"
#include "engine/mesh/ZeroedArray.h"
#include "engine/objects/ObjectReaders.h"
#include "engine/render/Bounds.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Describe.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDrawing.h"

namespace {

// One counter for every mesh: the stamp that tells a vertex it was used by a facing triangle in
// this frame.
uint32_t g_frame_number = 0;

} // namespace

uint32_t mesh_c::current_frame_number() { return g_frame_number; }

mesh_c::mesh_c(const char* name, renderer_c* renderer) : geom_object_c(name), renderer_(renderer)
{
    // A new mesh starts with the header's default flags; its points and elements come later from
    // alloc_points and add_element.
    flags = kDefaultFlags;
}

mesh_c::mesh_c(const mesh_c& other)
    : geom_object_c(other), box_(other.box_), model_view_matrix_(other.model_view_matrix_),
      normal_matrix_(other.normal_matrix_), inverse_world_(other.inverse_world_),
      inverse_rotation_(other.inverse_rotation_), renderer_(other.renderer_)
{
    local_time_ = other.local_time_;
    point_count_ = other.point_count_;
    // The copy owns its own point array; each element clone gets both arrays so its vertex
    // pointers keep their offset, e.g. a vertex at other.points_ + 9 ends up at points_ + 9.
    points_ = alloc_zeroed<float>(point_count_ * 3, get_name());
    if (points_ && other.points_)
        std::memcpy(points_, other.points_, sizeof(float) * 3 * point_count_);
    // An element whose clone answers null is left out of the copy; the base element reports a
    // fatal error and answers null.
    for (const element_c* e = other.opaque_.head(); e; e = e->next)
        if (element_c* copy = e->clone(points_, other.points_))
            opaque_.append(copy);
    for (const element_c* e = other.transparent_.head(); e; e = e->next)
        if (element_c* copy = e->clone(points_, other.points_))
            transparent_.append(copy);
}

mesh_c::~mesh_c()
{
    // The elements point into the point array: they go first.
    opaque_.clear();
    transparent_.clear();
    std::free(base_points_);
    std::free(points_);
}

float* mesh_c::alloc_points(uint32_t count)
{
    // Freeing the old array leaves any element already added pointing into freed memory, so points
    // are allocated before elements are built on them.
    std::free(points_);
    point_count_ = count;
    points_ = alloc_zeroed<float>(count * 3u, get_name());
    return points_;
}

void mesh_c::add_element(element_c* element)
{
    if (element == nullptr)
        return;
    // Merging first shrinks the vertex array the later steps walk; corners are reordered only for
    // flat-shaded elements, whose single lighting sample depends on corner order.
    element->merge_vertices();
    if (!(element->material.flags & material_c::SMOOTHING))
        element->arrange_corners();
    if (element->material.is_opaque())
        opaque_.append(element);
    else
        transparent_.append(element);
    // The box spans the whole point array, not only this element's points, so adding n elements
    // walks the points n times.
    compute_bounds();
}

void mesh_c::compute_bounds()
{
    // No points gives an empty box, which makes prepare_frame, add_world_bounds and intersect_ray
    // all return early.
    if (points_ == nullptr || point_count_ == 0) {
        box_.set_empty();
        return;
    }
    // Seeded inverted so the first point sets both corners; std::fmin and std::fmax return the
    // other operand when one is NaN, so a NaN coordinate never enters the box.
    CVector3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (uint32_t i = 0; i < point_count_; ++i) {
        const float* p = points_ + 3 * i;
        lo.x = std::fmin(lo.x, p[0]);
        lo.y = std::fmin(lo.y, p[1]);
        lo.z = std::fmin(lo.z, p[2]);
        hi.x = std::fmax(hi.x, p[0]);
        hi.y = std::fmax(hi.y, p[1]);
        hi.z = std::fmax(hi.z, p[2]);
    }
    box_.set(lo, hi);
}

float mesh_c::get_morph_amount() const
{
    float m;
    // The float is copied bit for bit in and out of the user word, so set_morph_amount(0.5f) reads
    // back exactly 0.5f with no numeric conversion.
    std::memcpy(&m, &user_word, sizeof(m));
    return m;
}

void mesh_c::set_morph_amount(float m) { std::memcpy(&user_word, &m, sizeof(m)); }

void mesh_c::clear_metamorph()
{
    std::free(base_points_);
    base_points_ = nullptr;
    metamorph_target_ = nullptr;
    applied_morph_ = 0.0f;
}

void mesh_c::set_target(entity_c* target)
{
    // A null target clears the metamorph (the scene graph clears targets of members it removes or
    // copies without one): the points stay where the last blend left them.
    if (target == nullptr) {
        clear_metamorph();
        geom_object_c::set_target(nullptr);
        return;
    }
    // A target that is not a mesh, has a different point count or lacks points is a fatal error
    // and returns before clear_metamorph, so a previous metamorph stays in force.
    mesh_c* mesh = dynamic_cast<mesh_c*>(target);
    if (mesh == nullptr || mesh->point_count_ != point_count_ || mesh->points_ == nullptr || points_ == nullptr) {
        ErrorLog::Fatal("Q5K", get_name(), "Inconsistent metamorph target!");
        return;
    }
    clear_metamorph();
    // The current points, not those first loaded, become the base that every later blend starts
    // from.
    base_points_ = alloc_zeroed<float>(point_count_ * 3, get_name());
    if (base_points_)
        std::memcpy(base_points_, points_, sizeof(float) * 3 * point_count_);
    metamorph_target_ = mesh;
    // With the applied amount at 0 the points equal the base, so a morph amount of 0 needs no
    // blend.
    applied_morph_ = 0.0f;
    geom_object_c::set_target(target);
}

float mesh_c::set_time(float t) { return geom_object_c::set_time(t); }

void mesh_c::update_transform(entity_c* parent)
{
    geom_object_c::update_transform(parent);
    if (metamorph_target_ == nullptr || base_points_ == nullptr)
        return;
    const float m = get_morph_amount();
    // Blending only runs when the amount differs from the last one applied; the comparison is
    // exact, so any change at all reblends.
    if (m == applied_morph_)
        return;
    // The target's count is checked again here because the target may have been rebuilt since
    // set_target.
    const float* target = metamorph_target_->points_;
    if (target == nullptr || metamorph_target_->point_count_ != point_count_)
        return;
    const float keep = 1.0f - m;
    // Linear blend per coordinate: at m = 0.25 a base of 4 and a target of 8 give 4 × 0.75 + 8 ×
    // 0.25 = 5.
    for (uint32_t i = 0; i < point_count_ * 3; ++i)
        points_[i] = base_points_[i] * keep + target[i] * m;
    // Normals and box follow the new points only while the mesh is shown.
    if (flags & OBJECT_SHOWN) {
        for (element_c* e = opaque_.head(); e; e = e->next)
            e->compute_vertex_normals();
        for (element_c* e = transparent_.head(); e; e = e->next)
            e->compute_vertex_normals();
        compute_bounds();
    }
    applied_morph_ = m;
}

void mesh_c::set_point_size(float size)
{
    for (element_c* e = opaque_.head(); e; e = e->next)
        e->material.point_size = size;
    for (element_c* e = transparent_.head(); e; e = e->next)
        e->material.point_size = size;
}

// Any dissolve moves the mesh out of the opaque pass: dissolve 0.3 with only opaque elements gives
// is_opaque false and is_transparent true, and draw_transparent then draws those opaque elements.
bool mesh_c::is_opaque() const { return effective_dissolve <= 0.0f && !opaque_.empty(); }

bool mesh_c::is_transparent() const { return (effective_dissolve > 0.0f && !opaque_.empty()) || !transparent_.empty(); }

bool mesh_c::add_world_bounds(bounds_c* record, const CMatrix34& matrix, bool)
{
    if (box_.is_empty())
        return false;
    if (record) {
        // Transforms a copy so the mesh's own box is untouched; the record is only widened, so the
        // caller seeds it, and a null record just reports whether the box has extent.
        box_c b = box_;
        b.transform(matrix);
        const CVector3 lo = b.get_min_corner(), hi = b.get_max_corner();
        record->minimum.set(std::fmin(record->minimum.x, lo.x), std::fmin(record->minimum.y, lo.y),
                            std::fmin(record->minimum.z, lo.z));
        record->maximum.set(std::fmax(record->maximum.x, hi.x), std::fmax(record->maximum.y, hi.y),
                            std::fmax(record->maximum.z, hi.z));
    }
    return true;
}

bool mesh_c::add_bounds(bounds_c* record, bool with_children)
{
    // The same merge with a default-constructed matrix; with_children only passes through, as
    // add_world_bounds ignores it.
    return add_world_bounds(record, CMatrix34(), with_children);
}

bool mesh_c::prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                           uint32_t known_inside)
{
    // The dissolve is brought up to date before any early return, so is_opaque and is_transparent
    // see the current value even for a culled mesh.
    update_dissolve(global_dissolve);
    if (!(flags & OBJECT_SHOWN) || effective_dissolve >= 1.0f || camera == nullptr || box_.is_empty())
        return false;

    // The renderer draws in the camera's clip space (the view scaled by the projection, depth kept),
    // where the view-volume test also runs; normals only turn with the view.
    model_view_matrix_ = world_matrix * camera->clip_matrix;
    normal_matrix_ = rotation_matrix * camera->view_rotation;
    box_.transform(model_view_matrix_);
    const float near_plane = scene ? scene->near_clip_plane : 0.0f;
    const float far_plane = scene ? scene->far_clip_plane : 0.0f;
    // Without a scene both clip planes are 0; known_inside is passed on to the box test.
    if (box_.classify(known_inside, near_plane, far_plane) == CLIP_OUTSIDE)
        return false;

    // The inverses bring the eye, and later the lights, into mesh space, so facing tests and
    // lighting work on the untransformed points.
    world_matrix.Inverse(inverse_world_);
    rotation_matrix.Inverse(inverse_rotation_);
    camera->set_eye_point(inverse_world_);

    // The counter is shared by every mesh and incremented before use, so each prepared mesh stamps
    // its facing corners with a number no earlier pass used.
    const uint32_t frame = ++g_frame_number;
    uint32_t facing = 0;
    for (element_c* e = opaque_.head(); e; e = e->next)
        facing += e->count_facing(*camera, frame);
    for (element_c* e = transparent_.head(); e; e = e->next)
        facing += e->count_facing(*camera, frame);
    // A mesh whose elements report no facing primitive is not entered in the table; a double-sided
    // triangle element reports all its triangles.
    if (facing == 0)
        return false;

    for (element_c* e = opaque_.head(); e; e = e->next)
        e->material.set_time(local_time_);
    for (element_c* e = transparent_.head(); e; e = e->next)
        e->material.set_time(local_time_);

    // The lit colours are made anew for each frame drawn; a frame not drawn needs none.
    if ((flags & OBJECT_SHADING) && scene && scenes_drawing()) {
        // The lights receive this mesh's inverse matrices before light_vertex compares their view
        // positions with the mesh's own points.
        scene->lights_to_view(inverse_world_, inverse_rotation_);
        for (element_c* e = opaque_.head(); e; e = e->next)
            e->light_vertices(*scene, *camera, frame, effective_dissolve);
        for (element_c* e = transparent_.head(); e; e = e->next)
            e->light_vertices(*scene, *camera, frame, effective_dissolve);
    }

    table.add(this);
    return true;
}

float mesh_c::intersect_ray(const float* ray, bool detail)
{
    // The negated test also rejects a NaN dissolve; a miss is FLT_MAX throughout.
    if (!(flags & OBJECT_SEEN_BY_RAYS) || !(effective_dissolve < 1.0f) || box_.is_empty())
        return FLT_MAX;
    // Recomputed here because prepare_frame returns before computing it when the mesh is culled.
    world_matrix.Inverse(inverse_world_);
    // The direction goes through the whole inverse (its scale too, not only its turn): a scaled object
    // is then hit where it is drawn, and distances along the local ray stay those along the world ray.
    const CVector3 origin = inverse_world_.TransformPoint(CVector3(ray[0], ray[1], ray[2]));
    const CVector3 direction = inverse_world_.RotateVector(CVector3(ray[3], ray[4], ray[5]));
    if (box_.ray_distance(origin, direction) == FLT_MAX)
        return FLT_MAX;
    // The ray is six floats, origin then direction; the box test above throws out rays that miss
    // the whole mesh, and the nearest element hit wins.
    float best = FLT_MAX;
    for (const element_c* e = opaque_.head(); e; e = e->next)
        best = std::fmin(best, e->intersect_ray(origin, direction));
    // Transparent elements are hit only when detail is asked for.
    if (detail)
        for (const element_c* e = transparent_.head(); e; e = e->next)
            best = std::fmin(best, e->intersect_ray(origin, direction));
    return best;
}

void mesh_c::draw_opaque()
{
    if (renderer_ == nullptr)
        return;
    renderer_->begin_object(this);
    for (element_c* e = opaque_.head(); e; e = e->next)
        e->draw(false);
    renderer_->end_object();
}

void mesh_c::draw_transparent()
{
    if (renderer_ == nullptr)
        return;
    renderer_->begin_object(this);
    // Dissolving opaque elements are drawn here in the second pass, matching is_transparent.
    if (effective_dissolve > 0.0f)
        for (element_c* e = opaque_.head(); e; e = e->next)
            e->draw(true);
    for (element_c* e = transparent_.head(); e; e = e->next)
        e->draw(true);
    renderer_->end_object();
}

void mesh_c::draw_bounds(const float* colour)
{
    // Drawn with the model-view matrix of the last prepare_frame.
    if (renderer_)
        renderer_->draw_box(box_, colour, model_view_matrix_);
}

std::size_t mesh_c::get_memory_size() const
{
    // Adds the mesh's own members beyond the base object, the point array and, during a metamorph,
    // the base copy of equal size.
    std::size_t size = geom_object_c::get_memory_size() + (sizeof(mesh_c) - sizeof(geom_object_c));
    size += sizeof(float) * 3 * point_count_;
    if (base_points_)
        size += sizeof(float) * 3 * point_count_;
    for (const element_c* e = opaque_.head(); e; e = e->next)
        size += e->get_memory_size();
    for (const element_c* e = transparent_.head(); e; e = e->next)
        size += e->get_memory_size();
    return size;
}

int mesh_c::get_primitive_count(int kind) const
{
    int n = 0;
    // Kinds as the elements answer them: 1 points, 2 lines, 3 triangles, and 0 lines and triangles
    // together.
    for (const element_c* e = opaque_.head(); e; e = e->next)
        n += e->get_primitive_count(kind);
    for (const element_c* e = transparent_.head(); e; e = e->next)
        n += e->get_primitive_count(kind);
    return n;
}

int mesh_c::get_visible_primitive_count(int kind) const
{
    int n = 0;
    for (const element_c* e = opaque_.head(); e; e = e->next)
        n += e->get_visible_primitive_count(kind);
    for (const element_c* e = transparent_.head(); e; e = e->next)
        n += e->get_visible_primitive_count(kind);
    return n;
}

void mesh_c::describe(std::ostream& os) const
{
    describe::write_heading(os, "MESH", get_name(), get_memory_size());
    describe_entity(os);
    box_.describe(os);
    // Faces sum the three kinds one by one, since kind 0 leaves points out.
    const int p = get_primitive_count(1), l = get_primitive_count(2), t = get_primitive_count(3);
    os << "Points: " << point_count_ << "\nFaces: " << p + l + t << " (" << p << "+" << l << "+" << t
       << ")\nMaterials: " << opaque_.count() + transparent_.count() << "\n";
    for (const element_c* e = opaque_.head(); e; e = e->next) {
        os << "\n";
        e->describe(os);
    }
    for (const element_c* e = transparent_.head(); e; e = e->next) {
        os << "\n";
        e->describe(os);
    }
}

CMatrix34 reflection_map_matrix(const CMatrix3& rotation, float seam_angle)
{
    // Maps x and y in [-1, 1] to [0, 1] with y flipped and z dropped: a normal turned to (1, 0, 0)
    // lands at (1, 0.5).
    CMatrix34 offset = CMatrix34::Scaling(CVector3(0.5f, -0.5f, 0.0f));
    offset.SetTranslation(CVector3(0.5f, 0.5f, 0.0f));
    // Row vectors: the normal is turned by the rotation first, then about Y, then mapped.
    return to_matrix34(rotation) * CMatrix34::RotationY(seam_angle) * offset;
}

void mesh_c::get_reflection_matrix(CMatrix34& out, float seam_angle, bool world_coordinates) const
{
    // World coordinates use the object's world rotation; otherwise the normal matrix of the last
    // prepare_frame is used.
    out = reflection_map_matrix(world_coordinates ? rotation_matrix : normal_matrix_, seam_angle);
}

geom_object_c* mesh_c::load(const char* name, const CMemoryFile& file, int mesh_options, bool filtering,
                            bool mipmapping, int specular_map_size, renderer_c* renderer)
{
    const object_load_args_c args{name,       file.GetName().c_str(), mesh_options, filtering,
                                  mipmapping, specular_map_size,      renderer};
    // The first registered reader that answers an object wins; an unregistered slot is skipped,
    // and null means no reader took the file.
    for (object_reader_slot_e slot : {OBJECT_READER_LWO2, OBJECT_READER_LWOB})
        if (object_reader_fn reader = engine_readers::object_reader(slot))
            if (geom_object_c* object = reader(file, args))
                return object;
    return nullptr;
}

void vector2_rotate(float& x, float& y, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Both new values come from the old pair, hence the temporaries; at angle π/2, (1, 0) becomes
    // (0, 1).
    const float nx = x * c - y * s;
    const float ny = y * c + x * s;
    x = nx;
    y = ny;
}

void mesh_builder_project_uv(mesh_triangle_c& triangle, const uv_projection_c& projection)
{
    const float* points[3];
    float* u[3];
    float* v[3];
    for (int i = 0; i < 3; ++i) {
        // A triangle with any null corner gets no texture coordinates at all; otherwise the
        // corners' fields are handed over as pointers so the projection writes them in place.
        if (triangle.corners[i] == nullptr)
            return;
        points[i] = triangle.corners[i]->point;
        u[i] = &triangle.corners[i]->u;
        v[i] = &triangle.corners[i]->v;
    }
    projection.project(points, u, v);
}
