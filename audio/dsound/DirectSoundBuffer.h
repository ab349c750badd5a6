#pragma once
// The DirectSound buffer part shared by the static source and the streams: the platform buffer and
// its 3D part, the stored 3D values, and the description, priority and play flags computed once.

#include <cstdint>

#include "audio/Sound.h"
#include "audio/WaveFormat.h"
#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"
#include "platform/sound/SoundTypes.h"

class CDirectSoundAudio;
namespace plat::sound {
class Buffer;
class Buffer3D;
} // namespace plat::sound

class CDirectSoundBuffer : public virtual CSound {
public:
    static constexpr float kInitialMinDistance = 1.0f;
    static constexpr float kInitialMaxDistance = 1.0e9f;

    // The name is resolved against the Vazu Dorer's current directory. A static source plays with
    // truncate(clamp(priority, 0, 1) x 4294967295), a stream with 0.
    CDirectSoundBuffer(CDirectSoundAudio* device, const char* fileName, float priority, bool isStream,
                       std::uint32_t flags);
    ~CDirectSoundBuffer() override;

    // 0 restores the sample's rate; 1..99 become 100, above 100000 becomes 100000.
    bool SetFrequency(int samplesPerSecond) override;
    // dB x 100 truncated, clamped to -10000..0.
    bool SetVolume(float db) override;
    // x 100 truncated, clamped to -10000..10000.
    bool SetPan(float pan) override;
    bool SetDistances(float minimum, float maximum) override;
    bool SetPosition(const CVector3& position) override;
    bool SetVelocity(const CVector3& velocity) override;

    const char* GetName() const { return m_name.c_str(); }
    plat::sound::Buffer* GetBuffer() const { return m_buffer; }
    plat::sound::Buffer3D* GetBuffer3D() const { return m_buffer3d; }
    std::uint32_t GetBufferSize() const { return m_bufferSize; }
    std::uint32_t GetDescriptionFlags() const { return m_descFlags; }
    std::uint32_t GetPriority() const { return m_priority; }
    std::uint32_t GetPlayFlags() const { return m_playFlags; }
    float GetMinDistance() const { return m_minDistance; }
    float GetMaxDistance() const { return m_maxDistance; }
    const CVector3& GetPosition3D() const { return m_position; }
    const CVector3& GetVelocity3D() const { return m_velocity; }
    CDirectSoundAudio* GetDevice() const { return m_device; }

protected:
    // Releases any buffer, creates a new one of this format and size through the device, acquires
    // the 3D part and fills the whole buffer from offset 0.
    // Answers the bytes the fill delivered.
    int CreateBuffer(const WAVEFORMATEX& format, std::uint32_t size);
    // Releases the buffer and its 3D part; the 3D values return to their initial values.
    void ResetBuffer();
    // Fills [offset, offset + count) through Read, padding a short read with silence; answers the
    // bytes Read delivered (0 when the lock failed).
    int Fill(std::uint32_t offset, std::uint32_t count);
    // Restore until the buffer is no longer lost; false on any other failure.
    bool RestoreBuffer();
    // Play (0, priority, play flags), restoring and refilling a lost buffer.
    bool PlayBuffer();
    bool StopBuffer();
    bool IsBufferPlaying();

    CDirectSoundAudio* m_device;
    CCountedString m_name;
    plat::sound::Buffer* m_buffer = nullptr;
    plat::sound::Buffer3D* m_buffer3d = nullptr;
    std::uint32_t m_bufferSize = 0;
    float m_minDistance = kInitialMinDistance;
    float m_maxDistance = kInitialMaxDistance;
    CVector3 m_position;
    CVector3 m_velocity;
    std::uint32_t m_descFlags = 0;
    std::uint32_t m_priority = 0;
    std::uint32_t m_playFlags = 0;
    int m_silence = 0; // the silence byte of the buffer's format
};
