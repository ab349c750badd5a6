// The game's HUD as a level of the game's archive builds it, at the screen sizes players use: every text a
// frame draws (measured with the game's own fonts) lies on the screen, the texts drawn over a plate lie
// inside it (the pause and leave prompts, the objective), and the build menu's pictures lie on the screen;
// the tooltips' box sets off every side's colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "app/HotkeyTable.h"
#include "app/LevelTables.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/archive/PackedArchive.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/BuildMenu.h"
#include "interface/HudAssets.h"
#include "interface/Messages.h"
#include "interface/PromptWindows.h"
#include "interface/Radar.h"
#include "interface/Readouts.h"
#include "interface/Selection.h"
#include "interface/SelectionList.h"
#include "platform/font/Font.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/ContentText.h"
#include "tests/support/HudPlace.h"
#include "tests/support/PictureMeasures.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/TextFile.h"
#include "world/objects/Object.h"

namespace {

const std::string kGameArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

constexpr uint32_t kEscapeKey = 27;
constexpr uint32_t kPauseKey = 19;
constexpr uint32_t kSpaceKey = 32;

using brktest::ArchiveText;
using brktest::LineValue;
using brktest::ScreenSize;
using Rect = brktest::ScreenRect;

struct DrawnText {
    std::string text;
    Rect place;
};

// The recording renderer, keeping the place of every text drawn, as its font measures it.
class TextCatcher : public brktest::RecordingRenderer {
public:
    std::vector<DrawnText> texts;

    void draw_text(texture_font_c* font, float x, float y, const char* text, const float* colours,
                   const float* transparencies, bool additive) override
    {
        keep(font, x, y, text, false);
        RecordingRenderer::draw_text(font, x, y, text, colours, transparencies, additive);
    }
    void draw_text_mb(texture_font_c* font, float x, float y, const char* text, const float* colours,
                      const float* transparencies, bool additive) override
    {
        keep(font, x, y, text, true);
        RecordingRenderer::draw_text_mb(font, x, y, text, colours, transparencies, additive);
    }
    void draw_text_f(texture_font_c* font, float x, float y, const char* text, const float* colour, float transparency,
                     bool additive) override
    {
        keep(font, x, y, text, false);
        RecordingRenderer::draw_text_f(font, x, y, text, colour, transparency, additive);
    }
    void draw_text_mb_f(texture_font_c* font, float x, float y, const char* text, const float* colour,
                        float transparency, bool additive) override
    {
        keep(font, x, y, text, true);
        RecordingRenderer::draw_text_mb_f(font, x, y, text, colour, transparency, additive);
    }

private:
    void keep(const texture_font_c* font, float x, float y, const char* text, bool multibyte)
    {
        if (font == nullptr || text == nullptr)
            return;
        float w = 0.0f, h = 0.0f;
        if (multibyte)
            font->measure_text_mb(w, h, text);
        else
            font->measure_text(w, h, text);
        texts.push_back({text, {x, y, x + w, y + h}});
    }
};

// Where an object of a HUD scene is drawn on the screen (the scene rendered at least once).
Rect Drawn(scene_c& scene, geom_object_c& object)
{
    Rect r{};
    EXPECT_TRUE(brktest::DrawnPlace(scene, object, r)) << object.get_name();
    return r;
}

// A plate scene of the archive, drawn once: where its plate lies.
Rect PlateOf(const char* file, renderer_c& renderer)
{
    std::unique_ptr<scene_c> scene(hud_assets::load_scene("Plate", file, &renderer));
    EXPECT_NE(scene, nullptr) << file;
    if (!scene)
        return {};
    scene->render(0.0f);
    geom_object_c* plate = scene->objects().head();
    EXPECT_NE(plate, nullptr) << file;
    return plate != nullptr ? Drawn(*scene, *plate) : Rect{};
}

const uint8_t* PromptKeys()
{
    static uint8_t keys[rts_layout_c::kHotkeyTableSize] = {};
    keys[rts_end_dialog_c::kEscapeRow * 3] = kEscapeKey;
    keys[rts_pause_c::kPauseRow * 3] = kPauseKey;
    return keys;
}

// The game's archive and a renderer that catches the texts, on a screen of the parameter's size.
class OnScreen : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override
    {
        startup::register_all();
        ASSERT_TRUE(archives_.Exists("vav_00.layout"));
        // The texts are sized on the screen's height, as a game filling that screen has them.
        plat::SetScreenVerticalResolution(GetParam().height);
        renderer_.set_screen_size(GetParam().width, GetParam().height);
    }
    void TearDown() override { plat::SetScreenVerticalResolution(768); }

    CArchivePair archives_{kGameArchive.c_str(), nullptr};
    TextCatcher renderer_;
};

class HudTextFit : public OnScreen {
protected:
    void SetUp() override
    {
        OnScreen::SetUp();
        if (HasFatalFailure())
            return;
        level_ = std::make_unique<rts_layout_c>("vav_00", &renderer_, &audio_, nullptr, nullptr, PromptKeys(), "");
        level_->load("vav_00.layout");
        level_->activate();
    }

    // Frames of 0.05 s; the texts of the last one.
    const std::vector<DrawnText>& Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            renderer_.texts.clear();
            const float step = first_ ? 0.0f : 0.05f;
            first_ = false;
            time_ += step;
            level_->update(time_, step);
            level_->render(time_, step, 0.0f);
        }
        return renderer_.texts;
    }
    const DrawnText* Find(const std::string& text) const
    {
        for (const DrawnText& t : renderer_.texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
    void ExpectAllOnScreen(const char* when)
    {
        const Rect screen{0.0f, 0.0f, 1.0f, 1.0f};
        for (const DrawnText& t : renderer_.texts)
            EXPECT_TRUE(screen.contains(t.place)) << when << ": \"" << t.text << "\" at " << t.place;
    }

    brktest::RecordingAudioDevice audio_;
    std::unique_ptr<rts_layout_c> level_;
    float time_ = 0.0f;
    bool first_ = true;
};

TEST_P(HudTextFit, EveryTextLiesOnTheScreenAndInsideItsPlate)
{
    // The objective shows a second in, under the message lines, on its plate.
    Frames(50);
    ExpectAllOnScreen("playing");
    const Rect objective = PlateOf("interface\\objective_plate.scene", renderer_);
    int onObjective = 0;
    for (const DrawnText& t : renderer_.texts)
        if (objective.overlaps(t.place)) {
            ++onObjective;
            EXPECT_TRUE(objective.contains(t.place)) << "\"" << t.text << "\" at " << t.place << " on " << objective;
        }
    EXPECT_GT(onObjective, 0) << "no objective shown";

    const Rect plate = PlateOf("interface\\plate.scene", renderer_);
    // The pause prompt, fully faded in.
    level_->key_hit(kPauseKey);
    Frames(10);
    ExpectAllOnScreen("paused");
    const DrawnText* paused = Find("Paused - press any key to go on");
    ASSERT_NE(paused, nullptr);
    EXPECT_TRUE(plate.contains(paused->place)) << paused->place << " on " << plate;
    level_->key_hit(kSpaceKey);
    Frames(10);
    ASSERT_EQ(Find("Paused - press any key to go on"), nullptr);

    // The leave prompt.
    level_->key_hit(kEscapeKey);
    Frames(12);
    const DrawnText* leave = Find("Esc again: leave the battle");
    ASSERT_NE(leave, nullptr);
    EXPECT_TRUE(plate.contains(leave->place)) << leave->place << " on " << plate;
}

TEST_P(HudTextFit, TheBuildMenusPicturesLieOnTheScreen)
{
    Frames(4);
    auto* menu = dynamic_cast<rts_build_menu_c*>(level_->get_active_environment()->hud().find("Building"));
    ASSERT_NE(menu, nullptr);
    const Rect screen{0.0f, 0.0f, 1.0f, 1.0f};
    for (scene_c* scene : {menu->get_grid_scene(), menu->get_tab_scene()})
        for (geom_object_c* o = scene->objects().head(); o != nullptr; o = o->next) {
            bounds_c b;
            if (!o->add_bounds(&b, false))
                continue;
            const Rect drawn = Drawn(*scene, *o);
            EXPECT_TRUE(screen.contains(drawn)) << o->get_name() << " at " << drawn;
        }
}

// The statistics Backspace shows stand in one block whose lower right corner is the window's position:
// every line of them lies on the screen (a block cornered at the top left was drawn off it, but for a
// glyph).
TEST_P(HudTextFit, TheStatisticsLieOnTheScreen)
{
    Frames(4);
    level_->key_hit(8);
    Frames(2);
    bool shown = false;
    for (const DrawnText& t : renderer_.texts)
        shown = shown || t.text.find("faces visible") != std::string::npos;
    EXPECT_TRUE(shown) << "no statistics drawn";
    ExpectAllOnScreen("statistics shown");
}

// The radar's range read-out ends at its position, beside its label and left of the radar: its longest
// reading (the pointer at the far clip distance) lies whole on the screen, clear of the label, the radar's
// picture and its buttons, which are drawn after it.
TEST_P(HudTextFit, TheLongestRangeReadingLiesWholeBesideItsLabel)
{
    Frames(4);
    rts_environment_c* highland = level_->get_active_environment();
    auto* radar = dynamic_cast<rts_radar_c*>(highland->hud().find("Radar"));
    ASSERT_NE(radar, nullptr);
    highland->set_focus(highland->get_far_clip());
    Frames(1);
    const DrawnText* reading = nullptr;
    for (const DrawnText& t : renderer_.texts)
        if (!t.text.empty() && t.text.find_first_not_of("0123456789") == std::string::npos)
            reading = &t;
    ASSERT_NE(reading, nullptr);
    EXPECT_GE(reading->text.size(), 4u) << reading->text;
    ExpectAllOnScreen("the longest reading");
    for (scene_c* scene : {radar->get_background(), radar->get_buttons()}) {
        ASSERT_NE(scene, nullptr);
        for (geom_object_c* o = scene->objects().head(); o != nullptr; o = o->next) {
            const Rect drawn = Drawn(*scene, *o);
            EXPECT_FALSE(drawn.overlaps(reading->place))
                << "\"" << reading->text << "\" at " << reading->place << " under " << o->get_name() << " at " << drawn;
        }
    }
}

// The tooltips lie over the level's own plates: a tooltip of the build menu shown while the objective is
// up is drawn, box and text, after the objective's plate in the same frame.
TEST_P(HudTextFit, TheTooltipIsDrawnAfterTheObjectivePlate)
{
    Frames(30);
    auto* menu = dynamic_cast<rts_build_menu_c*>(level_->get_active_environment()->hud().find("Building"));
    ASSERT_NE(menu, nullptr);
    // The pointer on the headquarters' tab until its tooltip shows (after 0.6 s).
    const Rect tab = Drawn(*menu->get_tab_scene(), *menu->get_tab(1));
    level_->mouse_move(0.5f * (tab.x0 + tab.x1), 0.5f * (tab.y0 + tab.y1), 0.0f, 0.0f);
    Frames(19);
    renderer_.log.clear();
    Frames(1);
    const auto& calls = renderer_.log.calls();
    // The objective display draws its plate, then its text (the camera stage's task), which marks where
    // it drew; the tooltip names the producer.
    int plate = -1, tooltip = -1;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name.rfind("draw_text", 0) == 0 && calls[i].args.find("\"Fly the camera") != std::string::npos &&
            plate < 0)
            plate = static_cast<int>(i);
        if (calls[i].name.rfind("draw_text", 0) == 0 && calls[i].args.find("\"Headquarters\"") != std::string::npos)
            tooltip = static_cast<int>(i);
    }
    ASSERT_GE(plate, 0) << "no objective drawn:\n" << renderer_.log.text();
    ASSERT_GE(tooltip, 0) << "no tooltip drawn";
    EXPECT_GT(tooltip, plate) << "the tooltip lies under the objective's plate";
}

// A selection of five kinds lists five lines beside the power and charge meters at the lower left, all on
// the screen and none of them (measured with the game's font, its dark copy included) over either meter.
TEST_P(HudTextFit, AFiveLineSelectionListLiesClearOfTheMeters)
{
    Frames(4);
    rts_environment_c* highland = level_->get_active_environment();
    std::vector<const rts_object_c*> kinds;
    for (rts_object_c* o = highland->get_head(); o != nullptr && kinds.size() < 5; o = o->get_next())
        if (o->side == level_->get_active_species() &&
            std::find(kinds.begin(), kinds.end(), o->get_prototype()) == kinds.end()) {
            kinds.push_back(o->get_prototype());
            hud_selection::select(o);
        }
    ASSERT_EQ(kinds.size(), 5u);
    Frames(2);
    std::vector<Rect> lines;
    for (const DrawnText& t : renderer_.texts)
        if (t.text.find(" x ") != std::string::npos)
            lines.push_back(t.place);
    ASSERT_GE(lines.size(), 5u);
    ExpectAllOnScreen("five kinds selected");
    auto* meters = dynamic_cast<rts_meter_c*>(highland->hud().find("Meters"));
    ASSERT_NE(meters, nullptr);
    for (scene_c* scene : {meters->get_power_scene(), meters->get_charge_scene()}) {
        ASSERT_NE(scene, nullptr);
        for (geom_object_c* o = scene->objects().head(); o != nullptr; o = o->next) {
            const Rect meter = Drawn(*scene, *o);
            for (const Rect& line : lines)
                EXPECT_FALSE(meter.overlaps(line)) << "a line at " << line << " over the meter at " << meter;
        }
    }
}

// The share of a type's icon that its name band takes along the foot, as the icons are drawn (sixty-four
// pixels square, the name in the game's font, bold, at the largest size from 10 down to 7 at which it fits
// 58 pixels, on a band of the font's height and three pixels more).
float NameBandShare(const std::string& name)
{
    constexpr int kIconSize = 64;
    for (int size = 10; size >= 7; --size) {
        const auto font = plat::Font::Create("DejaVu Sans", -size, 700, false, false, false);
        if (!font)
            break;
        int width = 0;
        for (unsigned char ch : name) {
            plat::AbcWidths abc;
            if (font->GetAbcWidths(ch, abc))
                width += abc.a + abc.b + abc.c;
        }
        if (width > kIconSize - 6 && size > 7)
            continue;
        return static_cast<float>(font->GetMetrics().height + 3) / static_cast<float>(kIconSize);
    }
    return 0.0f;
}

// A selection of every kind the player's side can own: its list stays inside the window (the kinds that
// find no room below the list's position go into a last line that names how many they are), and the
// build tabs, the names along their icons' feet measured with the game's font, lie whole on the screen,
// clear of the menu's grid.
TEST_P(HudTextFit, ASelectionOfEveryKindListsInsideTheWindowAndTheTabNamesClearTheItems)
{
    Frames(4);
    rts_environment_c* highland = level_->get_active_environment();
    rts_species_c* side = level_->get_active_species();
    ASSERT_NE(side, nullptr);
    CVector3 at{};
    for (const rts_object_c* o = highland->get_head(); o != nullptr; o = o->get_next())
        if (o->side == side)
            at = o->get_position();
    int kinds = 0;
    for (const auto& object_class : side->object_classes())
        for (rts_object_c* p = object_class->get_head(); p != nullptr; p = p->get_next()) {
            rts_object_c* o = p->clone();
            o->name = (std::string("Sample ") + p->get_name().c_str()).c_str();
            o->position =
                at + CVector3(12.0f * static_cast<float>(kinds % 5), 0.0f, 12.0f * static_cast<float>(kinds / 5));
            o->set_energy(1000.0f);
            highland->add_object(o);
            hud_selection::select(o);
            ++kinds;
        }
    ASSERT_GE(kinds, 15);
    Frames(2);
    ExpectAllOnScreen("every kind selected");
    auto* list = dynamic_cast<rts_object_list_display_c*>(highland->hud().find("Selection"));
    ASSERT_NE(list, nullptr);
    const std::vector<std::string>& lines = list->lines();
    ASSERT_GE(lines.size(), 5u) << "the list leaves room unused";
    const std::string more = "and " + std::to_string(list->folded_kinds().size()) + " more kinds";
    EXPECT_EQ(lines.back(), more);
    EXPECT_EQ(lines.size() - 1 + list->folded_kinds().size(), static_cast<std::size_t>(kinds));
    // Every line drawn, its outline too, inside the window.
    const Rect screen{0.0f, 0.0f, 1.0f, 1.0f};
    std::size_t drawn = 0;
    for (const DrawnText& t : renderer_.texts)
        if (std::find(lines.begin(), lines.end(), t.text) != lines.end()) {
            ++drawn;
            EXPECT_TRUE(screen.contains(t.place)) << "\"" << t.text << "\" at " << t.place;
        }
    EXPECT_GE(drawn, lines.size());

    // The tabs and their names against every picture of the grid (its slots and their items).
    auto* menu = dynamic_cast<rts_build_menu_c*>(highland->hud().find("Building"));
    ASSERT_NE(menu, nullptr);
    scene_c* tabs = menu->get_tab_scene();
    scene_c* grid = menu->get_grid_scene();
    std::vector<Rect> items;
    for (geom_object_c* o = grid->objects().head(); o != nullptr; o = o->next) {
        bounds_c b;
        if (o->add_bounds(&b, false))
            items.push_back(Drawn(*grid, *o));
    }
    ASSERT_FALSE(items.empty());
    int names = 0;
    for (uint32_t t = 0; t < menu->get_tab_count(); ++t) {
        const Rect tab = Drawn(*tabs, *menu->get_tab(t));
        EXPECT_TRUE(screen.contains(tab)) << "tab " << t << " at " << tab;
        for (const Rect& item : items)
            EXPECT_FALSE(tab.overlaps(item)) << "tab " << t << " at " << tab << " over an item at " << item;
        geom_object_c* icon = menu->get_tab_icon(t);
        if (icon == nullptr)
            continue;
        const std::string name = menu->get_tab_type(t)->nickname.c_str();
        const Rect picture = Drawn(*tabs, *icon);
        const float share = NameBandShare(name);
        ASSERT_GT(share, 0.0f) << name;
        const Rect band{picture.x0, picture.y1 - share * (picture.y1 - picture.y0), picture.x1, picture.y1};
        EXPECT_TRUE(screen.contains(band)) << name << " at " << band;
        for (const Rect& item : items)
            EXPECT_FALSE(band.overlaps(item)) << name << " at " << band << " under an item at " << item;
        ++names;
    }
    EXPECT_GE(names, 3);
}

// The tooltips draw the name in its side's colour over their box: every side's colour stands out from
// the box by a contrast of at least 3 : 1 (the box is all but opaque, so the ground behind it does not
// count), whichever side the player plays.
TEST(TooltipBox, EverySidesColourStandsOutFromIt)
{
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    const std::string box = ArchiveText("interface\\tooltip_box.ase");
    double boxColour[3] = {};
    const std::size_t at = box.find("*MATERIAL_DIFFUSE");
    ASSERT_NE(at, std::string::npos);
    std::istringstream(box.substr(at + 17)) >> boxColour[0] >> boxColour[1] >> boxColour[2];
    const std::size_t clear = box.find("*MATERIAL_TRANSPARENCY");
    ASSERT_NE(clear, std::string::npos);
    double transparency = 1.0;
    std::istringstream(box.substr(clear + 22)) >> transparency;
    EXPECT_LE(transparency, 0.15);
    int sides = 0;
    const CPackedArchive& main = archives.GetMain();
    for (std::uint32_t i = 0; i < main.GetEntryCount(); ++i) {
        const std::string name = main.GetEntry(i).name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".spc") != 0)
            continue;
        const std::string text = ArchiveText(name);
        const std::size_t colour = text.find("Color {");
        ASSERT_NE(colour, std::string::npos) << name;
        double rgb[3] = {};
        std::istringstream(text.substr(colour + 7)) >> rgb[0] >> rgb[1] >> rgb[2];
        EXPECT_GE(brktest::ContrastOf(brktest::Luminance(rgb), brktest::Luminance(boxColour)), 3.0) << name;
        ++sides;
    }
    EXPECT_GE(sides, 16);
}

// The value of KEY= on a line of a layout (0 without it).
double LayoutValue(const std::string& line, const std::string& key) { return std::atof(LineValue(line, key).c_str()); }

// The level layouts at the top of the game's archive (the test levels among them), by name.
std::vector<std::string> TopLayouts(CArchivePair& archives)
{
    std::vector<std::string> names;
    const CPackedArchive& main = archives.GetMain();
    for (std::uint32_t i = 0; i < main.GetEntryCount(); ++i) {
        const std::string name = main.GetEntry(i).name;
        if (name.size() >= 7 && name.compare(name.size() - 7, 7, ".layout") == 0 &&
            name.find('\\') == std::string::npos && name.find('/') == std::string::npos)
            names.push_back(name);
    }
    return names;
}

// The confirmations of every level stay long enough to read: the quick-save message (shown while it
// fades in, the save, and while it fades out: more than half visible for its fade time) in a font of 14
// or more and for 1.5 s or more; a new objective for 10 to 15 s, not put away by the pointer within 10
// s (the tutorial holds each stage's until it is passed).
TEST(Confirmations, EveryLevelShowsItsSavedMessageAndNewObjectivesLongEnoughToRead)
{
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    int levels = 0;
    for (const std::string& name : TopLayouts(archives)) {
        std::istringstream layout(ArchiveText(name));
        bool saving = false, objective = false;
        for (std::string line; std::getline(layout, line);) {
            if (line.find(" SAVE_GAME_SYSTEM ") != std::string::npos) {
                saving = true;
                EXPECT_GE(LayoutValue(line, "FONT_SIZE"), 14.0) << name;
                EXPECT_GE(LayoutValue(line, "FADE_TIME"), 1.5) << name;
            }
            if (line.find(" OBJECTIVE_DISPLAY ") != std::string::npos) {
                objective = true;
                const double time = LayoutValue(line, "TIME"), remain = LayoutValue(line, "REMAIN_TIME");
                EXPECT_GE(remain, 10.0) << name;
                if (time < 1000.0) { // not held until passed
                    EXPECT_TRUE(time >= 10.0 && time <= 15.0) << name << ": TIME " << time;
                }
            }
        }
        if (saving || objective)
            ++levels;
    }
    EXPECT_GE(levels, 60);
}

// A campaign mission's objective, once its opening is over, stays up through the player's first moves of
// the pointer for ten seconds.
TEST(Confirmations, TheMissionsObjectiveStaysUpThroughTheFirstPointerMoves)
{
    startup::register_all();
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    TextCatcher renderer;
    renderer.log.recording = false;
    renderer.set_screen_size(640, 480);
    brktest::RecordingAudioDevice audio;
    rts_layout_c level("vav_01", &renderer, &audio, nullptr, nullptr, nullptr, "");
    level.load("vav_01.layout");
    level.activate();
    auto* display = dynamic_cast<rts_objective_display_c*>(level.find("Objectives"));
    ASSERT_NE(display, nullptr);
    float time = 0.0f;
    auto frame = [&] {
        level.update(time, 0.05f);
        level.render(time, 0.05f, 0.0f);
        time += 0.05f;
    };
    for (int i = 0; i < 600 && !display->is_visible(); ++i)
        frame();
    ASSERT_TRUE(display->is_visible()) << "the objective never showed";
    const float shown = time;
    float x = 0.5f;
    while (time < shown + 9.5f) {
        x = x < 0.5f ? 0.6f : 0.4f; // the pointer moved every frame
        level.mouse_move(x, 0.5f, 0.01f, 0.0f);
        frame();
        ASSERT_TRUE(display->is_visible()) << "put away " << time - shown << " s after it showed";
    }
}

// Whether a layout of the archive's top is the tutorial's (of the tables' tutorial rows).
bool IsTutorial(const std::string& layout)
{
    const std::optional<LevelChoice> choice = FindLevelByLayoutName(layout.substr(0, layout.size() - 7));
    return choice && choice->gameKind == kGameKindTutorial;
}

// The OBJECTIVE_DISPLAY line of every level layout at the archive's top, by layout.
std::vector<std::pair<std::string, std::string>> ObjectiveLines(CArchivePair& archives)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& name : TopLayouts(archives)) {
        std::istringstream layout(ArchiveText(name));
        for (std::string line; std::getline(layout, line);)
            if (line.find(" OBJECTIVE_DISPLAY ") != std::string::npos)
                lines.emplace_back(name, line);
    }
    return lines;
}

// A mission's objective, once the player has put it away, stays away while the player plays: it comes
// back only after a minute without input (every level's delay but the tutorial's, which holds each
// stage's objective on screen until it is passed, and so never puts it away).
TEST(Confirmations, EveryMissionsObjectiveComesBackOnlyAfterAMinuteWithoutInput)
{
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    int missions = 0, tutorials = 0;
    for (const auto& [name, line] : ObjectiveLines(archives)) {
        if (IsTutorial(name)) {
            ++tutorials;
            EXPECT_GE(LayoutValue(line, "TIME"), 1000.0) << name;
            EXPECT_GE(LayoutValue(line, "REMAIN_TIME"), LayoutValue(line, "TIME")) << name;
            continue;
        }
        ++missions;
        EXPECT_GE(LayoutValue(line, "DELAY"), 60.0) << name;
    }
    EXPECT_EQ(tutorials, 1);
    EXPECT_GE(missions, 60);
}

// The objective display as the missions' layouts make it, with their values: a new objective shows at
// once and stays its 13 s; put away by the pointer, it stays away through a pointer move every 5 s for
// two minutes, and comes back after a minute without input.
TEST(Confirmations, APutAwayObjectiveStaysAwayWhileThePointerMovesAndANewOneShowsAtOnce)
{
    startup::register_all();
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    std::vector<std::string> tried;
    for (const auto& [name, shipped] : ObjectiveLines(archives)) {
        if (IsTutorial(name) || std::find(tried.begin(), tried.end(), shipped) != tried.end())
            continue;
        tried.push_back(shipped);
        SCOPED_TRACE(name);
        brktest::RecordingRenderer renderer;
        renderer.log.recording = false;
        renderer.set_screen_size(1024, 768);
        rts_layout_c level("L", &renderer, nullptr, nullptr, nullptr, DefaultHotkeys().data(), "");
        level.set_objectives({CCountedString("Hold the base"), CCountedString("Take the ridge")});
        ASSERT_TRUE(level.execute_command(shipped.c_str())) << shipped;
        auto* display = dynamic_cast<rts_objective_display_c*>(level.find_window("Objectives"));
        ASSERT_NE(display, nullptr);
        const float time = static_cast<float>(LayoutValue(shipped, "TIME"));
        ASSERT_EQ(time, 13.0f);
        float now = 0.0f;
        auto step = [&](float to) { // frames of a quarter second without input
            for (; now < to; now += 0.25f)
                display->update(now, 0.25f);
            display->update(now, 0.0f);
        };
        auto move = [&](float x) {
            display->mouse_move(x, 0.5f, 0.01f, 0.0f);
            display->update(now, 0.0f);
        };

        // A new objective: at once, for its time, through the pointer's first moves.
        display->update(now, 0.0f);
        EXPECT_TRUE(display->is_visible()) << "a new objective waited";
        move(0.6f);
        EXPECT_TRUE(display->is_visible()) << "put away at once";
        step(time - 0.25f);
        EXPECT_TRUE(display->is_visible()) << "gone before its " << time << " s";
        step(time + 0.5f);
        EXPECT_FALSE(display->is_visible());

        // Put away (a pointer move), then a pointer move every 5 s for two minutes: never back.
        step(20.0f);
        move(0.4f);
        const float dismissed = now;
        for (int k = 1; k <= 24; ++k) {
            for (float until = dismissed + 5.0f * static_cast<float>(k); now < until;) {
                step(now + 0.25f);
                ASSERT_FALSE(display->is_visible()) << "back " << now - dismissed << " s after it was put away";
            }
            move(k % 2 == 0 ? 0.4f : 0.6f);
        }
        // A minute without input: back.
        const float last = now;
        step(last + 59.5f);
        EXPECT_FALSE(display->is_visible()) << "back before a minute without input";
        step(last + 60.25f);
        EXPECT_TRUE(display->is_visible()) << "not back after a minute without input";

        // A new objective while it is away shows at once, whatever the pointer did a moment before.
        step(now + 20.0f);
        move(0.4f);
        step(now + 1.0f);
        ASSERT_FALSE(display->is_visible());
        level.set_objective_index(1);
        display->update(now, 0.0f);
        EXPECT_TRUE(display->is_visible());
        EXPECT_EQ(display->text(), "Take the ridge");
        // The objective key while it is up shows it on, for its time again from now.
        step(now + 5.0f);
        const float asked = now;
        EXPECT_FALSE(display->key_hit('I'));
        display->update(now, 0.0f);
        EXPECT_TRUE(display->is_visible()) << "the key put it away";
        step(asked + time - 0.25f);
        EXPECT_TRUE(display->is_visible());
    }
    EXPECT_FALSE(tried.empty());
}

// ---- the message lines' blocks

// The words of a line ("AddWindow", its name, its kind, the first positional parameter ...).
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The lines of a keyword file of the archive that add a window of the kind.
std::vector<std::string> WindowLines(const std::string& text, const std::string& kind)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> words = Words(line);
        if (words.size() >= 3 && words[0] == "AddWindow" && words[2] == kind)
            lines.push_back(line);
    }
    return lines;
}

// Every layout at the archive's top, at the screen sizes players use, with its own values: the message
// lines of each of its environments (every environment of the level takes its place in the level's order,
// whether or not the player has units there to show it) stand in a block of their own, LINES rows of the
// widest line the HUD posts (its stamp and the longest message the environments' HUD names) in the font's
// height, the rows apart; the blocks lie inside the window, apart from one another and clear of the
// objective display's box (its plate, and each of the level's objectives wrapped to its width over it)
// and of the other parts of the HUD near them: the funds and the clock (their row to the window's right
// edge), the environment selector's plates and marks, the build menu's tabs and grid, and the
// announcements' panel.
class MessageBlocks : public OnScreen {
protected:
    // A layout's HUD near the message lines, where its own values and scenes put it.
    struct LayoutHud {
        std::string layout;                                  // the layout's text
        int environments = 0;                                // in the level's order
        int rows = 0;                                        // LINES
        float space = 0.0f;                                  // LINE_SPACE
        float rowHeight = 0.0f;                              // the font's height of the widest row
        std::vector<Rect> blocks;                            // one an environment
        std::vector<std::pair<std::string, Rect>> objective; // its plate and each objective wrapped over it
        std::vector<std::pair<std::string, Rect>> parts;     // the read-outs, selector, build menu, announcements
    };

    // The font a window line asks for, as the HUD makes it.
    texture_font_c& Font(const std::string& line)
    {
        const std::string name = LineValue(line, "FONT_NAME");
        const float size = static_cast<float>(LayoutValue(line, "FONT_SIZE"));
        const bool bold = LayoutValue(line, "FONT_BOLD") != 0.0;
        const std::string key = name + "|" + std::to_string(size) + "|" + (bold ? "b" : "");
        std::unique_ptr<texture_font_c>& font = fonts_[key];
        if (!font)
            font.reset(texture_font_c::create(name.c_str(), size, bold ? texture_font_c::BOLD : 0u,
                                              hud_assets::kFirstCharacter, hud_assets::kLastCharacter, true,
                                              &renderer_));
        return *font;
    }
    // Where the objects of a HUD scene are drawn (the first `count` of them; all with a negative count).
    const std::vector<Rect>& SceneRects(const std::string& file, int count = -1)
    {
        const std::string key = file + "|" + std::to_string(count);
        auto found = scenes_.find(key);
        if (found != scenes_.end())
            return found->second;
        std::vector<Rect>& rects = scenes_[key];
        std::unique_ptr<scene_c> scene(hud_assets::load_scene("Picture", file.c_str(), &renderer_));
        EXPECT_NE(scene, nullptr) << file;
        if (!scene)
            return rects;
        scene->render(0.0f);
        for (geom_object_c* o = scene->objects().head(); o != nullptr && count != 0; o = o->next, --count) {
            bounds_c b;
            if (o->add_bounds(&b, false))
                rects.push_back(Drawn(*scene, *o));
        }
        return rects;
    }
    static Rect TextBox(texture_font_c& font, float x, float y, const std::string& text)
    {
        float w = 0.0f, h = 0.0f;
        font.measure_text_mb(w, h, text.c_str());
        return {x, y, x + w, y + h};
    }

    // The blocks, the objective's box and the parts of the HUD near them, of a layout with message lines
    // (false without).
    bool Gather(const std::string& name, LayoutHud& hud)
    {
        hud = LayoutHud{};
        hud.layout = ArchiveText(name);
        const std::vector<std::string> messages = WindowLines(hud.layout, "SHORT_MESSAGE_SYSTEM");
        if (messages.empty())
            return false;
        const std::string& m = messages.front();
        texture_font_c& font = Font(m);

        // The environments in the level's order, and the parts of their HUDs near the blocks.
        std::vector<std::string> texts;
        std::istringstream lines(hud.layout);
        for (std::string line; std::getline(lines, line);) {
            const std::vector<std::string> words = Words(line);
            if (words.size() < 3 || words[0] != "AddEnvironment")
                continue;
            ++hud.environments;
            const std::string env = ArchiveText(words[2].c_str());
            for (const std::string& word : Words(env)) {
                const std::size_t equals = word.find("_MESSAGE=");
                if (equals != std::string::npos)
                    texts.push_back(rts_read_text_file(word.substr(equals + 9).c_str()).c_str());
            }
            for (const std::string& menu : WindowLines(env, "BUILD_MENU"))
                for (const std::string& file : {Words(menu)[3], LineValue(menu, "SELECTOR")})
                    for (const Rect& r : SceneRects(file))
                        hud.parts.emplace_back("the build menu of " + words[1], r);
        }
        EXPECT_FALSE(texts.empty()) << "no message the HUD posts";
        for (const char* kind : {"FUND", "TIMER"})
            for (const std::string& line : WindowLines(hud.layout, kind)) {
                const auto x = static_cast<float>(LayoutValue(line, "POSITION_X"));
                const Rect row = TextBox(Font(line), x, static_cast<float>(LayoutValue(line, "POSITION_Y")), "0");
                hud.parts.emplace_back(kind, Rect{x, row.y0, 1.0f, row.y1});
            }
        for (const std::string& line : WindowLines(hud.layout, "ENVIRONMENT_SELECTOR")) {
            const auto count = static_cast<int>(LayoutValue(line, "ENVIRONMENTS"));
            for (const std::string& file : {Words(line)[3], LineValue(line, "BACKGROUND")})
                for (const Rect& r : SceneRects(file, count))
                    hud.parts.emplace_back("the environment selector", r);
        }
        for (const std::string& line : WindowLines(hud.layout, "ANNOUNCEMENT_SYSTEM"))
            for (const Rect& r : SceneRects(Words(line)[3]))
                hud.parts.emplace_back("the announcements", r);

        // The objective display's box: its plate, and every objective of the level over it.
        for (const std::string& line : WindowLines(hud.layout, "OBJECTIVE_DISPLAY")) {
            for (const Rect& r : SceneRects(LineValue(line, "BACKGROUND")))
                hud.objective.emplace_back("the objective's plate", r);
            texture_font_c& ofont = Font(line);
            const auto x = static_cast<float>(LayoutValue(line, "POSITION_X"));
            const auto y = static_cast<float>(LayoutValue(line, "POSITION_Y"));
            const auto width = static_cast<float>(LayoutValue(line, "WIDTH"));
            std::istringstream all(hud.layout);
            for (std::string l; std::getline(all, l);) {
                const std::vector<std::string> words = Words(l);
                if (words.empty() || words[0] != "Objective")
                    continue;
                for (std::size_t i = 1; i < words.size(); ++i) {
                    const std::string text = rts_read_text_file(words[i].c_str()).c_str();
                    hud.objective.emplace_back("the objective " + words[i],
                                               TextBox(ofont, x, y, text_pages::wrap(&ofont, text, width, '\n')));
                }
            }
        }
        EXPECT_FALSE(hud.objective.empty()) << "no objective display";

        // The widest row the HUD posts.
        Rect row{};
        for (const std::string& text : texts) {
            const Rect r = TextBox(font, 0.0f, 0.0f, "00:00:00 " + text);
            row = {0.0f, 0.0f, std::max(row.x1, r.x1), std::max(row.y1, r.y1)};
        }
        const auto x = static_cast<float>(LayoutValue(m, "POSITION_X"));
        const auto y = static_cast<float>(LayoutValue(m, "POSITION_Y"));
        hud.rows = static_cast<int>(LayoutValue(m, "LINES"));
        hud.space = static_cast<float>(LayoutValue(m, "LINE_SPACE"));
        hud.rowHeight = row.y1;
        const auto dx = static_cast<float>(LayoutValue(m, "ENVIRONMENT_SPACE_X"));
        const auto dy = static_cast<float>(LayoutValue(m, "ENVIRONMENT_SPACE_Y"));
        for (int i = 0; i < hud.environments; ++i) {
            const float bx = x + static_cast<float>(i) * dx, by = y + static_cast<float>(i) * dy;
            hud.blocks.push_back(
                {bx, by, bx + row.x1, by + static_cast<float>(hud.rows - 1) * hud.space + hud.rowHeight});
        }
        return true;
    }

    std::map<std::string, std::unique_ptr<texture_font_c>> fonts_;
    std::map<std::string, std::vector<Rect>> scenes_;
};

TEST_P(MessageBlocks, EveryEnvironmentsBlockStandsApartInsideTheWindowAndClearOfTheObjectiveAndTheHud)
{
    const Rect screen{0.0f, 0.0f, 1.0f, 1.0f};
    int layouts = 0, stacked = 0;
    for (const std::string& name : TopLayouts(archives_)) {
        SCOPED_TRACE(name);
        LayoutHud hud;
        if (!Gather(name, hud))
            continue;
        ++layouts;
        ASSERT_GE(hud.rows, 1);
        EXPECT_GE(hud.space, hud.rowHeight) << "the rows of a block cross";
        stacked += hud.environments > 1 ? 1 : 0;
        for (std::size_t i = 0; i < hud.blocks.size(); ++i) {
            const Rect& b = hud.blocks[i];
            EXPECT_TRUE(screen.contains(b)) << "environment " << i << "'s block at " << b;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(b.overlaps(hud.blocks[j])) << "environment " << i << "'s block at " << b
                                                        << " over environment " << j << "'s at " << hud.blocks[j];
            for (const auto& [part, o] : hud.objective)
                EXPECT_FALSE(b.overlaps(o))
                    << "environment " << i << "'s block at " << b << " under " << part << " at " << o;
            for (const auto& [part, r] : hud.parts)
                EXPECT_FALSE(b.overlaps(r))
                    << "environment " << i << "'s block at " << b << " over " << part << " at " << r;
        }
    }
    EXPECT_GE(layouts, 60);
    EXPECT_GE(stacked, 25);
}

// Two environments' blocks read as two: between the last row of one block (its bottom, by the font's
// height) and the first row of the next lies at least one more row's space, a line left empty.
TEST_P(MessageBlocks, AnEmptyLineStandsBetweenTwoEnvironmentsBlocks)
{
    int stacked = 0;
    for (const std::string& name : TopLayouts(archives_)) {
        SCOPED_TRACE(name);
        LayoutHud hud;
        if (!Gather(name, hud) || hud.blocks.size() < 2)
            continue;
        ++stacked;
        for (std::size_t i = 0; i + 1 < hud.blocks.size(); ++i) {
            const float lastRowBottom = hud.blocks[i].y0 + static_cast<float>(hud.rows - 1) * hud.space + hud.rowHeight;
            EXPECT_GE(hud.blocks[i + 1].y0 - lastRowBottom, hud.space)
                << "environment " << i << "'s last row ends at " << lastRowBottom << ", environment " << i + 1
                << "'s block begins at " << hud.blocks[i + 1].y0 << " (a line's space " << hud.space << ")";
        }
    }
    EXPECT_GE(stacked, 25);
}

// The prompts over the view (the pause text, the leave prompt, the quick save's and quick load's
// messages) stand on their plates, and each plate, a scene of its own, lies inside the window and clear of
// what the HUD may show at the same time: the objective's plate and each objective wrapped over it (the
// objective may be up, as it is for its first seconds, when a player pauses or asks to leave), every
// environment's block of message lines, the funds' and the clock's rows and the announcements' panel.
// Every objective lies on its own plate.
TEST_P(MessageBlocks, ThePromptsPlatesStandClearOfTheObjectiveTheMessageLinesAndTheReadouts)
{
    const Rect screen{0.0f, 0.0f, 1.0f, 1.0f};
    int layouts = 0;
    for (const std::string& name : TopLayouts(archives_)) {
        SCOPED_TRACE(name);
        LayoutHud hud;
        if (!Gather(name, hud))
            continue;
        ++layouts;

        // Every objective over its plate.
        std::vector<Rect> objectivePlates;
        for (const auto& [part, r] : hud.objective)
            if (part == "the objective's plate")
                objectivePlates.push_back(r);
        ASSERT_EQ(objectivePlates.size(), 1u);
        for (const auto& [part, r] : hud.objective)
            EXPECT_TRUE(objectivePlates.front().contains(r))
                << part << " at " << r << " off its plate at " << objectivePlates.front();

        // What a prompt's plate must leave clear.
        std::vector<std::pair<std::string, Rect>> clear = hud.objective;
        for (std::size_t i = 0; i < hud.blocks.size(); ++i)
            clear.emplace_back("environment " + std::to_string(i) + "'s block", hud.blocks[i]);
        for (const auto& [part, r] : hud.parts)
            if (part == "FUND" || part == "TIMER" || part == "the announcements")
                clear.emplace_back(part, r);

        int prompts = 0;
        for (const char* kind : {"PAUSE", "END_DIALOG", "SAVE_GAME_SYSTEM"})
            for (const std::string& line : WindowLines(hud.layout, kind)) {
                ++prompts;
                const std::vector<Rect>& plates = SceneRects(LineValue(line, "BACKGROUND"));
                ASSERT_EQ(plates.size(), 1u) << kind;
                const Rect& plate = plates.front();
                EXPECT_TRUE(screen.contains(plate)) << kind << "'s plate at " << plate;
                // Its texts, centred on the window's position.
                texture_font_c& font = Font(line);
                const auto x = static_cast<float>(LayoutValue(line, "POSITION_X"));
                const auto y = static_cast<float>(LayoutValue(line, "POSITION_Y"));
                const std::vector<std::string> keys =
                    std::string(kind) == "SAVE_GAME_SYSTEM"
                        ? std::vector<std::string>{"QUICK_SAVE_TEXT", "QUICK_LOAD_TEXT"}
                        : std::vector<std::string>{"TEXT"};
                for (const std::string& key : keys) {
                    const std::string text = rts_read_text_file(LineValue(line, key).c_str()).c_str();
                    ASSERT_FALSE(text.empty()) << kind << " " << key;
                    const Rect box = TextBox(font, 0.0f, 0.0f, text);
                    const Rect centred{x - 0.5f * box.x1, y - 0.5f * box.y1, x + 0.5f * box.x1, y + 0.5f * box.y1};
                    EXPECT_TRUE(plate.contains(centred))
                        << kind << "'s \"" << text << "\" at " << centred << " off its plate at " << plate;
                }
                for (const auto& [part, r] : clear)
                    EXPECT_FALSE(plate.overlaps(r))
                        << kind << "'s plate at " << plate << " meets " << part << " at " << r;
            }
        EXPECT_EQ(prompts, 3);
    }
    EXPECT_GE(layouts, 60);
}

INSTANTIATE_TEST_SUITE_P(Screens, MessageBlocks,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

INSTANTIATE_TEST_SUITE_P(Screens, HudTextFit,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
