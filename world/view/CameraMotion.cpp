/*
 * Wraps an owned engine scene whose first camera is sampled as a flight. start and stop set the
 * running flag and reset the start time to FLT_MAX, and step then takes its first tick time as the
 * start.
 */
#include "world/view/CameraMotion.h"

#include <algorithm>

#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "world/objects/ObjectId.h"

rts_camera_motion_c::rts_camera_motion_c(const char* name, const char* file_name, renderer_c* renderer)
    : rts_camera_motion_c(name, scene_c::load(name, file_name, renderer))
{}

rts_camera_motion_c::rts_camera_motion_c(const char* name, scene_c* scene)
    : name_(name), id_(rts_next_object_id()), scene_(scene)
{}

rts_camera_motion_c::~rts_camera_motion_c() = default;

void rts_camera_motion_c::start()
{
    running_ = true;
    start_time_ = FLT_MAX;
}

void rts_camera_motion_c::stop()
{
    running_ = false;
    start_time_ = FLT_MAX;
}

bool rts_camera_motion_c::step(float time)
{
    current_time_ = time;
    if (!running_)
        return true;
    start_time_ = std::min(start_time_, time);
    // With a duration of 3 and a first step at 5, a step at 8 answers true and a step at 8.5
    // answers false.
    return !(time - start_time_ > get_duration());
}

float rts_camera_motion_c::get_duration() const { return scene_ ? scene_->end_time - scene_->start_time : 0.0f; }

bool rts_camera_motion_c::evaluate(float local_time, CVector3& position, CVector3& rotation, CVector3& velocity) const
{
    if (!running_ || !scene_)
        return false;
    camera_c* camera = scene_->cameras().head();
    if (camera == nullptr)
        return false;
    const float duration = get_duration();
    const float t = std::clamp(local_time, 0.0f, std::max(duration, 0.0f));
    // A local time of 12 in a 10 s scene clamps both samples to 10, so the velocity is 0. Setting
    // t2 first leaves the camera at t.
    const float t2 = std::min(t + 0.02f, duration);
    camera->set_time(t2);
    const CVector3 ahead = camera->position;
    camera->set_time(t);
    position = camera->position;
    rotation = camera->rotation;
    velocity = (ahead - position) * 50.0f;
    return true;
}
