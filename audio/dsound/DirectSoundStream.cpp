#include "audio/dsound/DirectSoundStream.h"

#include <ostream>

#include "audio/dsound/DirectSoundAudio.h"
#include "base/errors/ErrorLog.h"
#include "platform/sound/SoundDevice.h"

namespace ps = plat::sound;

namespace {
constexpr const char* kStreamModule = "AUDIO_DSOUND";
constexpr long long kLargestBuffer = 0x0FFFFFFF;
} // namespace

CDirectSoundStream::CDirectSoundStream(CDirectSoundAudio* device, const char* fileName, std::uint32_t flags)
    : CSound(flags), CDirectSoundBuffer(device, fileName, 0.0f, true, flags)
{}

CDirectSoundStream::~CDirectSoundStream() { TearDown(); }

void CDirectSoundStream::TearDown()
{
    for (ps::Event* e : m_events)
        ps::CloseEvent(e);
    m_events.clear();
    m_positions.clear();
    if (m_notify) {
        m_notify->Release();
        m_notify = nullptr;
    }
    m_blockSize = 0;
    m_blocks = 0;
    m_nextBlock = 0;
    m_endBlock = 0;
    ResetBuffer();
}

void CDirectSoundStream::SetupBuffer(float seconds, int blocks)
{
    TearDown();
    // A block count below 1 would divide by zero; such a stream has one block.
    if (blocks < 1)
        blocks = 1;
    m_seconds = seconds;
    int channels = GetChannels();
    int rate = GetSamplesPerSecond();
    int bits = GetBitsPerSample();
    double framesPerBlock = static_cast<double>(rate) * seconds / blocks;
    long long frames =
        framesPerBlock > 0.0 && framesPerBlock < kLargestBuffer ? static_cast<long long>(framesPerBlock) : 0;
    long long blockSize = channels * frames * (bits / 8);
    if (blockSize * blocks > kLargestBuffer)
        blockSize = 0; // refused by the device as any other impossible buffer
    m_blockSize = static_cast<int>(blockSize);
    m_blocks = blocks;
    m_nextBlock = 0;
    m_endBlock = -1;

    std::uint32_t total = static_cast<std::uint32_t>(m_blockSize) * static_cast<std::uint32_t>(blocks);
    int delivered = CreateBuffer(AudioMakeWaveFormat(channels, rate, bits), total);
    // A file shorter than the buffer ends in the block where its data ends; without this the stream
    // would play the whole buffer through once more before it stops.
    if (m_blockSize > 0 && static_cast<std::uint32_t>(delivered) < total)
        m_endBlock = delivered / m_blockSize;

    if (ps::Failed(m_buffer->QueryNotify(&m_notify))) {
        m_notify = nullptr;
        ErrorLog::Fatal(kStreamModule, "Could not setup notification!");
    }
    m_events.reserve(static_cast<std::size_t>(blocks));
    m_positions.resize(static_cast<std::size_t>(blocks));
    for (int i = 0; i < blocks; ++i) {
        ps::Event* e = ps::CreateEvent();
        if (!e) {
            TearDown();
            ErrorLog::Fatal(kStreamModule, "Could not create event object!");
        }
        m_events.push_back(e);
        // Block i's event fires when the cursor leaves block i; the last block ends at offset 0.
        m_positions[static_cast<std::size_t>(i)].offset =
            i + 1 < blocks ? static_cast<std::uint32_t>((i + 1) * m_blockSize) : 0u;
        m_positions[static_cast<std::size_t>(i)].event = e;
    }
    if (ps::Failed(m_notify->SetNotificationPositions(static_cast<std::uint32_t>(blocks), m_positions.data()))) {
        TearDown();
        ErrorLog::Fatal(kStreamModule, "Could not set notification positions!");
    }
}

// Refills every block the play cursor has left since the last call: first from the next block to
// the end of the ring, then, when that reached the end, from block 0. Reaching the end block stops
// the stream.
bool CDirectSoundStream::UpdateStream()
{
    if (m_events.empty() || !IsPlaying())
        return false;
    int k = 0;
    for (int i = m_nextBlock; i < m_blocks; ++i) {
        if (ps::WaitForEvent(m_events[static_cast<std::size_t>(i)], 0) != ps::kWaitObject0)
            break;
        if (i == m_endBlock) {
            Stop();
            return false;
        }
        ++k;
    }
    int j = 0;
    if (k > 0) {
        for (int i = 0; i < m_nextBlock; ++i) {
            if (ps::WaitForEvent(m_events[static_cast<std::size_t>(i)], 0) != ps::kWaitObject0)
                break;
            if (i == m_endBlock) {
                Stop();
                return false;
            }
            ++j;
        }
    }
    long long delivered = 0;
    if (k > 0)
        delivered +=
            Fill(static_cast<std::uint32_t>(m_nextBlock * m_blockSize), static_cast<std::uint32_t>(k * m_blockSize));
    if (j > 0)
        delivered += Fill(0, static_cast<std::uint32_t>(j * m_blockSize));
    if (m_endBlock == -1 && delivered < static_cast<long long>(k + j) * m_blockSize)
        m_endBlock = static_cast<int>((m_nextBlock + delivered / m_blockSize) % m_blocks);
    m_nextBlock = (m_nextBlock + k + j) % m_blocks;
    return true;
}

bool CDirectSoundStream::PlayStream()
{
    m_playing = PlayBuffer();
    return m_playing;
}

bool CDirectSoundStream::StopStream()
{
    bool ok = StopBuffer();
    if (ok)
        m_playing = false;
    return ok;
}

void CDirectSoundStream::WriteBufferInfo(std::ostream& out) const
{
    out << "Buffer Size: " << ((static_cast<long long>(m_blockSize) * m_blocks) >> 10) << " KB\nBlocks: " << m_blocks
        << "\n";
}
