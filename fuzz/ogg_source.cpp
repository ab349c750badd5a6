// Arbitrary bytes as an Ogg Vorbis file: opening, decoding to the end (bounded), seeking and the
// looping read.

#include <vector>

#include "audio/OggSource.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "fuzz/FuzzSupport.h"

namespace {
constexpr int kDecodeLimit = 4 << 20; // decoded bytes per input
}

// vorbisfile itself loses a few bytes of its serial-number list on some malformed files, inside
// ov_open_callbacks and out of our reach; every other leak is still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > brkfuzz::kMaxInput)
        return 0;
    CMemoryFileProvider files;
    files.Add("f.ogg", data, size);
    brkfuzz::Guarded([&] {
        COggSource source("f.ogg", 0x100);
        source.GetChannels();
        source.GetSamplesPerSecond();
        source.GetDuration();
        std::vector<char> out(8192);
        int total = 0;
        while (total < kDecodeLimit) {
            int got = source.ReadDecoded(out.data(), static_cast<int>(out.size()));
            if (got <= 0)
                break;
            total += got;
        }
        source.SetLoopStart(0.01f);
        source.SetPlayPosition(0.02f);
        source.Read(out.data(), static_cast<int>(out.size()));
    });
    return 0;
}
