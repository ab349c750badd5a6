// Arbitrary bytes as an Ogg Vorbis file: opening, decoding to the end (bounded), seeking and the
// looping read.

#include <memory>
#include <vector>

#include "audio/OggSource.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "fuzz/FuzzSupport.h"

namespace {
constexpr int kDecodeLimit = 4 << 20; // decoded bytes per input
}

#if defined(__SANITIZE_ADDRESS__)
#define BRK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRK_ASAN 1
#endif
#endif
#ifdef BRK_ASAN
#include <sanitizer/lsan_interface.h>
#endif

// vorbisfile itself loses a few bytes of its serial-number list on some malformed files, inside
// ov_open_callbacks and out of our reach: what is allocated while the source opens is not counted
// as a leak. Decoding, seeking and closing are.
struct LeaksIgnored {
#ifdef BRK_ASAN
    LeaksIgnored() { __lsan_disable(); }
    ~LeaksIgnored() { __lsan_enable(); }
#endif
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    CMemoryFileProvider files;
    files.Add("f.ogg", data, size);
    brkfuzz::Guarded([&] {
        std::unique_ptr<COggSource> opened;
        {
            [[maybe_unused]] LeaksIgnored scope;
            opened = std::make_unique<COggSource>("f.ogg", 0x100);
        }
        COggSource& source = *opened;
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
