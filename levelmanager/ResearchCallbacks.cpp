// The callbacks that shape a side's research and the allegiance of single units: which invention
// classes a side may research, which units cannot be destroyed, which leave the player's command and
// come back, and a scripted swarm attack of a side's idle military units.

#include <cstdint>
#include <vector>

#include "base/math/Random.h"
#include "base/strings/StrUtil.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/hooks/ObjectArray.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace script_callbacks {

namespace {

// The invention class that each of SetResearchTree's switches adds, in argument order ("Power" and
// "Shield" stand twice: either switch adds the class, both add it twice).
constexpr const char* kResearchSwitches[] = {"Harvest", "Harvester", "Mothership", "Power",  "Production",
                                             "Sell",    "Shield",    "Spark",      "Blast",  "Chaos",
                                             "Shock",   "Nullify",   "Power",      "Shield", "Outburst"};
constexpr int kResearchSwitchCount = static_cast<int>(sizeof kResearchSwitches / sizeof kResearchSwitches[0]);
static_assert(kResearchSwitchCount == 15);

// The swarm's tactics: attack whatever comes in range.
constexpr uint32_t kSwarmTactics = 2;
// LocustAttack's draw: [0, 6), truncated to the candidate number; 1 to 4 name a candidate.
constexpr float kCandidateDraw = 6.0f;
constexpr int kCandidateCount = 4;

// In every environment, in level order, the first object of that name (any case) gets `set` and loses
// `clear`; environments without it are left alone.
void ChangeStateOfFirst(uintptr_t userWord, CScriptArgumentList& list, uint32_t set, uint32_t clear)
{
    CArgs args(list);
    const char* name = args.Str();
    for (const auto& environment : Manager(userWord).GetLevel()->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (StrCmpNoCase(o->get_name().c_str(), name) == 0) {
                o->state_flags = (o->state_flags & ~clear) | set;
                break;
            }
}

bool IsDeserted(const rts_object_c* object) { return (object->state_flags & OBJECT_STATE_DESERTED) != 0; }

bool IsMoving(const rts_object_c* object)
{
    const rts_physical_object_c* body = object->get_body();
    return body != nullptr && body->is_moving();
}

bool IsFighterClass(const rts_object_c* object)
{
    const char* name = object->get_class_name();
    return StrCmpNoCase(name, "Destroyer") == 0 || StrCmpNoCase(name, "Fighter") == 0;
}

} // namespace

void SetResearchTree(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_species_c* side = Manager(userWord).GetLevel()->find_species(args.Str());
    std::vector<rts_invention_class_c*> classes;
    for (const char* name : kResearchSwitches)
        if (args.Long() != 0)
            classes.push_back(side->find_invention_class(name));
    side->collect_research_options(classes);
}

void EndureUnit(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    ChangeStateOfFirst(userWord, list, OBJECT_STATE_INDESTRUCTIBLE, 0);
}

void DesertUnit(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    ChangeStateOfFirst(userWord, list, OBJECT_STATE_DESERTED, 0);
}

void EnlistUnit(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    ChangeStateOfFirst(userWord, list, 0, OBJECT_STATE_DESERTED);
}

void LocustAttack(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    const char* side = args.Str();

    // 1. The swarm: the side's military units that stand idle and have not deserted.
    rts_object_array_t swarm;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if (StrCmpNoCase(o->get_species_name(), side) != 0 || !o->has_class(OBJECT_MILITARY) || IsMoving(o) ||
            IsDeserted(o))
            continue;
        o->set_tactics(kSwarmTactics, true);
        swarm.push_back(o);
    }
    if (swarm.empty())
        return;

    // 2. The candidates among the objects of other sides that are not destroyed: the last factory,
    // builder, harvester and fighting ship seen, and the first of the highest class priority.
    rts_object_c* candidates[kCandidateCount + 1] = {};
    rts_object_c* fallback = nullptr;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if (StrCmpNoCase(o->get_species_name(), side) == 0 || o->is_destroyed())
            continue;
        if (o->has_class(OBJECT_FACTORY))
            candidates[1] = o;
        if (o->has_class(OBJECT_BUILDER))
            candidates[2] = o;
        if (o->has_class(OBJECT_HARVESTER))
            candidates[3] = o;
        if (IsFighterClass(o))
            candidates[4] = o;
        if (fallback == nullptr || o->get_priority() > fallback->get_priority())
            fallback = o;
    }

    // 3. The draw picks a candidate; a number outside 1 to 4 (the draw may round up to 6.0 itself)
    // takes the fallback, and so does a candidate that is missing.
    const int k = static_cast<int>(RandomRange(0.0f, kCandidateDraw));
    rts_object_c* target = k >= 1 && k <= kCandidateCount && candidates[k] != nullptr ? candidates[k] : fallback;
    if (target != nullptr)
        environment->attack_group_to_group(rts_object_array_t{target}, swarm, true, true);
}

} // namespace script_callbacks
