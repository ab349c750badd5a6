// The think step of the computer opponent: once per environment and step, after the groups and the
// tasks, it queues what to build, repair and sell, sets off an explosive unit, forms the free units into
// groups and sends the idle groups out.

#include <cmath>
#include <limits>

#include "ai/ComputerOpponent.h"
#include "ai/Group.h"
#include "ai/Params.h"
#include "ai/Tasks.h"
#include "ai/BuildTasks.h"
#include "ai/WeightedChoice.h"
#include "base/strings/StrUtil.h"
#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

// The walk's order that the index's answers keep.
constexpr auto kListOrder = rts_environment_c::near_order_t::list;

constexpr float kEnemyNearRange = 2100.0f;
constexpr float kBoardingRange = 2000.0f;
constexpr float kGatheringRadius = 2000.0f;

bool same_name(const char* a, const char* b) { return StrCmpNoCase(a, b) == 0; }

} // namespace

float ai_shock_wave_range(const rts_object_c* object)
{
    if (object->side == nullptr)
        return 0.0f;
    return object->side->shock_wave_range * object->radius * object->shock_wave_efficiency;
}

bool ai_has_waypoint(const rts_object_c* object)
{
    // The steering keeps its waypoint as its node in the world's list of reserved destinations.
    const rts_behaviour_c* b = object->get_behaviour();
    if (b == nullptr || b->get_waypoint() == nullptr)
        return false;
    const auto* node = static_cast<const CListNode<rts_goal_c>*>(b->get_waypoint());
    const float d = ai_distance(node->element->position, object->get_position());
    return std::isfinite(d) && d > 0.0f;
}

void cAIOpponent::Think(rts_environment_c* environment, rts_layout_c* level, rts_species_c* side, float dt)
{
    (void)dt;
    cAIEnvData* data = GetEnvData(environment);
    if (data == nullptr)
        return;
    // The searches below go through the environment's index: bring it to where the objects stand.
    environment->refresh_index_all();
    ThinkPower(data, level, side);
    ThinkRepair(environment, data, level, side);
    ThinkHarvesters(environment, data, level, side);
    ThinkReactionBuild(environment, data, level, side);
    ThinkExplosive(environment, data, side);
    ThinkNewGroups(environment, data, level, side);
    ThinkGroupActions(environment, data, side);
    ThinkTactics(environment, side);
}

// 1. Power: a power source once the consumption, weighed by the power level, outgrows the supply.
void cAIOpponent::ThinkPower(cAIEnvData* data, rts_layout_c* level, rts_species_c* side)
{
    float k = 0.0f;
    switch (data->params().Setting(2)) {
    case 1: k = 0.6f; break;
    case 2: k = 1.01f; break;
    case 3: k = 1.31f; break;
    default: break;
    }
    if (k == 0.0f)
        return;
    const float supply = side->get_power_supply();
    if (supply == 0.0f || side->get_power_consumption() * k / supply > 1.0f) {
        auto* t = new cTaskCommonBuildPowerSource(nullptr, nullptr, level, side);
        t->SetWeight(2.0f);
        data->tasks().AddTask(t);
    }
}

// 2. Repair: every damaged own object, weighted by its class priority.
void cAIOpponent::ThinkRepair(rts_environment_c* environment, cAIEnvData* data, rts_layout_c* level,
                              rts_species_c* side)
{
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (o->side == side && o->get_energy() < 0.95f) {
            auto* t = new cTaskCommon0Repair(o, nullptr, level, side);
            t->SetWeight(o->get_priority());
            data->tasks().AddTask(t);
        }
}

// 3. Harvesters, below the harvester funds limit: the minimum, more while the side is stronger than
// the strength limit, or sell them all where nothing is left to harvest.
void cAIOpponent::ThinkHarvesters(rts_environment_c* environment, cAIEnvData* data, rts_layout_c* level,
                                  rts_species_c* side)
{
    cAIParams& p = data->params();
    if (budget_->GetFunds() >= static_cast<float>(p.HVSetting(5)))
        return;
    cTaskList& tasks = data->tasks();
    if (HasResourceDeposit(environment)) {
        const int32_t harvesters = CountObjectsOfClass("Harvester", environment);
        if (harvesters < p.HVSetting(1)) {
            auto* t = new cTaskCommonBuildHV(nullptr, nullptr, level, side);
            t->SetWeight(1.0f);
            tasks.AddTask(t);
        }
        if (harvesters < p.HVSetting(2) && GetStrengthBalance(environment, side) > static_cast<float>(p.HVSetting(3))) {
            auto* t = new cTaskCommonBuildHV(nullptr, nullptr, level, side);
            t->SetWeight(1.0f);
            tasks.AddTask(t);
        }
    } else if (p.HVSetting(4) == 0) {
        auto* t = new cTaskCommonSellAllHV(nullptr, nullptr, level, side);
        t->SetWeight(2.0f);
        tasks.AddTask(t);
    }
}

// 4. Reaction build, above a fund of 250: a Tyonfus below its limit, then one unit class drawn by the
// build settings.
void cAIOpponent::ThinkReactionBuild(rts_environment_c* environment, cAIEnvData* data, rts_layout_c* level,
                                     rts_species_c* side)
{
    if (side->get_fund() <= 250.0)
        return;
    cAIParams& p = data->params();
    cTaskList& tasks = data->tasks();
    if (p.BuildMask(AI_TYONFUS) != 0 && CountObjectsOfType("Tyonfus", environment) < p.BuildLimit(AI_TYONFUS)) {
        auto* t = new cTaskStone0BuildTyonfus(nullptr, nullptr, level, side);
        t->SetWeight(0.7f);
        tasks.AddTask(t);
    }
    cWeightedChoice choice(side);
    for (int i = 0; i < 6; ++i)
        if (p.BuildSetting(i + 1) > 0)
            choice.AddElement(i, static_cast<float>(p.BuildSetting(i + 1)));
    cAnyTask* t = nullptr;
    switch (choice.Pick(0.0f)) {
    case 0: t = new cTaskCommonBuildDefender(nullptr, nullptr, level, side); break;
    case 1: t = new cTaskCommonBuildLightFighter(nullptr, nullptr, level, side); break;
    case 2: t = new cTaskCommonBuildHeavyFighter(nullptr, nullptr, level, side); break;
    case 3: t = new cTaskCommonBuildLightDestroyer(nullptr, nullptr, level, side); break;
    case 4: t = new cTaskCommonBuildHeavyDestroyer(nullptr, nullptr, level, side); break;
    case 5: t = new cTaskCommonBuildHeavyKamikaze(nullptr, nullptr, level, side); break;
    default: break;
    }
    if (t != nullptr) {
        t->SetWeight(0.7f);
        tasks.AddTask(t);
    }
}

// 5. Explosive: only the first charged own object on its way is weighed, against the strength of
// everything of other sides inside its shock wave.
void cAIOpponent::ThinkExplosive(rts_environment_c* environment, cAIEnvData* data, rts_species_c* side)
{
    const int32_t threshold = data->params().Setting(5);
    if (threshold == 0)
        return;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if (o->side != side || !ai_has_waypoint(o) || o->charged != 1.0f)
            continue;
        const float range = ai_shock_wave_range(o);
        float sum = 0.0f;
        // The index gives the objects that may lie within the range, in list order (the sum's order).
        for (rts_object_c* x : environment->objects_near(o->get_position(), range, kListOrder))
            if (x->side != side && ai_distance(x->get_position(), o->get_position()) < range)
                sum += GetUnitStrength(x);
        if (static_cast<float>(threshold) <= sum)
            o->blast(true);
        return;
    }
}

// 6. New groups, in kind order, each around the first free unit of its kind.
void cAIOpponent::ThinkNewGroups(rts_environment_c* environment, cAIEnvData* data, rts_layout_c* level,
                                 rts_species_c* side)
{
    struct kind_t {
        AIGroupKind kind;
        int32_t (cAIOpponent::*count)(rts_environment_c*);
        rts_object_c* (cAIOpponent::*first)(rts_environment_c*);
    };
    static const kind_t kKinds[] = {
        {AI_GROUP_DEFENDERS, &cAIOpponent::CountFreeDefender, &cAIOpponent::GetFirstUnassignedDefender},
        {AI_GROUP_KAMIKAZE, &cAIOpponent::CountFreeKamikaze, &cAIOpponent::GetFirstFreeKamikaze},
        {AI_GROUP_LIGHT_FIGHTERS, &cAIOpponent::CountFreeLightFighter, &cAIOpponent::GetFirstFreeLightFighter},
        {AI_GROUP_HEAVY_FIGHTERS, &cAIOpponent::CountFreeHeavyFighter, &cAIOpponent::GetFirstFreeHeavyFighter},
        {AI_GROUP_LIGHT_DESTROYERS, &cAIOpponent::CountFreeLightDestroyer, &cAIOpponent::GetFirstFreeLightDestroyer},
        {AI_GROUP_HEAVY_DESTROYERS, &cAIOpponent::CountFreeHeavyDestroyer, &cAIOpponent::GetFirstFreeHeavyDestroyer},
        {AI_GROUP_TYONFUS, &cAIOpponent::CountFreeTyonfus, &cAIOpponent::GetFirstFreeTyonfus},
    };
    for (const kind_t& k : kKinds) {
        if ((this->*k.count)(environment) < 1)
            continue;
        rts_object_c* leader = (this->*k.first)(environment);
        const float radius = k.kind == AI_GROUP_TYONFUS ? 0.0f : kGatheringRadius;
        data->groups().AddElement(new cAIGroup(level, side, environment, leader, radius, k.kind));
    }
}

// 7. Group actions: every idle group boards a carrier, goes for a resource, stays or attacks.
void cAIOpponent::ThinkGroupActions(rts_environment_c* environment, cAIEnvData* data, rts_species_c* side)
{
    cAIParams& p = data->params();
    bool enemy_near = false;
    bool enemies_gathered = false; // the enemies' places, read once for every idle group of this step
    for (cList<cAIGroup>::Node* n = data->groups().GetHead(); n != nullptr; n = n->next) {
        cAIGroup* group = n->element;
        if (group->GetState() != AI_GROUP_IDLE)
            continue;
        const CVector3 centre = group->GetCentre();
        if (!enemy_near && !enemies_gathered) {
            enemies_gathered = true;
            enemy_positions_.clear();
            for (const rts_object_c* o : Enemies(environment))
                enemy_positions_.push_back(o->get_position());
        }
        for (std::size_t i = 0; i < enemy_positions_.size() && !enemy_near; ++i)
            if (ai_distance(enemy_positions_[i], centre) <= kEnemyNearRange)
                enemy_near = true;
        if (p.BuildMask(AI_TYONFUS) != 0 && group->GetKind() == AI_GROUP_LIGHT_FIGHTERS && !enemy_near &&
            BoardCarrier(environment, group, centre))
            continue;
        cWeightedChoice action(side);
        if (group->GetKind() != AI_GROUP_KAMIKAZE)
            for (int i = 0; i < 3; ++i)
                if (p.Setting(6 + i) != 0)
                    action.AddElement(i, static_cast<float>(p.Setting(6 + i)));
        if (p.Setting(9) != 0)
            action.AddElement(3, static_cast<float>(p.Setting(9)));
        action.AddElement(4, 100.0f);
        if (p.Setting(3) != 0)
            action.AddElement(5, static_cast<float>(p.Setting(3)));
        const int32_t picked = action.Pick(0.0f);
        if (picked >= 0 && picked <= 2) {
            static const int32_t kResources[3] = {RESOURCE_FERRUM, RESOURCE_HYDROGENIUM, RESOURCE_URANIUM};
            const int32_t kind = kResources[picked];
            rts_object_c* nearest = environment->nearest_object(
                centre, 0.0f, true, [kind](const rts_object_c* o) { return o->resource_kind == kind; });
            if (nearest != nullptr)
                group->Attack(nearest);
        } else if (picked == 4) {
            rts_species_c* enemy = DrawEnemySide(side);
            group->Attack(DrawAttackTarget(environment, side, enemy));
        }
    }
}

// 7b. Boarding: a light-fighter group with no enemy near docks at the nearest carrier with room, when it
// lies within boarding range; answers whether it did.
bool cAIOpponent::BoardCarrier(rts_environment_c* environment, cAIGroup* group, const CVector3& centre)
{
    float best = std::numeric_limits<float>::infinity();
    rts_object_c* carrier = environment->nearest_object(
        centre, best, true, [](const rts_object_c* o) { return ai_is_type(o, "Tyonfus") && o->get_filled() != 1.0f; },
        &best);
    if (carrier == nullptr || !(best <= kBoardingRange))
        return false;
    group->SetState(AI_GROUP_BOARDING);
    std::vector<rts_object_c*> members;
    group->GetObjects(members);
    environment->dock_object(carrier, members, true);
    return true;
}

// The attack's enemy side: drawn over the sides of status 2 by their priorities; none without one.
rts_species_c* cAIOpponent::DrawEnemySide(rts_species_c* side)
{
    cWeightedChoice sides(side);
    int32_t index = 0;
    for (cAISpeciesList::Node* s = species_.GetHead(); s != nullptr; s = s->next)
        if (s->element->status == 2)
            sides.AddElement(index++, s->element->priority);
    const int32_t drawn = sides.Pick(1.0f);
    index = 0;
    for (cAISpeciesList::Node* s = species_.GetHead(); s != nullptr && drawn >= 0; s = s->next)
        if (s->element->status == 2 && index++ == drawn)
            return s->element->side;
    return nullptr;
}

// The attack's target among the enemy side's objects of the environment: drawn between its object of
// the highest class priority (a later one wins a tie), its first harvester, and none (the group chooses).
rts_object_c* cAIOpponent::DrawAttackTarget(rts_environment_c* environment, rts_species_c* side,
                                            const rts_species_c* enemy)
{
    cWeightedChoice pick(side);
    pick.AddElement(0, 30.0f);
    pick.AddElement(1, 20.0f);
    pick.AddElement(2, 20.0f);
    rts_object_c* target = nullptr;
    switch (pick.Pick(1.0f)) {
    case 0:
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->side == enemy && (target == nullptr || o->get_priority() >= target->get_priority()))
                target = o;
        break;
    case 1:
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->side == enemy && same_name(o->get_class_name(), "Harvester"))
                return o;
        break;
    default: break;
    }
    return target;
}

// 8. Tactics: every fighter and destroyer, every step.
void cAIOpponent::ThinkTactics(rts_environment_c* environment, rts_species_c* side)
{
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (o->side == side && (same_name(o->get_class_name(), "Fighter") || same_name(o->get_class_name(), "Destroyer")))
            o->set_tactics(2, true);
}
