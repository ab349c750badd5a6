#pragma once
// The image file loaders behind image_c::load: PNG through libpng, everything else through libjpeg.
// Each asks its library for the transformations that bring the picture near the requested format code
// (0 keeps the file's own layout) and sets the image's code from what the library delivers.
//
// Every failure is a fatal error of module "IMAGE" with the file's name as location. Errors inside the
// libraries leave their frames through longjmp first and are reported afterwards, so a fatal report
// that throws (tests, fuzz harnesses) never crosses C frames, and the image is left empty.

#include <cstddef>
#include <cstdint>

class CMemoryFile;
class image_c;

// A whole file in memory as the loaders see it: its name (for messages) and its bytes.
struct image_file_t {
    const char* name = "";
    const uint8_t* data = nullptr;
    std::size_t size = 0;
};

image_file_t image_file_of(const CMemoryFile& file);

// Decides PNG or JPEG and loads into the empty `image`.
void image_load(image_c& image, const image_file_t& file, uint32_t requested_format);

// True when the first min(size, 8) bytes are the PNG signature's; an empty file counts as PNG (it then
// fails as one with "Unexpected end of file!").
bool image_is_png(const image_file_t& file);
void image_load_png(image_c& image, const image_file_t& file, uint32_t requested_format);
void image_load_jpeg(image_c& image, const image_file_t& file, uint32_t requested_format);

// The largest picture the loaders accept: at most `image_max_side` pixels a side and `image_max_pixels`
// pixels in all. A file whose declared size is beyond either is the fatal "Out of memory!" before the
// decoder allocates anything for its pixels. The defaults (16384 a side, 64 Mpixels) hold for the
// program; tests and fuzz harnesses may set other caps.
constexpr uint32_t kImageDefaultMaxSide = 16384;
constexpr std::size_t kImageDefaultMaxPixels = std::size_t{64} << 20;
void image_set_max_pixels(std::size_t max_pixels);
std::size_t image_max_pixels();
void image_set_max_side(uint32_t max_side);
uint32_t image_max_side();
// The most libpng may allocate for one chunk (text, profiles and the like).
constexpr std::size_t kImagePngChunkMax = std::size_t{8} << 20;
