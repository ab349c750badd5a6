/*
 * Computes a camera's view from its position and either a target it faces or its own rotation
 * angles, placing it through a parent when it has one, and derives projection scales from the
 * viewport and zoom. update_transform fills view_matrix and the world matrices, and set_projection
 * fills the scales. get_view_matrix combines them into clip_matrix, so that matrix reflects the
 * other two only after they have run.
 */
#include "engine/scene/Camera.h"

#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/scene/Describe.h"

camera_c::camera_c(const char* name) : named_node_c<camera_c>(name) {}

camera_c::camera_c(const camera_c& other)
    : named_node_c<camera_c>(other), entity_c(other), zoom(other.zoom), frame_aspect(other.frame_aspect),
      view_matrix(other.view_matrix), view_rotation(other.view_rotation), projection_scale_x(other.projection_scale_x),
      projection_scale_y(other.projection_scale_y), clip_matrix(other.clip_matrix), eye_point(other.eye_point)
{
    copy_envelopes_from(other, &other, this, sizeof(camera_c));
}

// The angle is in radians, as std::tan takes: a field of π/2 gives zoom 1/tan(π/4) = 1.
void camera_c::set_fov(float angle) { zoom = 1.0f / std::tan(angle * 0.5f); }

void camera_c::update_transform(entity_c* parent)
{
    // The camera's own parent_ takes precedence over the parent passed in.
    if (parent_)
        parent = parent_;

    if (parent) {
        world_position = parent->world_matrix.TransformPoint(position);
        parent->world_matrix.Inverse(view_matrix);
        view_matrix *= CMatrix34::Translation(-position);
        parent->rotation_matrix.Inverse(view_rotation);
    } else {
        world_position = position;
        view_matrix = CMatrix34::Translation(-position);
        view_rotation = CMatrix3::Identity();
    }

    if (target_) {
        const CVector3 d = target_->world_position - position;
        // Heading and pitch come from the direction to the target: d = (1, 0, 0) gives h =
        // -atan2(1, 0) = -π/2 and p = 0.
        const float h = -std::atan2(d.x, d.z);
        const float p = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
        // Zero angles are skipped, leaving view_rotation unchanged.
        if (h != 0.0f)
            view_rotation *= CMatrix3::RotationY(h);
        if (p != 0.0f)
            view_rotation *= CMatrix3::RotationX(p);
    } else {
        if (rotation.x != 0.0f)
            view_rotation *= CMatrix3::RotationY(-rotation.x);
        if (rotation.y != 0.0f)
            view_rotation *= CMatrix3::RotationX(-rotation.y);
    }
    // Roll from rotation.z applies whether or not there is a target.
    if (rotation.z != 0.0f)
        view_rotation *= CMatrix3::RotationZ(-rotation.z);

    view_matrix *= to_matrix34(view_rotation);

    // The camera can parent other entities: its world matrices are the inverse of the view.
    view_matrix.Inverse(world_matrix);
    view_rotation.Inverse(rotation_matrix);
}

void camera_c::set_projection(renderer_c* renderer)
{
    float w = 1.0f, h = 1.0f, a = 1.0f;
    if (renderer) {
        w = renderer->get_half_viewport_width();
        h = renderer->get_half_viewport_height();
        a = renderer->get_pixel_aspect();
    }
    // A viewport of no size has no shape: take it as square rather than dividing by zero.
    const float ratio = (w > 0.0f && h > 0.0f) ? w / h : 1.0f;
    // A camera with a frame of its own stretches that frame over the whole viewport.
    projection_scale_x = frame_aspect > 0.0f ? frame_aspect / zoom : ratio * a / zoom;
    projection_scale_y = 1.0f / zoom;
}

const CMatrix34& camera_c::get_view_matrix()
{
    // clip_matrix keeps the result of the latest call, and aggregate_c::prepare_frame reads that
    // field directly.
    clip_matrix =
        view_matrix * CMatrix34::Scaling(CVector3(1.0f / projection_scale_x, 1.0f / projection_scale_y, 1.0f));
    return clip_matrix;
}

void camera_c::describe(std::ostream& os) const
{
    // The size is shown in whole kilobytes, rounded down by integer division.
    os << "CAMERA \"" << get_name() << "\" (" << get_memory_size() / 1024 << " KB)\nZoom: " << zoom << "\n";
    describe_entity(os);
}
