#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

namespace {

// A fatal error's box opens only for a window on a display; everywhere else (headless, the offscreen or
// dummy driver, no display, no window yet, a test) nothing may wait for a person's answer.
TEST(ErrorBox, OpensOnlyForAWindowOnADisplay)
{
    const struct {
        const char* what;
        bool headless;
        const char* driver;
        bool display, window, declined, wanted;
    } rows[] = {
        {"a window on X", false, "x11", true, true, false, true},
        {"a window on Wayland", false, "wayland", true, true, false, true},
        {"--headless", true, "x11", true, true, false, false},
        {"the offscreen driver", false, "offscreen", true, true, false, false},
        {"the dummy driver", false, "dummy", true, true, false, false},
        {"no video driver", false, "", true, true, false, false},
        {"no display", false, "x11", false, true, false, false},
        {"no window", false, "x11", true, false, false, false},
        {"a test", false, "x11", true, true, true, false},
    };
    for (const auto& row : rows) {
        plat::ErrorBoxPlace place;
        place.headless = row.headless;
        place.videoDriver = row.driver;
        place.display = row.display;
        place.window = row.window;
        place.declined = row.declined;
        EXPECT_EQ(plat::ErrorBoxWanted(place), row.wanted) << row.what;
    }
}

// Sets an environment variable for a scope (null unsets it) and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST(ErrorBox, TheTestsDeclineItAndThePlaceComesFromTheEnvironment)
{
    // Every test process declines boxes; its video runs on the offscreen driver.
    plat::ErrorBoxPlace place = plat::CurrentErrorBoxPlace(false, true);
    EXPECT_TRUE(place.declined);
    EXPECT_EQ(place.videoDriver, "offscreen");
    EXPECT_FALSE(plat::ErrorBoxWanted(place));
    {
        ScopedVariable box("BRANDELKORUM_ERROR_BOX", nullptr);
        ScopedVariable x("DISPLAY", ":7");
        ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
        place = plat::CurrentErrorBoxPlace(true, false);
        EXPECT_FALSE(place.declined);
        EXPECT_TRUE(place.display);
        EXPECT_TRUE(place.headless);
        EXPECT_FALSE(place.window);
        EXPECT_FALSE(plat::ErrorBoxWanted(plat::CurrentErrorBoxPlace(false, true))); // still offscreen
    }
    {
        ScopedVariable x("DISPLAY", "");
        ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
        EXPECT_FALSE(plat::CurrentErrorBoxPlace(false, true).display);
    }
}

} // namespace
