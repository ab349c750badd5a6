/*
 * Decodes in-memory Ogg Vorbis through libvorbisfile and checks that music loops without a click.
 * Read, Seek and Tell share one Reader, a cursor over the caller's string, which DecodeOgg hands
 * to ov_open_callbacks. LoopJoinFault works on the interleaved samples DecodeOgg produces.
 */
#include "tests/musicgen/MusicTestSupport.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The string must outlive the decoder. `at` stays within the string, because Seek refuses
// positions past the end and Read clamps.
struct Reader {
    const std::string* bytes;
    std::size_t at;
};

size_t Read(void* out, size_t size, size_t count, void* source)
{
    auto* r = static_cast<Reader*>(source);
    // Clamped to the bytes left, so a read at the end gives 0, which vorbisfile takes as end of
    // stream.
    std::size_t n = std::min(size * count, r->bytes->size() - r->at);
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return size ? n / size : 0;
}

int Seek(void* source, ogg_int64_t offset, int whence)
{
    auto* r = static_cast<Reader*>(source);
    long long base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<long long>(r->at)
                                          : static_cast<long long>(r->bytes->size());
    long long to = base + offset;
    if (to < 0 || to > static_cast<long long>(r->bytes->size()))
        return -1;
    r->at = static_cast<std::size_t>(to);
    return 0;
}

long Tell(void* source) { return static_cast<long>(static_cast<Reader*>(source)->at); }

} // namespace

musicgen::Pcm DecodeOgg(const std::string& bytes)
{
    musicgen::Pcm pcm;
    Reader reader{&bytes, 0};
    OggVorbis_File file;
    // No close callback: the bytes belong to the caller.
    ov_callbacks callbacks{&Read, &Seek, nullptr, &Tell};
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) < 0)
        return pcm;
    vorbis_info* info = ov_info(&file, -1);
    pcm.rate = static_cast<int>(info->rate);
    pcm.channels = info->channels;
    for (;;) {
        float** channels = nullptr;
        int section = 0;
        long n = ov_read_float(&file, &channels, 4096, &section);
        // OV_HOLE marks a gap in the stream; decoding goes on past it.
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        // Interleaved frame by frame, the layout LoopJoinFault indexes as samples[i * channels +
        // c].
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < pcm.channels; ++c)
                pcm.samples.push_back(channels[c][i]);
    }
    ov_clear(&file);
    return pcm;
}

std::string LoopJoinFault(const musicgen::Pcm& pcm, double loopSeconds)
{
    std::size_t frames = pcm.Frames(), channels = static_cast<std::size_t>(pcm.channels);
    // A loop of 0.25 s at 22050 Hz gives 5512.5, truncated to frame 5512.
    auto loop = static_cast<std::size_t>(static_cast<double>(pcm.rate) * static_cast<float>(loopSeconds));
    std::size_t window = static_cast<std::size_t>(pcm.rate) / 10;
    // The window is 0.1 s, 2205 frames at 22050 Hz. The scan after the loop reads up to frame loop
    // + window, so that frame must exist.
    if (frames < 2 * window || loop + window >= frames)
        return "too short for its loop time";
    for (std::size_t c = 0; c < channels; ++c) {
        auto at = [&](std::size_t i) { return pcm.samples[i * channels + c]; };
        float largest = 0;
        for (std::size_t i = frames - window; i + 1 < frames; ++i)
            largest = std::max(largest, std::fabs(at(i + 1) - at(i)));
        for (std::size_t i = loop; i < loop + window; ++i)
            largest = std::max(largest, std::fabs(at(i + 1) - at(i)));
        float jump = std::fabs(at(loop) - at(frames - 1));
        if (jump > largest)
            return "channel " + std::to_string(c) + ": the join steps by " + std::to_string(jump) +
                   ", neighbours by at most " + std::to_string(largest);
    }
    return "";
}
