// The callbacks that make, remove and change objects: objects built by a factory or placed with their
// motion, neutral and drifting objects, removal, portal links, energy and the mark that makes an
// object operate.

#include <cstdint>

#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "levelmanager/ObjectPlacement.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace script_callbacks {

namespace {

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

// A clone of the prototype, named, launched into the environment with the placement's motion (and the
// rotation given) and energy.
void LaunchClone(rts_object_c* prototype, const char* name, rts_environment_c* environment, const SPlacement& p,
                 const CVector3& rotation)
{
    rts_object_c* object = prototype->clone();
    object->name = name;
    LaunchObject(*object, environment, p.position, rotation, p.linearVelocity, p.angularVelocity);
    object->set_energy(p.energy);
    environment->add_object(object);
}

} // namespace

// ---- creation and removal

void BuidObjectExt(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    CScriptLevelManager& manager = Manager(userWord);
    const char* name = args.Str();
    const SObjectKind kind = SObjectKind::ReadSideFirst(args);
    const char* factoryName = args.Str();
    manager.CreatedObjects().push_back({name, kind.side, kind.type, kind.objectClass});
    rts_object_c* factory = nullptr;
    if (FindObject(manager.GetLevel(), factoryName, factory) == nullptr)
        return;
    factory->build_object(FindPrototype(manager.GetLevel(), kind), name, 0, true);
}

void AddObject(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    CScriptLevelManager& manager = Manager(userWord);
    const char* name = args.Str();
    const char* environmentName = args.Str();
    const SObjectKind kind = SObjectKind::ReadSideFirst(args);
    const SPlacement p = ReadPlacement(args, "AddObject");
    manager.CreatedObjects().push_back({name, kind.side, kind.type, kind.objectClass});
    rts_layout_c* level = manager.GetLevel();
    rts_environment_c* environment = level->find_environment(environmentName);
    LaunchClone(FindPrototype(level, kind), name, environment, p, p.rotation);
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
    // The first two rotation angles change places for objects without a side.
    LaunchClone(level->find_object(type), name, environment, p, CVector3(p.rotation.y, p.rotation.x, p.rotation.z));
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

// ---- state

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

} // namespace script_callbacks
