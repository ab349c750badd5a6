/*
 * rts_layout_c is the level: a window list that owns the environments, the sides, the object
 * prototypes, the cut scenes, one level manager and two soundtrack streams, all made by the LAYOUT
 * file's commands through execute. update drives three clocks: listener commits up to the frame's
 * time, fixed ticks that step every environment and side, and, inside each tick, the script steps
 * that run the cut scenes and the level manager. render draws the windows and environments and
 * presents the frame. Input goes first to the windows, then to the environments from last added to
 * first. Volumes and control options combine the level's own values with the setup's player
 * options, and fall back to neutral values without a setup.
 */
#include "world/level/Layout.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioDevice.h"
#include "audio/AudioVolume.h"
#include "audio/SoundStream.h"
#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "base/timer/FrameProfile.h"
#include "engine/render/Renderer.h"
#include "script/loader/ScriptLoader.h"
#include "world/blocks/WindowBlocks.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameHooks.h"
#include "world/hooks/GameSetup.h"
#include "world/level/CommandFile.h"
#include "world/level/CutScene.h"
#include "world/level/LevelSeed.h"
#include "world/level/TextFile.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/NamedList.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

namespace {

// Soundtrack streams: seconds of buffer, blocks, looped with volume control.
constexpr float kSoundtrackSeconds = 4.0f;
constexpr int kSoundtrackBlocks = 0x200;
constexpr uint32_t kSoundtrackFlags = SOUND_LOOPED | SOUND_CONTROL_VOLUME;
constexpr float kSilenceDb = -100.0f;

bool is(const char* command, const char* name) { return StrCmpNoCase(command, name) == 0; }

} // namespace

rts_layout_c::rts_layout_c(const char* name, renderer_c* renderer, CAudioDevice* audio, CNetCommandFront* hook,
                           CSavegameCatalogue* setup, const uint8_t* hotkeys, const char* charset_path)
    : rts_window_list_c(name), renderer_(renderer), audio_(audio), hook_(hook), setup_(setup),
      charset_path_(charset_path ? charset_path : "")
{
    // Ids restart with each new level, and the level draws its own id only after the restart, so
    // it takes the first id of the new count.
    rts_reset_object_ids();
    start_level_streams();
    id_ = rts_next_object_id();
    if (hotkeys != nullptr)
        std::memcpy(hotkeys_, hotkeys, sizeof hotkeys_);
    // The highlight option is read once here; later changes to the setup's options do not reach
    // it.
    highlight_ = setup_ != nullptr ? setup_->options.highlight : 0;
}

rts_layout_c::~rts_layout_c()
{
    // The objects handed back to their prototypes draw from the world's streams: those of the level that
    // goes on, which get back their place.
    const world_streams_scope_c streams;
    // The windows leave the screen while the level they ask is still whole (a level deleted while active:
    // the window list's own destructor would deactivate them after this one has run).
    rts_window_list_c::deactivate();
    // They go first, too: a window holds what the level owns (the announcements' window the speech it
    // plays, which a side's character owns) and lets go of it in its destructor. The window list deletes
    // those waiting for their removal as well.
    while (rts_window_c* window = rts_window_list_c::get_tail()) {
        rts_window_list_c::remove(window);
        delete window;
    }
    removed_windows_.clear();
    level_manager_.reset();
    action_stream_.reset();
    main_stream_.reset();
    announcements_.clear();
    // The current pointers are nulled directly, without the stop, deactivate or inactive calls
    // their setters make, before their owning vectors are cleared, so none of them outlives what
    // it names.
    active_cut_scene_ = nullptr;
    cut_scenes_.clear();
    active_environment_ = nullptr;
    environments_.clear();
    while (rts_object_c* prototype = rts_object_list_c::get_head()) {
        // Each prototype is unlinked before it is deleted, so the object list never holds a freed
        // pointer.
        unlink(prototype);
        delete prototype;
    }
    active_species_ = nullptr;
    species_.clear();
}

// ---- the window event interface

void rts_layout_c::activate()
{
    // A second activation does nothing, so the script's Init runs once per activation. The audio
    // factors go to the device before Init, and the windows activate last.
    if (is_active())
        return;
    if (audio_ != nullptr) {
        audio_->SetDopplerFactor(doppler_factor_);
        audio_->SetRolloffFactor(rolloff_factor_);
    }
    if (level_manager_)
        level_manager_->Init();
    rts_window_list_c::activate();
}

void rts_layout_c::deactivate()
{
    if (!is_active())
        return;
    rts_window_list_c::deactivate();
    if (level_manager_)
        level_manager_->Done();
    // Clearing the current cut scene stops it (its script's Done runs) after the level manager's
    // Done. The environment is then deactivated and the side marked inactive.
    set_active_cut_scene(nullptr);
    set_active_environment(nullptr);
    set_active_species(nullptr);
    // An odd number of presented frames leaves the other buffer showing an old picture: present one
    // more cleared frame.
    if ((frame_counter_ & 1) != 0 && renderer_ != nullptr) {
        static const float black[3] = {0.0f, 0.0f, 0.0f};
        renderer_->clear(black, true, false, false);
        renderer_->swap_buffers();
        // The extra frame is counted too, so the parity stays right for a later deactivation.
        ++frame_counter_;
    }
}

bool rts_layout_c::update(float time, float dt)
{
    // Listener commits and soundtrack buffers are serviced on every call, paused or not; only the
    // level clock depends on the pause.
    audio_commit(time);
    service_soundtrack();
    // The level clock moves by the step stored on the previous call. For example, with dt 0.016 on
    // call n and no pause, call n+1 adds 0.016 before its ticks run; while paused the stored step
    // is zero and the level clock stands.
    level_clock_ += frame_step_;
    run_ticks(level_clock_);
    frame_step_ = paused_ ? 0.0 : dt;
    // finished_ is set during render when a window's update answers false; update reports it one
    // call later.
    return !finished_;
}

void rts_layout_c::audio_commit(float time)
{
    if (audio_ == nullptr)
        return;
    // The listener catches up one fixed step at a time: a time that jumps by three steps runs
    // CommitListener three times, and audio_clock_ never passes time.
    while (audio_clock_ + kAudioCommitStep <= time) {
        audio_clock_ += kAudioCommitStep;
        audio_->CommitListener();
    }
}

void rts_layout_c::service_soundtrack()
{
    // A stream stopped by pause_soundtrack is not fed while it is stopped.
    for (CSoundStream* stream : {main_stream_.get(), action_stream_.get()})
        if (stream != nullptr && stream->IsPlaying())
            stream->Update();
}

void rts_layout_c::run_ticks(double limit)
{
    // Compared in extended precision, equality counting, so that a tick falls on a level clock that
    // reaches its time exactly.
    while (static_cast<long double>(tick_clock_) + static_cast<long double>(kTickStep) <=
           static_cast<long double>(limit)) {
        // Each tick hands one float time to the script steps, the announcements, every environment
        // and then every side, in that order.
        tick_clock_ += kTickStep;
        const auto t = static_cast<float>(tick_clock_);
        run_script_steps(t);
        step_announcements(t);
        for (const auto& environment : environments_)
            environment->update(t, static_cast<float>(kTickStep));
        for (const auto& side : species_)
            side->update(t, static_cast<float>(kTickStep));
    }
}

void rts_layout_c::run_script_steps(float limit)
{
    // The clock sum is narrowed to float before the comparison, to match the float tick time it is
    // compared with.
    while (static_cast<float>(script_clock_ + kScriptStep) <= limit) {
        script_clock_ += kScriptStep;
        // A cut scene that has finished stops only while it is still the current one: its script may
        // have stopped it, or started another, from its own "Idle".
        for (const auto& cut_scene : cut_scenes_)
            if (!cut_scene->update(static_cast<float>(script_clock_), static_cast<float>(kScriptStep)) &&
                cut_scene.get() == active_cut_scene_)
                set_active_cut_scene(nullptr);
        // While a cut scene is current, the level manager is not stepped and level_time_ stands
        // still, so the level's own script time pauses for the scene while script_clock_ goes on.
        if (active_cut_scene_ != nullptr)
            continue;
        if (level_manager_)
            set_outcome(level_manager_->Idle(static_cast<float>(level_time_), static_cast<float>(kScriptStep)));
        level_time_ += kScriptStep;
    }
}

void rts_layout_c::render(float time, float dt, float curtain)
{
    {
        frame_part_scope_c hud(frame_part_t::hud);
        // Window updates run inside render, under the HUD frame part; a false answer marks the
        // level finished for update to report.
        if (!rts_window_list_c::update(time, dt))
            finished_ = true;
    }
    // The curtain blends the first factor towards 1: curtain 0 keeps the factor and curtain 1
    // gives 1. For example, a factor of 0.4 with curtain 0.5 gives 0.5*0.4+0.5 = 0.7.
    const float c = (1.0f - curtain) * get_first_factor() + curtain;
    for (const auto& environment : environments_)
        environment->render(static_cast<float>(level_clock_), static_cast<float>(frame_step_), c);
    {
        frame_part_scope_c hud(frame_part_t::hud);
        rts_window_list_c::render(time, dt, c);
    }
    // The HUD's tooltips and pointer over the level's plates and texts (the objective, the messages).
    for (const auto& environment : environments_)
        environment->render_over(static_cast<float>(level_clock_), static_cast<float>(frame_step_), c);
    // A positive second factor darkens everything drawn so far by multiplying it by grey 1 -
    // factor; for example 0.25 multiplies every colour by 0.75. The viewport is set to the whole
    // screen first so that the multiplication covers all of it.
    if (get_second_factor() > 0.0f && renderer_ != nullptr) {
        static const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        const float g = 1.0f - get_second_factor();
        const float grey[4] = {g, g, g, 1.0f};
        renderer_->set_viewport_normalised(whole);
        renderer_->multiply_screen(grey);
    }
    if (renderer_ != nullptr) {
        frame_part_scope_c present(frame_part_t::renderer);
        renderer_->swap_buffers();
    }
    // Counted after the present; deactivate reads its parity.
    ++frame_counter_;
    // Windows removed during this frame are deleted only now, after every window call of the frame
    // has returned.
    delete_removed_windows();
}

void rts_layout_c::remove_window(rts_window_c* window)
{
    // While the level runs, a window may be removed from inside a window's own call (a console line, or
    // one the input player replays while the windows render): it stays until the frame's end.
    if (!is_active()) {
        rts_window_list_c::remove(window);
        delete window;
    } else if (std::find(removed_windows_.begin(), removed_windows_.end(), window) == removed_windows_.end()) {
        removed_windows_.push_back(window);
    }
}

void rts_layout_c::delete_removed_windows()
{
    for (rts_window_c* window : removed_windows_) {
        rts_window_list_c::remove(window);
        delete window;
    }
    removed_windows_.clear();
}

// Offers the event to the environments from last added to first and stops at the first one that
// answers false, so a later environment can keep the event from the earlier ones.
template <class F> bool rts_layout_c::offer_input(F&& f)
{
    for (auto it = environments_.rbegin(); it != environments_.rend(); ++it)
        if (!f(**it))
            return false;
    return true;
}

bool rts_layout_c::mouse_move(float x, float y, float dx, float dy)
{
    // Unlike the other events, a move reaches the environments even when the windows answer false,
    // and reaches every environment even after one answers false. The answer is still the
    // conjunction of all of them.
    const bool windows = rts_window_list_c::mouse_move(x, y, dx, dy);
    bool environments = true;
    for (auto it = environments_.rbegin(); it != environments_.rend(); ++it)
        if (!(*it)->mouse_move(x, y, dx, dy))
            environments = false;
    return windows && environments;
}

bool rts_layout_c::mouse_wheel(float delta)
{
    // The windows come first: when they answer false, no environment sees the wheel.
    return rts_window_list_c::mouse_wheel(delta) &&
           offer_input([delta](rts_environment_c& e) { return e.mouse_wheel(delta); });
}

// Each button event, and each key event in the macro below, takes the wheel's route: windows
// first, then the environments from last to first, with any false answer ending it.
#define BRK_LAYOUT_BUTTON(op)                                                                                          \
    bool rts_layout_c::op()                                                                                            \
    {                                                                                                                  \
        return rts_window_list_c::op() && offer_input([](rts_environment_c& e) { return e.op(); });                    \
    }
BRK_LAYOUT_BUTTON(left_button_down)
BRK_LAYOUT_BUTTON(left_button_up)
BRK_LAYOUT_BUTTON(left_button_click)
BRK_LAYOUT_BUTTON(left_button_double_click)
BRK_LAYOUT_BUTTON(right_button_down)
BRK_LAYOUT_BUTTON(right_button_up)
BRK_LAYOUT_BUTTON(right_button_click)
BRK_LAYOUT_BUTTON(right_button_double_click)
BRK_LAYOUT_BUTTON(middle_button_down)
BRK_LAYOUT_BUTTON(middle_button_up)
BRK_LAYOUT_BUTTON(middle_button_click)
BRK_LAYOUT_BUTTON(middle_button_double_click)
#undef BRK_LAYOUT_BUTTON

#define BRK_LAYOUT_KEY(op)                                                                                             \
    bool rts_layout_c::op(uint32_t code)                                                                               \
    {                                                                                                                  \
        return rts_window_list_c::op(code) && offer_input([code](rts_environment_c& e) { return e.op(code); });        \
    }
BRK_LAYOUT_KEY(key_down)
BRK_LAYOUT_KEY(key_up)
BRK_LAYOUT_KEY(key_hit)
BRK_LAYOUT_KEY(key_char)
#undef BRK_LAYOUT_KEY

uint32_t rts_layout_c::count_faces()
{
    uint32_t sum = rts_window_list_c::count_faces();
    for (const auto& environment : environments_)
        sum += environment->count_faces();
    return sum;
}

uint32_t rts_layout_c::count_visible_faces()
{
    uint32_t sum = rts_window_list_c::count_visible_faces();
    for (const auto& environment : environments_)
        sum += environment->count_visible_faces();
    return sum;
}

// ---- loading

void rts_layout_c::load(const char* file_name, progress_fn progress, void* argument)
{
    // Every command of the file goes to execute. Its false answer, for an unknown command, is
    // fatal in the loop.
    rts_load_block(
        file_name, [this](const CScriptParameters& command) { return execute(command); }, progress, argument);
}

std::optional<savegame_error_t> rts_layout_c::save_game(const char* archive_path, const char* entry_name) const
{
    // Answers the error, if any, to the caller; the _or_end variants below hand the same work to
    // WriteSavegame and LoadSavegame and answer nothing.
    return ::save_game(*this, archive_path, entry_name);
}

std::optional<savegame_error_t> rts_layout_c::load_game(const char* archive_path, const char* entry_name)
{
    return ::load_game(*this, archive_path, entry_name);
}

void rts_layout_c::save_game_or_end(const char* archive_path, const char* entry_name) const
{
    WriteSavegame(*this, archive_path, entry_name);
}

void rts_layout_c::load_game_or_end(const char* archive_path, const char* entry_name)
{
    LoadSavegame(*this, archive_path, entry_name);
}

// Draws a fresh id from the current count without restarting it, unlike the constructor.
void rts_layout_c::renew_id() { id_ = rts_next_object_id(); }

bool rts_layout_c::execute_command(const char* line)
{
    CScriptParameters command;
    // A null line, or one the parser cannot read as a command, answers false just as an unknown
    // command does.
    if (line == nullptr || command.ParseCommand(line) == nullptr)
        return false;
    return execute(command);
}

void rts_layout_c::replace_soundtrack(std::unique_ptr<CSoundStream>& stream, const char* file, float volume,
                                      double loop_start)
{
    // The old stream is dropped whether or not a new one is made, so a silent volume or a failed
    // open leaves no music.
    stream.reset();
    // Volumes at or below kSilenceDb make no stream. The negated comparison also treats a NaN
    // volume as silent.
    if (audio_ == nullptr || !(volume > kSilenceDb))
        return;
    stream.reset(audio_->CreateOggStream(file, kSoundtrackSeconds, kSoundtrackBlocks, kSoundtrackFlags));
    // The loop start is set only when the stream was made, narrowed to float.
    if (stream)
        stream->SetLoopStart(static_cast<float>(loop_start));
}

bool rts_layout_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    if (c == nullptr)
        return false;
    auto f = [&p](int index) { return static_cast<float>(p.GetParameterFloat(index)); };
    auto named = [&p](const char* key, float current) {
        return static_cast<float>(p.GetNamedParameterFloatDefault(key, current));
    };
    // LAYOUT is accepted and does nothing, so it does not count as unknown.
    if (is(c, "LAYOUT")) {
    } else if (is(c, "DopplerFactor")) {
        // The Doppler and rolloff factors are only stored here; they reach the audio device when
        // the level activates.
        doppler_factor_ = f(1);
    } else if (is(c, "RolloffFactor")) {
        rolloff_factor_ = f(1);
    } else if (is(c, "SfxPriority")) {
        sfx_priority_ = f(1);
    } else if (is(c, "SfxVolume")) {
        sfx_volume_offset_ = f(1);
    } else if (is(c, "SfxRange")) {
        // Each bound reads its long key or its short one and keeps its current value when neither
        // is given.
        sfx_range_min_ = static_cast<float>(p.GetNamedParameterAltFloatDefault("MINIMUM", "MIN", sfx_range_min_));
        sfx_range_max_ = static_cast<float>(p.GetNamedParameterAltFloatDefault("MAXIMUM", "MAX", sfx_range_max_));
    } else if (is(c, "SfxBoost")) {
        // The first parameter is optional and keeps the current boost when left out; OPERATION and
        // EXPLOSION change only their own boosts.
        sfx_boost_ = static_cast<float>(p.GetParameterFloatDefault(1, sfx_boost_));
        operation_boost_ = named("OPERATION", operation_boost_);
        explosion_boost_ = named("EXPLOSION", explosion_boost_);
    } else if (is(c, "SpeechPriority")) {
        speech_priority_ = f(1);
    } else if (is(c, "SpeechVolume")) {
        speech_volume_offset_ = f(1);
    } else if (is(c, "MusicVolume")) {
        music_volume_offset_ = f(1);
        // The action track keeps its own offset unless ACTION is named.
        action_music_volume_offset_ = named("ACTION", action_music_volume_offset_);
    } else if (is(c, "Soundtrack")) {
        // Each track is replaced only when it is named, at its own offset plus the music option,
        // so naming one leaves the other untouched. Its paused flag is cleared because it
        // described the stream being replaced.
        if (const char* file = p.FindParameter(1)) {
            main_stream_paused_ = false;
            replace_soundtrack(main_stream_, file, get_music_volume(),
                               p.GetNamedParameterFloatDefault("LOOP_START", 0));
        }
        if (const char* file = p.FindNamedParameter("ACTION")) {
            action_stream_paused_ = false;
            replace_soundtrack(action_stream_, file, get_action_music_volume(),
                               p.GetNamedParameterFloatDefault("ACTION_LOOP_START", 0));
        }
    } else if (is(c, "LevelManager")) {
        const char* script = p.GetParameter(1);
        // The old level manager is destroyed before the new one is made, so the two never exist
        // together.
        level_manager_.reset();
        level_manager_.reset(world_hooks::make_level_manager(this, script, hook_, setup_));
    } else if (is(c, "AddCutScene")) {
        const char* name = p.GetParameter(1);
        // The scene gets its own level manager over the second parameter's script and stays idle
        // until it is made current.
        add_cut_scene(new rts_cut_scene_c(name, this, hook_, setup_, p.GetParameter(2)));
    } else if (is(c, "RemoveCutScene")) {
        // A current scene is stopped before it is removed; an unknown name is fatal in
        // find_cut_scene.
        remove_cut_scene(find_cut_scene(p.GetParameter(1)));
    } else if (is(c, "AddWindow")) {
        add(window_blocks::make_level_window(p, {this, nullptr, renderer_, audio_, hook_, setup_}));
    } else if (is(c, "RemoveWindow")) {
        // Goes through remove_window, so a window removed while the level is active waits for the
        // frame's end.
        remove_window(find(p.GetParameter(1)));
    } else if (is(c, "AddSpecies")) {
        auto* side = new rts_species_c(p.GetParameter(1), this, renderer_, audio_, hook_);
        // The side loads its whole block before the level lists it.
        side->load_block(p.GetParameter(2));
        add_species(side);
    } else if (is(c, "RemoveSpecies")) {
        rts_species_c* side = find_species(p.GetParameter(1));
        // A side that is still referenced stays, and only a warning is given.
        if (side->is_referenced())
            ErrorLog::Warning("RTS", side->name.c_str(), "Species still in use, not removed!");
        else
            remove_species(side);
    } else if (is(c, "AddObject")) {
        // Prototypes join the level's own object list; a prototype still in use in the level
        // stays, with a warning.
        auto* prototype = new rts_object_c(p.GetParameter(1), this, nullptr, nullptr, renderer_, audio_, hook_);
        prototype->load_block(p.GetParameter(2));
        add_object(prototype);
    } else if (is(c, "RemoveObject")) {
        rts_object_c* prototype = find_object(p.GetParameter(1));
        if (rts_object_prototype_in_use(this, prototype)) {
            ErrorLog::Warning("RTS", prototype->name.c_str(), "Object still in use, not removed!");
        } else {
            unlink(prototype);
            delete prototype;
        }
    } else if (is(c, "AddEnvironment")) {
        const char* name = p.GetParameter(1);
        const char* file = p.GetParameter(2);
        auto* environment = new rts_environment_c(name, this, renderer_, audio_, hook_);
        environment->load(file);
        add_environment(environment);
    } else if (is(c, "RemoveEnvironment")) {
        rts_environment_c* environment = find_environment(p.GetParameter(1));
        // An environment stays while an object of another environment has a behaviour whose portal
        // links to it.
        if (is_environment_linked(environment))
            ErrorLog::Warning("RTS", environment->get_name().c_str(), "Environment still in use, not removed!");
        else
            remove_environment(environment);
    } else if (is(c, "Objective")) {
        std::vector<CCountedString> texts;
        // Every parameter from the first on names a text file, read in order; the objectives
        // restart at the first text.
        for (int i = 1; p.HasParameter(i); ++i)
            texts.push_back(rts_read_text_file(p.GetParameter(i)));
        set_objectives(std::move(texts));
    } else if (is(c, "ParTime")) {
        par_time_ = f(1);
    } else {
        // Any other command answers false, which the command loop reports as fatal.
        return false;
    }
    return true;
}

// ---- lookups and current members

rts_environment_c* rts_layout_c::find_environment(const char* name) const
{
    return rts_find_named_or_fatal(environments_, name, "Could not find environment!");
}

// Unlike the name lookups, the id lookups report only the message, with no location.
rts_environment_c* rts_layout_c::find_environment_by_id(uint32_t id) const
{
    for (const auto& e : environments_)
        if (e->get_id() == id)
            return e.get();
    ErrorLog::Fatal("RTS", "Could not find environment!");
    return nullptr;
}

rts_species_c* rts_layout_c::find_species(const char* name) const
{
    for (const auto& s : species_)
        if (StrCmpNoCase(s->name.c_str(), name) == 0)
            return s.get();
    ErrorLog::Fatal("RTS", name, "Could not find species!");
    return nullptr;
}

rts_species_c* rts_layout_c::find_species_by_id(uint32_t id) const
{
    for (const auto& s : species_)
        if (s->id == id)
            return s.get();
    ErrorLog::Fatal("RTS", "Could not find species!");
    return nullptr;
}

rts_cut_scene_c* rts_layout_c::find_cut_scene(const char* name) const
{
    return rts_find_named_or_fatal(cut_scenes_, name, "Could not find cut scene!");
}

rts_object_c* rts_layout_c::find_prototype_of(const rts_object_c* object) const
{
    rts_object_c* prototype = find_object_of_type(object);
    if (prototype == nullptr)
        ErrorLog::Fatal("RTS", "Could not find object!");
    return prototype;
}

void rts_layout_c::set_active_environment(rts_environment_c* environment)
{
    // Setting the current environment again does nothing. Otherwise the old one deactivates before
    // the new one activates, so the two are never active together.
    if (environment == active_environment_)
        return;
    if (active_environment_ != nullptr)
        active_environment_->deactivate();
    active_environment_ = environment;
    if (environment != nullptr)
        environment->activate();
}

void rts_layout_c::set_active_species(rts_species_c* side)
{
    // Unlike the other setters, there is no test for the same side: setting the current side again
    // clears its flag and sets it again, leaving it active.
    if (active_species_ != nullptr)
        active_species_->active = false;
    active_species_ = side;
    if (side != nullptr)
        side->active = true;
}

void rts_layout_c::set_active_cut_scene(rts_cut_scene_c* cut_scene)
{
    if (cut_scene == active_cut_scene_)
        return;
    // The old scene stops, running its script's Done, before the new one starts and runs Init.
    if (active_cut_scene_ != nullptr)
        active_cut_scene_->stop();
    active_cut_scene_ = cut_scene;
    if (cut_scene != nullptr)
        cut_scene->start();
}

void rts_layout_c::add_environment(rts_environment_c* environment)
{
    // A null pointer is ignored; a non-null one is owned by the vector from here on.
    if (environment != nullptr)
        environments_.emplace_back(environment);
}

void rts_layout_c::add_species(rts_species_c* side)
{
    if (side != nullptr)
        species_.emplace_back(side);
}

void rts_layout_c::add_cut_scene(rts_cut_scene_c* cut_scene)
{
    if (cut_scene != nullptr)
        cut_scenes_.emplace_back(cut_scene);
}

bool rts_layout_c::is_environment_linked(const rts_environment_c* environment) const
{
    for (const auto& e : environments_) {
        // The environment's own portals do not count; only links from other environments keep it.
        if (e.get() == environment)
            continue;
        for (rts_object_c* o = e->get_head(); o != nullptr; o = o->get_next())
            if (o->get_behaviour() != nullptr && o->get_behaviour()->get_portal_link_environment() == environment)
                return true;
    }
    return false;
}

void rts_layout_c::remove_environment(rts_environment_c* environment)
{
    // The current environment is deactivated through the setter while it still exists, before it
    // is erased.
    if (environment == active_environment_)
        set_active_environment(nullptr);
    rts_erase_owned(environments_, environment);
}

void rts_layout_c::remove_cut_scene(rts_cut_scene_c* cut_scene)
{
    if (cut_scene == active_cut_scene_)
        set_active_cut_scene(nullptr);
    rts_erase_owned(cut_scenes_, cut_scene);
}

void rts_layout_c::remove_species(rts_species_c* side)
{
    if (side == active_species_)
        set_active_species(nullptr);
    rts_erase_owned(species_, side);
}

// ---- outcome, level manager, audio, options

void rts_layout_c::set_outcome(int32_t value)
{
    // Zero means the level goes on. The first non-zero answer ends the level, and any later
    // non-zero answer replaces the outcome.
    if (value == 0)
        return;
    outcome_ = value;
    ended_ = true;
}

void rts_layout_c::leave()
{
    // The windows hear leaving only once, and not at all after the script has ended the level;
    // leave sets no outcome.
    if (ended_)
        return;
    rts_window_list_c::leaving();
    ended_ = true;
}

void rts_layout_c::save_level_parameters(std::vector<float>& values) const
{
    // Without a level manager the values are neither written nor read.
    if (level_manager_)
        level_manager_->Save(values);
}

void rts_layout_c::load_level_parameters(const std::vector<float>& values)
{
    if (level_manager_)
        level_manager_->Load(values);
}

float rts_layout_c::get_sfx_volume() const
{
    // The level's offset in dB plus the player's linear option turned to dB; without a setup, the
    // offset alone.
    return sfx_volume_offset_ + (setup_ ? AudioDbFromLinear(setup_->options.sfx_volume) : 0.0f);
}

float rts_layout_c::get_speech_volume() const
{
    return speech_volume_offset_ + (setup_ ? AudioDbFromLinear(setup_->options.speech_volume) : 0.0f);
}

float rts_layout_c::get_music_volume() const
{
    // For example, the default music option 0.31622776 is -10 dB, so a music offset of -5 plays at
    // -15 dB.
    return music_volume_offset_ + (setup_ ? AudioDbFromLinear(setup_->options.music_volume) : 0.0f);
}

float rts_layout_c::get_action_music_volume() const
{
    // The action track uses the same music option as the main track, with its own offset.
    return action_music_volume_offset_ + (setup_ ? AudioDbFromLinear(setup_->options.music_volume) : 0.0f);
}

void rts_layout_c::pause_soundtrack(bool active)
{
    struct entry_t {
        CSoundStream* stream;
        bool* paused;
    };
    for (entry_t e :
         {entry_t{main_stream_.get(), &main_stream_paused_}, entry_t{action_stream_.get(), &action_stream_paused_}}) {
        if (e.stream == nullptr)
            continue;
        // Pausing stops only the streams that are playing and marks them; resuming plays only the
        // marked ones, so a stream that had already stopped stays stopped.
        if (!active && e.stream->IsPlaying()) {
            e.stream->Stop();
            *e.paused = true;
        } else if (active && *e.paused) {
            e.stream->Play();
            *e.paused = false;
        }
    }
}

// The option's 0..1 becomes 0.5..1.5; the default 0.5 gives 1.0, the same value used without a
// setup.
float rts_layout_c::get_movement_speed() const { return setup_ ? setup_->options.movement_speed + 0.5f : 1.0f; }

float rts_layout_c::get_mouse_sensitivity() const
{
    // Reversed: sensitivity 0 gives 1.5, 1 gives 0.5, and the default 0.5 gives 1.0.
    return setup_ ? 1.0f - setup_->options.mouse_sensitivity + 0.5f : 1.0f;
}

float rts_layout_c::get_wheel_sensitivity() const
{
    return setup_ ? 1.0f - setup_->options.wheel_sensitivity + 0.5f : 1.0f;
}

bool rts_layout_c::get_invert_mouse() const { return setup_ != nullptr && setup_->options.invert_mouse != 0; }

bool rts_layout_c::get_invert_wheel() const { return setup_ != nullptr && setup_->options.invert_wheel != 0; }

// ---- speech queue

void rts_layout_c::add_announcement(rts_character_c* speaker, rts_speech_c* speech)
{
    float start = announcement_time_;
    // An announcement starts when the last queued one ends, or at the current announcement time if
    // that is later. A null speech counts as zero length. For example, at time 10 with a queued
    // speech that starts at 9 and lasts 3, the new one starts at 12.
    for (const announcement_t& a : announcements_)
        start = std::max(start, a.start + (a.speech ? a.speech->get_duration() : 0.0f));
    announcements_.push_back({speaker, speech, start});
}

void rts_layout_c::step_announcements(float time)
{
    announcement_time_ = time;
    while (!announcements_.empty()) {
        const announcement_t& first = announcements_.front();
        const float end = first.start + (first.speech ? first.speech->get_duration() : 0.0f);
        // An announcement leaves only once its end has strictly passed: one that starts at 9 and
        // lasts 3 is still queued at time 12.
        if (!(end < time))
            break;
        announcements_.erase(announcements_.begin());
    }
    // Queued speeches that are playing are fed on each tick, not only the front one.
    for (const announcement_t& a : announcements_)
        if (a.speech != nullptr && a.speech->is_playing())
            a.speech->update();
}

bool rts_layout_c::is_announced(const rts_character_c* speaker, const rts_speech_c* speech) const
{
    // A null speaker or a null speech matches nothing, so either one can be asked alone.
    for (const announcement_t& a : announcements_)
        if ((speaker != nullptr && a.speaker == speaker) || (speech != nullptr && a.speech == speech))
            return true;
    return false;
}

const rts_layout_c::announcement_t* rts_layout_c::get_current_announcement() const
{
    // The front announcement counts as current only once its start time has come; until then the
    // answer is null.
    if (announcements_.empty() || announcements_.front().start > announcement_time_)
        return nullptr;
    return &announcements_.front();
}

// ---- objectives and keys

void rts_layout_c::set_objectives(std::vector<CCountedString> texts)
{
    objectives_ = std::move(texts);
    // A new set of objectives starts at its first text.
    objective_index_ = 0;
}

const CCountedString& rts_layout_c::get_string_at(int32_t index) const
{
    static const CCountedString empty;
    const auto count = static_cast<int64_t>(objectives_.size());
    // Negative indices count from the end, in 64 bits: with three texts, -1 gives the third, while
    // -4 and 3 give the empty string.
    const int64_t i = index >= 0 ? index : count + index;
    return i >= 0 && i < count ? objectives_[static_cast<std::size_t>(i)] : empty;
}

bool rts_layout_c::is_hotkey(uint32_t code, int row) const
{
    // A zero code, and a row outside the table, never match.
    if (code == 0 || row < 0 || row >= kHotkeyRows)
        return false;
    // Rows are kHotkeyKeys bytes apart, and the first three keys of the row are compared.
    const uint8_t* keys = hotkeys_ + row * kHotkeyKeys;
    return code == keys[0] || code == keys[1] || code == keys[2];
}
