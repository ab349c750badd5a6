/*
 * Places, colours and describes lights; fog descriptions are written here too. update_transform
 * builds a light's world transform according to its kind. to_view then reads the direction it
 * computed, and set_specular_projection reads the view direction that to_view leaves.
 * set_global_intensity and get_highlight derive the colours the renderer reads.
 */
#include "engine/scene/Light.h"

#include <cmath>

#include "engine/material/Material.h"
#include "engine/scene/Describe.h"

light_c::light_c(const char* name) : named_node_c<light_c>(name) {}

light_c::light_c(const light_c& other)
    : named_node_c<light_c>(other), entity_c(other), intensity(other.intensity), range(other.range),
      cone_angle(other.cone_angle), spot_edge(other.spot_edge), direction(other.direction),
      view_position(other.view_position), view_direction(other.view_direction),
      specular_projection(other.specular_projection), kind(other.kind)
{
    for (int i = 0; i < 3; ++i) {
        color[i] = other.color[i];
        effective_color[i] = other.effective_color[i];
        highlight[i] = other.highlight[i];
    }
    // Envelopes are copied again over the whole light_c block, so those bound to light fields such
    // as color land on the copy's fields.
    copy_envelopes_from(other, &other, this, sizeof(light_c));
}

void light_c::update_transform(entity_c* parent)
{
    if (parent_)
        parent = parent_;

    if (!(kind & (DISTANT | SPOT))) {
        // A point light only moves; a light of no kind is not moved at all.
        if (kind & POINT) {
            // A point light's world matrix is its position followed by the parent's world matrix;
            // rotation and scale play no part.
            world_matrix = CMatrix34::Translation(position);
            if (parent)
                world_matrix *= parent->world_matrix;
            world_position = world_matrix.GetTranslation();
        }
        return;
    }

    CMatrix3 r = rotation.z != 0.0f ? CMatrix3::RotationZ(rotation.z) : CMatrix3::Identity();
    // The aim runs from the light's own position to the target's world position, which must
    // already be current for this frame. For example, d = (0, 1, 1) gives RotationX(-45 degrees)
    // and a heading of 0.
    if (target_) {
        const CVector3 d = target_->world_position - position;
        r *= CMatrix3::RotationX(-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
        r *= CMatrix3::RotationY(std::atan2(d.x, d.z));
    } else {
        // Without a target, rotation.y turns about X and rotation.x about Y, applied after the
        // bank.
        if (rotation.y != 0.0f)
            r *= CMatrix3::RotationX(rotation.y);
        if (rotation.x != 0.0f)
            r *= CMatrix3::RotationY(rotation.x);
    }

    CMatrix34 t = CMatrix34::Translation(position);
    if (parent) {
        t *= parent->world_matrix;
        r *= parent->rotation_matrix;
    }
    world_position = t.GetTranslation();
    direction = r.RotateVector(CVector3(0.0f, 0.0f, 1.0f));
    rotation_matrix = r;
    world_matrix = to_matrix34(r) * t;
}

void light_c::set_global_intensity(float g)
{
    // Example: colour (1, 0.5, 0), intensity 2 and g 0.5 give (1, 0.5, 0).
    for (int i = 0; i < 3; ++i)
        effective_color[i] = color[i] * intensity * g;
}

void light_c::to_view(const CMatrix34& matrix, const CMatrix3& rot)
{
    view_position = matrix.TransformPoint(world_position);
    if (kind & (DISTANT | SPOT))
        view_direction = rot.RotateVector(direction);
}

bool light_c::casts_specular_map() const
{
    return (kind & (DISTANT | SPOT)) && (kind & AFFECTS_SPECULAR) && !(kind & NO_SPECULAR_MAP);
}

void light_c::get_highlight(const material_c& material, float dissolve)
{
    // Example: dissolve 0.25 and specularity 0.8 give f = 0.6; COLOR_HIGHLIGHTS also tints each
    // channel by the material colour.
    const float f = (1.0f - dissolve) * material.specularity;
    for (int i = 0; i < 3; ++i) {
        highlight[i] = f * effective_color[i];
        if (material.flags & material_c::COLOR_HIGHLIGHTS)
            highlight[i] *= material.color[i];
    }
}

void light_c::set_specular_projection(const CMatrix3& m)
{
    // The half-way vector between the light and the viewing axis.
    const CVector3 h = view_direction + CVector3(0.0f, 0.0f, 1.0f);
    // Rotates by the half-way vector's heading and pitch, then maps x and y from -1..1 to 0..1
    // with y flipped and z dropped: y = 1 becomes 0.
    CMatrix34 p = to_matrix34(m);
    p *= CMatrix34::RotationY(-std::atan2(h.x, h.z));
    p *= CMatrix34::RotationX(std::atan2(h.y, std::sqrt(h.x * h.x + h.z * h.z)));
    p *= CMatrix34::Scaling(CVector3(0.5f, -0.5f, 0.0f));
    p *= CMatrix34::Translation(CVector3(0.5f, 0.5f, 0.0f));
    specular_projection = p;
}

void light_c::describe(std::ostream& os) const
{
    os << "LIGHT \"" << get_name() << "\" (" << get_memory_size() / 1024 << " KB)\n";
    // A type line is written only when exactly one kind bit is set; no bit or several bits print
    // none.
    switch (kind & (DISTANT | POINT | SPOT)) {
    case DISTANT: os << "Distant\n"; break;
    case POINT: os << "Point\n"; break;
    case SPOT: os << "Spot\n"; break;
    default: break;
    }
    os << "Color: ";
    describe::write_hex_color(os, color);
    os << "\nIntensity: " << intensity << "\n";
    describe_entity(os);
    if ((kind & (DISTANT | POINT | SPOT)) == SPOT) {
        os << "Cone Angle: ";
        describe::write_degrees(os, cone_angle);
        os << "\n";
    }
}

void fog_c::describe(std::ostream& os) const
{
    os << "FOG\n";
    // Nonzero heights select the height range; otherwise the distance range is written.
    const bool volumetric = is_volumetric();
    if (volumetric)
        os << "Volumetric\n";
    os << "Color: ";
    describe::write_hex_color(os, color);
    os << "\n";
    if (volumetric)
        os << "Minimum Height: " << min_height << "\nMaximum Height: " << max_height << "\n";
    else
        os << "Minimum Distance: " << min_distance << "\nMaximum Distance: " << max_distance << "\n";
    os << "Minimum Amount: " << min_amount << "\nMaximum Amount: " << max_amount << "\n";
}
