#pragma once
// The font rasteriser stand-in: a face found by name, a height and a style give the metrics, the
// widths of each character (leading space, black box, trailing space) and an 8-bit coverage picture
// of each glyph, as the texture font needs them. Characters are Unicode code points; callers map the
// game's code page to Unicode first.

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

struct FontMetrics {
    int height = 0;          // cell height: ascent + descent, in pixels
    int ascent = 0;          // from the top of the cell to the baseline
    int descent = 0;         // from the baseline to the bottom of the cell
    int externalLeading = 0; // extra space the font asks between lines
};

// The horizontal extent of a character: A leading space, B black-box width, C trailing space; the
// advance is A + B + C.
struct AbcWidths {
    int a = 0;
    int b = 0;
    int c = 0;
};

class Font {
public:
    // `height` follows the desktop convention: negative is the character (em) height, positive the cell
    // height. `weight` 700 and above is bold. Answers null when no face can be found or opened.
    static std::unique_ptr<Font> Create(const char* face, int height, int weight, bool italic, bool underline,
                                        bool strikeout);
    virtual ~Font() = default;

    virtual FontMetrics GetMetrics() const = 0;
    // False when the font cannot produce the character at all.
    virtual bool GetAbcWidths(std::uint32_t codepoint, AbcWidths& widths) const = 0;
    // Draws the character with its pen at x and the top of its cell at y into an 8-bit coverage
    // picture (the larger coverage wins where glyphs overlap); everything outside the picture is cut.
    virtual void DrawGlyph(std::uint32_t codepoint, std::uint8_t* pixels, int width, int height, int pitch, int x,
                           int y) const = 0;
    // The file the face was found in (for descriptions and tests).
    virtual std::string GetFilePath() const = 0;
};

// The vertical resolution of the screen in pixels, the measure that font sizes in points scale with
// (768 until the display set-up tells it).
int ScreenVerticalResolution();
void SetScreenVerticalResolution(int pixels);

} // namespace plat
