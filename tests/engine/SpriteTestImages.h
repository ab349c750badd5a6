#pragma once
// Small PNG pictures made in memory for the tests of sprites, flares and animated sprites.

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brktest {

inline void SpritePngAppend(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A w x h picture of one colour: RGB, or RGBA when alpha is 0..255.
inline std::string MakeSolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b, int alpha = -1)
{
    const int channels = alpha < 0 ? 3 : 4;
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return out;
    }
    png_set_write_fn(png, &out, SpritePngAppend, nullptr);
    png_set_IHDR(png, info, w, h, 8, channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<std::size_t>(w * channels));
    for (int x = 0; x < w; ++x) {
        uint8_t* px = &row[static_cast<std::size_t>(x * channels)];
        px[0] = r;
        px[1] = g;
        px[2] = b;
        if (channels == 4)
            px[3] = static_cast<uint8_t>(alpha);
    }
    for (int y = 0; y < h; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace brktest
