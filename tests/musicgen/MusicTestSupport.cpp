#include "tests/musicgen/MusicTestSupport.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

struct Reader {
    const std::string* bytes;
    std::size_t at;
};

size_t Read(void* out, size_t size, size_t count, void* source)
{
    auto* r = static_cast<Reader*>(source);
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

std::uint32_t U32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

} // namespace

musicgen::Pcm DecodeOgg(const std::string& bytes)
{
    musicgen::Pcm pcm;
    Reader reader{&bytes, 0};
    OggVorbis_File file;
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
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < pcm.channels; ++c)
                pcm.samples.push_back(channels[c][i]);
    }
    ov_clear(&file);
    return pcm;
}

musicgen::Pcm DecodeWav(const std::string& b)
{
    musicgen::Pcm pcm;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return pcm;
    int channels = 0, rate = 0, bits = 0, format = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        std::size_t size = U32(b, at + 4);
        std::size_t body = at + 8;
        if (body + size > b.size())
            return {};
        if (id == "fmt " && size >= 16) {
            format = static_cast<int>(U32(b, body) & 0xffff);
            channels = static_cast<int>(U32(b, body) >> 16);
            rate = static_cast<int>(U32(b, body + 4));
            bits = static_cast<int>(U32(b, body + 12) >> 16);
        } else if (id == "data") {
            if (format != 1 || bits != 16 || channels <= 0)
                return {};
            pcm.rate = rate;
            pcm.channels = channels;
            for (std::size_t i = 0; i + 1 < size; i += 2) {
                auto v = static_cast<std::int16_t>(
                    static_cast<std::uint16_t>(static_cast<unsigned char>(b[body + i])) |
                    static_cast<std::uint16_t>(static_cast<unsigned char>(b[body + i + 1])) << 8);
                pcm.samples.push_back(static_cast<float>(v) / 32768.0f);
            }
            return pcm;
        }
        at = body + size + (size & 1);
    }
    return {};
}

std::string LoopJoinFault(const musicgen::Pcm& pcm, double loopSeconds)
{
    std::size_t frames = pcm.Frames(), channels = static_cast<std::size_t>(pcm.channels);
    auto loop = static_cast<std::size_t>(static_cast<double>(pcm.rate) * static_cast<float>(loopSeconds));
    std::size_t window = static_cast<std::size_t>(pcm.rate) / 10;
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
