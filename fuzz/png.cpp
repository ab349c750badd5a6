// Feeds arbitrary bytes to the PNG path of image_c: libpng under our read source, error and warning
// callbacks and the requested-format transformations. The requested format comes from the input's
// length, so the seed files (whole PNG files) stay as they are and every request is reached.
//
// Pictures above kMaxPixels are refused by the loader's cap ("Out of memory!"), so one input cannot
// ask for gigabytes. Small pictures that load go on through a format change and the three resamplers,
// to sizes taken from the picture's own bytes.

#include "fuzz/FuzzSupport.h"
#include "image/Image.h"
#include "image/ImageLoader.h"

namespace {
constexpr std::size_t kMaxPixels = std::size_t{1} << 22;
constexpr std::size_t kMaxResampled = std::size_t{1} << 14;

void Resample(image_c& image, const std::uint8_t* data, std::size_t size)
{
    auto byte = [&](std::size_t i) -> int32_t { return size ? data[(size - 1 - i % size)] : 0; };
    image.ChangeFormat(static_cast<uint32_t>(byte(0) % 5 + 1));
    image.Scale(byte(1) % 64 + 1, byte(2) % 64 + 1);
    image.BilinearScale(byte(3) % 64 + 1, byte(4) % 64 + 1);
    image.BicubicScale(byte(5) % 64 + 1, byte(6) % 64 + 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    image_set_max_pixels(kMaxPixels);
    const uint32_t request = static_cast<uint32_t>(size % 7); // 0 to 5, and 6 (above the codes)
    image_c image;
    brkfuzz::Guarded([&] { image_load_png(image, image_file_t{"fuzz.png", data, size}, request); });
    if (image.is_valid()) {
        // Touch every byte the loader says it filled.
        volatile uint8_t sum = 0;
        for (std::size_t i = 0; i < image.buffer_size(); ++i)
            sum = sum + image.pixels[i];
        if (static_cast<std::size_t>(image.width) * image.height <= kMaxResampled)
            Resample(image, data, size);
    }
    return 0;
}
