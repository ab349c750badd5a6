#pragma once
// What the script callbacks share: their context (the calling level manager, the user word given at
// binding), the reading of their argument lists in script order and of their checked values, the
// writing of their answers, and the tests by which they pick objects by name, prefix, kind and side.
//
// Main thread only (callbacks run inside the level manager's calls into the script).

#include <cstdint>

#include "base/math/Vector3.h"
#include "base/strings/CStr.h"
#include "levelmanager/LevelManager.h"
#include "script/ScriptCompound.h"
#include "script/ScriptExternal.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace script_callbacks {

inline CScriptLevelManager& Manager(uintptr_t userWord) { return *reinterpret_cast<CScriptLevelManager*>(userWord); }

// The argument storage in order; a script passes what its declaration fixes, which the binding checked.
using CArgs = CScriptArgumentReader;

// The walk's order that the environment index's answers keep.
constexpr auto kListOrder = rts_environment_c::near_order_t::list;

// ---- values in and out

// A value that is not finite would enter the world: the script error "Zla wartosc" naming the
// callback and the argument.
float Finite(float value, const char* callback, const char* argument);
// Three floats x, y, z, each checked.
CVector3 ReadPoint(CArgs& args, const char* callback);

inline void SetLong(void* result, int32_t value) { *static_cast<int32_t*>(result) = value; }
inline void SetFloat(void* result, float value) { *static_cast<float*>(result) = value; }
// Writes the point into the next three float outs.
inline void WritePoint(CArgs& args, const CVector3& point)
{
    args.FloatOut() = point.x;
    args.FloatOut() = point.y;
    args.FloatOut() = point.z;
}

// ---- objects by name, prefix, kind and side

// The name of the object's prototype (its type), or its own name for a prototype without one.
inline const char* PrototypeName(const rts_object_c* object)
{
    const rts_object_c* prototype = object->get_prototype();
    return prototype != nullptr ? prototype->name.c_str() : object->name.c_str();
}

// The name begins with the prefix, letter case counting (an empty prefix matches every name).
bool HasPrefix(const rts_object_c* object, const char* prefix);
// The number after the prefix (read as atoi reads it, held at the ends of the 32-bit range) lies in
// [min, max).
bool InRange(const rts_object_c* object, const char* prefix, int32_t min, int32_t max);
// The body has arrived and settled (an object without a body stands still).
bool AtRest(const rts_object_c* object);
bool InGroup(const rts_object_c* object);
// Type, class and side equal the names, any letter case.
bool IsKind(const rts_object_c* object, const char* type, const char* objectClass, const char* side);
bool OfSpecies(const rts_object_c* object, const char* species);
// A kind of objects: its type, class and side names (any letter case).
struct SObjectKind {
    const char* type = nullptr;
    const char* objectClass = nullptr;
    const char* side = nullptr;

    // The order in which a callback's script gives the three names.
    enum Order { kTypeFirst, kSideFirst }; // type, class, side; side, class, type

    bool Matches(const rts_object_c* object) const { return IsKind(object, type, objectClass, side); }
    static SObjectKind Read(CArgs& args, Order order);
};

// The side's prototype of that class and type (a name none has is fatal in the lookups).
rts_object_c* FindPrototype(rts_layout_c* level, const char* side, const char* objectClass, const char* type);
inline rts_object_c* FindPrototype(rts_layout_c* level, const SObjectKind& kind)
{
    return FindPrototype(level, kind.side, kind.objectClass, kind.type);
}
// The first object of the environment with that name (any case), or null.
rts_object_c* FindIn(const rts_environment_c* environment, const char* name);

// Every object of the level: the environments in list order, each one's objects in list order.
template <class F> void ForEachObject(const rts_layout_c* level, F&& f)
{
    for (const auto& environment : level->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            f(environment.get(), o);
}

// ---- geometry (GeometryCallbacks.cpp)

// Where the ray from p along the unit direction d meets the sphere (centre, radius): the smaller or the
// larger root. A ray that misses is fatal before a sphere wholly behind the origin is.
CVector3 RayOnSphere(const CVector3& p, const CVector3& d, const CVector3& centre, float radius, bool larger);
// The unit direction from one point to another; equal points end the program ("Could not divide by
// zero!").
CVector3 Direction(const CVector3& from, const CVector3& to);

} // namespace script_callbacks
