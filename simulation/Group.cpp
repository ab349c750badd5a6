/*
 * Keeps a group's members, leader, targets and order state, and turns group orders into per-member
 * goals. move_to and attack set the destination through steer and put each member's behaviour into
 * a mode. steer_formation, called with the group's steps, points the leader at the destination,
 * paces it through pace_leader and sets each follower's goal from its formation offset in the
 * leader's frame. A removal goes through remove_object or remove_objects, then rearrange lays the
 * group out again and update_slowest_speed recomputes the pace. The behaviour's questions about
 * sphere membership are answered from the group's state.
 */
#include "simulation/Group.h"

#include <cfloat>
#include <cmath>

#include "base/math/ExactMath.h"
#include "base/strings/StrUtil.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

namespace {

// Per-axis tolerance below which move_to treats an ordered point as the leader's own position.
constexpr float kGroupSameSpot = 1.1920928955078125e-07f;

template <class F> void for_members(rts_object_list_t& members, F&& f)
{
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        f(node->element.Get());
}

bool same_group_spot(const CVector3& a, const CVector3& b)
{
    // Each axis must be within the tolerance on its own; a NaN difference fails the test.
    return std::fabs(a.x - b.x) < kGroupSameSpot && std::fabs(a.y - b.y) < kGroupSameSpot &&
           std::fabs(a.z - b.z) < kGroupSameSpot;
}

// Removes every handle of `object` from a behaviour's own targets; answers whether there was one.
bool drop_own_target(rts_behaviour_c& behaviour, const rts_object_c* object)
{
    auto& own = behaviour.own_targets();
    bool found = false;
    // The index advances only when nothing was erased, so the handle shifted into slot i is
    // checked too and duplicates all go.
    for (std::size_t i = 0; i < own.size();)
        if (own[i].Get() == object) {
            own.erase(own.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        } else {
            ++i;
        }
    return found;
}

} // namespace

float rts_braking_distance(const rts_physical_object_c& body)
{
    const float acceleration = body.get_acceleration();
    // A zero, negative or NaN acceleration gives no braking distance rather than a division by
    // zero.
    if (!(acceleration > 0.0f))
        return 0.0f;
    const float speed = body.get_spacing_factor();
    // The spacing factor serves as the speed: speed 20 and acceleration 5 give 400/10 = 40.
    return speed * speed / (2.0f * acceleration);
}

void rts_limit_speed(rts_physical_object_c& body, float limit)
{
    // The spacing factor is read before set_speed_limit and written back after it, so it keeps its
    // value from before the limit, whatever the limit call does to it.
    const float class_speed = body.get_spacing_factor();
    body.set_speed_limit(limit);
    body.set_spacing_factor(class_speed);
}

void rts_cease_fire_all(rts_object_c* object)
{
    if (object != nullptr)
        object->get_behaviour()->cease_fire_all();
}

void rts_forget_object(rts_object_c* object, const rts_object_c* gone)
{
    if (object != nullptr && gone != nullptr)
        object->get_behaviour()->forget_object(R<rts_object_c>(const_cast<rts_object_c*>(gone)));
}

rts_group_c::rts_group_c(rts_environment_c* group_environment)
{
    // reset_state does not touch environment, so it is set after.
    reset_state();
    environment = group_environment;
}

rts_group_c::rts_group_c(const char* formation_name, const rts_object_list_t& group_members,
                         rts_environment_c* group_environment)
    : rts_group_c(group_environment)
{
    formation = formation_name;
    members = group_members;
}

// The leader is not copied; a new leader comes from a later layout, and formation_radius stays 0
// from reset_state.
rts_group_c::rts_group_c(R<rts_group_c> source, const rts_object_list_t& group_members)
{
    reset_state();
    members = group_members;
    // Each member's behaviour is pointed at this group before the source's order state is copied
    // over.
    set_membership(true);
    formation = source->formation;
    targets = source->targets;
    destination = source->destination;
    moving = source->moving;
    started = source->started;
    attacking = source->attacking;
    attack_flag = source->attack_flag;
    attack_style = source->attack_style;
    style_state_0 = source->style_state_0;
    style_state_1 = source->style_state_1;
    style_state_2 = source->style_state_2;
    step_flag = source->step_flag;
    command_orientation = source->command_orientation;
    environment = source->environment;
    ready_flag = source->ready_flag;
    style_flag = source->style_flag;
    gun_word = source->gun_word;
    slowest_speed = source->slowest_speed;
    // The source handle is dropped only after every field has been read from it.
    source.Release();
}

rts_group_c::~rts_group_c()
{
    if (!dissolved) {
        // An attacking sphere whose attack_flag is false keeps its members' orders and targets;
        // every other group stops them first.
        if (!(is_sphere() && attacking && !attack_flag)) {
            stop_orders();
            clear_targets();
        }
        set_membership(false);
        if (leader)
            release_leader_speed();
    }
    // The lists are emptied only after the members were released from the group above.
    targets.members.RemoveAllElements();
    leader.Release();
    members.RemoveAllElements();
}

void rts_group_c::reset_state()
{
    moving = started = attacking = attack_flag = false;
    formation_radius = 0.0f;
    step_word = nullptr;
    step_flag = ready_flag = style_flag = false;
    gun_word = nullptr;
    slowest_speed = 0.0f;
}

bool rts_group_c::is_formation(const char* name) const { return StrCmpNoCase(formation.c_str(), name) == 0; }

// ---- the virtual operations

bool rts_group_c::remove_object(R<rts_object_c> object)
{
    rts_object_c* o = object.Get();
    if (o == nullptr)
        return false;
    // The object is removed from the list first, so rearrange and update_slowest_speed see the
    // group without it.
    if (rts_object_node_t* node = members.FindNode(o)) {
        members.RemoveElement(node);
        const bool was_leader = leader.Get() == o;
        o->get_behaviour()->set_group(false, nullptr);
        if (was_leader)
            release_leader_speed();
        rts_cease_fire_all(o);
        rearrange(was_leader, false);
        // The pace is recomputed when a non-sphere lost its leader or a sphere lost a follower.
        if (!members.IsEmpty() && (is_sphere() != was_leader))
            update_slowest_speed();
        return was_leader;
    }
    // An object that is not a member may be a target: it is taken off the group's targets and off
    // followers' own targets, and if it was found anywhere every member forgets it.
    if (attacking) {
        bool found = false;
        if (rts_object_node_t* node = targets.members.FindNode(o)) {
            targets.members.RemoveElement(node);
            found = true;
        }
        for_members(members, [&](rts_object_c* m) {
            rts_behaviour_c& b = *m->get_behaviour();
            if (b.attacks_own_targets() && drop_own_target(b, o))
                found = true;
        });
        if (found)
            for_members(members, [&](rts_object_c* m) { rts_forget_object(m, o); });
    }
    return false;
}

void rts_group_c::clear_targets()
{
    targets.members.RemoveAllElements();
    // Own targets are cleared for every member, whether or not it attacks its own targets.
    for_members(members, [](rts_object_c* m) { m->get_behaviour()->own_targets().clear(); });
}

bool rts_group_c::remove_objects(const rts_object_list_t& objects)
{
    bool was_leader = false;
    bool removed = false;
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        rts_object_node_t* member = members.FindNode(node->element.Get());
        if (member == nullptr)
            continue;
        rts_object_c* object = member->element.Get(); // members are never owned: it outlives its node
        members.RemoveElement(member);
        if (object == leader.Get())
            was_leader = true;
        // release_member runs while the leader handle still names the removed leader, so its speed
        // limit is released.
        release_member(R<rts_object_c>(object));
        removed = true;
    }
    if (removed) {
        // The batch is laid out once, after every removal, rather than per object.
        rearrange(was_leader, true);
        if (!members.IsEmpty() && (!is_sphere() || !was_leader))
            update_slowest_speed();
    }
    return was_leader;
}

void rts_group_c::replan()
{
    if (!leader)
        return;
    rts_physical_object_c* body = leader->get_body();
    // An immobile leader is held where it stands; otherwise the destination is steered from its
    // level point, with its arrival as the flag.
    destination = leader->cannot_move() ? hold_fixed_leader() : steer(body->get_level_point(), body->has_arrived());
    body->free_turning();
    body->set_goal_point(destination);
}

void rts_group_c::replan_to(bool flag)
{
    if (!leader)
        return;
    rts_physical_object_c* body = leader->get_body();
    // Same as replan, but steered from the leader's current goal point with the caller's flag.
    destination = leader->cannot_move() ? hold_fixed_leader() : steer(body->get_goal_point(), flag);
    body->free_turning();
    body->set_goal_point(destination);
}

CVector3 rts_group_c::hold_fixed_leader()
{
    // Its place is exactly where it stands, whoever's goal lies near: a place searched clear of a
    // neighbour's would be one it never reaches, and its order would never end.
    return steer(leader->get_body()->get_position(), true);
}

// ---- members

void rts_group_c::set_membership(bool flag)
{
    for_members(members, [&](rts_object_c* m) { m->get_behaviour()->set_group(flag, this); });
}

void rts_group_c::set_member_flag(bool value, R<rts_object_c> object, bool only_object, bool only_leader)
{
    // With both only_object and only_leader set, nothing changes.
    if (only_leader) {
        if (!only_object && leader)
            leader->get_behaviour()->set_ready(value);
    } else if (only_object) {
        if (object)
            object->get_behaviour()->set_ready(value);
    } else {
        // Only the whole-group case records the flag on the group as well.
        ready_flag = value;
        set_ready_all(value);
    }
}

void rts_group_c::release_member(R<rts_object_c> object)
{
    rts_behaviour_c& b = *object->get_behaviour();
    // Motion flag, upright hold and turning are freed before the group link is cleared and the
    // behaviour goes idle.
    b.release_motion_flag();
    b.release_upright();
    object->get_body()->free_turning();
    b.set_group(false, nullptr);
    b.set_mode(rts_behaviour_c::kIdle);
    if (object == leader)
        release_leader_speed();
}

void rts_group_c::get_members(rts_object_list_t& out) const
{
    // out is emptied first and receives every member but the leader, in member order.
    out.RemoveAllElements();
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        if (node->element.Get() != leader.Get())
            out.AddElement(node->element);
}

rts_object_list_t rts_group_c::get_target_list(R<rts_object_c> object) const
{
    // A sphere follower that attacks its own targets answers a copy of those; every other object
    // gets the group's list.
    if (object && object->get_behaviour()->is_sphere_follower()) {
        rts_object_list_t own;
        for (const R<rts_object_c>& h : object->get_behaviour()->own_targets())
            own.AddElement(h);
        return own;
    }
    return targets.members;
}

// ---- the behaviour's questions about its group (rts_behaviour_c, world/behaviour/Behaviour.h)

bool rts_behaviour_c::is_sphere_follower() const
{
    const rts_group_c* g = in_group() ? get_group() : nullptr;
    return g != nullptr && g->is_sphere() && g->leader.Get() != get_owner() && attacks_own_targets();
}

bool rts_behaviour_c::sphere_formation_test() const
{
    const rts_object_c* owner = get_owner();
    if (owner == nullptr || owner->is_destroyed())
        return false;
    // An object that is not moving passes unless it is idle.
    if (get_mode() != kMoving)
        return get_mode() != kIdle;
    const rts_group_c* g = in_group() ? get_group() : nullptr;
    if (g == nullptr)
        return true;
    auto at_rest = [](const rts_object_c& o) { return o.get_body()->has_arrived() && o.get_body()->is_settled(); };
    if (g->is_sphere()) {
        const bool leads = g->leader.Get() == owner;
        // Passes while not at rest, but only for a sphere leader without OBJECT_ESCORT or a
        // follower with it; other sphere members pass outright.
        if (leads != owner->has_class(OBJECT_ESCORT))
            return !at_rest(*owner);
        return true;
    }
    // In other groups a member is tested against rest only once the leader has arrived and
    // settled.
    if (g->leader && at_rest(*g->leader))
        return !at_rest(*owner);
    return true;
}

bool rts_group_c::targets_exhausted() const
{
    if (!is_sphere())
        return targets.members.IsEmpty();
    // A sphere is exhausted only when neither the group nor any follower attacking its own targets
    // has a target left.
    if (!targets.members.IsEmpty())
        return false;
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        rts_behaviour_c& b = *node->element->get_behaviour();
        if (b.attacks_own_targets() && !b.own_targets().empty())
            return false;
    }
    return true;
}

// ---- orders

void rts_group_c::move_to(const CVector3& point, bool flag, bool ready)
{
    bool steering_flag = flag;
    // An order to the spot where an arrived leader already stands is steered with the flag set,
    // whatever the caller passed.
    if (leader && leader->get_body()->has_arrived() && same_group_spot(point, leader->position))
        steering_flag = true;
    destination = steer(point, steering_flag);
    for_members(members, [](rts_object_c* m) { m->get_behaviour()->hold_upright(false); });
    moving = true;
    started = false;
    for_members(members, [](rts_object_c* m) {
        rts_behaviour_c& b = *m->get_behaviour();
        b.set_mode(rts_behaviour_c::kMoving);
        // Moving drops any attack on own targets, so steer_formation places those members again.
        b.set_attacks_own_targets(false);
        m->get_body()->free_turning();
    });
    attacking = false;
    set_member_flag(ready, R<rts_object_c>(), false, false);
}

void rts_group_c::attack(const rts_object_list_t& target_list, bool flag, bool only_object, bool only_leader,
                         R<rts_object_c> object)
{
    if (leader)
        destination =
            leader->cannot_move() ? hold_fixed_leader() : steer(leader->get_body()->get_goal_point(), !attack_flag);
    attack_flag = flag;
    // With both only_ flags set none of the three cases holds: no targets are set, no member
    // changes mode, and no ready flag is cleared.
    const bool whole = !only_object && !only_leader;
    const bool alone = only_object && !only_leader;
    const bool leader_only = only_leader && !only_object;
    auto concerned = [&](auto&& f) {
        if (whole)
            for_members(members, f);
        else if (alone && object)
            f(object.Get());
        else if (leader_only && leader)
            f(leader.Get());
    };
    if (whole || leader_only) {
        targets.members = target_list;
    } else if (alone && object) {
        auto& own = object->get_behaviour()->own_targets();
        own.clear();
        for (const rts_object_node_t* node = target_list.GetHeadNode(); node != target_list.GetSentinel();
             node = node->next)
            own.push_back(node->element);
    }
    concerned([](rts_object_c* m) { m->get_behaviour()->hold_upright(false); });
    moving = false;
    started = false;
    attacking = true;
    concerned([&](rts_object_c* m) {
        m->get_behaviour()->set_mode(rts_behaviour_c::kAttacking);
        // Only a single object given its own targets attacks them; whole-group and leader-only
        // attacks use the group's list.
        m->get_behaviour()->set_attacks_own_targets(alone);
    });
    attack_style = 0;
    // A stationary leader takes style 1 when flag is set; a kamikaze leader of a "Single" group
    // takes style 2; any other group 0.
    if (leader && leader->has_class(OBJECT_STATIONARY))
        attack_style = flag ? 1 : 0;
    else if (leader && is_formation("Single") && leader->has_class(OBJECT_KAMIKAZE))
        attack_style = 2;
    if (attack_style == 0) {
        style_state_0 = 0;
    } else if (attack_style == 2) {
        style_state_2 = 0;
    } else {
        style_state_1 = 0;
        if (!leader->cannot_move()) // an object that cannot move takes no route: it holds where it stands
            destination = steer(get_approach_point(), false);
    }
    set_member_flag(false, object, only_object, only_leader);
}

void rts_group_c::retarget_and_move(const CVector3& point, bool flag, bool ready)
{
    // Targets are cleared before moving, so the move leaves nothing to attack.
    clear_targets();
    move_to(point, flag, ready);
}

void rts_group_c::start_attack_with(const rts_object_list_t& target_list, bool flag, bool only_object, bool only_leader,
                                    R<rts_object_c> object)
{
    attack(target_list, flag, only_object, only_leader, object);
}

void rts_group_c::stop()
{
    if (moving) {
        // A moving group is replanned and marked started, which steer_formation treats as holding
        // the leader.
        replan();
        started = true;
    } else if (attacking) {
        replan();
        clear_targets();
        cease_fire();
    } else {
        replan();
    }
    // Targets are cleared in every case, a second time for an attacking group.
    clear_targets();
}

void rts_group_c::stop_orders()
{
    // An order both attacking and moving has both halves released; only the attack ceases fire.
    if (attacking) {
        started = attacking = false;
        clear_modes();
        release_steering();
        release_motion_flags();
        cease_fire();
    }
    if (moving) {
        moving = started = false;
        clear_modes();
        release_steering();
        release_motion_flags();
    }
}

float rts_group_c::get_longest_range() const
{
    bool any = false;
    float range = 0.0f;
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        const rts_behaviour_c& b = *node->element->get_behaviour();
        if (b.get_gun_count() == 0)
            continue;
        const float r = b.get_gun_range();
        // The first armed member sets the range; a later one replaces it only when longer by more
        // than 0.001. No armed member answers 0.
        if (!any || r - 0.001f > range)
            range = r;
        any = true;
    }
    return range;
}

CVector3 rts_group_c::get_approach_point() const
{
    if (!leader)
        return destination;
    const CVector3 from = leader->position;
    if (targets.members.IsEmpty())
        return from;
    R<rts_object_c> target = targets.rank_members(from);
    const float range = get_longest_range();
    // gap is the free distance between the formation's edge and the target's surface.
    const float gap = (from - target->position).Length() - formation_radius - target->radius - 0.001f;
    // Leader 100 from the target, formation_radius 20, target radius 5, range 60: gap is about 75
    // > 30, so the answer lies 30 from the target on the leader's side.
    if (gap > range * 0.5f) {
        CVector3 direction = from - target->position;
        // Leader and target at one spot leave direction zero, and the answer is the target's own
        // position.
        exactmath::NormalizeIfNonZero(direction);
        return target->position + direction * (range * 0.5f);
    }
    return from;
}

// ---- pacing

void rts_group_c::update_slowest_speed()
{
    // The leader sets the starting speed; without one, the first member does.
    R<rts_object_c> first = leader ? leader : (members.IsEmpty() ? R<rts_object_c>() : members.GetHeadElement());
    if (!first)
        return;
    slowest_speed = first->get_body()->get_spacing_factor();
    for_members(members, [&](rts_object_c* m) {
        if (m == first.Get())
            return;
        const float speed = m->get_body()->get_spacing_factor();
        if (speed < slowest_speed)
            slowest_speed = speed;
    });
}

void rts_group_c::release_leader_speed()
{
    if (!leader)
        return;
    rts_physical_object_c* body = leader->get_body();
    // Limiting the leader to its own spacing factor lifts a pace limit that pace_leader set below
    // it.
    rts_limit_speed(*body, body->get_spacing_factor());
}

void rts_group_c::cease_fire()
{
    for_members(members, [](rts_object_c* m) { rts_cease_fire_all(m); });
}

// ---- the group phases' steps

void rts_group_c::steer_formation(float, rts_environment_c*)
{
    if (!leader)
        return;
    rts_physical_object_c* leader_body = leader->get_body();
    // 1. The leader, unless the order holds it where it is.
    const bool held = (attacking && targets.members.IsEmpty()) || started || (attacking && !attack_flag) ||
                      (attack_style == 1 && style_state_1 == 1);
    if (!held) {
        leader_body->free_turning();
        leader_body->set_goal_point(destination);
        pace_leader();
    }
    // 2. The leader's frame: x to the side, y up, z forward.
    const CVector3 origin = leader->position;
    const CVector3 forward = leader->direction;
    // side is the horizontal normal of forward, turned about the vertical, and up = forward x side
    // completes the frame.
    CVector3 side(forward.z, 0.0f, -forward.x);
    const float inverse = exactmath::InverseLength(side);
    if (std::isfinite(inverse) && inverse <= FLT_MAX)
        side *= inverse;
    else
        side = CVector3(); // straight up or down: no side axis
    const CVector3 up = forward.Cross(side);
    // 3. An arrived leader lets its members go.
    if (leader_body->has_arrived() && !attacking)
        release_steering();
    // 4, 5. The followers' places, pushed ahead by the lead.
    const float lead = get_lead();
    for_members(members, [&](rts_object_c* m) {
        // Followers attacking their own targets or unable to move are not placed; body mode 2
        // below also skips a follower.
        if (m == leader.Get() || m->get_behaviour()->attacks_own_targets() || m->cannot_move())
            return;
        rts_physical_object_c* body = m->get_body();
        if (body->get_mode() == 2)
            return;
        const CVector3& o = *m->get_behaviour()->get_formation_point();
        body->free_turning();
        // The offset is laid on the leader's axes, its forward part increased by the lead so
        // followers aim ahead of the leader.
        body->set_goal_point(origin + side * o.x + up * o.y + forward * (o.z + lead));
    });
}

float rts_group_c::get_lead() const
{
    // A sphere, or a group with no leader, gets no lead.
    if (is_sphere() || !leader)
        return 0.0f;
    const rts_physical_object_c& body = *leader->get_body();
    const float braking = rts_braking_distance(body);
    const float remaining = (leader->position - body.get_goal_point()).Length();
    // Braking distance 40 with 25 left to the goal gives 25; the lead never exceeds the distance
    // left.
    return remaining < braking ? remaining : braking;
}

void rts_group_c::pace_leader()
{
    if (!leader)
        return;
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        rts_object_c* m = node->element.Get();
        if (m == leader.Get())
            continue;
        const rts_physical_object_c& body = *m->get_body();
        const float d = (m->position - body.get_goal_point()).Length();
        // One follower more than 10 beyond its braking distance from its goal is enough to slow
        // the leader to three quarters of slowest_speed, e.g. 30 for 40.
        if (d - rts_braking_distance(body) > 10.0f) {
            rts_limit_speed(*leader->get_body(), 0.75f * slowest_speed);
            return;
        }
    }
    rts_limit_speed(*leader->get_body(), slowest_speed);
}
