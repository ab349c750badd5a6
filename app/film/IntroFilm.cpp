#include "app/film/IntroFilm.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "platform/film/Film.h"
#include "platform/sound/SoundDevice.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/Window.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {

namespace ps = plat::sound;

// The streamed buffer: this many blocks of this length, refilled as the play cursor leaves them.
constexpr int kSoundBlocks = 4;
constexpr double kSoundBlockSeconds = 0.25;
// The longest nap of the loop, so that input is looked at often enough.
constexpr double kLongestWait = 0.01;

class SteadyClock final : public IntroFilmClock {
public:
    double Now() override { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    void WaitUntil(double seconds) override
    {
        const double wait = std::min(seconds - Now(), kLongestWait);
        if (wait > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The film's sound on a looping buffer of a few blocks; a block the play cursor has left is filled
// again with the next samples, and with silence once the film has none left.
class FilmSound {
public:
    FilmSound(ps::Device* device, plat::film::Film& film) : film_(film)
    {
        if (device == nullptr || !film.HasSound())
            return;
        const int frameBytes = film.Channels() * 2;
        blockFrames_ = std::max(1, static_cast<int>(film.SampleRate() * kSoundBlockSeconds));
        blockBytes_ = static_cast<std::uint32_t>(blockFrames_ * frameBytes);
        ps::WaveFormat format{1,
                              static_cast<std::uint16_t>(film.Channels()),
                              static_cast<std::uint32_t>(film.SampleRate()),
                              static_cast<std::uint32_t>(film.SampleRate() * frameBytes),
                              static_cast<std::uint16_t>(frameBytes),
                              16,
                              0};
        ps::BufferDesc desc;
        desc.flags = ps::kCapsCtrlPositionNotify | ps::kCapsGetCurrentPosition2 | ps::kCapsLocSoftware;
        desc.bufferBytes = blockBytes_ * kSoundBlocks;
        if (ps::Failed(device->CreateSoundBuffer(desc, &format, &buffer_)) || buffer_ == nullptr) {
            buffer_ = nullptr;
            return;
        }
        ps::Notify* notify = nullptr;
        ps::PositionNotify positions[kSoundBlocks];
        for (int i = 0; i < kSoundBlocks; ++i)
            positions[i] = {i + 1 < kSoundBlocks ? static_cast<std::uint32_t>(i + 1) * blockBytes_ : 0u, nullptr};
        if (ps::Failed(buffer_->QueryNotify(&notify)) ||
            ps::Failed(notify->SetNotificationPositions(kSoundBlocks, positions))) {
            Release();
            return;
        }
        samples_.resize(static_cast<std::size_t>(blockFrames_) * film.Channels());
        film.ReadSoundAhead(static_cast<std::size_t>(blockFrames_) * kSoundBlocks);
        for (int i = 0; i < kSoundBlocks; ++i)
            Fill(i);
        if (ps::Failed(buffer_->Play(0, 0, ps::kPlayLooping)))
            Release();
    }
    ~FilmSound() { Release(); }

    // Refills the blocks that have been played; without a buffer the sound read is dropped.
    void Update()
    {
        if (buffer_ == nullptr) {
            if (samples_.empty())
                samples_.resize(2048);
            while (film_.TakeSound(samples_.data(), samples_.size() / 2) > 0) {
            }
            return;
        }
        std::uint32_t status = 0, play = 0, write = 0;
        buffer_->GetStatus(&status);
        if (ps::Failed(buffer_->GetCurrentPosition(&play, &write)))
            return;
        const int playing = static_cast<int>(play / blockBytes_) % kSoundBlocks;
        if (playing != next_)
            film_.ReadSoundAhead(static_cast<std::size_t>(blockFrames_) * kSoundBlocks);
        while (next_ != playing) {
            Fill(next_);
            next_ = (next_ + 1) % kSoundBlocks;
        }
    }

    // Seconds of the film's sound that the buffer plays in all: what it was given and what waits.
    double Length() const
    {
        if (buffer_ == nullptr)
            return 0.0;
        return static_cast<double>(written_ + static_cast<std::int64_t>(film_.SoundWaiting())) / film_.SampleRate();
    }

private:
    void Fill(int block)
    {
        const std::size_t got = film_.TakeSound(samples_.data(), static_cast<std::size_t>(blockFrames_));
        written_ += static_cast<std::int64_t>(got);
        std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(got * film_.Channels()), samples_.end(), 0);
        void* first = nullptr;
        void* second = nullptr;
        std::uint32_t firstBytes = 0, secondBytes = 0;
        if (ps::Failed(buffer_->Lock(static_cast<std::uint32_t>(block) * blockBytes_, blockBytes_, &first, &firstBytes,
                                     &second, &secondBytes, 0)))
            return;
        std::memcpy(first, samples_.data(), std::min(firstBytes, blockBytes_));
        buffer_->Unlock(first, firstBytes, second, secondBytes);
    }

    void Release()
    {
        if (buffer_ != nullptr) {
            buffer_->Stop();
            buffer_->Release();
            buffer_ = nullptr;
        }
    }

    plat::film::Film& film_;
    ps::Buffer* buffer_ = nullptr;
    int blockFrames_ = 0;
    std::uint32_t blockBytes_ = 0;
    int next_ = 0; // the first block not yet refilled since it was played
    std::int64_t written_ = 0;
    std::vector<std::int16_t> samples_;
};

// What a message of the main window does to the film.
enum class FilmInput { Stop, Drop, Pass };

FilmInput Classify(const plat::WindowMessage& m)
{
    switch (m.message) {
    case plat::WM_KEYDOWN:
    case plat::WM_SYSKEYDOWN:
        return m.wParam == plat::VK_ESCAPE || m.wParam == plat::VK_SPACE || m.wParam == plat::VK_RETURN
                   ? FilmInput::Stop
                   : FilmInput::Drop;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_MBUTTONDOWN:
    case plat::WM_CLOSE: // closes the film, not the game
        return FilmInput::Stop;
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYUP:
    case plat::WM_CHAR:
    case plat::WM_SYSCHAR:
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONUP:
    case plat::WM_MBUTTONUP:
    case plat::WM_MOUSEMOVE:
    case plat::WM_MOUSEWHEEL: return FilmInput::Drop;
    default: return FilmInput::Pass;
    }
}

// Takes the waiting messages; answers false when the film is to stop.
bool PumpMessages(plat::WindowHandle window)
{
    plat::WindowMessage m;
    while (plat::PeekMessage(m)) {
        if (m.message == plat::WM_QUIT) {
            // The program ends: the film stops and leaves the quit for the program's own loop.
            plat::PostQuitMessage(static_cast<int>(m.wParam));
            return false;
        }
        if (m.window != window) {
            plat::DispatchMessage(m);
            continue;
        }
        switch (Classify(m)) {
        case FilmInput::Stop: return false;
        case FilmInput::Drop: break;
        case FilmInput::Pass: plat::DispatchMessage(m); break;
        }
    }
    return plat::IsMessageWindow(window);
}

// The film's loop: each frame shown when its time has come (late frames are passed over), the sound
// kept fed, input looked at between the frames.
void Play(plat::film::Film& film, const IntroFilmServices& services, IntroFilmClock& clock)
{
    FilmSound sound(services.sound, film);
    const double frameLength = film.FrameRate() > 0.0 ? 1.0 / film.FrameRate() : 0.0;
    bool haveFrame = film.NextFrame();
    // Every time is compared on the clock as start + film time, the very sum the waits ask for.
    const double start = clock.Now();
    double lastShown = 0.0;
    while (PumpMessages(services.window)) {
        const double now = clock.Now();
        if (haveFrame && start + film.FrameTime() <= now) {
            if (services.screen != nullptr)
                services.screen->Show(film.Pixels(), film.Width(), film.Height(), film.Pitch());
            lastShown = film.FrameTime();
            haveFrame = film.NextFrame();
            // Frames already late by a whole frame are passed over, so a slow machine keeps the pace.
            while (haveFrame && start + (film.FrameTime() + frameLength) <= now) {
                lastShown = film.FrameTime();
                haveFrame = film.NextFrame();
            }
        }
        sound.Update();
        // The end: the last frame has had its time, and the sound given to the buffer has played.
        const double end = start + std::max(lastShown + frameLength, sound.Length());
        if (!haveFrame && now >= end)
            return;
        clock.WaitUntil(haveFrame ? start + film.FrameTime() : end);
    }
}

} // namespace

IntroFilmPlacement PlaceIntroFilm(int width, int height, int screenWidth, int screenHeight)
{
    IntroFilmPlacement p;
    if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return p;
    // The wider of the two proportions decides which side fills the screen.
    if (static_cast<std::int64_t>(width) * screenHeight >= static_cast<std::int64_t>(height) * screenWidth) {
        p.width = screenWidth;
        p.height = static_cast<int>(static_cast<std::int64_t>(height) * screenWidth / width);
    } else {
        p.height = screenHeight;
        p.width = static_cast<int>(static_cast<std::int64_t>(width) * screenHeight / height);
    }
    p.x = (screenWidth - p.width) / 2;
    p.y = (screenHeight - p.height) / 2;
    return p;
}

void GlIntroFilmScreen::Show(const std::uint8_t* pixels, int width, int height, int pitch)
{
    int screenWidth = 0, screenHeight = 0;
    if (!plat::SdlVideoSystem().GetClientSize(window_, screenWidth, screenHeight))
        return;
    const IntroFilmPlacement p = PlaceIntroFilm(width, height, screenWidth, screenHeight);
    // The renderer keeps its own picture of the OpenGL state: everything changed here is put back.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glViewport(0, 0, screenWidth, screenHeight);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (p.width > 0 && p.height > 0) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, screenWidth, screenHeight, 0.0, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelZoom(static_cast<float>(p.width) / static_cast<float>(width),
                    -static_cast<float>(p.height) / static_cast<float>(height));
        glRasterPos2i(p.x, p.y);
        glDrawPixels(width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    if (present_)
        present_();
}

bool IntroVideoPlayer(void*, const char*, const char* file, const IntroFilmServices& services)
{
    if (services.window == nullptr || !plat::IsMessageWindow(services.window))
        return false;
    // A fatal error during the film tears down the main window, and so it stays afterwards.
    const plat::WindowHandle registered = ErrorLog::SetWindow(services.window);
    auto film = plat::film::Film::Open(file != nullptr ? file : "");
    if (film != nullptr) {
        SteadyClock steady;
        Play(*film, services, services.clock != nullptr ? *services.clock : steady);
    }
    ErrorLog::SetWindow(registered);
    return true;
}
