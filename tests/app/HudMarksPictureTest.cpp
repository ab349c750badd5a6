// The HUD's small marks, read from the game's own pictures: VAV 1 played in this process as the game
// program plays it (frames of a player's 0.05 s, drawn by the game's OpenGL renderer on the offscreen video
// driver), its army selected by the recording `./run` replays (tools/run/select-army.rec).
//
// - The team number (Control and a digit give the selected units one) reads on its plate: in every side's
//   colour, the campaign's and the multiplayer seats', its digit stands out from its ground at nine tenths
//   or more of the contrast the same digit, drawn at the same size, has on black (the brightest pixel of
//   the digit against the darkest of its plate, as the objective's plate is measured), at 640 x 480 and
//   1024 x 768; and it leaves its unit's energy bar and tactics icon as they are drawn without it.
// - The toolbar takes the presses on the row of buttons it draws and no others: a drag that starts 3 pixels
//   beside the row, on each of its four sides, draws the lasso's band over the dragged rectangle, and a press
//   on each button (the pointer on its middle and just inside each of its edges) runs its command, at
//   640 x 480, 1024 x 768 and 1280 x 1024.
// - With the army selected and the pointer resting on the enemy's long enough for the object tooltip to stand
//   fully shown, the mark of the attack a click would order shows as whole as it does before the tooltip
//   comes up: in the middle of the field and near the window's right edge, bottom edge and bottom right
//   corner, where the tooltip's box is pushed back inside the window, at the three sizes.
//
// A check that fails keeps its pictures in build/screenshots/hudmarks/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "base/archive/PackedArchive.h"
#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "interface/Cursor.h"
#include "interface/HudAssets.h"
#include "interface/Lasso.h"
#include "interface/ObjectTooltip.h"
#include "interface/Radar.h"
#include "interface/Selection.h"
#include "interface/Toolbar.h"
#include "tests/app/LevelPicture.h"
#include "tests/support/ContentText.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

using brktest::ArchiveText;
using brktest::ArmyPicture;
using brktest::ChangedPixels;
using brktest::ContrastOf;
using brktest::FindChanged;
using brktest::KeepPictures;
using brktest::LightestAndDarkest;
using brktest::LineValue;
using brktest::Picture;
using brktest::PicturedLevel;
using brktest::PixelBox;
using brktest::PixelChange;
using brktest::ScreenSize;

const std::string kFolder = std::string(BRK_BINARY_DIR) + "/screenshots/hudmarks";
constexpr std::uint32_t kControl = 17, kTeamKey = '1';
// A pixel belongs to a mark when the mark changes it by more than this in some channel.
constexpr int kMarked = 40;

// How many pixels both sets of changed pixels hold.
long CountBoth(const ChangedPixels& a, const ChangedPixels& b)
{
    long n = 0;
    for (std::size_t i = 0; i < a.at.size() && i < b.at.size(); ++i)
        n += a.at[i] && b.at[i] ? 1 : 0;
    return n;
}

// Where a point of the world stands on the screen (fractions), and whether it lies before the camera.
bool ScreenPoint(const rts_environment_c& environment, const CVector3& at, float& x, float& y)
{
    const CVector3 p = environment.get_projection_matrix().TransformPoint(at);
    if (!(p.z > environment.get_near_clip()))
        return false;
    x = 0.5f + 0.5f * p.x / p.z;
    y = 0.5f - 0.5f * p.y / p.z;
    return true;
}

// The camera moved sideways and up or down, its heading kept, until `at` stands at (x, y) of the screen:
// Newton steps over the moves along the camera's level right and the world's up.
bool BringToScreenPoint(rts_environment_c& environment, const CVector3& at, float x, float y)
{
    const CVector3 rotation = environment.get_camera_rotation();
    const CVector3 forward = environment.get_camera_direction();
    CVector3 right(forward.z, 0.0f, -forward.x);
    right.Normalize();
    const CVector3 up(0.0f, 1.0f, 0.0f);
    for (int step = 0; step < 8; ++step) {
        const CVector3 from = environment.get_camera_position();
        float sx = 0.0f, sy = 0.0f;
        if (!ScreenPoint(environment, at, sx, sy))
            return false;
        if (std::fabs(sx - x) < 1e-4f && std::fabs(sy - y) < 1e-4f)
            return true;
        float j[2][2];
        const CVector3 moves[2] = {right, up};
        for (int k = 0; k < 2; ++k) {
            environment.update_camera(from + moves[k], rotation, 0.0f);
            float mx = 0.0f, my = 0.0f;
            if (!ScreenPoint(environment, at, mx, my))
                return false;
            j[0][k] = mx - sx, j[1][k] = my - sy;
        }
        const float det = j[0][0] * j[1][1] - j[0][1] * j[1][0];
        if (std::fabs(det) < 1e-9f)
            return false;
        const float ex = x - sx, ey = y - sy;
        const float a = (j[1][1] * ex - j[0][1] * ey) / det, b = (j[0][0] * ey - j[1][0] * ex) / det;
        environment.update_camera(from + right * a + up * b, rotation, 0.0f);
    }
    float sx = 0.0f, sy = 0.0f;
    return ScreenPoint(environment, at, sx, sy) && std::fabs(sx - x) < 1e-3f && std::fabs(sy - y) < 1e-3f;
}

// ---- the team number ----------------------------------------------------------------------------------

struct SideColour {
    std::string file;
    CVector3 colour;
};

// The colours of the sides the game's levels play: the campaign's and the multiplayer seats'.
std::vector<SideColour> SideColours(const CPackedArchive& archive)
{
    std::vector<SideColour> sides;
    for (const std::string& name : brktest::ArchiveFiles(archive, "sides\\", ".spc")) {
        const std::string text = ArchiveText(name);
        const std::size_t at = text.find("Color {");
        if (at == std::string::npos)
            continue;
        SideColour side{name, {}};
        std::istringstream(text.substr(at + 7)) >> side.colour.x >> side.colour.y >> side.colour.z;
        sides.push_back(side);
    }
    return sides;
}

class TeamNumberPicture : public ArmyPicture {};

TEST_P(TeamNumberPicture, ReadsOnItsPlateInEverySidesColourAndLeavesTheBarsAsTheyAre)
{
    const std::string name = "team_" + SizeName(size);
    const std::vector<SideColour> sides = SideColours(archives.GetMain());
    ASSERT_GE(sides.size(), 20u) << "the campaign's sides and the multiplayer seats'";
    rts_environment_c& environment = level.Environment();
    rts_species_c* side = army.front()->side;
    ASSERT_NE(side, nullptr);

    // The player gives the selection a team: Control and 1.
    level.Level().key_down(kControl);
    level.PressKey(kTeamKey);
    level.Level().key_up(kControl);
    // The pointer away over the sky, so that it points at nothing.
    level.Level().mouse_move(0.5f, 0.08f, 0.0f, 0.0f);
    ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
    for (rts_object_c* unit : army)
        ASSERT_EQ(unit->team, 1u) << unit->name.c_str() << ": Control and 1 give no team";
    level.HideMeters();

    // The indicator's font, as its line in the world's interface block gives it, of the characters the
    // indicator's font holds (the digits among them): the same glyphs, pixel for pixel.
    std::string indicators;
    {
        std::istringstream env(ArchiveText("worlds\\highland\\highland.env"));
        for (std::string line; std::getline(env, line);)
            if (line.find(" INDICATOR ") != std::string::npos)
                indicators = line;
    }
    ASSERT_FALSE(indicators.empty());
    auto* renderer = dynamic_cast<brktest::PictureRenderer*>(level.Level().get_renderer());
    ASSERT_NE(renderer, nullptr);
    std::unique_ptr<texture_font_c> font(
        texture_font_c::create(LineValue(indicators, "FONT_NAME").c_str(),
                               static_cast<float>(std::atof(LineValue(indicators, "FONT_SIZE").c_str())),
                               std::atoi(LineValue(indicators, "FONT_BOLD").c_str()) != 0 ? texture_font_c::BOLD : 0u,
                               46, 58, true, renderer));
    ASSERT_NE(font, nullptr);

    // Each unit a team of its own (as the keys give them), so that five digits are seen.
    auto set_teams = [&](bool on) {
        for (std::size_t i = 0; i < army.size(); ++i)
            army[i]->team = on ? static_cast<std::uint32_t>(i + 1) : 0u;
    };
    // Each unit's plate with its number: what its number alone changes, near the unit.
    set_teams(false);
    const Picture none = level.Draw();
    std::vector<PixelBox> plates;
    for (std::size_t i = 0; i < army.size(); ++i) {
        rts_object_c* unit = army[i];
        SCOPED_TRACE(unit->name.c_str());
        float ux = 0.0f, uy = 0.0f;
        ASSERT_TRUE(ScreenPoint(environment, unit->get_position(), ux, uy));
        const PixelBox near{static_cast<int>((ux - 0.15f) * size.width), static_cast<int>((uy - 0.3f) * size.height),
                            static_cast<int>((ux + 0.15f) * size.width), static_cast<int>((uy + 0.05f) * size.height)};
        unit->team = static_cast<std::uint32_t>(i + 1);
        const Picture with = level.Draw();
        unit->team = 0;
        const ChangedPixels number = FindChanged(with, none, -1, near);
        ASSERT_GT(number.count, 0) << "no team number drawn";
        plates.push_back(number.box);

        // It leaves the unit's energy bar and tactics icon as they are: the pixels its number changes are
        // none of those the bar's value or the icon's kind change.
        const float energy = unit->get_energy();
        unit->set_energy(0.01f);
        const ChangedPixels bar = FindChanged(none, level.Draw(), -1, near);
        unit->set_energy(energy);
        const std::uint32_t tactics = unit->tactics;
        unit->tactics = tactics != 0 ? 0u : 2u;
        const ChangedPixels icon = FindChanged(none, level.Draw(), -1, near);
        unit->tactics = tactics;
        ASSERT_GT(bar.count, 0) << "no energy bar drawn";
        ASSERT_GT(icon.count, 0) << "no tactics icon drawn";
        const long on_bar = CountBoth(number, bar), on_icon = CountBoth(number, icon);
        std::printf("%s %s: team number at (%d, %d)-(%d, %d); on its energy bar %ld px, on its tactics icon %ld px\n",
                    name.c_str(), unit->name.c_str(), number.box.left, number.box.top, number.box.right,
                    number.box.bottom, on_bar, on_icon);
        EXPECT_EQ(on_bar, 0) << "the team number lies on its unit's energy bar";
        EXPECT_EQ(on_icon, 0) << "the team number lies on its unit's tactics icon";
        if (on_bar != 0 || on_icon != 0)
            KeepPictures(kFolder + "/" + name + "_bars", with, none);
    }

    // Its contrast in each side's colour, against the same digit's on black.
    const CVector3 own = side->color;
    set_teams(true);
    double worst = 1e9;
    for (const SideColour& colour : sides) {
        SCOPED_TRACE(colour.file);
        side->color = colour.colour;
        const Picture shown = level.Draw();
        for (std::size_t i = 0; i < army.size(); ++i) {
            const std::string digit = std::to_string(i + 1);
            // The digit alone on black, drawn by the same font.
            static const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            const float rgb[3] = {colour.colour.x, colour.colour.y, colour.colour.z};
            renderer->set_viewport_normalised(whole);
            renderer->clear(black, true, true, false);
            font->draw_text(0.25f, 0.25f, digit.c_str(), rgb, 0.0f, false, 0);
            renderer->swap_buffers();
            float w = 0.0f, h = 0.0f;
            font->measure_text(w, h, digit.c_str());
            const PixelBox glyph{size.width / 4, size.height / 4, size.width / 4 + static_cast<int>(w * size.width) + 1,
                                 size.height / 4 + static_cast<int>(h * size.height) + 1};
            const double on_black = ContrastOf(LightestAndDarkest(renderer->picture, glyph).first, 0.0);
            ASSERT_GT(on_black, 2.0) << "no digit drawn";
            const auto [text, ground] = LightestAndDarkest(shown, plates[i]);
            const double on_plate = ContrastOf(text, ground);
            worst = std::min(worst, on_plate / on_black);
            EXPECT_GE(on_plate, 0.9 * on_black) << "team " << digit << " over " << army[i]->name.c_str() << " reads at "
                                                << on_plate << " : 1 on its plate, " << on_black << " : 1 on black";
            if (on_plate < 0.9 * on_black)
                KeepPictures(kFolder + "/" + name + "_contrast", shown, none);
        }
    }
    side->color = own;
    std::printf("%s: the team numbers read at %.0f %% or more of their contrast on black\n", name.c_str(),
                100.0 * worst);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TeamNumberPicture, ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}),
                         [](const auto& info) { return SizeName(info.param); });

// ---- the toolbar's row ------------------------------------------------------------------------------

class ToolbarRowPicture : public ArmyPicture {};

// The band a drag draws, against the frame without it: the columns in which half or more of the dragged
// rows changed and the rows in which half or more of the dragged columns did (so that a few pixels the
// selection's marks change elsewhere do not count).
PixelBox FindBand(const Picture& with, const Picture& without, const PixelBox& dragged)
{
    PixelBox band{with.width, with.height, 0, 0};
    for (int x = 0; x < with.width; ++x) {
        int n = 0;
        for (int y = std::max(0, dragged.top); y < std::min(with.height, dragged.bottom); ++y)
            n += PixelChange(with, without, x, y) > 0 ? 1 : 0;
        if (2 * n >= dragged.bottom - dragged.top)
            band.left = std::min(band.left, x), band.right = std::max(band.right, x + 1);
    }
    for (int y = 0; y < with.height; ++y) {
        int n = 0;
        for (int x = std::max(0, dragged.left); x < std::min(with.width, dragged.right); ++x)
            n += PixelChange(with, without, x, y) > 0 ? 1 : 0;
        if (2 * n >= dragged.right - dragged.left)
            band.top = std::min(band.top, y), band.bottom = std::max(band.bottom, y + 1);
    }
    return band;
}

// The pointer on a pixel (its left and top edge, as the main window gives a pixel's position).
struct Pixel {
    int x, y;
};

TEST_P(ToolbarRowPicture, ADragBesideTheButtonsDrawsTheBandAndAPressOnEachButtonRunsIt)
{
    const std::string name = "toolbar_" + SizeName(size);
    rts_layout_c& game = level.Level();
    rts_environment_c& environment = level.Environment();
    auto* toolbar = dynamic_cast<rts_toolbar_c*>(environment.hud().find_or_null("Toolbar"));
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->get_button_count(), static_cast<std::uint32_t>(rts_toolbar_c::BUTTON_COUNT));
    auto* lasso = dynamic_cast<rts_lasso_c*>(environment.hud().find_or_null("Lasso"));
    ASSERT_NE(lasso, nullptr);
    level.HideMeters();
    auto at = [&](const Pixel& p) {
        return std::make_pair(static_cast<float>(p.x) / static_cast<float>(size.width),
                              static_cast<float>(p.y) / static_cast<float>(size.height));
    };
    auto point = [&](const Pixel& p) {
        const auto [x, y] = at(p);
        game.mouse_move(x, y, 0.0f, 0.0f);
    };

    // Each button as it is drawn: what hiding it changes.
    std::vector<PixelBox> buttons;
    PixelBox row{size.width, size.height, 0, 0};
    {
        const Picture with = level.Draw();
        for (std::uint32_t i = 0; i < toolbar->get_button_count(); ++i) {
            const geom_object_c* button = toolbar->get_button(i);
            const ChangedPixels drawn = FindChanged(
                with, level.DrawWithout(*toolbar->get_scene(), [&](const geom_object_c& o) { return &o == button; }));
            ASSERT_GT(drawn.count, 0) << "button " << i << " is not drawn";
            buttons.push_back(drawn.box);
            row.left = std::min(row.left, drawn.box.left), row.right = std::max(row.right, drawn.box.right);
            row.top = std::min(row.top, drawn.box.top), row.bottom = std::max(row.bottom, drawn.box.bottom);
        }
    }
    std::printf("%s: the toolbar's buttons are drawn over (%d, %d)-(%d, %d)\n", name.c_str(), row.left, row.top,
                row.right, row.bottom);

    // A drag from 3 pixels beside the row, on each of its sides, into the field draws the band over it.
    const int mid_y = (row.top + row.bottom) / 2, mid_x = (buttons[2].left + buttons[2].right) / 2;
    const int reach = size.height / 5;
    // The drag from the right stays left of the radar, whose opaque panel would hide the band's end.
    auto* radar = dynamic_cast<rts_radar_c*>(environment.hud().find_or_null("Radar"));
    ASSERT_NE(radar, nullptr);
    const float radar_left = std::min(radar->get_map()->viewport_location[0], radar->get_radar()->viewport_location[0]);
    const int right_reach = std::min(reach, (static_cast<int>(radar_left * size.width) - row.right - 2) / 2);
    ASSERT_GT(right_reach, 8) << "no field between the toolbar and the radar";
    const struct {
        const char* side;
        Pixel from, to;
    } drags[] = {
        {"left", {row.left - 3, mid_y}, {row.left - 3 - reach, mid_y - reach}},
        {"right", {row.right + 2, mid_y}, {row.right + 2 + right_reach, mid_y - reach}},
        {"top", {mid_x, row.top - 3}, {mid_x + reach, row.top - 3 - reach}},
        {"bottom", {mid_x, row.bottom + 2}, {mid_x + reach, row.bottom + 2 - 2 * reach}},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(std::string("a drag from beside the toolbar's ") + drag.side);
        const auto [x0, y0] = at(drag.from);
        const auto [x1, y1] = at(drag.to);
        ASSERT_TRUE(level.DragHeld(x0, y0, x1, y1));
        const bool dragging = lasso->is_dragging();
        const Picture with = level.Draw();
        game.left_button_up();
        game.left_button_click();
        environment.set_pointer_in_scene(false);
        const Picture without = level.Draw();
        environment.set_pointer_in_scene(true);
        ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
        const PixelBox dragged{std::min(drag.from.x, drag.to.x), std::min(drag.from.y, drag.to.y),
                               std::max(drag.from.x, drag.to.x), std::max(drag.from.y, drag.to.y)};
        const PixelBox band = FindBand(with, without, dragged);
        std::printf("%s: a drag from 3 px beside the %s, the band (%d, %d)-(%d, %d) over the drag (%d, %d)-(%d, %d)\n",
                    name.c_str(), drag.side, band.left, band.top, band.right, band.bottom, dragged.left, dragged.top,
                    dragged.right, dragged.bottom);
        EXPECT_TRUE(dragging) << "the drag starts no band";
        constexpr int kSlack = 4;
        const bool over = !band.Empty() && std::abs(band.left - dragged.left) <= kSlack &&
                          std::abs(band.top - dragged.top) <= kSlack &&
                          std::abs(band.right - dragged.right) <= kSlack &&
                          std::abs(band.bottom - dragged.bottom) <= kSlack;
        EXPECT_TRUE(over) << "no band over the dragged rectangle";
        if (!over)
            KeepPictures(kFolder + "/" + name + "_" + drag.side, with, without);
    }

    // A press on each button takes the pointer there: on its middle and just inside each of its edges.
    for (std::uint32_t i = 0; i < toolbar->get_button_count(); ++i) {
        const PixelBox& b = buttons[i];
        const Pixel points[] = {{(b.left + b.right) / 2, (b.top + b.bottom) / 2},
                                {b.left + 1, (b.top + b.bottom) / 2},
                                {b.right - 1, (b.top + b.bottom) / 2},
                                {(b.left + b.right) / 2, b.top + 1},
                                {(b.left + b.right) / 2, b.bottom - 1}};
        for (const Pixel& p : points) {
            point(p);
            ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
            level.Draw();
            EXPECT_TRUE(toolbar->is_pointer_inside() && toolbar->get_hovered() == toolbar->get_button(i))
                << "the pointer at (" << p.x << ", " << p.y << ") px is not on button " << i;
        }
    }

    // And the press runs the button's command, as a player's click: the pointer on the button's middle, a
    // frame, the button held a frame and let go.
    auto press = [&](int button) {
        const PixelBox& b = buttons[static_cast<std::size_t>(button)];
        point({(b.left + b.right) / 2, (b.top + b.bottom) / 2});
        EXPECT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
        game.left_button_down();
        EXPECT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
        game.left_button_up();
        game.left_button_click();
        EXPECT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
    };
    auto select_only = [&](const std::vector<rts_object_c*>& objects) {
        environment.unselect_all();
        for (rts_object_c* o : objects)
            hud_selection::select(o);
    };
    // The army: its tactics.
    select_only(army);
    press(rts_toolbar_c::BUTTON_AGGRESSIVE);
    for (rts_object_c* o : army)
        EXPECT_NE(o->tactics, 0u) << o->name.c_str() << ": ATTACK did not run";
    press(rts_toolbar_c::BUTTON_EVASIVE);
    for (rts_object_c* o : army)
        EXPECT_EQ(o->tactics, 0u) << o->name.c_str() << ": EVADE did not run";
    // A damaged building of the player's: repaired, then sold.
    rts_object_c* building = nullptr;
    for (rts_object_c* o : environment.units())
        if (building == nullptr && o->side == army.front()->side && o->is_selectable() && o->can_be_sold() &&
            o->has_class(OBJECT_REPAIRABLE) && std::find(army.begin(), army.end(), o) == army.end())
            building = o;
    ASSERT_NE(building, nullptr) << "nothing of the player's to repair and sell";
    building->set_energy(0.6f);
    select_only({building});
    press(rts_toolbar_c::BUTTON_REPAIR);
    EXPECT_NE(building->state_flags & OBJECT_STATE_REPAIRING, 0u) << "REPAIR did not run";
    press(rts_toolbar_c::BUTTON_SELL);
    EXPECT_TRUE(building->is_selling()) << "SELL did not run";
    // A unit of the player's able to blast (no kind of the game's content is one), fully charged.
    rts_object_c* bomber = army.front();
    ASSERT_TRUE(bomber->execute_command("Annihilator \\shots\\cannon.obj QUOTA=0"));
    bomber->charged = 1.0f;
    ASSERT_EQ(rts_toolbar_c::find_blast_candidate(&environment), bomber);
    press(rts_toolbar_c::BUTTON_BLAST);
    EXPECT_EQ(bomber->charged, 0.0f) << "BLAST did not run";
    // The army again: destroyed.
    select_only(army);
    press(rts_toolbar_c::BUTTON_DESTROY);
    for (rts_object_c* o : army)
        EXPECT_TRUE(o->is_destroyed()) << o->name.c_str() << ": DESTROY did not run";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ToolbarRowPicture,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}),
                         [](const auto& info) { return SizeName(info.param); });

// ---- the pointer's order mark beside the object tooltip -------------------------------------------------

class OrderMarkPicture : public ArmyPicture {};

TEST_P(OrderMarkPicture, TheAttackMarkShowsWholeWithTheTooltipUpAnywhereOverTheField)
{
    const std::string name = "order_mark_" + SizeName(size);
    rts_layout_c& game = level.Level();
    rts_environment_c& environment = level.Environment();
    auto* pointer = dynamic_cast<rts_cursor_c*>(environment.hud().find_or_null("Pointer"));
    ASSERT_NE(pointer, nullptr);
    auto* tooltip = dynamic_cast<rts_tooltip_c*>(environment.hud().find_or_null("Tooltip"));
    ASSERT_NE(tooltip, nullptr);
    level.HideMeters();

    // Something of the enemy's in view (a unit or a building), which a click would attack.
    rts_object_c* enemy = nullptr;
    for (rts_object_c* o : environment.units()) {
        float x = 0.0f, y = 0.0f;
        if (enemy == nullptr && o->side != nullptr && o->side != army.front()->side && !o->is_projectile() &&
            !o->is_destroyed() && ScreenPoint(environment, o->get_position(), x, y) && x > 0.1f && x < 0.9f &&
            y > 0.1f && y < 0.9f)
            enemy = o;
    }
    ASSERT_NE(enemy, nullptr) << "nothing of the enemy's in view";

    // Where the pointer rests on it: the field's middle, near its right edge, near its bottom edge (between
    // the toolbar and the radar) and in its bottom right corner (right of and below the radar), where the
    // tooltip's box is pushed back inside the window.
    const struct {
        const char* place;
        float x, y;
    } places[] = {{"middle", 0.5f, 0.45f}, {"right", 0.97f, 0.45f}, {"bottom", 0.75f, 0.97f}, {"corner", 0.99f, 0.99f}};
    long whole_in_middle = -1;
    for (const auto& place : places) {
        SCOPED_TRACE(place.place);
        const float px = std::floor(place.x * static_cast<float>(size.width)) / static_cast<float>(size.width);
        const float py = std::floor(place.y * static_cast<float>(size.height)) / static_cast<float>(size.height);
        // The camera brought to stand the enemy's middle under the pointer (which it then points at), the
        // pointer moved there; no time for the tooltip yet.
        game.mouse_move(0.5f, 0.08f, 0.0f, 0.0f);
        ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
        ASSERT_TRUE(BringToScreenPoint(environment, enemy->get_position(), px, py));
        game.mouse_move(px, py, 0.0f, 0.0f);
        ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
        ASSERT_EQ(environment.get_hovered_object(), enemy) << "the pointer is not on the enemy";
        const Picture early = level.Draw();
        ASSERT_FALSE(tooltip->drew_last_frame());
        const ChangedPixels whole =
            FindChanged(early, level.DrawWithout(*pointer->get_pointer_scene(), {"Attack Pointer"}), kMarked);
        // Resting until the tooltip stands fully shown (its delay and fade-in are 0.9 s); the camera keeps
        // the enemy under the pointer as it moves.
        for (const float until = level.Time() + 1.5f; level.Time() + 0.5f * PicturedLevel::kPlayerFrame < until;) {
            ASSERT_TRUE(BringToScreenPoint(environment, enemy->get_position(), px, py));
            ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
        }
        ASSERT_EQ(environment.get_hovered_object(), enemy);
        const Picture with = level.Draw();
        ASSERT_TRUE(tooltip->drew_last_frame()) << "no tooltip after resting";
        const Picture without = level.DrawWithout(*pointer->get_pointer_scene(), {"Attack Pointer"});
        const ChangedPixels shown = FindChanged(with, without, kMarked);
        std::printf("%s %s (%.0f, %.0f) px: the attack mark %ld px before the tooltip, %ld px with it up\n",
                    name.c_str(), place.place, px * size.width, py * size.height, whole.count, shown.count);
        // Before the tooltip, the mark shows as whole as in the field's middle (the window's edges cut none
        // of it); with the tooltip up, nearly all of that still shows.
        EXPECT_GE(whole.count, 20) << "no attack mark beside the pointer";
        if (whole_in_middle < 0)
            whole_in_middle = whole.count;
        EXPECT_GE(whole.count, whole_in_middle * 95 / 100) << "the window's edge cuts the attack mark";
        EXPECT_GE(shown.count, whole.count * 95 / 100) << "the tooltip covers the attack mark";
        if (shown.count < whole.count * 95 / 100)
            KeepPictures(kFolder + "/" + name + "_" + place.place, with, without);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OrderMarkPicture,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}),
                         [](const auto& info) { return SizeName(info.param); });

} // namespace
