#pragma once
// texture_font_c: a font rasterised into one texture of row-packed glyphs, measured and drawn through
// the renderer. Range fonts hold the single-byte characters first..last; list fonts the characters of
// a multibyte string. Characters are the game's code page, mapped to Unicode for the rasteriser. The
// picture becomes a texture through the texture cache (white colour, coverage as alpha), so two fonts
// of the same description share one texture.

#include <cstdint>
#include <memory>

#include "platform/codepage/CodePage.h"

class map_c;
class renderer_c;

// Glyph of the texture: x, y of its black box in the texture (y from the top) and its A, B, C widths.
struct texture_glyph_t {
    int32_t x = 0;
    int32_t y = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

// One quad of a drawn text, in pixels of the viewport (y downwards) and texture coordinates.
struct text_quad_t {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

class texture_font_c {
public:
    enum style_e : uint32_t { BOLD = 0x1, ITALIC = 0x2, UNDERLINE = 0x4, STRIKEOUT = 0x8 };

    // A range font of the characters first..max(first, last).
    texture_font_c(const char* face, float size, uint32_t style, int32_t first, int32_t last, bool smooth,
                   renderer_c* renderer);
    // A list font of the characters of a multibyte string.
    texture_font_c(const char* face, float size, uint32_t style, const char* characters, bool smooth,
                   renderer_c* renderer);
    ~texture_font_c();
    texture_font_c(const texture_font_c&) = delete;
    texture_font_c& operator=(const texture_font_c&) = delete;

    static texture_font_c* create(const char* face, float size, uint32_t style, int32_t first, int32_t last,
                                  bool smooth, renderer_c* renderer)
    {
        return new texture_font_c(face, size, style, first, last, smooth, renderer);
    }
    static texture_font_c* create_with_charset(const char* face, float size, uint32_t style, const char* characters,
                                               bool smooth, renderer_c* renderer)
    {
        return new texture_font_c(face, size, style, characters, smooth, renderer);
    }

    // The glyph of a character code (a byte, or a multibyte character's code), or null.
    const texture_glyph_t* find_glyph(uint32_t character) const;

    // Width and height in normalised units (the viewport is first set to the whole screen).
    void measure_text(float& width, float& height, const char* text) const;
    void measure_text_mb(float& width, float& height, const char* text) const;
    float text_width(const char* text) const;
    float text_width_mb(const char* text) const;
    float line_height() const;

    // Draws through the renderer; flags bit 0 moves x left by the width, bit 1 y up by the height.
    void draw_text(float x, float y, const char* text, const float* colour, float transparency, bool additive,
                   uint32_t flags) const;
    void draw_text_mb(float x, float y, const char* text, const float* colour, float transparency, bool additive,
                      uint32_t flags) const;
    void draw_text_mb_i(float x, float y, const char* text, const float* colours, const float* transparencies,
                        bool additive, uint32_t flags) const;

    // The quads of a text at pixel position (x, y) of the viewport. `sink(quad, colour, alpha)` is called
    // for each glyph with ink; colour and alpha are the character's (white and 1 without arrays).
    template <class Sink>
    void layout(int32_t x, int32_t y, const char* text, bool multibyte, const float* colours,
                const float* transparencies, Sink&& sink) const;

    map_c* get_map() const { return map_.get(); }
    int32_t get_texture_width() const { return texture_width_; }
    int32_t get_texture_height() const { return texture_height_; }
    int32_t get_cell_height() const { return cell_height_; }
    int32_t get_line_gap() const { return line_gap_; }
    int32_t get_glyph_count() const { return glyph_count_; }
    const char* get_name() const { return name_; }
    // The renderer the font measures and draws through.
    renderer_c* get_renderer() const { return renderer_; }

private:
    void build(const char* face, float size, uint32_t style, bool smooth);
    void measure(float& width, float& height, const char* text, bool multibyte) const;
    // Before drawing: false for no text; otherwise moves (x, y) left by the width (flag 1) and up by
    // the height (flag 2) and selects the whole viewport.
    bool place(float& x, float& y, const char* text, bool multibyte, uint32_t flags) const;
    // The code of the character at `p` and its length in bytes (0 at the end).
    static uint32_t next_char(const unsigned char* p, bool multibyte, std::size_t& length);

    std::unique_ptr<map_c> map_;
    int32_t texture_width_ = 0;
    int32_t texture_height_ = 0;
    int32_t cell_height_ = 0;
    int32_t line_gap_ = 0;
    int32_t first_ = 0;
    std::unique_ptr<char[]> characters_; // list font
    int32_t glyph_count_ = 0;
    std::unique_ptr<texture_glyph_t[]> glyphs_;
    renderer_c* renderer_;
    char name_[128] = {};
};

inline uint32_t texture_font_c::next_char(const unsigned char* p, bool multibyte, std::size_t& length)
{
    if (*p == 0) {
        length = 0;
        return 0;
    }
    if (!multibyte) {
        length = 1;
        return *p;
    }
    length = plat::codepage::CharSize(p);
    return plat::codepage::NextChar(p);
}

template <class Sink>
void texture_font_c::layout(int32_t x, int32_t y, const char* text, bool multibyte, const float* colours,
                            const float* transparencies, Sink&& sink) const
{
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
    if (text == nullptr)
        return;
    const float tw = static_cast<float>(texture_width_);
    const float th = static_cast<float>(texture_height_);
    int32_t pen = x;
    int32_t row = y + line_gap_ / 2;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t length = 0;; p += length) {
        const uint32_t ch = next_char(p, multibyte, length);
        if (length == 0)
            break;
        const float* colour = colours != nullptr ? colours : kWhite;
        const float alpha = transparencies != nullptr ? 1.0f - *transparencies : 1.0f;
        if (colours != nullptr)
            colours += 3;
        if (transparencies != nullptr)
            ++transparencies;
        if (ch == '\n') {
            pen = x;
            row += cell_height_ + line_gap_;
            continue;
        }
        const texture_glyph_t* g = find_glyph(ch);
        if (g == nullptr)
            continue;
        if (g->b > 0) {
            text_quad_t q;
            q.x0 = static_cast<float>(pen + g->a - 1);
            q.y0 = static_cast<float>(row);
            q.x1 = static_cast<float>(pen + g->a + g->b + 2);
            q.y1 = static_cast<float>(row + cell_height_ + 1);
            q.s0 = static_cast<float>(g->x - 1) / tw;
            q.t0 = static_cast<float>(g->y) / th;
            q.s1 = static_cast<float>(g->x + g->b + 2) / tw;
            q.t1 = static_cast<float>(g->y + cell_height_ + 1) / th;
            sink(q, colour, alpha);
        }
        pen += g->a + g->b + g->c;
    }
}
