#include <GL/gl.h>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/maps/PixelMap.h"
#include "import/image/Image.h"
#include "tests/engine_gl/GlTestSupport.h"
#include "tests/support/TestSupport.h"

namespace brktest {
namespace {

// A picture over the screen in tiles: opaque it shows the picture, half transparent it blends.
TEST_F(GlRendererTest, PixelMapCoversTheScreen)
{
    const char* kPicture = "png/primary/basn2c08.png";
    BRK_REQUIRE_TESTDATA(kPicture);
    CMemoryFileProvider files;
    files.Add("pic.png", *ReadWholeFile(TestDataPath(kPicture)));
    image_c expected("pic.png", IMAGE_FORMAT_RGB);
    ASSERT_TRUE(expected.is_valid());
    expected.BicubicScale(kSize, kSize);
    // 32 x 32 tiles: a grid of 2 x 2 cells.
    renderer->restrict_driver(renderer->get_state().get_extensions(), renderer->get_state().get_unit_count(), 32);

    pixel_map_c opaque("overlay", "pic.png", 0.0f, false, renderer.get());
    clear_to(0.0f, 0.0f, 0.0f);
    opaque.apply(nullptr, 0.0f);
    ASSERT_EQ(opaque.get_columns(), 2u);
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{40, 20}, std::pair{58, 60}}) {
        const uint8_t* want = expected.row(y) + x * 3;
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_RGB_NEAR(read_pixel(x, kSize - 1 - y), want[0], want[1], want[2], 24);
    }

    pixel_map_c half("overlay", "pic.png", 0.5f, false, renderer.get());
    clear_to(1.0f, 1.0f, 1.0f);
    half.apply(nullptr, 0.0f);
    const uint8_t* want = expected.row(40) + 40 * 3;
    EXPECT_RGB_NEAR(read_pixel(40, kSize - 1 - 40), (want[0] + 255) / 2, (want[1] + 255) / 2, (want[2] + 255) / 2, 24);
}

} // namespace
} // namespace brktest
