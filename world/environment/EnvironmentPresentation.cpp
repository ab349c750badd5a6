// What the environment shows and plays: its scene and sun, the frame, the hovered object, the camera and
// its motions, and the speech queue and log.

#include "world/environment/Environment.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "base/timer/FrameProfile.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Light.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDrawing.h"
#include "world/level/Layout.h"
#include "world/sound/Speech.h"
#include "world/view/CameraMotion.h"

void rts_environment_c::set_scene(scene_c* scene)
{
    // A null scene releases the current one and clears the camera and sun; radius_ keeps its last
    // value.
    if (scene == nullptr) {
        set_camera(nullptr);
        sun_ = nullptr;
        scene_.reset();
        return;
    }
    scene_.reset(scene);
    scene->set_time_range(0.0f, 0.0f, FLT_MAX, false);
    // The far clip plane must be positive because the environment's radius is taken from it; a
    // zero or NaN value stops with a fatal error.
    if (!(scene->far_clip_plane > 0.0f))
        ErrorLog::Fatal("RTS", scene->get_name(), "Far clip plane not defined!");
    // For example, a far clip of 4000 gives a radius of 2000, and clamp_to_radius scales camera
    // positions and move destinations back onto that sphere around the origin.
    radius_ = scene->far_clip_plane * 0.5f;
    pick_sun();
    set_camera(scene->cameras().head());
}

void rts_environment_c::pick_sun()
{
    sun_ = nullptr;
    int shining = 0;
    // The sun is the brightest light with positive intensity; the strict comparison keeps the
    // first of equal ones, and a zero or NaN intensity is skipped.
    for (light_c* l = scene_->lights().head(); l != nullptr; l = l->next) {
        if (!(l->intensity > 0.0f))
            continue;
        ++shining;
        if (!l->is_distant())
            ErrorLog::Warn("RTS", l->get_name(), "Non-distant shining light!");
        if (sun_ == nullptr || l->intensity > sun_->intensity)
            sun_ = l;
    }
    if (shining > 1) {
        const CCountedString message = CCountedString::Format("%d shining lights!", shining);
        ErrorLog::Warn("RTS", scene_->get_name(), message.c_str());
    }
}

// ---- the scene

float rts_environment_c::get_near_clip() const { return scene_ ? scene_->near_clip_plane : 0.0f; }

float rts_environment_c::get_far_clip() const
{
    // No scene, or a far clip of zero, means no far limit.
    return scene_ && scene_->far_clip_plane != 0.0f ? scene_->far_clip_plane : FLT_MAX;
}

CVector3 rts_environment_c::get_sun_position() const { return sun_ ? sun_->world_position : CVector3{}; }

CVector3 rts_environment_c::get_sun_direction() const { return sun_ ? sun_->direction : CVector3(0.0f, 0.0f, 1.0f); }

geom_object_c* rts_environment_c::load_scene_object(const char* name, const char* file_name)
{
    return scene_ ? scene_->load_object(name, file_name) : nullptr;
}

void rts_environment_c::add_scene_object(geom_object_c* object)
{
    if (scene_ && object != nullptr)
        scene_->insert_object(object);
}

void rts_environment_c::remove_scene_object(geom_object_c* object)
{
    if (scene_ && object != nullptr)
        scene_->remove_object(object);
}

void rts_environment_c::unlink_scene_object(geom_object_c* object)
{
    if (scene_ && object != nullptr)
        scene_->unlink_object(object);
}

void rts_environment_c::set_scene_object_parent(geom_object_c* object, geom_object_c* parent)
{
    if (scene_ && object != nullptr && object->get_parent() != parent)
        scene_->set_object_parent(object, parent);
}

// The HUD updates every frame, but the scene and the HUD are drawn only while the environment is
// active.
void rts_environment_c::render(float time, float dt, float curtain)
{
    {
        frame_part_scope_c hud(frame_part_t::hud);
        hud_.update(time, dt);
    }
    if (!active_)
        return;
    if (scene_) {
        frame_part_scope_c walk(frame_part_t::scene_walk);
        scene_->render(time);
    }
    frame_part_scope_c hud(frame_part_t::hud);
    // The HUD lies over the world whatever stands near the camera (the ground, a marker at the pointer):
    // its scenes are drawn against a cleared depth, not the world's.
    if (renderer_ != nullptr && scenes_drawing()) {
        static const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        static const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        renderer_->set_viewport_normalised(whole);
        renderer_->clear(none, false, true, false);
    }
    // Hovering is picked after the scene has rendered, so it uses this frame's camera and picking
    // state.
    pick_hovered();
    if (hud_.get_second_factor() > 0.0f && renderer_ != nullptr) {
        static const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        // A second factor of 0.25 multiplies the whole screen by a grey of 0.75; a factor of 1
        // turns it black.
        const float g = 1.0f - hud_.get_second_factor();
        const float grey[4] = {g, g, g, 1.0f};
        renderer_->set_viewport_normalised(whole);
        renderer_->multiply_screen(grey);
    }
    hud_.render(time, dt, curtain);
}

void rts_environment_c::render_over(float time, float dt, float curtain)
{
    if (!active_)
        return;
    frame_part_scope_c hud(frame_part_t::hud);
    hud_.render_over(time, dt, curtain);
}

void rts_environment_c::pick_hovered()
{
    hovered_ = nullptr;
    hovered_distance_ = 0.0f;
    // Without a scene, an active environment and a positive focus distance, nothing is hovered.
    if (!scene_ || !active_ || !(get_focus_distance() > 0.0f))
        return;
    const CVector3 eye = get_camera_position();
    // 1. The ray: the last pickable object whose shape the ray hits.
    if (geom_object_c* node = scene_->pick(eye, get_view_direction())) {
        // Each matching object overwrites the last, so the latest one in list order that owns the
        // hit shape at any of its three detail levels wins.
        for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
            if (o->is_pickable() && node != nullptr &&
                (o->shape == node || o->get_mid_detail_shape() == node || o->get_low_detail_shape() == node))
                hovered_ = o;
    }
    if (hovered_ == nullptr)
        pick_hovered_on_screen();
    // Its distance from the camera, however it was found: resting on a unit takes this depth, and a unit
    // found beside the ray is as far away as its position.
    if (hovered_ != nullptr)
        hovered_distance_ = (hovered_->position - eye).Length();
}

void rts_environment_c::pick_hovered_on_screen()
{
    // 2. The nearest projected position within the threshold (of equal ones the later).
    float threshold = 0.05f;
    const float near_clip = get_near_clip();
    const float far_clip = get_far_clip();
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next()) {
        if (!o->is_pickable())
            continue;
        // The projected z is compared against the clip planes before it is used as the divisor, so
        // objects behind or beyond the view are skipped.
        const CVector3 p = get_projection_matrix().TransformPoint(o->position);
        if (p.z < near_clip || p.z > far_clip)
            continue;
        const float sx = p.x / p.z;
        const float sy = p.y / p.z;
        if (sx < -1.0f || sx > 1.0f || sy < -1.0f || sy > 1.0f)
            continue;
        // Screen coordinates map to 0..1 with v flipped so that the top is 0; sx = sy = 0 gives
        // the centre (0.5, 0.5).
        const float u = (sx + 1.0f) * 0.5f;
        const float v = 0.5f - sy * 0.5f;
        // The horizontal offset weighs 4 and the vertical one 3: with the cursor at (0.51, 0.5)
        // and u = 0.5, du is -0.04 and d is 0.04, which is within the 0.05 threshold.
        const float du = (u - get_cursor_x()) * 4.0f;
        const float dv = (v - get_cursor_y()) * 3.0f;
        const float d = std::sqrt(du * du + dv * dv);
        // The threshold shrinks to each hit, and the non-strict test lets a later object at an
        // equal distance take over.
        if (d <= threshold) {
            hovered_ = o;
            threshold = d;
        }
    }
}

bool rts_environment_c::mouse_move(float x, float y, float dx, float dy)
{
    // The cursor is stored even while inactive, so hovering starts from the right place on
    // activation; an inactive environment reports the move as handled.
    cursor_x_ = x;
    cursor_y_ = y;
    if (!active_)
        return true;
    cursor_moved(x, y);
    return hud_.mouse_move(x, y, dx, dy);
}

uint32_t rts_environment_c::count_faces()
{
    return hud_.count_faces() + (scene_ ? static_cast<uint32_t>(scene_->get_primitive_count(0)) : 0u);
}

uint32_t rts_environment_c::count_visible_faces()
{
    if (!active_)
        return 0;
    return hud_.count_visible_faces() + (scene_ ? static_cast<uint32_t>(scene_->get_visible_primitive_count(0)) : 0u);
}

void rts_environment_c::update_camera(const CVector3& position, const CVector3& rotation, float duration)
{
    // The camera is kept within the environment's radius, like move destinations.
    rts_view_c::update_camera(clamp_to_radius(position), rotation, duration);
}

// ---- camera motions

void rts_environment_c::add_motion(rts_camera_motion_c* motion)
{
    if (motion != nullptr)
        motions_.emplace_back(motion);
}

rts_camera_motion_c* rts_environment_c::find_motion(const char* name) const
{
    // The lookup is case-insensitive and returns the first match; an unknown name is fatal.
    for (const auto& m : motions_)
        if (StrCmpNoCase(m->get_name().c_str(), name) == 0)
            return m.get();
    ErrorLog::Fatal("RTS", name, "Could not find motion!");
    return nullptr;
}

void rts_environment_c::set_motion(rts_camera_motion_c* motion)
{
    // Setting the current motion again does not restart it; otherwise the old motion stops before
    // the new one starts.
    if (motion == current_motion_)
        return;
    if (current_motion_ != nullptr)
        current_motion_->stop();
    current_motion_ = motion;
    if (motion != nullptr)
        motion->start();
}

// ---- speech

void rts_environment_c::post_notice(const char* text)
{
    if (text == nullptr || *text == '\0')
        return;
    // Each log entry records the speech clock and the level time at which it was posted.
    speech_log_.push_back({CCountedString(text), speech_time_, static_cast<float>(level_->get_level_time())});
}

void rts_environment_c::play_speech(rts_speech_c* speech)
{
    if (speech == nullptr)
        return;
    // The text is logged even while inactive or when the cue is already queued; a cue without text
    // is still queued and played.
    if (!speech->get_text().IsEmpty())
        speech_log_.push_back({speech->get_text(), speech_time_, static_cast<float>(level_->get_level_time())});
    if (!active_)
        return;
    // A cue already in the queue is not queued a second time.
    if (std::find(speech_queue_.begin(), speech_queue_.end(), speech) != speech_queue_.end())
        return;
    // During a cut scene the cue waits in the queue, unheard, and starts when the cut scene has ended
    // (service_speech_queue); otherwise the first cue of an empty queue starts at once.
    if (speech_queue_.empty() && level_->get_active_cut_scene() == nullptr) {
        speech->play();
        speech_front_started_ = true;
    } else if (speech_queue_.empty()) {
        // The cue becomes an unstarted front, which service_speech_queue starts once the cut scene
        // ends.
        speech_front_started_ = false;
    }
    speech_queue_.push_back(speech);
}

void rts_environment_c::service_speech_queue()
{
    // Leaving the active state drops every queued cue and resets the started flag.
    if (!active_) {
        speech_queue_.clear();
        speech_front_started_ = false;
        return;
    }
    // A cut scene holds the queue: nothing starts and nothing is dropped until it has ended.
    if (level_->get_active_cut_scene() != nullptr)
        return;
    if (!speech_queue_.empty() && !speech_front_started_) {
        speech_queue_.front()->play();
        speech_front_started_ = true;
    }
    // Finished fronts are popped and each new front is started at once; the flag stays true only
    // while a front remains.
    while (!speech_queue_.empty() && !speech_queue_.front()->is_playing()) {
        speech_queue_.pop_front();
        speech_front_started_ = !speech_queue_.empty();
        if (speech_front_started_)
            speech_queue_.front()->play();
    }
}
