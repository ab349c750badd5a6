#pragma once
// An audio device that makes no sound and records every call it receives, and every call its sounds
// receive, as one line of text in one shared log:
//   device calls   `Name(arg, ...)`               e.g. CreateSoundSource("a.wav", 0.5, 0x10a)
//   sound calls    `label.Name(arg, ...)`         e.g. a.wav.SetVolume(-6)
// A sound's label is its file name; a clone's label is the original's followed by "+". Numbers print
// with %g, flags in hexadecimal, vectors as "(x y z)", texts in double quotes.
//
// Sounds are created playing=false; Play sets the flag, Stop clears it. A test ends a one-shot sound
// with finish() (IsPlaying then answers false, as a buffer that has played out). Files named in
// `missing` make the factories answer null, as a device that could not open them.
//
//   RecordingAudioDevice audio;
//   ... code under test ...
//   EXPECT_EQ(audio.log.lines(), (std::vector<std::string>{...}));

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/SoundStream.h"

namespace brktest {

class audio_log_c {
public:
    void add(std::string line)
    {
        if (recording)
            lines_.push_back(std::move(line));
    }
    // While off, the device and its sounds neither format nor keep their calls: for runs of whole
    // levels that read no log, whose every frame places every sound.
    bool recording = true;
    void clear() { lines_.clear(); }
    const std::vector<std::string>& lines() const { return lines_; }
    // The lines that start with `prefix`.
    std::vector<std::string> lines_with(const std::string& prefix) const;
    int count(const std::string& prefix) const { return static_cast<int>(lines_with(prefix).size()); }
    // Every line, each ending in a newline.
    std::string text() const;

    static std::string number(double value);
    static std::string hex(uint32_t value);
    static std::string vector(const CVector3& v);

private:
    std::vector<std::string> lines_;
};

// What every recording sound keeps.
struct recording_sound_state_c {
    audio_log_c* log;
    std::string label;
    bool playing = false;
    bool finished = false; // played out (one-shot)
    float volume_db = 0.0f;
    CVector3 position{};
    CVector3 velocity{};
    float minimum_distance = 0.0f;
    float maximum_distance = 0.0f;
    float duration = 1.0f; // seconds, what GetDuration answers
    int updates = 0;       // stream Update calls

    bool recording() const { return log->recording; }
    void record(const std::string& call, const std::string& args = "") const
    {
        if (log->recording)
            log->add(label + "." + call + "(" + args + ")");
    }
};

class RecordingSound : public CSound {
public:
    RecordingSound(audio_log_c* log, std::string label, uint32_t flags);

    CSound* Clone() override;
    int Read(void* destination, int bytes) override { return 0; }
    bool SetFrequency(int samplesPerSecond) override;
    bool SetVolume(float db) override;
    bool SetPan(float pan) override;
    bool SetDistances(float minimum, float maximum) override;
    bool SetPosition(const CVector3& position) override;
    bool SetVelocity(const CVector3& velocity) override;
    bool SetLoopStart(float seconds) override;
    bool SetPlayPosition(float seconds) override;
    bool Play() override;
    bool Stop() override;
    bool IsPlaying() override { return state.playing && !state.finished; }
    int GetChannels() override { return 1; }
    int GetSamplesPerSecond() override { return 22050; }
    int GetBitsPerSample() override { return 16; }
    float GetDuration() override { return state.duration; }

    // A one-shot sound that has played to its end.
    void finish() { state.finished = true; }

    recording_sound_state_c state;
};

class RecordingStream : public CSoundStream {
public:
    RecordingStream(audio_log_c* log, std::string label, uint32_t flags);

    CSound* Clone() override { return nullptr; }
    int ReadDecoded(void* destination, int bytes) override { return 0; }
    bool SetVolume(float db) override;
    bool SetLoopStart(float seconds) override;
    bool SetPlayPosition(float seconds) override;
    bool Play() override;
    bool Stop() override;
    bool IsPlaying() override { return state.playing && !state.finished; }
    bool Update() override;
    int GetChannels() override { return 2; }
    int GetSamplesPerSecond() override { return 44100; }
    float GetDuration() override { return state.duration; }
    int GetMemoryUsed() override { return 0; }

    void finish() { state.finished = true; }

    recording_sound_state_c state;
};

class RecordingAudioDevice : public CAudioDevice {
public:
    RecordingAudioDevice();

    CSound* CreateSoundSource(const char* fileName, float priority, uint32_t flags) override;
    CSoundStream* CreateMp3Stream(const char* fileName, float seconds, int blocks, uint32_t flags) override;
    CSoundStream* CreateOggStream(const char* fileName, float seconds, int blocks, uint32_t flags) override;
    bool SetVolume(float db) override;
    bool SetDopplerFactor(float factor) override;
    bool SetRolloffFactor(float factor) override;
    bool SetListenerPosition(const CVector3& position) override;
    bool SetListenerVelocity(const CVector3& velocity) override;
    bool SetListenerOrientation(const CMatrix3& rotation) override;
    bool CommitListener() override;
    bool SetEnvironment(int environment) override;

    audio_log_c log;
    // File names the factories answer null for.
    std::set<std::string> missing;
    // What GetDuration answers for the sounds made from now on.
    float sound_duration = 1.0f;
    // The sounds and streams made, in order (owned by whoever asked for them).
    std::vector<RecordingSound*> sounds;
    std::vector<RecordingStream*> streams;
    // The last listener values.
    CVector3 listener_position{};
    CVector3 listener_velocity{};

private:
    RecordingStream* make_stream(const char* kind, const char* fileName, float seconds, int blocks, uint32_t flags);
};

} // namespace brktest
