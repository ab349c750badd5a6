/*
 * Checks how the OpenGL renderer's settings word and display mode are read from and written to a
 * per-user registry key built from a company and a game name. Each test writes values, loads them
 * into a fresh object, then compares the packed flag word or the mode fields. A missing key leaves
 * the defaults. Display modes are also checked for their sort order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/registry/RegistryKey.h"
#include "engine/opengl/GlRendererSettings.h"
#include "tests/support/TestSupport.h"

namespace {

// The key that save and load use for company "Maker" and game "Game"; the other tests build the
// same pattern with their own names.
const char* kKey = "Software\\Maker\\Game\\Q5K OpenGL Renderer";

TEST(GlSettings, NoKeyKeepsDefaultsAndAnEmptyModeMeansAWindow)
{
    gl_renderer_settings_c settings;
    settings.load("Nobody", "Nothing");
    EXPECT_EQ(settings.flags, 0x5003u);
    gl_display_mode_c mode;
    mode.load("Nobody", "Nothing");
    EXPECT_TRUE(mode.is_empty());
}

// One value at a time over the defaults: the word it loads to.
TEST(GlSettings, ValueMappingTable)
{
    struct row_t {
        const char* name;
        uint32_t value;
        uint32_t word;
    };
    // Each row sets one value over the defaults 0x5003. For example, Filtering 0 gives 0x4003 and
    // Filtering 256 gives 0x6003, so that value picks the bits under 0x3000.
    const row_t rows[] = {
        {"Filtering", 256, 0x6003},          {"Filtering", 0, 0x4003},         {"TextureResolution", 0, 0x25003},
        {"TextureResolution", 128, 0x45003}, {"FogQuality", 17, 0x5003},       {"FogQuality", 0, 0x5083},
        {"FogQuality", 256, 0x5043},         {"VerticalSync", 0, 0x5002},      {"VerticalSync", 7, 0x5003},
        {"Mipmapping", 0, 0x5001},           {"MipmappingQuality", 0, 0x500B}, {"MipmappingQuality", 256, 0x5007},
        {"TextureQuality", 0, 0x5023},       {"TextureQuality", 256, 0x5013},  {"AntialiasingQuality", 0, 0x5203},
        {"MappingQuality", 256, 0x5403},     {"Compression", 0, 0x1003},       {"CompressionQuality", 0, 0x15003},
        {"CompressionQuality", 256, 0xD003},
    };
    for (const row_t& r : rows) {
        // A company per row gives each row its own key, so no value written by an earlier row
        // reaches a later load.
        const std::string company = std::string("Table") + r.name + std::to_string(r.value);
        CRegistryWriter writer(HKEY_CURRENT_USER, ("Software\\" + company + "\\Game\\Q5K OpenGL Renderer").c_str());
        ASSERT_TRUE(writer.WriteDword(r.name, r.value));
        gl_renderer_settings_c settings;
        settings.load(company.c_str(), "Game");
        EXPECT_EQ(settings.flags, r.word) << r.name << " = " << r.value;
    }
}

TEST(GlSettings, SaveWritesRegistryNumbersAndRoundTrips)
{
    // The 0x80000000 bit lies outside the saved fields and the 0xC0 fog bits match no fog value,
    // so the save must still produce registry numbers for this word.
    gl_renderer_settings_c settings(0x25003 | 0xC0 /* an invalid fog pattern */ | 0x80000000u);
    ASSERT_TRUE(settings.save("Maker", "Game"));
    CRegistryReader reader(HKEY_CURRENT_USER, kKey);
    uint32_t v = 99;
    ASSERT_TRUE(reader.ReadDword("TextureResolution", &v));
    EXPECT_EQ(v, 0u);
    ASSERT_TRUE(reader.ReadDword("FogQuality", &v));
    EXPECT_EQ(v, 128u); // none of its codes: saved as 128
    ASSERT_TRUE(reader.ReadDword("VerticalSync", &v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(reader.ReadDword("Compression", &v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(reader.ReadDword("Filtering", &v));
    EXPECT_EQ(v, 128u);
    // Starting from 0 shows that the loaded word comes only from the saved values, not from the
    // defaults.
    gl_renderer_settings_c loaded(0);
    loaded.load("Maker", "Game");
    EXPECT_EQ(loaded.flags, 0x25003u); // bits outside the fields are gone, the fog field is 128

    // A value of another type keeps the level the word had.
    CRegistryWriter writer(HKEY_CURRENT_USER, kKey);
    ASSERT_TRUE(writer.WriteString("Filtering", "256"));
    // The word starts at 0x6003, whose 0x3000 bits are 0x2000. The string value is not taken, so
    // those bits stay.
    gl_renderer_settings_c again(0x6003);
    again.load("Maker", "Game");
    EXPECT_EQ(again.flags & 0x3000u, 0x2000u);
}

TEST(GlDisplayMode, LoadSaveAndPartialLoad)
{
    gl_display_mode_c mode(1024, 768, 75, 32, 24, 8);
    ASSERT_TRUE(mode.save("Maker", "Modes"));
    gl_display_mode_c loaded;
    loaded.load("Maker", "Modes");
    EXPECT_EQ(loaded.width, 1024u);
    EXPECT_EQ(loaded.height, 768u);
    EXPECT_EQ(loaded.frequency, 75u);
    EXPECT_EQ(loaded.color_bits, 32u);
    EXPECT_EQ(loaded.depth_bits, 24u);
    EXPECT_EQ(loaded.stencil_bits, 8u);
    EXPECT_FALSE(loaded.is_empty());

    CRegistryWriter writer(HKEY_CURRENT_USER, "Software\\Maker\\Partial\\Q5K OpenGL Renderer");
    ASSERT_TRUE(writer.WriteDword("Width", 800));
    // Every field starts at a distinct value, so the checks can tell which ones the load changed;
    // only Width exists under this key.
    gl_display_mode_c partial(1, 2, 3, 4, 5, 6);
    partial.load("Maker", "Partial");
    EXPECT_EQ(partial.width, 800u);
    EXPECT_EQ(partial.height, 2u);
    EXPECT_EQ(partial.stencil_bits, 6u);
}

TEST(GlDisplayMode, Order)
{
    // Traced through the checks below, width decides before colour bits, and colour bits decide
    // before frequency.
    const gl_display_mode_c a60(640, 480, 60, 16, 0, 0), a75(640, 480, 75, 16, 0, 0), a85(640, 480, 85, 16, 0, 0),
        b60(640, 480, 60, 32, 0, 0), big(800, 600, 60, 16, 0, 0);
    EXPECT_TRUE(a60 < a75);
    EXPECT_FALSE(a75 < a60);
    EXPECT_TRUE(a85 < b60); // colour bits decide before frequency
    EXPECT_TRUE(b60 < big);
    // A mode is not less than itself, as std::sort needs for a strict ordering.
    EXPECT_FALSE(a60 < a60);
    std::vector<gl_display_mode_c> modes = {big, b60, a85, a60, a75};
    // The sorted order is a60, a75, a85, b60, big, which the indexed checks confirm.
    std::sort(modes.begin(), modes.end());
    EXPECT_EQ(modes[0].frequency, 60u);
    EXPECT_EQ(modes[2].frequency, 85u);
    EXPECT_EQ(modes[3].color_bits, 32u);
    EXPECT_EQ(modes[4].width, 800u);
}

} // namespace
