/*
 * Parses RIFF WAVE files loaded whole into memory and builds two wave kinds on that parsing.
 * CMemoryWave copies the sample data into its own block once. CFileWave keeps only the resolved
 * name, format and size, and reloads and rewalks the file on each Read. Both go through LoadWav,
 * which checks the RIFF header and then walks the chunks for the first format and data chunks; a
 * malformed file is reported as fatal.
 */
#include "audio/Wave.h"

#include <algorithm>
#include <cstring>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"

namespace {

constexpr const char* kModule = "AUDIO";
constexpr std::uint32_t kRiffHeader = 12; // "RIFF", size, "WAVE"
constexpr std::uint32_t kChunkHeader = 8; // identifier, size
constexpr std::uint32_t kFormatMinimum = 14;
constexpr std::uint32_t kFormatBytes = 18;

// Reads the little-endian 32-bit values that RIFF uses for chunk sizes.
std::uint32_t Le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Loads a file, checks that it is a WAV file and walks its chunks.
CWavChunks LoadWav(const CMemoryFile& file)
{
    if (!AudioIsWavFile(file.GetData(), file.GetSize()))
        ErrorLog::Fatal(kModule, file.GetName().c_str(), "Unknown file format!");
    return AudioWalkWavChunks(file.GetData(), file.GetSize(), file.GetName().c_str());
}

} // namespace

bool AudioIsWavFile(const void* data, std::uint32_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    // A null pointer or fewer than 12 bytes is not a WAV file, so the tag comparisons stay in
    // bounds.
    return p && size >= kRiffHeader && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0;
}

// The walk never trusts a size in the file: a data chunk is clamped to the bytes present, a short
// format chunk is zero-filled, a chunk header that does not fit ends the walk, and a format
// without channels, rate or bits (which would divide by zero later) is refused.
CWavChunks AudioWalkWavChunks(const void* data, std::uint32_t size, const char* name)
{
    const auto* p = static_cast<const unsigned char*>(data);
    CWavChunks found;
    // The RIFF size counts from byte 8, so a size field of 36 ends the file at byte 44, which must
    // not exceed the bytes loaded.
    std::uint64_t end = 8ull + Le32(p + 4);
    if (end > size)
        ErrorLog::Fatal(kModule, name, "Unexpected end of file!");
    std::uint64_t at = kRiffHeader;
    if (at >= end)
        ErrorLog::Fatal(kModule, name, "File does not contain any sample!");
    bool haveFormat = false;
    bool haveData = false;
    // Stops once both chunks are found, or when fewer than 8 bytes remain for a chunk header; a
    // second format or data chunk is skipped.
    while (!(haveFormat && haveData) && at < end && end - at >= kChunkHeader) {
        const unsigned char* chunk = p + at;
        std::uint32_t chunkSize = Le32(chunk + 4);
        std::uint64_t payload = at + kChunkHeader;
        // This cannot wrap: the loop keeps at + 8 within end, and end is at most size.
        std::uint32_t present = static_cast<std::uint32_t>(size - payload);
        if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < kFormatMinimum)
                ErrorLog::Fatal(kModule, name, "Unexpected end of file!");
            unsigned char bytes[kFormatBytes] = {};
            // Copies at most 18 bytes, and no more than the chunk declares or the file holds; the
            // bytes not copied stay zero.
            std::memcpy(bytes, p + payload, std::min({kFormatBytes, chunkSize, present}));
            std::memcpy(&found.format, bytes, kFormatBytes);
            haveFormat = true;
        } else if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
            found.dataOffset = static_cast<std::uint32_t>(payload);
            found.dataSize = std::min(chunkSize, present);
            haveData = true;
        }
        // Chunks are padded to even length: a 7-byte chunk at 12 moves the walk to 12 + 8 + 7 + 1
        // = 28.
        at = payload + chunkSize + (chunkSize & 1u);
    }
    if (!haveFormat || !haveData)
        ErrorLog::Fatal(kModule, name, "File does not contain any sample!");
    if (found.format.channels == 0 || found.format.samplesPerSec == 0 || found.format.bitsPerSample == 0)
        ErrorLog::Fatal(kModule, name, "Unknown file format!");
    return found;
}

CMemoryWave::CMemoryWave(const char* fileName)
{
    CMemoryFile file(fileName);
    CWavChunks chunks = LoadWav(file);
    m_format = chunks.format;
    m_size = chunks.dataSize;
    // Allocates one byte for an empty data chunk and copies nothing into it.
    m_data = new unsigned char[m_size ? m_size : 1];
    if (m_size)
        std::memcpy(m_data, file.GetData() + chunks.dataOffset, m_size);
}

CMemoryWave::CMemoryWave(const CMemoryWave& other) : CWave(other)
{
    m_data = new unsigned char[m_size ? m_size : 1];
    if (m_size)
        std::memcpy(m_data, other.m_data, m_size);
}

CMemoryWave::~CMemoryWave() { delete[] m_data; }

int CMemoryWave::Read(void* destination, int count)
{
    if (count <= 0 || !destination)
        return 0;
    // Copies from the start of the data, at most its size.
    std::uint32_t n = std::min(static_cast<std::uint32_t>(count), m_size);
    std::memcpy(destination, m_data, n);
    return static_cast<int>(n);
}

CFileWave::CFileWave(const char* fileName)
{
    CMemoryFile file(fileName);
    CWavChunks chunks = LoadWav(file);
    m_name = file.GetName();
    m_format = chunks.format;
    m_size = chunks.dataSize;
}

int CFileWave::Read(void* destination, int count)
{
    if (count <= 0 || !destination)
        return 0;
    CMemoryFile file(m_name.c_str());
    CWavChunks chunks = LoadWav(file);
    std::uint32_t n = std::min(static_cast<std::uint32_t>(count), chunks.dataSize);
    std::memcpy(destination, file.GetData() + chunks.dataOffset, n);
    return static_cast<int>(n);
}
