/*
 * Turns an image_c into PNG bytes in memory with libpng, and can write those bytes to a file.
 * image_encode_png checks the image, picks the PNG colour type from its format and points one row
 * pointer at each of the image's rows. encode then runs libpng between setjmp and longjmp, and
 * image_save_png passes the finished bytes to the top write provider.
 */
#include "image/ImageWriter.h"

#include <csetjmp>
#include <cstdint>
#include <vector>

#include <png.h>

#include "base/filesystem/FileProvider.h"
#include "image/Image.h"

namespace {

// libpng's write callback: each block of encoded bytes is appended to the string that encode set
// as the io pointer.
void append_png_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

// Writing into memory from a valid image cannot fail but for memory: libpng's error only jumps out.
[[noreturn]] void png_write_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_write_warning(png_structp, png_const_charp) {}

// Runs the library between setjmp and longjmp: the rows are prepared by the caller, no object with a
// destructor lives in this frame.
bool encode(const image_c& image, int colour_type, bool blue_first, png_bytep* rows, std::string& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_write_error, png_write_warning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error lands here and leaves partial output in `out`, which image_encode_png then
    // clears.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_png_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Blue-first rows are swapped as libpng writes them, so the file holds them red first, as PNG
    // requires.
    if (blue_first)
        png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool image_encode_png(const image_c& image, std::string& out)
{
    // Emptied first, so every failed call leaves `out` empty.
    out.clear();
    if (!image.is_valid())
        return false;
    int colour_type = PNG_COLOR_TYPE_RGB;
    switch (image.format) {
    case IMAGE_FORMAT_GREY: colour_type = PNG_COLOR_TYPE_GRAY; break;
    case IMAGE_FORMAT_RGB:
    case IMAGE_FORMAT_BGR: colour_type = PNG_COLOR_TYPE_RGB; break;
    case IMAGE_FORMAT_RGBA:
    case IMAGE_FORMAT_BGRA: colour_type = PNG_COLOR_TYPE_RGB_ALPHA; break;
    default: return false;
    }
    const bool blue_first = image.format == IMAGE_FORMAT_BGR || image.format == IMAGE_FORMAT_BGRA;
    // The pointers go through row(), which steps over any row gap, so a view is encoded from its
    // parent's buffer without copying.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.row(y));
    if (!encode(image, colour_type, blue_first, rows.data(), out)) {
        out.clear();
        return false;
    }
    return true;
}

bool image_save_png(const image_c& image, const char* name)
{
    std::string bytes;
    if (!image_encode_png(image, bytes))
        return false;
    CFileWriteProvider::Top()->Write(name, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return true;
}
