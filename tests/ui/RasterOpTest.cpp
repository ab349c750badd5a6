// Raster operations, clipping of copies and fills, text drawing, and the plain GL presenter.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "platform/ui/GlPresenter.h"
#include "platform/ui/Surface.h"
#include "platform/ui/UiFont.h"
#include "platform/window/Window.h"

namespace {

using namespace plat::ui;

TEST(RasterOp, PixelTables)
{
    struct Case {
        RasterOp op;
        std::uint32_t d, s, expected;
    };
    const Case cases[] = {
        {RasterOp::SrcCopy, 0x00123456, 0x00ABCDEF, 0x00ABCDEF},
        {RasterOp::SrcCopy, 0xFFFFFFFF, 0x00000000, 0x00000000},
        {RasterOp::SrcAnd, 0x00FF00FF, 0x0000FFFF, 0x000000FF},
        {RasterOp::SrcAnd, 0x00FFFFFF, 0x00000000, 0x00000000},
        {RasterOp::SrcPaint, 0x00FF0000, 0x000000FF, 0x00FF00FF},
        {RasterOp::SrcPaint, 0x00000000, 0x00123456, 0x00123456},
        // destination AND NOT source: a white mask pixel clears, a black one keeps.
        {RasterOp::DSna, 0x00123456, 0x00FFFFFF, 0x00000000},
        {RasterOp::DSna, 0x00123456, 0x00000000, 0x00123456},
        {RasterOp::DSna, 0x00FFFFFF, 0x00FF0000, 0x0000FFFF},
    };
    for (const Case& c : cases) {
        // Each case goes through both ApplyRasterOp and a one-pixel Blit, which must agree; e.g.
        // DSna of 0x00FFFFFF with 0x00FF0000 clears the red byte and gives 0x0000FFFF.
        EXPECT_EQ(ApplyRasterOp(c.op, c.d, c.s), c.expected) << static_cast<int>(c.op) << " " << std::hex << c.d;
        // The same through a one-pixel copy.
        Surface dst(1, 1), src(1, 1);
        dst.Set(0, 0, c.d);
        src.Set(0, 0, c.s);
        Canvas dc = Canvas::Of(dst);
        ASSERT_TRUE(Blit(dc, 0, 0, 1, 1, Canvas::Of(src), 0, 0, c.op));
        EXPECT_EQ(dst.At(0, 0), c.expected);
    }
}

// A 4 x 1 strip: background, then mask (white where solid), then image (black outside its shape).
TEST(RasterOp, TransparentDrawingShowsBackgroundOutsideTheMask)
{
    const std::uint32_t background[4] = {Rgb(10, 20, 30), Rgb(40, 50, 60), Rgb(70, 80, 90), Rgb(1, 2, 3)};
    const std::uint32_t mask[4] = {kBlack, kWhite, kWhite, kBlack};
    const std::uint32_t image[4] = {kBlack, Rgb(200, 0, 0), Rgb(0, 200, 0), kBlack};
    Surface bg(4, 1), m(4, 1), im(4, 1), out(4, 1);
    for (int x = 0; x < 4; ++x) {
        bg.Set(x, 0, background[x]);
        m.Set(x, 0, mask[x]);
        im.Set(x, 0, image[x]);
    }
    Canvas dc = Canvas::Of(out);
    // First the background is copied in.
    ASSERT_TRUE(Blit(dc, 0, 0, 4, 1, Canvas::Of(bg), 0, 0, RasterOp::SrcCopy));
    // DSna zeroes pixels 1 and 2, where the mask is white, and keeps pixels 0 and 3.
    ASSERT_TRUE(Blit(dc, 0, 0, 4, 1, Canvas::Of(m), 0, 0, RasterOp::DSna));
    // SrcPaint ORs in the image: its black pixels add nothing, so pixels 0 and 3 keep the
    // background, while the zeroed pixels 1 and 2 take the image exactly.
    ASSERT_TRUE(Blit(dc, 0, 0, 4, 1, Canvas::Of(im), 0, 0, RasterOp::SrcPaint));
    EXPECT_EQ(out.At(0, 0), background[0]);
    EXPECT_EQ(out.At(1, 0), image[1]);
    EXPECT_EQ(out.At(2, 0), image[2]);
    EXPECT_EQ(out.At(3, 0), background[3]);
}

// Copies that lie partly or wholly outside either surface touch only the overlap.
TEST(RasterOp, CopiesClipToBothSurfaces)
{
    struct Case {
        const char* name;
        int dx, dy, w, h, sx, sy;
        Rect expected; // the destination pixels written (others stay 0)
    };
    // Destination 8 x 8, source 4 x 4 of colour 0x11.
    const Case cases[] = {
        {"inside", 2, 2, 4, 4, 0, 0, {2, 2, 6, 6}},
        {"left of destination", -2, 0, 4, 4, 0, 0, {0, 0, 2, 4}},
        {"past bottom right", 6, 7, 4, 4, 0, 0, {6, 7, 8, 8}},
        {"source starts before its surface", 0, 0, 4, 4, -1, -2, {1, 2, 4, 4}},
        {"larger than the source", 0, 0, 10, 10, 0, 0, {0, 0, 4, 4}},
        {"wholly outside the destination", 9, 0, 4, 4, 0, 0, {}},
        {"wholly outside the source", 0, 0, 4, 4, 4, 0, {}},
        {"negative size", 0, 0, -4, 4, 0, 0, {}},
    };
    // e.g. with sx -1 and sy -2, source (0,0) lands on destination (1,2), and the 4 x 4 request
    // ends at destination x 3 and y 3, which gives {1, 2, 4, 4}.
    for (const Case& c : cases) {
        Surface dst(8, 8), src(4, 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                dst.Set(x, y, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                src.Set(x, y, 0x11);
        Canvas dc = Canvas::Of(dst);
        // Every case returns true, even with no overlap: clipping to nothing is not a failure.
        EXPECT_TRUE(Blit(dc, c.dx, c.dy, c.w, c.h, Canvas::Of(src), c.sx, c.sy, RasterOp::SrcCopy)) << c.name;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(dst.At(x, y), c.expected.Contains({x, y}) ? 0x11u : 0u) << c.name << " at " << x << "," << y;
    }
}

TEST(RasterOp, CanvasOriginAndClipAndFills)
{
    Surface dst(10, 10);
    Canvas dc = Canvas::Of(dst);
    dc.originX = 3;
    dc.originY = 4;
    // The clip is in surface pixels and is not shifted by the origin: the fill from -5 starts at
    // surface x -2, y -1, and only the clip's 3 x 2 block is written.
    dc.clip = {3, 4, 6, 6};
    EXPECT_TRUE(FillRect(dc, {-5, -5, 50, 50}, 0x22));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(dst.At(x, y), (x >= 3 && x < 6 && y >= 4 && y < 6) ? 0x22u : kBlack);
    // A canvas without pixels is a failure, as a copy to a broken device context is.
    Canvas none;
    EXPECT_FALSE(FillRect(none, {0, 0, 1, 1}, 0));
    EXPECT_FALSE(Blit(none, 0, 0, 1, 1, Canvas::Of(dst), 0, 0, RasterOp::SrcCopy));
}

TEST(RasterOp, CopyFromImagePixelsKeepsTheByteOrder)
{
    // Blue, green, red, alpha bytes, two pixels a row and one pixel of row padding.
    const std::uint8_t pixels[] = {1, 2, 3, 0, 4, 5, 6, 0, 9, 9, 9, 9, 7, 8, 9, 0, 10, 11, 12, 0, 9, 9, 9, 9};
    Surface dst(3, 3);
    Canvas dc = Canvas::Of(dst);
    // With a pitch of 12 bytes, each row is 8 bytes of pixels plus 4 skipped padding bytes; the
    // blue, green, red order gives Rgb(3, 2, 1) for the first pixel.
    ASSERT_TRUE(CopyPixels(dc, 1, 1, pixels, 2, 2, 12));
    EXPECT_EQ(dst.ColourAt(1, 1), Rgb(3, 2, 1));
    EXPECT_EQ(dst.ColourAt(2, 1), Rgb(6, 5, 4));
    EXPECT_EQ(dst.ColourAt(1, 2), Rgb(9, 8, 7));
    EXPECT_EQ(dst.ColourAt(2, 2), Rgb(12, 11, 10));
    EXPECT_EQ(dst.ColourAt(0, 0), kBlack);
    EXPECT_FALSE(CopyPixels(dc, 0, 0, pixels, 2, 2, 4)); // pitch shorter than a row
}

TEST(UiFontTest, TextIsDrawnInItsColourOnATransparentBackgroundAndClipped)
{
    auto font = UiFont::Create("DejaVu Sans", -20, 700);
    ASSERT_NE(font, nullptr);
    const TextSize size = font->GetTextExtent("WWW");
    EXPECT_GT(size.cx, 20);
    EXPECT_EQ(size.cy, font->GetHeight());
    // One 'W' times three equals "WWW", so the extent adds up per character.
    EXPECT_EQ(font->GetTextExtent("WWW", 1).cx * 3, size.cx);
    EXPECT_EQ(font->GetTextExtent("").cx, 0);

    Surface dst(size.cx + 20, size.cy + 4);
    Canvas whole = Canvas::Of(dst);
    FillRect(whole, {0, 0, dst.Width(), dst.Height()}, Rgb(0, 0, 200));
    Canvas dc = whole;
    dc.clip = {0, 0, 10 + size.cx / 2, dst.Height()}; // the right half of the text is cut
    font->DrawText(dc, 10, 2, "WWW", Rgb(255, 255, 0));
    int yellow = 0, yellowRight = 0, other = 0;
    for (int y = 0; y < dst.Height(); ++y) {
        for (int x = 0; x < dst.Width(); ++x) {
            const std::uint32_t c = dst.ColourAt(x, y);
            if (c == Rgb(255, 255, 0))
                (x >= 10 + size.cx / 2 ? yellowRight : yellow)++;
            else if (c != Rgb(0, 0, 200) && x >= 10 + size.cx / 2)
                ++other;
        }
    }
    // More than 20 pure yellow pixels show that the left half of the text was drawn.
    EXPECT_GT(yellow, 20);
    EXPECT_EQ(yellowRight, 0);
    EXPECT_EQ(other, 0);
    // The background stays where there is no glyph.
    EXPECT_EQ(dst.ColourAt(0, 0), Rgb(0, 0, 200));
    EXPECT_EQ(dst.ColourAt(dst.Width() - 1, dst.Height() - 1), Rgb(0, 0, 200));
    EXPECT_GT(font->GetAverageCharWidth(), 4);
}

TEST(GlPresenterTest, DrawsTheSurfaceTopDownOnTheOffscreenDriver)
{
    plat::WindowHandle window = plat::CreateGameWindow("ui present", 64, 48, false);
    ASSERT_NE(window, nullptr) << plat::LastVideoError();
    {
        auto context = plat::SdlVideoSystem().CreateContext(window, {24, 16, 0, true});
        ASSERT_NE(context, nullptr) << plat::LastVideoError();
        Surface screen(64, 48);
        Canvas dc = Canvas::Of(screen);
        FillRect(dc, {0, 0, 64, 24}, Rgb(255, 0, 0));  // top half red
        FillRect(dc, {0, 24, 64, 48}, Rgb(0, 0, 255)); // bottom half blue
        GlPresenter presenter(nullptr);
        presenter.Present(screen, {0, 0, 64, 48});
        // glFinish completes the drawing before the pixels are read back.
        glFinish();
        unsigned char top[4] = {}, bottom[4] = {};
        // GL row 40 from the bottom is surface row 48 - 1 - 40 = 7, in the red top half; row 5 is
        // surface row 42, in the blue half.
        glReadPixels(5, 40, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top); // GL rows count from the bottom
        glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
        EXPECT_EQ(top[0], 255);
        EXPECT_EQ(top[2], 0);
        EXPECT_EQ(bottom[0], 0);
        EXPECT_EQ(bottom[2], 255);
    }
    plat::DestroyGameWindow(window);
}

} // namespace
