// The goal reservations in one place: the reserved destinations of the world (the goal list), each
// object's reservation (its waypoint) and each group's (its step word). A new goal takes the ordered point
// when it is free, else the first free point of the ring search around it; an object or group that gets
// a new goal gives up its old one first. A unit that stands at rest takes its place as a reservation
// does. The records' members and groups reserve theirs here too.

#include <cmath>
#include <cstring>
#include <vector>

#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/volume/SpatialGrid.h"

namespace {

constexpr float kDiagonal = 0.5773503f;

// The directions of the ring search, in the order they are tried.
const CVector3 kRingDirections[rts_simulation_world_c::kGoalDirections] = {
    {0, 0, -1},
    {-1, 0, 0},
    {1, 0, 0},
    {0, 1, 0},
    {0, -1, 0},
    {0, 0, 1},
    {kDiagonal, kDiagonal, -kDiagonal},
    {-kDiagonal, -kDiagonal, kDiagonal},
    {-kDiagonal, kDiagonal, -kDiagonal},
    {kDiagonal, -kDiagonal, kDiagonal},
    {kDiagonal, kDiagonal, kDiagonal},
    {-kDiagonal, -kDiagonal, -kDiagonal},
    {-kDiagonal, kDiagonal, kDiagonal},
    {kDiagonal, -kDiagonal, -kDiagonal},
};

void store_orientation(rts_behaviour_c& b, const CMatrix3& m)
{
    uint32_t words[9];
    std::memcpy(words, m.e, sizeof words);
    b.set_command_orientation(words);
}

} // namespace

void rts_simulation_world_c::unlink_goal(CListNode<rts_goal_c>* node)
{
    goal_grid_.erase(node->element.Get());
    goals_.RemoveElement(node);
}

CListNode<rts_goal_c>* rts_simulation_world_c::add_goal(const CVector3& position, float radius)
{
    CListNode<rts_goal_c>* node = goals_.AddElement(R<rts_goal_c>::Own(new rts_goal_c{position, radius}));
    goal_grid_.insert(node->element.Get());
    return node;
}

void rts_simulation_world_c::clear_goals()
{
    goal_grid_.clear();
    goals_.RemoveAllElements();
}

void rts_simulation_world_c::index_goals()
{
    for (CListNode<rts_goal_c>* node = goals_.GetHeadNode(); node != goals_.GetSentinel(); node = node->next)
        goal_grid_.insert(node->element.Get());
}

CVector3 rts_simulation_world_c::command_object(R<rts_object_c> object, const CVector3& destination,
                                                const CMatrix3& orientation, bool exact)
{
    rts_behaviour_c& b = *object->get_behaviour();
    if (!b.accepts_commands())
        return destination;
    b.set_command_flag(exact);
    store_orientation(b, orientation);
    release_goal(object.Get());
    const float radius = object->radius;
    const CVector3 position =
        exact ? destination : find_free_destination(destination, radius, orientation, object.Get(), nullptr);
    b.set_waypoint(add_goal(position, radius));
    return position;
}

CVector3 rts_simulation_world_c::command_object(rts_object_c* object, const CVector3& destination,
                                                const CMatrix3& orientation, bool exact)
{
    return object != nullptr ? command_object(R<rts_object_c>(object), destination, orientation, exact) : destination;
}

CVector3 rts_simulation_world_c::command_object_in_group(R<rts_group_c> group, const CVector3& destination,
                                                         const CMatrix3& orientation, bool exact)
{
    rts_group_c& g = *group;
    g.set_step_flag(exact);
    g.set_command_orientation(orientation);
    release_group_goal(g);
    const float radius = g.get_formation_radius();
    const CVector3 position = exact ? destination : find_free_destination(destination, radius, orientation, nullptr, &g);
    g.set_step_word(add_goal(position, radius));
    return position;
}

CVector3 rts_simulation_world_c::find_free_destination(const CVector3& destination, float radius,
                                                       const CMatrix3& orientation, const rts_object_c* mover,
                                                       const rts_group_c* group) const
{
    // The units at rest take their places as the goals do: the clearance asked at the destination is the
    // largest of either, and a candidate is free only where neither takes it.
    collect_resting_units(mover, group);
    float clearance = 0.0f;
    const bool goal_taken = is_destination_taken(destination, radius, &clearance, true);
    bool unit_taken = false;
    for (const rts_goal_c& unit : resting_)
        meet_goal(destination, radius, unit, unit_taken, clearance);
    if (!goal_taken && !unit_taken)
        return destination;
    // Only the units within reach of the outermost ring can take a candidate.
    const float outermost = static_cast<float>(kGoalRings - 1) * radius + clearance + radius + kGoalMargin;
    std::erase_if(resting_, [&](const rts_goal_c& unit) {
        return (unit.position - destination).Length() - unit.radius > outermost;
    });
    const auto taken = [&](const CVector3& candidate) {
        if (is_destination_taken(candidate, radius, nullptr, false))
            return true;
        bool by_unit = false;
        float unused = 0.0f;
        for (const rts_goal_c& unit : resting_) {
            meet_goal(candidate, radius, unit, by_unit, unused);
            if (by_unit)
                return true;
        }
        return false;
    };
    CVector3 candidate = destination;
    for (int ring = 0; ring < kGoalRings; ++ring) {
        const float rho = static_cast<float>(ring) * radius + clearance;
        for (const CVector3& direction : kRingDirections) {
            candidate = destination + orientation.RotateVector(direction) * rho;
            if (!taken(candidate))
                return candidate;
        }
    }
    return candidate;
}

void rts_simulation_world_c::collect_resting_units(const rts_object_c* mover, const rts_group_c* group) const
{
    resting_.clear();
    if (environment_ == nullptr)
        return;
    for (const rts_object_c* o : environment_->units()) {
        // Buildings and turrets are left out (a move onto one goes where it always went), and so is a
        // unit on its way: it takes its place by its goal.
        if (o == mover || o->cannot_move() || o->is_gone() || o->get_body() == nullptr ||
            !o->get_body()->has_arrived())
            continue;
        const rts_behaviour_c* b = o->get_behaviour();
        if (group != nullptr && b != nullptr && b->in_group() && b->get_group() == group)
            continue;
        rts_goal_c unit;
        unit.position = o->position;
        unit.radius = o->radius;
        resting_.push_back(unit);
    }
}

bool rts_simulation_world_c::is_destination_taken(const CVector3& point, float radius, float* clearance,
                                                  bool want_clearance) const
{
    // Whether the point is taken and the clearance the goals ask (the largest) do not depend on the
    // order the goals are met in: the grid hands on only those near enough to count, with room for the
    // rounding of the test. The walk over every goal answers when the search cannot be bounded, and
    // with the spatial index switched off; the checked mode runs both.
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    const float reach = radius + kGoalMargin;
    const float padded = reach + (std::fabs(radius) + kGoalMargin) * 1e-4f + 1e-2f;
    float grid_clearance = 0.0f;
    bool grid_taken = false;
    bool bounded = false;
    if (mode != kSpatialIndexOff) {
        bounded = goal_grid_.visit(point, padded, [&](const rts_goal_c& goal) {
            if (!grid_taken || want_clearance)
                meet_goal(point, radius, goal, grid_taken, grid_clearance);
        });
        if (bounded && mode == kSpatialIndexOn) {
            if (clearance != nullptr)
                *clearance = want_clearance ? grid_clearance : 0.0f;
            return grid_taken;
        }
    }
    float walk_clearance = 0.0f;
    bool taken = false;
    for (const CListNode<rts_goal_c>* node = goals_.GetHeadNode(); node != goals_.GetSentinel(); node = node->next) {
        meet_goal(point, radius, *node->element, taken, walk_clearance);
        if (taken && !want_clearance)
            break;
    }
    if (bounded &&
        (taken != grid_taken || (want_clearance && std::memcmp(&walk_clearance, &grid_clearance, sizeof(float)) != 0)))
        rts_spatial_index_differs("goals");
    if (clearance != nullptr)
        *clearance = want_clearance ? walk_clearance : 0.0f;
    return taken;
}

void rts_simulation_world_c::meet_goal(const CVector3& point, float radius, const rts_goal_c& goal, bool& taken,
                                       float& clearance)
{
    if ((point - goal.position).Length() - radius - goal.radius - kGoalMargin < 0.0f) {
        taken = true;
        const float c = goal.radius + kGoalMargin + radius;
        if (c > clearance)
            clearance = c;
    }
}

void rts_simulation_world_c::release_goal(rts_object_c* object)
{
    rts_behaviour_c& b = *object->get_behaviour();
    if (b.get_waypoint() == nullptr)
        return;
    unlink_goal(static_cast<CListNode<rts_goal_c>*>(b.get_waypoint()));
    b.set_waypoint(nullptr);
}

void rts_simulation_world_c::release_group_goal(rts_group_c& group)
{
    if (group.get_step_word() == nullptr)
        return;
    unlink_goal(group.get_step_word());
    group.set_step_word(nullptr);
}

void rts_simulation_world_c::stop_in_place(rts_object_c* object)
{
    rts_physical_object_c* body = object->get_body();
    if (body->would_settle())
        return;
    body->free_turning();
    body->set_goal_point(command_object(R<rts_object_c>(object), body->get_level_point(), CMatrix3::Identity(), false));
}

// ---- the records' reservations

void rts_operation_c::stop_member(R<rts_object_c> object)
{
    rts_physical_object_c* body = object->get_body();
    body->free_turning();
    CVector3 point = body->get_level_point();
    if (rts_simulation_world_c* world = get_world())
        point = world->command_object(object, point, CMatrix3::Identity(), false);
    body->set_goal_point(point);
}

CVector3 rts_group_c::steer(const CVector3& point, bool flag)
{
    if (rts_simulation_world_c* world = get_world())
        return world->command_object_in_group(R<rts_group_c>(this), point, CMatrix3::Identity(), flag);
    return point;
}
