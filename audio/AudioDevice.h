#pragma once
// The audio library's abstract device. It keeps the device flags and the wave cache; its factories
// make the library's sources, which decode but produce no sound. The DirectSound device derives
// from it and adds the output.

#include <cstdint>
#include <iosfwd>

#include "audio/WaveCache.h"
#include "base/math/Matrix3.h"
#include "base/math/Vector3.h"

class CSound;
class CSoundStream;

// Device flags.
constexpr std::uint32_t AUDIO_CONTROL_VOLUME = 0x2;
constexpr std::uint32_t AUDIO_CONTROL_3D = 0x8;
constexpr std::uint32_t AUDIO_CONTROL_ENVIRONMENT = 0x10;
constexpr std::uint32_t AUDIO_WAVE_CACHE_IN_MEMORY = 0x1000;

// Acoustic environments (0 to 25); this number turns the environment off.
constexpr int AUDIO_ENVIRONMENT_COUNT = 26;

class CAudioDevice {
public:
    explicit CAudioDevice(std::uint32_t flags);
    virtual ~CAudioDevice();
    CAudioDevice(const CAudioDevice&) = delete;
    CAudioDevice& operator=(const CAudioDevice&) = delete;

    // Priority 0..1; see the SOUND_ flags of audio/Sound.h.
    virtual CSound* CreateSoundSource(const char* fileName, float priority, std::uint32_t flags);
    // Buffer length in seconds and the number of blocks it is divided into.
    virtual CSoundStream* CreateMp3Stream(const char* fileName, float seconds, int blocks, std::uint32_t flags);
    virtual CSoundStream* CreateOggStream(const char* fileName, float seconds, int blocks, std::uint32_t flags);
    virtual bool Compact() { return false; }
    // Decibels.
    virtual float GetVolume() { return 0.0f; }
    virtual bool SetVolume(float db) { return false; }
    virtual bool SetDopplerFactor(float factor) { return false; }
    virtual bool SetRolloffFactor(float factor) { return false; }
    virtual bool SetListenerPosition(const CVector3& position) { return false; }
    virtual bool SetListenerVelocity(const CVector3& velocity) { return false; }
    virtual bool SetListenerOrientation(const CMatrix3& rotation) { return false; }
    virtual bool CommitListener() { return false; }
    virtual bool SetEnvironment(int environment) { return false; }
    virtual bool SetEnvironmentVolume(float volume) { return false; }
    virtual bool SetEnvironmentDecayTime(float seconds) { return false; }
    virtual bool SetEnvironmentDamping(float damping) { return false; }
    // Bytes: the wave cache's samples.
    virtual std::uint32_t GetMemoryUsed();
    // Control lines, a line end, the wave cache.
    virtual void WriteInfo(std::ostream& out);

    std::uint32_t GetFlags() const { return m_flags; }
    CWaveCache& GetWaveCache() { return m_waveCache; }

protected:
    std::uint32_t m_flags;
    CWaveCache m_waveCache;
};
