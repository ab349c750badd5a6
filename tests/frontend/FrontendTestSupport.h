#pragma once
// A desktop with a painted backdrop, bitmaps made in code, and a sound that counts its plays, for the
// menu control tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "audio/Sound.h"
#include "frontend/MenuBitmapControl.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Window.h"

namespace brktest {

// A sound that only counts.
class CountingSound final : public CSound {
public:
    CountingSound() : CSound(0) {}
    CSound* Clone() override { return new CountingSound(); }
    int Read(void*, int) override { return 0; }
    bool SetPlayPosition(float) override { return true; }
    bool Play() override
    {
        ++plays;
        return true;
    }
    bool Stop() override { return true; }
    bool IsPlaying() override { return false; }
    int GetChannels() override { return 2; }
    int GetSamplesPerSecond() override { return 44100; }
    int GetBitsPerSample() override { return 16; }
    float GetDuration() override { return 0.1f; }
    int plays = 0;
};

// The colour the backdrop paints at a client point.
inline std::uint32_t BackdropColour(int x, int y) { return plat::ui::Rgb(x & 0xFF, y & 0xFF, 77); }

// A parent window that paints a pattern and records the notifications it receives.
class Backdrop : public plat::ui::Window {
public:
    struct Note {
        std::uint32_t message;
        int id;
        int code;
        plat::ui::Window* control;
    };
    plat::ui::LRESULT WindowProc(std::uint32_t m, plat::ui::WPARAM w, plat::ui::LPARAM l) override
    {
        if (m == plat::ui::WM_PAINT) {
            plat::ui::Canvas dc = BeginPaint();
            const plat::ui::Rect r = GetClientRect();
            for (int y = 0; y < r.bottom; ++y)
                for (int x = 0; x < r.right; ++x)
                    plat::ui::FillRect(dc, {x, y, x + 1, y + 1}, BackdropColour(x, y));
            return 0;
        }
        if (m == plat::ui::WM_COMMAND || m == plat::ui::WM_HSCROLL || m == plat::ui::WM_VSCROLL) {
            notes.push_back({m, static_cast<int>(plat::ui::LowWord(w)), static_cast<int>(plat::ui::HighWord(w)),
                             reinterpret_cast<plat::ui::Window*>(l)});
            if (onNote)
                onNote(notes.back());
        }
        return DefWindowProc(m, w, l);
    }
    int Count(std::uint32_t message) const
    {
        int n = 0;
        for (const Note& note : notes)
            n += note.message == message;
        return n;
    }
    std::vector<Note> notes;
    std::function<void(const Note&)> onNote;
};

// A bitmap whose every pixel comes from a function of its position.
inline CMenuBitmap MakeBitmap(int w, int h, const std::function<std::uint32_t(int, int)>& colour)
{
    auto bitmap = std::make_shared<plat::ui::Surface>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap->Set(x, y, colour(x, y));
    return bitmap;
}
inline CMenuBitmap SolidBitmap(int w, int h, std::uint32_t colour)
{
    return MakeBitmap(w, h, [=](int, int) { return colour; });
}

// A 300 x 200 desktop on a manual clock with a backdrop over it, painted once.
class MenuControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backdrop.CreateWindowOn(desktop, nullptr, 0, {0, 0, 300, 200}, "");
        desktop.PaintNow();
    }
    // Feeds an event and paints what it invalidated.
    void Feed(const plat::ui::InputEvent& e)
    {
        desktop.DispatchInput(e);
        desktop.PaintNow();
    }
    // Runs the loop until the clock reaches `time` (timers fire on the way).
    void RunUntil(std::uint64_t time)
    {
        source.At(time, [] {});
        while (!source.IsDrained())
            desktop.PumpMessage();
        desktop.PaintNow();
    }
    const plat::ui::Surface& Screen() { return desktop.Screen(); }

    plat::ui::ManualEventSource source;
    plat::ui::RetainingPresenter presenter;
    plat::ui::Desktop desktop{300, 200, source, &presenter};
    Backdrop backdrop;
};

} // namespace brktest
