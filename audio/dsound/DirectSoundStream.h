#pragma once
// The core of the DirectSound streams: a looping buffer divided into blocks, one notification event
// per block, refilled by Update from the decoder once the play cursor has left a block.
//
// A concrete stream derives from its decoder source (a CSoundStream) and from this class, and in
// its own constructor body, once the decoder is open, calls SetupBuffer (the format comes from the
// source's GetChannels, GetSamplesPerSecond and GetBitsPerSample). It forwards Play, Stop, IsPlaying
// and Update to PlayStream, StopStream, IsStreamPlaying and UpdateStream, adds GetNotifyMemory to
// its memory use, and writes WriteBufferInfo after its file lines.

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "audio/dsound/DirectSoundBuffer.h"
#include "platform/sound/SoundTypes.h"

namespace plat::sound {
class Event;
class Notify;
} // namespace plat::sound

class CDirectSoundStream : public CDirectSoundBuffer {
public:
    CDirectSoundStream(CDirectSoundAudio* device, const char* fileName, std::uint32_t flags);
    ~CDirectSoundStream() override;

    // Block size = channels x truncate(rate x seconds / blocks) x bits / 8; creates and fills the
    // buffer and sets one notification per block. Fatal (module "AUDIO_DSOUND"): "Could not setup
    // notification!", "Could not create event object!", "Could not set notification positions!".
    void SetupBuffer(float seconds, int blocks);
    // Closes the events, frees the arrays, releases the notification part and resets the buffer.
    void TearDown();

    // Refills the blocks the cursor has left; stops at the end block. See the .cpp.
    bool UpdateStream();
    bool PlayStream();
    bool StopStream();
    bool IsStreamPlaying() const { return m_playing; }

    // "Buffer Size: <KB> KB\nBlocks: <n>\n".
    void WriteBufferInfo(std::ostream& out) const;
    // 12 bytes per block.
    int GetNotifyMemory() const { return 12 * m_blocks; }

    int GetBlockSize() const { return m_blockSize; }
    int GetBlockCount() const { return m_blocks; }
    int GetNextBlock() const { return m_nextBlock; }
    int GetEndBlock() const { return m_endBlock; }
    float GetBufferSeconds() const { return m_seconds; }

protected:
    plat::sound::Notify* m_notify = nullptr;
    std::vector<plat::sound::Event*> m_events;
    std::vector<plat::sound::PositionNotify> m_positions;
    int m_blockSize = 0;
    int m_blocks = 0;
    int m_nextBlock = 0;
    int m_endBlock = -1;
    float m_seconds = 0.0f;
    bool m_playing = false;
};
