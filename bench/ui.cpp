// The menu screens' repaint and present: a 1024 x 768 screen with the 640 x 480 frame centred on
// black, eight masked buttons and a list of 50 lines with its scroll thumb, repainted whole each time.
// Presented into a kept surface (the dialog layer alone) and through the OpenGL renderer's texture
// quad on the offscreen driver.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/opengl/GlRenderer.h"
#include "frontend/MenuBitmapControl.h"
#include "frontend/MenuListBox.h"
#include "frontend/MenuPresenter.h"
#include "frontend/MenuSlider.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Window.h"

namespace {

using namespace plat::ui;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

CMenuBitmap Pattern(int w, int h, std::uint32_t (*colour)(int, int))
{
    auto s = std::make_shared<Surface>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s->Set(x, y, colour(x, y));
    return s;
}

// The screen: black, with the frame picture at the centre.
class FrameScreen : public Window {
public:
    explicit FrameScreen(CMenuBitmap frame) : frame_(std::move(frame)) {}
    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) {
            Canvas dc = BeginPaint();
            FillRect(dc, {0, 0, kWidth + 1, kHeight + 1}, kBlack);
            Blit(dc, (kWidth - 640) / 2, (kHeight - 480) / 2, 640, 480, Canvas::Of(*frame_), 0, 0, RasterOp::SrcCopy);
            return 0;
        }
        return DefWindowProc(message, wParam, lParam);
    }

private:
    CMenuBitmap frame_;
};

struct MenuScene {
    explicit MenuScene(Presenter* presenter) : desktop(kWidth, kHeight, events, presenter)
    {
        frame.CreateWindowOn(desktop, nullptr, 0, {-1, -1, kWidth + 1, kHeight + 1}, "");
        const int x0 = (kWidth - 640) / 2, y0 = (kHeight - 480) / 2;
        // An oval button: the mask white inside the oval, the image black outside it.
        auto mask = Pattern(120, 30, [](int x, int y) -> std::uint32_t {
            return (x - 60) * (x - 60) / 36 + (y - 15) * (y - 15) < 200 ? 0xFFFFFF : 0;
        });
        for (int i = 0; i < 8; ++i) {
            auto image = Pattern(120, 30, [](int x, int y) -> std::uint32_t {
                return (x - 60) * (x - 60) / 36 + (y - 15) * (y - 15) < 200 ? Rgb(180, 90 + x, 40) : 0;
            });
            buttons[i].Create(&frame, 1148 + i, {0, 0, 1, 1});
            buttons[i].SetBitmaps(image, image, mask, true, image, true);
            buttons[i].SetPosition(x0 + 40, y0 + 40 + i * 40);
            buttons[i].SetSounds(nullptr, nullptr, nullptr);
        }
        thumb.Create(&frame, 1163, {0, 0, 1, 1});
        thumb.Init(Pattern(12, 300, [](int, int y) -> std::uint32_t { return Rgb(40, 40, y % 256); }),
                   Pattern(12, 20, [](int, int) -> std::uint32_t { return Rgb(200, 200, 200); }), nullptr,
                   Pattern(12, 20, [](int, int) -> std::uint32_t { return 0xFFFFFF; }), nullptr, false);
        thumb.SetPosition(x0 + 600, y0 + 100);
        list.Create(&frame, 1159, {0, 0, 1, 1});
        list.SetRect(x0 + 300, y0 + 100, 290, 300);
        list.SetFont("DejaVu Sans", -14, 400, false);
        list.SetItemSpacing(2);
        list.SetThumb(&thumb);
        for (int i = 0; i < 50; ++i)
            list.AddString(("Savegame number " + std::to_string(i)).c_str());
        list.SetCurSel(3);
        desktop.PaintNow();
    }
    void Repaint()
    {
        frame.Invalidate(true);
        desktop.PaintNow();
    }

    ManualEventSource events;
    Desktop desktop;
    FrameScreen frame{Pattern(640, 480, [](int x, int y) -> std::uint32_t { return Rgb(x % 256, y % 256, 90); })};
    CMenuButton buttons[8];
    CMenuSlider thumb;
    CMenuListBox list;
};

void BM_MenuRepaint(benchmark::State& state)
{
    RetainingPresenter kept;
    MenuScene scene(&kept);
    for (auto _ : state) {
        scene.Repaint();
        benchmark::DoNotOptimize(kept.Last().Pixels());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MenuRepaint)->Unit(benchmark::kMillisecond);

// The same through the renderer: the changed part of the surface goes into the texture each time.
void BM_MenuRepaintAndPresentGl(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::WindowHandle window = plat::CreateGameWindow("bench ui", kWidth, kHeight, false);
    if (window == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    {
        gl_window_renderer_c renderer(window, gl_renderer_settings_c(), 24, 8);
        renderer.set_screen_size(kWidth, kHeight);
        CMenuPresenter presenter(renderer, true);
        MenuScene scene(&presenter);
        for (auto _ : state)
            scene.Repaint();
        state.SetItemsProcessed(state.iterations());
    }
    plat::DestroyGameWindow(window);
}
BENCHMARK(BM_MenuRepaintAndPresentGl)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
