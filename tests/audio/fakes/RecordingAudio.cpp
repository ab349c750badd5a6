/*
 * A recording fake of the audio device, its sounds and its streams: calls append text lines to one
 * audio_log_c owned by the device, built with the number, hex and vector helpers, and tests read
 * them back whole or by prefix. The create methods log the call and return null for a null name or
 * one listed in missing. Otherwise they hand out a sound or stream that points at the device's
 * log, is labelled with the file name, takes sound_duration and is also kept in sounds or streams.
 * Setters log only while recording and some keep their values in state, whereas Play, Stop, Clone
 * and Update always log.
 */
#include "tests/audio/fakes/RecordingAudio.h"

#include <cstdio>

#include "base/filesystem/MemoryFile.h"

namespace brktest {

// A prefix test: compare with a count of prefix.size() matches only lines that start with prefix,
// a shorter line never matches, and an empty prefix matches every line.
std::vector<std::string> audio_log_c::lines_with(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& l : lines_)
        if (l.compare(0, prefix.size(), prefix) == 0)
            out.push_back(l);
    return out;
}

// Every line ends in a newline, the last one too; an empty log gives an empty string.
std::string audio_log_c::text() const
{
    std::string out;
    for (const std::string& l : lines_)
        out += l + "\n";
    return out;
}

// %g keeps six significant digits: 44100 prints as 44100, 0.5 as 0.5 and 1234567 as 1.23457e+06.
std::string audio_log_c::number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Lowercase hex without padding: 0x101a stays 0x101a and 0 prints as 0x0.
std::string audio_log_c::hex(uint32_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%x", value);
    return buffer;
}

// A vector logs as (1 2 3).
std::string audio_log_c::vector(const CVector3& v)
{
    return "(" + number(v.x) + " " + number(v.y) + " " + number(v.z) + ")";
}

namespace {

// A null name logs as null without quotes, so it differs from a file named null, which logs in
// quotes.
std::string quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

using L = audio_log_c;

} // namespace

// ---- sounds

RecordingSound::RecordingSound(audio_log_c* log, std::string label, uint32_t flags) : CSound(flags)
{
    state.log = log;
    state.label = std::move(label);
}

CSound* RecordingSound::Clone()
{
    // Recorded before copying. The copy shares the log and flags, takes the label with + added (a
    // clone of a clone gets ++) and the duration, but none of the other state, and it is not added
    // to the device's sounds.
    state.record("Clone");
    auto* copy = new RecordingSound(state.log, state.label + "+", m_flags);
    copy->state.duration = state.duration;
    return copy;
}

bool RecordingSound::SetFrequency(int samplesPerSecond)
{
    // The frequency is only logged, never stored.
    if (state.recording())
        state.record("SetFrequency", L::number(samplesPerSecond));
    return true;
}

bool RecordingSound::SetVolume(float db)
{
    // The value is kept whether or not the call is recorded.
    state.volume_db = db;
    if (state.recording())
        state.record("SetVolume", L::number(db));
    return true;
}

bool RecordingSound::SetPan(float pan)
{
    if (state.recording())
        state.record("SetPan", L::number(pan));
    return true;
}

bool RecordingSound::SetDistances(float minimum, float maximum)
{
    state.minimum_distance = minimum;
    state.maximum_distance = maximum;
    if (state.recording())
        state.record("SetDistances", L::number(minimum) + ", " + L::number(maximum));
    return true;
}

bool RecordingSound::SetPosition(const CVector3& position)
{
    state.position = position;
    if (state.recording())
        state.record("SetPosition", L::vector(position));
    return true;
}

bool RecordingSound::SetVelocity(const CVector3& velocity)
{
    state.velocity = velocity;
    if (state.recording())
        state.record("SetVelocity", L::vector(velocity));
    return true;
}

bool RecordingSound::SetLoopStart(float seconds)
{
    if (state.recording())
        state.record("SetLoopStart", L::number(seconds));
    return true;
}

bool RecordingSound::SetPlayPosition(float seconds)
{
    if (state.recording())
        state.record("SetPlayPosition", L::number(seconds));
    return true;
}

bool RecordingSound::Play()
{
    // Play always logs, marks the sound playing and clears finished, so a replay starts
    // unfinished.
    state.playing = true;
    state.finished = false;
    state.record("Play");
    return true;
}

bool RecordingSound::Stop()
{
    state.playing = false;
    state.record("Stop");
    return true;
}

// ---- streams

RecordingStream::RecordingStream(audio_log_c* log, std::string label, uint32_t flags)
    : CSound(flags), CSoundStream(std::unique_ptr<CMemoryFile>(), flags)
{
    state.log = log;
    state.label = std::move(label);
}

bool RecordingStream::SetVolume(float db)
{
    state.volume_db = db;
    if (state.recording())
        state.record("SetVolume", L::number(db));
    return true;
}

bool RecordingStream::SetLoopStart(float seconds)
{
    // The base CSoundStream::SetLoopStart runs first and keeps whatever it keeps of the value; its
    // result is ignored and true returned.
    CSoundStream::SetLoopStart(seconds);
    if (state.recording())
        state.record("SetLoopStart", L::number(seconds));
    return true;
}

bool RecordingStream::SetPlayPosition(float seconds)
{
    if (state.recording())
        state.record("SetPlayPosition", L::number(seconds));
    return true;
}

bool RecordingStream::Play()
{
    state.playing = true;
    state.finished = false;
    state.record("Play");
    return true;
}

bool RecordingStream::Stop()
{
    state.playing = false;
    state.record("Stop");
    return true;
}

bool RecordingStream::Update()
{
    ++state.updates;
    state.record("Update");
    // Each Update is counted and logged; the result is whatever IsPlaying reports.
    return IsPlaying();
}

// ---- the device

RecordingAudioDevice::RecordingAudioDevice() : CAudioDevice(AUDIO_CONTROL_VOLUME | AUDIO_CONTROL_3D) {}

CSound* RecordingAudioDevice::CreateSoundSource(const char* fileName, float priority, uint32_t flags)
{
    // The call is logged before the name is checked, so refused and null names show up in the log
    // too.
    log.add("CreateSoundSource(" + quoted(fileName) + ", " + L::number(priority) + ", " + L::hex(flags) + ")");
    // The null test must come first: building the std::string key for missing from a null pointer
    // is undefined.
    if (fileName == nullptr || missing.count(fileName) != 0)
        return nullptr;
    auto* sound = new RecordingSound(&log, fileName, flags);
    sound->state.duration = sound_duration;
    sounds.push_back(sound);
    return sound;
}

// Shared by both stream kinds; kind becomes the name of the logged call.
RecordingStream* RecordingAudioDevice::make_stream(const char* kind, const char* fileName, float seconds, int blocks,
                                                   uint32_t flags)
{
    log.add(std::string(kind) + "(" + quoted(fileName) + ", " + L::number(seconds) + ", " + L::number(blocks) + ", " +
            L::hex(flags) + ")");
    if (fileName == nullptr || missing.count(fileName) != 0)
        return nullptr;
    auto* stream = new RecordingStream(&log, fileName, flags);
    stream->state.duration = sound_duration;
    streams.push_back(stream);
    return stream;
}

CSoundStream* RecordingAudioDevice::CreateMp3Stream(const char* fileName, float seconds, int blocks, uint32_t flags)
{
    return make_stream("CreateMp3Stream", fileName, seconds, blocks, flags);
}

CSoundStream* RecordingAudioDevice::CreateOggStream(const char* fileName, float seconds, int blocks, uint32_t flags)
{
    return make_stream("CreateOggStream", fileName, seconds, blocks, flags);
}

bool RecordingAudioDevice::SetVolume(float db)
{
    if (log.recording)
        log.add("SetVolume(" + L::number(db) + ")");
    return true;
}

bool RecordingAudioDevice::SetDopplerFactor(float factor)
{
    if (log.recording)
        log.add("SetDopplerFactor(" + L::number(factor) + ")");
    return true;
}

bool RecordingAudioDevice::SetRolloffFactor(float factor)
{
    if (log.recording)
        log.add("SetRolloffFactor(" + L::number(factor) + ")");
    return true;
}

bool RecordingAudioDevice::SetListenerPosition(const CVector3& position)
{
    // The listener position and velocity are stored even when not logged.
    listener_position = position;
    if (log.recording)
        log.add("SetListenerPosition(" + L::vector(position) + ")");
    return true;
}

bool RecordingAudioDevice::SetListenerVelocity(const CVector3& velocity)
{
    listener_velocity = velocity;
    if (log.recording)
        log.add("SetListenerVelocity(" + L::vector(velocity) + ")");
    return true;
}

// The rotation is neither stored nor logged; only the call is.
bool RecordingAudioDevice::SetListenerOrientation(const CMatrix3& rotation)
{
    if (log.recording)
        log.add("SetListenerOrientation()");
    return true;
}

bool RecordingAudioDevice::CommitListener()
{
    if (log.recording)
        log.add("CommitListener()");
    return true;
}

bool RecordingAudioDevice::SetEnvironment(int environment)
{
    if (log.recording)
        log.add("SetEnvironment(" + L::number(environment) + ")");
    return true;
}

} // namespace brktest
