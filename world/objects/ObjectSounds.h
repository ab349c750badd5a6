#pragma once
// Two small records of a game object: its sound set (the looping main sound, the operation sound and
// the explosion sound, each an emitter of the level's effect sounds) and its animation ranges (which
// part of the shape's animation plays: the base loop, and the operation and motion phases with their
// intro, loop and outro).
//
// Times are scene times of the shape's animation, seconds. Main thread only.

#include <memory>

#include "base/math/Vector3.h"

class CAudioDevice;
class rts_layout_c;
class rts_sound_emitter_c;

class rts_object_sounds_c {
public:
    rts_object_sounds_c(rts_layout_c* level, CAudioDevice* audio);
    // Same level and device; each present emitter duplicated (the copy owns its own).
    rts_object_sounds_c(const rts_object_sounds_c& other);
    rts_object_sounds_c& operator=(const rts_object_sounds_c&) = delete;
    ~rts_object_sounds_c();

    // New emitters named "Sound" (looped, 3D), "Operation Sound" and "Explosion Sound" (one-shot, 3D).
    void set_main(const char* file_name, float priority);
    void set_operation(const char* file_name, float priority);
    void set_explosion(const char* file_name, float priority);
    void play_operation();
    void stop_operation();
    void play_explosion();
    void stop_explosion();
    void stop_main();
    void stop_all();
    // The main sound plays while the level's effect range maximum x effect boost x min(radius, 1) reaches
    // the listener (distance below 0 counts as 0), and stops otherwise.
    void hearing(float radius, float distance);
    // Every present emitter takes position and velocity; volumes are the level's boosts x fade (fade
    // limited to 1).
    void place(const CVector3& position, const CVector3& velocity, float fade);

    rts_sound_emitter_c* get_main() const { return main_.get(); }
    rts_sound_emitter_c* get_operation() const { return operation_.get(); }
    rts_sound_emitter_c* get_explosion() const { return explosion_.get(); }

private:
    rts_layout_c* level_;
    CAudioDevice* audio_;
    std::unique_ptr<rts_sound_emitter_c> main_;
    std::unique_ptr<rts_sound_emitter_c> operation_;
    std::unique_ptr<rts_sound_emitter_c> explosion_;
};

// One chosen clip of the shape's animation.
struct rts_animation_clip_t {
    float start = 0.0f; // the time the clip counts from
    float from = 0.0f;
    float to = 0.0f;
    bool looping = true;
};

class rts_animation_ranges_c {
public:
    // The "Shape" values: loop start and end (swapped when reversed), then the operation and the motion
    // start, end, loop start and loop end (scene times).
    void set(float loop_start, float loop_end, float operation_start, float operation_end, float operation_loop_start,
             float operation_loop_end, float motion_start, float motion_end, float motion_loop_start,
             float motion_loop_end);
    // Both phases back to not running.
    void rewind();
    // The clip to play at time t.
    rts_animation_clip_t phase(float t, bool operating, bool moving);

    float get_loop_start() const { return loop_start_; }
    float get_loop_end() const { return loop_end_; }
    float get_period() const { return period_; }

    // One of the two phases (operation, motion), relative to the loop start.
    struct range_t {
        float start = 0.0f, end = 0.0f, length = 0.0f;
        float loop_start = 0.0f, loop_end = 0.0f, loop_length = 0.0f;
        float phase_start = 3.402823466e+38f;
        float phase_stop = -3.402823466e+38f;
    };
    const range_t& get_operation() const { return operation_; }
    // The operation phase plays at time t (from its start to the end of its outro).
    bool is_operating(float t) const { return operation_.phase_start <= t && t < operation_.phase_stop; }
    const range_t& get_motion() const { return motion_; }

private:
    void set_range(range_t& r, float start, float end, float loop_start, float loop_end) const;
    bool phase_of(range_t& r, float t, bool on, rts_animation_clip_t& clip) const;

    float loop_start_ = 0.0f;
    float loop_end_ = 0.0f;
    float period_ = 0.0f;
    range_t operation_;
    range_t motion_;
};
