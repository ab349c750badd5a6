#include <GL/gl.h>

#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/maps/PixelMap.h"
#include "engine/texture/Texture.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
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

// A picture of four coloured quarters (red, green / blue, white), as PNG bytes.
std::string Quarters(int side)
{
    image_c image(side, side, IMAGE_FORMAT_RGB);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool right = x >= side / 2, bottom = y >= side / 2;
            const uint32_t colour = bottom ? (right ? 0xFFFFFF : 0x0000FF) : (right ? 0x00FF00 : 0xFF0000);
            uint8_t* p = image.row(y) + x * 3;
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
        }
    std::string bytes;
    EXPECT_TRUE(image_encode_png(image, bytes));
    return bytes;
}

// After a change of screen size the grid is built anew from the whole picture: the tiles made for the
// old size leave the cache (their names are used again) and the new ones show the new cut.
TEST_F(GlRendererTest, PixelMapRebuildsItsTilesOnResize)
{
    CMemoryFileProvider files;
    files.Add("quarters.png", Quarters(16));
    renderer->restrict_driver(renderer->get_state().get_extensions(), renderer->get_state().get_unit_count(), 32);
    const int32_t before = renderer->get_count();
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    pixel_map_c map("overlay", "quarters.png", 0.0f, false, renderer.get());

    // 64 x 64: four tiles of 32, one quarter each.
    clear_to(0.0f, 0.0f, 0.0f);
    map.apply(nullptr, 0.0f);
    ASSERT_EQ(map.get_columns() * map.get_rows(), 4u);
    EXPECT_EQ(renderer->get_count(), before + 4);
    EXPECT_RGB_NEAR(read_pixel(16, 48), 255, 0, 0, 8);
    EXPECT_RGB_NEAR(read_pixel(48, 16), 255, 255, 255, 8);

    // 32 x 32 (the lower left of the window): one tile that holds the whole picture.
    renderer->set_screen_size(32, 32);
    renderer->set_background_rect_normalised(whole);
    renderer->set_viewport_normalised(whole);
    clear_to(0.0f, 0.0f, 0.0f);
    map.apply(nullptr, 0.0f);
    ASSERT_EQ(map.get_columns() * map.get_rows(), 1u);
    EXPECT_EQ(renderer->get_count(), before + 1);
    EXPECT_NE(renderer->get_first(), nullptr);
    struct {
        int x, y, r, g, b;
    } samples[] = {{8, 24, 255, 0, 0}, {24, 24, 0, 255, 0}, {8, 8, 0, 0, 255}, {24, 8, 255, 255, 255}};
    for (const auto& s : samples) {
        SCOPED_TRACE(testing::Message() << s.x << ", " << s.y);
        EXPECT_RGB_NEAR(read_pixel(s.x, s.y), s.r, s.g, s.b, 8);
    }
    // The new tile is named as the grid's first.
    bool named = false;
    for (const texture_c* t = renderer->get_first(); t != nullptr; t = t->next)
        named = named || std::string(t->name.c_str()).find("quarters.png (1)") != std::string::npos;
    EXPECT_TRUE(named);

    // Back to 64 x 64: four tiles again, and the cache holds only them.
    renderer->set_screen_size(64, 64);
    renderer->set_background_rect_normalised(whole);
    renderer->set_viewport_normalised(whole);
    clear_to(0.0f, 0.0f, 0.0f);
    map.apply(nullptr, 0.0f);
    EXPECT_EQ(renderer->get_count(), before + 4);
    EXPECT_RGB_NEAR(read_pixel(48, 48), 0, 255, 0, 8);
}

} // namespace
} // namespace brktest
