#pragma once
// Shared by the audio tests: WAV files built in memory, files served through an in-memory provider,
// and a loopback device that renders the mix on request.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "platform/sound/SoundDevice.h"
#include "tests/support/TestSupport.h"

namespace audiotest {

inline void PutLe32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
inline void PutLe16(std::string& s, std::uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}

// One chunk: identifier, size (as given, or the payload's), payload, pad byte when odd.
inline std::string Chunk(const char* id, const std::string& payload, long long declaredSize = -1, bool pad = true)
{
    std::string s(id, 4);
    PutLe32(s,
            declaredSize < 0 ? static_cast<std::uint32_t>(payload.size()) : static_cast<std::uint32_t>(declaredSize));
    s += payload;
    if (pad && (payload.size() & 1))
        s.push_back('\0');
    return s;
}

// The 16 bytes of a PCM format chunk plus the extra-size field (18 in all).
inline std::string FormatPayload(int channels, int rate, int bits, int size = 18)
{
    std::string s;
    PutLe16(s, 1);
    PutLe16(s, static_cast<std::uint32_t>(channels));
    PutLe32(s, static_cast<std::uint32_t>(rate));
    PutLe32(s, static_cast<std::uint32_t>(rate * channels * bits / 8));
    PutLe16(s, static_cast<std::uint32_t>(channels * bits / 8));
    PutLe16(s, static_cast<std::uint32_t>(bits));
    PutLe16(s, 0);
    s.resize(static_cast<std::size_t>(size), '\0');
    return s;
}

// "RIFF" size "WAVE" and the chunks; the RIFF size counts everything after its own field.
inline std::string Riff(const std::string& chunks, long long declaredSize = -1)
{
    std::string s("RIFF");
    PutLe32(s, declaredSize < 0 ? static_cast<std::uint32_t>(chunks.size() + 4)
                                : static_cast<std::uint32_t>(declaredSize));
    s += "WAVE";
    s += chunks;
    return s;
}

inline std::string Wav(int channels, int rate, int bits, const std::string& data)
{
    return Riff(Chunk("fmt ", FormatPayload(channels, rate, bits)) + Chunk("data", data));
}

// A 16-bit sine of `frames` frames (the same value in every channel).
inline std::string Sine16(int frames, int channels, double hz, int rate, double amplitude = 12000.0)
{
    std::string s;
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c)
            PutLe16(s, static_cast<std::uint16_t>(v));
    }
    return s;
}

// The bytes of a file of the shared material or of our fixtures (empty when absent).
inline std::string ReadTestData(const std::string& relative)
{
    auto bytes = brktest::ReadWholeFile(brktest::TestDataPath(relative));
    return bytes ? *bytes : std::string();
}
inline std::string ReadFixture(const std::string& relative)
{
    auto bytes = brktest::ReadWholeFile(brktest::FixturePath(relative));
    return bytes ? *bytes : std::string();
}

// The int16 values of a C header "static const int16_t expected_pcm[] = { ... };", parsed at run time.
inline std::vector<int> ParseInt16Header(const std::string& text)
{
    std::vector<int> values;
    std::size_t at = text.find('{');
    if (at == std::string::npos)
        return values;
    const char* p = text.c_str() + at + 1;
    while (*p && *p != '}') {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        values.push_back(static_cast<int>(v));
        p = end;
    }
    return values;
}

// Mix measurements of interleaved stereo float frames, on the sum of both channels.
inline double Rms(const std::vector<float>& stereo)
{
    double sum = 0.0;
    std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        double v = double(stereo[2 * i]) + stereo[2 * i + 1];
        sum += v * v;
    }
    return frames ? std::sqrt(sum / frames) : 0.0;
}
inline double ZeroCrossingHz(const std::vector<float>& stereo, int rate)
{
    std::size_t frames = stereo.size() / 2;
    int crossings = 0;
    for (std::size_t i = 1; i < frames; ++i) {
        float a = stereo[2 * i - 2] + stereo[2 * i - 1];
        float b = stereo[2 * i] + stereo[2 * i + 1];
        if ((a < 0.0f) != (b < 0.0f))
            ++crossings;
    }
    return frames ? crossings / 2.0 / (double(frames) / rate) : 0.0;
}

// Makes devices created while it lives open the given backend.
class BackendScope {
public:
    explicit BackendScope(plat::sound::Backend backend) : previous_(plat::sound::SelectedBackend())
    {
        plat::sound::SelectBackend(backend);
    }
    ~BackendScope() { plat::sound::SelectBackend(previous_); }

private:
    plat::sound::Backend previous_;
};

inline std::vector<float> Render(plat::sound::Device* device, int frames)
{
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    device->RenderLoopback(out.data(), frames);
    return out;
}

} // namespace audiotest
