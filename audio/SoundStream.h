#pragma once
// The base of every streamed source: the whole compressed file held in memory, decoded a piece at a
// time, with a loop start. Decoders (Ogg Vorbis, MPEG audio) derive from it and supply ReadDecoded,
// SetPlayPosition and the format queries; the DirectSound streams add the output and Update.
//
// Without output (the library's own streams) Play sets a playing flag and answers false, Stop clears
// it and answers false, and Update refills nothing.

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "audio/Sound.h"

class CMemoryFile;

class CSoundStream : public virtual CSound {
public:
    // Loads the file whole through the Vazu Dorer (a missing file is fatal there).
    CSoundStream(const char* fileName, std::uint32_t flags);
    // A stream that takes over an already loaded file.
    CSoundStream(std::unique_ptr<CMemoryFile> file, std::uint32_t flags);
    ~CSoundStream() override;

    // The looping read: decoded bytes, and, for a looped stream, the rest from the loop start each
    // time the decoder runs dry (see Read in the .cpp for the guard against an empty rewind).
    int Read(void* destination, int bytes) override;
    // Stores max(seconds, 0).
    bool SetLoopStart(float seconds) override;
    float GetLoopStart() const { return m_loopStart; }

    bool Play() override;
    bool Stop() override;
    bool IsPlaying() override;
    int GetBitsPerSample() override { return 16; }
    // Control lines, then the word File and the quoted name, then the loop start.
    void WriteInfo(std::ostream& out) override;

    // Decoded 16-bit PCM, as many bytes as the decoder can give, without looping.
    virtual int ReadDecoded(void* destination, int bytes) = 0;
    // Refills what has been played; answers false when the stream is not playing or has just
    // stopped at its end.
    virtual bool Update();
    // The size of the compressed file held in memory.
    virtual int GetMemoryUsed();

    const CMemoryFile& GetFile() const { return *m_file; }
    const unsigned char* GetFileData() const;
    int GetFileSize() const;
    // The file name resolved against the Vazu Dorer's current directory.
    const char* GetName() const;

protected:
    // The source-specific lines after the stream's own (time, channels, frequency, bits, size).
    void WriteFileInfo(std::ostream& out);

    std::unique_ptr<CMemoryFile> m_file;
    float m_loopStart = 0.0f;
    bool m_playing = false; // the library stream's flag; the DirectSound streams keep their own
};
