#pragma once
// rts_speech_c: a named spoken message: a sound played at the level's speech volume, with an optional
// text that HUD elements show while it plays. HUD elements, object classes and characters make cues;
// queueing (one speech at a time) belongs to the environment and the level. The cue owns its sound.
//
// rts_speech_list_c: an owning list of cues (a character's or an object class's), with the lookups the
// world model uses.
//
// Volumes are decibels (-100 is silence); durations seconds. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/strings/CCountedString.h"

class CAudioDevice;
class CSound;
class CSoundStream;
class rts_layout_c;

class rts_speech_c {
public:
    // No sound is made without a device or a file, or while the level's speech volume is at or below
    // -100 dB; the cue keeps its name, text and duration. A streamed cue is an Ogg stream (0.5 s, 64
    // blocks), any other a sound source at the level's speech priority; both with volume control. The
    // sound is made on the first play or question of length, or at once for a file that is not there.
    // `duration` > 0 fixes the cue's length, 0 takes the sound's own.
    rts_speech_c(const char* name, rts_layout_c* level, CAudioDevice* audio, const char* text, const char* file_name,
                 float duration, bool streamed);
    ~rts_speech_c();
    rts_speech_c(const rts_speech_c&) = delete;
    rts_speech_c& operator=(const rts_speech_c&) = delete;

    // False without a sound.
    bool is_playing() const;
    // Sets the sound's volume to the level's speech volume and starts it; nothing without a sound.
    void play();
    void stop();
    // Factor limited to [0, 1]: volume = dB(linear(speech volume) x factor).
    void set_volume(float factor);
    // The fixed duration when above 0, else the sound's, else 0.
    float get_duration() const;
    // While a streamed cue plays, refills its stream once.
    void update();

    const CCountedString& get_name() const { return name_; }
    const CCountedString& get_text() const { return text_; }
    // Null until the sound is made.
    CSound* get_sound() const { return sound_; }

private:
    // The sound, made from the device on the first call; null when there is none to make.
    CSound* make_sound() const;

    CCountedString name_;
    rts_layout_c* level_;
    CCountedString text_;
    mutable CAudioDevice* audio_ = nullptr; // until the sound is made
    CCountedString file_name_;
    float priority_ = 0.0f; // the level's speech priority when the cue was made
    mutable CSound* sound_ = nullptr;        // owned
    mutable CSoundStream* stream_ = nullptr; // the same object as sound_ for a streamed cue
    float duration_;
    bool streamed_;
};

class rts_speech_list_c {
public:
    // Takes ownership; null is ignored.
    void add(rts_speech_c* speech);
    // Unlinks and deletes the cue; nothing for one not in the list.
    void remove(rts_speech_c* speech);
    // Deletes every cue.
    void destroy() { cues_.clear(); }
    bool contains(const rts_speech_c* speech) const;
    // The first cue of that name (any letter case); none is fatal "Could not find speech!" (module
    // "RTS", the name as location).
    rts_speech_c* find(const char* name) const;
    // The cue at index int(random in [0, count)), limited to count - 1; null for an empty list.
    rts_speech_c* pick(float random_unit) const;
    uint32_t get_count() const { return static_cast<uint32_t>(cues_.size()); }
    rts_speech_c* get(uint32_t index) const { return cues_[index].get(); }

private:
    std::vector<std::unique_ptr<rts_speech_c>> cues_;
};
