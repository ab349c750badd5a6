/*
 * Keeps a base camera pose (position, rotation, velocity) that requests, transitions and motions
 * change, plus a sway offset rebuilt each tick from the Float and Quake scenes. update_view drives
 * one tick: it builds the sway, steps the motion or transition, calls apply_camera to write the
 * pose into the scene camera and the 3D listener, and then updates the focus point. A transition
 * is running while transition_start_ <= current_time_, and end_transition returns it to idle. The
 * pose saved when a motion becomes active comes back when motions end or the active one is
 * released.
 */
#include "world/view/View.h"

#include <algorithm>
#include <cmath>

#include "base/math/Angles.h"
#include "base/math/ExactMath.h"
#include "audio/AudioDevice.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "world/view/CameraMotion.h"

namespace {

bool within_epsilon(const CVector3& a, const CVector3& b)
{
    return std::fabs(a.x - b.x) < rts_view_c::kPoseEpsilon && std::fabs(a.y - b.y) < rts_view_c::kPoseEpsilon &&
           std::fabs(a.z - b.z) < rts_view_c::kPoseEpsilon;
}

} // namespace

rts_view_c::rts_view_c(renderer_c* renderer, CAudioDevice* audio) : view_renderer_(renderer), view_audio_(audio) {}

rts_view_c::~rts_view_c() = default;

void rts_view_c::set_camera(camera_c* camera)
{
    camera_ = camera;
    position_ = camera ? camera->position : CVector3{};
    rotation_ = camera ? camera->rotation : CVector3{};
    velocity_ = CVector3{};
    end_transition();
    apply_camera();
    update_focus_point();
}

void rts_view_c::update_camera(const CVector3& position, const CVector3& rotation, float duration)
{
    if (camera_ == nullptr || active_motion_ != nullptr)
        return;
    // The idle start is FLT_MAX, so this holds only for a running or ending transition. For a
    // running transition that ends at 12, at time 10 a duration of 1 keeps 12 and a duration of 4
    // gives 14.
    if (transition_start_ <= current_time_) {
        // A running transition is retargeted, never shortened.
        end_position_ = position;
        end_rotation_ = rotation;
        transition_end_ = std::max(transition_end_, current_time_ + duration);
        return;
    }
    if (within_epsilon(position, position_) && within_epsilon(rotation, rotation_))
        return;
    if (duration <= 0.0f) {
        position_ = position;
        rotation_ = rotation;
        velocity_ = CVector3{};
    } else {
        start_position_ = position_;
        start_rotation_ = rotation_;
        end_position_ = position;
        end_rotation_ = rotation;
        transition_start_ = current_time_;
        transition_end_ = current_time_ + duration;
        // Here current_time_ equals transition_start_, so u is 0: the pose stays where it is and
        // the velocity is set.
        step_transition();
    }
    apply_camera();
    update_focus_point();
}

void rts_view_c::update_view(float time, rts_camera_motion_c* motion, float quake_strength)
{
    current_time_ = time;
    if (camera_ == nullptr)
        return;
    // Sway is rebuilt from zero each tick, with the float scene at strength 1 and the quake scene
    // scaled by quake_strength.
    sway_position_ = CVector3{};
    sway_rotation_ = CVector3{};
    add_sway(float_scene_.get(), 1.0f);
    if (quake_strength > 0.0f)
        add_sway(quake_scene_.get(), quake_strength);
    step_motion(motion);
    apply_camera();
    update_focus_point();
}

void rts_view_c::add_sway(scene_c* scene, float strength)
{
    if (scene == nullptr)
        return;
    camera_c* camera = scene->cameras().head();
    if (camera == nullptr)
        return;
    camera->set_time(current_time_);
    sway_position_ += camera->position * strength;
    sway_rotation_ += camera->rotation * strength;
}

void rts_view_c::step_motion(rts_camera_motion_c* motion)
{
    // 1. A change of motion saves the pose before the first and restores it after the last.
    if (motion != active_motion_) {
        // Switching from one motion straight to another saves nothing, so the pose from before the
        // first motion is kept.
        if (active_motion_ == nullptr) {
            saved_position_ = position_;
            saved_rotation_ = rotation_;
            saved_velocity_ = velocity_;
        }
        if (motion == nullptr) {
            position_ = saved_position_;
            rotation_ = saved_rotation_;
            velocity_ = saved_velocity_;
        }
        active_motion_ = motion;
    }
    // 2. A motion drives the camera; 3. else a running transition does.
    if (motion != nullptr) {
        // Before the motion's first step its start is FLT_MAX, so the local time is hugely
        // negative and evaluate clamps it to 0. A stopped motion leaves the pose as it is.
        motion->evaluate(current_time_ - motion->get_start_time(), position_, rotation_, velocity_);
        return;
    }
    if (transition_start_ <= current_time_)
        step_transition();
}

void rts_view_c::step_transition()
{
    // Past the end, t is the end time and u and w are both 1, so the pose lands exactly on the end
    // pose before the transition goes idle.
    const float t = std::min(current_time_, transition_end_);
    const float length = transition_end_ - transition_start_;
    const float u = length > 0.0f ? (t - transition_start_) / length : 1.0f;
    const float s = exactmath::Sin(u * static_cast<float>(M_PI) * 0.5f);
    // This is sin^2 easing: u = 0.5 gives s ≈ 0.707 and w = 0.5. The velocity below is the average
    // speed over the transition, not the eased speed.
    const float w = s * s;
    position_ = start_position_ * (1.0f - w) + end_position_ * w;
    rotation_ = start_rotation_ * (1.0f - w) + end_rotation_ * w;
    if (current_time_ <= transition_end_ && length > 0.0f)
        velocity_ = (end_position_ - start_position_) * (1.0f / length);
    else
        velocity_ = CVector3{};
    if (current_time_ > transition_end_)
        end_transition();
}

void rts_view_c::end_transition()
{
    start_position_ = end_position_ = start_rotation_ = end_rotation_ = CVector3{};
    transition_start_ = FLT_MAX;
    transition_end_ = -FLT_MAX;
}

void rts_view_c::apply_camera()
{
    if (camera_ == nullptr)
        return;
    // The copied matrices are the unswayed camera's; the picture shows the sway.
    camera_->position = position_;
    camera_->rotation = rotation_;
    camera_->update_transform(nullptr);
    camera_->set_projection(view_renderer_);
    projection_matrix_ = camera_->get_view_matrix();
    view_matrix_ = camera_->view_matrix;
    camera_->position = position_ + sway_position_;
    camera_->rotation = rotation_ + sway_rotation_;
    camera_->update_transform(nullptr);
    camera_->get_view_matrix();
    if (view_active_ && view_audio_ != nullptr) {
        // The listener follows the unswayed pose, and only while the view is active.
        view_audio_->SetListenerPosition(position_);
        view_audio_->SetListenerVelocity(velocity_);
        view_audio_->SetListenerOrientation(matrix_from_angles(rotation_));
    }
}

void rts_view_c::update_focus_point()
{
    if (camera_ == nullptr)
        return;
    const float a = camera_->projection_scale_x;
    const float b = camera_->projection_scale_y;
    // A cursor at (0.5, 0.5) gives (0, 0, 1), straight ahead, and a cursor at (0, 0) gives (-a, b,
    // 1), because y is flipped so that 0 maps to +b.
    CVector3 direction(2.0f * cursor_x_ * a - a, b - 2.0f * cursor_y_ * b, 1.0f);
    direction = matrix_from_angles(rotation_).RotateVector(direction);
    exactmath::NormalizeIfNonZero(direction);
    // Uses the unswayed pose, like the listener does.
    focus_point_ = position_ + direction * focus_distance_;
}

void rts_view_c::cursor_moved(float x, float y)
{
    cursor_x_ = x;
    cursor_y_ = y;
    update_focus_point();
}

void rts_view_c::set_focus_distance(float distance)
{
    focus_distance_ = std::max(distance, 0.0f);
    update_focus_point();
}

CVector3 rts_view_c::get_focus_point() const
{
    if (pointer_in_scene_)
        return focus_point_;
    return camera_ ? position_ : CVector3{};
}

CVector3 rts_view_c::get_view_direction() const
{
    if (camera_ == nullptr)
        return CVector3(0.0f, 0.0f, 1.0f);
    CVector3 d;
    if (pointer_in_scene_)
        d = focus_point_ - position_;
    else
        d = matrix_from_angles(rotation_).RotateVector(CVector3(0.0f, 0.0f, 1.0f));
    exactmath::NormalizeIfNonZero(d);
    return d;
}

// An idle transition has a start of FLT_MAX, so only a started transition counts.
bool rts_view_c::is_animating() const { return active_motion_ != nullptr || current_time_ >= transition_start_; }

void rts_view_c::activate_view()
{
    view_active_ = true;
    apply_camera();
}

void rts_view_c::deactivate_view() { view_active_ = false; }

void rts_view_c::set_float_scene(scene_c* scene) { float_scene_.reset(scene); }

void rts_view_c::set_quake_scene(scene_c* scene) { quake_scene_.reset(scene); }

void rts_view_c::release_motion(rts_camera_motion_c* motion)
{
    // Only the active motion restores the saved pose; releasing any other motion changes nothing.
    if (motion == nullptr || motion != active_motion_)
        return;
    position_ = saved_position_;
    rotation_ = saved_rotation_;
    velocity_ = saved_velocity_;
    active_motion_ = nullptr;
    apply_camera();
    update_focus_point();
}

void rts_view_c::stop_camera_moves()
{
    release_motion(active_motion_);
    end_transition();
}

CVector3 rts_view_c::get_camera_direction() const
{
    return camera_ ? vector_from_angles(rotation_) : CVector3(0.0f, 0.0f, 1.0f);
}
