#pragma once
// The program's audio device on the platform sound layer: the primary buffer, the 3D listener, the
// environment buffer with its reverb property set, and the registry of static buffers through which
// static sources of the same file share one sample buffer.
//
// Without an output device the device runs silently: every factory makes the library's sources and
// every operation answers as the library device does.

#include <cstdint>
#include <iosfwd>

#include "audio/AudioDevice.h"
#include "audio/WaveFormat.h"
#include "base/strings/CCountedString.h"
#include "platform/sound/SoundTypes.h"

namespace plat::sound {
class Device;
class Buffer;
class Listener;
class PropertySet;
} // namespace plat::sound

class CDirectSoundAudio : public CAudioDevice {
public:
    // Fatal errors of module "AUDIO_DSOUND" when the output cannot be set up (see the .cpp).
    CDirectSoundAudio(void* window, int channels, int samplesPerSecond, int bitsPerSample, std::uint32_t flags);
    ~CDirectSoundAudio() override;

    CSound* CreateSoundSource(const char* fileName, float priority, std::uint32_t flags) override;
    CSoundStream* CreateMp3Stream(const char* fileName, float seconds, int blocks, std::uint32_t flags) override;
    CSoundStream* CreateOggStream(const char* fileName, float seconds, int blocks, std::uint32_t flags) override;
    bool Compact() override;
    float GetVolume() override;
    bool SetVolume(float db) override;
    bool SetDopplerFactor(float factor) override;
    bool SetRolloffFactor(float factor) override;
    bool SetListenerPosition(const CVector3& position) override;
    bool SetListenerVelocity(const CVector3& velocity) override;
    bool SetListenerOrientation(const CMatrix3& rotation) override;
    bool CommitListener() override;
    bool SetEnvironment(int environment) override;
    bool SetEnvironmentVolume(float volume) override;
    bool SetEnvironmentDecayTime(float seconds) override;
    bool SetEnvironmentDamping(float damping) override;
    std::uint32_t GetMemoryUsed() override;
    void WriteInfo(std::ostream& out) override;

    // For the sources: a static buffer of the same name, format and description is shared (a
    // duplicate, reset to its own rate, full volume, centre and position 0); otherwise a new buffer
    // is made ("Could not create sound buffer!" with the name as location when that fails).
    plat::sound::Buffer* CreateBuffer(const char* name, const WAVEFORMATEX& format,
                                      const plat::sound::BufferDesc& description);
    // Releases the buffer and drops its registry entry (duplicates have none).
    void ReleaseBuffer(plat::sound::Buffer* buffer);

    plat::sound::Device* GetDirectSound() const { return m_directSound; }
    plat::sound::Buffer* GetPrimaryBuffer() const { return m_primary; }
    plat::sound::Listener* GetListener() const { return m_listener; }
    // False on a machine without output.
    bool HasOutput() const { return m_directSound != nullptr; }
    int GetRegistryCount() const { return m_registryCount; }

private:
    struct RegistryEntry {
        RegistryEntry* prev = nullptr;
        RegistryEntry* next = nullptr;
        CCountedString name;
        WAVEFORMATEX format{};
        plat::sound::BufferDesc description{};
        plat::sound::Buffer* buffer = nullptr;
    };
    plat::sound::Buffer* FindShared(const char* name, const WAVEFORMATEX& format,
                                    const plat::sound::BufferDesc& description);
    void ReleaseOutput();
    // The bytes of every registered buffer.
    std::uint32_t GetRegistryBytes() const;

    plat::sound::Device* m_directSound = nullptr;
    plat::sound::Buffer* m_primary = nullptr;
    plat::sound::Listener* m_listener = nullptr;
    plat::sound::Buffer* m_environmentBuffer = nullptr;
    plat::sound::PropertySet* m_propertySet = nullptr;
    RegistryEntry* m_registryHead = nullptr;
    RegistryEntry* m_registryTail = nullptr;
    int m_registryCount = 0;
};
