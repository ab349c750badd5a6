/*
 * Holds one platform sound buffer for a source or a stream and fills it through Read. The
 * constructor turns sound flags into buffer description flags, play flags and a priority, setting
 * up static sounds and streams differently. CreateBuffer then gets the buffer from the device,
 * takes its 3D interface when asked and fills it from offset 0. A lost buffer is restored on the
 * next Fill or PlayBuffer, and PlayBuffer refills it whole before retrying. ResetBuffer returns
 * the buffer to the device and puts distances, position and velocity back to their starting
 * values.
 */
#include "audio/dsound/DirectSoundBuffer.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "audio/dsound/DirectSoundAudio.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "platform/sound/SoundDevice.h"

namespace ps = plat::sound;

namespace {

constexpr std::chrono::milliseconds kRestoreWait{10};

// value truncated toward zero, then clamped; a value that is not a number counts as the low end.
long TruncateClamp(float value, long low, long high)
{
    if (!(value == value))
        return low;
    if (value <= static_cast<float>(low))
        return low;
    if (value >= static_cast<float>(high))
        return high;
    return static_cast<long>(value);
}

} // namespace

CDirectSoundBuffer::CDirectSoundBuffer(CDirectSoundAudio* device, const char* fileName, float priority, bool isStream,
                                       std::uint32_t flags)
    : CSound(flags), m_device(device), m_name(FileShell::ResolvePath(fileName))
{
    m_descFlags = ps::kCapsGetCurrentPosition2;
    if (flags & SOUND_CONTROL_VOLUME)
        m_descFlags |= ps::kCapsCtrlVolume;
    if (flags & SOUND_CONTROL_PAN)
        m_descFlags |= ps::kCapsCtrlPan;
    if (flags & SOUND_CONTROL_FREQUENCY)
        m_descFlags |= ps::kCapsCtrlFrequency;
    if (flags & SOUND_CONTROL_3D)
        m_descFlags |= ps::kCapsCtrl3D | ps::kCapsMute3DAtMaxDistance;
    // Streams get position notification and software placement. Other sounds are static, which
    // lets the device share their buffer, and use deferred placement.
    m_descFlags |=
        isStream ? (ps::kCapsCtrlPositionNotify | ps::kCapsLocSoftware) : (ps::kCapsStatic | ps::kCapsLocDefer);

    // The priority is clamped to 0..1 and scaled to the full unsigned range, so 0.5 gives
    // 2147483647; streams always use 0.
    double p = priority > 0.0f ? (priority < 1.0f ? priority : 1.0f) : 0.0f; // a NaN priority counts as 0
    m_priority = isStream ? 0u : static_cast<std::uint32_t>(p * 4294967295.0);

    // Streams always loop; static sounds loop only with SOUND_LOOPED.
    if (isStream || (flags & SOUND_LOOPED))
        m_playFlags |= ps::kPlayLooping;
    if (!isStream)
        m_playFlags |= (flags & SOUND_CONTROL_3D) ? (ps::kPlayTerminateByPriority | ps::kPlayTerminateByDistance)
                                                  : ps::kPlayTerminateByTime;
}

CDirectSoundBuffer::~CDirectSoundBuffer() { ResetBuffer(); }

void CDirectSoundBuffer::ResetBuffer()
{
    // The 3D interface goes before the buffer it came from. The buffer goes back through the
    // device, so its registry entry is dropped too.
    if (m_buffer3d) {
        m_buffer3d->Release();
        m_buffer3d = nullptr;
    }
    if (m_buffer) {
        m_device->ReleaseBuffer(m_buffer);
        m_buffer = nullptr;
    }
    m_bufferSize = 0;
    m_minDistance = kInitialMinDistance;
    m_maxDistance = kInitialMaxDistance;
    m_position = CVector3();
    m_velocity = CVector3();
}

int CDirectSoundBuffer::CreateBuffer(const WAVEFORMATEX& format, std::uint32_t size)
{
    // Dropping any earlier buffer first lets CreateBuffer be called again for a new format or
    // size.
    ResetBuffer();
    ps::BufferDesc description;
    description.flags = m_descFlags;
    description.bufferBytes = size;
    m_buffer = m_device->CreateBuffer(m_name.c_str(), format, description);
    if (m_descFlags & ps::kCapsCtrl3D) {
        if (ps::Failed(m_buffer->Query3D(&m_buffer3d))) {
            m_device->ReleaseBuffer(m_buffer);
            m_buffer = nullptr;
            m_buffer3d = nullptr;
            ErrorLog::Fatal("AUDIO_DSOUND", "Could not set 3D parameters of a sound!");
        }
    }
    m_bufferSize = size;
    // 8-bit PCM is unsigned with 0x80 as its midpoint; wider samples are signed, with silence at
    // 0.
    m_silence = format.bitsPerSample == 8 ? 0x80 : 0x00;
    return Fill(0, size);
}

int CDirectSoundBuffer::Fill(std::uint32_t offset, std::uint32_t count)
{
    if (!m_buffer || count == 0)
        return 0;
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t firstBytes = 0, secondBytes = 0;
    ps::Result r = m_buffer->Lock(offset, count, &first, &firstBytes, &second, &secondBytes, 0);
    while (r == ps::kBufferLost) {
        if (!RestoreBuffer())
            return 0;
        r = m_buffer->Lock(offset, count, &first, &firstBytes, &second, &secondBytes, 0);
    }
    if (ps::Failed(r))
        return 0;
    int delivered = 0;
    // Data is written only when the first locked part covers the whole count; a region split at
    // the buffer's wrap gets nothing and answers 0.
    if (firstBytes >= count) {
        delivered = Read(first, static_cast<int>(count));
        if (delivered < 0)
            delivered = 0;
        // A short read is padded: a count of 4096 with 1000 bytes read writes 3096 bytes of
        // silence and answers 1000.
        if (static_cast<std::uint32_t>(delivered) < count)
            std::memset(static_cast<unsigned char*>(first) + delivered, m_silence, count - delivered);
    }
    m_buffer->Unlock(first, firstBytes, second, secondBytes);
    return delivered;
}

bool CDirectSoundBuffer::RestoreBuffer()
{
    ps::Result r = m_buffer->Restore();
    // Retries every 10 ms for as long as the layer reports the buffer lost; any other failure ends
    // the wait with false.
    while (r == ps::kBufferLost) {
        std::this_thread::sleep_for(kRestoreWait);
        r = m_buffer->Restore();
    }
    return !ps::Failed(r);
}

bool CDirectSoundBuffer::PlayBuffer()
{
    if (!m_buffer)
        return false;
    ps::Result r = m_buffer->Play(0, m_priority, m_playFlags);
    while (r == ps::kBufferLost) {
        if (!RestoreBuffer())
            return false;
        // The whole buffer is filled again from offset 0 before the play is retried.
        Fill(0, m_bufferSize);
        r = m_buffer->Play(0, m_priority, m_playFlags);
    }
    return !ps::Failed(r);
}

bool CDirectSoundBuffer::StopBuffer() { return m_buffer && !ps::Failed(m_buffer->Stop()); }

bool CDirectSoundBuffer::IsBufferPlaying()
{
    std::uint32_t status = 0;
    return m_buffer && !ps::Failed(m_buffer->GetStatus(&status)) && (status & ps::kStatusPlaying);
}

bool CDirectSoundBuffer::SetFrequency(int samplesPerSecond)
{
    if (!m_buffer)
        return false;
    std::uint32_t f;
    // 0 asks for the sample's own rate; other values outside the layer's limits are clamped to
    // them.
    if (samplesPerSecond == 0)
        f = ps::kFrequencyOriginal;
    else if (samplesPerSecond < static_cast<int>(ps::kFrequencyMin))
        f = ps::kFrequencyMin;
    else if (samplesPerSecond > static_cast<int>(ps::kFrequencyMax))
        f = ps::kFrequencyMax;
    else
        f = static_cast<std::uint32_t>(samplesPerSecond);
    return !ps::Failed(m_buffer->SetFrequency(f));
}

bool CDirectSoundBuffer::SetVolume(float db)
{
    return m_buffer && !ps::Failed(m_buffer->SetVolume(TruncateClamp(db * 100.0f, ps::kVolumeMin, ps::kVolumeMax)));
}

bool CDirectSoundBuffer::SetPan(float pan)
{
    return m_buffer && !ps::Failed(m_buffer->SetPan(TruncateClamp(pan * 100.0f, ps::kPanLeft, ps::kPanRight)));
}

bool CDirectSoundBuffer::SetDistances(float minimum, float maximum)
{
    if (!m_buffer3d)
        return false;
    bool ok = !ps::Failed(m_buffer3d->SetMinDistance(minimum, ps::kApplyDeferred));
    // The second call runs even when the first failed; the remembered distances change only when
    // both succeed.
    ok = !ps::Failed(m_buffer3d->SetMaxDistance(maximum, ps::kApplyDeferred)) && ok;
    if (ok) {
        m_minDistance = minimum;
        m_maxDistance = maximum;
    }
    return ok;
}

bool CDirectSoundBuffer::SetPosition(const CVector3& position)
{
    if (!m_buffer3d || ps::Failed(m_buffer3d->SetPosition(position.x, position.y, position.z, ps::kApplyDeferred)))
        return false;
    // The value is remembered only once the 3D interface has accepted it.
    m_position = position;
    return true;
}

bool CDirectSoundBuffer::SetVelocity(const CVector3& velocity)
{
    if (!m_buffer3d || ps::Failed(m_buffer3d->SetVelocity(velocity.x, velocity.y, velocity.z, ps::kApplyDeferred)))
        return false;
    m_velocity = velocity;
    return true;
}
