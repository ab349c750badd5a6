// texture_cache_c through the recording renderer: keys, sharing, counting, the source images it
// builds (loaded, merged, generated) and its failures.

#include <png.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/flare/FlareDesc.h"
#include "engine/texture/Texture.h"
#include "engine/texture/TextureCache.h"
#include "engine/texture/TextureDesc.h"
#include "image/Image.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

using brktest::recording_texture_c;
using brktest::RecordingRenderer;

// libpng write callback: the io pointer is the output std::string, and each chunk is appended to
// it.
void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A small PNG whose pixel (x, y) is `value(x, y)` in every channel of the given colour type.
std::string MakePng(int w, int h, int colour_type, uint8_t (*value)(int, int))
{
    // Gray has 1 channel, RGB 3; any other colour type is written with 4.
    const int channels = colour_type == PNG_COLOR_TYPE_GRAY ? 1 : colour_type == PNG_COLOR_TYPE_RGB ? 3 : 4;
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On a libpng error control returns here and whatever bytes were written so far are returned,
    // possibly none.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return out;
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    png_set_IHDR(png, info, w, h, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row buffer is refilled and written for each of the h rows.
    std::vector<uint8_t> row(static_cast<std::size_t>(w * channels));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                row[static_cast<std::size_t>(x * channels + c)] = value(x, y);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

uint8_t Flat100(int, int) { return 100; }
// For a 4-wide image this gives columns 0, 60, 120, 180.
uint8_t Ramp(int x, int) { return static_cast<uint8_t>(x * 60); }
uint8_t Flat200(int, int) { return 200; }

class TextureCache : public ::testing::Test {
protected:
    TextureCache()
    {
        // Colour 4x4 at 100, a 4x4 grey ramp, a 2x2 grey mask at 200, and a 4x4 ramp mask for
        // same-size merging.
        files.Add("tex\\wall.png", MakePng(4, 4, PNG_COLOR_TYPE_RGB, Flat100));
        files.Add("tex\\grey.png", MakePng(4, 4, PNG_COLOR_TYPE_GRAY, Ramp));
        files.Add("tex\\mask.png", MakePng(2, 2, PNG_COLOR_TYPE_GRAY, Flat200));
        files.Add("tex\\mask4.png", MakePng(4, 4, PNG_COLOR_TYPE_GRAY, Ramp));
    }

    // The tests read the image the renderer received through this cast to the recording texture.
    static recording_texture_c* Recorded(texture_c* t) { return static_cast<recording_texture_c*>(t); }

    CMemoryFileProvider files;
    brktest::ErrorCapture warnings;
    RecordingRenderer renderer;
};

// A texture without users can leave the cache, so that its key is made anew; one in use, or one the
// cache does not hold, stays.
TEST_F(TextureCache, DiscardTakesOnlyUnusedTextures)
{
    // The four flags appear in the key in the order Mip, Filt, HQ and the fourth flag, as the
    // names below show.
    const texture_desc_c request("tex\\wall.png", false, false, true, true);
    // add_ref returns its argument, so it can wrap acquire to take the first reference.
    texture_c* a = renderer.add_ref(renderer.acquire(request));
    texture_c* other = renderer.acquire(texture_desc_c("tex\\grey.png", false, false, true, true));
    // A texture with hits above zero is refused, and so is null.
    EXPECT_FALSE(renderer.discard(a)); // in use
    EXPECT_FALSE(renderer.discard(nullptr));
    EXPECT_EQ(renderer.get_count(), 2);
    renderer.release(a);
    EXPECT_TRUE(renderer.discard(a));
    EXPECT_EQ(renderer.get_count(), 1);
    EXPECT_EQ(renderer.get_first(), other);
    // The key is made again.
    renderer.acquire(request);
    // Three creations: wall, grey, then wall again after it left the cache.
    EXPECT_EQ(renderer.log.count("create_texture"), 3);
    EXPECT_EQ(renderer.get_count(), 2);
    EXPECT_TRUE(renderer.discard(other));
    // After other is discarded, the list holds only the re-made wall texture.
    EXPECT_NE(renderer.get_first(), nullptr);
    EXPECT_EQ(renderer.get_first()->next, nullptr);
}

TEST_F(TextureCache, SameRequestSameTextureAnotherFlagAnotherTexture)
{
    texture_c* a = renderer.acquire(texture_desc_c("tex\\wall.png", true, true, false, false));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(renderer.acquire(texture_desc_c("tex\\wall.png", true, true, false, false)), a);
    EXPECT_EQ(renderer.log.count("create_texture"), 1);
    // The path is stored absolute with a leading backslash, and all four flags are spelled out.
    EXPECT_STREQ(a->get_name().c_str(), "Image=\"\\tex\\wall.png\" Mip=1 Filt=1 HQ=0 Fix=0");
    EXPECT_EQ(a->get_hits(), 0); // acquire takes no reference

    // Each of the four flags makes another texture.
    texture_c* b = renderer.acquire(texture_desc_c("tex\\wall.png", false, true, false, false));
    texture_c* c = renderer.acquire(texture_desc_c("tex\\wall.png", true, false, false, false));
    texture_c* d = renderer.acquire(texture_desc_c("tex\\wall.png", true, true, true, false));
    texture_c* e = renderer.acquire(texture_desc_c("tex\\wall.png", true, true, false, true));
    const std::vector<texture_c*> all = {a, b, c, d, e};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i], all[j]) << i << " " << j;
    EXPECT_EQ(renderer.get_count(), 5);
    // The image reached the renderer as 24-bit colour.
    EXPECT_EQ(renderer.log.calls().front().line(),
              R"(create_texture("Image="\tex\wall.png" Mip=1 Filt=1 HQ=0 Fix=0", 4x4/2, 1, 1, 0, 0))");
}

TEST_F(TextureCache, KeysCompareWithoutRegardToCase)
{
    texture_c* a = renderer.acquire(texture_desc_c("tex\\wall.png", true, true, true, false));
    // Same path in upper case yields the same texture and no second entry.
    texture_c* b = renderer.acquire(texture_desc_c("TEX\\WALL.PNG", true, true, true, false));
    EXPECT_EQ(a, b);
    EXPECT_EQ(renderer.get_count(), 1);
}

TEST_F(TextureCache, NamesResolveAgainstTheCurrentDirectory)
{
    // wall.png under current directory tex resolves to the same key as the absolute \tex\wall.png.
    FileShell::SetCurrentDirectory("tex");
    texture_c* relative = renderer.acquire(texture_desc_c("wall.png", true, true, true, false));
    FileShell::SetCurrentDirectory("\\");
    texture_c* absolute = renderer.acquire(texture_desc_c("\\tex\\wall.png", true, true, true, false));
    EXPECT_EQ(relative, absolute);
}

TEST_F(TextureCache, LoadedImagesBecomeTwentyFourBitColour)
{
    texture_c* t = renderer.acquire(texture_desc_c("tex\\grey.png", false, false, false, false));
    ASSERT_NE(t, nullptr);
    const image_c& img = Recorded(t)->image;
    EXPECT_EQ(img.format, 2u);
    // Index 3*2 is column 2's first channel: Ramp gives 2*60 = 120, copied to all three channels.
    EXPECT_EQ(img.pixels[3 * 2], 120); // column 2 of the ramp, as grey in all three channels
    EXPECT_EQ(img.pixels[3 * 2 + 2], 120);

    // An image in memory is the caller's: converted in place, kept alive, named by its path field.
    image_c mine(2, 2, 4);
    mine.fill(0x80102030);
    // The caller's format-4 image is converted to format 2 in its own object.
    texture_c* m = renderer.acquire(texture_desc_c("my picture", &mine, true, true, true, true));
    EXPECT_STREQ(m->get_name().c_str(), "Image=\"my picture\" Mip=1 Filt=1 HQ=1 Fix=1");
    EXPECT_EQ(mine.format, 2u);
    EXPECT_EQ(mine.pixels[0], 0x10);
}

TEST_F(TextureCache, UnnamedImagesInMemoryGetTextureOfTheirOwn)
{
    image_c red(2, 2, 2), blue(2, 2, 2);
    red.fill(0xFF0000);
    blue.fill(0x0000FF);
    texture_c* a = renderer.acquire(texture_desc_c(nullptr, &red, true, true, true, false));
    texture_c* b = renderer.acquire(texture_desc_c(nullptr, &blue, true, true, true, false));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Byte 2 is 0xFF only in the blue picture, so b was built from blue and not from a's cached
    // red.
    EXPECT_EQ(Recorded(b)->image.pixels[2], 0xFF); // the blue picture, not the red one
    EXPECT_STRNE(a->get_name().c_str(), b->get_name().c_str());
    EXPECT_NE(std::string(a->get_name().c_str()).find("(Unnamed #"), std::string::npos);

    // Kind 2 without either path likewise.
    image_c mask(2, 2, 1);
    mask.fill(0);
    // The nine-argument form takes image path, image, alpha path, alpha image, an invert flag,
    // then the four flags.
    texture_c* c = renderer.acquire(texture_desc_c(nullptr, &red, nullptr, &mask, false, true, true, true, false));
    texture_c* d = renderer.acquire(texture_desc_c(nullptr, &blue, nullptr, &mask, false, true, true, true, false));
    EXPECT_NE(c, d);

    // Named requests keep sharing: an in-memory colour picture with an alpha file is keyed by both.
    texture_c* e = renderer.acquire(texture_desc_c(nullptr, &red, "tex\\mask.png", nullptr, false, 1, 1, 1, 0));
    // The key is "(Unnamed)" plus the alpha path, so the blue picture gets the texture built from
    // red.
    texture_c* f = renderer.acquire(texture_desc_c(nullptr, &blue, "tex\\mask.png", nullptr, false, 1, 1, 1, 0));
    EXPECT_EQ(e, f);
    EXPECT_STREQ(e->get_name().c_str(), "Image=\"(Unnamed)\" Alpha=\"\\tex\\mask.png\" Mip=1 Filt=1 HQ=1 Fix=0");
}

TEST_F(TextureCache, SpotAndFlareKeys)
{
    texture_c* spot = renderer.acquire(texture_desc_c(0.5f, 64));
    EXPECT_STREQ(spot->get_name().c_str(), "Spot=0.5 Size=64 Mip=1 Filt=1 HQ=1 Fix=0");
    EXPECT_EQ(Recorded(spot)->image.format, 2u);
    EXPECT_EQ(Recorded(spot)->image.width, 64);

    flare_desc_c flare;
    flare.colour[0] = 1.0f;
    flare.colour[1] = 0.5f;
    // Each channel is scaled by 255 and clamped: 0.5 gives 0x7F, 2.0 gives 0xFF, -1 gives 0x00,
    // 0.2 gives 0x33, 0.6 gives 0x99.
    flare.colour[2] = 2.0f; // above 1: clamped to 0xFF
    flare.glow_colour[0] = -1.0f;
    flare.disc_colour[2] = 0.2f;
    flare.ring_colour[1] = 0.6f;
    flare.primary_ray_count = 6;
    texture_c* t = renderer.acquire(texture_desc_c(&flare, 32));
    // Groups in the order main, glow, dot, disc, ring; then the angle in degrees and the ray families.
    EXPECT_STREQ(t->get_name().c_str(),
                 "Flare={0xFF7FFF 1 1 0x000000 1 6 0x000000 1 2 0x000033 0.97 0.06 0x009900 0.22 0.02 90 "
                 "6 1 0.07 0.18 0 0.5 0.07 0.1 0 1 0.0166667 0.03} Size=32 Mip=1 Filt=1 HQ=1 Fix=0");
    EXPECT_EQ(renderer.acquire(texture_desc_c(&flare, 32)), t);
    // Any field of the flare is part of the key, so a new size yields a new texture.
    flare.size = 2.0f;
    EXPECT_NE(renderer.acquire(texture_desc_c(&flare, 32)), t);
}

TEST_F(TextureCache, AddRefReleaseAndDescribe)
{
    texture_c* t = renderer.acquire(texture_desc_c(0.5f, 16));
    EXPECT_EQ(renderer.add_ref(t), t);
    renderer.add_ref(t);
    renderer.release(t);
    // Two add_refs and one release leave 1 hit.
    EXPECT_EQ(t->get_hits(), 1);
    renderer.acquire(texture_desc_c(1.0f, 32));
    std::ostringstream out;
    renderer.describe(out);
    // Sizes round down to whole KB: 16*16*3 = 768 bytes shows 0 KB, 32*32*3 = 3072 shows 3 KB, and
    // their sum 3840 shows 3 KB.
    EXPECT_EQ(out.str(), "Texture Cache: 3 KB, 2 map(s)\n"
                         "Spot=0.5 Size=16 Mip=1 Filt=1 HQ=1 Fix=0, 16x16x24, 0 KB, 1 hit(s)\n"
                         "Spot=1 Size=32 Mip=1 Filt=1 HQ=1 Fix=0, 32x32x24, 3 KB, 0 hit(s)\n");
    EXPECT_EQ(renderer.get_memory_size(), 16 * 16 * 3 + 32 * 32 * 3);

    // A texture at 0 hits stays cached.
    renderer.release(t);
    renderer.release(t);
    EXPECT_EQ(renderer.get_count(), 2);
    // Releasing past zero leaves the count at -1 and the entry still cached.
    EXPECT_EQ(t->get_hits(), -1);
}

TEST_F(TextureCache, MergesAnAlphaPictureOfAnotherSize)
{
    // A 2 x 2 mask of 200 scaled to the 4 x 4 colour picture.
    texture_c* t = renderer.acquire(texture_desc_c("tex\\wall.png", "tex\\mask.png", false, false, false, true, false));
    const image_c& img = Recorded(t)->image;
    ASSERT_EQ(img.format, 4u);
    ASSERT_EQ(img.width, 4);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(img.pixels[4 * i], 100) << i;
        // Colour stays 100 and the 2x2 mask's 200 is spread over all 16 pixels.
        EXPECT_EQ(img.pixels[4 * i + 3], 200) << i;
    }
    // Inverted: 255 - alpha, per pixel of a same-size mask.
    texture_c* inv =
        renderer.acquire(texture_desc_c("tex\\wall.png", "tex\\mask4.png", true, false, false, true, false));
    const image_c& v = Recorded(inv)->image;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(v.pixels[4 * x + 3], 255 - x * 60) << x;

    // A caller's alpha picture in colour is made grey and scaled in place.
    image_c colour_mask(1, 1, 2);
    colour_mask.fill(0xFFFFFF);
    // The caller's 1x1 colour alpha image becomes grey (format 1) and 4 wide, matching the colour
    // picture.
    renderer.acquire(texture_desc_c("tex\\wall.png", nullptr, nullptr, &colour_mask, false, true, true, true, true));
    EXPECT_EQ(colour_mask.format, 1u);
    EXPECT_EQ(colour_mask.width, 4);
}

TEST_F(TextureCache, FailuresOfRequests)
{
    struct Case {
        const char* what;
        texture_desc_c request;
        const char* message;
    } cases[] = {
        {"kind 0", texture_desc_c(), "Could not determine texture type!"},
        {"flare without definition", texture_desc_c(static_cast<const flare_desc_c*>(nullptr), 16),
         "Flare not defined!"},
        {"no image path", texture_desc_c(nullptr, false, false, false, false), "Image path not defined!"},
        {"no alpha path", texture_desc_c("tex\\wall.png", nullptr, false, false, false, false, false),
         "Alpha path not defined!"},
    };
    // Each request must end in a fatal report from module Q5K with its own message.
    for (Case& c : cases) {
        auto fatal = brktest::CatchFatal([&] { renderer.acquire(c.request); });
        ASSERT_TRUE(fatal.has_value()) << c.what;
        EXPECT_STREQ(fatal->module(), "Q5K") << c.what;
        EXPECT_STREQ(fatal->message(), c.message) << c.what;
    }
    texture_desc_c odd(0.5f, 8);
    // A kind outside the known ones gets the same report as kind 0, and no failed request leaves
    // an entry.
    odd.kind = 5;
    EXPECT_FATAL(renderer.acquire(odd), "Q5K", "Could not determine texture type!");
    EXPECT_EQ(renderer.get_count(), 0);

    // An image that cannot be loaded fails in the loader.
    EXPECT_FATAL(renderer.acquire(texture_desc_c("tex\\missing.png", 1, 1, 1, 0)), "FSHELL", "File does not exist!");
}

TEST_F(TextureCache, TexturesNotInTheCache)
{
    // A texture the cache never made: add_ref is fatal, release only warns, and its hit count
    // stays 0.
    brktest::recording_texture_c stranger(image_c(1, 1, 2), false, false, false, false);
    EXPECT_FATAL(renderer.add_ref(&stranger), "Q5K", "Texture cache failure!");
    warnings.Clear();
    renderer.release(&stranger);
    EXPECT_NE(warnings.Text().find("Texture cache failure!"), std::string::npos);
    EXPECT_EQ(stranger.get_hits(), 0);
}

TEST_F(TextureCache, FreeAllWarnsAboutTexturesInUse)
{
    texture_c* used = renderer.acquire(texture_desc_c(0.5f, 8));
    renderer.acquire(texture_desc_c(0.7f, 8));
    renderer.add_ref(used);
    warnings.Clear();
    // free_all empties the cache even with a texture in use; the warning names only the used
    // texture.
    renderer.free_all();
    EXPECT_EQ(renderer.get_count(), 0);
    EXPECT_EQ(renderer.get_first(), nullptr);
    const std::string text = warnings.Text();
    EXPECT_NE(text.find("Could not free cache - texture in use!"), std::string::npos);
    EXPECT_NE(text.find("Spot=0.5 Size=8"), std::string::npos);
    EXPECT_EQ(text.find("Spot=0.7"), std::string::npos);
}

// A cache that is destroyed while it holds textures warns and still deletes them.
class BareCache : public texture_cache_c {
public:
    texture_c* create_texture(const char*, image_c* image, bool, bool, bool, bool) override
    {
        return new brktest::recording_texture_c(*image, false, false, false, false);
    }
    int32_t get_max_texture_size() override { return 64; }
};

TEST_F(TextureCache, DestroyingAFullCacheWarns)
{
    warnings.Clear();
    {
        BareCache cache;
        cache.acquire(texture_desc_c(0.5f, 8));
    }
    EXPECT_NE(warnings.Text().find("Texture cache is not empty!"), std::string::npos);
    warnings.Clear();
    {
        BareCache cache;
        cache.acquire(texture_desc_c(0.5f, 8));
        // Emptied with free_all first, the cache is destroyed without that warning.
        cache.free_all();
    }
    EXPECT_EQ(warnings.Text().find("Texture cache is not empty!"), std::string::npos);
}

} // namespace
