// The game's own intro film, build/brandelkorum.avi as the build writes it with filmgen: what the film
// reader makes of it, its codecs and size budget, the shell playing it to its end on a test clock and
// the keys and buttons that skip it.

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/film/IntroFilm.h"
#include "platform/film/FfmpegLibraries.h"
#include "platform/film/Film.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "tests/app/FilmWatch.h"
#include "tests/support/TestSupport.h"

namespace {

using brktest::Film;
using brktest::Rms;
using brktest::Watch;
using brktest::Watched;

constexpr int kFilmFrames = 450; // 30 s at 15 frames a second
constexpr std::uintmax_t kFilmBudget = 12u * 1000u * 1000u;

std::string GameFilm() { return std::string(BRK_BINARY_DIR) + "/" + kIntroFilmFile; }

TEST(GameIntroFilm, OpensAt640x480WithItsFramesAndMusic)
{
    ASSERT_TRUE(std::filesystem::exists(GameFilm())) << "the build writes " << GameFilm();
    std::unique_ptr<Film> film = Film::Open(GameFilm());
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->Width(), 640);
    EXPECT_EQ(film->Height(), 480);
    EXPECT_NEAR(film->FrameRate(), 15.0, 1e-9);
    ASSERT_TRUE(film->HasSound());
    EXPECT_EQ(film->SampleRate(), 22050);
    EXPECT_EQ(film->Channels(), 1);

    const Watched w = Watch(*film, kFilmFrames / 2 + 10);
    EXPECT_FALSE(w.failed);
    EXPECT_EQ(w.frames, kFilmFrames);
    EXPECT_NEAR(w.lastTime, (kFilmFrames - 1) / 15.0, 1e-6);
    EXPECT_LT(w.firstBrightness, 8.0) << "the film fades in from black";
    EXPECT_GT(w.middleSpread, 10.0) << "a frame in the middle of the film is not one colour";
    // The sound lasts as long as the pictures; music plays through it, and it fades out at the end.
    ASSERT_NEAR(static_cast<double>(w.sound.size()), 30.0 * 22050, 22050 * 0.1);
    for (int second = 1; second < 28; second += 3)
        EXPECT_GT(Rms(w.sound, second * 22050u, (second + 1) * 22050u), 0.02) << "second " << second;
    EXPECT_LT(Rms(w.sound, w.sound.size() - 200, w.sound.size()), 0.01);
}

// What the film player decodes: MPEG-4 Part 2 pictures and 16-bit PCM sound in an AVI file.
TEST(GameIntroFilm, IsMpeg4VideoWithPcmSoundInAvi)
{
    ASSERT_NE(plat::film::LoadFfmpeg(), nullptr);
    AVFormatContext* format = nullptr;
    ASSERT_EQ(plat::film::Ffmpeg().avformat_open_input(&format, GameFilm().c_str(), nullptr, nullptr), 0);
    ASSERT_GE(plat::film::Ffmpeg().avformat_find_stream_info(format, nullptr), 0);
    EXPECT_STREQ(format->iformat->name, "avi");
    std::map<AVMediaType, AVCodecID> codecs;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        codecs[format->streams[i]->codecpar->codec_type] = format->streams[i]->codecpar->codec_id;
    EXPECT_EQ(format->nb_streams, 2u);
    EXPECT_EQ(codecs[AVMEDIA_TYPE_VIDEO], AV_CODEC_ID_MPEG4);
    EXPECT_EQ(codecs[AVMEDIA_TYPE_AUDIO], AV_CODEC_ID_PCM_S16LE);
    plat::film::Ffmpeg().avformat_close_input(&format);
}

TEST(GameIntroFilm, StaysWithinItsSizeBudget)
{
    ASSERT_TRUE(std::filesystem::exists(GameFilm()));
    EXPECT_LT(std::filesystem::file_size(GameFilm()), kFilmBudget);
}

// ---- the shell plays it ----------------------------------------------------------------------------

// A clock that moves only when the player waits, running the scripted action due first.
class TestClock final : public IntroFilmClock {
public:
    double Now() override { return now_; }
    void WaitUntil(double seconds) override
    {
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

private:
    double now_ = 0.0;
    std::multimap<double, std::function<void()>> actions_;
};

class CountingScreen final : public IntroFilmScreen {
public:
    explicit CountingScreen(IntroFilmClock& clock) : clock_(clock) {}
    void Show(const std::uint8_t*, int width, int height, int) override
    {
        times.push_back(clock_.Now());
        sizes.emplace_back(width, height);
    }
    std::vector<double> times;
    std::vector<std::pair<int, int>> sizes;

private:
    IntroFilmClock& clock_;
};

std::vector<std::uint32_t> g_received;

plat::LRESULT MainProcedure(plat::WindowHandle window, std::uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    g_received.push_back(message);
    return plat::DefWindowProc(window, message, wParam, lParam);
}

class GameIntroFilmPlay : public testing::Test {
protected:
    GameIntroFilmPlay() { window_ = plat::CreateMessageWindow("Brandelkorum", 320, 240, false, &MainProcedure); }
    ~GameIntroFilmPlay() override { plat::DestroyMessageWindow(window_); }

    bool Play(TestClock& clock, CountingScreen& screen)
    {
        IntroFilmServices services;
        services.window = window_;
        services.screen = &screen;
        services.clock = &clock;
        g_received.clear();
        return IntroVideoPlayer(nullptr, "Brandelkorum", GameFilm().c_str(), services);
    }

    plat::WindowHandle window_ = nullptr;
};

TEST_F(GameIntroFilmPlay, PlaysToItsEndOnTheTestClock)
{
    TestClock clock;
    CountingScreen screen(clock);
    ASSERT_TRUE(Play(clock, screen));
    ASSERT_EQ(screen.times.size(), static_cast<std::size_t>(kFilmFrames));
    for (std::size_t i = 0; i < screen.times.size(); i += 45)
        EXPECT_NEAR(screen.times[i], static_cast<double>(i) / 15.0, 1e-9) << "frame " << i;
    EXPECT_EQ(screen.sizes.front(), std::make_pair(640, 480));
    EXPECT_NEAR(clock.Now(), 30.0, 1e-6);
    EXPECT_TRUE(g_received.empty());
}

TEST_F(GameIntroFilmPlay, EscapeSpaceEnterOrAButtonPressSkipsIt)
{
    struct Case {
        const char* name;
        std::uint32_t message;
        plat::WPARAM wParam;
    };
    const Case cases[] = {
        {"Escape", plat::WM_KEYDOWN, plat::VK_ESCAPE}, {"Space", plat::WM_KEYDOWN, plat::VK_SPACE},
        {"Enter", plat::WM_KEYDOWN, plat::VK_RETURN},  {"left button", plat::WM_LBUTTONDOWN, 0},
        {"right button", plat::WM_RBUTTONDOWN, 0},
    };
    for (const Case& c : cases) {
        TestClock clock;
        CountingScreen screen(clock);
        clock.At(4.0, [&] { plat::PostMessage(window_, c.message, c.wParam, 0); });
        ASSERT_TRUE(Play(clock, screen)) << c.name;
        EXPECT_EQ(screen.times.size(), 60u) << c.name; // frames 0 to 59, those due before 4 s
        EXPECT_NEAR(clock.Now(), 4.0, 1e-9) << c.name;
        EXPECT_TRUE(g_received.empty()) << c.name;
    }
}

} // namespace
