// The environment's making and ending, its "ENVIRONMENT" file and console commands, and its activation.

#include "world/environment/Environment.h"

#include <algorithm>
#include <cfloat>

#include "audio/AudioDevice.h"
#include "base/strings/StrUtil.h"
#include "engine/scene/Scene.h"
#include "script/loader/ScriptLoader.h"
#include "world/blocks/WindowBlocks.h"
#include "world/environment/WorldSimulation.h"
#include "world/level/CommandFile.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectId.h"
#include "world/view/CameraMotion.h"

// Preset names by index: "AudioEnvironment" stores the position of the matching name, so the order
// here is the value handed to the audio device, and "NONE" must stay at kAcousticPresetNone.
const char* const kAcousticPresets[kAcousticPresetCount] = {
    "GENERIC",      "PADDED_CELL", "ROOM",    "BATHROOM",  "LIVING_ROOM",      "STONE_ROOM", "AUDITORIUM",
    "CONCERT_HALL", "CAVE",        "ARENA",   "HANGAR",    "CARPETED_HALLWAY", "HALLWAY",    "STONE_CORRIDOR",
    "ALLEY",        "FOREST",      "CITY",    "MOUNTAINS", "QUARRY",           "PLAIN",      "PARKING_LOT",
    "SEWER_PIPE",   "UNDERWATER",  "DRUGGED", "DIZZY",     "PSYCHOTIC",        "NONE"};

namespace {

// A case-insensitive whole-name match, used both for command names and for preset names.
bool is_environment_command(const char* command, const char* name) { return StrCmpNoCase(command, name) == 0; }

} // namespace

rts_environment_c::rts_environment_c(const char* name, rts_layout_c* level, renderer_c* renderer, CAudioDevice* audio,
                                     CNetCommandFront* hook)
    : rts_view_c(renderer, audio), name_(name), id_(rts_next_object_id()), level_(level), renderer_(renderer),
      audio_(audio), hook_(hook), hud_(name), world_(world_simulation::make_world(this))
{}

rts_environment_c::~rts_environment_c()
{
    // Deactivating first stops the current motion and lets each object deactivate while it is
    // still linked, before anything below is torn down.
    deactivate();
    // Objects are taken from the head one at a time; each is unlinked before release(), so it is
    // never released while still in the list.
    while (rts_object_c* o = get_head()) {
        remove_object(o);
        o->release();
    }
    world_.reset();
    speech_queue_.clear();
    set_camera(nullptr);
    scene_.reset();
    // The HUD list deletes its elements; the motions go with their list.
    current_motion_ = nullptr;
    motions_.clear();
}

// ---- loading

void rts_environment_c::load(const char* file_name)
{
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
}

bool rts_environment_c::execute_command(const char* line)
{
    CScriptParameters command;
    // A null line, or one that does not parse, is refused without reaching execute.
    if (line == nullptr || command.ParseCommand(line) == nullptr)
        return false;
    return execute(command);
}

bool rts_environment_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    if (c == nullptr)
        return false;
    // Accepted with nothing to do, so this command is never reported as unknown.
    if (is_environment_command(c, "ENVIRONMENT")) {
    } else if (is_environment_command(c, "Video")) {
        const char* file = p.GetParameter(1);
        // The old scene goes before the new one loads, so the two are never held together.
        set_scene(nullptr);
        set_scene(scene_c::load("Environment", file, renderer_));
    } else if (is_environment_command(c, "AudioEnvironment")) {
        const char* preset = p.GetParameter(1);
        // A missing or unknown name leaves NONE. For example, "cave" matches "CAVE" and stores 8.
        // The device hears of the value only on the next activation.
        audio_environment_ = kAcousticPresetNone;
        for (int i = 0; i < kAcousticPresetCount; ++i)
            if (is_environment_command(preset, kAcousticPresets[i])) {
                audio_environment_ = i;
                break;
            }
    } else if (is_environment_command(c, "Float")) {
        set_float_scene(scene_c::load("Float", p.GetParameter(1), renderer_));
    } else if (is_environment_command(c, "Quake")) {
        set_quake_scene(scene_c::load("Quake", p.GetParameter(1), renderer_));
    } else if (is_environment_command(c, "AddMotion")) {
        const char* name = p.GetParameter(1);
        add_motion(new rts_camera_motion_c(name, p.GetParameter(2), renderer_));
    } else if (is_environment_command(c, "RemoveMotion")) {
        rts_camera_motion_c* motion = find_motion(p.GetParameter(1));
        // A current motion is stopped before it is released and erased, so nothing keeps running
        // on freed memory.
        if (motion == current_motion_)
            set_motion(nullptr);
        release_motion(motion);
        motions_.erase(
            std::find_if(motions_.begin(), motions_.end(), [&](const auto& m) { return m.get() == motion; }));
    } else if (is_environment_command(c, "AddWindow")) {
        // The element is built with the level's handles and setup, not with this environment's own
        // renderer, audio and hook.
        hud_.add(window_blocks::make_hud_element(
            p, {level_, this, level_->get_renderer(), level_->get_audio(), level_->get_hook(), level_->get_setup()}));
    } else if (is_environment_command(c, "RemoveWindow")) {
        rts_window_c* window = hud_.find(p.GetParameter(1));
        // It leaves the list before it is deleted, so the list no longer holds the pointer freed
        // next.
        hud_.remove(window);
        delete window;
    } else {
        // Unknown here: load treats this as fatal, while a console line just gets false.
        return false;
    }
    return true;
}

void rts_environment_c::activate()
{
    // Activation happens once: a second call changes nothing until deactivate.
    if (active_)
        return;
    active_ = true;
    if (audio_ != nullptr)
        audio_->SetEnvironment(audio_environment_);
    hud_.activate();
    activate_view();
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        o->activate(this);
}

void rts_environment_c::deactivate()
{
    if (!active_)
        return;
    // This undoes activate in reverse order: the motion stops, then the objects, the view and the
    // HUD; active_ is cleared last.
    set_motion(nullptr);
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        o->deactivate(this);
    deactivate_view();
    hud_.deactivate();
    active_ = false;
}
