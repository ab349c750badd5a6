/*
 * Draws text over an eight-way black outline whose thickness in pixels follows the screen height.
 */
#include "interface/OutlinedText.h"

#include <algorithm>
#include <cmath>

#include "engine/opengl/TextureFont.h"
#include "engine/render/Renderer.h"

namespace outlined_text {

namespace {

const float kOutlineColour[3] = {0.0f, 0.0f, 0.0f};
const int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

} // namespace

void reach(const renderer_c* renderer, float& ox, float& oy)
{
    ox = oy = 0.0f;
    if (renderer == nullptr)
        return;
    const int32_t width = renderer->get_screen_width(), height = renderer->get_screen_height();
    if (width <= 0 || height <= 0)
        return;
    // For example, on a 1920 by 1080 screen, 1080 / 600 = 1.8 rounds to 2 pixels, so ox = 2 / 1920
    // and oy = 2 / 1080 screen units.
    const float pixels = std::max(1.0f, std::round(static_cast<float>(height) / 600.0f));
    ox = pixels / static_cast<float>(width);
    oy = pixels / static_cast<float>(height);
}

void draw(const texture_font_c& font, float x, float y, const char* text, const float* colour, float transparency,
          bool multibyte, uint32_t flags)
{
    // Null or empty text draws nothing.
    if (text == nullptr || *text == '\0')
        return;
    // Aligned once, so that the outline and the text share one place and the text is measured once.
    if ((flags & 3u) != 0) {
        float w = 0.0f, h = 0.0f;
        if (multibyte)
            font.measure_text_mb(w, h, text);
        else
            font.measure_text(w, h, text);
        if (flags & 1u)
            x -= w;
        if (flags & 2u)
            y -= h;
    }
    // Every copy uses the same text, transparency and mode, so outline and text match; only
    // position and colour differ.
    const auto put = [&](float px, float py, const float* rgb) {
        if (multibyte)
            font.draw_text_mb(px, py, text, rgb, transparency, false, 0);
        else
            font.draw_text(px, py, text, rgb, transparency, false, 0);
    };
    float ox = 0.0f, oy = 0.0f;
    reach(font.get_renderer(), ox, oy);
    // A zero reach, from no renderer or an unsized screen, skips the outline and draws the text
    // alone.
    if (ox > 0.0f)
        for (const auto& d : kAround)
            put(x + ox * static_cast<float>(d[0]), y + oy * static_cast<float>(d[1]), kOutlineColour);
    // Drawn last so that the text lies over its outline.
    put(x, y, colour);
}

} // namespace outlined_text
