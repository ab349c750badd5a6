// The captions drawn into the HUD's pictures read at every texture setting the setup dialog offers: the
// tutorial level played in this process on the game's OpenGL renderer (the offscreen video driver) at
// 640 x 480, where the captions are smallest, once with the dialog's texture controls at "max quality"
// and once at each other position of them, down to "max speed" (the lowest texture quality and
// resolution, compression on). The name along the foot of a build tab and the word under a toolbar
// button, the bands of the picture where the scenes' cameras draw them, are the same in both frames
// within a few levels a pixel; a picture reduced to half or a quarter of its sides and stretched back
// is a smear that differs from the sharp one by twice to several times that.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "app/HotkeyTable.h"
#include "app/setup/SetupChoices.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "interface/BuildMenu.h"
#include "interface/Toolbar.h"
#include "platform/font/Font.h"
#include "platform/window/Window.h"
#include "tests/app/PictureRenderer.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/support/HudPlace.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"

namespace {

using brktest::Picture;
using brktest::ScreenRect;

const std::string kCaptionArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr int kWidth = 640, kHeight = 480;

// The setup dialog's texture controls: its compression box and the positions (-1 "max speed" to 1 "max
// quality") of its texture quality and texture resolution trackbars.
struct TextureControls {
    const char* name;
    bool compression;
    int quality, resolution;
};

void PrintTo(const TextureControls& c, std::ostream* os) { *os << c.name; }

// What one frame of the tutorial drew with the renderer's settings made from the controls, and where the
// captions lie in it: the lower third of the headquarters' build tab (its name on the icon's foot) and of
// the toolbar's first button (its word under the sign).
struct CaptionFrame {
    Picture picture;
    ScreenRect tab{}, button{};
    bool drawn = false;
};

CaptionFrame DrawCaptions(const TextureControls& controls)
{
    CaptionFrame frame;
    const gl_renderer_settings_c defaults;
    const gl_renderer_settings_c settings(
        setup::ApplyTextureControls(defaults.flags, controls.compression, controls.quality, controls.resolution));
    plat::WindowHandle window = plat::CreateGameWindow("hud captions", kWidth, kHeight, false);
    if (window == nullptr)
        return frame;
    {
        brktest::PictureRenderer renderer(window, kWidth, kHeight, settings);
        brktest::RecordingAudioDevice audio;
        audio.log.recording = false;
        CSavegameCatalogue setup;
        setup.kind = GAME_KIND_TUTORIAL;
        rts_layout_c level("vav_00", &renderer, &audio, nullptr, &setup, DefaultHotkeys().data(), "text\\charset.txt");
        level.load("vav_00.layout");
        level.activate();
        // Frames of 0.05 s until the level's fade-in (a second) is over.
        float time = 0.0f;
        for (int i = 0; i < 30; ++i, time += 0.05f) {
            level.update(time, i == 0 ? 0.0f : 0.05f);
            level.render(time, i == 0 ? 0.0f : 0.05f, 0.0f);
        }
        rts_window_list_c& hud = level.get_active_environment()->hud();
        auto* menu = dynamic_cast<rts_build_menu_c*>(hud.find_or_null("Building"));
        auto* toolbar = dynamic_cast<rts_toolbar_c*>(hud.find_or_null("Toolbar"));
        if (menu != nullptr && toolbar != nullptr && menu->get_tab(1) != nullptr &&
            toolbar->get_scene()->objects().head() != nullptr &&
            brktest::DrawnPlace(*menu->get_tab_scene(), *menu->get_tab(1), frame.tab) &&
            brktest::DrawnPlace(*toolbar->get_scene(), *toolbar->get_scene()->objects().head(), frame.button)) {
            for (ScreenRect* r : {&frame.tab, &frame.button})
                r->y0 = r->y1 - (r->y1 - r->y0) / 3.0f;
            frame.picture = renderer.picture;
            frame.drawn = !frame.picture.rgb.empty();
        }
    }
    plat::DestroyGameWindow(window);
    return frame;
}

// The mean difference of two pictures' channels over a place (0..255).
double MeanDifference(const Picture& a, const Picture& b, const ScreenRect& place)
{
    const int x0 = static_cast<int>(std::ceil(place.x0 * a.width)), x1 = static_cast<int>(place.x1 * a.width);
    const int y0 = static_cast<int>(std::ceil(place.y0 * a.height)), y1 = static_cast<int>(place.y1 * a.height);
    double sum = 0.0;
    long count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k, ++count)
                sum += std::abs(static_cast<int>(a.At(x, y)[k]) - static_cast<int>(b.At(x, y)[k]));
    return count > 0 ? sum / static_cast<double>(count) : 1e9;
}

class HudCaptions : public ::testing::TestWithParam<TextureControls> {
protected:
    void SetUp() override
    {
        startup::register_all();
        ASSERT_TRUE(archives_.Exists("vav_00.layout"));
        plat::SetScreenVerticalResolution(kHeight);
    }
    void TearDown() override { plat::SetScreenVerticalResolution(768); }

    CArchivePair archives_{kCaptionArchive.c_str(), nullptr};
};

// The same caption drawn from a texture of fewer bits or compressed differs by about 3 levels a channel
// on average; reduced to half its sides it differs by 6 to 9, to a quarter by 16 to 27.
constexpr double kSameCaption = 5.0;

TEST_P(HudCaptions, ReadAsAtMaxQuality)
{
    const CaptionFrame best = DrawCaptions({"max quality", true, 1, 1});
    const CaptionFrame other = DrawCaptions(GetParam());
    ASSERT_TRUE(best.drawn && other.drawn) << "no OpenGL picture on the offscreen display";
    ASSERT_GT(best.tab.y1 - best.tab.y0, 0.0f);
    ASSERT_GT(best.button.y1 - best.button.y0, 0.0f);
    EXPECT_LE(MeanDifference(best.picture, other.picture, best.tab), kSameCaption) << "the build tab's name";
    EXPECT_LE(MeanDifference(best.picture, other.picture, best.button), kSameCaption) << "the toolbar button's word";
}

INSTANTIATE_TEST_SUITE_P(SetupDialog, HudCaptions,
                         ::testing::Values(TextureControls{"max speed", true, -1, -1},
                                           TextureControls{"max speed without compression", false, -1, -1},
                                           TextureControls{"the middle", true, 0, 0}),
                         [](const ::testing::TestParamInfo<TextureControls>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
