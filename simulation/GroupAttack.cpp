// The group attack step: the purge of targets, the members' aim, the three attack styles and the hand-over
// to the members' weapons.
#include <cmath>

#include "simulation/Group.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

constexpr float kClose = 15.0f;

rts_object_list_t list_of_own(const std::vector<R<rts_object_c>>& own)
{
    rts_object_list_t list;
    for (const R<rts_object_c>& h : own)
        list.AddElement(h);
    return list;
}

CVector3 unit_toward(const CVector3& from, const CVector3& to) { return rts_math_unit(to - from); }

// The target a standing member turns toward: the first of the targets as they rank from where it stands
// (rank_objects: the lowest attack score, the first of equal ones), unless that one lies beyond its guns
// and another does not; then the best ranked of those within its guns. Turned toward a target it cannot
// reach, a member whose field of fire is narrow would hold fire while an enemy it could answer (often
// the one shooting at it) stood beside it, outside that field. One walk over the targets, ranking both.
R<rts_object_c> target_to_face(const rts_object_c& member, const rts_object_list_t& targets)
{
    const float farthest = rts_math_farthest_distance(member.position, targets);
    const rts_object_node_t* first = nullptr;
    const rts_object_node_t* within = nullptr;
    float first_score = 0.0f, within_score = 0.0f;
    for (const rts_object_node_t* node = targets.GetHeadNode(); node != targets.GetSentinel(); node = node->next) {
        const float score = rts_math_attack_score(member.position, *node->element, farthest);
        if (first == nullptr || score < first_score) {
            first = node;
            first_score = score;
        }
        if ((within == nullptr || score < within_score) && member.within_guns(*node->element)) {
            within = node;
            within_score = score;
        }
    }
    if (first == nullptr)
        return R<rts_object_c>();
    return within != nullptr && !member.within_guns(*first->element) ? within->element : first->element;
}

} // namespace

float rts_sensor_range(const rts_object_c& object) { return object.get_sensor_range(); }

// ---- distances

float rts_group_c::get_gap(const rts_object_c& target) const
{
    return (target.position - leader->position).Length() - target.radius - formation_radius;
}

float rts_group_c::get_largest_turn() const
{
    bool any = false;
    float turn = 0.0f;
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        const float d = node->element->get_body()->get_stopping_distance();
        if (!any || d - 0.001f > turn)
            turn = d;
        any = true;
    }
    return turn;
}

float rts_group_c::get_reach() const
{
    const float range = get_longest_range();
    return (range > 0.0f ? range : 0.0f) + 2.0f * get_largest_turn();
}

float rts_group_c::get_pass_length() const { return rts_braking_distance(*leader->get_body()) + get_reach() + 10.0f; }

float rts_group_c::get_attack_distance(const rts_object_c& target) const
{
    return get_pass_length() + formation_radius + target.radius;
}

CVector3 rts_group_c::get_pass_point(const rts_object_c& target) const
{
    return target.position + unit_toward(leader->position, target.position) * get_attack_distance(target);
}

float rts_group_c::get_leader_spacing() const
{
    if (!leader)
        return 0.0f;
    const rts_physical_object_c& body = *leader->get_body();
    const float turning = body.get_turning_acceleration();
    const float pi = 3.14159265358979f;
    const float spin = turning > 0.0f ? std::sqrt(pi / turning) * body.get_spacing_factor() : 0.0f;
    return spin + (formation_radius - leader->radius) + 10.0f;
}

bool rts_group_c::may_swerve_from(const rts_object_c& target) const
{
    // The leader's own gap to the target's surface: at the close distance the pass turns away whatever
    // the guns reach, so that the group never runs into its target.
    if ((target.position - leader->position).Length() - target.radius - leader->radius <= kClose)
        return true;
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        const rts_object_c& m = *node->element;
        if (m.get_behaviour()->get_gun_count() != 0 && !m.within_guns(target))
            return false;
    }
    return true;
}

// ---- the step

void rts_group_c::attack_step(rts_environment_c* environment, float time, float dt)
{
    if (!leader)
        return;
    if (attack_flag) {
        if (!targets.members.IsEmpty()) // a "Sphere" group may go on with its members' own targets alone
            manoeuvre(environment);
    } else {
        aim_members();
    }
    rts_ram_aim_t ram;
    const rts_ram_aim_t* ram_aim = nullptr;
    if (attack_style == 2) {
        ram.close = style_flag;
        ram.target = gun_word;
        ram_aim = &ram;
    }
    // The group's targets are compared once for all the members' guns; a weapon step that took one of
    // them off the list (a beam that goes with its gun's cease-fire) has the rest compared again.
    int32_t compared = -1;
    auto shared = [&]() -> const rts_target_choice_c& {
        if (compared != targets.members.GetCount()) {
            shared_choice_.fill(targets.members);
            compared = targets.members.GetCount();
        }
        return shared_choice_;
    };
    if (is_sphere()) {
        if (targets.members.IsEmpty()) {
            cease_fire();
            return;
        }
        for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
            node->element->get_behaviour()->weapon_step(environment, shared(), time, dt, ram_aim);
        shared_choice_.clear();
        return;
    }
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        rts_behaviour_c& b = *node->element->get_behaviour();
        if (!b.attacks_own_targets()) {
            if (!targets.members.IsEmpty())
                b.weapon_step(environment, shared(), time, dt, ram_aim);
        } else if (!b.own_targets().empty()) {
            own_choice_.fill(b.own_targets());
            b.weapon_step(environment, own_choice_, time, dt, ram_aim);
        }
    }
    shared_choice_.clear();
    own_choice_.clear();
}

void rts_group_c::manoeuvre(rts_environment_c* environment)
{
    switch (attack_style) {
    case 0: manoeuvre_pass(); break;
    case 1: manoeuvre_stand_off(environment); break;
    case 2: manoeuvre_ram(); break;
    default: break;
    }
}

void rts_group_c::purge_targets()
{
    // One walk each, in list order: a skipped node is unlinked where it stands and the kept ones close
    // up behind each other, so the targets left keep their order.
    if (leader) {
        const rts_target_skip_c skip(*leader);
        rts_object_node_t* node = targets.members.GetHeadNode();
        while (node != targets.members.GetSentinel()) {
            rts_object_node_t* next = node->next;
            if (node->element && skip.skips(*node->element))
                targets.members.RemoveElement(node);
            node = next;
        }
    }
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        rts_behaviour_c& b = *node->element->get_behaviour();
        if (!b.attacks_own_targets())
            continue;
        const rts_target_skip_c skip(*node->element);
        std::erase_if(b.own_targets(), [&](const R<rts_object_c>& t) { return t && skip.skips(*t); });
    }
}

void rts_group_c::aim_members()
{
    purge_targets();
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        rts_object_c* m = node->element.Get();
        if (!m->has_class(OBJECT_MANEUVERABLE))
            continue;
        rts_behaviour_c& b = *m->get_behaviour();
        R<rts_object_c> t;
        if (!b.attacks_own_targets() && !targets.members.IsEmpty())
            t = target_to_face(*m, targets.members);
        else if (b.attacks_own_targets() && !b.own_targets().empty())
            t = target_to_face(*m, list_of_own(b.own_targets()));
        if (t)
            m->get_body()->turn_to(unit_toward(m->position, t->position));
    }
}

void rts_group_c::manoeuvre_pass()
{
    const R<rts_object_c> t = targets.rank_members(leader->position);
    const float d = get_gap(*t);
    if (style_state_0 == 0) {
        destination = steer(get_pass_point(*t), false);
        if (get_leader_spacing() + kClose > d - 0.001f && may_swerve_from(*t)) {
            // Close: swerve to the point beside the target.
            const CVector3 u = unit_toward(leader->position, t->position);
            const CVector3 side = rts_math_orientation(u).RotateVector(CVector3(get_attack_distance(*t), 0.0f, 0.0f));
            destination = steer(t->position + side, false);
            style_state_0 = 1;
        }
        return;
    }
    const rts_physical_object_c& body = *leader->get_body();
    const float left = (body.get_goal_point() - body.get_position()).Length();
    if (left <= rts_braking_distance(body) || get_pass_length() < d - 0.001f) {
        ArrangeFormation(*this, moving, attacking, destination, targets.members);
        style_state_0 = 0;
    }
}

void rts_group_c::manoeuvre_stand_off(rts_environment_c* environment)
{
    // A leader that cannot move takes no route to the stand-off point: it holds where it stands, and its
    // members turn to a target once one comes within the guns.
    const bool fixed = leader->cannot_move();
    if (style_state_1 == 0 && (fixed || leader->get_body()->has_arrived())) {
        style_state_1 = 1;
        return;
    }
    const float range = get_longest_range();
    const R<rts_object_c> t = targets.rank_members(leader->position);
    const float d = get_gap(*t) - 0.001f;
    if (style_state_1 == 0) {
        if (d > range)
            destination = steer(get_approach_point(), false);
        return;
    }
    if (d > range) {
        if (!fixed) {
            destination = steer(get_approach_point(), false);
            style_state_1 = 0;
        }
        return;
    }
    CVector3 camera(0.0f, 0.0f, 1.0f);
    if (environment != nullptr)
        camera = rts_math_unit(environment->get_camera_direction());
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        rts_object_c* m = node->element.Get();
        if (!m->has_class(OBJECT_MANEUVERABLE))
            continue;
        const CVector3 w = unit_toward(m->position, t->position);
        m->get_body()->turn_to(m->has_class(OBJECT_MIRROR) ? (w - camera) * 0.5f : w);
    }
}

void rts_group_c::manoeuvre_ram()
{
    const R<rts_object_c> t = targets.rank_members(leader->position);
    gun_word = t.Get();
    const float d = get_gap(*t);
    const float spacing = get_leader_spacing();
    if (spacing + kClose > d) {
        hold_motion_flags(false);
        style_flag = true;
    } else {
        release_motion_flags();
        style_flag = false;
    }
    const rts_physical_object_c& body = *leader->get_body();
    if (style_state_2 == 0) {
        const CVector3 u = unit_toward(leader->position, t->position);
        const float beyond = 2.0f * spacing + 2.0f * body.get_stopping_distance() + t->radius;
        destination = steer(t->position + u * beyond, false);
        if (d < 5.0f)
            style_state_2 = 1;
        return;
    }
    if ((body.get_goal_point() - body.get_position()).Length() < rts_braking_distance(body))
        style_state_2 = 0;
}
