/*
 * Builds bitmap fonts for the renderer and measures and draws text with them. The glyphs are
 * either a contiguous byte range or an explicit character list in the platform codepage. build
 * measures every glyph with a platform font, packs the glyphs in rows on a texture, shrinks that
 * texture, renders coverage into it and hands a white RGB image with the coverage as alpha to a
 * still_map_c. measure gives sizes as fractions of the viewport after setting the viewport to the
 * whole window. The draw methods align the text through place and then pass it to the renderer's
 * text drawing.
 */
#include "engine/opengl/TextureFont.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "engine/maps/Map.h"
#include "engine/render/Renderer.h"
#include "engine/texture/TextureDesc.h"
#include "image/Image.h"
#include "platform/font/Font.h"

namespace {

constexpr const char* kTextureFontModule = "Q5K";

// Text is measured and drawn in the whole window.
constexpr float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};

std::unique_ptr<plat::Font> make_font(const char* face, int height, uint32_t style)
{
    // The face name is copied into a 32-byte buffer, so a longer name is cut to 31 characters.
    char name[32] = {};
    std::snprintf(name, sizeof name, "%s", face != nullptr ? face : "");
    auto font = plat::Font::Create(name, height, (style & texture_font_c::BOLD) ? 700 : 400,
                                   (style & texture_font_c::ITALIC) != 0, (style & texture_font_c::UNDERLINE) != 0,
                                   (style & texture_font_c::STRIKEOUT) != 0);
    if (!font)
        ErrorLog::Fatal(kTextureFontModule, face, "Could not create logical font!");
    return font;
}

void style_words(char* out, std::size_t size, uint32_t style)
{
    // Each style word keeps its trailing comma, so style 3 gives "Bold, Italic, " and the font
    // name then continues with the range or "Charset".
    std::snprintf(out, size, "%s%s%s%s", (style & 1) ? "Bold, " : "", (style & 2) ? "Italic, " : "",
                  (style & 4) ? "Underline, " : "", (style & 8) ? "Strikeout, " : "");
}

} // namespace

texture_font_c::texture_font_c(const char* face, float size, uint32_t style, int32_t first, int32_t last, bool smooth,
                               renderer_c* renderer)
    : first_(first), renderer_(renderer)
{
    // When last is below first there is one glyph. Example: first 32 and last 126 give 95 glyphs;
    // first 32 and last 20 give 1.
    glyph_count_ = (last > first ? last : first) - first + 1;
    char words[64];
    style_words(words, sizeof words, style);
    std::snprintf(name_, sizeof name_, "%s %g, %s%u-%u", face ? face : "", static_cast<double>(size), words,
                  static_cast<unsigned>(first), static_cast<unsigned>(first + glyph_count_ - 1));
    build(face, size, style, smooth);
}

texture_font_c::texture_font_c(const char* face, float size, uint32_t style, const char* characters, bool smooth,
                               renderer_c* renderer)
    : renderer_(renderer)
{
    const char* list = characters != nullptr ? characters : "";
    const std::size_t bytes = std::strlen(list);
    // The list is copied, so the caller's string does not need to outlive the font.
    characters_ = std::make_unique<char[]>(bytes + 1);
    std::memcpy(characters_.get(), list, bytes + 1);
    // glyph_count_ counts codepage characters, not bytes, so a multibyte character is one glyph.
    glyph_count_ = static_cast<int32_t>(plat::codepage::CharCount(reinterpret_cast<const unsigned char*>(list)));
    char words[64];
    style_words(words, sizeof words, style);
    std::snprintf(name_, sizeof name_, "%s %g, %sCharset", face ? face : "", static_cast<double>(size), words);
    build(face, size, style, smooth);
}

// The map gives its texture reference back to the cache.
texture_font_c::~texture_font_c() = default;

void texture_font_c::build(const char* face, float size, uint32_t style, bool smooth)
{
    // The character height of `size` points on the screen's vertical resolution.
    const int height =
        static_cast<int>(static_cast<float>(plat::ScreenVerticalResolution()) * 0.1411111f * size * -0.013888889f);
    std::unique_ptr<plat::Font> font = make_font(face, height, style);
    const plat::FontMetrics metrics = font->GetMetrics();
    if (metrics.height <= 0)
        ErrorLog::Fatal(kTextureFontModule, face, "Could not get font metrics!");
    cell_height_ = metrics.height;
    line_gap_ = metrics.externalLeading;
    texture_width_ = texture_height_ = renderer_->get_max_texture_size();
    // At least one element is allocated, even for an empty list.
    glyphs_ = std::make_unique<texture_glyph_t[]>(static_cast<std::size_t>(glyph_count_ > 0 ? glyph_count_ : 1));

    // The Unicode character of each glyph.
    std::vector<char32_t> unicode(static_cast<std::size_t>(glyph_count_));
    if (characters_ == nullptr) {
        for (int32_t i = 0; i < glyph_count_; ++i)
            unicode[static_cast<std::size_t>(i)] = plat::codepage::ToUnicode(static_cast<uint8_t>(first_ + i));
    } else {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(characters_.get());
        for (int32_t i = 0; i < glyph_count_; ++i) {
            unicode[static_cast<std::size_t>(i)] = plat::codepage::ToUnicode(plat::codepage::NextChar(p));
            p += plat::codepage::CharSize(p);
        }
    }

    int32_t pen = 0, row = 0;
    bool one_row = true;
    for (int32_t i = 0; i < glyph_count_; ++i) {
        plat::AbcWidths w;
        if (!font->GetAbcWidths(unicode[static_cast<std::size_t>(i)], w))
            ErrorLog::Fatal(kTextureFontModule, face, "Could not get widths of character!");
        // A glyph that would pass the right edge of the texture starts a new row. Rows are
        // cell_height_ + 1 apart, and each glyph advances the pen by its b width plus 3.
        if (pen + (w.b - w.a) + 3 > texture_width_) {
            row += cell_height_ + 1;
            pen = 0;
            one_row = false;
        }
        if (row + cell_height_ + 1 > texture_height_)
            ErrorLog::Fatal(kTextureFontModule, face, "Out of texture!");
        glyphs_[i] = {pen + 1, row, w.a, w.b, w.c};
        pen += w.b + 3;
    }
    // The width shrinks only when every glyph fits on one row. Example: a maximum of 1024 with pen
    // 300 halves to 512 and stops, because 256 is below 300. The height shrinks the same way down
    // to the smallest power-of-two step that still holds the last row.
    if (one_row)
        while (texture_width_ / 2 >= pen && texture_width_ > 1)
            texture_width_ /= 2;
    while (texture_height_ / 2 >= row + cell_height_ + 1 && texture_height_ > 1)
        texture_height_ /= 2;

    // Smoothing renders at double height into a double-size bitmap and scales it down bilinearly.
    // Glyph positions come from the single-size layout, times 2.
    const int scale = smooth ? 2 : 1;
    if (scale == 2)
        font = make_font(face, height * 2, style);
    const int32_t bw = texture_width_ * scale, bh = texture_height_ * scale;
    image_c coverage(bw, bh, IMAGE_FORMAT_GREY);
    if (!coverage.is_valid())
        ErrorLog::Fatal(kTextureFontModule, face, "Could not create compatible bitmap!");
    coverage.fill(0);
    for (int32_t i = 0; i < glyph_count_; ++i) {
        const texture_glyph_t& g = glyphs_[i];
        // The glyph's origin is drawn at g.x - g.a, offset by its a width.
        font->DrawGlyph(unicode[static_cast<std::size_t>(i)], coverage.pixels, bw, bh, bw, (g.x - g.a) * scale,
                        g.y * scale);
    }
    if (scale == 2)
        coverage.BilinearScale(texture_width_, texture_height_);

    // White colour, the coverage as alpha.
    image_c colour(texture_width_, texture_height_, IMAGE_FORMAT_RGB);
    colour.fill(0xFFFFFF);
    image_c alpha(texture_width_, texture_height_, IMAGE_FORMAT_GREY);
    // Each row copies texture_width_ one-byte grey texels from the coverage image, whose rows
    // match after the down-scale.
    for (int32_t y = 0; y < texture_height_; ++y)
        std::memcpy(alpha.row(y), coverage.row(y), static_cast<std::size_t>(texture_width_));

    const texture_desc_c request(nullptr, &colour, name_, &alpha, false, false, false, false, true);
    // The texture lives as long as map_ does.
    map_ = std::make_unique<still_map_c>(renderer_, request);
}

const texture_glyph_t* texture_font_c::find_glyph(uint32_t character) const
{
    if (characters_ == nullptr) {
        // In range mode, characters above 0xFF have no glyph. Otherwise the index is relative to
        // first_.
        const int32_t index = static_cast<int32_t>(character & 0xFF) - first_;
        if (character > 0xFF || index < 0 || index >= glyph_count_)
            return nullptr;
        return &glyphs_[index];
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(characters_.get());
    // The scan is linear, and for a character listed twice the first glyph wins.
    for (int32_t i = 0; i < glyph_count_ && *p != 0; ++i) {
        if (plat::codepage::NextChar(p) == character)
            return &glyphs_[i];
        p += plat::codepage::CharSize(p);
    }
    return nullptr;
}

void texture_font_c::measure(float& width, float& height, const char* text, bool multibyte) const
{
    // The viewport is set to the whole window first, so the pixel sizes below are divided by the
    // window's size.
    renderer_->set_viewport_normalised(kWhole);
    width = height = 0.0f;
    if (text == nullptr || *text == '\0')
        return;
    int32_t widest = 0, line = 0, total = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t length = 0;; p += length) {
        const uint32_t ch = next_char(p, multibyte, length);
        // next_char reports length 0 at the end of the text.
        if (length == 0)
            break;
        if (ch == '\n') {
            if (line > widest)
                widest = line;
            line = 0;
            total += cell_height_ + line_gap_;
            continue;
        }
        // A character without a glyph adds nothing to the width.
        if (const texture_glyph_t* g = find_glyph(ch))
            line += g->a + g->b + g->c;
    }
    if (line > widest)
        widest = line;
    // The last line counts even without a closing newline, so a text ending in "\n" counts one
    // more line. Example: with cell 16, gap 2 and viewport height 480, two lines give 36/480 =
    // 0.075.
    total += cell_height_ + line_gap_;
    const int32_t vw = renderer_->get_viewport()[2], vh = renderer_->get_viewport()[3];
    // A zero viewport size gives 0 rather than a division by zero.
    width = vw != 0 ? static_cast<float>(widest) / static_cast<float>(vw) : 0.0f;
    height = vh != 0 ? static_cast<float>(total) / static_cast<float>(vh) : 0.0f;
}

void texture_font_c::measure_text(float& width, float& height, const char* text) const
{
    measure(width, height, text, false);
}
void texture_font_c::measure_text_mb(float& width, float& height, const char* text) const
{
    measure(width, height, text, true);
}
float texture_font_c::text_width(const char* text) const
{
    float w, h;
    measure(w, h, text, false);
    return w;
}
float texture_font_c::text_width_mb(const char* text) const
{
    float w, h;
    measure(w, h, text, true);
    return w;
}

float texture_font_c::line_height() const
{
    const int32_t vh = renderer_->get_viewport()[3];
    // line_height uses whatever viewport is current and does not switch to the whole window.
    return vh != 0 ? static_cast<float>(cell_height_ + line_gap_) / static_cast<float>(vh) : 0.0f;
}

bool texture_font_c::place(float& x, float& y, const char* text, bool multibyte, uint32_t flags) const
{
    if (text == nullptr || *text == '\0')
        return false;
    // Flag bit 1 aligns the text's right edge on x, and bit 2 its bottom edge on y. The viewport
    // is set again afterwards, because measure runs only when there are flags.
    if (flags != 0) {
        float w, h;
        measure(w, h, text, multibyte);
        if (flags & 1)
            x -= w;
        if (flags & 2)
            y -= h;
    }
    renderer_->set_viewport_normalised(kWhole);
    return true;
}

void texture_font_c::draw_text(float x, float y, const char* text, const float* colour, float transparency,
                               bool additive, uint32_t flags) const
{
    if (place(x, y, text, false, flags))
        renderer_->draw_text_f(const_cast<texture_font_c*>(this), x, y, text, colour, transparency, additive);
}

void texture_font_c::draw_text_mb(float x, float y, const char* text, const float* colour, float transparency,
                                  bool additive, uint32_t flags) const
{
    if (place(x, y, text, true, flags))
        renderer_->draw_text_mb_f(const_cast<texture_font_c*>(this), x, y, text, colour, transparency, additive);
}

void texture_font_c::draw_text_mb_i(float x, float y, const char* text, const float* colours,
                                    const float* transparencies, bool additive, uint32_t flags) const
{
    // This variant passes per-character colour and transparency arrays instead of a single colour
    // and transparency.
    if (place(x, y, text, true, flags))
        renderer_->draw_text_mb(const_cast<texture_font_c*>(this), x, y, text, colours, transparencies, additive);
}
