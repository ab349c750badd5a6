// The menu presenter on the offscreen driver: the surface reaches the screen through the renderer's
// texture quad, changed parts update, and the renderer's state record stays true.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

#include "engine/opengl/GlRenderer.h"
#include "engine/opengl/GlTexture.h"
#include "frontend/MenuPresenter.h"
#include "image/Image.h"
#include "platform/ui/Surface.h"

namespace {

using namespace plat::ui;

// The fields are ints so that EXPECT_EQ compares numbers rather than characters.
struct Rgb8 {
    int r, g, b;
};

// A pixel of the screen in surface coordinates (GL counts rows from the bottom).
Rgb8 ReadScreen(int x, int y, int height)
{
    unsigned char p[4] = {};
    // Rows are flipped: surface row y is GL row height - 1 - y, so y = 5 with height 60 reads GL
    // row 54. One RGBA pixel is read and its alpha is dropped.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// A macro reports the caller's coordinates on failure. It uses kHeight, so it works only inside
// the fixture.
#define EXPECT_SCREEN(x, y, R, G, B)                                                                                   \
    do {                                                                                                               \
        const Rgb8 px_ = ReadScreen(x, y, kHeight);                                                                    \
        EXPECT_EQ(px_.r, R) << x << "," << y;                                                                          \
        EXPECT_EQ(px_.g, G) << x << "," << y;                                                                          \
        EXPECT_EQ(px_.b, B) << x << "," << y;                                                                          \
    } while (0)

class MenuPresenterTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 60;
    void SetUp() override
    {
        window = plat::CreateGameWindow("menu presenter", kWidth, kHeight, false);
        ASSERT_NE(window, nullptr) << plat::LastVideoError();
        // Setting the screen size makes the renderer draw to the full 80 x 60 window.
        renderer = std::make_unique<gl_window_renderer_c>(window, gl_renderer_settings_c(), 24, 8);
        renderer->set_screen_size(kWidth, kHeight);
    }
    void TearDown() override
    {
        // The renderer is released before the window it was built on is destroyed.
        renderer.reset();
        if (window != nullptr)
            plat::DestroyGameWindow(window);
    }
    plat::WindowHandle window = nullptr;
    std::unique_ptr<gl_window_renderer_c> renderer;
};

TEST_F(MenuPresenterTest, TheSurfaceReachesTheScreenAndChangedPartsUpdate)
{
    Surface screen(kWidth, kHeight);
    Canvas dc = Canvas::Of(screen);
    // The top-left quarter is red, the top-right quarter is green and the bottom half is blue.
    FillRect(dc, {0, 0, kWidth / 2, kHeight / 2}, Rgb(255, 0, 0));
    FillRect(dc, {kWidth / 2, 0, kWidth, kHeight / 2}, Rgb(0, 255, 0));
    FillRect(dc, {0, kHeight / 2, kWidth, kHeight}, Rgb(0, 0, 255));
    CMenuPresenter presenter(*renderer, false);
    presenter.Present(screen, {0, 0, kWidth, kHeight});
    glFinish();
    // The expected texture sizes are the powers of two at or above the surface's 80 and 60.
    EXPECT_EQ(presenter.TextureWidth(), 128);
    EXPECT_EQ(presenter.TextureHeight(), 64);
    EXPECT_SCREEN(5, 5, 255, 0, 0);
    EXPECT_SCREEN(kWidth - 5, 5, 0, 255, 0);
    EXPECT_SCREEN(5, kHeight - 5, 0, 0, 255);
    // The last pixel checks that the quad covers the whole surface and not the padded texture.
    EXPECT_SCREEN(kWidth - 1, kHeight - 1, 0, 0, 255);

    // Only the changed part is sent again: pixels changed outside it stay as they were on screen.
    FillRect(dc, {0, 0, 10, 10}, Rgb(255, 255, 255));
    FillRect(dc, {70, 50, 80, 60}, Rgb(255, 255, 255));
    // Only (0, 0, 10, 10) is passed, so the white square at (70, 50) stays blue on screen. The
    // pixel at (12, 2), just right of the updated part, stays red.
    presenter.Present(screen, {0, 0, 10, 10});
    glFinish();
    EXPECT_SCREEN(2, 2, 255, 255, 255);
    EXPECT_SCREEN(12, 2, 255, 0, 0);
    EXPECT_SCREEN(75, 55, 0, 0, 255);
}

TEST_F(MenuPresenterTest, TheRendererStateRecordLearnsOfTheBinding)
{
    image_c picture(2, 2, IMAGE_FORMAT_RGBA);
    picture.fill(0xFFFFFFFF);
    auto* texture = static_cast<gl_texture_c*>(renderer->create_texture("white", &picture, false, false, false, true));
    ASSERT_NE(texture, nullptr);
    gl_env_mode_t modulate;
    gl_state_c& state = renderer->get_state();
    state.set_texture_units(1);
    // Binding through the state record makes the record believe that unit 0 holds this texture
    // before Present runs.
    state.bind_texture(0, texture, modulate);

    Surface screen(kWidth, kHeight);
    CMenuPresenter presenter(*renderer, false);
    presenter.Present(screen, {0, 0, kWidth, kHeight});

    // The record binds its texture again instead of believing it still bound.
    state.bind_texture(0, texture, modulate);
    // Querying GL directly checks the real binding rather than the record's view of it.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->get_name());
    // The test owns the texture and deletes it before TearDown releases the renderer.
    delete texture;
}

} // namespace
