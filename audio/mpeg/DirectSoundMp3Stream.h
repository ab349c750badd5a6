#pragma once
// The MP3 stream of the DirectSound driver: the MPEG source feeding a block-notified stream buffer.

#include <cstdint>

#include "audio/dsound/DirectSoundStream.h"
#include "audio/mpeg/MpegSource.h"

class CDirectSoundMp3Stream : public CMpegSource, public CDirectSoundStream {
public:
    CDirectSoundMp3Stream(CDirectSoundAudio* device, const char* fileName, float seconds, int blocks,
                          std::uint32_t flags);
    ~CDirectSoundMp3Stream() override;

    // A new stream of the same file, buffer length and block count, from the beginning.
    CSound* Clone() override;
    bool Play() override { return PlayStream(); }
    bool Stop() override { return StopStream(); }
    bool IsPlaying() override { return IsStreamPlaying(); }
    bool Update() override { return UpdateStream(); }
    int GetMemoryUsed() override { return CMpegSource::GetMemoryUsed() + GetNotifyMemory(); }
    // "DIRECTSOUND MP3 STREAM\n", the file lines, the buffer lines.
    void WriteInfo(std::ostream& out) override;
};
