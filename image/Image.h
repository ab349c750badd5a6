#pragma once
// image_c: the in-memory picture of the system, a rectangle of pixels in one of five byte layouts,
// owned by the image. The loaders fill it from PNG and JPEG files; the engine turns it into textures,
// scales it, and paints generated pictures into it.
//
// Rows are stored from the top row down; from one row to the next is (width + row gap) x bytes per
// pixel. Only views (image_view_c) have a row gap other than 0.

#include <cstddef>
#include <cstdint>

class CMemoryFile;

// Pixel format codes (byte order in memory within one pixel).
enum image_format_e : uint32_t {
    IMAGE_FORMAT_NONE = 0,
    IMAGE_FORMAT_GREY = 1, // one byte
    IMAGE_FORMAT_RGB = 2,  // red, green, blue
    IMAGE_FORMAT_BGR = 3,  // blue, green, red
    IMAGE_FORMAT_RGBA = 4, // red, green, blue, alpha
    IMAGE_FORMAT_BGRA = 5, // blue, green, red, alpha
};

class image_c {
public:
    // Empty, not valid.
    image_c() = default;
    // A new image with its own uninitialised pixels; empty when a size is below 1 or the code is 0.
    image_c(int32_t width, int32_t height, uint32_t format);
    // Loads the named file through the Vazu Dorer, asking for the given format code (0 keeps the
    // file's own layout). The result may be in another format: callers compare and ChangeFormat.
    // A file that cannot be read or decoded is a fatal error of module "IMAGE".
    image_c(const char* path, uint32_t requested_format);
    // Own copy of the other image's pixels, packed (row gap 0); no pixels when the other is not valid.
    image_c(const image_c& other);
    virtual ~image_c();

    // Slot 1: takes the other's size, format and pixels (a view shares them instead).
    virtual image_c& assign(const image_c& other);
    image_c& operator=(const image_c& other) { return assign(other); }
    // Slot 2: converts the pixels to another format code (1 to 5).
    virtual void ChangeFormat(uint32_t format);
    // Slots 3 to 5: resample in place to a new size (nearest neighbour, bilinear, bicubic).
    virtual void Scale(int32_t width, int32_t height);
    virtual void BilinearScale(int32_t width, int32_t height);
    virtual void BicubicScale(int32_t width, int32_t height);

    bool is_valid() const
    {
        return width >= 1 && height >= 1 && row_gap >= 0 && format != IMAGE_FORMAT_NONE && pixels != nullptr;
    }

    // Every pixel becomes `colour` (alpha in bits 24-31, red 16-23, green 8-15, blue 0-7); a grey
    // image takes the grey value of red, green and blue. Row gaps are left alone.
    void fill(uint32_t colour);
    // Copies width x height pixels of this image's format from `source`, whose rows are followed by
    // `source_row_gap` pixels.
    void copy_pixels(const uint8_t* source, int32_t source_row_gap);
    // Fills this empty image from a file read into memory (PNG or JPEG; see ImageLoader.h).
    void load(const CMemoryFile& file, uint32_t requested_format);

    static int32_t bits_per_pixel(uint32_t format);
    static int32_t bytes_per_pixel(uint32_t format) { return bits_per_pixel(format) >> 3; }
    static std::size_t buffer_size(int32_t width, int32_t height, uint32_t format);
    int32_t bits_per_pixel() const { return bits_per_pixel(format); }
    int32_t bytes_per_pixel() const { return bytes_per_pixel(format); }
    // The engine's name for bytes_per_pixel.
    int32_t get_bytes_per_pixel() const { return bytes_per_pixel(format); }
    std::size_t buffer_size() const { return buffer_size(width, height, format); }
    // Bytes from the start of one row to the start of the next.
    std::size_t row_stride() const;
    uint8_t* row(int32_t y) { return pixels + row_stride() * static_cast<std::size_t>(y); }
    const uint8_t* row(int32_t y) const { return pixels + row_stride() * static_cast<std::size_t>(y); }

    // Grey value of a colour: the three weights add up to 65536, so white gives 255.
    static uint8_t grey_of(uint32_t red, uint32_t green, uint32_t blue)
    {
        return static_cast<uint8_t>((19661u * red + 38666u * green + 7209u * blue) >> 16);
    }

    int32_t width = 0;
    int32_t height = 0;
    int32_t row_gap = 0; // pixels between the end of one row and the start of the next
    uint32_t format = IMAGE_FORMAT_NONE;
    uint8_t* pixels = nullptr; // owned (allocated with new[]) except in image_view_c

protected:
    // Frees the pixels and leaves the image empty.
    void release_pixels();
    // Replaces the buffer by `fresh` (packed, of the given size); the old one is freed.
    void adopt_pixels(uint8_t* fresh, int32_t width, int32_t height);
    // Whether a resampling to (w, h) is to run at all.
    bool wants_resample(int32_t w, int32_t h) const;
    // A resampling kernel: fills `fresh` (new_width x new_height, packed) from the source image.
    using scale_fn = void (*)(const image_c& source, uint8_t* fresh, int32_t new_width, int32_t new_height);
    // Resamples to (w, h) when wanted through the kernel for the pixel size (1, 3, or else 4 bytes).
    void resample(int32_t w, int32_t h, scale_fn one_byte, scale_fn three_bytes, scale_fn four_bytes);
};
