/*
 * Maps scene time into an entity's own range, evaluates its envelopes, builds its world matrices
 * and writes its description lines. A frame first calls set_time, so that the animated fields hold
 * their values, then update_transform, which builds world_matrix, rotation_matrix and
 * world_position from those fields and from the parent's already computed matrices. A parent must
 * therefore be updated before its children.
 */
#include "engine/scene/Entity.h"

#include <cmath>

#include "engine/scene/Describe.h"

entity_c::entity_c(const entity_c& other)
    : bearings_c(other), time_offset(other.time_offset), start_time(other.start_time), end_time(other.end_time),
      looping(other.looping), pivot_position(other.pivot_position), has_pivot_position(other.has_pivot_position),
      pivot_rotation(other.pivot_rotation), has_pivot_rotation(other.has_pivot_rotation),
      world_position(other.world_position), world_matrix(other.world_matrix), rotation_matrix(other.rotation_matrix),
      parent_(other.parent_), target_(other.target_), local_time_(other.local_time_)
{
    // Envelopes are copied separately so that each one is re-bound: a target inside the other
    // entity's sizeof(entity_c) block moves to the same offset in this one.
    envelopes_.copy_from(other.envelopes_, &other, this, sizeof(entity_c));
}

void entity_c::copy_envelopes_from(const entity_c& other, const void* from, void* to, std::size_t size)
{
    envelopes_.copy_from(other.envelopes_, from, to, size);
}

void entity_c::add_envelope(envelope_c* envelope, float* field)
{
    if (envelope == nullptr)
        return;
    // The envelope is bound before it is appended; a null envelope is ignored and not taken over.
    envelope->bind(field);
    envelopes_.append(envelope);
}

float entity_c::set_time(float t)
{
    float local;
    // An empty or inverted range pins the local time to start_time.
    if (end_time <= start_time) {
        local = start_time;
    } else {
        // Example: offset 2, start 0, end 10 and t 15 give local 13; looping wraps this to
        // fmod(13, 10) + 0 = 3, otherwise it clamps to 10. Times before the start clamp to
        // start_time.
        local = t - time_offset + start_time;
        if (local <= end_time) {
            if (local < start_time)
                local = start_time;
        } else if (looping) {
            local = std::fmod(local - start_time, end_time - start_time) + start_time;
        } else {
            local = end_time;
        }
    }
    envelopes_.evaluate(local);
    local_time_ = local;
    return local;
}

void entity_c::update_transform(entity_c* parent)
{
    // An own parent set through set_parent_id overrides the one the caller passes.
    if (parent_)
        parent = parent_;

    // World = scale (after a shift by minus the pivot), then rotation, then T = translation by the
    // position followed by the parent's world matrix. Products with an identity factor are skipped:
    // most entities are neither turned nor parented, and this runs for every member every frame.
    CMatrix34 w = CMatrix34::Scaling(scale);
    // The shift is scaled too: pivot (1, 0, 0) with scale 2 translates by (-2, 0, 0), which gives
    // (p - pivot) x scale.
    if (has_pivot_position)
        w.SetTranslation(
            CVector3(-pivot_position.x * scale.x, -pivot_position.y * scale.y, -pivot_position.z * scale.z));

    const bool turned = rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f;
    CMatrix3 r = CMatrix3::Identity();
    if (turned) {
        r = matrix_from_angles(rotation);
        w *= to_matrix34(r);
    }

    if (parent) {
        CMatrix34 t = parent->world_matrix;
        // The position goes through the parent's full world matrix, so the parent's scale and
        // rotation also move the offset.
        t.SetTranslation(parent->world_matrix.TransformPoint(position));
        rotation_matrix = turned ? r * parent->rotation_matrix : parent->rotation_matrix;
        world_position = t.GetTranslation();
        world_matrix = w * t;
    } else {
        rotation_matrix = r;
        world_position = position;
        // Without a parent, the position is added to the pivot shift already held in w.
        w.SetTranslation(w.GetTranslation() + position);
        world_matrix = w;
    }
}

void entity_c::set_time_range(float offset, float start, float end, bool loop)
{
    time_offset = offset;
    start_time = start;
    end_time = end;
    looping = loop;
}

void entity_c::set_pivot_position(const CVector3& v)
{
    pivot_position = v;
    // The flag is set only for a nonzero vector; update_transform and describe then skip the
    // pivot.
    has_pivot_position = v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

void entity_c::set_rotation_pivot(const CVector3& v)
{
    pivot_rotation = v;
    has_pivot_rotation = v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

std::size_t entity_c::entity_memory_size() const { return sizeof(entity_c) + envelopes_.get_memory_size(); }

void entity_c::describe_entity(std::ostream& os) const
{
    if (envelopes_.count() > 0)
        os << "Envelopes: " << envelopes_.count() << "\n";
    os << "Time Offset: " << time_offset << " s\nStart Time: " << start_time << " s\nEnd Time: ";
    // FLT_MAX, the open-ended default, is written as INF.
    if (end_time == FLT_MAX)
        os << "INF";
    else
        os << end_time;
    os << " s\n";
    if (looping)
        os << "Looping\n";
    os << "Position: " << position.x << ", " << position.y << ", " << position.z << "\nRotation: ";
    describe::write_degrees(os, rotation.x);
    os << ", ";
    describe::write_degrees(os, rotation.y);
    os << ", ";
    describe::write_degrees(os, rotation.z);
    os << "\n";
    // Scale is written only when a component differs from 1 by at least FLT_EPSILON.
    if (std::fabs(scale.x - 1.0f) >= FLT_EPSILON || std::fabs(scale.y - 1.0f) >= FLT_EPSILON ||
        std::fabs(scale.z - 1.0f) >= FLT_EPSILON)
        os << "Scale: " << scale.x << " " << scale.y << " " << scale.z << "\n";
    if (has_pivot_position)
        os << "Pivot Position: " << pivot_position.x << ", " << pivot_position.y << ", " << pivot_position.z << "\n";
    if (has_pivot_rotation) {
        os << "Pivot Rotation: ";
        describe::write_degrees(os, pivot_rotation.x);
        os << ", ";
        describe::write_degrees(os, pivot_rotation.y);
        os << ", ";
        describe::write_degrees(os, pivot_rotation.z);
        os << "\n";
    }
}
