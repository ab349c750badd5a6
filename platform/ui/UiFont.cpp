/*
 * Wraps a rasteriser font for the dialog layer. Create opens the face, and the constructor reads
 * its height and ascent once. GlyphOf builds a coverage picture for each character the first time
 * it is asked for and keeps it in the mutable map, so the const measuring and drawing methods
 * share one cache. GetTextExtent and DrawText walk the code-page text the same way, one character
 * at a time, adding each glyph's advance to the pen; DrawText also blends each glyph's coverage
 * into the canvas pixels inside the clip rectangle.
 */
#include "platform/ui/UiFont.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage/CodePage.h"
#include "platform/font/Font.h"

namespace plat::ui {

std::unique_ptr<UiFont> UiFont::Create(const char* face, int height, int weight)
{
    auto font = plat::Font::Create(face, height, weight, false, false, false);
    if (!font)
        return nullptr;
    return std::unique_ptr<UiFont>(new UiFont(std::move(font)));
}

UiFont::UiFont(std::unique_ptr<plat::Font> font) : font_(std::move(font))
{
    // The metrics are read once: height_ becomes the row count of every glyph picture and the cy
    // of every extent.
    const FontMetrics m = font_->GetMetrics();
    height_ = m.height;
    ascent_ = m.ascent;
}

UiFont::~UiFont() = default;

const UiFont::Glyph& UiFont::GlyphOf(std::uint32_t code) const
{
    // On a hit the stored glyph is returned. References to unordered_map elements stay valid when
    // later inserts rehash, so a caller may hold one while other glyphs are added.
    auto found = glyphs_.find(code);
    if (found != glyphs_.end())
        return found->second;
    Glyph g;
    const char32_t cp = plat::codepage::ToUnicode(code);
    AbcWidths abc;
    // When the widths are unavailable the glyph is still cached, empty: zero advance and no
    // picture, so it neither moves the pen nor draws, and it is not asked for again.
    if (font_->GetAbcWidths(cp, abc)) {
        g.advance = abc.a + abc.b + abc.c;
        // Room for the black box on both sides of the pen, whatever the signs of A and C.
        const int before = std::max(0, -abc.a) + 2;
        // b + a - advance equals -c, so a negative C gets room on the right. Example: A = -1, B =
        // 8, C = 1 gives advance 8, before 3, after 2, width 13 and left -3.
        const int after = std::max(0, abc.b + abc.a - g.advance) + 2;
        g.left = -before;
        g.width = before + std::max(g.advance, 0) + after;
        // Coverage holds one byte per pixel, width x height_, with rows width bytes apart; the pen
        // sits at column `before`.
        if (height_ > 0 && g.width > 0) {
            g.coverage.assign(static_cast<std::size_t>(g.width) * height_, 0);
            font_->DrawGlyph(cp, g.coverage.data(), g.width, height_, g.width, before, 0);
        }
    }
    return glyphs_.emplace(code, std::move(g)).first->second;
}

TextSize UiFont::GetTextExtent(const char* text, int length) const
{
    TextSize size{0, height_};
    if (text == nullptr)
        return size;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // A negative length means the text ends at its NUL; the loop also stops at any NUL inside an
    // explicit length.
    const auto* end = p + (length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    while (p < end && *p != 0) {
        const std::uint32_t code = plat::codepage::NextChar(p);
        size.cx += GlyphOf(code).advance;
        // Stepping at least one byte keeps the loop moving even when CharSize answers 0.
        p += std::max<std::size_t>(1, plat::codepage::CharSize(p));
    }
    return size;
}

int UiFont::GetAverageCharWidth() const
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The text has 52 letters, so the sum / 26 is twice the average, and +1 then / 2 rounds half
    // up. Example: a sum of 390 gives 15, then 8, for a true average of 7.5.
    return (GetTextExtent(kLetters).cx / 26 + 1) / 2;
}

void UiFont::DrawText(Canvas& canvas, int x, int y, const char* text, std::uint32_t colour, int length) const
{
    if (text == nullptr || !canvas.IsValid())
        return;
    // Only the red, green and blue bytes are used; the colour's top byte is ignored.
    const int cr = (colour >> 16) & 0xFF;
    const int cg = (colour >> 8) & 0xFF;
    const int cb = colour & 0xFF;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + (length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    // The pen and the top are surface pixels: the canvas origin is added once here.
    int pen = x + canvas.originX;
    const int top = y + canvas.originY;
    const Rect& clip = canvas.clip;
    while (p < end && *p != 0) {
        const Glyph& g = GlyphOf(plat::codepage::NextChar(p));
        p += std::max<std::size_t>(1, plat::codepage::CharSize(p));
        // The glyph picture clipped to the canvas. A glyph of width 0 gives an empty box, so
        // nothing is drawn.
        const Rect box = Rect::FromSize(pen + g.left, top, g.width, height_).Intersect(clip);
        for (int py = box.top; py < box.bottom; ++py) {
            const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(py - top) * g.width;
            std::uint32_t* d = canvas.view.pixels + static_cast<std::ptrdiff_t>(py) * canvas.view.stride;
            for (int px = box.left; px < box.right; ++px) {
                // The column in the coverage row is the surface x minus the picture's left edge on
                // the surface.
                const int a = cov[px - (pen + g.left)];
                if (a == 0)
                    continue;
                const std::uint32_t old = d[px];
                const int r = ((old >> 16) & 0xFF) + (cr - static_cast<int>((old >> 16) & 0xFF)) * a / 255;
                const int gg = ((old >> 8) & 0xFF) + (cg - static_cast<int>((old >> 8) & 0xFF)) * a / 255;
                const int b = (old & 0xFF) + (cb - static_cast<int>(old & 0xFF)) * a / 255;
                d[px] = (old & 0xFF000000u) | Rgb(r, gg, b);
            }
        }
        pen += g.advance;
    }
}

} // namespace plat::ui
