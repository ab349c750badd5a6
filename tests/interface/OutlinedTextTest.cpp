// The HUD's text over a dark outline: the selection list's lines, the message lines, the clock, the funds,
// the radar's distance and the statistics overlay each draw eight black copies of their text max(1, round(screen height / 600))
// pixels off in the eight directions, with the text's own transparency (flashing included), before the text
// itself, which stays where it stood (a right-aligned read-out still ends at its position).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/opengl/TextureFont.h"
#include "interface/Info.h"
#include "interface/Messages.h"
#include "interface/Radar.h"
#include "interface/Readouts.h"
#include "interface/Selection.h"
#include "interface/SelectionList.h"
#include "tests/interface/HudTestSupport.h"
#include "world/sound/Speech.h"

using namespace brktest;

namespace {

// One text drawn in one colour, as the recording renderer logged it.
struct TextDraw {
    std::string text;
    double x = 0.0, y = 0.0;
    double rgb[3] = {0.0, 0.0, 0.0};
    double transparency = 0.0;
    bool black() const { return rgb[0] == 0.0 && rgb[1] == 0.0 && rgb[2] == 0.0; }
};

std::vector<TextDraw> text_draws(const call_log_c& log)
{
    // font, x, y, "text", (r g b), transparency, additive
    static const std::regex args("^[^,]+, (\\S+), (\\S+), \"([\\s\\S]*)\", \\((\\S+) (\\S+) (\\S+)\\), (\\S+), [01]$");
    std::vector<TextDraw> out;
    for (const recorded_call_t& call : log.calls()) {
        if (call.name != "draw_text_f" && call.name != "draw_text_mb_f")
            continue;
        std::smatch m;
        if (!std::regex_match(call.args, m, args)) {
            ADD_FAILURE() << call.line();
            continue;
        }
        TextDraw d;
        d.x = std::stod(m[1]);
        d.y = std::stod(m[2]);
        d.text = m[3];
        for (int i = 0; i < 3; ++i)
            d.rgb[i] = std::stod(m[4 + i]);
        d.transparency = std::stod(m[7]);
        out.push_back(d);
    }
    return out;
}

// What an element should draw in its colour: the text (from its start: the statistics' figures change
// between frames), its position before its alignment (flags as texture_font_c::draw_text), its colour and
// its transparency.
struct Expected {
    std::string text;
    const texture_font_c* font;
    float x, y;
    uint32_t flags;
    CVector3 colour;
    float transparency;
};

class OutlineTest;

struct Row {
    const char* name;
    // Makes the element (once), renders it at the screen's present size and answers what it should draw.
    std::function<Expected(OutlineTest&)> render;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class OutlineTest : public ::testing::TestWithParam<Row>, public HudFixture {
public:
    OutlineTest()
    {
        make("u", OBJECT_MILITARY, own, {0, 0, 0}); // an environment the messages show
        files.Add("empty.cls", "OBJECT_CLASS\n");
        EXPECT_TRUE(own->execute_command("AddObjectClass Ships empty.cls"));
    }
    ~OutlineTest() override { elements.clear(); }

    texture_font_c* font(int32_t first = 32, int32_t last = 126)
    {
        return texture_font_c::create("Sans", 0.03f, 0, first, last, true, &renderer);
    }
    template <class Element> Element* keep(Element* element)
    {
        elements.emplace_back(element);
        return element;
    }
    // One message of `text` stamped at `level_time`, arriving at tick time 0.
    rts_short_message_system_c* messages(const char* text, double level_time, texture_font_c*& shown_with)
    {
        if (environment->speech_log().empty()) {
            level.set_level_time(level_time);
            environment->post_notice(text);
        }
        rts_short_message_system_c::config_t c;
        c.font = shown_with = font();
        c.x = 0.1f, c.y = 0.1f, c.lines = 3, c.line_space = 0.05f;
        c.colour = CVector3(1.0f, 1.0f, 1.0f);
        c.transparency = 0.2f, c.flash_frequency = 1.0f, c.flash_time = 2.0f;
        return keep(new rts_short_message_system_c("Messages", &level, c));
    }

    CMemoryFileProvider files;
    rts_object_c* scout = nullptr;
    std::vector<std::unique_ptr<rts_window_c>> elements;
};

const CVector3 kWhite(1.0f, 1.0f, 1.0f);
const CVector3 kPaleYellow(1.0f, 1.0f, 0.5f);

const Row kRows[] = {
    {"SelectionList",
     [](OutlineTest& t) {
         if (t.scout == nullptr) {
             t.scout = new rts_object_c("Scout"); // the class owns it
             t.scout->nickname = "Scout";
             t.own->find_object_class("Ships")->add_object(t.scout);
             rts_object_c* unit = t.make("s1", 0, t.own, {0, 0, 0});
             unit->prototype = t.scout;
             hud_selection::select(unit);
         }
         texture_font_c* f = t.font();
         auto* list = t.keep(new rts_object_list_display_c("List", &t.level, t.environment, f, 0.1f, 0.2f, 0.5f));
         list->update(0.0f, 0.0f);
         list->render(0.0f, 0.0f, 0.0f);
         return Expected{"1 x Scout", f, 0.1f, 0.2f, 0, t.own->color, 0.5f};
     }},
    {"MessageLines",
     [](OutlineTest& t) {
         texture_font_c* f = nullptr;
         rts_short_message_system_c* system = t.messages("first", 3725.0, f);
         t.level.set_clocks(100.0, 100.0, 100.0); // long after the flash
         system->render(100.0f, 0.05f, 0.0f);
         // The newest message in the last of three rows, 1 - 0.2 seen.
         return Expected{"01:02:05 first", f, 0.1f, 0.2f, 0, kWhite, 0.2f};
     }},
    {"MessageLinesWhileFlashing",
     [](OutlineTest& t) {
         texture_font_c* f = nullptr;
         rts_short_message_system_c* system = t.messages("new", 61.0, f);
         t.level.set_clocks(0.25, 0.25, 0.25); // a quarter second after the arrival: sin²(pi / 4) = 0.5 seen
         system->render(0.25f, 0.05f, 0.0f);
         return Expected{"00:01:01 new", f, 0.1f, 0.2f, 0, kWhite, 0.5f};
     }},
    {"MessageLinesFlashingBehindAHalfClosedCurtain",
     [](OutlineTest& t) {
         texture_font_c* f = nullptr;
         rts_short_message_system_c* system = t.messages("new", 61.0, f);
         t.level.set_clocks(0.25, 0.25, 0.25);
         system->render(0.25f, 0.05f, 0.5f);
         return Expected{"00:01:01 new", f, 0.1f, 0.2f, 0, kWhite, 0.75f};
     }},
    {"ClockRightAligned",
     [](OutlineTest& t) {
         texture_font_c* digits = t.font(46, 58);
         auto* timer = t.keep(new rts_timer_c("Clock", &t.level, digits, 0.9f, 0.1f, kPaleYellow, 0.5f));
         t.level.set_level_time(3725.9);
         timer->render(0.0f, 0.0f, 0.25f);
         // Ends at its position, drawn with (1 - c) T + c.
         return Expected{"01:02:05", digits, 0.9f, 0.1f, 1, kPaleYellow, 0.625f};
     }},
    {"FundRightAligned",
     [](OutlineTest& t) {
         texture_font_c* digits = t.font(46, 58);
         auto* fund = t.keep(new rts_fund_c("Fund", &t.level, digits, 0.9f, 0.2f, kPaleYellow, 0.5f));
         t.own->set_fund(1234.9);
         fund->render(0.0f, 0.0f, 0.0f);
         return Expected{"1234", digits, 0.9f, 0.2f, 1, kPaleYellow, 0.5f};
     }},
    {"RadarDistanceRightAligned",
     [](OutlineTest& t) {
         rts_radar_c::config_t c;
         c.map = new scene_c("Map", &t.renderer);
         c.map->add_camera(new camera_c("Map Camera"));
         c.map->select_camera(c.map->cameras().head());
         c.radar = new scene_c("Radar", &t.renderer);
         c.radar_x = 0.78f, c.radar_y = 0.72f, c.radar_width = 0.2f, c.radar_height = 0.26f;
         c.radius_min = 20.0f;
         c.base_attack = new rts_speech_c("Base Attack", &t.level, &t.audio, "base", "", 0.0f, false);
         c.depot_attack = new rts_speech_c("Depot Attack", &t.level, &t.audio, "depot", "", 0.0f, false);
         c.harvester_attack = new rts_speech_c("Harvester Attack", &t.level, &t.audio, "harvester", "", 0.0f, false);
         texture_font_c* digits = c.font = t.font(46, 58);
         c.distance_x = 0.78f, c.distance_y = 0.96f;
         c.distance_colour = CVector3(0.8f, 1.0f, 0.8f);
         c.distance_transparency = 0.2f;
         c.distance_step = 10;
         auto* radar = t.keep(new rts_radar_c("Radar", &t.level, t.environment, &t.renderer, c));
         t.environment->set_pointer_in_scene(true);
         t.environment->set_focus_distance(147.0f); // shown to its step of 10
         radar->render(0.0f, 0.0f, 0.5f);
         return Expected{"150", digits, 0.78f, 0.96f, 1, CVector3(0.8f, 1.0f, 0.8f), 0.6f};
     }},
    {"Statistics",
     [](OutlineTest& t) {
         texture_font_c* f = t.font();
         auto* info = t.keep(new rts_info_c("Info", &t.level, f, 0.6f, 0.7f, kWhite, 0.25f, 2.0f));
         info->activate();
         info->key_hit(rts_info_c::kToggleKey);
         info->render(0.0f, 0.0f, 1.0f); // its own transparency, whatever the curtain
         // Its right end and its foot at its position.
         return Expected{"0 fps\n", f, 0.6f, 0.7f, 3, kWhite, 0.25f};
     }},
};

TEST_P(OutlineTest, TheTextStandsWhereItStoodOverEightBlackCopiesWithItsTransparency)
{
    struct Screen {
        int32_t width, height, pixels;
    };
    for (const Screen screen : {Screen{640, 480, 1}, Screen{1024, 768, 1}, Screen{1280, 1024, 2}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        renderer.set_screen_size(screen.width, screen.height);
        renderer.log.clear();
        const Expected want = GetParam().render(*this);
        const std::vector<TextDraw> draws = text_draws(renderer.log);

        const auto text = std::find_if(draws.begin(), draws.end(), [&](const TextDraw& d) {
            return d.text.compare(0, want.text.size(), want.text) == 0 && !d.black();
        });
        ASSERT_NE(text, draws.end()) << renderer.log.text();
        float w = 0.0f, h = 0.0f;
        want.font->measure_text(w, h, text->text.c_str());
        EXPECT_NEAR(text->x, want.x - ((want.flags & 1) ? w : 0.0f), 2e-5);
        EXPECT_NEAR(text->y, want.y - ((want.flags & 2) ? h : 0.0f), 2e-5);
        EXPECT_NEAR(text->rgb[0], want.colour.x, 1e-6);
        EXPECT_NEAR(text->rgb[1], want.colour.y, 1e-6);
        EXPECT_NEAR(text->rgb[2], want.colour.z, 1e-6);
        EXPECT_NEAR(text->transparency, want.transparency, 1e-5);

        // The outline: drawn first, one copy in each of the eight directions, a reach off.
        const double ox = static_cast<double>(screen.pixels) / screen.width;
        const double oy = static_cast<double>(screen.pixels) / screen.height;
        std::vector<std::pair<int, int>> around;
        for (auto d = draws.begin(); d != text; ++d) {
            if (d->text != text->text || !d->black())
                continue;
            EXPECT_NEAR(d->transparency, want.transparency, 1e-5);
            const double dx = (d->x - text->x) / ox, dy = (d->y - text->y) / oy;
            EXPECT_NEAR(dx, std::round(dx), 0.03) << d->x;
            EXPECT_NEAR(dy, std::round(dy), 0.03) << d->y;
            around.emplace_back(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)));
        }
        std::sort(around.begin(), around.end());
        const std::vector<std::pair<int, int>> eight = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                                        {0, 1},   {1, -1}, {1, 0},  {1, 1}};
        EXPECT_EQ(around, eight) << renderer.log.text();
        for (auto d = text + 1; d != draws.end(); ++d)
            EXPECT_FALSE(d->text == text->text && d->black()) << "outline over the text";
    }
}

INSTANTIATE_TEST_SUITE_P(Hud, OutlineTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
