#pragma once
// entity_c: the positioned, animated part shared by every object, camera and light of the scene
// graph: where it stands, how it is turned and scaled, which part of the scene's time it lives in,
// which envelopes animate its fields, and the matrices computed from all of that each frame.
//
// Angles are radians: rotation = (heading about Y, pitch about X, bank about Z), applied bank, then
// pitch, then heading. Vectors are rows: a point p maps to p x R + t.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "base/math/Angles.h"
#include "base/math/Matrix3.h"
#include "base/math/Matrix34.h"
#include "base/math/Vector3.h"
#include "engine/anim/Envelope.h"

class aggregate_c;

// The transform values of an entity: position, rotation and scale, nine floats in this order.
class bearings_c {
public:
    CVector3 position{0.0f, 0.0f, 0.0f};
    CVector3 rotation{0.0f, 0.0f, 0.0f}; // heading, pitch, bank (radians)
    CVector3 scale{1.0f, 1.0f, 1.0f};
};

class entity_c : public bearings_c {
public:
    entity_c() = default;
    // Copies every field; each envelope is copied and bound to the same field of the copy. Parent and
    // target are copied as they are (an aggregate's copy points them at its own members).
    entity_c(const entity_c& other);
    entity_c& operator=(const entity_c&) = delete;
    virtual ~entity_c() = default;

    // Slot 0: stores the target (cameras and lights aim at it).
    virtual void set_target(entity_c* target) { target_ = target; }
    // Slot 1: evaluates the time range and the envelopes at time t; answers the local time.
    virtual float set_time(float t);
    // Slot 2: rebuilds the world matrices; the own parent when set, else `parent`.
    virtual void update_transform(entity_c* parent);

    void set_time_range(float offset, float start, float end, bool looping);
    void set_pivot_position(const CVector3& v);
    void set_rotation_pivot(const CVector3& v);
    void set_parent_id(entity_c* parent) { parent_ = parent; }

    entity_c* get_parent() const { return parent_; }
    entity_c* get_target() const { return target_; }
    // The aggregate whose member the entity is; null while it is none's (a copy is none's).
    const aggregate_c* get_owner() const { return owner_; }
    // The envelope list; appended envelopes are owned by the entity and bound to one of its fields.
    envelope_list_c& envelopes() { return envelopes_; }
    const envelope_list_c& envelopes() const { return envelopes_; }
    // Binds an envelope to a field of this entity (a float inside it) and takes ownership.
    void add_envelope(envelope_c* envelope, float* field);

    // The local time of the last set_time.
    float get_local_time() const { return local_time_; }

    // The entity's own size plus its envelopes.
    std::size_t entity_memory_size() const;
    // The entity lines of every description.
    void describe_entity(std::ostream& os) const;

    float time_offset = 0.0f;
    float start_time = 0.0f;
    float end_time = FLT_MAX; // FLT_MAX: open-ended
    bool looping = true;

    CVector3 pivot_position{};
    bool has_pivot_position = false;
    CVector3 pivot_rotation{};
    bool has_pivot_rotation = false;

    CVector3 world_position{};
    CMatrix34 world_matrix;                          // scale, pivot, rotation and position, times the parent's
    CMatrix3 rotation_matrix = CMatrix3::Identity(); // rotation only, times the parent's

protected:
    // For derived classes whose envelopes may drive their own fields (a light's colour): copies the
    // other's envelopes again, re-binding targets inside the block [from, from + size) of the other
    // object to the same offsets of [to, to + size).
    void copy_envelopes_from(const entity_c& other, const void* from, void* to, std::size_t size);

    entity_c* parent_ = nullptr;
    entity_c* target_ = nullptr;
    envelope_list_c envelopes_;
    float local_time_ = 0.0f;

private:
    friend class aggregate_c;
    const aggregate_c* owner_ = nullptr; // set and cleared by the aggregate that takes it in and lets it go
    uint32_t table_index_ = 0;           // its place in the owner's entity table
};

// Sets all three components to one value (a uniform scale).
inline void vector3_set(CVector3& v, float value) { v.set(value, value, value); }
