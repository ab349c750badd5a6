// Arbitrary bytes as a WAV file: the chunk walk, both kinds of wave and their reads, and the sample
// source over the wave cache.

#include <cstring>
#include <string>
#include <vector>

#include "audio/SampleSource.h"
#include "audio/Wave.h"
#include "audio/WaveCache.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "fuzz/FuzzSupport.h"

// Each reader runs in its own Guarded call over the same in-memory file "f.wav".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs above kMaxInput are skipped.
    if (size > brkfuzz::kMaxInput)
        return 0;
    CMemoryFileProvider files;
    files.Add("f.wav", data, size);
    brkfuzz::Guarded([&] {
        // The chunk walk runs only on data that AudioIsWavFile accepts.
        if (AudioIsWavFile(data, static_cast<std::uint32_t>(size)))
            AudioWalkWavChunks(data, static_cast<std::uint32_t>(size), "f.wav");
    });
    brkfuzz::Guarded([&] {
        CMemoryWave wave("f.wav");
        // The request is 16 bytes more than the wave reports, so Read is asked for more than it
        // holds.
        std::vector<unsigned char> out(wave.GetSize() + 16);
        wave.Read(out.data(), static_cast<int>(out.size()));
    });
    brkfuzz::Guarded([&] {
        CFileWave wave("f.wav");
        std::vector<unsigned char> out(64);
        wave.Read(out.data(), static_cast<int>(out.size()));
    });
    brkfuzz::Guarded([&] {
        CWaveCache cache(true);
        CSampleSource source(&cache, "f.wav", 0);
        // A 256-byte read, followed by a duration query on the same source.
        std::vector<unsigned char> out(256);
        source.Read(out.data(), static_cast<int>(out.size()));
        source.GetDuration();
    });
    return 0;
}
