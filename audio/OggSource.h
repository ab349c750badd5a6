#pragma once
// An Ogg Vorbis stream decoded by vorbisfile straight out of the in-memory file.

#include <cstddef>
#include <cstdint>

#include "audio/SoundStream.h"

struct OggVorbis_File;

class COggSource : public CSoundStream {
public:
    // "File is not an OGG bitstream!" (fatal, module "AUDIO") when vorbisfile refuses the file.
    COggSource(const char* fileName, std::uint32_t flags);
    ~COggSource() override;

    CSound* Clone() override;
    // ov_read until the bytes are delivered or the decoder answers 0 or less. After an error other
    // than a hole in the data (reported once as the warning "Could not decode OGG bitstream!") the
    // stream delivers nothing more.
    int ReadDecoded(void* destination, int bytes) override;
    // Back to the start, then decodes and discards up to the position; false once the stream
    // cannot be decoded.
    bool SetPlayPosition(float seconds) override;
    bool IsUndecodable() const { return undecodable_; }
    int GetChannels() override;
    int GetSamplesPerSecond() override;
    // ov_time_total, 0 when negative.
    float GetDuration() override;

private:
    static std::size_t ReadCallback(void* destination, std::size_t size, std::size_t count, void* source);
    static int SeekCallback(void* source, std::int64_t offset, int whence);
    static int CloseCallback(void* source);
    static long TellCallback(void* source);
    // One ov_read; an error other than a hole marks the stream undecodable.
    long Decode(char* destination, int bytes);

    OggVorbis_File* m_vorbis = nullptr;
    int m_bitstream = 0;
    std::size_t m_readPosition = 0; // vorbisfile's position in the in-memory file
    bool undecodable_ = false;
};
