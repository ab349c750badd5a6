// The callbacks that read objects without changing them: whether objects exist, were destroyed, stand
// still or build, the counts of a kind, a side or a prefix, the info block of an object (by index, by
// name, by prefix), distances and resources. Names compare ignoring case unless a callback says
// otherwise; walks go in list order.

#include <cstdint>
#include <cstring>

#include "base/strings/StrUtil.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace script_callbacks {

namespace {

bool IsResource(const rts_object_c* o) { return o->resource_kind != RESOURCE_NONE; }

// The 17 outs of the info block: side, class and type names, the motion state, energy (none left in a
// wreck, whatever it held when it was destroyed: on a client, by the host's command) and the class
// priority. A string out is assigned as a script assignment does it.
void PutInfo(CArgs& args, const rts_object_c* o)
{
    args.StrOut() = o->get_species_name();
    args.StrOut() = o->get_class_name();
    args.StrOut() = PrototypeName(o);
    WritePoint(args, o->position);
    WritePoint(args, o->rotation);
    WritePoint(args, o->linear_velocity);
    WritePoint(args, o->angular_velocity);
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

// The number of the environment's objects that `matches` (0 without an environment).
template <class Matches> int32_t CountIn(const rts_environment_c* environment, Matches&& matches)
{
    int32_t count = 0;
    if (environment != nullptr)
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (matches(o))
                ++count;
    return count;
}

// An environment by name (null when none has it) and a kind of objects in it (side, class, type).
struct SKindIn {
    const rts_environment_c* environment = nullptr;
    SObjectKind kind;
};

SKindIn ReadKindIn(CArgs& args, uintptr_t userWord)
{
    SKindIn read;
    read.environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    read.kind = SObjectKind::Read(args, SObjectKind::kSideFirst);
    return read;
}

} // namespace

// ---- existence and state

void ExistObject(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    rts_object_c* object = nullptr;
    *static_cast<int32_t*>(result) = FindObject(Manager(userWord).GetLevel(), args.Str(), object) != nullptr ? 1 : 0;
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
    const SKindIn wanted = ReadKindIn(args, userWord);
    int32_t answer = 0;
    if (wanted.environment != nullptr)
        for (const rts_object_c* o = wanted.environment->get_head(); o != nullptr && answer == 0; o = o->get_next())
            if (wanted.kind.Matches(o))
                answer = 1;
    *static_cast<int32_t*>(result) = answer;
}

void HasStoped(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    rts_environment_c* environment = FindEnvironment(Manager(userWord).GetLevel(), args.Str());
    const char* name = args.Str();
    const rts_object_c* object = environment != nullptr ? FindIn(environment, name) : nullptr;
    *static_cast<int32_t*>(result) = object != nullptr && AtRest(object) ? 1 : 0;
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

// ---- counts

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
    SetLong(result, CountIn(environment, [side](const rts_object_c* o) { return OfSpecies(o, side); }));
}

void CountObjectsType(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const SKindIn wanted = ReadKindIn(args, userWord);
    SetLong(result, CountIn(wanted.environment, [&wanted](const rts_object_c* o) { return wanted.kind.Matches(o); }));
}

void CountObjectsPrefixName(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_environment_c* environment = Manager(userWord).GetLevel()->find_environment(args.Str());
    const char* prefix = args.Str();
    SetLong(result, CountIn(environment, [prefix](const rts_object_c* o) { return HasPrefix(o, prefix); }));
}

// ---- the info block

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

void GetObjectInfoByName(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    InfoByName(list, result, userWord,
               [](const rts_object_c* o, const char* name) { return StrCmpNoCase(o->get_name().c_str(), name) == 0; });
}

void GetObjectInfoByNameFromGroup(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    InfoByName(list, result, userWord, [](const rts_object_c* o, const char* prefix) { return HasPrefix(o, prefix); });
}

// ---- distances and resources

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

} // namespace script_callbacks
