/*
 * Drives the OpenGL window renderer through the GlRendererTest fixture, mostly by drawing and then
 * reading pixels back with read_pixel, whose y counts up from the bottom of the screen. Tests
 * cover clearing, flat, lit, textured, blended and fogged triangles, depth testing, screen
 * effects, wire boxes, points and lines. Other tests cover specular light selection, error
 * reporting and texture creation. gl_texture_side is checked as a pure function over a table.
 * Full-screen mode switching goes through recording_video_c, which forwards real work to the SDL
 * video system but logs every mode and context request, so the order of attempts can be compared
 * as text.
 */
#include <GL/gl.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/maps/Map.h"
#include "engine/material/Material.h"
#include "engine/opengl/GlTexture.h"
#include "engine/render/Box.h"
#include "engine/scene/Light.h"
#include "engine/texture/TextureDesc.h"
#include "image/Image.h"
#include "tests/engine_gl/GlTestSupport.h"
#include "tests/support/TestSupport.h"

namespace brktest {
namespace {

// Right after setup the renderer takes its size from the window's client area, and describe starts
// with the vendor line and reports an empty texture cache because nothing has been created yet.
TEST_F(GlRendererTest, SetUpTakesTheClientSizeAndTheDriver)
{
    EXPECT_EQ(renderer->get_screen_width(), kSize);
    EXPECT_EQ(renderer->get_screen_height(), kSize);
    EXPECT_GE(renderer->get_max_texture_size(), 64);
    EXPECT_GE(renderer->get_pixel_format().depthBits, 16);
    std::ostringstream text;
    renderer->describe(text);
    const std::string s = text.str();
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the vendor line.
    EXPECT_EQ(s.rfind("OpenGL Vendor: ", 0), 0u) << s;
    EXPECT_NE(s.find("\nMaximum Texture Size: "), std::string::npos);
    EXPECT_NE(s.find("Texture Units: "), std::string::npos);
    EXPECT_NE(s.find("Multitexture\n"), std::string::npos);
    EXPECT_NE(s.find("\n\nTexture Cache: 0 KB, 0 map(s)\n"), std::string::npos) << s;
}

TEST_F(GlRendererTest, ClearToAColourAndReadBack)
{
    clear_to(1.0f, 0.5f, 0.0f);
    // A channel of 0.5 becomes 127.5 on 8 bits, so 128 with a small tolerance.
    EXPECT_RGB_NEAR(read_pixel(5, 5), 255, 128, 0, 2);
    EXPECT_RGB_NEAR(read_pixel(60, 60), 255, 128, 0, 2);
    // The whole screen as background: no scissor test.
    EXPECT_EQ(renderer->get_state().get_flags() & gl_state_c::SCISSOR, 0u);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // No flag set: no OpenGL state changes and nothing is cleared.
    const uint32_t flags = renderer->get_state().get_flags();
    const float blue[3] = {0.0f, 0.0f, 1.0f};
    // All three clear flags off: the unchanged state flags and the unchanged orange pixel show
    // that nothing was touched.
    renderer->clear(blue, false, false, false);
    EXPECT_EQ(renderer->get_state().get_flags(), flags);
    EXPECT_RGB_NEAR(read_pixel(5, 5), 255, 128, 0, 2);

    // A background rectangle in the top-left quarter clears only there (y from the top).
    const float quarter[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    // The rectangle is normalised with y from the top, so {0, 0, 0.5, 0.5} is the top-left
    // quarter. In read_pixel's bottom-up coordinates that is high y and low x, like (10, 50).
    renderer->set_background_rect_normalised(quarter);
    renderer->clear(blue, true, false, false);
    // A background smaller than the screen turns the scissor test on, the opposite of the
    // full-screen case above.
    EXPECT_NE(renderer->get_state().get_flags() & gl_state_c::SCISSOR, 0u);
    EXPECT_RGB_NEAR(read_pixel(10, 50), 0, 0, 255, 2);   // top left
    EXPECT_RGB_NEAR(read_pixel(10, 10), 255, 128, 0, 2); // bottom left untouched
    EXPECT_RGB_NEAR(read_pixel(50, 50), 255, 128, 0, 2);
    renderer->swap_buffers();
}

// Draws the triangle with the material on a fresh object; answers the centre pixel.
rgba_t draw_centre(gl_window_renderer_c& r, material_c& material, gl_test_object_c& object, float z = 10.0f)
{
    // Every vertex gets a cyan lit colour, so any cyan in the result comes from the engine's lit
    // colours and any other colour comes from the material.
    big_triangle_t tri(z);
    tri.set_lit_colour(0.0f, 1.0f, 1.0f);
    r.begin_object(&object);
    r.draw_triangles(tri.list, 1, &material);
    r.end_object();
    return read_pixel(32, 32);
}

TEST_F(GlRendererTest, FlatAndVertexColouredTriangles)
{
    clear_to(0.0f, 0.0f, 1.0f);
    begin();
    material_c material;
    material.color[0] = 1.0f;
    gl_test_object_c object;
    // Unlit scene: the flat material colour, pure red, is drawn.
    EXPECT_RGB_NEAR(draw_centre(*renderer, material, object), 255, 0, 0, 3);
    // Lit object with vertex colours: the engine's lit colours (cyan) are drawn.
    renderer->end_scene();
    begin(true);
    material.flags = material_c::VERTEX_COLOR | material_c::SMOOTHING;
    clear_to(0.0f, 0.0f, 0.0f);
    EXPECT_RGB_NEAR(draw_centre(*renderer, material, object, 20.0f), 0, 255, 255, 3);
    // Lit without vertex colours: material colour times luminosity.
    material.flags = 0;
    material.luminosity = 0.5f;
    clear_to(0.0f, 0.0f, 0.0f);
    // Red 1.0 times luminosity 0.5 gives 0.5, so 128.
    EXPECT_RGB_NEAR(draw_centre(*renderer, material, object), 128, 0, 0, 3);
    renderer->end_scene();
    // Without a current object nothing is drawn.
    clear_to(0.0f, 0.0f, 0.0f);
    // After end_object and end_scene there is no current object, and draw_triangles leaves the
    // black screen as it is.
    big_triangle_t tri(10.0f);
    renderer->draw_triangles(tri.list, 1, &material);
    EXPECT_RGB_NEAR(read_pixel(32, 32), 0, 0, 0, 1);
}

TEST_F(GlRendererTest, TexturedTriangle)
{
    image_c image(8, 8, IMAGE_FORMAT_RGB);
    image.fill(0x00FF00);
    // An 8 x 8 all-green image, so the centre sample is green whatever the texture coordinates.
    still_map_c* map = new still_map_c(renderer.get(), texture_desc_c("green", &image, false, false, true, false));
    ASSERT_NE(map->get_texture(), nullptr);
    material_c material;
    material.set_color_map(map);
    clear_to(0.0f, 0.0f, 0.0f);
    begin();
    gl_test_object_c object;
    EXPECT_RGB_NEAR(draw_centre(*renderer, material, object), 0, 255, 0, 3);
    renderer->end_scene();
    material.set_color_map(nullptr);
}

TEST_F(GlRendererTest, BlendedTriangleHalvesAndWritesNoDepth)
{
    clear_to(0.0f, 0.0f, 1.0f);
    begin();
    material_c material;
    material.color[0] = 1.0f;
    material.transparency = 0.5f;
    gl_test_object_c object;
    // Red at alpha 0.5 over blue gives red 0.5 x 255 and blue 0.5 x 255, both about 128.
    EXPECT_RGB_NEAR(draw_centre(*renderer, material, object), 128, 0, 128, 4);
    // Half transparency on an object of effective dissolve 0.5: alpha 0.25, blending on, no depth writes.
    clear_to(0.0f, 0.0f, 1.0f);
    object.effective_dissolve = 0.5f;
    // At alpha 0.25 the result is red 0.25 x 255, about 64, and blue 0.75 x 255, about 191.
    EXPECT_RGB_NEAR(draw_centre(*renderer, material, object), 64, 0, 191, 4);
    EXPECT_NE(renderer->get_state().get_flags() & gl_state_c::BLEND, 0u);
    EXPECT_EQ(renderer->get_state().get_flags() & gl_state_c::DEPTH_WRITE, 0u);
    // Additive: added to what is there.
    clear_to(0.0f, 0.0f, 1.0f);
    object.effective_dissolve = 0.0f;
    material.transparency = 0.0f;
    material.flags = material_c::ADDITIVE;
    // Full red added to full blue saturates to magenta, 255, 0, 255.
    EXPECT_RGB_NEAR(draw_centre(*renderer, material, object), 255, 0, 255, 3);
    renderer->end_scene();
}

TEST_F(GlRendererTest, FoggedTriangle)
{
    fog_c fog;
    fog.color[0] = fog.color[1] = fog.color[2] = 1.0f;
    fog.min_distance = 0.0f;
    fog.max_distance = 20.0f;
    clear_to(0.0f, 0.0f, 0.0f);
    begin(false, &fog);
    material_c material; // black
    gl_test_object_c object;
    // Fog runs from 0 to 20, and the triangle lies at 10, half way, so black blends half way to
    // white fog, about 128. The tolerance is wider than elsewhere.
    EXPECT_RGB_NEAR(draw_centre(*renderer, material, object), 128, 128, 128, 12);
    // Without the fog bit on the object, no fog.
    object.flags &= ~0x10u;
    EXPECT_RGB_NEAR(draw_centre(*renderer, material, object), 0, 0, 0, 2);
    renderer->end_scene();
}

TEST_F(GlRendererTest, DepthTestFollowsTheSwitchAndTheObject)
{
    clear_to(0.0f, 0.0f, 0.0f);
    begin();
    material_c near_red, far_green;
    near_red.color[0] = 1.0f;
    far_green.color[1] = 1.0f;
    gl_test_object_c object;
    draw_centre(*renderer, near_red, object, 10.0f);
    // The green triangle at 30 lies behind the red one at 10 and fails the depth test, so red
    // stays.
    EXPECT_RGB_NEAR(draw_centre(*renderer, far_green, object, 30.0f), 255, 0, 0, 3);
    object.flags &= ~0x4u; // no depth test for this object: drawn over
    EXPECT_RGB_NEAR(draw_centre(*renderer, far_green, object, 30.0f), 0, 255, 0, 3);
    renderer->end_scene();
}

TEST_F(GlRendererTest, ScreenMultiplyAndBlend)
{
    const float grey[3] = {0.5f, 0.5f, 0.5f}, one[3] = {1.0f, 1.0f, 1.0f}, red[3] = {1.0f, 0.0f, 0.0f};
    clear_to(1.0f, 1.0f, 1.0f);
    const uint32_t flags = renderer->get_state().get_flags();
    // Multiplying by white and blending at amount 0 change nothing, and the equal state flags show
    // that neither call drew.
    renderer->multiply_screen(one);
    renderer->blend_screen(red, 0.0f);
    EXPECT_EQ(renderer->get_state().get_flags(), flags); // neither drew
    EXPECT_RGB_NEAR(read_pixel(32, 32), 255, 255, 255, 1);
    // White times 0.5 gives 128 on each channel.
    renderer->multiply_screen(grey);
    EXPECT_RGB_NEAR(read_pixel(32, 32), 128, 128, 128, 2);
    // Red blended at 0.5 over grey 128 gives red (255 + 128) / 2, about 191, and green and blue
    // 128 / 2 = 64. The sample is near a corner to show that the blend covers the whole screen.
    renderer->blend_screen(red, 0.5f);
    EXPECT_RGB_NEAR(read_pixel(3, 60), 191, 64, 64, 3);
}

TEST_F(GlRendererTest, WireBoxOnlyOutsideObjects)
{
    clear_to(0.0f, 0.0f, 0.0f);
    begin();
    box_c box;
    box.set(CVector3(-5.0f, -5.0f, 10.0f), CVector3(5.0f, 5.0f, 20.0f));
    const float white[3] = {1.0f, 1.0f, 1.0f};
    gl_test_object_c object;
    // Inside begin_object/end_object the box draws nothing, as the zero count below shows.
    renderer->begin_object(&object);
    renderer->draw_box(box, white, CMatrix34());
    renderer->end_object();
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int lit = 0;
    for (int i = 0; i < kSize * kSize; ++i)
        lit += pixels[i * 4] > 128 ? 1 : 0;
    EXPECT_EQ(lit, 0);
    // Outside an object the wire box is drawn. lit is known to be 0 at this point, so adding to it
    // counts only this frame's bright pixels.
    renderer->draw_box(box, white, CMatrix34());
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int i = 0; i < kSize * kSize; ++i)
        lit += pixels[i * 4] > 128 ? 1 : 0;
    EXPECT_GT(lit, 50);
    EXPECT_RGB_NEAR(read_pixel(32, 32), 0, 0, 0, 1); // wire only: the middle stays empty
    renderer->end_scene();
}

TEST_F(GlRendererTest, SpecularLightsAreTheFirstFourThatCastMaps)
{
    std::vector<std::unique_ptr<light_c>> lights;
    std::vector<light_c*> list;
    // Seven distant lights that affect specular; light 1 is then made a point light.
    for (int i = 0; i < 7; ++i) {
        lights.push_back(std::make_unique<light_c>("light"));
        lights.back()->kind = light_c::DISTANT | light_c::AFFECTS_SPECULAR;
        list.push_back(lights.back().get());
    }
    lights[1]->kind = light_c::POINT | light_c::AFFECTS_SPECULAR; // casts no map
    // The second begin_scene call differs from this one only in the eighth argument, and with it
    // false no specular lights are chosen.
    renderer->begin_scene(list.data(), 7, 1.0f, 100.0f, true, true, false, true, nullptr, nullptr, 0.0f, false);
    // The first four map-casting lights are list[0], list[2], list[3] and list[4]. The point light
    // list[1] is skipped and list[5] and list[6] fall beyond the limit of four.
    ASSERT_EQ(renderer->get_specular_light_count(), 4);
    EXPECT_EQ(renderer->get_specular_light(0), list[0]);
    EXPECT_EQ(renderer->get_specular_light(1), list[2]);
    EXPECT_EQ(renderer->get_specular_light(3), list[4]);
    renderer->end_scene();
    // end_scene empties the selection.
    EXPECT_EQ(renderer->get_specular_light_count(), 0);
    renderer->begin_scene(list.data(), 7, 1.0f, 100.0f, true, true, false, false, nullptr, nullptr, 0.0f, false);
    EXPECT_EQ(renderer->get_specular_light_count(), 0);
    renderer->end_scene();
}

TEST_F(GlRendererTest, OpenGlErrorsAreFatal)
{
    // A negative line width is rejected by OpenGL with GL_INVALID_VALUE, leaving an error pending.
    glLineWidth(-1.0f); // GL_INVALID_VALUE
    auto error = CatchFatal([] { gl_check_error(); });
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->module(), "Q5K_GL");
    EXPECT_STREQ(error->location(), "OpenGL");
    EXPECT_STREQ(error->message(), "Numeric argument out of range!");
    // A second check finds no pending error and returns normally, which shows the first check
    // consumed it.
    gl_check_error(); // the error state was read and cleared
    EXPECT_STREQ(gl_error_message(GL_INVALID_ENUM), "Enumerated argument out of range!");
    EXPECT_STREQ(gl_error_message(GL_INVALID_OPERATION), "Illegal operation!");
    EXPECT_STREQ(gl_error_message(GL_STACK_OVERFLOW), "Stack overflow!");
    EXPECT_STREQ(gl_error_message(GL_STACK_UNDERFLOW), "Stack underflow!");
    EXPECT_STREQ(gl_error_message(GL_OUT_OF_MEMORY), "Out of memory!");
    EXPECT_STREQ(gl_error_message(GL_TABLE_TOO_LARGE), "Table too large!");
    EXPECT_STREQ(gl_error_message(0x1234), "Unknown OpenGL error!");
}

// ---- textures --------------------------------------------------------------------------------------

TEST(GlTextureSide, Table)
{
    // side is the image side, level the resolution setting, fixed exempts the texture from the
    // reduction, and max is the driver's largest texture side.
    struct row_t {
        int32_t side;
        int level;
        bool fixed;
        int32_t max;
        int32_t expected;
    };
    // At level 256, 300 rounds down to 256 and 200 to 128. Level 128 halves those results and
    // level 0 quarters them, as 64 becomes 16. Small results stop at 4, but a side of 1 stays 1.
    // fixed ignores the level, as 300 stays 256, and max caps the side: 2048 becomes 1024, and 512
    // with max 256 becomes 256.
    const row_t rows[] = {
        {300, 256, false, 1024, 256}, {200, 256, false, 1024, 128},   {300, 128, false, 1024, 128},
        {200, 128, false, 1024, 64},  {2048, 256, false, 1024, 1024}, {1024, 256, false, 1024, 1024},
        {64, 0, false, 1024, 16},     {15, 0, false, 1024, 4},        {8, 0, false, 1024, 4},
        {7, 0, false, 1024, 4},       {7, 128, false, 1024, 4},       {8, 128, false, 1024, 4},
        {300, 0, true, 1024, 256},    {1, 256, false, 1024, 1},       {512, 256, false, 256, 256},
    };
    for (const row_t& r : rows)
        EXPECT_EQ(gl_texture_side(r.side, r.level, r.fixed, r.max), r.expected)
            << r.side << " at " << r.level << (r.fixed ? " fixed" : "") << " max " << r.max;
}

TEST_F(GlRendererTest, TextureUploadSizes)
{
    image_c image(300, 200, IMAGE_FORMAT_RGB);
    image.fill(0x808080);
    // 300 x 200 at the default settings gives 256 x 128, by the same rule as the table rows.
    texture_c* t = renderer->create_texture("a", &image, false, true, true, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_width(), 256);
    EXPECT_EQ(t->get_height(), 128);
    EXPECT_EQ(image.width, 256); // scaled in place
    EXPECT_EQ(t->get_bits_per_pixel(), 24);
    // Only the base level's bytes are counted here: 256 x 128 x 3.
    EXPECT_EQ(t->get_memory_size(), 256 * 128 * 3);
    EXPECT_FALSE(t->has_alpha());
    delete t;

    // A smaller largest side and no driver mipmaps: every level is uploaded.
    renderer->restrict_driver(renderer->get_state().get_extensions() & ~GL_X_GENERATE_MIPMAP,
                              renderer->get_state().get_unit_count(), 32);
    image_c big(128, 128, IMAGE_FORMAT_RGBA);
    big.fill(0xFF00FF00);
    // The 32 limit reduces 128 to 32, and an RGBA image gives 32 bits per pixel with alpha.
    auto* sized = static_cast<gl_texture_c*>(renderer->create_texture("b", &big, false, false, true, false));
    EXPECT_EQ(sized->get_width(), 32);
    EXPECT_TRUE(sized->has_alpha());
    EXPECT_EQ(sized->get_bits_per_pixel(), 32);
    delete sized;

    // The current extension mask still lacks GL_X_GENERATE_MIPMAP, so mipmap generation stays off;
    // only the largest side goes back to 1024.
    renderer->restrict_driver(renderer->get_state().get_extensions(), renderer->get_state().get_unit_count(), 1024);
    image_c strip(64, 16, IMAGE_FORMAT_RGB);
    strip.fill(0x102030);
    auto* mip = static_cast<gl_texture_c*>(renderer->create_texture("c", &strip, true, true, true, true));
    EXPECT_EQ(mip->get_level_count(), 7); // 64x16 32x8 16x4 8x2 4x1 2x1 1x1
    int expected = 0;
    // Both sides halve down to a floor of 1 until both reach 1. That gives 1024 + 256 + 64 + 16 +
    // 4 + 2 + 1 = 1367 texels, times 3 bytes = 4101.
    for (int w = 64, h = 16;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        expected += w * h * 3;
        if (w == 1 && h == 1)
            break;
    }
    EXPECT_EQ(mip->get_memory_size(), expected);
    delete mip;

    image_c bgr(8, 8, IMAGE_FORMAT_BGR);
    bgr.fill(0);
    // A BGR image is rejected fatally, and the error's location is the texture's name.
    auto error = CatchFatal([&] { renderer->create_texture("bad key", &bgr, false, false, false, false); });
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->module(), "Q5K_GL");
    EXPECT_STREQ(error->location(), "bad key");
    EXPECT_STREQ(error->message(), "Invalid texture image!");
}

class GlRendererLowSettingsTest : public GlRendererTest {
protected:
    void SetUp() override
    {
        // Low resolution, the lowest quality and compression level 0, applied before the renderer
        // opens.
        gl_renderer_settings_c settings;
        settings.set_level(gl_renderer_settings_c::TEXTURE_RESOLUTION, 128);
        settings.set_level(gl_renderer_settings_c::TEXTURE_QUALITY, 0);
        settings.set_level(gl_renderer_settings_c::COMPRESSION, 0);
        open(settings);
    }
};

TEST_F(GlRendererLowSettingsTest, ResolutionAndQualityFollowTheSettings)
{
    image_c image(300, 200, IMAGE_FORMAT_RGB);
    image.fill(0x808080);
    texture_c* t = renderer->create_texture("a", &image, false, true, true, false);
    EXPECT_EQ(t->get_width(), 128); // 150 x 100, then 128 x 64
    EXPECT_EQ(t->get_height(), 64);
    EXPECT_LT(t->get_bits_per_pixel(), 24); // forced low quality
    delete t;
    image_c fixed(300, 200, IMAGE_FORMAT_RGB);
    fixed.fill(0);
    // The last argument true exempts the texture from the resolution setting, so 300 x 200 still
    // becomes 256 x 128.
    t = renderer->create_texture("b", &fixed, false, true, true, true);
    EXPECT_EQ(t->get_width(), 256); // exempt from the reduction
    delete t;
}

// ---- full-screen mode logic through a recording display system -------------------------------------

class recording_video_c : public plat::VideoSystem {
public:
    // Size queries, contexts and proc addresses are forwarded to the real SDL video system; only
    // mode switching is faked.
    bool GetDesktopSize(int& w, int& h) override { return plat::SdlVideoSystem().GetDesktopSize(w, h); }
    bool GetClientSize(plat::WindowHandle window, int& w, int& h) override
    {
        return plat::SdlVideoSystem().GetClientSize(window, w, h);
    }
    std::vector<plat::DisplayMode> ListDisplayModes() override { return {}; }
    bool SetDisplayMode(plat::WindowHandle, const plat::DisplayMode& mode) override
    {
        log += "set " + std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" +
               std::to_string(mode.colorBits) + "@" + std::to_string(mode.frequency) + "; ";
        // A switch succeeds only at offered_bits or broken_bits, and every attempt is logged,
        // successful or not.
        const bool offered = mode.colorBits == offered_bits || mode.colorBits == broken_bits;
        if (offered)
            switched = true;
        return offered;
    }
    void RestoreDisplayMode(plat::WindowHandle) override
    {
        log += "restore; ";
        switched = false;
    }
    std::unique_ptr<plat::GlContext> CreateContext(plat::WindowHandle window, const plat::PixelFormat& asked) override
    {
        log += "context " + std::to_string(asked.colorBits) + "/" + std::to_string(asked.depthBits) + "; ";
        // A switch to broken_bits succeeds but gets no context, so the renderer must restore the
        // display and try the next depth.
        if (asked.colorBits == broken_bits)
            return nullptr;
        plat::PixelFormat any = asked;
        any.colorBits = 0; // the headless surface has one format
        return plat::SdlVideoSystem().CreateContext(window, any);
    }
    void* GetProcAddress(const char* name) override { return plat::SdlVideoSystem().GetProcAddress(name); }
    // Without swap control, describe_driver must leave the swap control line out.
    bool HasSwapControl() override { return false; }

    int offered_bits = 16;
    int broken_bits = -1; // a mode that switches but gets no context
    bool switched = false;
    std::string log;
};

TEST(GlFullscreenRenderer, ColourDepthsAreTriedInTurn)
{
    plat::WindowHandle window = plat::CreateGameWindow("full", 64, 48, true);
    ASSERT_NE(window, nullptr);
    recording_video_c video;
    video.broken_bits = 24;
    {
        gl_fullscreen_renderer_c r(window, gl_renderer_settings_c(), gl_display_mode_c(64, 48, 60, 0, 24, 8), video);
        // Trace with offered 16 and broken 24: 32 bits fails to switch, 24 switches but gets no
        // context and is restored, and 16 switches and gets its context.
        EXPECT_EQ(video.log, "set 64x48x32@60; set 64x48x24@60; context 24/24; restore; set 64x48x16@60; "
                             "context 16/24; ");
        EXPECT_TRUE(video.switched);
        EXPECT_EQ(r.get_screen_width(), 64);
        EXPECT_EQ(r.get_screen_height(), 48);
        EXPECT_FLOAT_EQ(r.get_pixel_aspect(), 1.0f);
        // Describe lists no swap control: the display system has none.
        std::ostringstream text;
        r.describe_driver(text);
        EXPECT_EQ(text.str().find("Swap Control"), std::string::npos);
    }
    // Destroying the renderer restores the display mode.
    EXPECT_FALSE(video.switched); // put back when the renderer goes
    plat::DestroyGameWindow(window);
}

TEST(GlFullscreenRenderer, NoWorkingDepthIsFatalAndTheDisplayIsBack)
{
    plat::WindowHandle window = plat::CreateGameWindow("full", 64, 48, true);
    ASSERT_NE(window, nullptr);
    recording_video_c video;
    // Only 8 and 32 switch, and 32 gets no context. With no depth left to try the renderer fails
    // fatally, and switched is false afterwards, so the display was restored.
    video.offered_bits = 8;
    video.broken_bits = 32;
    auto error = CatchFatal([&] {
        gl_fullscreen_renderer_c r(window, gl_renderer_settings_c(), gl_display_mode_c(64, 48, 0, 0, 0, 0), video);
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->module(), "Q5K_GL");
    EXPECT_STREQ(error->message(), "OpenGL doesn't support this mode!");
    EXPECT_FALSE(video.switched);
    // A mode with its colour bits is tried once.
    video.log.clear();
    error = CatchFatal([&] {
        gl_fullscreen_renderer_c r(window, gl_renderer_settings_c(), gl_display_mode_c(64, 48, 0, 24, 0, 0), video);
    });
    EXPECT_TRUE(error.has_value());
    // A mode that names its colour bits makes exactly one attempt, and 24 is not offered.
    EXPECT_EQ(video.log, "set 64x48x24@0; ");
    plat::DestroyGameWindow(window);
}

} // namespace
} // namespace brktest

namespace brktest {
namespace {

TEST_F(GlRendererTest, PointsAndLines)
{
    // All three vertices lie at z 10; the first is drawn as a point and the other two become the
    // ends of a line.
    float points[3][3] = {{0.0f, 0.0f, 10.0f}, {-5.0f, 0.0f, 10.0f}, {5.0f, 0.0f, 10.0f}};
    mesh_vertex_c v[3] = {};
    for (int i = 0; i < 3; ++i) {
        v[i].point = points[i];
        v[i].lit_colour[1] = 1.0f;
    }
    mesh_vertex_c* list[1] = {&v[0]};
    material_c material;
    material.color[0] = 1.0f;
    material.point_size = 5.0f;
    gl_test_object_c object;
    clear_to(0.0f, 0.0f, 0.0f);
    begin();
    renderer->begin_object(&object);
    renderer->draw_points(list, 1, &material);
    EXPECT_RGB_NEAR(read_pixel(32, 32), 255, 0, 0, 2);
    // A point size of 5 covers two pixels each side of the centre, so (33, 31) is inside and (40,
    // 32) is outside.
    EXPECT_RGB_NEAR(read_pixel(33, 31), 255, 0, 0, 2); // five pixels wide
    EXPECT_RGB_NEAR(read_pixel(40, 32), 0, 0, 0, 1);
    // A lit line with vertex colours: the engine's colours (green), as wide as the point size.
    mesh_line_c line{};
    line.ends[0] = &v[1];
    line.ends[1] = &v[2];
    material.flags = material_c::VERTEX_COLOR | material_c::SMOOTHING;
    renderer->end_object();
    renderer->end_scene();
    begin(true);
    renderer->begin_object(&object);
    renderer->draw_lines(&line, 1, &material);
    renderer->end_object();
    EXPECT_RGB_NEAR(read_pixel(20, 32), 0, 255, 0, 2); // the line spans x 16..48
    // Off the line vertically and beyond its end at x 8: both stay black.
    EXPECT_RGB_NEAR(read_pixel(20, 20), 0, 0, 0, 1);
    EXPECT_RGB_NEAR(read_pixel(8, 32), 0, 0, 0, 1);
    renderer->end_scene();
}

TEST_F(GlRendererTest, FilteringFollowsRequestAndSettings)
{
    image_c image(16, 16, IMAGE_FORMAT_RGB);
    image.fill(0);
    // Binds the texture and reads one filter parameter from the current 2D texture binding.
    auto filter_of = [](texture_c* t, GLenum which) {
        t->bind();
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
        return value;
    };
    texture_c* nearest = renderer->create_texture("n", &image, false, false, true, false);
    EXPECT_EQ(filter_of(nearest, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(filter_of(nearest, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    texture_c* linear = renderer->create_texture("l", &image, true, true, true, false);
    EXPECT_EQ(filter_of(linear, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // A linear request with mipmaps gives trilinear minification.
    EXPECT_EQ(filter_of(linear, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    delete nearest;
    delete linear;
    // Checks that the texture queries and deletes left no OpenGL error pending.
    gl_check_error();
}

TEST_F(GlRendererTest, UnusableDepthRangeLeavesNoError)
{
    // Near and far are both 0, an unusable depth range; beginning and ending the scene must not
    // leave an OpenGL error behind.
    renderer->begin_scene(nullptr, 0, 0.0f, 0.0f, true, false, false, false, nullptr, nullptr, 0.0f, false);
    renderer->end_scene();
    gl_check_error();
}

} // namespace
} // namespace brktest
