/*
 * Finds a font file for a face name and style through fontconfig, loads it into FreeType at a
 * pixel size, and measures and draws single glyphs from it as 8-bit coverage. Create matches the
 * file, sizes the face and passes it to FtFont, which owns the face and frees it when destroyed.
 * Every measuring or drawing call first renders the glyph into the face's one glyph slot through
 * Render, then reads its results from that slot, so each call replaces the glyph of the call
 * before. The FreeType library, fontconfig configuration and match cache are process-wide statics
 * made on first use.
 */
#include "platform/font/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace plat {
namespace {

FT_Library Library()
{
    // Made once, on the first call; if FreeType fails to start, the null stays for the process and
    // every Create answers null.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

// The fontconfig configuration with its font list: loading it reads every config file and scans the
// font cache, so it is done once for the process, not for each face looked up.
FcConfig* FontConfig()
{
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

// Finds the file of a face by name through fontconfig (desktop names map to the installed families).
std::string MatchFace(const char* face, bool bold, bool italic)
{
    static std::map<std::string, std::string> cache;
    // The key joins name and style: "Arial" bold upright gives "Arial|b". A null and an empty name
    // share the key "|", and both are matched as "sans-serif".
    std::string key = std::string(face ? face : "") + (bold ? "|b" : "|") + (italic ? "i" : "");
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    std::string path;
    FcConfig* config = FontConfig();
    if (config == nullptr)
        return path;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face && *face ? face : "sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Substitution fills in the pattern's defaults, so FcFontMatch picks the nearest installed
    // font and an unknown name still usually finds a file.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    // A failed match is cached as an empty path too, so that name is not looked up again.
    cache[key] = path;
    return path;
}

// Rounds a 26.6 fixed-point value up to whole pixels: 64 gives 1, 65 gives 2.
int CeilPixels(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }

class FtFont final : public Font {
public:
    FtFont(FT_Face face, std::string path, bool emboldened, bool slanted, bool underline, bool strikeout)
        : face_(face), path_(std::move(path)), embolden_(emboldened), slant_(slanted), underline_(underline),
          strikeout_(strikeout)
    {
        const FT_Size_Metrics& m = face_->size->metrics;
        metrics_.ascent = CeilPixels(m.ascender);
        // FreeType's descender is negative below the baseline, so it is negated to give a positive
        // descent.
        metrics_.descent = CeilPixels(-m.descender);
        metrics_.height = metrics_.ascent + metrics_.descent;
        // The font's line spacing beyond ascent plus descent, never below 0.
        metrics_.externalLeading = std::max(0, CeilPixels(m.height) - metrics_.height);
    }
    ~FtFont() override { FT_Done_Face(face_); }

    FontMetrics GetMetrics() const override { return metrics_; }

    bool GetAbcWidths(std::uint32_t codepoint, AbcWidths& widths) const override
    {
        if (!Render(codepoint))
            return false;
        const FT_GlyphSlot slot = face_->glyph;
        // Rounds the 26.6 advance to the nearest pixel: 600 (9.375 pixels) gives 9.
        const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        widths.a = slot->bitmap_left;
        widths.b = static_cast<int>(slot->bitmap.width);
        // C is whatever keeps A + B + C equal to the advance: advance 9, left bearing 1 and width
        // 6 give C = 2.
        widths.c = advance - widths.a - widths.b;
        if (widths.b == 0) {
            // A glyph without ink (a space) is all advance, as the desktop reports it.
            widths.a = 0;
            widths.c = 0;
            widths.b = std::max(advance, 0);
        }
        return true;
    }

    void DrawGlyph(std::uint32_t codepoint, std::uint8_t* pixels, int width, int height, int pitch, int x,
                   int y) const override
    {
        if (pixels == nullptr || !Render(codepoint))
            return;
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int left = x + slot->bitmap_left;
        // The baseline is ascent rows below the cell top, and bitmap_top counts up from it: y 0,
        // ascent 12 and bitmap_top 10 put the first row at 2.
        const int top = y + metrics_.ascent - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int py = top + static_cast<int>(row);
            if (py < 0 || py >= height)
                continue;
            const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int px = left + static_cast<int>(col);
                if (px < 0 || px >= width)
                    continue;
                std::uint8_t& dst = pixels[static_cast<std::ptrdiff_t>(py) * pitch + px];
                // The maximum, not a sum, keeps overlapping glyphs from brightening each other.
                dst = std::max<std::uint8_t>(dst, src[col]);
            }
        }
        // Underline and strikeout run along the whole advance of the character.
        const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        auto line = [&](int rowY, int thickness) {
            for (int t = 0; t < thickness; ++t) {
                const int py = rowY + t;
                if (py < 0 || py >= height)
                    continue;
                for (int px = std::max(x, 0); px < std::min(x + advance, width); ++px)
                    pixels[static_cast<std::ptrdiff_t>(py) * pitch + px] = 255;
            }
        };
        // One row per 16 pixels of cell height, at least one: height 20 gives 1 row, 40 gives 2.
        const int thickness = std::max(1, metrics_.height / 16);
        if (underline_)
            line(y + metrics_.ascent + std::max(1, metrics_.descent / 3), thickness);
        if (strikeout_)
            line(y + metrics_.ascent - metrics_.ascent / 3, thickness);
    }

    std::string GetFilePath() const override { return path_; }

private:
    bool Render(std::uint32_t codepoint) const
    {
        const FT_UInt index = FT_Get_Char_Index(face_, codepoint);
        // Index 0 is the missing-glyph box; only code point 0 may map to it, so every other
        // unmapped character is refused.
        if (index == 0 && codepoint != 0)
            return false;
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0)
            return false;
        // Emboldening and slanting work on the outline, so they must come before the glyph is
        // rendered.
        if (embolden_)
            FT_GlyphSlot_Embolden(face_->glyph);
        if (slant_)
            FT_GlyphSlot_Oblique(face_->glyph);
        return FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0;
    }

    FT_Face face_;
    std::string path_;
    bool embolden_;
    bool slant_;
    bool underline_;
    bool strikeout_;
    FontMetrics metrics_;
};

} // namespace

std::unique_ptr<Font> Font::Create(const char* face, int height, int weight, bool italic, bool underline,
                                   bool strikeout)
{
    FT_Library library = Library();
    if (library == nullptr)
        return nullptr;
    const bool bold = weight >= 700;
    const std::string path = MatchFace(face, bold, italic);
    if (path.empty())
        return nullptr;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &ftFace) != 0)
        return nullptr;
    // Sizes are set by scaling outlines, so a face of bitmaps only is refused.
    if (!FT_IS_SCALABLE(ftFace)) {
        FT_Done_Face(ftFace);
        return nullptr;
    }
    // 0 asks for the default size; negative is the em height, positive the cell height.
    int pixels = height == 0 ? 16 : std::abs(height);
    if (height > 0) {
        // Scales the cell height down to the em: with 1000 units to the em, ascender 900 and
        // descender -300, height 20 gives 20 * 1000 / 1200, rounded to 17 pixels.
        const double cellUnits = static_cast<double>(ftFace->ascender - ftFace->descender);
        if (cellUnits > 0)
            pixels = std::max(1, static_cast<int>(std::lround(height * ftFace->units_per_EM / cellUnits)));
    }
    // The size is capped at 4096 pixels before FreeType is asked for it.
    if (FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(std::min(pixels, 4096))) != 0) {
        FT_Done_Face(ftFace);
        return nullptr;
    }
    // Synthesize the style the matched file lacks.
    const bool fileBold = (ftFace->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const bool fileItalic = (ftFace->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    return std::make_unique<FtFont>(ftFace, path, bold && !fileBold, italic && !fileItalic, underline, strikeout);
}

namespace {
int g_screenHeight = 768; // until the display is known; keeps sizes stable headless
}

int ScreenVerticalResolution() { return g_screenHeight; }

void SetScreenVerticalResolution(int pixels)
{
    // Zero and negative heights are ignored, so the height in use stays positive.
    if (pixels > 0)
        g_screenHeight = pixels;
}

} // namespace plat
