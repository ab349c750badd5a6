// An object's box, radius and collision volume: measured from its shape and placed where it stands.

#include "world/objects/Object.h"

#include <cfloat>

#include "base/errors/ErrorLog.h"
#include "engine/objects/GeomObject.h"
#include "engine/render/Bounds.h"
#include "world/volume/BoundingVolume.h"

float rts_object_c::box_radius() const
{
    if (!bounding_box_)
        return radius;
    // The sphere about the origin that holds the box, stretched as the shape is (a beam's length).
    CVector3 reach = (bounding_box_->minimum + bounding_box_->maximum) * 0.5f;
    CVector3 extent = bounding_box_->maximum - bounding_box_->minimum;
    reach.z *= length_scale_;
    extent.z *= length_scale_;
    const float r = reach.Length() + extent.Length() * 0.5f;
    return r < FLT_MAX ? r * get_scale() * height_factor : 0.0f;
}

void rts_object_c::measure_radius()
{
    if (bounding_box_)
        radius = box_radius();
}

void rts_object_c::refresh_box()
{
    if (shape == nullptr)
        return;
    bounds_c measured;
    if (shape->add_bounds(&measured, true))
        *bounding_box_ = measured;
}

void rts_object_c::measure_shape(const char* file_name)
{
    bounds_c measured;
    if (shape == nullptr || !shape->add_world_bounds(&measured, CMatrix34(), true)) {
        ErrorLog::Warning("RTS", file_name, "Could not measure!");
        return;
    }
    set_bounding_box(measured);
}

void rts_object_c::set_bounding_box(const bounds_c& box)
{
    if (!bounding_box_)
        bounding_box_ = std::make_unique<bounds_c>();
    *bounding_box_ = box;
    radius = 0.0f;
    volume_ = std::make_unique<rts_bounding_volume_c>(*bounding_box_, this);
}

namespace {

// Every node of the measurement placed by the same matrix (the parts' boxes are in the shape's space).
void place_measurement(bounds_c& node, const CMatrix34& matrix)
{
    node.matrix = matrix;
    for (int32_t i = 0; i < node.get_child_count(); ++i)
        place_measurement(node.get_child(i), matrix);
}

} // namespace

void rts_object_c::refresh_volume()
{
    if (!volume_ || !bounding_box_)
        return;
    if (!volume_measurement_)
        volume_measurement_ = std::make_unique<bounds_c>();
    *volume_measurement_ = *bounding_box_; // keeps its storage once grown
    // The shape's placement: scale, then rotation, then the position (as the scene node is placed).
    const float s = get_scale();
    CMatrix34 world = CMatrix34::Scaling(CVector3(s, s, s * height_factor * length_scale_));
    if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f)
        world *= to_matrix34(matrix_from_angles(rotation));
    world.SetTranslation(position);
    place_measurement(*volume_measurement_, world);
    volume_->update(*volume_measurement_);
}
