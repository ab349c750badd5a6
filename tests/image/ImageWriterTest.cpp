// The PNG writer: every pixel format written and read back through the loader, views with a row gap,
// and saving through the file-write provider.

#include <string>
#include <vector>

#include "base/filesystem/MemoryFile.h"
#include "image/Image.h"
#include "image/ImageLoader.h"
#include "image/ImageView.h"
#include "image/ImageWriter.h"
#include "tests/support/TestSupport.h"

namespace {

// A picture whose every byte differs from its neighbours: x, y and channel all show.
image_c Pattern(int32_t width, int32_t height, uint32_t format)
{
    image_c image(width, height, format);
    const int32_t bytes = image_c::bytes_per_pixel(format);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < bytes; ++c)
                image.row(y)[x * bytes + c] = static_cast<uint8_t>(x * 37 + y * 11 + c * 80 + 3);
    return image;
}

image_c Decode(const std::string& bytes, uint32_t request)
{
    image_c image;
    image_load(image, image_file_t{"written.png", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
               request);
    return image;
}

TEST(ImageWriter, EveryFormatReadsBackAsWritten)
{
    for (uint32_t format :
         {IMAGE_FORMAT_GREY, IMAGE_FORMAT_RGB, IMAGE_FORMAT_BGR, IMAGE_FORMAT_RGBA, IMAGE_FORMAT_BGRA}) {
        const image_c image = Pattern(7, 5, format);
        std::string bytes;
        ASSERT_TRUE(image_encode_png(image, bytes)) << format;
        // Read back in the same layout: the loader swaps blue-first orders back.
        const image_c back = Decode(bytes, format);
        ASSERT_TRUE(back.is_valid()) << format;
        EXPECT_EQ(back.format, format);
        EXPECT_EQ(back.width, 7);
        EXPECT_EQ(back.height, 5);
        EXPECT_EQ(std::vector<uint8_t>(back.pixels, back.pixels + back.buffer_size()),
                  std::vector<uint8_t>(image.pixels, image.pixels + image.buffer_size()))
            << format;
    }
    // The file holds red first: a blue-first picture read as RGB has its channels swapped.
    const image_c bgr = Pattern(2, 1, IMAGE_FORMAT_BGR);
    std::string bytes;
    ASSERT_TRUE(image_encode_png(bgr, bytes));
    const image_c rgb = Decode(bytes, IMAGE_FORMAT_RGB);
    EXPECT_EQ(rgb.pixels[0], bgr.pixels[2]);
    EXPECT_EQ(rgb.pixels[2], bgr.pixels[0]);
}

TEST(ImageWriter, ViewWritesOnlyItsRectangle)
{
    const image_c image = Pattern(9, 6, IMAGE_FORMAT_RGB);
    const image_view_c view(image, 2, 1, 4, 3);
    std::string bytes;
    ASSERT_TRUE(image_encode_png(view, bytes));
    const image_c back = Decode(bytes, IMAGE_FORMAT_RGB);
    ASSERT_EQ(back.width, 4);
    ASSERT_EQ(back.height, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t i = 0; i < 4 * 3; ++i)
            ASSERT_EQ(back.row(y)[i], image.row(y + 1)[2 * 3 + i]) << y << " " << i;
}

TEST(ImageWriter, InvalidImageWritesNothing)
{
    std::string bytes = "old";
    EXPECT_FALSE(image_encode_png(image_c(), bytes));
    EXPECT_TRUE(bytes.empty());
    const std::string folder = brktest::MakeTempDir("png");
    EXPECT_FALSE(image_save_png(image_c(), (folder + "/none.png").c_str()));
}

TEST(ImageWriter, SavesThroughTheFileProvider)
{
    const std::string name = brktest::MakeTempDir("png") + "/saved.png";
    const image_c image = Pattern(3, 3, IMAGE_FORMAT_RGBA);
    ASSERT_TRUE(image_save_png(image, name.c_str()));
    const image_c back(name.c_str(), IMAGE_FORMAT_RGBA);
    ASSERT_TRUE(back.is_valid());
    EXPECT_EQ(std::vector<uint8_t>(back.pixels, back.pixels + back.buffer_size()),
              std::vector<uint8_t>(image.pixels, image.pixels + image.buffer_size()));
}

} // namespace
