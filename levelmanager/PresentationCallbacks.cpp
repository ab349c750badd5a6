// The callbacks that let a mission script look at and steer what the player sees and does: the level's
// highlight value and objective, the sides' sell and repair switches, the selection, the camera and the
// cursor of the active environment and a few counts over its objects, the active environment, its
// camera motions and the level's cut scenes, and the script's log and exit. Names compare ignoring
// case; counts walk the active environment's object list from its head.

#include <cstdint>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace script_callbacks {

namespace {

// What GetObjDistanceFromCammera answers for a name the active environment does not hold.
constexpr float kNoDistance = 1000000.0f;
// The prototype that GetFirstS3Postion and IsS5Tema1 look for.
constexpr const char* kS5 = "s5";

rts_environment_c* Active(uintptr_t userWord) { return Manager(userWord).GetLevel()->get_active_environment(); }

bool IsOfType(const rts_object_c* object, const char* type) { return StrCmpNoCase(PrototypeName(object), type) == 0; }

bool IsSelected(const rts_object_c* object) { return (object->state_flags & OBJECT_STATE_SELECTED) != 0; }

} // namespace

// ---- the level's values

void ErrorLog(CScriptArgumentList&, void*, uintptr_t)
{
    // The script's log line is accepted and dropped: the game keeps no script log.
}

void IsHiglight(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    SetLong(result, Manager(userWord).GetLevel()->get_highlight_value() == 1 ? 1 : 0);
}

// How often the player has used a part of the HUD since the level was made: "Rally" (rally points set),
// "Toolbar" (commands that acted), "Radar" (zoomed, or its map clicked), "Places" (environment keys),
// "Leave" (the leave prompt shown), "Pause" (pauses begun) or "Stop" (stop orders for the selection), any
// letter case; 0 for another name.
void CountInterfaceUses(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    static const struct {
        const char* name;
        rts_layout_c::interface_use_e use;
    } kUses[] = {
        {"Rally", rts_layout_c::INTERFACE_USE_RALLY}, {"Toolbar", rts_layout_c::INTERFACE_USE_TOOLBAR},
        {"Radar", rts_layout_c::INTERFACE_USE_RADAR}, {"Places", rts_layout_c::INTERFACE_USE_PLACES},
        {"Leave", rts_layout_c::INTERFACE_USE_LEAVE}, {"Pause", rts_layout_c::INTERFACE_USE_PAUSE},
        {"Stop", rts_layout_c::INTERFACE_USE_STOP},
    };
    CArgs args(list);
    const char* name = args.Str();
    int32_t count = 0;
    for (const auto& use : kUses)
        if (StrCmpNoCase(name, use.name) == 0)
            count = static_cast<int32_t>(Manager(userWord).GetLevel()->count_interface_uses(use.use));
    SetLong(result, count);
}

void HiglightOff(CScriptArgumentList&, void*, uintptr_t userWord)
{
    Manager(userWord).GetLevel()->set_highlight_value(0);
}

void SelectObjective(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    Manager(userWord).GetLevel()->set_objective_index(args.Long());
}

void BlockSell(CScriptArgumentList&, void*, uintptr_t userWord)
{
    for (const auto& side : Manager(userWord).GetLevel()->species())
        side->sell_allowed = false;
}

void BlockRepair(CScriptArgumentList&, void*, uintptr_t userWord)
{
    for (const auto& side : Manager(userWord).GetLevel()->species())
        side->repair_allowed = false;
}

void IsAnyInv(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    const rts_species_c* side = Manager(userWord).GetLevel()->get_active_species();
    int32_t n = 0;
    if (side != nullptr)
        for (const auto& inventions : side->invention_classes())
            if (inventions->is_researched())
                ++n;
    SetLong(result, n);
}

// ---- selection and counts in the active environment

void UnselectAll(CScriptArgumentList&, void*, uintptr_t userWord)
{
    if (rts_environment_c* environment = Active(userWord))
        environment->unselect_all();
}

void GetSelectedUnitsNo(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    const rts_environment_c* environment = Active(userWord);
    SetLong(result, environment != nullptr ? static_cast<int32_t>(environment->count_selected()) : 0);
}

void CountSelectedUnitsByType(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const char* type = args.Str();
    int32_t n = 0;
    if (const rts_environment_c* environment = Active(userWord))
        for (const rts_object_c* o : environment->units())
            if (IsSelected(o) && IsOfType(o, type))
                ++n;
    SetLong(result, n);
}

void CountMovingUnitType(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const char* type = args.Str();
    int32_t n = 0;
    if (const rts_environment_c* environment = Active(userWord))
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (IsOfType(o, type) && !o->has_arrived())
                ++n;
    SetLong(result, n);
}

void IsS5Tema1(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    int32_t n = 0;
    if (const rts_environment_c* environment = Active(userWord))
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (IsOfType(o, kS5) && o->team == 1)
                ++n;
    SetLong(result, n);
}

void GetFirstS3Postion(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    const rts_environment_c* environment = Active(userWord);
    if (environment == nullptr)
        return;
    for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if (!IsOfType(o, kS5) || o->is_destroyed())
            continue;
        // Where the body is bound: its destination.
        const rts_physical_object_c* body = o->get_body();
        CArgs args(list);
        WritePoint(args, body != nullptr ? body->get_goal_point() : o->get_position());
        return;
    }
}

// ---- camera and cursor of the active environment

void GetCameraPosition(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    if (const rts_environment_c* environment = Active(userWord)) {
        CArgs args(list);
        WritePoint(args, environment->get_camera_position());
    }
}

void GetTargetPosition(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    if (const rts_environment_c* environment = Active(userWord)) {
        CArgs args(list);
        WritePoint(args, environment->get_focus_point());
    }
}

void GetCameraDirection(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    if (const rts_environment_c* environment = Active(userWord)) {
        CArgs args(list);
        WritePoint(args, environment->get_camera_direction());
    }
}

void GetCursorDistance(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    const rts_environment_c* environment = Active(userWord);
    SetFloat(result, environment != nullptr ? environment->get_zoom() : 0.0f);
}

void GetObjDistanceFromCammera(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const char* name = args.Str();
    float distance = kNoDistance;
    if (const rts_environment_c* environment = Active(userWord))
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (StrCmpNoCase(o->get_name().c_str(), name) == 0) {
                distance = (o->get_position() - environment->get_camera_position()).Length();
                break;
            }
    SetFloat(result, distance);
}

void MulIvCamMatrix(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    const float x = args.Float();
    const float y = args.Float();
    const float z = args.Float();
    const rts_environment_c* environment = Active(userWord);
    if (environment == nullptr)
        return;
    // The camera's inverse: world space into the camera's own space, without the sway.
    WritePoint(args, environment->get_view_matrix().TransformPoint(CVector3(x, y, z)));
}

void GetObjectUnderCursorName(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    const rts_environment_c* environment = Active(userWord);
    const rts_object_c* pointed = environment != nullptr ? environment->get_hovered_object() : nullptr;
    *static_cast<CStr*>(result) = pointed != nullptr ? CStr(pointed->get_name().c_str()) : CStr("Null");
}

// ---- the active environment, camera motions and cut scenes

void ActivateEnv(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    level->set_active_environment(level->find_environment(args.Str()));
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

// ---- the script's exit

void ErrorExit(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    ErrorLog::Fatal("RTS", Manager(userWord).GetLevel()->get_name().c_str(), args.Str());
}

} // namespace script_callbacks
