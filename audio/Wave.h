#pragma once
// Waves: WAV sample data read whole through the Vazu Dorer, kept in memory (CMemoryWave) or read
// again from the file on every read (CFileWave); and the WAV file reader they share.

#include <cstdint>

#include "audio/WaveFormat.h"
#include "base/strings/CCountedString.h"

// What the chunk walk of a WAV file found.
struct CWavChunks {
    WAVEFORMATEX format{}; // the first 18 bytes of the `fmt ` chunk (zero-filled when shorter)
    std::uint32_t dataOffset = 0;
    std::uint32_t dataSize = 0; // clamped to the bytes present
};

// True for at least 12 bytes with "RIFF" at 0 and "WAVE" at 8.
bool AudioIsWavFile(const void* data, std::uint32_t size);
// Walks the chunks of a WAV file; fatal errors of module "AUDIO" with `name` as location:
// "Unexpected end of file!", "File does not contain any sample!", "Unknown file format!".
CWavChunks AudioWalkWavChunks(const void* data, std::uint32_t size, const char* name);

class CWave {
public:
    virtual ~CWave() = default;
    virtual CWave* Clone() const = 0;
    const WAVEFORMATEX& GetFormat() const { return m_format; }
    // Sample data bytes.
    std::uint32_t GetSize() const { return m_size; }
    // Copies min(count, size) bytes from the start of the data; answers the count copied.
    virtual int Read(void* destination, int count) = 0;
    virtual std::uint32_t GetMemoryUsed() const = 0;

protected:
    WAVEFORMATEX m_format{};
    std::uint32_t m_size = 0;
};

class CMemoryWave : public CWave {
public:
    // Loads the file; "Unknown file format!" when it is no WAV file.
    explicit CMemoryWave(const char* fileName);
    CMemoryWave(const CMemoryWave& other);
    ~CMemoryWave() override;
    CWave* Clone() const override { return new CMemoryWave(*this); }
    int Read(void* destination, int count) override;
    std::uint32_t GetMemoryUsed() const override { return m_size; }
    const unsigned char* GetData() const { return m_data; }

private:
    unsigned char* m_data = nullptr;
};

class CFileWave : public CWave {
public:
    explicit CFileWave(const char* fileName);
    CFileWave(const CFileWave& other) = default;
    CWave* Clone() const override { return new CFileWave(*this); }
    // Loads the whole file again and copies from its data chunk.
    int Read(void* destination, int count) override;
    std::uint32_t GetMemoryUsed() const override { return 0; }

private:
    CCountedString m_name;
};
