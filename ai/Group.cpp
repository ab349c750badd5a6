#include "ai/Group.h"

#include <algorithm>
#include <optional>

#include "ai/ComputerOpponent.h"
#include "ai/Params.h"
#include "simulation/Group.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/environment/WorldSimulation.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "base/strings/StrUtil.h"

namespace {

constexpr float kEnemyRange = 1800.0f;
constexpr float kCarrierAlarmRange = 2000.0f;

bool is_destroyed(const rts_object_c* o) { return (o->state_flags & OBJECT_STATE_DESTROYED) != 0; }

float body_speed(const rts_object_c* o) { return o->get_body() != nullptr ? o->get_body()->get_speed() : 0.0f; }

bool is_ready(const rts_object_c* o) { return o->get_behaviour() != nullptr && o->get_behaviour()->is_ready(); }

// The member keeps its group engaged: it is still on its way with its world group, or busy attacking,
// harvesting, teleporting or docking (rts_behaviour_c::sphere_formation_test).
bool keeps_group_engaged(const rts_object_c* o)
{
    const rts_behaviour_c* b = o->get_behaviour();
    return b != nullptr && b->sphere_formation_test();
}

// The enemy stands on the target list that the member's world group applies to it
// (rts_group_c::get_target_list: a "Sphere" follower's own targets, else the group's). A member in no
// world group has none. `list` holds that list once it has been asked for.
bool on_world_group_list(rts_object_c* member, const rts_object_c* enemy, std::optional<rts_object_list_t>& list)
{
    rts_behaviour_c* b = member->get_behaviour();
    if (b == nullptr || !b->in_group() || b->get_group() == nullptr)
        return false;
    if (!list)
        list = b->get_group()->get_target_list(R<rts_object_c>(member));
    return rts_list_contains(*list, enemy);
}

// The side's object of the highest class priority among those the filter lets through; the first wins
// a tie.
template <class Filter> rts_object_c* highest_priority(rts_environment_c* environment, Filter filter)
{
    rts_object_c* best = nullptr;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (filter(o) && (best == nullptr || o->get_priority() > best->get_priority()))
            best = o;
    return best;
}

} // namespace

// ---- held objects

void cAIHeldObjects::Refresh(rts_environment_c* environment)
{
    objects_.clear();
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        objects_.push_back(o);
    std::sort(objects_.begin(), objects_.end());
}

bool cAIHeldObjects::Holds(const rts_object_c* object) const
{
    return std::binary_search(objects_.begin(), objects_.end(), object);
}

// ---- forming

bool cAIGroup::PassesClassTest(AIGroupKind kind, const rts_object_c* object)
{
    switch (kind) {
    case AI_GROUP_DEFENDERS: return ai_is_defender(object);
    case AI_GROUP_LIGHT_FIGHTERS: return ai_is_light_fighter(object);
    case AI_GROUP_HEAVY_FIGHTERS: return ai_is_heavy_fighter(object);
    case AI_GROUP_LIGHT_DESTROYERS: return ai_is_light_destroyer(object);
    case AI_GROUP_HEAVY_DESTROYERS: return ai_is_heavy_destroyer(object);
    case AI_GROUP_KAMIKAZE: return ai_is_kamikaze(object);
    case AI_GROUP_TYONFUS: return ai_is_type(object, "Tyonfus");
    }
    return false;
}

cAIGroup::cAIGroup(rts_layout_c* level, rts_species_c* side, rts_environment_c* environment, rts_object_c* leader,
                   float radius, AIGroupKind kind)
    : level_(level), side_(side), environment_(environment), kind_(kind)
{
    cAIOpponent* ai = Opponent();
    cList<cAIGroup>& groups = ai->GetEnvData(environment)->groups();
    rts_species_c* leader_side = leader->side;
    if (kind == AI_GROUP_TYONFUS) {
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->side == leader_side && ai_is_type(o, "Tyonfus") && (o == leader || !IsMember(groups, o))) {
                Join(o, false);
                break;
            }
        return;
    }
    struct sizes_t {
        int32_t minimum;
        float lo, hi;
    };
    static const sizes_t kSizes[6] = {{2, 3, 4}, {2, 3, 4}, {1, 3, 4}, {1, 2, 3}, {1, 1, 2}, {2, 3, 4}};
    minimum_ = kSizes[kind].minimum;
    maximum_ = static_cast<int32_t>(ai->RandomFloat(kSizes[kind].lo, kSizes[kind].hi));
    // The home object stands still while the group forms: taken once. Its place beside it for the group
    // is looked for again only when a member has joined.
    const rts_object_c* home = ai->GetHomeObject(environment, leader_side);
    const CVector3 at = leader->get_position();
    std::size_t placed_for = 0;
    CVector3 place;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if (o->side == leader_side) {
            if (o == leader ||
                (ai_distance(o->get_position(), at) < radius && PassesClassTest(kind, o) && !IsMember(groups, o)))
                Join(o, true);
            if (GetMemberCount() >= maximum_)
                return;
        }
        if (placed_for != members_.size()) {
            place = HomePlace(home);
            placed_for = members_.size();
        }
        MoveTo(place, home != nullptr);
    }
}

void cAIGroup::Join(rts_object_c* object, bool tactics)
{
    if (tactics)
        object->set_tactics(1, true);
    members_.push_back({object, object->get_id()});
}

cAIOpponent* cAIGroup::Opponent() const { return computer_opponent::of(side_); }

bool cAIGroup::IsEnemy(const rts_object_c* object) const
{
    return Opponent()->species_list().GetSpeciesStatus(object->side) == 2;
}

// ---- membership

bool cAIGroup::IsMemberRecord(const rts_object_c* object) const
{
    for (const cAIGroupMember& m : members_)
        if (m.object == object && m.id == object->get_id())
            return true;
    return false;
}

bool cAIGroup::IsMember(cList<cAIGroup>& groups, const rts_object_c* object)
{
    return FindGroupOf(groups, object) != nullptr;
}

cAIGroup* cAIGroup::FindGroupOf(cList<cAIGroup>& groups, const rts_object_c* object)
{
    for (cList<cAIGroup>::Node* n = groups.GetHead(); n != nullptr; n = n->next)
        if (n->element->IsMemberRecord(object))
            return n->element;
    return nullptr;
}

void cAIGroup::GetObjects(std::vector<rts_object_c*>& out) const
{
    out.clear();
    for (const cAIGroupMember& m : members_)
        out.push_back(m.object);
}

CVector3 cAIGroup::GetCentre() const
{
    CVector3 sum(0.0f, 0.0f, 0.0f);
    for (const cAIGroupMember& m : members_)
        sum = sum + m.object->get_position();
    return members_.empty() ? sum : sum * (1.0f / static_cast<float>(members_.size()));
}

float cAIGroup::GetSpeed() const
{
    if (members_.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const cAIGroupMember& m : members_)
        sum += body_speed(m.object);
    return sum / static_cast<float>(members_.size()) * 0.9f;
}

// ---- the operations

void cAIGroup::SetTarget(rts_object_c* object)
{
    target_ = object;
    state_ = AI_GROUP_TARGET_SET;
}

void cAIGroup::MoveTo(const CVector3& point, bool exact)
{
    // A member that cannot move (a turret) is left where it stands: ordered to a point it cannot reach,
    // it would stay on its way for good, and an object on its way never looks for an enemy to fire at.
    std::vector<rts_object_c*> objects;
    for (const cAIGroupMember& m : members_)
        if (!m.object->cannot_move())
            objects.push_back(m.object);
    // A move of nobody orders nothing.
    if (objects.empty())
        return;
    environment_->move_group(objects, point, false, true, exact);
}

CVector3 cAIGroup::PlaceBeside(const rts_object_c& base) const
{
    // The members that move there, and how far round the one of the largest radius they stand in their
    // formation: within its radius and, for each of the others, its diameter and the world's margin.
    rts_object_array_t movers;
    const rts_object_c* largest = nullptr;
    for (const cAIGroupMember& m : members_)
        if (!m.object->cannot_move()) {
            movers.push_back(m.object);
            if (largest == nullptr || m.object->radius > largest->radius)
                largest = m.object;
        }
    if (largest == nullptr)
        return base.get_position();
    const rts_world_c* world = environment_->get_world();
    const float margin = world != nullptr ? world->get_goal_margin() : 0.0f;
    float reach = largest->radius;
    for (const rts_object_c* o : movers)
        if (o != largest)
            reach += 2.0f * o->radius + margin;
    CVector3 place;
    base.find_place_beside(environment_, *largest, reach, movers, place);
    return place;
}

CVector3 cAIGroup::HomePlace(const rts_object_c* home) const
{
    return home != nullptr ? PlaceBeside(*home) : CVector3(0.0f, 0.0f, 0.0f);
}

void cAIGroup::MoveHome()
{
    const rts_object_c* home = Opponent()->GetHomeObject(environment_, side_);
    MoveTo(HomePlace(home), home != nullptr);
}

void cAIGroup::Attack(rts_object_c* target)
{
    if (kind_ == AI_GROUP_DEFENDERS || kind_ == AI_GROUP_TYONFUS)
        return;
    if (target != nullptr && target->side == side_)
        target = nullptr;
    if (members_.empty())
        return;
    for (const cAIGroupMember& m : members_)
        if (is_ready(m.object))
            return;
    cAIOpponent* ai = Opponent();
    std::vector<rts_object_c*> attackers;
    for (const cAIGroupMember& m : members_)
        if (!is_destroyed(m.object))
            attackers.push_back(m.object);
    if (ai->GetEnvData(environment_)->params().Setting(3) != 0 && ai->RandomFloat(0.0f, 10.0f) <= 3.3f &&
        kind_ == AI_GROUP_LIGHT_FIGHTERS) {
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (o->has_class(OBJECT_PORTAL)) {
                environment_->teleport_objects(o, attackers, true);
                state_ = AI_GROUP_ENGAGED;
                return;
            }
        return;
    }
    std::vector<rts_object_c*> targets;
    if (target != nullptr) {
        targets.push_back(target);
    } else {
        const char* own = side_->get_name().c_str();
        for (rts_object_c* o : ai->Enemies(environment_)) {
            if (StrCmpNoCase(o->side->get_name().c_str(), own) == 0)
                continue;
            if (o->is_teleporting() || is_destroyed(o) || o->has_class(OBJECT_PORTAL))
                continue;
            targets.push_back(o);
        }
    }
    if (!targets.empty() && !attackers.empty()) {
        environment_->attack_group_to_group(targets, attackers, true, true);
        state_ = AI_GROUP_ENGAGED;
    } else {
        state_ = AI_GROUP_IDLE;
    }
}

void cAIGroup::Prune(const cAIHeldObjects& held)
{
    if (members_.empty())
        return;
    if (state_ == AI_GROUP_TARGET_SET && target_ != nullptr && !held.Holds(target_)) {
        target_ = nullptr;
        state_ = AI_GROUP_IDLE;
    }
    std::erase_if(members_,
                  [&](const cAIGroupMember& m) { return !held.Holds(m.object) || m.object->get_id() != m.id; });
}

void cAIGroup::UpdateKind(cList<cAIGroup>& groups)
{
    if (kind_ == AI_GROUP_TYONFUS)
        return;
    const int32_t count = GetMemberCount();
    if (count <= 0 || count >= maximum_)
        return;
    cAIOpponent* ai = Opponent();
    cAIProtectionLists& protection = ai->GetEnvData(environment_)->protection();
    const float radius = kind_ == AI_GROUP_HEAVY_DESTROYERS ? 1500.0f : 1000.0f;
    const CVector3 centre = GetCentre();
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        if (o->side != side_ || protection.IsLeftAlone(o) || ai_distance(o->get_position(), centre) > radius ||
            !PassesClassTest(kind_, o))
            continue;
        cAIGroup* other = FindGroupOf(groups, o);
        if (other == nullptr || other == this || other->GetMemberCount() >= other->minimum_)
            continue;
        members_.insert(members_.end(), other->members_.begin(), other->members_.end());
        other->members_.clear();
        if (kind_ == AI_GROUP_DEFENDERS)
            MoveHome();
        return;
    }
}

void cAIGroup::Plan()
{
    if (members_.empty())
        return;
    if (target_ != nullptr) {
        MoveTo(target_->get_position());
        return;
    }
    const CVector3 centre = GetCentre();
    // No status changes while the group plans: one walk's answers serve every loop below.
    cAISideStatusWalk status(Opponent()->species_list());
    const auto enemy = [&](const rts_object_c* x) { return status.Of(x->side) == 2; };
    const std::vector<rts_object_c*>& enemies = Opponent()->Enemies(environment_);
    if (kind_ != AI_GROUP_DEFENDERS) {
        const float speed = GetSpeed();
        // Only an enemy the first member's world group already holds on its list is chased: the group
        // keeps to the fight it is in rather than turning on whatever passes by.
        rts_object_c* first = members_.front().object;
        std::optional<rts_object_list_t> listed;
        for (rts_object_c* o : enemies)
            if (!o->has_class(OBJECT_PORTAL) && ai_distance(o->get_position(), centre) < kEnemyRange &&
                speed > body_speed(o) && on_world_group_list(first, o, listed)) {
                Attack(o);
                listed.reset(); // the attack may have put the member in another world group
            }
    }
    if (kind_ == AI_GROUP_TYONFUS) {
        rts_object_c* carrier = members_.front().object;
        // An empty carrier falls back beside its base, not onto it: a move into the building would put it
        // on the launch point of a factory there, shut for as long as the alarm lasts.
        std::optional<CVector3> beside;
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (enemy(o) && !o->has_class(OBJECT_PORTAL) &&
                ai_distance(o->get_position(), centre) < kCarrierAlarmRange && carrier->get_filled() == 0.0f) {
                const rts_object_c* base =
                    highest_priority(environment_, [&](const rts_object_c* x) { return x->side == side_; });
                if (base == nullptr)
                    continue;
                if (!beside)
                    beside = PlaceBeside(*base);
                MoveTo(*beside, true);
            }
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (enemy(o) && !o->has_class(OBJECT_PORTAL) && ai_distance(o->get_position(), centre) < kEnemyRange)
                carrier->unload(true);
        if (state_ != AI_GROUP_ENGAGED && carrier->get_filled() == 1.0f && carrier->get_body() != nullptr &&
            !carrier->get_body()->has_arrived()) {
            const rts_object_c* goal = highest_priority(
                environment_, [&](const rts_object_c* x) { return enemy(x) && !x->has_class(OBJECT_MILITARY); });
            if (goal != nullptr)
                MoveTo(goal->get_position());
        }
    }
    state_ = AI_GROUP_IDLE;
    for (const cAIGroupMember& m : members_)
        if (keeps_group_engaged(m.object)) {
            state_ = AI_GROUP_ENGAGED;
            break;
        }
}

// ---- maintenance

namespace {

void remove_empty(cList<cAIGroup>& groups)
{
    cList<cAIGroup>::Node* n = groups.GetHead();
    while (n != nullptr) {
        cList<cAIGroup>::Node* next = n->next;
        if (n->element->GetMemberCount() == 0) {
            groups.SetCursor(n);
            groups.RemoveCurrent();
        }
        n = next;
    }
}

void prune_all(cList<cAIGroup>& groups, const cAIHeldObjects& held)
{
    for (cList<cAIGroup>::Node* n = groups.GetHead(); n != nullptr; n = n->next)
        n->element->Prune(held);
    remove_empty(groups);
}

} // namespace

void ai_maintain_groups(cList<cAIGroup>& groups, rts_environment_c* environment, cAIHeldObjects& held)
{
    if (groups.IsEmpty())
        return;
    held.Refresh(environment);
    prune_all(groups, held);
    if (!groups.IsEmpty()) {
        for (cList<cAIGroup>::Node* n = groups.GetHead(); n != nullptr; n = n->next)
            n->element->UpdateKind(groups);
        remove_empty(groups);
    }
    prune_all(groups, held);
    for (cList<cAIGroup>::Node* n = groups.GetHead(); n != nullptr; n = n->next)
        n->element->Plan();
    prune_all(groups, held);
}
