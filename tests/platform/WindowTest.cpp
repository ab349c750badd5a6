#include <gtest/gtest.h>

#include <GL/gl.h>

#include "platform/window/Window.h"

namespace {

// A real context on the headless driver: clear to a colour and read it back.
TEST(Window, HeadlessContextClearsAndReadsBack)
{
    plat::WindowHandle window = plat::CreateGameWindow("test", 64, 48, false);
    ASSERT_NE(window, nullptr) << plat::LastVideoError();
    plat::VideoSystem& video = plat::SdlVideoSystem();
    plat::PixelFormat asked;
    asked.depthBits = 24;
    asked.stencilBits = 8;
    auto context = video.CreateContext(window, asked);
    ASSERT_NE(context, nullptr) << plat::LastVideoError();
    const plat::PixelFormat got = context->GetPixelFormat();
    EXPECT_GE(got.colorBits, 24);
    EXPECT_GE(got.depthBits, 16);
    EXPECT_TRUE(got.doubleBuffered);
    int w = 0, h = 0;
    ASSERT_TRUE(video.GetClientSize(window, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_NE(video.GetProcAddress("glActiveTextureARB"), nullptr);

    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 2);
    EXPECT_EQ(pixel[2], 0);
    context->SwapBuffers();
    context.reset();
    plat::DestroyGameWindow(window);
}

TEST(Window, DesktopSizeIsKnown)
{
    int w = 0, h = 0;
    ASSERT_TRUE(plat::SdlVideoSystem().GetDesktopSize(w, h)) << plat::LastVideoError();
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

} // namespace
