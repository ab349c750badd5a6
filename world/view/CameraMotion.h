#pragma once
// rts_camera_motion_c: a scripted camera flight ("AddMotion"), a scene read from a file whose first
// camera is animated over the scene's time range. Held in an environment's motion list, which owns it.
//
// Times are tick times in seconds. A started motion takes its start time from its first step.

#include <cfloat>
#include <cstdint>
#include <memory>

#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"

class renderer_c;
class scene_c;

class rts_camera_motion_c {
public:
    // Reads the scene file through the engine (its errors are the engine's); takes an object id.
    rts_camera_motion_c(const char* name, const char* file_name, renderer_c* renderer);
    // For tests and the savegame: a motion over a scene already made (owned from now on).
    rts_camera_motion_c(const char* name, scene_c* scene);
    ~rts_camera_motion_c();
    rts_camera_motion_c(const rts_camera_motion_c&) = delete;
    rts_camera_motion_c& operator=(const rts_camera_motion_c&) = delete;

    // running = 1 / 0; the start time becomes FLT_MAX either way (it is taken at the next step).
    void start();
    void stop();
    // Current time = time; a running motion takes min(start, time) as its start and answers false
    // (finished) once time - start exceeds the duration. A stopped motion answers true.
    bool step(float time);
    // The camera pose at a local time (time since the start), limited to [0, duration]; velocity from
    // the pose 0.02 s later (x 50). False, touching nothing, while stopped or without a camera.
    bool evaluate(float local_time, CVector3& position, CVector3& rotation, CVector3& velocity) const;
    // The scene's end time minus its start time (seconds).
    float get_duration() const;

    const CCountedString& get_name() const { return name_; }
    uint32_t get_id() const { return id_; }
    bool is_running() const { return running_; }
    float get_start_time() const { return start_time_; }
    float get_current_time() const { return current_time_; }

private:
    CCountedString name_;
    uint32_t id_;
    std::unique_ptr<scene_c> scene_;
    bool running_ = false;
    float start_time_ = FLT_MAX;
    float current_time_ = 0.0f;
};
