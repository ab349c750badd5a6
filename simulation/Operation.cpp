/*
 * Implements the base record's copy, its virtual defaults and the member passes, plus the geometry
 * helpers behind ranking. Each pass walks `members` in list order and forwards one call to the
 * member's behaviour or body. Ranking computes the farthest distance once, scores every object
 * with it, and lets a key-ordered list of owned ranked entries pick the lowest score.
 */
#include "simulation/Operation.h"

#include "base/math/Matrix3.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"

rts_operation_c::~rts_operation_c() = default;

rts_operation_c& rts_operation_c::operator=(const rts_operation_c& other)
{
    // Only the three base fields are copied; fields added by derived records are left as they
    // were.
    if (this == &other)
        return *this;
    members = other.members;
    environment = other.environment;
    dissolved = other.dissolved;
    return *this;
}

bool rts_operation_c::remove_object(R<rts_object_c> object)
{
    // Members stay as they are; only the handle is let go.
    object.Release();
    return false;
}

void rts_operation_c::clear() {}

bool rts_operation_c::remove_objects(const rts_object_list_t& objects)
{
    // FindNode returns one node, so each listed entry removes a single occurrence: members [A, A]
    // with objects [A] keeps one A.
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        if (rts_object_node_t* member = members.FindNode(node->element.Get()))
            members.RemoveElement(member);
    return false;
}

void rts_operation_c::step()
{
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        stop_member(node->element);
}

float rts_math_farthest_distance(const CVector3& point, const rts_object_list_t& objects)
{
    float farthest = 0.0f;
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        const float d = (node->element->position - point).Length();
        if (d > farthest)
            farthest = d;
    }
    return farthest;
}

float rts_math_attack_score(const CVector3& point, const rts_object_c& object, float farthest)
{
    float n = (object.position - point).Length();
    // Dividing by the list's farthest distance scales distance into 0..1 for objects of that list.
    // When F is 0, every object sits on the point and n is already 0. Example: distance 30, F 60,
    // distance weight 2, priority weight 1 and priority 3 give 2 × 0.5 + 1 × 3 = 4.
    if (farthest != 0.0f)
        n /= farthest;
    return object.get_distance_attack_weight() * n + object.get_priority_attack_weight() * object.get_priority();
}

CVector3 rts_math_centroid(const rts_object_list_t& objects)
{
    CVector3 sum{};
    // The early return keeps an empty list from dividing by a count of 0.
    if (objects.IsEmpty())
        return sum;
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        sum += node->element->position;
    // Two objects at (0,0,0) and (4,2,0) sum to (4,2,0), which scales by 0.5 to (2,1,0).
    return sum * (1.0f / static_cast<float>(objects.GetCount()));
}

R<rts_object_c> rts_operation_c::rank_members(const CVector3& point) const { return rank_objects(members, point); }

R<rts_object_c> rts_operation_c::rank_objects(const rts_object_list_t& objects, const CVector3& point)
{
    const float farthest = rts_math_farthest_distance(point, objects);
    // The ranked list's key order puts each entry after those whose keys are not greater. Its head
    // therefore holds the lowest score and, among ties, the earliest object. The owned entries are
    // destroyed with this local list after the head's object handle is returned.
    rts_ranked_list_t ranked;
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        ranked.AddElement(R<rts_ranked_object_c>::Own(
            new rts_ranked_object_c{node->element, rts_math_attack_score(point, *node->element, farthest)}));
    return ranked.GetHeadElement()->object;
}

bool rts_operation_c::all_occupied() const
{
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        if (!node->element->get_behaviour()->is_occupied())
            return false;
    return true;
}

bool rts_operation_c::all_settled() const
{
    // An object that cannot move has settled where it stands, whatever point its body was last given.
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        if (!node->element->cannot_move() && !node->element->get_body()->would_settle())
            return false;
    return true;
}

void rts_operation_c::hold_motion_flags(bool value)
{
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        node->element->get_behaviour()->hold_motion_flag(value);
}

void rts_operation_c::release_motion_flags()
{
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        node->element->get_behaviour()->release_motion_flag();
}

void rts_operation_c::release_steering()
{
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        node->element->get_behaviour()->release_upright();
        node->element->get_body()->free_turning();
    }
}

void rts_operation_c::set_ready_all(bool flag)
{
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        node->element->get_behaviour()->set_ready(flag);
}

void rts_operation_c::clear_modes()
{
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        node->element->get_behaviour()->set_mode(rts_behaviour_c::kIdle);
}
