// CDib: pictures of any layout come out as top-down 32-bit pixels with a filled header.

#include <gtest/gtest.h>

#include "frontend/Dib.h"
#include "image/Image.h"
#include "tests/support/TestSupport.h"

namespace {

// A picture file, paired with the layout that a direct image_c load of it is asked for, whose
// pixels the bitmap must match.
struct Case {
    const char* file;
    std::uint32_t reference; // the layout the reference load asks for
};

TEST(DibTest, GreyPalettedAndJpegPicturesLoadAsTopDownBgra)
{
    // Covers a grey PNG, a paletted PNG read as RGB and a JPEG read as RGB, so three source
    // layouts all end in BGRA.
    const Case cases[] = {
        {"png/primary/basn0g08.png", IMAGE_FORMAT_GREY},
        {"png/primary/basn3p08.png", IMAGE_FORMAT_RGB},
        {"jpeg/testorig.jpg", IMAGE_FORMAT_RGB},
    };
    for (const Case& c : cases) {
        BRK_REQUIRE_TESTDATA(c.file);
        const std::string path = brktest::TestDataPath(c.file);
        CDib dib;
        ASSERT_TRUE(dib.Load(path.c_str(), 0)) << c.file;
        const image_c* image = dib.GetImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format, IMAGE_FORMAT_BGRA) << c.file;
        const CDibHeader& h = dib.GetHeader();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, image->width);
        // A negative height in a DIB header marks rows stored top row first.
        EXPECT_EQ(h.biHeight, -image->height) << c.file;
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 32);
        EXPECT_EQ(h.biCompression, 0u);
        // 32-bit rows need no padding, so the image size is exactly 4 bytes × width × height.
        EXPECT_EQ(h.biSizeImage, 4u * image->width * image->height);
        int w = 0, hh = 0;
        dib.GetSize(w, hh);
        EXPECT_EQ(w, image->width);
        EXPECT_EQ(hh, image->height);

        // The bitmap holds the picture's pixels, top row first, as the reference load sees them.
        const image_c reference(path.c_str(), c.reference);
        ASSERT_EQ(reference.format, c.reference);
        const auto bitmap = dib.CreateBitmap(0);
        ASSERT_EQ(bitmap->Width(), image->width);
        ASSERT_EQ(bitmap->Height(), image->height);
        // Checks the first, an inner and the last row and column, nine points in all, which
        // catches a flipped or shifted picture.
        for (int y : {0, image->height / 3, image->height - 1}) {
            for (int x : {0, image->width / 2, image->width - 1}) {
                const std::uint8_t* ref = reference.row(y) + x * reference.bytes_per_pixel();
                const int r = ref[0];
                // A grey reference has one byte per pixel, so that byte supplies red, green and
                // blue alike.
                const int g = c.reference == IMAGE_FORMAT_GREY ? ref[0] : ref[1];
                const int b = c.reference == IMAGE_FORMAT_GREY ? ref[0] : ref[2];
                EXPECT_EQ(bitmap->ColourAt(x, y), plat::ui::Rgb(r, g, b)) << c.file << " at " << x << "," << y;
            }
        }
    }
}

TEST(DibTest, ABitmapWithoutAPictureIsFatal)
{
    CDib dib;
    // Both start at -1 so the test sees GetSize overwrite them with 0 when no picture is loaded.
    int w = -1, h = -1;
    dib.GetSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // CreateBitmap without a loaded picture must end in a fatal error carrying this message.
    EXPECT_FATAL(dib.CreateBitmap(0), "", "skopiowana ilosc StretchDIBits=0");
}

} // namespace
