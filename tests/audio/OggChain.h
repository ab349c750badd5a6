#pragma once
// Ogg page rewriting shared by the audio tests and benchmarks (no test framework needed here).

#include <cstddef>
#include <cstdint>
#include <string>

namespace audiotest {

// The pages of an Ogg stream given another serial number, checksums made again, so that copies of
// one file chain into one longer file.
inline std::string WithSerial(std::string ogg, std::uint32_t serial)
{
    auto crc = [](const unsigned char* p, std::size_t n) {
        std::uint32_t r = 0;
        for (std::size_t i = 0; i < n; ++i) {
            r ^= std::uint32_t(p[i]) << 24;
            for (int b = 0; b < 8; ++b)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
        }
        return r;
    };
    std::size_t at = 0;
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        auto* page = reinterpret_cast<unsigned char*>(&ogg[at]);
        std::size_t length = 27 + page[26];
        for (int i = 0; i < page[26]; ++i)
            length += page[27 + i];
        for (int i = 0; i < 4; ++i) {
            page[14 + i] = static_cast<unsigned char>(serial >> (8 * i));
            page[22 + i] = 0;
        }
        std::uint32_t sum = crc(page, length);
        for (int i = 0; i < 4; ++i)
            page[22 + i] = static_cast<unsigned char>(sum >> (8 * i));
        at += length;
    }
    return ogg;
}

} // namespace audiotest
