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

// Adds a clone of the prototype, named, to the environment: `place` sets it down there, then it gets its
// energy.
template <class Place>
void AddClone(rts_object_c* prototype, const char* name, rts_environment_c* environment, float energy, Place&& place)
{
    rts_object_c* object = prototype->clone();
    object->name = name;
    place(*object);
    object->set_energy(energy);
    environment->add_object(object);
}

// What the neutral objects' callbacks begin with: the new object's name, its environment's name and the
// type of the level's object it is a clone of.
struct SNeutralNames {
    const char* name = nullptr;
    const char* environment = nullptr;
    const char* type = nullptr;
};

SNeutralNames ReadNeutralNames(CArgs& args)
{
    SNeutralNames read;
    read.name = args.Str();
    read.environment = args.Str();
    read.type = args.Str();
    return read;
}

} // namespace

// ---- creation and removal

void BuidObjectExt(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    CScriptLevelManager& manager = Manager(userWord);
    const char* name = args.Str();
    const SObjectKind kind = SObjectKind::Read(args, SObjectKind::kSideFirst);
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
    const SObjectKind kind = SObjectKind::Read(args, SObjectKind::kSideFirst);
    const SPlacement p = ReadPlacement(args, "AddObject");
    manager.CreatedObjects().push_back({name, kind.side, kind.type, kind.objectClass});
    rts_layout_c* level = manager.GetLevel();
    rts_environment_c* environment = level->find_environment(environmentName);
    AddClone(FindPrototype(level, kind), name, environment, p.energy, [&](rts_object_c& object) {
        LaunchObject(object, environment, p.position, p.rotation, p.linearVelocity, p.angularVelocity);
    });
}

void addNeutralObject(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    const SNeutralNames names = ReadNeutralNames(args);
    const SPlacement p = ReadPlacement(args, "addNeutralObject");
    rts_environment_c* environment = level->find_environment(names.environment);
    // The first two rotation angles change places for objects without a side.
    const CVector3 rotation(p.rotation.y, p.rotation.x, p.rotation.z);
    AddClone(level->find_object(names.type), names.name, environment, p.energy, [&](rts_object_c& object) {
        LaunchObject(object, environment, p.position, rotation, p.linearVelocity, p.angularVelocity);
    });
}

void addDriftyObject(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    const SNeutralNames names = ReadNeutralNames(args);
    const float radius = Finite(args.Float(), "addDriftyObject", "driftRadius");
    const float energy = Finite(args.Float(), "addDriftyObject", "energy");
    rts_environment_c* environment = level->find_environment(names.environment);
    AddClone(level->find_object(names.type), names.name, environment, energy,
             [&](rts_object_c& object) { PlaceDrifting(object, environment, radius); });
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
    environment->find_object(args.Str())->set_marked();
}

} // namespace script_callbacks
