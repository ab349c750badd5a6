/*
 * Tests plat::Font: that fonts can be created from desktop face names, what the sign of the height
 * means, glyph ABC widths and coverage, and drawing one glyph into an 8-bit picture where its ink
 * stays inside its box. Each test creates its own fonts and shares no state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/font/Font.h"

namespace {

TEST(Font, DesktopFaceNamesFindInstalledFonts)
{
    // Each face must resolve to a non-null font with a file path, so these faces must be installed
    // wherever the test runs.
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "Tahoma"}) {
        auto font = plat::Font::Create(face, -16, 400, false, false, false);
        ASSERT_NE(font, nullptr) << face;
        EXPECT_FALSE(font->GetFilePath().empty());
    }
}

TEST(Font, HeightSignConvention)
{
    auto em = plat::Font::Create("Arial", -20, 400, false, false, false);
    auto cell = plat::Font::Create("Arial", 20, 400, false, false, false);
    ASSERT_TRUE(em && cell);
    // A negative height is the character height, so the cell comes out taller than 20.
    EXPECT_GT(em->GetMetrics().height, 20);
    // A positive height asks for the cell height, matched within one pixel, and the cell is
    // exactly ascent plus descent.
    EXPECT_NEAR(cell->GetMetrics().height, 20, 1);
    EXPECT_EQ(cell->GetMetrics().height, cell->GetMetrics().ascent + cell->GetMetrics().descent);
}

TEST(Font, WidthsAndCoverage)
{
    auto font = plat::Font::Create("DejaVu Sans", -24, 400, false, false, false);
    ASSERT_TRUE(font);
    plat::AbcWidths w, i, space, bold;
    ASSERT_TRUE(font->GetAbcWidths('W', w));
    ASSERT_TRUE(font->GetAbcWidths('i', i));
    ASSERT_TRUE(font->GetAbcWidths(' ', space));
    EXPECT_GT(w.b, i.b);
    EXPECT_GT(space.a + space.b + space.c, 0);
    // Polish letters exist in the font (the callers map the code page to Unicode).
    plat::AbcWidths l;
    EXPECT_TRUE(font->GetAbcWidths(0x0142, l));

    const int width = 64, height = 40;
    std::vector<std::uint8_t> pixels(width * height, 0);
    font->DrawGlyph('W', pixels.data(), width, height, width, 10, 5);
    int ink = 0, outside = 0;
    const plat::FontMetrics m = font->GetMetrics();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[y * width + x] > 128) {
                ++ink;
                // With the pen at (10, 5), ink may fall from one pixel left of 10 + a to 10 + a +
                // b across, and from 5 to 5 + height down.
                if (x < 10 + w.a - 1 || x > 10 + w.a + w.b || y < 5 || y > 5 + m.height)
                    ++outside;
            }
    EXPECT_GT(ink, 30);
    EXPECT_EQ(outside, 0);

    auto boldFont = plat::Font::Create("DejaVu Sans", -24, 700, false, false, false);
    ASSERT_TRUE(boldFont && boldFont->GetAbcWidths('W', bold));
    EXPECT_GE(bold.a + bold.b + bold.c, w.a + w.b + w.c);
    // Drawing off the picture writes nothing out of bounds.
    font->DrawGlyph('W', pixels.data(), width, height, width, -30, -30);
    // At (60, 36) only four columns and four rows of the 64 by 40 picture remain, so the glyph is
    // cut at the right and bottom.
    font->DrawGlyph('W', pixels.data(), width, height, width, 60, 36);
}

} // namespace
