// The callbacks that order objects: moves, attacks, teleports, guards and tactics, each given through
// the environment's order operations as a player gives it (issued here). The objects are picked by
// name, by kind or by a name prefix with a number range; a prefix order takes only objects that no
// group holds.

#include <cstdint>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"

namespace script_callbacks {

namespace {

// The object of the species whose class priority is strictly highest (or strictly lowest); the first of
// equals wins.
rts_object_c* ByPriority(const rts_environment_c* environment, const char* species, bool highest)
{
    rts_object_c* best = nullptr;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if (!OfSpecies(o, species))
            continue;
        if (best == nullptr ||
            (highest ? o->get_priority() > best->get_priority() : o->get_priority() < best->get_priority()))
            best = o;
    }
    return best;
}

// The level's first environment, whichever the player views; null in a level without one.
rts_environment_c* FirstEnvironment(const rts_layout_c* level)
{
    return level->environments().empty() ? nullptr : level->environments().front().get();
}

// Orders issued as a player issues them: through the environment's order operations, issued here.
void Move(rts_environment_c* environment, const rts_object_array_t& objects, const CVector3& destination)
{
    environment->move_group(objects, destination, false, true);
}

void AttackWith(rts_environment_c* environment, rts_object_c* target, const rts_object_array_t& attackers)
{
    environment->attack_group_to_group(rts_object_array_t{target}, attackers, true, true);
}

// The object of that name (any case) in the level's first environment, or null; `environment` is that
// environment (null in a level without one).
rts_object_c* InFirstEnvironment(uintptr_t userWord, const char* name, rts_environment_c*& environment)
{
    environment = FirstEnvironment(Manager(userWord).GetLevel());
    return environment != nullptr ? FindIn(environment, name) : nullptr;
}

// The attacker attacks the target when the environment has both.
void AttackByNames(rts_environment_c* environment, const char* attackerName, const char* targetName)
{
    if (environment == nullptr)
        return;
    rts_object_c* attacker = FindIn(environment, attackerName);
    rts_object_c* target = FindIn(environment, targetName);
    if (attacker != nullptr && target != nullptr)
        AttackWith(environment, target, rts_object_array_t{attacker});
}

// An object by name and a kind of objects (type, class, side), read in that order: the environment
// that holds the object (null, with a null object, when none does).
struct SNamedAndKind {
    rts_environment_c* environment = nullptr;
    rts_object_c* object = nullptr;
    SObjectKind kind;
};

SNamedAndKind ReadNamedAndKind(CArgs& args, uintptr_t userWord)
{
    SNamedAndKind read;
    const char* name = args.Str();
    read.kind = SObjectKind::Read(args, SObjectKind::kTypeFirst);
    read.environment = FindObject(Manager(userWord).GetLevel(), name, read.object);
    return read;
}

// The objects a prefix order takes: the name begins with the prefix and the number after it lies in
// [min, max), no group holds them and, where the order asks, they stand still.
struct SPrefixRange {
    const char* prefix = nullptr;
    int32_t min = 0;
    int32_t max = 0;

    // The prefix, min and max in that order.
    static SPrefixRange Read(CArgs& args)
    {
        SPrefixRange read;
        read.prefix = args.Str();
        read.min = args.Long();
        read.max = args.Long();
        return read;
    }
    bool Takes(const rts_object_c* o, bool atRest) const
    {
        return HasPrefix(o, prefix) && (!atRest || AtRest(o)) && InRange(o, prefix, min, max) && !InGroup(o);
    }
};

} // namespace

// ---- single objects

void SetObjectTactics(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    const char* name = args.Str();
    const int32_t tactics = args.Long();
    rts_object_c* object = environment->get_head();
    while (object != nullptr && StrCmpNoCase(object->get_name().c_str(), name) != 0)
        object = object->get_next();
    if (object == nullptr)
        return;
    // The script numbers the first two tactics the other way round.
    uint32_t value = 0;
    switch (tactics) {
    case 0: value = 1; break;
    case 1: value = 0; break;
    case 2: value = 2; break;
    default: ErrorLog::Fatal("Przekazana ZLA wartosc  do SetObjectTactics !!!"); return;
    }
    object->set_tactics(value, true);
}

void MoveObject(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* name = args.Str();
    const char* environmentName = args.Str();
    const CVector3 destination = ReadPoint(args, "MoveObject");
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(environmentName);
    rts_object_c* object = environment->find_object(name);
    Move(environment, rts_object_array_t{object}, destination);
}

void MoveObjectToPointOnSphere(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* environmentName = args.Str();
    const char* name = args.Str();
    const float cx = Finite(args.Float(), "MoveObjectToPointOnSphere", "cx");
    const float cy = Finite(args.Float(), "MoveObjectToPointOnSphere", "cy");
    const float cz = Finite(args.Float(), "MoveObjectToPointOnSphere", "cz");
    const float radius = Finite(args.Float(), "MoveObjectToPointOnSphere", "radius");
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(environmentName);
    rts_object_c* object = environment->find_object(name);
    const CVector3 p = object->get_position();
    const CVector3 centre(cx, cy, cz);
    // The point of the sphere nearest the object, inside or outside.
    const CVector3 destination = RayOnSphere(p, Direction(p, centre), centre, radius, false);
    Move(environment, rts_object_array_t{object}, destination);
}

void MoveObjectToOther(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* environmentName = args.Str();
    const char* name = args.Str();
    const char* otherName = args.Str();
    const float distance = Finite(args.Float(), "MoveObjectToOther", "distance");
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(environmentName);
    rts_object_c* object = environment->find_object(name);
    rts_object_c* other = environment->find_object(otherName);
    const CVector3 p = object->get_position();
    const CVector3 k = other->get_position();
    const CVector3 destination = RayOnSphere(p, Direction(p, k), k, other->radius + distance, false);
    Move(environment, rts_object_array_t{object}, destination);
}

// ---- by kind and by prefix

void AttackForEnvironment(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const SNamedAndKind target = ReadNamedAndKind(args, userWord);
    if (target.environment == nullptr)
        return;
    // One order per attacker, the target itself not left out of the walk.
    for (rts_object_c* o = target.environment->get_head(); o != nullptr;) {
        rts_object_c* next = o->get_next();
        if (target.kind.Matches(o))
            AttackWith(target.environment, target.object, rts_object_array_t{o});
        o = next;
    }
}

void TeleportToEnvirnoment(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const SNamedAndKind portal = ReadNamedAndKind(args, userWord);
    if (portal.environment == nullptr)
        return;
    rts_object_array_t travellers;
    for (rts_object_c* o = portal.environment->get_head(); o != nullptr; o = o->get_next())
        if (portal.kind.Matches(o))
            travellers.push_back(o);
    // Issued also when nothing matched.
    portal.environment->teleport_objects(portal.object, travellers, true);
}

void SetObjectsMinMaxNewTarget(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    const SPrefixRange taken = SPrefixRange::Read(args);
    const float range = args.Float();
    environment->refresh_index_all();
    for (rts_object_c* a = environment->get_head(); a != nullptr; a = a->get_next()) {
        if (!taken.Takes(a, true))
            continue;
        // The first object from the head of the list that is a side's or a projectile, of another side
        // name, strictly within range (the index gives those that may lie within it, in list order).
        for (rts_object_c* b : environment->objects_near(a->get_position(), range, kListOrder)) {
            if (b->side == nullptr && !b->has_class(OBJECT_MISSILE | OBJECT_LASER))
                continue;
            if (StrCmpNoCase(b->get_species_name(), a->get_species_name()) == 0)
                continue;
            if ((b->get_position() - a->get_position()).Length() < range) {
                AttackWith(environment, b, rts_object_array_t{a});
                break;
            }
        }
    }
}

void MoveObjectsMinMax(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* environmentName = args.Str();
    const SPrefixRange taken = SPrefixRange::Read(args);
    const CVector3 destination = ReadPoint(args, "MoveObjectsMinMax");
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(environmentName);
    rts_object_array_t movers;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (taken.Takes(o, true))
            movers.push_back(o);
    if (!movers.empty())
        Move(environment, movers, destination);
}

void AttackObjectsMinMax(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    const SPrefixRange taken = SPrefixRange::Read(args);
    const char* targetName = args.Str();
    const char* targetSpecies = args.Str();
    rts_object_c* target = FindIn(environment, targetName);
    if (target == nullptr)
        target = ByPriority(environment, targetSpecies, true);
    // Units still moving attack too.
    rts_object_array_t attackers;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (taken.Takes(o, false))
            attackers.push_back(o);
    if (!attackers.empty() && target != nullptr)
        AttackWith(environment, target, attackers);
}

void MovObjectsInFormation(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* environmentName = args.Str();
    const char* leaderName = args.Str();
    const char* prefix = args.Str();
    const CVector3 point = ReadPoint(args, "MovObjectsInFormation");
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(environmentName);
    rts_object_c* leader = environment->find_object(leaderName);
    rts_object_array_t members{leader};
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (HasPrefix(o, prefix) && AtRest(o))
            members.push_back(o);
    // A moving leader is followed to its goal.
    const CVector3 destination = AtRest(leader) ? point : leader->get_body()->get_goal_point();
    Move(environment, members, destination);
}

void GuardUnitsByPrefix(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* guardedPrefix = args.Str();
    const char* guardPrefix = args.Str();
    if (environment == nullptr)
        return;
    uint32_t guarded = 0, guards = 0;
    for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if (HasPrefix(o, guardedPrefix))
            ++guarded;
        else if (HasPrefix(o, guardPrefix))
            ++guards;
    }
    if (guards == 0 || guarded == 0 || guards < guarded)
        return;
    // Guards are dealt out in list order over the guarded objects, cyclically.
    rts_object_c* cursor = nullptr;
    for (rts_object_c* guard = environment->get_head(); guard != nullptr; guard = guard->get_next()) {
        if (!HasPrefix(guard, guardPrefix) || InGroup(guard))
            continue;
        rts_object_c* c = cursor != nullptr ? cursor->get_next() : environment->get_head();
        for (;; c = c->get_next()) {
            if (c == nullptr)
                c = environment->get_head();
            if (HasPrefix(c, guardedPrefix))
                break;
        }
        cursor = c;
        Move(environment, rts_object_array_t{guard}, cursor->get_position());
    }
}

// ---- attacks by name and priority

void AttackInEnv(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    const char* attacker = args.Str();
    const char* target = args.Str();
    AttackByNames(environment, attacker, target);
}

void Attack(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* attacker = args.Str();
    const char* target = args.Str();
    AttackByNames(FirstEnvironment(Manager(userWord).GetLevel()), attacker, target);
}

void AttackMinImportantObjectFromSpecies(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* species = args.Str();
    rts_environment_c* environment = nullptr;
    rts_object_c* attacker = InFirstEnvironment(userWord, args.Str(), environment);
    if (attacker == nullptr)
        return;
    if (rts_object_c* target = ByPriority(environment, species, false))
        AttackWith(environment, target, rts_object_array_t{attacker});
}

void AttackObjByType(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* species = args.Str();
    const char* type = args.Str();
    rts_environment_c* environment = nullptr;
    rts_object_c* attacker = InFirstEnvironment(userWord, args.Str(), environment);
    if (attacker == nullptr)
        return;
    rts_object_c* target = nullptr;
    for (rts_object_c* o = environment->get_head(); o != nullptr && target == nullptr; o = o->get_next())
        if (OfSpecies(o, species) && StrCmpNoCase(PrototypeName(o), type) == 0)
            target = o;
    if (target == nullptr)
        target = ByPriority(environment, species, true);
    if (target != nullptr)
        AttackWith(environment, target, rts_object_array_t{attacker});
}

} // namespace script_callbacks
