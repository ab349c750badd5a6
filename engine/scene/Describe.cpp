/*
 * Writes the shared pieces of object descriptions: colours in hexadecimal, angles converted to
 * degrees, and heading lines.
 */
#include "engine/scene/Describe.h"

#include <cstdio>

namespace describe {

void write_hex_color(std::ostream& os, const float* rgb)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%06X", rgb_hex(rgb));
    os << text;
}

void write_degrees(std::ostream& os, float radians)
{
    os << static_cast<double>(radians) * kDegreesPerRadian << kDegreeSign;
}

void write_heading(std::ostream& os, const char* kind, const char* name, std::size_t bytes)
{
    // Integer division truncates the size, so 2047 bytes prints as 1 KB; a null name prints
    // nothing between the quotes.
    os << kind << " \"" << (name ? name : "") << "\" (" << (bytes / 1024) << " KB)\n";
}

} // namespace describe
