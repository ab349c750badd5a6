#pragma once
// What the setup dialog offers and how its controls map onto the two records it edits: the display
// modes of the mode list with their labels and the choice of the stored one, the depth-buffer
// entries, and the texture settings of the renderer's settings word. Plain functions, no window.
//
// The mode list's entries carry, as their item data, the index of their full mode record in the list
// (0 the windowed entry, whose record is all zeros), so the mode stored on OK is exactly one that the
// display offers, whatever its size.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/opengl/GlRendererSettings.h"
#include "platform/window/Window.h"

namespace setup {

// The display modes of the list after the windowed entry: the system's modes with more than 8 bits a
// pixel, 1 Hz (the hardware default) listed as 0, sorted by width, height, colour, depth, stencil bits
// and last frequency. Equal modes are all kept.
std::vector<gl_display_mode_c> ListedModes(const std::vector<plat::DisplayMode>& system);
// "%dx%dx%d, %d Hz" (width, height, colour bits, frequency), or "%dx%dx%d" without a frequency.
std::string ModeLabel(const gl_display_mode_c& mode);
// The entry of the stored mode among `entries` (entry 0 the windowed one, all zeros): the least sum
// |dWidth| + |dHeight| + |dColour| + |dFrequency|; the first such entry wins.
int NearestModeEntry(const std::vector<gl_display_mode_c>& entries, const gl_display_mode_c& stored);

// The depth list: item data 0, 16, 24 and 32.
constexpr std::uint32_t kDepthChoices[4] = {0, 16, 24, 32};
// "%s %s" (the default's word, the depth-buffer word) for 0, else "%d-bit %s".
std::string DepthLabel(std::uint32_t bits, const std::string& defaultWord, const std::string& depthWord);
// The entry nearest to the stored depth bits (least absolute difference, the first wins).
int NearestDepthEntry(std::uint32_t stored);

// Trackbar positions (-1, 0, 1) of the texture quality and resolution bits; a pattern that is none
// of the three gives 0.
int TextureQualityPosition(std::uint32_t flags);
int TextureResolutionPosition(std::uint32_t flags);
// The word with the Compression, TextureQuality and TextureResolution bits rebuilt from the controls
// (a position outside -1..1 counts as 0); its other bits are kept.
std::uint32_t ApplyTextureControls(std::uint32_t flags, bool compression, int qualityPosition, int resolutionPosition);

} // namespace setup
