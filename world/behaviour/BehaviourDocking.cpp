// The behaviour's steering commands and the docking sequence: an object bound for a dock lines up at
// the dock's approach point, turns toward the docking place, reserves the dock, enters and is taken
// aboard. One object at a time holds a dock; the others wait at their approach points.

#include <cfloat>

#include "base/math/Angles.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/environment/WorldSimulation.h"
#include "world/objects/Object.h"

namespace {

R<rts_object_c> empty_owning_handle()
{
    R<rts_object_c> h;
    h.SetOwner(true);
    return h;
}

// An object without a body counts as not moving, so a bodiless dock never sends its docker back to
// state 0.
bool body_moving(const rts_object_c& o) { return o.get_body() != nullptr && o.get_body()->is_moving(); }

// An object without a body counts as already arrived, so a bodiless docker leaves states 0 and 2
// on its first step in each.
bool body_arrived(const rts_object_c& o) { return o.get_body() == nullptr || o.get_body()->has_arrived(); }

} // namespace

// ---- steering

void rts_behaviour_c::steer_to(rts_environment_c* environment, const CVector3& point, const CMatrix3& frame, bool flag)
{
    // Nothing happens without an owner or a body. Turning is freed before the goal is set. The
    // goal is whatever the world's command_object returns for this owner, point, frame and flag;
    // with no environment or world, the raw point is used.
    rts_physical_object_c* body = owner_ != nullptr ? owner_->get_body() : nullptr;
    if (body == nullptr)
        return;
    body->free_turning();
    rts_world_c* world = environment != nullptr ? environment->get_world() : nullptr;
    body->set_goal_point(world != nullptr ? world->command_object(owner_, point, frame, flag) : point);
}

void rts_behaviour_c::stop_at_rest(rts_environment_c* environment)
{
    rts_physical_object_c* body = owner_ != nullptr ? owner_->get_body() : nullptr;
    // An object that has arrived and settled is left alone. Any other object is steered to its own
    // level point with the identity frame.
    if (body == nullptr || (body->has_arrived() && body->is_settled()))
        return;
    steer_to(environment, body->get_level_point(), CMatrix3::Identity(), false);
}

// ---- docking

void rts_behaviour_c::begin_docking(const R<rts_object_c>& dock)
{
    // step_sequence does nothing until a dock is bound here. Binding always restarts the sequence
    // at state 0 with ready_ cleared.
    dock_ = dock;
    mode_ = kDocking;
    docking_state_ = 0;
    ready_ = false;
}

void rts_behaviour_c::abort_docking()
{
    // The upright hold and motion flag are released even when no dock is bound.
    release_upright();
    release_motion_flag();
    if (dock_) {
        rts_behaviour_c* d = dock_->get_behaviour();
        // Only this object's own reservation is given up: another object may hold the dock.
        if (d != nullptr && d->occupant_.Get() == owner_)
            d->set_occupant(R<rts_object_c>());
        dock_ = empty_owning_handle();
    }
}

void rts_behaviour_c::set_occupant(const R<rts_object_c>& occupant)
{
    // docking_flag_ mirrors whether occupant_ holds an object, and is_dock_taken reads the flag
    // rather than the handle.
    if (occupant) {
        docking_flag_ = true;
        occupant_ = occupant;
    } else {
        docking_flag_ = false;
        occupant_ = empty_owning_handle();
    }
}

bool rts_behaviour_c::is_dock_taken() const { return !owner_destroyed() && docking_flag_; }

bool rts_behaviour_c::can_accept() const
{
    // A dock with no owner refuses. So does one that is busy, one whose fill fraction is exactly
    // 1.0, or one that already has an occupant.
    if (owner_ == nullptr || owner_->is_busy() || owner_->get_fill_fraction() == 1.0f)
        return false;
    return !has_occupant();
}

// Casts a ray from the docking place against the direction of docking and takes the far hit on the
// dock's sphere, where the ray leaves it. The point then goes past that exit by 1.5 radii if the
// dock is at rest, or 2.5 if it moves. For example, with radius 10, the place at the centre and a
// unit direction, the exit is at t = 10, so the point lies 25 out (35 while moving). A miss, or an
// exit behind the place, gives the docking place itself.
CVector3 rts_behaviour_c::get_approach_point() const
{
    if (owner_ == nullptr)
        return CVector3();
    const rts_object_c& dock = *owner_;
    const float r = dock.radius;
    const CVector3 p0 = dock.get_docking_place();
    const CVector3 v = -dock.get_docking_direction();
    float t1 = 0.0f;
    float t2 = 0.0f;
    if (rts_math_ray_sphere(p0, v, dock.position, r, t1, t2)) {
        const float t = t1 > t2 ? t1 : t2; // where the ray leaves the sphere
        if (t > 0.0f) {
            const bool at_rest =
                dock.get_body() == nullptr || (dock.get_body()->has_arrived() && dock.get_body()->is_settled());
            return p0 + v * ((at_rest ? r * 1.5f : r * 2.5f) + t);
        }
    }
    return p0;
}

void rts_behaviour_c::step_sequence(rts_environment_c* environment)
{
    if (owner_ == nullptr || !dock_)
        return;
    rts_object_c& dock = *dock_;
    rts_behaviour_c& d = *dock.get_behaviour();
    rts_physical_object_c* body = owner_->get_body();
    const bool maneuverable = owner_->has_class(OBJECT_MANEUVERABLE);
    // States run 0 approach, 1 line up and reserve, 2 enter, 3 aboard. State 3 and any other value
    // do nothing. Steering is reissued on every step until the state changes.
    switch (docking_state_) {
    case 0:
        steer_to(environment, d.get_approach_point(), matrix_from_angles(dock.rotation), false);
        hold_upright(false);
        if (body_arrived(*owner_))
            docking_state_ = 1;
        break;
    case 1:
        // A dock that moves invalidates the approach point, so the sequence goes back to recompute
        // it.
        if (body_moving(dock)) {
            release_upright();
            docking_state_ = 0;
            break;
        }
        if (maneuverable && body != nullptr) {
            CVector3 to_place = dock.get_docking_place() - owner_->position;
            to_place = rts_math_unit(to_place);
            body->turn_to(to_place);
        }
        if (maneuverable) {
            // Only a waiter that is facing its goal and finds the dock free on its own step takes
            // the reservation. Others stay in state 1 and retry on later steps.
            if ((body == nullptr || body->is_facing_goal()) && d.can_accept()) {
                d.set_occupant(R<rts_object_c>(owner_));
                hold_motion_flag(false);
                docking_state_ = 2;
            }
        } else if (d.can_accept()) {
            d.set_occupant(R<rts_object_c>(owner_));
            docking_state_ = 2;
        }
        break;
    case 2:
        // A dock moving during entry cancels this object's reservation and restarts the sequence,
        // so the dock is freed for others.
        if (body_moving(dock)) {
            d.set_occupant(R<rts_object_c>());
            release_motion_flag();
            release_upright();
            docking_state_ = 0;
            break;
        }
        // Unlike the approach in state 0, this steer passes flag true and the identity frame.
        steer_to(environment, dock.get_docking_place(), CMatrix3::Identity(), true);
        if (body_arrived(*owner_)) {
            docking_state_ = 3;
            release_upright();
            release_motion_flag();
            if (owner_->has_class(OBJECT_HARVESTER))
                loading_ = false;
            // The dock takes the owner out of the environment: this state may be reset meanwhile.
            R<rts_object_c> keep_dock = dock_;
            keep_dock->take_aboard(environment, owner_);
        }
        break;
    default: break;
    }
}
