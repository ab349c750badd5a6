// The intro film player: every frame at its time on a clock the test advances, the keys and buttons
// that end the film and the input that does not, files that are skipped without a word, the sound on
// the loopback device, the error facility's window after the film, and the frame's place on the screen.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/film/IntroFilm.h"
#include "platform/sound/SoundDevice.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "tests/film/writer/TestFilm.h"
#include "tests/support/TestSupport.h"

namespace {

std::string GeneratedDir()
{
    const std::string dir = std::string(BRK_BINARY_DIR) + "/tests/generated";
    std::filesystem::create_directories(dir);
    return dir;
}

// The 2 s film: Motion JPEG 160 x 120 at 15 frames a second, 16-bit stereo PCM at 22050 Hz.
const std::string& TwoSecondFilm()
{
    static const std::string path = [] {
        const std::string p = GeneratedDir() + "/intro-2s.avi";
        std::string error;
        if (!brktest::WriteTestFilm(p, brktest::TestFilmLayout{}, &error))
            ADD_FAILURE() << "cannot write the test film: " << error;
        return p;
    }();
    return path;
}

// A clock that moves only when the player waits: to the time asked for, or to the next scripted
// action before it, which then runs.
class FilmTestClock final : public IntroFilmClock {
public:
    double Now() override { return now_; }
    void WaitUntil(double seconds) override
    {
        ++waits_;
        if (!actions_.empty() && actions_.begin()->first <= seconds) {
            auto first = actions_.begin();
            now_ = std::max(now_, first->first);
            auto action = std::move(first->second);
            actions_.erase(first);
            action();
            return;
        }
        now_ = std::max(now_, seconds);
    }
    void At(double seconds, std::function<void()> action) { actions_.emplace(seconds, std::move(action)); }
    int Waits() const { return waits_; }

private:
    double now_ = 0.0;
    int waits_ = 0;
    std::multimap<double, std::function<void()>> actions_;
};

struct Shown {
    double time;
    brktest::Rgb8 topLeft;
    brktest::Rgb8 bottomRight;
};

class RecordingScreen final : public IntroFilmScreen {
public:
    explicit RecordingScreen(IntroFilmClock& clock) : clock_(clock) {}
    void Show(const std::uint8_t* pixels, int width, int height, int pitch) override
    {
        auto at = [&](int x, int y) {
            const std::uint8_t* p = pixels + y * pitch + x * 4;
            return brktest::Rgb8{p[2], p[1], p[0]};
        };
        shown.push_back({clock_.Now(), at(width / 4, height / 4), at(3 * width / 4, 3 * height / 4)});
    }
    std::vector<Shown> shown;

private:
    IntroFilmClock& clock_;
};

// The messages the main window's procedure received.
std::vector<std::uint32_t> g_film_received;

plat::LRESULT FilmMainProcedure(plat::WindowHandle window, std::uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    g_film_received.push_back(message);
    return plat::DefWindowProc(window, message, wParam, lParam);
}

class IntroFilmTest : public testing::Test {
protected:
    IntroFilmTest()
    {
        window_ = plat::CreateMessageWindow("Brandelkorum", 320, 240, false, &FilmMainProcedure);
        g_film_received.clear();
        services_.window = window_;
        services_.screen = &screen_;
        services_.clock = &clock_;
        previous_ = ErrorLog::SetWindow(window_);
    }
    ~IntroFilmTest() override
    {
        ErrorLog::SetWindow(previous_);
        plat::DestroyMessageWindow(window_);
    }

    bool Play(const std::string& file) { return IntroVideoPlayer(nullptr, "Brandelkorum", file.c_str(), services_); }
    void PostAt(double time, std::uint32_t message, plat::WPARAM wParam = 0)
    {
        clock_.At(time, [this, message, wParam] { plat::PostMessage(window_, message, wParam, 0); });
    }

    plat::WindowHandle window_ = nullptr;
    plat::WindowHandle previous_ = nullptr;
    FilmTestClock clock_;
    RecordingScreen screen_{clock_};
    IntroFilmServices services_;
};

TEST_F(IntroFilmTest, ShowsEveryFrameAtItsTime)
{
    ASSERT_TRUE(Play(TwoSecondFilm()));
    ASSERT_EQ(screen_.shown.size(), 30u);
    for (std::size_t i = 0; i < screen_.shown.size(); ++i) {
        const Shown& s = screen_.shown[i];
        EXPECT_NEAR(s.time, static_cast<double>(i) / 15.0, 1e-9) << "frame " << i;
        const brktest::Rgb8 tl = brktest::TestFilmColour(static_cast<int>(i), 0);
        const brktest::Rgb8 br = brktest::TestFilmColour(static_cast<int>(i), 3);
        EXPECT_NEAR(s.topLeft.r, tl.r, 12) << "frame " << i;
        EXPECT_NEAR(s.topLeft.g, tl.g, 12) << "frame " << i;
        EXPECT_NEAR(s.bottomRight.b, br.b, 12) << "frame " << i;
    }
    EXPECT_NEAR(clock_.Now(), 2.0, 1e-6); // the last frame has its time, then the film is over
}

TEST_F(IntroFilmTest, EscapeSpaceEnterAndButtonPressesEndIt)
{
    struct Case {
        const char* name;
        std::uint32_t message;
        plat::WPARAM wParam;
    };
    const Case cases[] = {
        {"Escape", plat::WM_KEYDOWN, plat::VK_ESCAPE}, {"Space", plat::WM_KEYDOWN, plat::VK_SPACE},
        {"Enter", plat::WM_KEYDOWN, plat::VK_RETURN},  {"Alt+Enter", plat::WM_SYSKEYDOWN, plat::VK_RETURN},
        {"left button", plat::WM_LBUTTONDOWN, 0},      {"right button", plat::WM_RBUTTONDOWN, 0},
        {"middle button", plat::WM_MBUTTONDOWN, 0},    {"close", plat::WM_CLOSE, 0},
    };
    for (const Case& c : cases) {
        FilmTestClock clock;
        RecordingScreen screen(clock);
        services_.clock = &clock;
        services_.screen = &screen;
        clock.At(0.5, [&] { plat::PostMessage(window_, c.message, c.wParam, 0); });
        g_film_received.clear();
        EXPECT_TRUE(Play(TwoSecondFilm())) << c.name;
        EXPECT_EQ(screen.shown.size(), 8u) << c.name; // frames 0 to 7 were due by 0.5 s
        EXPECT_NEAR(clock.Now(), 0.5, 1e-9) << c.name;
        EXPECT_TRUE(g_film_received.empty()) << c.name << ": the input went to the window";
        EXPECT_TRUE(plat::IsMessageWindow(window_)) << c.name;
    }
}

TEST_F(IntroFilmTest, OtherKeysAndReleasesDoNotEndIt)
{
    PostAt(0.2, plat::WM_KEYDOWN, 'A');
    PostAt(0.3, plat::WM_KEYDOWN, plat::VK_F1);
    PostAt(0.4, plat::WM_KEYUP, plat::VK_ESCAPE);
    PostAt(0.5, plat::WM_KEYUP, plat::VK_SPACE);
    PostAt(0.6, plat::WM_LBUTTONUP);
    PostAt(0.7, plat::WM_RBUTTONUP);
    PostAt(0.8, plat::WM_MOUSEMOVE);
    PostAt(0.9, plat::WM_CHAR, ' ');
    PostAt(1.0, plat::WM_SYSKEYUP, plat::VK_RETURN);
    PostAt(1.1, plat::WM_USER + 7); // not input: the window's own
    ASSERT_TRUE(Play(TwoSecondFilm()));
    EXPECT_EQ(screen_.shown.size(), 30u);
    EXPECT_EQ(g_film_received, std::vector<std::uint32_t>{plat::WM_USER + 7});
}

TEST_F(IntroFilmTest, FilesThatAreNoFilmAreSkippedSilently)
{
    const std::string dir = GeneratedDir();
    std::ofstream(dir + "/intro-empty.avi", std::ios::binary).close();
    std::ofstream(dir + "/intro-text.avi") << "Not a film, only named like one.\n";
    brktest::ErrorCapture errors;
    for (const std::string& file : {dir + "/intro-missing.avi", dir + "/intro-empty.avi", dir + "/intro-text.avi"}) {
        EXPECT_TRUE(Play(file)) << file;
        EXPECT_TRUE(screen_.shown.empty()) << file;
        EXPECT_EQ(clock_.Waits(), 0) << file;
    }
    EXPECT_EQ(errors.Text(), "");
    // The game goes on: the window is there and its messages still arrive.
    plat::PostMessage(window_, plat::WM_USER + 3, 0, 0);
    plat::WindowMessage m;
    ASSERT_TRUE(plat::PeekMessage(m));
    EXPECT_EQ(m.message, plat::WM_USER + 3u);
}

TEST_F(IntroFilmTest, TheErrorWindowIsTheMainWindowAgainAfterwards)
{
    ASSERT_TRUE(Play(TwoSecondFilm()));
    EXPECT_EQ(ErrorLog::SetWindow(window_), window_);
    ASSERT_TRUE(Play(GeneratedDir() + "/intro-missing.avi"));
    EXPECT_EQ(ErrorLog::SetWindow(window_), window_);
    // Without a window of its own registered before, none is left registered after.
    ErrorLog::SetWindow(nullptr);
    ASSERT_TRUE(Play(TwoSecondFilm()));
    EXPECT_EQ(ErrorLog::SetWindow(nullptr), nullptr);
}

int TearDownMainWindow(plat::WindowHandle window) { return plat::IsMessageWindow(window) ? 42 : 7; }

TEST_F(IntroFilmTest, AFatalErrorAfterTheFilmTearsDownTheMainWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(Play(GeneratedDir() + "/intro-missing.avi"));
    EXPECT_EXIT(
        {
            ErrorLog::SetLogStream(nullptr);
            ErrorLog::SetFatalThrows(false);
            ErrorLog::SetFatalWindowTeardown(&TearDownMainWindow);
            ErrorLog::Fatal("Brandelkorum", "after the film");
        },
        testing::ExitedWithCode(42), "");
}

TEST_F(IntroFilmTest, AQuitMessageEndsTheFilmAndStaysForTheProgram)
{
    clock_.At(0.3, [] { plat::PostQuitMessage(3); });
    ASSERT_TRUE(Play(TwoSecondFilm()));
    EXPECT_EQ(screen_.shown.size(), 5u);
    plat::WindowMessage m;
    ASSERT_TRUE(plat::PeekMessage(m));
    EXPECT_EQ(m.message, plat::WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(IntroFilmTest, TheSoundPlaysThroughAStreamedBufferOnTheLoopbackDevice)
{
    plat::sound::SelectBackend(plat::sound::Backend::Loopback);
    plat::sound::Device* device = plat::sound::Device::Create();
    ASSERT_NE(device, nullptr);
    services_.sound = device;
    // The device renders as the clock moves; the loudness of each tenth of a second is kept.
    std::vector<double> loudness;
    std::vector<float> mix(4410 * 2);
    for (int i = 1; i <= 30; ++i) {
        clock_.At(i * 0.1, [&] {
            device->RenderLoopback(mix.data(), 4410);
            double sum = 0.0;
            for (float v : mix)
                sum += static_cast<double>(v) * v;
            loudness.push_back(std::sqrt(sum / static_cast<double>(mix.size())));
        });
    }
    ASSERT_TRUE(Play(TwoSecondFilm()));
    EXPECT_EQ(screen_.shown.size(), 30u);
    ASSERT_GE(loudness.size(), 19u);
    for (std::size_t i = 0; i < 19; ++i)
        EXPECT_GT(loudness[i], 0.05) << "tenth " << i; // the tone's 8000 / 32768 makes about 0.17
    // Once the film is over its buffer is gone: the device is silent.
    device->RenderLoopback(mix.data(), 4410);
    double after = 0.0;
    for (float v : mix)
        after = std::max(after, static_cast<double>(std::fabs(v)));
    EXPECT_EQ(after, 0.0);
    device->Release();
    plat::sound::SelectBackend(plat::sound::Backend::Default);
}

TEST(IntroFilmPlacement, FitsWithBlackBars)
{
    struct Case {
        int w, h, sw, sh;
        IntroFilmPlacement want;
    };
    const Case cases[] = {
        {160, 120, 640, 480, {0, 0, 640, 480}},   {160, 120, 1280, 720, {160, 0, 960, 720}},
        {160, 120, 640, 200, {187, 0, 266, 200}}, {320, 120, 640, 480, {0, 120, 640, 240}},
        {0, 120, 640, 480, {0, 0, 0, 0}},         {160, 120, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const IntroFilmPlacement p = PlaceIntroFilm(c.w, c.h, c.sw, c.sh);
        EXPECT_EQ(std::vector<int>({p.x, p.y, p.width, p.height}),
                  std::vector<int>({c.want.x, c.want.y, c.want.width, c.want.height}))
            << c.w << "x" << c.h << " in " << c.sw << "x" << c.sh;
    }
}

TEST_F(IntroFilmTest, TheGlScreenDrawsTheFrameBetweenBlackBars)
{
    plat::WindowHandle wide = plat::CreateGameWindow("film", 256, 96, false);
    auto context = plat::SdlVideoSystem().CreateContext(wide, plat::PixelFormat{});
    ASSERT_NE(context, nullptr);
    // A 2 x 2 frame of four colours fills a 96 x 96 square in the middle of 256 x 96.
    const std::uint8_t frame[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    GlIntroFilmScreen screen(wide, nullptr);
    screen.Show(frame, 2, 2, 8);
    auto pixel = [](int x, int yFromTop) {
        std::uint8_t rgba[4] = {};
        glReadPixels(x, 96 - 1 - yFromTop, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return brktest::Rgb8{rgba[0], rgba[1], rgba[2]};
    };
    const std::pair<std::pair<int, int>, brktest::Rgb8> points[] = {
        {{10, 48}, {0, 0, 0}},    {{250, 48}, {0, 0, 0}},       // the bars
        {{100, 20}, {255, 0, 0}}, {{150, 20}, {0, 255, 0}},     // top row of the frame
        {{100, 70}, {0, 0, 255}}, {{150, 70}, {255, 255, 255}}, // bottom row
    };
    for (const auto& [at, want] : points) {
        const brktest::Rgb8 got = pixel(at.first, at.second);
        EXPECT_NEAR(got.r, want.r, 8) << at.first << "," << at.second;
        EXPECT_NEAR(got.g, want.g, 8) << at.first << "," << at.second;
        EXPECT_NEAR(got.b, want.b, 8) << at.first << "," << at.second;
    }
    context.reset();
    plat::DestroyGameWindow(wide);
}

} // namespace
