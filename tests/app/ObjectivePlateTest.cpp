// The objective as the levels' objective displays show it, drawn by the game's OpenGL renderer in this
// process at 640 x 480 (the smallest text): every plate the layouts give the display, at the display's
// own transparency, with a line of the objective in the colour of each side of the game's content. The
// text's brightest pixel stands out from the plate at 4.5 : 1 or more for the campaign's sides, and for
// every side at nine tenths or more of the contrast the same text has on black (the plate darkens
// nothing of the text and is barely lighter than black).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "interface/HudAssets.h"
#include "platform/window/Window.h"
#include "tests/app/PictureRenderer.h"
#include "tests/support/ContentText.h"
#include "tests/support/PictureMeasures.h"

namespace {

using brktest::ContrastOf;
using brktest::LineValue;
using brktest::Picture;
using brktest::PictureRenderer;

const std::string kPlateArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr int kPlateWidth = 640, kPlateHeight = 480;
const char* const kObjective = "Harvest the crater until the treasury holds 8000.";

// The lightest and the darkest pixel's luminance within a rectangle of the picture (screen fractions),
// the pixels its far edges lie in included.
std::pair<double, double> LightestAndDarkest(const Picture& p, float x0, float y0, float x1, float y1)
{
    return brktest::LightestAndDarkest(p, {static_cast<int>(x0 * p.width), static_cast<int>(y0 * p.height),
                                           static_cast<int>(x1 * p.width) + 1, static_cast<int>(y1 * p.height) + 1});
}

// The objective display of a layout: its plate, its transparency, its font and where its text begins.
struct ObjectiveDisplay {
    std::string background, font;
    double transparency, size, x, y;
    int bold;
    bool operator<(const ObjectiveDisplay& o) const
    {
        return std::tie(background, font, transparency, size, x, y, bold) <
               std::tie(o.background, o.font, o.transparency, o.size, o.x, o.y, o.bold);
    }
};

struct SideColour {
    std::string file;
    float colour[3];
    bool campaign;
};

} // namespace

TEST(ObjectivePlate, TheObjectiveReadsOnEveryPlateInEverySidesColour)
{
    startup::register_all();
    CArchivePair archives(kPlateArchive.c_str(), nullptr);
    std::set<ObjectiveDisplay> displays;
    std::vector<SideColour> sides;
    for (const std::string& name : brktest::ArchiveFiles(archives.GetMain(), "", ".layout")) {
        std::istringstream layout(brktest::ArchiveText(name));
        for (std::string line; std::getline(layout, line);)
            if (line.find(" OBJECTIVE_DISPLAY ") != std::string::npos)
                displays.insert({LineValue(line, "BACKGROUND"), LineValue(line, "FONT_NAME"),
                                 std::atof(LineValue(line, "TRANSPARENCY").c_str()),
                                 std::atof(LineValue(line, "FONT_SIZE").c_str()),
                                 std::atof(LineValue(line, "POSITION_X").c_str()),
                                 std::atof(LineValue(line, "POSITION_Y").c_str()),
                                 std::atoi(LineValue(line, "FONT_BOLD").c_str())});
    }
    // The sides the game's levels play: the campaign's four and the multiplayer seats' colours.
    for (const std::string& name : brktest::ArchiveFiles(archives.GetMain(), "sides\\", ".spc")) {
        const std::string text = brktest::ArchiveText(name);
        const std::size_t at = text.find("Color {");
        ASSERT_NE(at, std::string::npos) << name;
        SideColour side{name, {}, name.rfind("sides\\mp\\", 0) != 0};
        std::istringstream(text.substr(at + 7)) >> side.colour[0] >> side.colour[1] >> side.colour[2];
        sides.push_back(side);
    }
    ASSERT_GE(displays.size(), 3u);
    ASSERT_EQ(std::count_if(sides.begin(), sides.end(), [](const SideColour& s) { return s.campaign; }), 4);
    ASSERT_GE(sides.size(), 20u);

    plat::WindowHandle window = plat::CreateGameWindow("objective plates", kPlateWidth, kPlateHeight, false);
    ASSERT_NE(window, nullptr);
    {
        PictureRenderer renderer(window, kPlateWidth, kPlateHeight);
        static const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (const ObjectiveDisplay& d : displays) {
            SCOPED_TRACE(d.background);
            std::unique_ptr<scene_c> plate(
                hud_assets::load_scene("Objective Background", d.background.c_str(), &renderer));
            ASSERT_NE(plate, nullptr);
            std::unique_ptr<texture_font_c> font(texture_font_c::create(
                d.font.c_str(), static_cast<float>(d.size), d.bold != 0 ? texture_font_c::BOLD : 0u,
                hud_assets::kFirstCharacter, hud_assets::kLastCharacter, true, &renderer));
            ASSERT_NE(font, nullptr);
            float w = 0.0f, h = 0.0f;
            font->measure_text_mb(w, h, kObjective);
            const float x = static_cast<float>(d.x), y = static_cast<float>(d.y);
            // Fully shown, the display draws its plate and its text at its TRANSPARENCY.
            const float t = static_cast<float>(d.transparency);
            for (const SideColour& side : sides) {
                renderer.set_viewport_normalised(whole);
                renderer.clear(black, true, true, false);
                plate->set_transparency(t);
                plate->render(0.0f);
                font->draw_text_mb(x, y, kObjective, side.colour, t, false, 0);
                renderer.swap_buffers();
                const auto [text, ground] = LightestAndDarkest(renderer.picture, x, y, x + w, y + h);
                renderer.set_viewport_normalised(whole);
                renderer.clear(black, true, true, false);
                font->draw_text_mb(x, y, kObjective, side.colour, 0.0f, false, 0);
                renderer.swap_buffers();
                const double onBlack = ContrastOf(LightestAndDarkest(renderer.picture, x, y, x + w, y + h).first, 0.0);
                const double onPlate = ContrastOf(text, ground);
                ASSERT_GT(onBlack, 3.0) << side.file << ": no text drawn";
                if (side.campaign) {
                    EXPECT_GE(onPlate, 4.5) << side.file;
                }
                EXPECT_GE(onPlate, 0.9 * onBlack) << side.file << " reads at " << onPlate << " : 1 on the plate, "
                                                  << onBlack << " : 1 on black";
            }
        }
    }
    plat::DestroyGameWindow(window);
}
