/*
 * Converts between what the system reports and what the setup dialog's controls hold. ListedModes
 * filters and sorts the system's display modes, ModeLabel names each mode, and NearestModeEntry
 * and NearestDepthEntry pick the list entry closest to a stored record. For the renderer's flag
 * word, PositionOf and CodeOf translate between the texture bits and trackbar positions -1..1
 * through the two code tables. Nothing here keeps state, so the functions can be called in any
 * order.
 */
#include "app/setup/SetupChoices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace setup {
namespace {

// Table index is position + 1, so position -1 reads entry 0 and position 1 reads entry 2.
constexpr std::uint32_t kQualityCodes[3] = {0x20, 0x0, 0x10};          // positions -1, 0, 1
constexpr std::uint32_t kResolutionCodes[3] = {0x20000, 0x40000, 0x0}; // positions -1, 0, 1

// The first exact match wins; a bit pattern found in no entry falls back to the middle position 0.
int PositionOf(std::uint32_t bits, const std::uint32_t (&codes)[3])
{
    for (int i = 0; i < 3; ++i)
        if (bits == codes[i])
            return i - 1;
    return 0;
}

// Out-of-range positions clamp to 0, so CodeOf(5, codes) returns codes[1].
std::uint32_t CodeOf(int position, const std::uint32_t (&codes)[3])
{
    if (position < -1 || position > 1)
        position = 0;
    return codes[position + 1];
}

// The subtraction is done in 64 bits so that two unsigned 32-bit values cannot wrap, e.g.
// Distance(16, 24) is 8 and not a huge number.
std::int64_t Distance(std::uint32_t a, std::uint32_t b)
{
    return std::llabs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
}

} // namespace

std::vector<gl_display_mode_c> ListedModes(const std::vector<plat::DisplayMode>& system)
{
    std::vector<gl_display_mode_c> modes;
    for (const plat::DisplayMode& m : system) {
        // Drops palette modes and modes with no size.
        if (m.colorBits <= 8 || m.width <= 0 || m.height <= 0)
            continue;
        // A frequency of 1 or a negative one becomes 0, which ModeLabel prints without a rate; 60
        // stays 60.
        const int hz = m.frequency == 1 || m.frequency < 0 ? 0 : m.frequency;
        modes.emplace_back(static_cast<std::uint32_t>(m.width), static_cast<std::uint32_t>(m.height),
                           static_cast<std::uint32_t>(hz), static_cast<std::uint32_t>(m.colorBits), 0u, 0u);
    }
    // Stable, so modes that compare equal under gl_display_mode_c's ordering keep the system's
    // order.
    std::stable_sort(modes.begin(), modes.end());
    return modes;
}

std::string ModeLabel(const gl_display_mode_c& mode)
{
    char text[96];
    if (mode.frequency != 0)
        std::snprintf(text, sizeof text, "%ux%ux%u, %u Hz", mode.width, mode.height, mode.color_bits, mode.frequency);
    else
        std::snprintf(text, sizeof text, "%ux%ux%u", mode.width, mode.height, mode.color_bits);
    return text;
}

int NearestModeEntry(const std::vector<gl_display_mode_c>& entries, const gl_display_mode_c& stored)
{
    int best = -1;
    std::int64_t bestSum = 0;
    // An empty list returns -1. Ties keep the earlier entry because the comparison is strict.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const gl_display_mode_c& e = entries[i];
        const std::int64_t sum = Distance(e.width, stored.width) + Distance(e.height, stored.height) +
                                 Distance(e.color_bits, stored.color_bits) + Distance(e.frequency, stored.frequency);
        if (best < 0 || sum < bestSum) {
            best = static_cast<int>(i);
            bestSum = sum;
        }
    }
    return best;
}

std::string DepthLabel(std::uint32_t bits, const std::string& defaultWord, const std::string& depthWord)
{
    if (bits == 0)
        return defaultWord + " " + depthWord;
    return std::to_string(bits) + "-bit " + depthWord;
}

int NearestDepthEntry(std::uint32_t stored)
{
    int best = 0;
    // Stored 20 gives distances 20, 4, 4 and 12; 24 does not beat 16, so entry 1 (16 bits) is
    // returned.
    for (int i = 1; i < 4; ++i)
        if (Distance(kDepthChoices[i], stored) < Distance(kDepthChoices[best], stored))
            best = i;
    return best;
}

int TextureQualityPosition(std::uint32_t flags)
{
    return PositionOf(flags & gl_renderer_settings_c::TEXTURE_QUALITY, kQualityCodes);
}

int TextureResolutionPosition(std::uint32_t flags)
{
    return PositionOf(flags & gl_renderer_settings_c::TEXTURE_RESOLUTION, kResolutionCodes);
}

std::uint32_t ApplyTextureControls(std::uint32_t flags, bool compression, int qualityPosition, int resolutionPosition)
{
    // All three fields are cleared before the chosen values are ORed in, so the bits of the old
    // position never mix with the new one.
    flags &= ~(gl_renderer_settings_c::COMPRESSION | gl_renderer_settings_c::TEXTURE_QUALITY |
               gl_renderer_settings_c::TEXTURE_RESOLUTION);
    if (compression)
        flags |= gl_renderer_settings_c::COMPRESSION;
    return flags | CodeOf(qualityPosition, kQualityCodes) | CodeOf(resolutionPosition, kResolutionCodes);
}

} // namespace setup
