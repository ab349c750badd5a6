#pragma once
// A font of the dialog layer: a face matched by name (fontconfig, through the font rasteriser), a
// height and a weight, as the desktop's font description gives them. It measures text and draws it in
// one colour on a transparent background (only the glyphs' coverage touches the pixels), clipped to the
// canvas. Text is in the game's code page; each character is mapped to Unicode first. Glyph pictures
// are cached per font, so repainting the same text does not rasterise it again.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Surface.h"

namespace plat {
class Font;
}

namespace plat::ui {

struct TextSize {
    int cx = 0;
    int cy = 0;
};

class UiFont {
public:
    // `height` follows the desktop convention (negative: character height; positive: cell height; 0:
    // a default size). Answers null when no face can be opened.
    static std::unique_ptr<UiFont> Create(const char* face, int height, int weight);
    ~UiFont();

    // Width of the text (sum of the advances) and the cell height.
    TextSize GetTextExtent(const char* text, int length = -1) const;
    // The average character width of the face (the dialog-unit base), from the widths of the letters.
    int GetAverageCharWidth() const;
    int GetHeight() const { return height_; }
    int GetAscent() const { return ascent_; }
    // Draws the text with the top-left of its first cell at (x, y) in canvas coordinates, blending the
    // colour (0xRRGGBB) over the pixels by the glyph coverage.
    void DrawText(Canvas& canvas, int x, int y, const char* text, std::uint32_t colour, int length = -1) const;

private:
    struct Glyph {
        int advance = 0;
        int left = 0; // the picture's left edge relative to the pen
        int width = 0;
        std::vector<std::uint8_t> coverage; // width x height_
    };
    explicit UiFont(std::unique_ptr<plat::Font> font);
    const Glyph& GlyphOf(std::uint32_t code) const;

    std::unique_ptr<plat::Font> font_;
    int height_ = 0;
    int ascent_ = 0;
    mutable std::unordered_map<std::uint32_t, Glyph> glyphs_;
};

} // namespace plat::ui
