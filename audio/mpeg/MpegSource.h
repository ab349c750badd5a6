#pragma once
// An MPEG audio file as a streamed source: the whole file in memory, its audio window (ID3 tags and
// leading junk left out) and the decoder reading from that window.

#include <cstdint>

#include "audio/MemoryStream.h"
#include "audio/SoundStream.h"
#include "audio/SubStream.h"
#include "audio/mpeg/MpegAudioStream.h"

// The part of an MPEG audio file that holds frames: the file without a leading ID3v2 tag, or,
// without one, after up to 1024 bytes of leading junk and before a trailing ID3v1 tag. Reads
// through the stream's own operations; leaves it positioned at the window's start.
struct MpegAudioWindow {
    int start = 0;
    int length = 0;
};
MpegAudioWindow FindMpegAudioWindow(CAudioStream& file);

class CMpegSource : public CSoundStream {
public:
    // Loads the file and opens the decoder on its audio window; a stream without a decodable frame
    // is the fatal "Could not open audio MPEG!" (module "AUDIO", the file name as location).
    CMpegSource(const char* fileName, std::uint32_t flags);
    ~CMpegSource() override;

    CSound* Clone() override;
    int ReadDecoded(void* destination, int bytes) override;
    // Seeks the decoder to truncate(rate x seconds) x channels x 2 bytes; always true.
    bool SetPlayPosition(float seconds) override;
    int GetChannels() override { return m_channels; }
    int GetSamplesPerSecond() override { return m_samplesPerSecond; }
    // Decoded length in bytes / (channels x rate x 2).
    float GetDuration() override;

    CMpegAudioStream& GetDecoderStream() { return m_decoder; }
    const MpegAudioWindow& GetWindow() const { return m_window; }

private:
    void OpenDecoder();

    CMemoryStream m_fileStream;
    CSubStream m_audio;
    CMpegAudioStream m_decoder;
    MpegAudioWindow m_window;
    int m_channels = 0;
    int m_samplesPerSecond = 0;
};
