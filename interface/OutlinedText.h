#pragma once
// HUD text over a dark outline of itself, so that it reads on a light ground (snow, ice, sand) and on a
// dark one alike: eight black copies of the text a little off in the eight directions, then the text in
// its colour on top. The outline takes the text's transparency, so it fades and flashes with it. Used by
// the selection list, the message lines, the clock, the funds, the radar's distance and the statistics
// overlay.
//
// The outline is max(1, round(screen height / 600)) pixels thick: one pixel up to 899 lines, two from 900,
// measured over the whole screen, as the text is drawn. Nothing is allocated. Main thread only.

#include <cstdint>

class renderer_c;
class texture_font_c;

namespace outlined_text {

// The outline's reach in screen units across and down for the screen the renderer draws to; 0 and 0
// without a renderer or before the screen has a size (no outline is drawn then).
void reach(const renderer_c* renderer, float& ox, float& oy);

// Draws `text` with the font at (x, y) in `colour` with `transparency`, over its outline. `multibyte`
// reads the text as the game's code page (as draw_text_mb), else byte by byte (as draw_text); `flags` as
// texture_font_c::draw_text: bit 0 ends the text at x, bit 1 puts its foot at y, the outline with it.
void draw(const texture_font_c& font, float x, float y, const char* text, const float* colour, float transparency,
          bool multibyte, uint32_t flags);

} // namespace outlined_text
