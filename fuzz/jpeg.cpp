// Feeds arbitrary bytes to the JPEG path of image_c: libjpeg under our memory source and error exit,
// with the output colour space chosen by the request. The requested format comes from the input's
// length, so the seed files stay as they are and every request is reached.
//
// Pictures above kMaxPixels are refused by the loader's cap ("Out of memory!") before the decoder
// allocates for the whole picture, so one input cannot ask for gigabytes. libjpeg writes a line to
// standard error for every warning of damaged data: the harness runs with it closed (fuzz/flags.txt).

#include "fuzz/FuzzSupport.h"
#include "image/Image.h"
#include "image/ImageLoader.h"

namespace {
constexpr std::size_t kMaxPixels = std::size_t{1} << 22;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    image_set_max_pixels(kMaxPixels);
    const uint32_t request = static_cast<uint32_t>(size % 6);
    image_c image;
    brkfuzz::Guarded([&] { image_load_jpeg(image, image_file_t{"fuzz.jpg", data, size}, request); });
    if (image.is_valid()) {
        volatile uint8_t sum = 0;
        for (std::size_t i = 0; i < image.buffer_size(); ++i)
            sum = sum + image.pixels[i];
    }
    return 0;
}
