#pragma once
// The Ogg Vorbis stream of the DirectSound driver.

#include <cstdint>

#include "audio/OggSource.h"
#include "audio/dsound/DirectSoundStream.h"

class CDirectSoundOggStream : public COggSource, public CDirectSoundStream {
public:
    CDirectSoundOggStream(CDirectSoundAudio* device, const char* fileName, float seconds, int blocks,
                          std::uint32_t flags);
    ~CDirectSoundOggStream() override;

    // A new stream of the same file, buffer length and block count, from the beginning.
    CSound* Clone() override;
    bool Play() override { return PlayStream(); }
    bool Stop() override { return StopStream(); }
    bool IsPlaying() override { return IsStreamPlaying(); }
    bool Update() override { return UpdateStream(); }
    int GetMemoryUsed() override { return COggSource::GetMemoryUsed() + GetNotifyMemory(); }
    // "DIRECTSOUND OGG STREAM\n", the file lines, the buffer lines.
    void WriteInfo(std::ostream& out) override;
};
