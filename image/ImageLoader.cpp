#include "image/ImageLoader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <cstdlib>
#include <cstring>
#include <limits>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "image/Image.h"

// The library calls below run between setjmp and longjmp: no object with a destructor lives in those
// frames, and every local changed after setjmp and read after the jump is volatile. A failure makes
// the decoder answer its message; the fatal report is raised by the caller, outside the C frames,
// after everything the decoder took has been given back.

namespace {

constexpr const char* kModule = "IMAGE";
constexpr const char* kUnexpectedEnd = "Unexpected end of file!";
constexpr const char* kOutOfMemory = "Out of memory!";
constexpr const char* kUnsupportedDepth = "Unsupported color depth!";
constexpr std::size_t kPngSignatureSize = 8;

std::size_t g_max_pixels = kImageDefaultMaxPixels;
uint32_t g_max_side = kImageDefaultMaxSide;

bool too_large(uint32_t width, uint32_t height)
{
    return static_cast<uint64_t>(width) * height > g_max_pixels || width > g_max_side || height > g_max_side ||
           width > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
           height > static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
}

uint32_t big_endian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The size a PNG declares in its header chunk, which must come first: checked before libpng sees the
// file, so an oversized picture is refused before anything is decoded.
bool png_declares_too_large(const image_file_t& file)
{
    constexpr std::size_t kHeaderEnd = kPngSignatureSize + 8 + 8; // length, "IHDR", width, height
    if (file.size < kHeaderEnd || std::memcmp(file.data + kPngSignatureSize + 4, "IHDR", 4) != 0)
        return false;
    return too_large(big_endian32(file.data + kPngSignatureSize + 8), big_endian32(file.data + kPngSignatureSize + 12));
}

// Gives the decoded pixels to the (empty) image.
void fill_image(image_c& image, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t format)
{
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.row_gap = 0;
    image.format = format;
    image.pixels = pixels;
}

// ---- PNG --------------------------------------------------------------------------------------------

// libpng's input pointer: the data not read yet.
struct png_source_t {
    const uint8_t* data;
    std::size_t left;
};

// libpng's error pointer: the file's name for warnings, and room for the message of an error.
struct png_context_t {
    const char* name;
    char message[256];
};

void png_read_callback(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<png_source_t*>(png_get_io_ptr(png));
    if (length > source->left)
        png_error(png, kUnexpectedEnd);
    std::memcpy(out, source->data, length);
    source->data += length;
    source->left -= length;
}

[[noreturn]] void png_error_callback(png_structp png, png_const_charp message)
{
    auto* context = static_cast<png_context_t*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void png_warning_callback(png_structp png, png_const_charp message)
{
    auto* context = static_cast<png_context_t*>(png_get_error_ptr(png));
    ErrorLog::Warn(kModule, context->name, message);
}

// libpng's allocations. Its chunk limit only warns about a chunk declared larger than the limit and
// then allocates (and clears) the declared size anyway, so a few bytes of file could make it take
// gigabytes: no single allocation of the library may exceed the chunk limit. Rows, zlib state and
// palettes stay far below it; an ancillary chunk refused here is skipped with a warning.
png_voidp png_bounded_malloc(png_structp, png_alloc_size_t size)
{
    return size > kImagePngChunkMax ? nullptr : std::malloc(size);
}

void png_free_callback(png_structp, png_voidp pointer) { std::free(pointer); }

// Asks libpng for the transformations that bring the file near the requested code; answers whether
// the result is blue first.
bool request_png_transforms(png_structp png, int colour_type, int bit_depth, uint32_t request)
{
    bool blue_first = false;
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY:
        if (bit_depth < 8)
            png_set_expand(png);
        if (request >= 2 && request <= 5)
            png_set_gray_to_rgb(png);
        if (request == 4 || request == 5)
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        blue_first = request == 3 || request == 5; // grey has no channel order to swap
        break;
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_RGB:
        if (colour_type == PNG_COLOR_TYPE_PALETTE)
            png_set_expand(png);
        if (request == 3 || request == 5) {
            png_set_bgr(png);
            blue_first = true;
        }
        if (request == 4 || request == 5)
            png_set_filler(png, 0, PNG_FILLER_AFTER);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        if (request > 5)
            request = 4;
        if (request >= 1 && request <= 3)
            png_set_strip_alpha(png);
        if (request != 1)
            png_set_gray_to_rgb(png);
        blue_first = request == 3 || request == 5;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (request == 2 || request == 3)
            png_set_strip_alpha(png);
        if (request == 3 || request == 5) {
            png_set_bgr(png);
            blue_first = true;
        }
        break;
    default: break;
    }
    return blue_first;
}

// Decodes the PNG into the image; answers null, or the message of the failure.
const char* decode_png(image_c& image, const image_file_t& file, uint32_t request, png_context_t& context)
{
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &context, png_error_callback,
                                               png_warning_callback, nullptr, png_bounded_malloc, png_free_callback);
    if (png == nullptr)
        return kOutOfMemory;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return kOutOfMemory;
    }

    png_source_t source{file.data, file.size};
    uint8_t* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    const char* volatile failure = nullptr;

    if (setjmp(png_jmpbuf(png)) != 0) {
        delete[] rows;
        delete[] pixels;
        png_destroy_read_struct(&png, &info, nullptr);
        return failure != nullptr ? failure : context.message;
    }

    png_set_read_fn(png, &source, png_read_callback);
    // libpng's own checks of the same limits, and a bound on what one chunk may make it allocate.
    png_set_user_limits(png, std::min<uint32_t>(g_max_side, PNG_UINT_31_MAX),
                        std::min<uint32_t>(g_max_side, PNG_UINT_31_MAX));
    png_set_chunk_malloc_max(png, kImagePngChunkMax);
    png_read_info(png, info);

    const int bit_depth = png_get_bit_depth(png, info);
    const bool blue_first = request_png_transforms(png, png_get_color_type(png, info), bit_depth, request);
    if (bit_depth == 16)
        png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    uint32_t format = IMAGE_FORMAT_NONE;
    if (png_get_bit_depth(png, info) == 8) {
        if (channels == 1)
            format = IMAGE_FORMAT_GREY;
        if (channels == 3)
            format = blue_first ? IMAGE_FORMAT_BGR : IMAGE_FORMAT_RGB;
        if (channels == 4)
            format = blue_first ? IMAGE_FORMAT_BGRA : IMAGE_FORMAT_RGBA;
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width) * image_c::bytes_per_pixel(format);
    if (format == IMAGE_FORMAT_NONE || png_get_rowbytes(png, info) != row_bytes) {
        failure = kUnsupportedDepth;
        png_longjmp(png, 1);
    }
    if (too_large(width, height)) {
        failure = kOutOfMemory;
        png_longjmp(png, 1);
    }

    pixels = new (std::nothrow) uint8_t[row_bytes * height];
    rows = new (std::nothrow) png_bytep[height];
    if (pixels == nullptr || rows == nullptr) {
        failure = kOutOfMemory;
        png_longjmp(png, 1);
    }
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels + row_bytes * y;
    png_read_image(png, rows);
    delete[] rows;
    rows = nullptr;
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    fill_image(image, pixels, width, height, format);
    return nullptr;
}

// ---- JPEG -------------------------------------------------------------------------------------------

// The standard error manager, with the jump out of the library and the file's message.
struct jpeg_error_t {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX]; // at most 200 characters
};

[[noreturn]] void jpeg_error_exit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<jpeg_error_t*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

void jpeg_source_nothing(j_decompress_ptr) {}

// The whole file is in the buffer from the start: a request for more is the end of the data.
boolean jpeg_fill_input_buffer(j_decompress_ptr cinfo)
{
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

void jpeg_skip_input_data(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = cinfo->src;
    const std::size_t skip = std::min(static_cast<std::size_t>(count), source->bytes_in_buffer);
    source->next_input_byte += skip;
    source->bytes_in_buffer -= skip;
}

void install_memory_source(j_decompress_ptr cinfo, const image_file_t& file)
{
    if (cinfo->src == nullptr)
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    jpeg_source_mgr* source = cinfo->src;
    source->init_source = jpeg_source_nothing;
    source->fill_input_buffer = jpeg_fill_input_buffer;
    source->skip_input_data = jpeg_skip_input_data;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = jpeg_source_nothing;
    source->next_input_byte = file.data;
    source->bytes_in_buffer = file.size;
}

// Decodes the JPEG into the image; answers null, or the message of the failure (kept in `error`).
const char* decode_jpeg(image_c& image, const image_file_t& file, uint32_t request, jpeg_decompress_struct& cinfo,
                        jpeg_error_t& error)
{
    cinfo.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpeg_error_exit;
    uint8_t* volatile pixels = nullptr;
    const char* volatile failure = nullptr;

    if (setjmp(error.jump) != 0) {
        delete[] pixels;
        jpeg_destroy_decompress(&cinfo);
        return failure != nullptr ? failure : error.message;
    }

    jpeg_create_decompress(&cinfo);
    install_memory_source(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // The decoder may hold the whole picture's coefficients: refuse oversized pictures before that.
    if (too_large(cinfo.image_width, cinfo.image_height)) {
        failure = kOutOfMemory;
        std::longjmp(error.jump, 1);
    }

    if (cinfo.out_color_space == JCS_GRAYSCALE && request != 0 && request != 1)
        cinfo.out_color_space = JCS_RGB;
    else if (cinfo.out_color_space == JCS_RGB && request == 1)
        cinfo.out_color_space = JCS_GRAYSCALE;

    jpeg_start_decompress(&cinfo);
    const uint32_t width = cinfo.output_width;
    const uint32_t height = cinfo.output_height;
    const int components = cinfo.output_components;
    const uint32_t format = components == 1   ? IMAGE_FORMAT_GREY
                            : components == 3 ? IMAGE_FORMAT_RGB
                                              : IMAGE_FORMAT_NONE;
    if (format == IMAGE_FORMAT_NONE) {
        failure = kUnsupportedDepth;
        std::longjmp(error.jump, 1);
    }
    if (too_large(width, height)) {
        failure = kOutOfMemory;
        std::longjmp(error.jump, 1);
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    JSAMPARRAY sample_row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                       static_cast<JDIMENSION>(row_bytes), 1);
    pixels = new (std::nothrow) uint8_t[row_bytes * height];
    if (pixels == nullptr) {
        failure = kOutOfMemory;
        std::longjmp(error.jump, 1);
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION row = cinfo.output_scanline;
        // Our source never suspends; a call that reads nothing would only loop for ever.
        if (jpeg_read_scanlines(&cinfo, sample_row, 1) != 1)
            ERREXIT(&cinfo, JERR_INPUT_EOF);
        std::memcpy(pixels + row_bytes * row, sample_row[0], row_bytes);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    fill_image(image, pixels, width, height, format);
    return nullptr;
}

void prepare_empty(image_c& image)
{
    // Loading fills an empty image; one that still holds pixels gives them up rather than leak them.
    delete[] image.pixels;
    image.pixels = nullptr;
    image.width = image.height = image.row_gap = 0;
    image.format = IMAGE_FORMAT_NONE;
}

} // namespace

void image_set_max_pixels(std::size_t max_pixels) { g_max_pixels = max_pixels; }
std::size_t image_max_pixels() { return g_max_pixels; }
void image_set_max_side(uint32_t max_side) { g_max_side = max_side; }
uint32_t image_max_side() { return g_max_side; }

image_file_t image_file_of(const CMemoryFile& file)
{
    return image_file_t{file.GetName().c_str(), file.GetData(), file.GetSize()};
}

bool image_is_png(const image_file_t& file)
{
    const std::size_t n = std::min(file.size, kPngSignatureSize);
    // No bytes compare equal: an empty file takes the PNG path and ends there as a short PNG.
    if (n == 0)
        return true;
    return png_sig_cmp(file.data, 0, n) == 0;
}

void image_load_png(image_c& image, const image_file_t& file, uint32_t request)
{
    prepare_empty(image);
    png_context_t context{file.name, {0}};
    const char* failure = png_declares_too_large(file) ? kOutOfMemory : decode_png(image, file, request, context);
    if (failure != nullptr)
        ErrorLog::Fatal(kModule, file.name, failure);
}

void image_load_jpeg(image_c& image, const image_file_t& file, uint32_t request)
{
    prepare_empty(image);
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    jpeg_error_t error;
    const char* failure = decode_jpeg(image, file, request, cinfo, error);
    if (failure != nullptr)
        ErrorLog::Fatal(kModule, file.name, failure);
}

void image_load(image_c& image, const image_file_t& file, uint32_t request)
{
    if (image_is_png(file))
        image_load_png(image, file, request);
    else
        image_load_jpeg(image, file, request);
}

// ---- the members of image_c that read files ---------------------------------------------------------

image_c::image_c(const char* path, uint32_t requested_format)
{
    const CMemoryFile file(path);
    load(file, requested_format);
}

void image_c::load(const CMemoryFile& file, uint32_t requested_format)
{
    image_load(*this, image_file_of(file), requested_format);
}
