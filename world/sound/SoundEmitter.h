#pragma once
// rts_sound_emitter_c: a sound effect of an object class or of a HUD element (a unit's looping sound,
// its operation and explosion sounds, the selector's unselect sound). It plays at the level's effect
// volume, optionally as a 3D sound at a position with a velocity, and it calls the device only when
// needed: volume and 3D parameters go to the sound only while it plays and only when they changed.
//
// Volumes: the factor is linear (1.0 full); the level's effect volume is decibels. Positions are world
// units, the range scale multiplies the level's effect range. Main thread only.

#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"

class CAudioDevice;
class CSound;
class rts_layout_c;

class rts_sound_emitter_c {
public:
    // No sound is made without a device or a file, or while the level's effect volume is at or below
    // -100 dB. The sound is made at the level's effect priority x `priority`, with volume control, 3D
    // when asked, looped when asked; below 0 dB it takes the effect volume at once.
    rts_sound_emitter_c(const char* name, rts_layout_c* level, CAudioDevice* audio, const char* file_name,
                        float priority, bool looped, bool three_d);
    // A copy of another emitter with a duplicate of its sound (none stays none), not playing.
    explicit rts_sound_emitter_c(const rts_sound_emitter_c& other);
    ~rts_sound_emitter_c();
    rts_sound_emitter_c& operator=(const rts_sound_emitter_c&) = delete;

    rts_sound_emitter_c* clone() const { return new rts_sound_emitter_c(*this); }

    // A changed factor is stored and, while playing, applied.
    void set_volume(float factor);
    // Nothing when every component of position and velocity is within FLT_EPSILON of the stored one and
    // the range scale is equal; else stores them and, while playing, applies the 3D parameters.
    void set_position(const CVector3& position, const CVector3& velocity, float range_scale);
    // False without a sound; a looped emitter answers its own flag (also if the device lost the
    // buffer); a one-shot one its flag and the sound's answer.
    bool is_playing() const;
    // With a sound that is not playing: volume, 3D parameters, start.
    void play();
    // With a sound that is playing: stop.
    void stop();

    const CCountedString& get_name() const { return name_; }
    CSound* get_sound() const { return sound_; }

private:
    void apply_volume();
    void apply_3d();

    CCountedString name_;
    rts_layout_c* level_;
    CSound* sound_ = nullptr; // owned
    float volume_ = 1.0f;
    CVector3 position_{};
    CVector3 velocity_{};
    float range_scale_ = 0.0f;
    bool looped_;
    bool playing_ = false;
};
