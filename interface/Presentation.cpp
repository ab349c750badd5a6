/*
 * Runs three level windows. The curtain eases the level's curtain factor between open and closed
 * as cut scenes start and end. The environment selector shows one scene child per environment and
 * switches environments by hot key. The jukebox crossfades two soundtracks by how recently
 * fighting was seen near the camera. All three read and write their state through the rts_layout_c
 * they were built with.
 */
#include "interface/Presentation.h"

#include <cmath>

#include "audio/AudioVolume.h"
#include "audio/SoundStream.h"
#include "engine/scene/Scene.h"
#include "interface/HudQueries.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

constexpr float kHalfPi = 1.5707963267948966f;

// VK_MENU, and the hot-key rows of the environment keys.
constexpr uint32_t kAltKey = 18;
constexpr int kFirstEnvironmentRow = 40;
constexpr int kCycleRow = 43;

// Hides every top-level object of a scene; update() then shows only the children it wants this
// frame.
void hide_children(scene_c* scene)
{
    if (scene == nullptr)
        return;
    for (geom_object_c* o = scene->objects().head(); o != nullptr; o = o->next)
        o->set_flags(false, false);
}

} // namespace

// ---- CURTAIN

rts_curtain_c::rts_curtain_c(const char* name, rts_layout_c* level, scene_c* scene, float fade_time)
    : rts_window_c(name), level_(level), scene_(scene), fade_time_(fade_time)
{}

rts_curtain_c::~rts_curtain_c() = default;

void rts_curtain_c::activate()
{
    rts_window_c::activate();
    // Starting in the level's current state means activating during a cut scene closes at once,
    // with no fade.
    closed_ = level_->get_active_cut_scene() != nullptr;
}

void rts_curtain_c::deactivate()
{
    closed_ = false;
    rts_window_c::deactivate();
}

bool rts_curtain_c::update(float time, float)
{
    const bool cut = level_->get_active_cut_scene() != nullptr;
    // A change of cut-scene state restarts the fade from this frame and re-arms the drop of
    // announcements for this opening.
    if (cut != closed_) {
        change_time_ = time;
        closed_ = cut;
        dropped_ = false;
    }
    // Without a fade time the transition is over at once (no 0/0).
    if (!(fade_time_ > 0.0f) || time > change_time_ + fade_time_) {
        if (closed_) {
            level_->set_first_factor(1.0f);
        } else {
            level_->set_first_factor(0.0f);
            // Once per opening: the cut scene's lines go, what the mission says in play stays.
            if (!dropped_) {
                level_->clear_announcements();
                dropped_ = true;
            }
        }
        return true;
    }
    // The fade is eased with sin² over a quarter wave: halfway through the fade time s is
    // sin²(π/4) = 0.5.
    const float s = std::pow(std::sin((time - change_time_) / fade_time_ * kHalfPi), 2.0f);
    level_->set_first_factor(closed_ ? s : 1.0f - s);
    return true;
}

void rts_curtain_c::render(float, float, float curtain)
{
    // The curtain scene is drawn only while not fully open, posed at its animation length times
    // the curtain factor: a 0-to-2 scene at factor 0.25 renders at time 0.5.
    if (curtain != 0.0f && scene_)
        scene_->render((scene_->end_time - scene_->start_time) * curtain);
}

// ---- ENVIRONMENT_SELECTOR

rts_environment_selector_c::rts_environment_selector_c(const char* name, rts_layout_c* level, scene_c* selector,
                                                       scene_c* background, int32_t environments, bool tweak)
    : rts_window_c(name), level_(level), selector_(selector), background_(background), environments_(environments),
      tweak_(tweak)
{}

rts_environment_selector_c::~rts_environment_selector_c() = default;

void rts_environment_selector_c::activate()
{
    if (active_)
        return;
    rts_window_c::activate();
    alt_held_ = false;
}

void rts_environment_selector_c::deactivate()
{
    if (!active_)
        return;
    alt_held_ = false;
    rts_window_c::deactivate();
}

bool rts_environment_selector_c::update(float, float)
{
    hide_children(selector_.get());
    hide_children(background_.get());
    // The nth child of each scene stands for the nth environment. The walk stops once both child
    // lists are used up, and environments past the end of a list get no object there.
    geom_object_c* s = selector_ ? selector_->objects().head() : nullptr;
    geom_object_c* b = background_ ? background_->objects().head() : nullptr;
    for (const auto& environment : level_->environments()) {
        if (s == nullptr && b == nullptr)
            break;
        if (s != nullptr) {
            if (environment->is_active())
                s->set_flags(true, false);
            s = s->next;
        }
        if (b != nullptr) {
            if (environment->is_active() || hud_queries::has_selectable_object(environment.get()))
                b->set_flags(true, false);
            b = b->next;
        }
    }
    return true;
}

void rts_environment_selector_c::render(float time, float, float curtain)
{
    for (scene_c* scene : {background_.get(), selector_.get()})
        if (scene != nullptr) {
            scene->set_transparency(curtain);
            scene->render(time);
        }
}

bool rts_environment_selector_c::key_down(uint32_t code)
{
    if (code == kAltKey)
        alt_held_ = true;
    return true;
}

bool rts_environment_selector_c::key_up(uint32_t code)
{
    if (code == kAltKey)
        alt_held_ = false;
    return true;
}

bool rts_environment_selector_c::may_enter(std::size_t index) const
{
    // Tweak mode with Alt held lets any environment be entered; otherwise it needs something
    // selectable.
    return (tweak_ && alt_held_) || hud_queries::has_selectable_object(level_->environments()[index].get());
}

bool rts_environment_selector_c::key_hit(uint32_t code)
{
    const auto& list = level_->environments();
    // Only the first environments_ entries, and no more than the level has, get a hot-key row
    // counted from kFirstEnvironmentRow. A matched row returns true whether or not the environment
    // could be entered.
    for (std::size_t i = 0; static_cast<int64_t>(i) < environments_ && i < list.size(); ++i)
        if (level_->is_hotkey(code, kFirstEnvironmentRow + static_cast<int>(i))) {
            if (may_enter(i)) {
                level_->set_active_environment(list[i].get());
                level_->note_interface_use(rts_layout_c::INTERFACE_USE_PLACES);
            }
            return true;
        }
    if (!level_->is_hotkey(code, kCycleRow))
        return true;
    if (list.size() < 2)
        return true;
    // The search starts after the active environment's index and wraps round to the first
    // enterable one: with four environments, active 2 and 3 not enterable, it tries 3, then 0.
    std::size_t current = 0;
    while (current < list.size() && list[current].get() != level_->get_active_environment())
        ++current;
    for (std::size_t step = 1; step < list.size(); ++step) {
        const std::size_t i = (current + step) % list.size();
        if (current < list.size() && i == current)
            break;
        if (may_enter(i)) {
            level_->set_active_environment(list[i].get());
            level_->note_interface_use(rts_layout_c::INTERFACE_USE_PLACES);
            break;
        }
    }
    return false;
}

uint32_t rts_environment_selector_c::count_faces()
{
    return (selector_ ? selector_->get_primitive_count(0) : 0) +
           (background_ ? background_->get_primitive_count(0) : 0);
}

uint32_t rts_environment_selector_c::count_visible_faces()
{
    return (selector_ ? selector_->get_visible_primitive_count(0) : 0) +
           (background_ ? background_->get_visible_primitive_count(0) : 0);
}

// ---- JUKEBOX

rts_jukebox_c::rts_jukebox_c(const char* name, rts_layout_c* level, float action_distance, float action_time,
                             float fade_time)
    : rts_window_c(name), level_(level), action_distance_(action_distance), action_time_(action_time),
      fade_time_(fade_time)
{}

void rts_jukebox_c::deactivate()
{
    if (!active_)
        return;
    for (CSoundStream* stream : {level_->get_soundtrack(), level_->get_action_soundtrack()})
        if (stream != nullptr && stream->IsPlaying())
            stream->Stop();
    rts_window_c::deactivate();
}

void rts_jukebox_c::apply_volume(CSoundStream* stream, float base_db, float factor)
{
    if (stream == nullptr)
        return;
    if (!(factor > 0.0f)) {
        stream->SetVolume(-100.0f);
        if (stream->IsPlaying())
            stream->Stop();
        return;
    }
    // The factor scales the base volume's linear level, not its decibel value.
    stream->SetVolume(AudioDbFromLinear(AudioLinearFromDb(base_db) * factor));
    if (!stream->IsPlaying())
        stream->Play();
}

bool rts_jukebox_c::update(float time, float)
{
    if (!active_)
        return true;
    CSoundStream* music = level_->get_soundtrack();
    CSoundStream* action = level_->get_action_soundtrack();
    if (music == nullptr && action == nullptr)
        return true;
    bool fighting = false;
    if (rts_environment_c* environment = level_->get_active_environment()) {
        const CVector3 camera = environment->get_camera_position();
        // Fighting means some object of the active environment is attacking, has a target, and is
        // closer to the camera than action_distance_; the walk stops at the first such object.
        for (const rts_object_c* o = environment->get_head(); o != nullptr && !fighting; o = o->get_next())
            fighting = hud_queries::is_attacking(o) && hud_queries::attack_target(o) != nullptr &&
                       (o->position - camera).Length() < action_distance_;
    }
    if (fighting) {
        // Each fighting frame pushes the end action_time_ ahead; a new start is taken only after
        // the previous window has passed, so continuous fighting stays one window.
        if (time > action_end_)
            action_start_ = time;
        action_end_ = time + action_time_;
    }
    float f = 0.0f;
    // The action share rises over fade_time_ from the start and falls over the last fade_time_
    // before the end: action_time 10, fade 2 and fighting only at time 5 give a window of 5 to 15,
    // so f is 0.5 at 6, 1 at 10 and 0.5 at 14. Before any fighting the window is empty and f stays
    // 0.
    if (action_start_ <= time && time <= action_end_) {
        const float d = time - action_start_;
        const float length = action_end_ - action_start_;
        if (!(fade_time_ > 0.0f))
            f = 1.0f;
        else if (d <= fade_time_)
            f = d / fade_time_;
        else if (d >= length - fade_time_)
            f = (length - d) / fade_time_;
        else
            f = 1.0f;
    }
    factor_ = f;
    apply_volume(music, level_->get_music_volume(), 1.0f - f);
    apply_volume(action, level_->get_action_music_volume(), f);
    return true;
}
