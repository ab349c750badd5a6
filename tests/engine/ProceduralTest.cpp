// The flare and spot picture generators: their own cases, pixels worked from the formulas, formats,
// odd sizes and the shared streak state.

#include <cmath>
#include <vector>

#include "engine/flare/ColourConversion.h"
#include "engine/flare/FlareDesc.h"
#include "engine/texture/ProceduralTextures.h"
#include "image/Image.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

const uint8_t* At(const image_c& image, int i, int j) { return image.row(j) + i * image.bytes_per_pixel(); }

bool AllZero(const image_c& image)
{
    for (int32_t j = 0; j < image.height; ++j)
        for (int32_t i = 0; i < image.width * image.bytes_per_pixel(); ++i)
            if (image.row(j)[i] != 0)
                return false;
    return true;
}

void Set(float* c, float r, float g, float b) { c[0] = r, c[1] = g, c[2] = b; }

TEST(FlareTexture, BlackDefinitionsGiveBlackPictures)
{
    flare_desc_c plain; // every colour black, no rays
    Set(plain.colour, 1, 1, 1);
    image_c image(32, 32, 4);
    image.fill(0xFFFFFFFF);
    flare_texture_render(image, plain);
    EXPECT_TRUE(AllZero(image)); // black, alpha 0

    // A black main colour never draws rays or streaks, whatever their counts.
    flare_desc_c no_colour;
    no_colour.primary_ray_count = 8;
    no_colour.secondary_ray_count = 8;
    no_colour.random_streak_count = 20;
    const uint32_t state = flare_streak_state();
    flare_texture_render(image, no_colour);
    EXPECT_TRUE(AllZero(image));
    EXPECT_EQ(flare_streak_state(), state);

    // No size or no brightness: black.
    flare_desc_c dull;
    Set(dull.colour, 1, 1, 1);
    Set(dull.glow_colour, 1, 1, 1);
    dull.brightness = 0;
    flare_texture_render(image, dull);
    EXPECT_TRUE(AllZero(image));
    dull.brightness = 1;
    dull.size = -1;
    flare_texture_render(image, dull);
    EXPECT_TRUE(AllZero(image));
}

TEST(FlareTexture, GlowOfTheFlareColourIsWhiteAtTheCentreAndEndsAtItsRadius)
{
    flare_desc_c f;
    Set(f.colour, 1, 0, 0);
    Set(f.glow_colour, 1, 0, 0);
    f.glow_size = 0.5f;
    image_c image(64, 64, 2);
    flare_texture_render(image, f);
    // Centre: p = 1 and saturation 0, so white at B = 255.
    const uint8_t* centre = At(image, 32, 32);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 255);
    // R = 31, so the glow ends at 15.5 pixels.
    EXPECT_EQ(At(image, 32 + 16, 32)[0], 0);
    EXPECT_EQ(At(image, 32, 32 - 16)[0], 0);
    // A pixel 8 to the right, worked from the formulas: p = (1 - r)^6, cF = hsv(0, (1 - p), p).
    const double r = 8.0 / 15.5;
    const double p = std::pow(1.0 - r, 6.0);
    float cr, cg, cb;
    hsv_to_rgb(0.0f, static_cast<float>(1.0 - p), static_cast<float>(p), cr, cg, cb);
    const uint8_t* px = At(image, 40, 32);
    EXPECT_NEAR(px[0], std::trunc(cr * 255.0), 1);
    EXPECT_NEAR(px[1], std::trunc(cg * 255.0), 1);
    EXPECT_NEAR(px[2], std::trunc(cb * 255.0), 1);
}

TEST(FlareTexture, GlowOfAnotherHueBlendsTowardItsEdge)
{
    flare_desc_c f;
    Set(f.colour, 1, 0, 0);
    Set(f.glow_colour, 0, 0, 1);
    f.glow_power = 1; // linear fall-off
    image_c image(64, 64, 2);
    flare_texture_render(image, f);
    // At 10 pixels: r = 10 / 31, p = 1 - r; (cG r + cF (1 - r)) B.
    const double r = 10.0 / 31.0;
    const float p = static_cast<float>(1.0 - r);
    float fr, fg, fb, gr, gg, gb;
    hsv_to_rgb(0.0f, 1.0f - p, p, fr, fg, fb);
    hsv_to_rgb(240.0f, 1.0f - p, p, gr, gg, gb);
    const uint8_t* px = At(image, 32, 42);
    EXPECT_NEAR(px[0], std::trunc((gr * r + fr * (1 - r)) * 255), 1);
    EXPECT_NEAR(px[1], std::trunc((gg * r + fg * (1 - r)) * 255), 1);
    EXPECT_NEAR(px[2], std::trunc((gb * r + fb * (1 - r)) * 255), 1);
}

TEST(FlareTexture, DotDiscAndRingFollowTheirFormulas)
{
    flare_desc_c f; // main colour black: only the round shapes
    Set(f.dot_colour, 0, 0, 1);
    f.dot_size = 0.5f;
    image_c dot(64, 64, 2);
    flare_texture_render(dot, f);
    EXPECT_EQ(At(dot, 32, 32)[2], 255);
    const double r = 8.0 / (31 * 0.5);
    EXPECT_NEAR(At(dot, 24, 32)[2], std::trunc(std::pow(std::cos(r * kPi / 2), 2.0) * 255), 1);
    EXPECT_EQ(At(dot, 24, 32)[0], 0);

    flare_desc_c d;
    Set(d.disc_colour, 0.5f, 0.5f, 0.5f);
    image_c disc(64, 64, 2);
    flare_texture_render(disc, d);
    // a = (0.97 - 0.03) x 31 = 29.14: flat inside, soft rim of 0.06 x 31 pixels, nothing beyond.
    EXPECT_EQ(At(disc, 32, 32)[0], 127);
    EXPECT_EQ(At(disc, 32 + 20, 32)[0], 127);
    const double u = (30.0 - 29.14) / (31 * 0.06);
    EXPECT_NEAR(At(disc, 32 + 30, 32)[0], std::trunc(std::pow(std::cos(u * kPi / 2), 2) * 127.5), 1);
    EXPECT_EQ(At(disc, 0, 0)[0], 0);

    flare_desc_c g;
    Set(g.ring_colour, 0, 1, 0);
    g.ring_size = 0.5f;
    g.ring_thickness = 0.1f;
    image_c ring(64, 64, 2);
    flare_texture_render(ring, g);
    // The ring's middle lies at 15.5 pixels, 3.1 pixels thick.
    const double w = (16.0 - 15.5) * 2 / (31 * 0.1);
    EXPECT_NEAR(At(ring, 32 + 16, 32)[1], std::trunc(std::pow(std::cos(w * kPi / 2), 2) * 255), 1);
    EXPECT_EQ(At(ring, 32, 32)[1], 0);
    EXPECT_EQ(At(ring, 32 + 20, 32)[1], 0);
}

TEST(FlareTexture, RaysPointFromTheCentre)
{
    flare_desc_c f;
    Set(f.colour, 1, 1, 1);
    f.primary_ray_count = 1;
    f.rotation_angle = 0; // one ray along +x
    f.primary_ray_brightness = 1;
    f.primary_ray_thickness = 0.2f;
    image_c image(64, 64, 2);
    flare_texture_render(image, f);
    // Row j = hh - 1 has y = 0 for rays: (1 - r) x 255 on the beam's axis.
    EXPECT_NEAR(At(image, 32 + 10, 31)[0], std::trunc((1 - 10.0 / 31) * 255), 1);
    EXPECT_EQ(At(image, 32 - 10, 31)[0], 0); // the other side of the centre
    EXPECT_EQ(At(image, 32 + 10, 10)[0], 0); // off the beam

    // Secondary rays fall between the primary ones: with one of each, the second points along -x.
    f.primary_ray_count = 0;
    f.secondary_ray_count = 1;
    f.secondary_ray_brightness = 1;
    f.secondary_ray_thickness = 0.2f;
    f.secondary_ray_size = 1;
    flare_texture_render(image, f);
    EXPECT_GT(At(image, 32 - 10, 31)[0], 100);
    EXPECT_EQ(At(image, 32 + 10, 31)[0], 0);
}

TEST(FlareTexture, StreakStateCarriesOnBetweenPictures)
{
    flare_desc_c f;
    Set(f.colour, 1, 0.8f, 0.6f);
    f.random_streak_count = 5;
    f.random_streak_brightness = 1;
    f.random_streak_thickness = 0.1f;
    image_c first(32, 32, 2), second(32, 32, 2), again(32, 32, 2);
    set_flare_streak_state(87968337u);
    flare_texture_render(first, f);
    const uint32_t after_first = flare_streak_state();
    EXPECT_NE(after_first, 87968337u);
    flare_texture_render(second, f);
    EXPECT_NE(std::vector<uint8_t>(first.pixels, first.pixels + first.buffer_size()),
              std::vector<uint8_t>(second.pixels, second.pixels + second.buffer_size()));
    // Only the low 16 bits of the start value matter: 87968337 behaves as 19025.
    set_flare_streak_state(19025u);
    flare_texture_render(again, f);
    EXPECT_EQ(std::vector<uint8_t>(first.pixels, first.pixels + first.buffer_size()),
              std::vector<uint8_t>(again.pixels, again.pixels + again.buffer_size()));
    // state = (state x 20021 + 1) mod 65536, once per streak.
    uint32_t s = 19025;
    for (int i = 0; i < 5; ++i)
        s = (s * 20021 + 1) % 65536;
    EXPECT_EQ(after_first, s);
}

TEST(FlareTexture, EveryFormatTakesTheColourInItsOwnOrder)
{
    flare_desc_c f;
    Set(f.dot_colour, 1.0f, 0.5f, 0.25f);
    image_c rgb(16, 16, 2);
    flare_texture_render(rgb, f);
    const uint8_t* want = At(rgb, 8, 8);
    ASSERT_EQ(want[0], 255);
    ASSERT_EQ(want[1], 127);
    ASSERT_EQ(want[2], 63);
    struct Case {
        uint32_t format;
        std::vector<uint8_t> centre;
    } cases[] = {{1, {63}}, {3, {63, 127, 255}}, {4, {255, 127, 63, 0}}, {5, {63, 127, 255, 0}}};
    for (const Case& c : cases) {
        image_c image(16, 16, c.format);
        image.fill(0xFFFFFFFF);
        flare_texture_render(image, f);
        const uint8_t* p = At(image, 8, 8);
        EXPECT_EQ(std::vector<uint8_t>(p, p + image.bytes_per_pixel()), c.centre) << c.format;
        if (c.format >= 4) {
            for (int j = 0; j < 16; ++j)
                for (int i = 0; i < 16; ++i)
                    ASSERT_EQ(At(image, i, j)[3], 0) << c.format;
        }
    }
}

TEST(FlareTexture, OddSizesPaintEveryPixel)
{
    flare_desc_c f;
    Set(f.glow_colour, 0.5f, 0.5f, 0.5f);
    f.glow_size = 2;
    f.glow_power = 1;
    image_c image(33, 33, 2);
    image.fill(0x00FFFFFF);
    flare_texture_render(image, f);
    // The last column and row are painted like the first (x = i - 16 runs -16..16).
    EXPECT_GT(At(image, 0, 16)[0], 0);
    EXPECT_EQ(At(image, 32, 16)[0], At(image, 0, 16)[0]);
    EXPECT_EQ(At(image, 16, 32)[0], At(image, 16, 0)[0]);
    EXPECT_EQ(At(image, 32, 32)[0], At(image, 0, 0)[0]);
}

TEST(FlareTexture, SmallAndInvalidImages)
{
    flare_desc_c f;
    Set(f.colour, 1, 1, 1);
    Set(f.glow_colour, 1, 1, 1);
    f.primary_ray_count = 4;
    for (int side : {1, 2, 3}) {
        image_c tiny(side, side, 2);
        tiny.fill(0x00FFFFFF);
        flare_texture_render(tiny, f);
        EXPECT_TRUE(AllZero(tiny)) << side;
    }
    image_c empty;
    flare_texture_render(empty, f);
    spot_texture_render(empty, 1, 1);
    EXPECT_FALSE(empty.is_valid());
}

TEST(SpotTexture, CentreAndEdge)
{
    image_c image(64, 64, 2);
    spot_texture_render(image, 1.0f, 1.0f);
    EXPECT_EQ(At(image, 32, 32)[0], 255);
    EXPECT_EQ(At(image, 0, 32)[0], 0); // 32 columns from the centre: cos(pi / 2)
    EXPECT_EQ(At(image, 0, 0)[1], 0);  // the corners
    // Worked from the formula: c = cos(d pi / 64), v = c^2 x 255 at exponent 2.
    spot_texture_render(image, 2.0f, 1.0f);
    const double c = std::cos(std::hypot(10.0, 5.0) * kPi / 64);
    EXPECT_NEAR(At(image, 42, 37)[2], std::trunc(c * c * 255), 1);
    // Intensities: above 1 count as 1; 0 or less is black.
    spot_texture_render(image, 1.0f, 4.0f);
    EXPECT_EQ(At(image, 32, 32)[0], 255);
    spot_texture_render(image, 1.0f, 0.5f);
    EXPECT_EQ(At(image, 32, 32)[0], 127);
    spot_texture_render(image, 1.0f, 0.0f);
    EXPECT_TRUE(AllZero(image));
}

TEST(SpotTexture, FormatsAndOddSizes)
{
    for (uint32_t format = 1; format <= 5; ++format) {
        image_c image(7, 5, format);
        image.fill(0xFFFFFFFF);
        spot_texture_render(image, 1.0f, 1.0f);
        const uint8_t* centre = At(image, 3, 2);
        for (int k = 0; k < std::min(3, image.bytes_per_pixel()); ++k)
            EXPECT_EQ(centre[k], 255) << format;
        if (format >= 4) {
            EXPECT_EQ(centre[3], 0) << format;
        }
        // Symmetric about the centre, every pixel visited.
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(At(image, i, j)[0], At(image, 6 - i, 4 - j)[0]) << format << " " << i << "," << j;
    }
}

} // namespace
