#pragma once
// Small helpers shared by the describe texts of the engine objects: colours as 0xRRGGBB, angles in
// degrees with the degree sign of the Windows-1252 code page, sizes in KB.

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace describe {

// The degree sign, byte 0xB0 (Windows-1252).
inline constexpr char kDegreeSign[] = "\xB0";
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// One colour channel as a byte: value x 255 truncated toward zero, clamped to 0..255 (NaN gives 0).
inline uint32_t channel_byte(float v)
{
    const float s = v * 255.0f;
    if (!(s > 0.0f))
        return 0;
    if (s >= 255.0f)
        return 255;
    return static_cast<uint32_t>(s);
}

inline uint32_t rgb_hex(const float* c)
{
    return (channel_byte(c[0]) << 16) | (channel_byte(c[1]) << 8) | channel_byte(c[2]);
}

// Writes "0x" and six hexadecimal digits RRGGBB.
void write_hex_color(std::ostream& os, const float* rgb);

// Writes the angle (radians) in degrees followed by the degree sign.
void write_degrees(std::ostream& os, float radians);

// The heading line of an object description: KIND "name" (size KB)
void write_heading(std::ostream& os, const char* kind, const char* name, std::size_t bytes);

} // namespace describe
