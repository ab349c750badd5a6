#pragma once
// The sound source interface that every holder of a sound uses: play, stop, move and tune a sound.
// The audio library's sources answer with neutral defaults; the DirectSound driver's sources make
// the sound heard.

#include <cstdint>
#include <iosfwd>

#include "base/math/Vector3.h"

// Source flags, given at creation and kept by the interface.
constexpr std::uint32_t SOUND_CONTROL_FREQUENCY = 0x1;
constexpr std::uint32_t SOUND_CONTROL_VOLUME = 0x2;
constexpr std::uint32_t SOUND_CONTROL_PAN = 0x4;
constexpr std::uint32_t SOUND_CONTROL_3D = 0x8;
constexpr std::uint32_t SOUND_LOOPED = 0x100;

class CSound {
public:
    explicit CSound(std::uint32_t flags) : m_flags(flags) {}
    virtual ~CSound() = default;

    CSound(const CSound&) = default;
    CSound& operator=(const CSound&) = delete;

    // A new source of the same sound.
    virtual CSound* Clone() = 0;
    // Delivers up to `bytes` bytes of sample data; answers the bytes delivered.
    virtual int Read(void* destination, int bytes) = 0;
    // Samples per second; 0 restores the sound's own rate.
    virtual bool SetFrequency(int samplesPerSecond) { return false; }
    // Decibels; -100 is silence.
    virtual bool SetVolume(float db) { return false; }
    // -100 (left) to 100 (right).
    virtual bool SetPan(float pan) { return false; }
    virtual bool SetDistances(float minimum, float maximum) { return false; }
    virtual bool SetPosition(const CVector3& position) { return false; }
    virtual bool SetVelocity(const CVector3& velocity) { return false; }
    // Seconds.
    virtual bool SetLoopStart(float seconds) { return false; }
    virtual bool SetPlayPosition(float seconds) = 0;
    virtual bool Play() = 0;
    virtual bool Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual int GetChannels() = 0;
    virtual int GetSamplesPerSecond() = 0;
    virtual int GetBitsPerSample() = 0;
    virtual float GetDuration() = 0;
    // The control lines: one per control flag, "Looping", and "Playing" while it plays.
    virtual void WriteInfo(std::ostream& out);

    std::uint32_t GetFlags() const { return m_flags; }

protected:
    std::uint32_t m_flags;
};
