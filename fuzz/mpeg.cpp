// Arbitrary bytes as MPEG audio: the decoder straight on the bytes (random access or sequential,
// full or reduced rate, 16-bit or float, with the processing settings), decoding to the end
// (bounded) and seeking; and the file source with its tag and junk search.

#include <vector>

#include "audio/mpeg/MpegDecoder.h"
#include "audio/mpeg/MpegSource.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr int kDecodeLimit = 8 << 20; // decoded bytes per input

int Drain(CMpegDecoder& decoder, std::vector<char>& out)
{
    int total = 0;
    while (total < kDecodeLimit) {
        const int got = decoder.Read(out.data(), static_cast<int>(out.size()));
        total += got;
        if (got < static_cast<int>(out.size()))
            break;
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput || size == 0)
        return 0;
    // The first byte chooses the settings; the rest is the stream.
    const unsigned options = data[0];
    const std::uint8_t* stream = data + 1;
    const int length = static_cast<int>(size - 1);
    std::vector<char> out(options & 0x40 ? 3000 : 40000);

    CMpegMemoryInput input(stream, length, (options & 0x01) == 0);
    CMpegDecoder decoder;
    int rate = 0;
    bool stereo = false;
    if (decoder.Open(&input, &rate, &stereo, (options & 0x02) == 0, (options >> 2) & 3, (options >> 4) & 3) == 0) {
        if (options & 0x80) {
            const float gain = 0.7f;
            const float mixing[9] = {0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.8f, 0.3f, 0.7f, 1.0f};
            std::vector<float> eq(576, 0.5f);
            decoder.SetGain(&gain);
            decoder.SetMixing(mixing);
            decoder.SetEqualiser576(eq.data());
            decoder.SetSkipPreroll(true);
        }
        const int total = Drain(decoder, out);
        decoder.Seek(total / 2);
        decoder.Peek(out.data(), 100);
        Drain(decoder, out);
        decoder.Seek(0);
        decoder.Read(out.data(), static_cast<int>(out.size()));
    }

    CMemoryFileProvider files;
    files.Add("f.mp3", stream, static_cast<std::size_t>(length));
    brkfuzz::Guarded([&] {
        CMpegSource source("f.mp3", 0);
        source.GetDuration();
        source.ReadDecoded(out.data(), static_cast<int>(out.size()));
        source.SetPlayPosition(0.05f);
        source.ReadDecoded(out.data(), static_cast<int>(out.size()));
    });
    return 0;
}
