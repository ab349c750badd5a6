// flare_desc_c's defaults and the RGB/HSV conversions.

#include "engine/flare/ColourConversion.h"
#include "engine/flare/FlareDesc.h"
#include "tests/support/TestSupport.h"

namespace {

// Every field of a default-built record is checked, so a change to any default in the constructor
// fails here; all five colour triples start at zero.
TEST(FlareDesc, Defaults)
{
    // Built const with no arguments, so only the default constructor's values are read.
    const flare_desc_c f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.colour[i], 0.0f);
        EXPECT_EQ(f.glow_colour[i], 0.0f);
        EXPECT_EQ(f.dot_colour[i], 0.0f);
        EXPECT_EQ(f.ring_colour[i], 0.0f);
        EXPECT_EQ(f.disc_colour[i], 0.0f);
    }
    EXPECT_EQ(f.brightness, 1.0f);
    EXPECT_EQ(f.size, 1.0f);
    EXPECT_EQ(f.glow_size, 1.0f);
    EXPECT_EQ(f.glow_power, 6.0f);
    EXPECT_EQ(f.dot_size, 1.0f);
    EXPECT_EQ(f.dot_power, 2.0f);
    EXPECT_EQ(f.ring_size, 0.22f);
    EXPECT_EQ(f.ring_thickness, 0.02f);
    EXPECT_EQ(f.disc_size, 0.97f);
    EXPECT_EQ(f.disc_rim, 0.06f);
    EXPECT_EQ(f.rotation_angle, 1.5707964f);
    EXPECT_EQ(f.primary_ray_count, 0);
    EXPECT_EQ(f.primary_ray_size, 1.0f);
    EXPECT_EQ(f.primary_ray_thickness, 0.07f);
    EXPECT_EQ(f.primary_ray_brightness, 0.18f);
    EXPECT_EQ(f.secondary_ray_count, 0);
    EXPECT_EQ(f.secondary_ray_size, 0.5f);
    EXPECT_EQ(f.secondary_ray_thickness, 0.07f);
    EXPECT_EQ(f.secondary_ray_brightness, 0.1f);
    EXPECT_EQ(f.random_streak_count, 0);
    EXPECT_EQ(f.random_streak_size, 1.0f);
    EXPECT_EQ(f.random_streak_thickness, 0.016666668f);
    EXPECT_EQ(f.random_streak_brightness, 0.03f);
    // The record is the 38 words the texture cache reads.
    EXPECT_EQ(sizeof(flare_desc_c), 38 * 4u);
}

TEST(ColourConversion, RgbToHsv)
{
    // Hue is in degrees and is -1 when the colour has no hue (grey or black), with saturation 0;
    // value is the largest component. Worked case (0.2, 0.4, 0.1): max 0.4, min 0.1, so s = 0.3 /
    // 0.4 = 0.75; green is largest, so h = 60 x (2 + (0.1 - 0.2) / 0.3) = 100.
    struct Case {
        float r, g, b, h, s, v;
    } cases[] = {
        {1, 0, 0, 0, 1, 1},      {0, 1, 0, 120, 1, 1},        {0, 0, 1, 240, 1, 1},
        {1, 1, 0, 60, 1, 1},     {1, 0, 1, 300, 1, 1},        {0.5f, 0.5f, 0.5f, -1, 0, 0.5f},
        {0, 0, 0, -1, 0, 0},     {1, 0.5f, 0.5f, 0, 0.5f, 1}, {0.2f, 0.4f, 0.1f, 100, 0.75f, 0.4f},
        {1, 0, 0.5f, 330, 1, 1},
    };
    for (const Case& c : cases) {
        float h, s, v;
        rgb_to_hsv(c.r, c.g, c.b, h, s, v);
        // Hue gets a looser tolerance than s and v because it is scaled to degrees, up to 360.
        EXPECT_NEAR(h, c.h, 1e-4) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(s, c.s, 1e-6) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(v, c.v, 1e-6) << c.r << " " << c.g << " " << c.b;
    }
}

TEST(ColourConversion, HsvToRgb)
{
    // Hue 360 gives the same red as 0, and hue -1 gives grey at v even with saturation 1. Worked
    // case (90, 0.5, 0.8): min = 0.8 x (1 - 0.5) = 0.4; at 90 degrees green is full at 0.8, blue
    // sits at 0.4 and red falls halfway to 0.6.
    struct Case {
        float h, s, v, r, g, b;
    } cases[] = {
        {360, 1, 1, 1, 0, 0},
        {0, 1, 1, 1, 0, 0},
        {60, 1, 1, 1, 1, 0},
        {120, 1, 1, 0, 1, 0},
        {180, 1, 1, 0, 1, 1},
        {240, 1, 1, 0, 0, 1},
        {300, 1, 1, 1, 0, 1},
        {30, 1, 1, 1, 0.5f, 0},
        {-1, 1, 0.3f, 0.3f, 0.3f, 0.3f},
        {200, 0, 0.7f, 0.7f, 0.7f, 0.7f},
        {90, 0.5f, 0.8f, 0.6f, 0.8f, 0.4f},
    };
    for (const Case& c : cases) {
        float r, g, b;
        hsv_to_rgb(c.h, c.s, c.v, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-6) << c.h << " " << c.s << " " << c.v;
        EXPECT_NEAR(g, c.g, 1e-6) << c.h << " " << c.s << " " << c.v;
        EXPECT_NEAR(b, c.b, 1e-6) << c.h << " " << c.s << " " << c.v;
    }
    // Round trips.
    for (float h = 0; h < 360; h += 37) {
        float r, g, b, h2, s2, v2;
        // Hues 0, 37, ... 333 at one saturation and value must come back unchanged through both
        // conversions.
        hsv_to_rgb(h, 0.6f, 0.9f, r, g, b);
        rgb_to_hsv(r, g, b, h2, s2, v2);
        EXPECT_NEAR(h2, h, 1e-3);
        EXPECT_NEAR(s2, 0.6f, 1e-5);
        EXPECT_NEAR(v2, 0.9f, 1e-6);
    }
}

} // namespace
