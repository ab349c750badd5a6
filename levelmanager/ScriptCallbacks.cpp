#include "levelmanager/ScriptCallbacks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "ai/ComputerOpponent.h"
#include "base/errors/ErrorLog.h"
#include "base/math/Angles.h"
#include "base/strings/CStr.h"
#include "base/strings/StrUtil.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "levelmanager/LevelManager.h"
#include "levelmanager/ObjectPlacement.h"
#include "script/ScriptCompound.h"
#include "script/ScriptException.h"
#include "script/ScriptProcedure.h"
#include "script/ScriptTypeDef.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

namespace {

// The walk's order that the environment index's answers keep.
constexpr auto kListOrder = rts_environment_c::near_order_t::list;

using script_callbacks::CArgs;
using script_callbacks::Manager;

// A value that is not finite would enter the world: the script error "Zla wartosc" naming the
// callback and the argument.
float Finite(float value, const char* callback, const char* argument)
{
    if (!std::isfinite(value)) {
        CScriptException error(32);
        char detail[128];
        std::snprintf(detail, sizeof detail, "%s: %s", callback, argument);
        error.SetDetail(detail);
        throw error;
    }
    return value;
}

struct SPlacement {
    CVector3 position, rotation, linearVelocity, angularVelocity;
    float energy = 0.0f;
};

// Reads the twelve floats of a launch and the energy, each checked.
SPlacement ReadPlacement(CArgs& args, const char* callback)
{
    static const char* const kNames[13] = {"px", "py", "pz", "rx", "ry", "rz",    "vx",
                                           "vy", "vz", "wx", "wy", "wz", "energy"};
    float v[13];
    for (int i = 0; i < 13; ++i)
        v[i] = Finite(args.Float(), callback, kNames[i]);
    SPlacement p;
    p.position = CVector3(v[0], v[1], v[2]);
    p.rotation = CVector3(v[3], v[4], v[5]);
    p.linearVelocity = CVector3(v[6], v[7], v[8]);
    p.angularVelocity = CVector3(v[9], v[10], v[11]);
    p.energy = v[12];
    return p;
}

rts_object_c* FindPrototype(rts_layout_c* level, const char* side, const char* objectClass, const char* type)
{
    return level->find_species(side)->find_object_class(objectClass)->find_object(type);
}

// ---- side, production and speech

void GetSpeciesFund(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    const rts_species_c* side = Manager(userWord).GetLevel()->get_active_species();
    *static_cast<float*>(result) = side != nullptr ? static_cast<float>(side->get_fund()) : 0.0f;
}

void GetSpeciesFund2(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_species_c* side = Manager(userWord).GetLevel()->find_species(args.Str());
    *static_cast<float*>(result) = static_cast<float>(side->get_fund());
}

void SetSpeciesFund(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_species_c* side = Manager(userWord).GetLevel()->find_species(args.Str());
    side->set_fund(static_cast<double>(args.Long()));
}

void ActivateSpecies(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    level->set_active_species(level->find_species(args.Str()));
}

void LinkPortals(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    rts_environment_c* environmentA = level->find_environment(args.Str());
    rts_object_c* portalA = environmentA->find_object(args.Str());
    rts_environment_c* environmentB = level->find_environment(args.Str());
    rts_object_c* portalB = environmentB->find_object(args.Str());
    portalA->portal_link(environmentB, portalB);
    portalB->portal_link(environmentA, portalA);
}

void SpecifyProducts(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    const char* side = args.Str();
    const char* objectClass = args.Str();
    const char* type = args.Str();
    rts_object_c* prototype = FindPrototype(level, side, objectClass, type);
    rts_environment_c* environment = level->find_environment(args.Str());
    if (environment->find_object_of_type(prototype) == nullptr)
        ErrorLog::Fatal("RTS", prototype->name.c_str(), "Could not find object!");

    // The list comes from the level's own script, also when a cut scene's script asks.
    auto* own = dynamic_cast<CScriptLevelManager*>(level->get_level_manager());
    const CScriptProcedure* procedure =
        own != nullptr ? own->GetScript().GetProgram()->FindProcedure("getListElement") : nullptr;
    if (procedure == nullptr || !ScriptDeclarationMatches(*procedure, "SSSl:l"))
        ErrorLog::Fatal("zle wekonanie internal procs <CLevelManager::specifyProducts>");
    std::vector<rts_object_c*> products;
    for (int32_t i = 0;; ++i) {
        CStr productSide, productClass, productType;
        int32_t index = i;
        int32_t answer = 0;
        if (!own->GetScript().CallProcedureArgs("getListElement", {&productSide, &productClass, &productType, &index},
                                                &answer))
            ErrorLog::Fatal("zle wekonanie internal procs <CLevelManager::specifyProducts>");
        if (answer == 0)
            break;
        products.push_back(FindPrototype(level, productSide.c_str(), productClass.c_str(), productType.c_str()));
    }
    // Every object of the prototype gets the options: a side's second factory of a kind builds as well.
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (o->prototype == prototype->prototype)
            RebuildProducts(*o, products);
}

// The side whose character this is (a character does not name its side).
const rts_species_c* SideOfCharacter(const rts_layout_c* level, const rts_character_c* character)
{
    for (const auto& side : level->species())
        for (const auto& c : side->characters())
            if (c.get() == character)
                return side.get();
    return nullptr;
}

void getCurrPlaySpeech(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_layout_c* level = Manager(userWord).GetLevel();
    const rts_layout_c::announcement_t* current = level->get_current_announcement();
    if (current == nullptr) {
        *static_cast<int32_t*>(result) = 0;
        return;
    }
    const rts_species_c* side = SideOfCharacter(level, current->speaker);
    args.StrOut() = side != nullptr ? CStr(side->get_name().c_str()) : CStr("(None)");
    args.StrOut() = current->speaker != nullptr ? CStr(current->speaker->get_name().c_str()) : CStr("(None)");
    args.StrOut() = current->speech != nullptr ? CStr(current->speech->get_name().c_str()) : CStr("(None)");
    *static_cast<int32_t*>(result) = 1;
}

// ---- object creation and removal

void BuidObjectExt(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    CScriptLevelManager& manager = Manager(userWord);
    const char* name = args.Str();
    const char* side = args.Str();
    const char* objectClass = args.Str();
    const char* type = args.Str();
    const char* factoryName = args.Str();
    manager.CreatedObjects().push_back({name, side, type, objectClass});
    rts_object_c* factory = nullptr;
    if (FindObject(manager.GetLevel(), factoryName, factory) == nullptr)
        return;
    factory->build_object(FindPrototype(manager.GetLevel(), side, objectClass, type), name, 0, true);
}

void AddObject(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    CScriptLevelManager& manager = Manager(userWord);
    const char* name = args.Str();
    const char* environmentName = args.Str();
    const char* side = args.Str();
    const char* objectClass = args.Str();
    const char* type = args.Str();
    const SPlacement p = ReadPlacement(args, "AddObject");
    manager.CreatedObjects().push_back({name, side, type, objectClass});
    rts_layout_c* level = manager.GetLevel();
    rts_environment_c* environment = level->find_environment(environmentName);
    rts_object_c* object = FindPrototype(level, side, objectClass, type)->clone();
    object->name = name;
    LaunchObject(*object, environment, p.position, p.rotation, p.linearVelocity, p.angularVelocity);
    object->set_energy(p.energy);
    environment->add_object(object);
}

void addNeutralObject(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    const char* name = args.Str();
    const char* environmentName = args.Str();
    const char* type = args.Str();
    const SPlacement p = ReadPlacement(args, "addNeutralObject");
    rts_environment_c* environment = level->find_environment(environmentName);
    rts_object_c* object = level->find_object(type)->clone();
    object->name = name;
    // The first two rotation angles change places for objects without a side.
    const CVector3 rotation(p.rotation.y, p.rotation.x, p.rotation.z);
    LaunchObject(*object, environment, p.position, rotation, p.linearVelocity, p.angularVelocity);
    object->set_energy(p.energy);
    environment->add_object(object);
}

void addDriftyObject(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    const char* name = args.Str();
    const char* environmentName = args.Str();
    const char* type = args.Str();
    const float radius = Finite(args.Float(), "addDriftyObject", "driftRadius");
    const float energy = Finite(args.Float(), "addDriftyObject", "energy");
    rts_environment_c* environment = level->find_environment(environmentName);
    rts_object_c* object = level->find_object(type)->clone();
    object->name = name;
    PlaceDrifting(*object, environment, radius);
    object->set_energy(energy);
    environment->add_object(object);
}

void RemoveObject(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* name = args.Str();
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    rts_object_c* object = environment->find_object(name);
    environment->remove_object(object);
    object->release();
}

// ---- orders and presentation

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

void ActivateEnv(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    level->set_active_environment(level->find_environment(args.Str()));
}

// ---- selecting objects for orders

// A number read from the script's text as atoi reads it (leading blanks, one sign, digits), held at
// the ends of the 32-bit range instead of overflowing.
int32_t ReadNumber(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\v' || *text == '\f' || *text == '\r')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// The name begins with the prefix, letter case counting (an empty prefix matches every name).
bool HasPrefix(const rts_object_c* object, const char* prefix)
{
    return std::strncmp(object->get_name().c_str(), prefix, std::strlen(prefix)) == 0;
}

// The number after the prefix lies in [min, max).
bool InRange(const rts_object_c* object, const char* prefix, int32_t min, int32_t max)
{
    const int32_t n = ReadNumber(object->get_name().c_str() + std::strlen(prefix));
    return min <= n && n < max;
}

// The body has arrived and settled (an object without a body stands still).
bool AtRest(const rts_object_c* object)
{
    rts_physical_object_c* body = object->get_body();
    return body == nullptr || body->would_settle();
}

bool InGroup(const rts_object_c* object)
{
    return object->get_behaviour() != nullptr && object->get_behaviour()->in_group();
}

const char* TypeName(const rts_object_c* object)
{
    const rts_object_c* prototype = object->get_prototype();
    return prototype != nullptr ? prototype->name.c_str() : object->name.c_str();
}

// Type, class and side equal the names, any letter case.
bool IsKind(const rts_object_c* object, const char* type, const char* objectClass, const char* side)
{
    return StrCmpNoCase(TypeName(object), type) == 0 && StrCmpNoCase(object->get_class_name(), objectClass) == 0 &&
           StrCmpNoCase(object->get_species_name(), side) == 0;
}

bool OfSpecies(const rts_object_c* object, const char* species)
{
    return StrCmpNoCase(object->get_species_name(), species) == 0;
}

// The first object of the environment with that name (any case), or null.
rts_object_c* FindIn(const rts_environment_c* environment, const char* name)
{
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (StrCmpNoCase(o->get_name().c_str(), name) == 0)
            return o;
    return nullptr;
}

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

CVector3 ReadPoint(CArgs& args, const char* callback)
{
    const float x = Finite(args.Float(), callback, "x");
    const float y = Finite(args.Float(), callback, "y");
    const float z = Finite(args.Float(), callback, "z");
    return CVector3(x, y, z);
}

// ---- object orders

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

void AttackForEnvironment(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* targetName = args.Str();
    const char* type = args.Str();
    const char* objectClass = args.Str();
    const char* side = args.Str();
    rts_object_c* target = nullptr;
    rts_environment_c* environment = FindObject(Manager(userWord).GetLevel(), targetName, target);
    if (environment == nullptr)
        return;
    // One order per attacker, the target itself not left out of the walk.
    for (rts_object_c* o = environment->get_head(); o != nullptr;) {
        rts_object_c* next = o->get_next();
        if (IsKind(o, type, objectClass, side))
            AttackWith(environment, target, rts_object_array_t{o});
        o = next;
    }
}

void TeleportToEnvirnoment(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* portalName = args.Str();
    const char* type = args.Str();
    const char* objectClass = args.Str();
    const char* side = args.Str();
    rts_object_c* portal = nullptr;
    rts_environment_c* environment = FindObject(Manager(userWord).GetLevel(), portalName, portal);
    if (environment == nullptr)
        return;
    rts_object_array_t travellers;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (IsKind(o, type, objectClass, side))
            travellers.push_back(o);
    // Issued also when nothing matched.
    environment->teleport_objects(portal, travellers, true);
}

void SetObjectsMinMaxNewTarget(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    const char* prefix = args.Str();
    const int32_t min = args.Long();
    const int32_t max = args.Long();
    const float range = args.Float();
    environment->refresh_index_all();
    for (rts_object_c* a = environment->get_head(); a != nullptr; a = a->get_next()) {
        if (!HasPrefix(a, prefix) || !AtRest(a) || !InRange(a, prefix, min, max) || InGroup(a))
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

// ---- geometry

void Fail(const char* message) { ErrorLog::Fatal(message); }

// Where the ray from p along the unit direction d meets the sphere (centre, radius): the smaller or the
// larger root. A ray that misses is fatal before a sphere wholly behind the origin is.
CVector3 RayOnSphere(const CVector3& p, const CVector3& d, const CVector3& centre, float radius, bool larger)
{
    const CVector3 e = centre - p;
    const float b = -2.0f * e.Dot(d);
    const float c = e.Dot(e) - radius * radius;
    const float disc = b * b - 4.0f * c;
    if (disc < 0.0f) {
        Fail("Nie ma rozwiazania");
        return p;
    }
    const float s = std::sqrt(disc);
    const float t1 = (-b - s) * 0.5f;
    const float t2 = (s - b) * 0.5f;
    if (t1 < 0.0f && t2 < 0.0f) {
        Fail("T1 < 0 && T2 < 0");
        return p;
    }
    return p + d * (larger ? t2 : t1);
}

CVector3 Direction(const CVector3& from, const CVector3& to)
{
    CVector3 d = to - from;
    d.Normalize(); // a zero vector ends the program: "Could not divide by zero!"
    return d;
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

void CalculatePointOnSphere(CScriptArgumentList& list, void*, uintptr_t)
{
    CArgs args(list);
    const float radius = args.Float();
    const float cx = args.Float(), cy = args.Float(), cz = args.Float();
    const float px = args.Float(), py = args.Float(), pz = args.Float();
    const float qx = args.Float(), qy = args.Float(), qz = args.Float();
    const CVector3 p(px, py, pz);
    const CVector3 exit = RayOnSphere(p, Direction(p, CVector3(qx, qy, qz)), CVector3(cx, cy, cz), radius, true);
    *static_cast<float*>(args.Next()) = exit.x;
    *static_cast<float*>(args.Next()) = exit.y;
    *static_cast<float*>(args.Next()) = exit.z;
}

void CalculateEndPoint(CScriptArgumentList& list, void*, uintptr_t)
{
    CArgs args(list);
    const float radius = args.Float();
    const float px = args.Float(), py = args.Float(), pz = args.Float();
    const float qx = args.Float(), qy = args.Float(), qz = args.Float();
    const CVector3 p(px, py, pz);
    const CVector3 exit = RayOnSphere(p, Direction(p, CVector3(qx, qy, qz)), CVector3(), radius, true);
    *static_cast<float*>(args.Next()) = exit.x;
    *static_cast<float*>(args.Next()) = exit.y;
    *static_cast<float*>(args.Next()) = exit.z;
}

// Reads three floats and overwrites them with the answer of `convert`.
template <class F> void Convert3(CScriptArgumentList& list, F&& convert)
{
    CArgs args(list);
    float* x = static_cast<float*>(args.Next());
    float* y = static_cast<float*>(args.Next());
    float* z = static_cast<float*>(args.Next());
    const CVector3 answer = convert(CVector3(*x, *y, *z));
    *x = answer.x;
    *y = answer.y;
    *z = answer.z;
}

void DirToAlpha(CScriptArgumentList& list, void*, uintptr_t)
{
    Convert3(list, [](const CVector3& direction) { return rts_angles_of_direction(direction); });
}

void AlphaToDir(CScriptArgumentList& list, void*, uintptr_t)
{
    Convert3(list, [](const CVector3& angles) { return vector_from_angles(angles); });
}

// ---- group movement and attacks

void MoveObjectsMinMax(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* environmentName = args.Str();
    const char* prefix = args.Str();
    const int32_t min = args.Long();
    const int32_t max = args.Long();
    const CVector3 destination = ReadPoint(args, "MoveObjectsMinMax");
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(environmentName);
    rts_object_array_t movers;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (HasPrefix(o, prefix) && AtRest(o) && InRange(o, prefix, min, max) && !InGroup(o))
            movers.push_back(o);
    if (!movers.empty())
        Move(environment, movers, destination);
}

void AttackObjectsMinMax(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    const char* prefix = args.Str();
    const int32_t min = args.Long();
    const int32_t max = args.Long();
    const char* targetName = args.Str();
    const char* targetSpecies = args.Str();
    rts_object_c* target = FindIn(environment, targetName);
    if (target == nullptr)
        target = ByPriority(environment, targetSpecies, true);
    // Units still moving attack too.
    rts_object_array_t attackers;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (HasPrefix(o, prefix) && InRange(o, prefix, min, max) && !InGroup(o))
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

void RemoveObjectsOutOfSphere(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* prefix = args.Str();
    const float radius = args.Float();
    if (environment == nullptr)
        return;
    for (rts_object_c* o = environment->get_head(); o != nullptr;) {
        rts_object_c* next = o->get_next();
        if (HasPrefix(o, prefix) && o->get_position().Length() > radius) {
            // As RemoveObject: out of every group, order, target and selection, back to the pool.
            environment->remove_object(o);
            o->release();
        }
        o = next;
    }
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
    const char* attackerName = args.Str();
    rts_environment_c* environment = FirstEnvironment(Manager(userWord).GetLevel());
    if (environment == nullptr)
        return;
    rts_object_c* attacker = FindIn(environment, attackerName);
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
    const char* attackerName = args.Str();
    rts_environment_c* environment = FirstEnvironment(Manager(userWord).GetLevel());
    if (environment == nullptr)
        return;
    rts_object_c* attacker = FindIn(environment, attackerName);
    if (attacker == nullptr)
        return;
    rts_object_c* target = nullptr;
    for (rts_object_c* o = environment->get_head(); o != nullptr && target == nullptr; o = o->get_next())
        if (OfSpecies(o, species) && StrCmpNoCase(TypeName(o), type) == 0)
            target = o;
    if (target == nullptr)
        target = ByPriority(environment, species, true);
    if (target != nullptr)
        AttackWith(environment, target, rts_object_array_t{attacker});
}

void HasStoped(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* name = args.Str();
    const rts_object_c* object = environment != nullptr ? FindIn(environment, name) : nullptr;
    *static_cast<int32_t*>(result) = object != nullptr && AtRest(object) ? 1 : 0;
}

// ---- the computer opponent

// The side's computer opponent, found by name (a name no side has is fatal in the lookup).
cAIOpponent* Opponent(uintptr_t userWord, CArgs& args)
{
    rts_species_c* side = Manager(userWord).GetLevel()->find_species(args.Str());
    cAIOpponent* ai = computer_opponent::of(side);
    if (ai == nullptr)
        ErrorLog::Fatal("RTS", side->get_name().c_str(), "The side has no computer opponent!");
    return ai;
}

// A 32-bit word as the script passed it, long or float, unchanged.
int32_t Word(CArgs& args)
{
    int32_t word = 0;
    std::memcpy(&word, args.Next(), sizeof word);
    return word;
}

template <int N> void Words(CArgs& args, int32_t (&values)[N])
{
    for (int32_t& v : values)
        v = Word(args);
}

void AI_CreateEnvData(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    Opponent(userWord, args)->CreateEnvData();
}

void AI_Init(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    Opponent(userWord, args)->Init();
}

void AI_DeInit(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    Opponent(userWord, args)->DeInit();
}

void AI_SetSpecies(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    cAIOpponent* ai = Opponent(userWord, args);
    const char* other = args.Str();
    // The script counts 0 enemy, 1 neutral, 2 allied; the opponent keeps 2 enemy, 0 neutral, 1 allied.
    int32_t status = 0;
    switch (args.Long()) {
    case 0: status = 2; break;
    case 1: status = 0; break;
    case 2: status = 1; break;
    default: ErrorLog::Fatal("CLevelManager::EXTERNAL_CALLBACK_PROC_TEMP(AI_SetSpecies) default!"); return;
    }
    ai->SetSpecies(other, status);
}

void AI_SetSpeciesPriority(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    cAIOpponent* ai = Opponent(userWord, args);
    const char* other = args.Str();
    ai->SetSpeciesPriority(other, args.Float());
}

// The callbacks that hand an environment and a block of words to one operation of the opponent.
template <int N, void (cAIOpponent::*Operation)(const char*, const int32_t*)>
void AIWords(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    cAIOpponent* ai = Opponent(userWord, args);
    const char* environment = args.Str();
    int32_t values[N];
    Words(args, values);
    (ai->*Operation)(environment, values);
}

// The callbacks that hand an environment and a name to one operation of the opponent.
template <void (cAIOpponent::*Operation)(const char*, const char*)>
void AIName(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    cAIOpponent* ai = Opponent(userWord, args);
    const char* environment = args.Str();
    (ai->*Operation)(environment, args.Str());
}

void AI_SetBuildMask(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<kAITypeCount, &cAIOpponent::SetBuildMask>(list, result, userWord);
}
void AI_SetBuildLimitMask(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<kAITypeCount, &cAIOpponent::SetBuildLimitMask>(list, result, userWord);
}
void AI_SetRepairMask(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<kAITypeCount, &cAIOpponent::SetRepairMask>(list, result, userWord);
}
void AI_SetSellMask(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<kAITypeCount, &cAIOpponent::SetSellMask>(list, result, userWord);
}
void AI_SetSettings(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<cAIParams::kSettingsCount, &cAIOpponent::SetSettings>(list, result, userWord);
}
void AI_SetHVSettings(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<cAIParams::kHVSettingsCount, &cAIOpponent::SetHVSettings>(list, result, userWord);
}
void AI_SetBuildSettings(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<cAIParams::kBuildSettingsCount, &cAIOpponent::SetBuildSettings>(list, result, userWord);
}
void AI_SetDefendersReactionBuildSettings(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<cAIParams::kReactionCount, &cAIOpponent::SetDefendersReactionBuildSettings>(list, result, userWord);
}
void AI_SetLightFightersReactionBuildSettings(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<cAIParams::kReactionCount, &cAIOpponent::SetLightFightersReactionBuildSettings>(list, result, userWord);
}
void AI_SetHeavyFightersReactionBuildSettings(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<cAIParams::kReactionCount, &cAIOpponent::SetHeavyFightersReactionBuildSettings>(list, result, userWord);
}
void AI_SetLightDestroyersReactionBuildSettings(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<cAIParams::kReactionCount, &cAIOpponent::SetLightDestroyersReactionBuildSettings>(list, result, userWord);
}
void AI_SetHeavyDestroyersReactionBuildSettings(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<cAIParams::kReactionCount, &cAIOpponent::SetHeavyDestroyersReactionBuildSettings>(list, result, userWord);
}
void AI_SetKamikazeReactionBuildSettings(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIWords<cAIParams::kReactionCount, &cAIOpponent::SetKamikazeReactionBuildSettings>(list, result, userWord);
}
void AI_SetObjectsToDefendByName(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIName<&cAIOpponent::SetObjectsToDefendByName>(list, result, userWord);
}
void AI_SetObjectsToDefendByType(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIName<&cAIOpponent::SetObjectsToDefendByType>(list, result, userWord);
}
void AI_SetLeaveAloneStatusByName(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIName<&cAIOpponent::SetLeaveAloneStatusByName>(list, result, userWord);
}
void AI_SetLeaveAloneStatusByClass(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIName<&cAIOpponent::SetLeaveAloneStatusByClass>(list, result, userWord);
}
void AI_SetLeaveAloneStatusByType(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    AIName<&cAIOpponent::SetLeaveAloneStatusByType>(list, result, userWord);
}

// ---- object queries and counts

// Every object of the level: the environments in list order, each one's objects in list order.
template <class F> void ForEachObject(const rts_layout_c* level, F&& f)
{
    for (const auto& environment : level->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            f(environment.get(), o);
}

void IsDestroyedObjectType(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const char* type = args.Str();
    const char* objectClass = args.Str();
    const char* side = args.Str();
    CScriptLevelManager& manager = Manager(userWord);
    int32_t answer = 0;
    // The records keep the names as the script gave them: letter case counts here.
    for (const CScriptObjectRecord& record : manager.CreatedObjects()) {
        if (std::strcmp(record.objectClass.c_str(), objectClass) != 0 || std::strcmp(record.type.c_str(), type) != 0 ||
            std::strcmp(record.side.c_str(), side) != 0)
            continue;
        rts_object_c* object = nullptr;
        if (FindObject(manager.GetLevel(), record.name.c_str(), object) == nullptr) {
            answer = 1;
            break;
        }
    }
    *static_cast<int32_t*>(result) = answer;
}

void SearchObjectType(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* side = args.Str();
    const char* objectClass = args.Str();
    const char* type = args.Str();
    int32_t answer = 0;
    if (environment != nullptr)
        for (const rts_object_c* o = environment->get_head(); o != nullptr && answer == 0; o = o->get_next())
            if (IsKind(o, type, objectClass, side))
                answer = 1;
    *static_cast<int32_t*>(result) = answer;
}

void GetObjectsDistance(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* nameA = args.Str();
    const char* nameB = args.Str();
    float distance = 0.0f;
    if (environment != nullptr) {
        // A name no object has leaves its point at the origin; a later object of the name wins.
        CVector3 a, b;
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            if (StrCmpNoCase(o->get_name().c_str(), nameA) == 0)
                a = o->get_position();
            if (StrCmpNoCase(o->get_name().c_str(), nameB) == 0)
                b = o->get_position();
        }
        distance = (b - a).Length();
    }
    *static_cast<float*>(result) = distance;
}

void IsBuilding(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* name = args.Str();
    int32_t answer = 1;
    if (environment != nullptr)
        if (const rts_object_c* object = FindIn(environment, name))
            answer = object->get_queue_prototypes().empty() ? 0 : 1;
    *static_cast<int32_t*>(result) = answer;
}

// Counts the objects of a side whose alliance with the named side is `allied`, asked of the object's
// side; the enemies' count leaves portals out.
void CountAllied(CScriptArgumentList& list, void* result, uintptr_t userWord, bool allied)
{
    CArgs args(list);
    const rts_layout_c* level = Manager(userWord).GetLevel();
    const rts_species_c* side = level->find_species(args.Str());
    int32_t count = 0;
    ForEachObject(level, [&](const rts_environment_c*, const rts_object_c* o) {
        if (o->side == nullptr || o->side->is_ally(side) != allied || (!allied && o->has_class(OBJECT_PORTAL)))
            return;
        ++count;
    });
    *static_cast<int32_t*>(result) = count;
}

void CountObjectsAlliesInAllEnv(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CountAllied(list, result, userWord, true);
}

void CountObjectsNOTAlliesInAllEnv(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CountAllied(list, result, userWord, false);
}

void CountObjectsSpeciesInAllEnv(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const char* side = args.Str();
    int32_t count = 0;
    ForEachObject(Manager(userWord).GetLevel(), [&](const rts_environment_c*, const rts_object_c* o) {
        if (OfSpecies(o, side))
            ++count;
    });
    *static_cast<int32_t*>(result) = count;
}

void CountObjectsSpecies(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_layout_c* level = Manager(userWord).GetLevel();
    if (level == nullptr) {
        ErrorLog::Fatal("layout == 0");
        return;
    }
    const rts_environment_c* environment = level->find_environment(args.Str());
    const char* side = args.Str();
    int32_t count = 0;
    for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (OfSpecies(o, side))
            ++count;
    *static_cast<int32_t*>(result) = count;
}

// ---- object and resource queries

void Put(CArgs& args, const CVector3& v)
{
    *static_cast<float*>(args.Next()) = v.x;
    *static_cast<float*>(args.Next()) = v.y;
    *static_cast<float*>(args.Next()) = v.z;
}

// The 17 outs of the info block: side, class and type names, the motion state, energy (none left in a
// wreck, whatever it held when it was destroyed: on a client, by the host's command) and the class
// priority. A string out is assigned as a script assignment does it.
void PutInfo(CArgs& args, const rts_object_c* o)
{
    args.StrOut() = o->get_species_name();
    args.StrOut() = o->get_class_name();
    args.StrOut() = TypeName(o);
    Put(args, o->position);
    Put(args, o->rotation);
    Put(args, o->linear_velocity);
    Put(args, o->angular_velocity);
    *static_cast<float*>(args.Next()) = o->is_destroyed() ? 0.0f : o->get_energy();
    *static_cast<float*>(args.Next()) = o->get_priority();
}

// Where the last GetObjectInfo stopped: a script enumerates the objects by counting the index up, so
// the next call walks on from here instead of from the environment's head. The place holds while the
// environment's list keeps the change stamp it had (a stamp belongs to one state of one list).
struct info_walk_t {
    const rts_object_list_c* list = nullptr;
    uint64_t stamp = 0;
    int32_t position = 0; // of `object` in the list, from 0
    const rts_object_c* object = nullptr;
};
thread_local info_walk_t g_info_walk;

void GetObjectInfo(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    int32_t index = args.Long();
    for (const auto& environment : Manager(userWord).GetLevel()->environments()) {
        if (index < 0)
            break;
        // Whole environments are stepped over by their counts.
        if (static_cast<uint32_t>(index) >= environment->get_object_count()) {
            index -= static_cast<int32_t>(environment->get_object_count());
            continue;
        }
        info_walk_t& walk = g_info_walk;
        const rts_object_c* o = environment->get_head();
        int32_t position = 0;
        if (walk.list == environment.get() && walk.stamp == environment->get_change_stamp() && walk.position <= index) {
            o = walk.object;
            position = walk.position;
        }
        for (; position < index; ++position)
            o = o->get_next();
        walk = {environment.get(), environment->get_change_stamp(), position, o};
        args.StrOut() = o->get_name().c_str();
        args.StrOut() = environment->get_name().c_str();
        PutInfo(args, o);
        *static_cast<int32_t*>(result) = 1;
        return;
    }
    *static_cast<int32_t*>(result) = 0;
}

// The info of the first object of the environment named by the second argument that `matches`; the
// environment's name goes back into that argument.
template <class Matches> void InfoByName(CScriptArgumentList& list, void* result, uintptr_t userWord, Matches matches)
{
    CArgs args(list);
    const char* name = args.Str();
    CStr& environmentName = args.StrOut();
    const rts_layout_c* level = Manager(userWord).GetLevel();
    const rts_environment_c* environment = level != nullptr ? FindEnvironment(level, environmentName.c_str()) : nullptr;
    int32_t answer = 0;
    if (environment != nullptr)
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (matches(o, name)) {
                environmentName = environment->get_name().c_str();
                PutInfo(args, o);
                answer = 1;
                break;
            }
    *static_cast<int32_t*>(result) = answer;
}

void GetObjectInfoByName(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    InfoByName(list, result, userWord,
               [](const rts_object_c* o, const char* name) { return StrCmpNoCase(o->get_name().c_str(), name) == 0; });
}

void GetObjectInfoByNameFromGroup(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    InfoByName(list, result, userWord, [](const rts_object_c* o, const char* prefix) { return HasPrefix(o, prefix); });
}

void CountObjectsType(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* species = args.Str();
    const char* objectClass = args.Str();
    const char* type = args.Str();
    int32_t count = 0;
    if (environment != nullptr)
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (IsKind(o, type, objectClass, species))
                ++count;
    *static_cast<int32_t*>(result) = count;
}

void CountObjectsPrefixName(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    const char* prefix = args.Str();
    int32_t count = 0;
    for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (HasPrefix(o, prefix))
            ++count;
    *static_cast<int32_t*>(result) = count;
}

void ExistObject(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    rts_object_c* object = nullptr;
    *static_cast<int32_t*>(result) = FindObject(Manager(userWord).GetLevel(), args.Str(), object) != nullptr ? 1 : 0;
}

bool IsResource(const rts_object_c* o) { return o->resource_kind != RESOURCE_NONE; }

void SearchForResource(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    int32_t answer = 0;
    if (environment != nullptr)
        for (const rts_object_c* o = environment->get_head(); o != nullptr && answer == 0; o = o->get_next())
            if (IsResource(o))
                answer = 1;
    *static_cast<int32_t*>(result) = answer;
}

void FindClosestAsteroid(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* name = args.Str();
    args.Next(); // a value of any kind, not used
    float* x = static_cast<float*>(args.Next());
    float* y = static_cast<float*>(args.Next());
    float* z = static_cast<float*>(args.Next());
    *x = *y = *z = 0.0f;
    if (environment == nullptr)
        return;
    const CVector3 from = environment->find_object(name)->get_position();
    // Strictly nearer than the best so far: the first of equals wins, and nothing 100000 away counts.
    environment->refresh_index_all();
    if (const rts_object_c* o = environment->nearest_object(from, 100000.0f, false, IsResource)) {
        *x = o->position.x;
        *y = o->position.y;
        *z = o->position.z;
    }
}

void IsResourceInRange(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* name = args.Str();
    const float range = args.Float();
    int32_t answer = 0;
    if (environment != nullptr) {
        const CVector3 from = environment->find_object(name)->get_position();
        environment->refresh_index_all();
        for (const rts_object_c* o : environment->objects_near(from, range, kListOrder))
            if (IsResource(o) && (from - o->get_position()).Length() < range) {
                answer = 1;
                break;
            }
    }
    *static_cast<int32_t*>(result) = answer;
}

void GetSpeciesEnergy(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    *static_cast<float*>(result) = 0.0f;
    *static_cast<float*>(result) = Manager(userWord).GetLevel()->find_species(args.Str())->get_power_balance();
}

void SetEnergy(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const char* environmentName = args.Str();
    const char* name = args.Str();
    const float energy = Finite(args.Float(), "SetEnergy", "energy");
    const rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(environmentName);
    if (rts_object_c* object = FindIn(environment, name))
        object->set_energy(energy); // clamped; a destroyed object keeps its energy
}

void Operate(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    environment->find_object(args.Str())->state_flags |= OBJECT_STATE_MARKED;
}

// ---- presentation, random numbers and utilities

void Random(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const float min = args.Float();
    const float max = args.Float();
    uint32_t* state = Manager(userWord).randomState;
    state[0] = state[0] * 134775813u + 22695477u;
    state[1] = state[1] * 22695477u + 134775813u;
    const uint32_t r = (state[0] * state[1]) & 0xFFFFu;
    const long double exact = (static_cast<long double>(max) - static_cast<long double>(min)) *
                                  static_cast<long double>(r) * 0.0000152587890625L +
                              static_cast<long double>(min);
    float answer = static_cast<float>(exact);
    // A narrow range far from 0 can round up to max itself: the range is [min, max).
    if (min < max && answer >= max)
        answer = std::nextafter(max, min);
    *static_cast<float*>(result) = answer;
}

void itoa(CScriptArgumentList& list, void* result, uintptr_t)
{
    CArgs args(list);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(args.Long()));
    *static_cast<CStr*>(result) = text;
}

void ErrorExit(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    ErrorLog::Fatal("RTS", Manager(userWord).GetLevel()->get_name().c_str(), args.Str());
}

void SendAnnouncement(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    const rts_species_c* side = level->find_species(args.Str());
    rts_character_c* character = side->find_character(args.Str());
    rts_speech_c* speech = character->speeches().find(args.Str());
    level->add_announcement(character, speech);
}

void PlayCutScene(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    level->set_active_cut_scene(level->find_cut_scene(args.Str()));
}

void StopCutScene(CScriptArgumentList&, void*, uintptr_t userWord)
{
    Manager(userWord).GetLevel()->set_active_cut_scene(nullptr);
}

void PlayMotion(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    environment->set_motion(environment->find_motion(args.Str()));
}

void StopMotion(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    Manager(userWord).GetLevel()->find_environment(args.Str())->set_motion(nullptr);
}

// ---- the table

#define BRK_CALLBACK(name, signature)                                                                                  \
    {                                                                                                                  \
#name, &name, signature                                                                                        \
    }
// A callback of CallbackGroups.h.
#define BRK_GROUP_CALLBACK(name, signature)                                                                            \
    {                                                                                                                  \
#name, &script_callbacks::name, signature                                                                      \
    }
#define BRK_NOT_PROVIDED(name)                                                                                         \
    {                                                                                                                  \
#name, nullptr, nullptr                                                                                        \
    }

// GetMultiplayerInfo writes 49 longs.
constexpr const char* kMultiplayerInfo = "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL:v";

const SScriptCallback kCallbacks[kScriptCallbackCount] = {
    BRK_GROUP_CALLBACK(CanEndTeamPlay, ":l"),                                                    // 1
    BRK_GROUP_CALLBACK(CanEndDeathMath, ":l"),                                                   // 2
    BRK_GROUP_CALLBACK(HiglightOff, ":v"),                                                       // 3
    BRK_GROUP_CALLBACK(ErrorLog, "s:v"),                                                         // 4
    BRK_GROUP_CALLBACK(GetCameraDirection, "FFF:v"),                                             // 5
    BRK_GROUP_CALLBACK(GetTargetPosition, "FFF:v"),                                              // 6
    BRK_CALLBACK(GetSpeciesFund2, "s:f"),                                                        // 7
    BRK_CALLBACK(CountObjectsAlliesInAllEnv, "s:l"),                                             // 8
    BRK_CALLBACK(CountObjectsNOTAlliesInAllEnv, "s:l"),                                          // 9
    BRK_GROUP_CALLBACK(SetTeams, ":v"),                                                          // 10
    BRK_GROUP_CALLBACK(GetFirstS3Postion, "FFF:v"),                                              // 11
    BRK_GROUP_CALLBACK(UnselectAll, ":v"),                                                       // 12
    BRK_GROUP_CALLBACK(IsHiglight, ":l"),                                                        // 13
    BRK_GROUP_CALLBACK(IsAnyInv, ":l"),                                                          // 14
    BRK_CALLBACK(GetSpeciesFund, ":f"),                                                          // 15
    BRK_GROUP_CALLBACK(IsS5Tema1, ":l"),                                                         // 16
    BRK_GROUP_CALLBACK(CountMovingUnitType, "s:l"),                                              // 17
    BRK_GROUP_CALLBACK(CountSelectedUnitsByType, "s:l"),                                         // 18
    BRK_GROUP_CALLBACK(SelectObjective, "l:v"),                                                  // 19
    BRK_GROUP_CALLBACK(BlockSell, ":v"),                                                         // 20
    BRK_GROUP_CALLBACK(BlockRepair, ":v"),                                                       // 21
    BRK_GROUP_CALLBACK(GetMultiplayerInfo, kMultiplayerInfo),                                    // 22
    BRK_GROUP_CALLBACK(GetCurPlayerID, ":l"),                                                    // 23
    BRK_GROUP_CALLBACK(GetSelectedUnitsNo, ":l"),                                                // 24
    BRK_GROUP_CALLBACK(GetCursorDistance, ":f"),                                                 // 25
    BRK_GROUP_CALLBACK(GetCameraPosition, "FFF:v"),                                              // 26
    BRK_GROUP_CALLBACK(GetObjectUnderCursorName, ":s"),                                          // 27
    BRK_GROUP_CALLBACK(MulIvCamMatrix, "fffFFF:v"),                                              // 28
    BRK_GROUP_CALLBACK(GetObjDistanceFromCammera, "s:f"),                                        // 29
    BRK_GROUP_CALLBACK(SetResearchTree, "slllllllllllllll:v"),                                   // 30
    BRK_GROUP_CALLBACK(EndureUnit, "s:v"),                                                       // 31
    BRK_GROUP_CALLBACK(LocustAttack, "ss:v"),                                                    // 32
    BRK_GROUP_CALLBACK(DesertUnit, "s:v"),                                                       // 33
    BRK_GROUP_CALLBACK(EnlistUnit, "s:v"),                                                       // 34
    BRK_CALLBACK(SetEnergy, "ssf:v"),                                                            // 35
    BRK_CALLBACK(Operate, "ss:v"),                                                               // 36
    BRK_CALLBACK(AttackInEnv, "sss:v"),                                                          // 37
    BRK_CALLBACK(SetSpeciesFund, "sl:v"),                                                        // 38
    BRK_CALLBACK(AttackObjByType, "sss:v"),                                                      // 39
    BRK_CALLBACK(AddObject, "sssssfffffffffffff:v"),                                             // 40
    BRK_CALLBACK(MoveObject, "ssfff:v"),                                                         // 41
    BRK_CALLBACK(RemoveObject, "ss:v"),                                                          // 42
    BRK_CALLBACK(GetObjectInfo, "lSSSSSFFFFFFFFFFFFFF:l"),                                       // 43
    BRK_CALLBACK(Attack, "ss:v"),                                                                // 44
    BRK_CALLBACK(SendAnnouncement, "sss:v"),                                                     // 45
    BRK_CALLBACK(ErrorExit, "s:v"),                                                              // 46
    BRK_CALLBACK(itoa, "l:s"),                                                                   // 47
    BRK_CALLBACK(AttackForEnvironment, "ssss:v"),                                                // 48
    BRK_CALLBACK(ExistObject, "s:l"),                                                            // 49
    BRK_CALLBACK(TeleportToEnvirnoment, "ssss:v"),                                               // 50
    BRK_CALLBACK(SearchObjectType, "ssss:l"),                                                    // 51
    BRK_CALLBACK(IsDestroyedObjectType, "sss:l"),                                                // 52
    BRK_CALLBACK(BuidObjectExt, "sssss:v"),                                                      // 53
    BRK_CALLBACK(PlayCutScene, "s:v"),                                                           // 54
    BRK_CALLBACK(AlphaToDir, "FFF:v"),                                                           // 55
    BRK_CALLBACK(DirToAlpha, "FFF:v"),                                                           // 56
    BRK_CALLBACK(ActivateEnv, "s:v"),                                                            // 57
    BRK_CALLBACK(PlayMotion, "ss:v"),                                                            // 58
    BRK_CALLBACK(StopMotion, "s:v"),                                                             // 59
    BRK_CALLBACK(StopCutScene, ":v"),                                                            // 60
    BRK_CALLBACK(SearchForResource, "s:l"),                                                      // 61
    BRK_CALLBACK(CountObjectsSpeciesInAllEnv, "s:l"),                                            // 62
    BRK_CALLBACK(CountObjectsType, "ssss:l"),                                                    // 63
    BRK_CALLBACK(GetObjectInfoByName, "sSSSSFFFFFFFFFFFFFF:l"),                                  // 64
    BRK_CALLBACK(addNeutralObject, "sssfffffffffffff:v"),                                        // 65
    BRK_CALLBACK(addDriftyObject, "sssff:v"),                                                    // 66
    BRK_CALLBACK(CalculateEndPoint, "fffffffFFF:v"),                                             // 67
    BRK_CALLBACK(Random, "ff:f"),                                                                // 68
    BRK_CALLBACK(RemoveObjectsOutOfSphere, "ssf:v"),                                             // 69
    BRK_CALLBACK(HasStoped, "ss:l"),                                                             // 70
    BRK_CALLBACK(MovObjectsInFormation, "sssfff:v"),                                             // 71
    BRK_CALLBACK(GetObjectsDistance, "sss:f"),                                                   // 72
    BRK_CALLBACK(MoveObjectToOther, "sssf:v"),                                                   // 73
    BRK_CALLBACK(MoveObjectsMinMax, "ssllfff:v"),                                                // 74
    BRK_CALLBACK(SetObjectsMinMaxNewTarget, "ssllf:v"),                                          // 75
    BRK_CALLBACK(CountObjectsSpecies, "ss:l"),                                                   // 76
    BRK_CALLBACK(SetObjectTactics, "ssl:v"),                                                     // 77
    BRK_CALLBACK(GetSpeciesEnergy, "s:f"),                                                       // 78
    BRK_CALLBACK(FindClosestAsteroid, "ss?FFF:v"),                                               // 79
    BRK_CALLBACK(MoveObjectToPointOnSphere, "ssffff:v"),                                         // 80
    BRK_CALLBACK(IsResourceInRange, "ssf:l"),                                                    // 81
    BRK_CALLBACK(CalculatePointOnSphere, "ffffffffffFFF:v"),                                     // 82
    BRK_CALLBACK(GetObjectInfoByNameFromGroup, "sSSSSFFFFFFFFFFFFFF:l"),                         // 83
    BRK_CALLBACK(IsBuilding, "ss:l"),                                                            // 84
    BRK_CALLBACK(CountObjectsPrefixName, "ss:l"),                                                // 85
    BRK_CALLBACK(GuardUnitsByPrefix, "sss:v"),                                                   // 86
    BRK_CALLBACK(getCurrPlaySpeech, "SSS:l"),                                                    // 87
    BRK_CALLBACK(AttackMinImportantObjectFromSpecies, "ss:v"),                                   // 88
    BRK_CALLBACK(AttackObjectsMinMax, "ssllss:v"),                                               // 89
    BRK_CALLBACK(SpecifyProducts, "ssss:v"),                                                     // 90
    BRK_CALLBACK(ActivateSpecies, "s:v"),                                                        // 91
    BRK_CALLBACK(LinkPortals, "ssss:v"),                                                         // 92
    BRK_GROUP_CALLBACK(UpdateBuildHierarchy, ":v"),                                              // 93
    BRK_GROUP_CALLBACK(CalculateBuildHierarchy, "s:v"),                                          // 94
    BRK_GROUP_CALLBACK(CalculateBuildHierarchyMultiplayer, "s:v"),                               // 95
    BRK_CALLBACK(AI_CreateEnvData, "s:v"),                                                       // 96
    BRK_CALLBACK(AI_Init, "s:v"),                                                                // 97
    BRK_CALLBACK(AI_DeInit, "s:v"),                                                              // 98
    BRK_CALLBACK(AI_SetBuildMask, "sslllllllllllllllllllllllllllllllllllllllllllllllll:v"),      // 99
    BRK_CALLBACK(AI_SetBuildLimitMask, "sslllllllllllllllllllllllllllllllllllllllllllllllll:v"), // 100
    BRK_CALLBACK(AI_SetRepairMask, "sslllllllllllllllllllllllllllllllllllllllllllllllll:v"),     // 101
    BRK_CALLBACK(AI_SetSellMask, "sslllllllllllllllllllllllllllllllllllllllllllllllll:v"),       // 102
    BRK_CALLBACK(AI_SetSettings, "sslllllllll:v"),                                               // 103
    BRK_CALLBACK(AI_SetHVSettings, "sswwwww:v"),                                                 // 104
    BRK_CALLBACK(AI_SetHeavyDestroyersReactionBuildSettings, "sswwwwww:v"),                      // 105
    BRK_CALLBACK(AI_SetLightDestroyersReactionBuildSettings, "sswwwwww:v"),                      // 106
    BRK_CALLBACK(AI_SetHeavyFightersReactionBuildSettings, "sswwwwww:v"),                        // 107
    BRK_CALLBACK(AI_SetLightFightersReactionBuildSettings, "sswwwwww:v"),                        // 108
    BRK_CALLBACK(AI_SetDefendersReactionBuildSettings, "sswwwwww:v"),                            // 109
    BRK_CALLBACK(AI_SetKamikazeReactionBuildSettings, "sswwwwww:v"),                             // 110
    BRK_CALLBACK(AI_SetBuildSettings, "ssllllll:v"),                                             // 111
    BRK_CALLBACK(AI_SetSpecies, "ssl:v"),                                                        // 112
    BRK_CALLBACK(AI_SetSpeciesPriority, "ssf:v"),                                                // 113
    BRK_CALLBACK(AI_SetLeaveAloneStatusByName, "sss:v"),                                         // 114
    BRK_CALLBACK(AI_SetLeaveAloneStatusByClass, "sss:v"),                                        // 115
    BRK_CALLBACK(AI_SetLeaveAloneStatusByType, "sss:v"),                                         // 116
    BRK_CALLBACK(AI_SetObjectsToDefendByName, "sss:v"),                                          // 117
    BRK_CALLBACK(AI_SetObjectsToDefendByType, "sss:v"),                                          // 118
};

#undef BRK_CALLBACK
#undef BRK_NOT_PROVIDED
#undef BRK_GROUP_CALLBACK

// The declared type matches the letter (any case) as a plain value.
bool TypeMatches(const CScriptTypeRef& type, char letter)
{
    if (type.form != kScriptFormPlain || type.def == nullptr || !type.def->IsBasic())
        return false;
    switch (letter) {
    case 's':
    case 'S': return type.def->id == kScriptTypeString;
    case 'f':
    case 'F': return type.def->id == kScriptTypeFloat;
    case 'l':
    case 'L': return type.def->id == kScriptTypeLong || type.def->id == kScriptTypeUnsigned;
    case '?': return true;
    case 'w':
        return type.def->id == kScriptTypeLong || type.def->id == kScriptTypeUnsigned ||
               type.def->id == kScriptTypeFloat;
    default: return false;
    }
}

} // namespace

const SScriptCallback* ScriptCallbackTable() { return kCallbacks; }

bool ScriptDeclarationMatches(const CScriptProcedure& procedure, const char* signature)
{
    const char* colon = std::strchr(signature, ':');
    if (colon == nullptr)
        return false;
    const std::size_t count = static_cast<std::size_t>(colon - signature);
    if (procedure.parameters.size() != count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const char letter = signature[i];
        const SScriptParameter& parameter = procedure.parameters[i];
        if (!TypeMatches(parameter.type, letter))
            return false;
        // What the callback writes must reach the caller's variable.
        if (letter >= 'A' && letter <= 'Z' && parameter.passing != kScriptByReference)
            return false;
    }
    const char result = colon[1];
    if (result == 'v')
        return procedure.result == nullptr;
    return procedure.result != nullptr && TypeMatches(procedure.result->type, result);
}
