// renderer_c's own behaviour (screen size, aspect, normalised rectangles, the base slots) and what
// the recording fake renderer writes for each call.

#include <cmath>
#include <cstdint>
#include <sstream>

#include "engine/render/Box.h"
#include "engine/render/Rectangle.h"
#include "engine/render/Renderer.h"
#include "engine/texture/TextureDesc.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

// A renderer with only the abstract slots filled: slots 12 to 28 are the base's.
class BareRenderer : public renderer_c {
public:
    ~BareRenderer() override { free_all(); }
    texture_c* create_texture(const char*, image_c*, bool, bool, bool, bool) override { return nullptr; }
    int32_t get_max_texture_size() override { return 256; }
    void* get_device_context() override { return nullptr; }
    // These overrides record what the base passes on, so tests can check set_screen_size and the
    // normalised setters by their pixel results.
    void screen_size_changed(int32_t w, int32_t h) override { last_size[0] = w, last_size[1] = h; }
    void set_background_rect(int32_t x, int32_t y, int32_t w, int32_t h) override { background = {x, y, w, h}; }
    void set_viewport(int32_t x, int32_t y, int32_t w, int32_t h) override { viewport = {x, y, w, h}; }
    void swap_buffers() override {}
    void clear(const float*, bool, bool, bool) override {}
    void render_objects(geom_object_c**, int32_t, light_c**, int32_t, float, float, bool, bool, bool, bool, fog_c*,
                        map_c*, float, bool, bool) override
    {}
    void begin_scene(light_c**, int32_t, float, float, bool, bool, bool, bool, fog_c*, map_c*, float, bool) override {}
    void end_scene() override {}

    int32_t last_size[2] = {0, 0};
    std::vector<int32_t> background, viewport;
};

TEST(Renderer, ConstructedWithZeroScreenAndSquarePixels)
{
    // Before any set_screen_size the screen is 0 by 0, so the viewport and its half width are
    // zero, and pixels count as square.
    BareRenderer r;
    EXPECT_EQ(r.get_screen_width(), 0);
    EXPECT_EQ(r.get_screen_height(), 0);
    EXPECT_EQ(r.get_pixel_aspect(), 1.0f);
    EXPECT_EQ(r.get_viewport()[2], 0);
    EXPECT_EQ(r.get_half_viewport_width(), 0.0f);
}

TEST(Renderer, ScreenSizeAndPixelAspect)
{
    BareRenderer r;
    r.set_screen_size(800, 600);
    EXPECT_EQ(r.get_pixel_aspect(), 1.0f);
    EXPECT_EQ(r.last_size[0], 800);
    EXPECT_EQ(r.last_size[1], 600);
    // Pixels stay square on screens of every shape, and in a window on a desktop of any shape.
    r.set_screen_size(1280, 1024);
    EXPECT_EQ(r.get_pixel_aspect(), 1.0f);
    r.set_screen_size(1920, 1080);
    EXPECT_EQ(r.get_pixel_aspect(), 1.0f);
    // In the four-argument form, the first pair is the screen size that gets reported back; the
    // second pair does not change the aspect.
    r.set_screen_size(640, 480, 1920, 1080);
    EXPECT_EQ(r.get_screen_width(), 640);
    EXPECT_EQ(r.get_pixel_aspect(), 1.0f);
    r.set_screen_size(1440, 900, 1680, 1050);
    EXPECT_EQ(r.get_pixel_aspect(), 1.0f);
    EXPECT_EQ(r.last_size[0], 1440);
}

TEST(Renderer, NormalisedRectanglesTruncateToPixels)
{
    BareRenderer r;
    r.set_screen_size(800, 600);
    // Each normalised value is multiplied by the screen size and truncated, so 0.3333 × 800 =
    // 266.64 becomes 266 and 0.999 × 600 = 599.4 becomes 599. The halves come from the truncated
    // pixels, 266 / 2 = 133 and 599 / 2 = 299.5, not from 0.3333 × 400.
    struct Case {
        float in[4];
        std::vector<int32_t> want;
        float half_w, half_h;
    } cases[] = {
        {{0, 0, 1, 1}, {0, 0, 800, 600}, 400, 300},
        {{0.5f, 0.5f, 0.25f, 0.25f}, {400, 300, 200, 150}, 100, 75},
        {{0.3333f, 0.1f, 0.3333f, 0.999f}, {266, 60, 266, 599}, 133, 299.5f},
    };
    for (const Case& c : cases) {
        r.set_viewport_normalised(c.in);
        EXPECT_EQ(r.viewport, c.want);
        EXPECT_EQ(std::vector<int32_t>(r.get_viewport(), r.get_viewport() + 4), c.want);
        EXPECT_EQ(r.get_half_viewport_width(), c.half_w);
        EXPECT_EQ(r.get_half_viewport_height(), c.half_h);
        r.set_background_rect_normalised(c.in);
        EXPECT_EQ(r.background, c.want);
        EXPECT_EQ(std::vector<int32_t>(r.get_background_rect(), r.get_background_rect() + 4), c.want);
    }
}

TEST(Renderer, NormalisedValuesBeyondAnyPixelCountAreLimited)
{
    BareRenderer r;
    r.set_screen_size(800, 600);
    // Products beyond int32 saturate: 1e30 × 800 gives INT32_MAX and -1e30 × 600 gives INT32_MIN.
    // NaN becomes 0, and a negative fraction within range stays, since -0.5 × 600 = -300.
    const float wild[4] = {1e30f, -1e30f, NAN, -0.5f};
    r.set_viewport_normalised(wild);
    EXPECT_EQ(r.viewport, (std::vector<int32_t>{INT32_MAX, INT32_MIN, 0, -300}));
}

TEST(Renderer, BaseSlotsDoNothingAndDescribeWritesTheCache)
{
    BareRenderer r;
    const float colour[3] = {1, 0, 0};
    box_c box;
    rectangle_c rect;
    CMatrix34 m;
    // BareRenderer does not override these slots, so each call reaches the base version, here with
    // null pointers and empty shapes.
    r.begin_object(nullptr);
    r.end_object();
    r.draw_text_mb(nullptr, 0, 0, "x", nullptr, nullptr, false);
    r.draw_text(nullptr, 0, 0, "x", nullptr, nullptr, false);
    r.draw_text_mb_f(nullptr, 0, 0, "x", colour, 0, true);
    r.draw_text_f(nullptr, 0, 0, "x", colour, 0, true);
    r.draw_grid(nullptr);
    r.draw_pixel_map(nullptr);
    r.draw_dots(nullptr, m);
    r.draw_box(box, colour, m);
    r.draw_rectangle(rect, colour, m);
    r.draw_sprite(nullptr, 0, false);
    r.draw_triangles(nullptr, 0, nullptr);
    r.draw_lines(nullptr, 0, nullptr);
    r.draw_points(nullptr, 0, nullptr);
    r.multiply_screen(colour);
    r.blend_screen(colour, 0.5f);
    std::ostringstream out;
    r.describe(out);
    // No texture was created, so the cache reports zero kilobytes and zero maps.
    EXPECT_EQ(out.str(), "Texture Cache: 0 KB, 0 map(s)\n");
}

TEST(RecordingRenderer, RecordsEveryCallWithItsArguments)
{
    brktest::RecordingRenderer r;
    // Labels replace pointers in the log. The labelled font and first light print as font and sun,
    // while unlabelled pointers are numbered in order of first appearance: light_b is #1 and the
    // sprite is #2.
    int font = 0, sprite = 0, light_a = 0, light_b = 0;
    r.log.set_label(&font, "font");
    r.log.set_label(&light_a, "sun");
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    light_c* lights[2] = {reinterpret_cast<light_c*>(&light_a), reinterpret_cast<light_c*>(&light_b)};
    box_c box;
    box.set(CVector3(-1, -1, -1), CVector3(1, 2, 3));
    rectangle_c rect;
    rect.set(0, 0, 5, 2, 1);

    r.set_screen_size(800, 600);
    const float whole[4] = {0, 0, 1, 1};
    // The normalised call appears in the log as the pixel set_viewport it produces.
    r.set_viewport_normalised(whole);
    r.clear(grey, true, true, false);
    r.begin_scene(lights, 2, 1.0f, 100.0f, true, true, false, false, nullptr, nullptr, 0.5f, false);
    r.begin_object(nullptr);
    r.draw_box(box, grey, CMatrix34::Translation(CVector3(0, 0, 1)));
    r.draw_rectangle(rect, grey, CMatrix34());
    r.end_object();
    r.draw_sprite(reinterpret_cast<sprite_c*>(&sprite), 0.25f, true);
    r.draw_text_f(reinterpret_cast<texture_font_c*>(&font), 0.1f, 0.2f, "Hej", grey, 0.0f, false);
    r.blend_screen(grey, 0.75f);
    r.end_scene();
    r.swap_buffers();

    // begin_scene prints the two lights as one list without the count argument, and bools print as
    // 1 and 0. The translated box matrix prints as twelve numbers ending in the translation 0 0 1,
    // and the default matrix prints as identity.
    EXPECT_EQ(r.log.text(), "screen_size_changed(800, 600)\n"
                            "set_viewport(0, 0, 800, 600)\n"
                            "clear((0.5 0.5 0.5), 1, 1, 0)\n"
                            "begin_scene([sun, #1], 1, 100, 1, 1, 0, 0, null, null, 0.5, 0)\n"
                            "begin_object(null)\n"
                            "draw_box(box[-1 -1 -1, 1 2 3], (0.5 0.5 0.5), {1 0 0 0 1 0 0 0 1 0 0 1})\n"
                            "draw_rectangle(rect[0 0 5, 2 1], (0.5 0.5 0.5), identity)\n"
                            "end_object()\n"
                            "draw_sprite(#2, 0.25, 1)\n"
                            "draw_text_f(font, 0.1, 0.2, \"Hej\", (0.5 0.5 0.5), 0, 0)\n"
                            "blend_screen((0.5 0.5 0.5), 0.75)\n"
                            "end_scene()\n"
                            "swap_buffers()\n");
    EXPECT_EQ(r.log.count("draw_box"), 1);
    EXPECT_EQ(r.log.names().front(), "screen_size_changed");
    r.log.clear();
    EXPECT_TRUE(r.log.calls().empty());
}

TEST(RecordingRenderer, RecordsCreateTextureAndKeepsThePicture)
{
    brktest::RecordingRenderer r;
    // acquire asks create_texture for an 8-pixel spot texture; the logged line carries the
    // description string and the creation flags.
    texture_c* spot = r.acquire(texture_desc_c(0.5f, 8));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(
        r.log.lines("create_texture"),
        std::vector<std::string>{"create_texture(\"Spot=0.5 Size=8 Mip=1 Filt=1 HQ=1 Fix=0\", 8x8/2, 1, 1, 1, 0)"});
    auto* recorded = static_cast<brktest::recording_texture_c*>(spot);
    EXPECT_EQ(recorded->image.width, 8);
    // Pixels are 3 bytes each, so row 4, column 4 starts at (4 × 8 + 4) × 3 = 108, the middle of
    // the 8 × 8 image.
    EXPECT_EQ(recorded->image.pixels[(4 * 8 + 4) * 3], 255); // the spot's centre
    EXPECT_TRUE(recorded->mipmap);
    EXPECT_FALSE(recorded->fixed);
    // 8 × 8 pixels of 3 bytes each is 192.
    EXPECT_EQ(spot->get_memory_size(), 8 * 8 * 3);

    // With refuse_textures set, create_texture is still called and logged, but acquire returns
    // null and the count of held textures stays at 1.
    r.refuse_textures = true;
    EXPECT_EQ(r.acquire(texture_desc_c(0.25f, 8)), nullptr);
    EXPECT_EQ(r.get_count(), 1);
    EXPECT_EQ(r.log.count("create_texture"), 2);
}

} // namespace
