/*
 * Checks texture_font_c on the OpenGL test renderer. Fonts are built either from a character range
 * or from an explicit list of characters. The tests check which glyphs exist, the font's name,
 * that the texture sides are powers of two, text measurement in units of kSize, texture sharing
 * between fonts with identical descriptions, and where drawn text puts ink on the screen. The
 * fixture sets the vertical resolution before any test builds a font, and `ink` reads the window
 * back to count the pixels the text touched.
 */
#include <GL/gl.h>

#include <vector>

#include "engine/maps/Map.h"
#include "engine/opengl/TextureFont.h"
#include "platform/font/Font.h"
#include "tests/engine_gl/GlTestSupport.h"
#include "tests/support/TestSupport.h"

namespace brktest {
namespace {

class TextureFontTest : public GlRendererTest {
protected:
    void SetUp() override
    {
        GlRendererTest::SetUp();
        // Runs after the base fixture's SetUp, so this resolution is in place before any font in
        // the tests below is constructed.
        plat::SetScreenVerticalResolution(768);
    }
    // Pixels of the red channel above half, inside [x0, x1) x [y0, y1) (window rows from the top).
    int ink(int x0, int y0, int x1, int y1)
    {
        std::vector<unsigned char> p(kSize * kSize * 4);
        // glReadPixels fills rows from the bottom of the window, which is why the loop below turns
        // a top-down row y into buffer row kSize - 1 - y and takes byte 0 of each RGBA pixel
        // (red).
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += p[((kSize - 1 - y) * kSize + x) * 4] > 128 ? 1 : 0;
        return count;
    }
};

TEST_F(TextureFontTest, RangeFontLayoutShrinksToOneRow)
{
    texture_font_c font("Arial", 8.0f, 0, 32, 126, false, renderer.get());
    // The inclusive range 32 to 126 holds 126 - 32 + 1 = 95 characters.
    EXPECT_EQ(font.get_glyph_count(), 95);
    EXPECT_STREQ(font.get_name(), "Arial 8, 32-126");
    const int32_t w = font.get_texture_width(), h = font.get_texture_height();
    // A power of two has one bit set, so w & (w - 1) is zero: 256 & 255 = 0, but 320 & 319 = 256.
    EXPECT_EQ(w & (w - 1), 0);
    EXPECT_EQ(h & (h - 1), 0);
    // Height: the smallest power of two not below a row when the glyphs fit one row.
    const texture_glyph_t* last = font.find_glyph(126);
    ASSERT_NE(last, nullptr);
    // When the last glyph sits on row 0, the glyphs fit one row. The height must then be the
    // smallest power of two above cell height + 1 (a cell of 13 gives h = 16, since 8 < 14), and
    // half the width must be too narrow for the last glyph's right end.
    if (last->y == 0) {
        EXPECT_GE(h, font.get_cell_height() + 1);
        EXPECT_LT(h / 2, font.get_cell_height() + 1);
        EXPECT_LT(w / 2, last->x - 1 + last->b + 3);
    }
    // 31 and 127 lie just outside the range, so neither has a glyph.
    EXPECT_EQ(font.find_glyph(31), nullptr);
    EXPECT_EQ(font.find_glyph(127), nullptr);
    EXPECT_NE(font.find_glyph('A'), nullptr);
}

TEST_F(TextureFontTest, MeasuringLinesAndMissingCharacters)
{
    texture_font_c font("DejaVu Sans", 10.0f, texture_font_c::BOLD, 'A', 'Z', false, renderer.get());
    EXPECT_STREQ(font.get_name(), "DejaVu Sans 10, Bold, 65-90");
    const texture_glyph_t* a = font.find_glyph('A');
    const texture_glyph_t* b = font.find_glyph('B');
    const texture_glyph_t* c = font.find_glyph('C');
    ASSERT_TRUE(a && b && c);
    float w = 0, h = 0;
    font.measure_text(w, h, "AB\nC");
    const float line = static_cast<float>(font.get_cell_height() + font.get_line_gap());
    // The expected width is that of line "AB" alone, each glyph adding its a + b + c, divided by
    // kSize; the height is two lines, each a cell plus the line gap.
    EXPECT_FLOAT_EQ(w, static_cast<float>(a->a + a->b + a->c + b->a + b->b + b->c) / kSize);
    EXPECT_FLOAT_EQ(h, 2.0f * line / kSize);
    EXPECT_FLOAT_EQ(font.line_height(), line / kSize);
    // Characters outside the font add nothing.
    EXPECT_FLOAT_EQ(font.text_width("A-b?B"), font.text_width("AB"));
    // An empty string gives zero width and zero height, not the height of one line.
    font.measure_text(w, h, "");
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
}

TEST_F(TextureFontTest, SameDescriptionSharesOneTexture)
{
    texture_font_c one("Arial", 8.0f, 0, 48, 57, true, renderer.get());
    texture_font_c two("Arial", 8.0f, 0, 48, 57, true, renderer.get());
    // Two fonts with the same face, size, flags and range leave one entry in the renderer;
    // changing only the size adds a second.
    EXPECT_EQ(renderer->get_count(), 1);
    ASSERT_NE(one.get_map(), nullptr);
    EXPECT_EQ(one.get_map()->get_texture(), two.get_map()->get_texture());
    texture_font_c other("Arial", 9.0f, 0, 48, 57, true, renderer.get());
    EXPECT_EQ(renderer->get_count(), 2);
}

TEST_F(TextureFontTest, DrawnTextHasInkWhereItStands)
{
    texture_font_c font("DejaVu Sans", 12.0f, 0, 32, 126, false, renderer.get());
    clear_to(0.0f, 0.0f, 0.0f);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    // x and y are fractions of kSize measured from the top left. The fourth value is the
    // transparency (1.0 draws nothing, as shown further down), and flags 0 anchor the text's
    // top-left corner at (x, y).
    font.draw_text(0.05f, 0.1f, "HHH", white, 0.0f, false, 0);
    const int cell = font.get_cell_height();
    const int x0 = static_cast<int>(0.05f * kSize), y0 = static_cast<int>(0.1f * kSize);
    // All the ink must fall in a band one cell tall starting at row y0; nothing may appear from
    // two rows below that band to the bottom of the window.
    EXPECT_GT(ink(x0, y0, kSize, y0 + cell + 2), 20);
    EXPECT_EQ(ink(0, y0 + cell + 4, kSize, kSize), 0);
    // Flags 3: the bottom-right corner of the text at (x, y).
    clear_to(0.0f, 0.0f, 0.0f);
    // Anchored at its bottom-right corner near (0.95, 0.95), the text lands in the lower-right
    // quarter and leaves the top third empty.
    font.draw_text(0.95f, 0.95f, "HH", white, 0.0f, false, 3);
    EXPECT_GT(ink(kSize / 2, kSize / 2, kSize, kSize), 20);
    EXPECT_EQ(ink(0, 0, kSize, kSize / 3), 0);
    // Fully transparent text draws nothing; per-character colours pick the ink's colour.
    clear_to(0.0f, 0.0f, 0.0f);
    font.draw_text(0.05f, 0.1f, "HHH", white, 1.0f, false, 0);
    EXPECT_EQ(ink(0, 0, kSize, kSize), 0);
    // Two RGB triples, one per character: the first is green and the second red. The checks below
    // count red ink and green ink separately.
    const float colours[6] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    font.draw_text_mb_i(0.05f, 0.1f, "HH", colours, nullptr, false, 0);
    EXPECT_GT(ink(0, 0, kSize, kSize), 5); // the second letter is red
    std::vector<unsigned char> p(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    int green = 0;
    for (int i = 0; i < kSize * kSize; ++i)
        green += p[i * 4 + 1] > 128 ? 1 : 0;
    EXPECT_GT(green, 5);
}

TEST_F(TextureFontTest, ListFontOfPolishLetters)
{
    // "ąłż" in the game's code page (Windows-1250) and a newline.
    const char letters[] = "\xB9\xB3\xBF"
                           "A";
    // Four characters are listed (three bytes plus 'A'), so the font has four glyphs, and its name
    // says Charset instead of a range.
    texture_font_c font("DejaVu Sans", 12.0f, 0, letters, true, renderer.get());
    EXPECT_EQ(font.get_glyph_count(), 4);
    EXPECT_STREQ(font.get_name(), "DejaVu Sans 12, Charset");
    const texture_glyph_t* l = font.find_glyph(0xB3);
    ASSERT_NE(l, nullptr);
    EXPECT_GT(l->b, 0);
    // 'B' is not in the list, so it has no glyph even though 'A' has one.
    EXPECT_EQ(font.find_glyph('B'), nullptr);
    clear_to(0.0f, 0.0f, 0.0f);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    font.draw_text_mb(0.1f, 0.1f, "\xB3\xB9", white, 0.0f, false, 0);
    EXPECT_GT(ink(0, 0, kSize, kSize), 10);
}

TEST_F(TextureFontTest, GlyphsThatDoNotFitAreFatal)
{
    // Caps the texture size at 64, so the digits font below stays at most 64 pixels wide.
    renderer->restrict_driver(renderer->get_state().get_extensions(), renderer->get_state().get_unit_count(), 64);
    // A 30-point font of 95 glyphs cannot fit the capped texture; CatchFatal returns the fatal
    // error, whose location is the face name.
    auto error = CatchFatal([&] { texture_font_c font("DejaVu Sans", 30.0f, 0, 32, 126, false, renderer.get()); });
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->module(), "Q5K");
    EXPECT_STREQ(error->location(), "DejaVu Sans");
    EXPECT_STREQ(error->message(), "Out of texture!");
    // A few digits fit, across several rows of the small texture.
    texture_font_c digits("DejaVu Sans", 12.0f, 0, '0', '9', false, renderer.get());
    EXPECT_LE(digits.get_texture_width(), 64);
    // A y above 0 for '9' shows the ten digits wrapped onto more than one row.
    EXPECT_GT(digits.find_glyph('9')->y, 0);
}

} // namespace
} // namespace brktest
