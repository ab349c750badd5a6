// The game's HUD as a level of the game's archive builds it, at the screen sizes players use: every text a
// frame draws (measured with the game's own fonts) lies on the screen, the texts drawn over a plate lie
// inside it (the pause and leave prompts, the objective), and the build menu's pictures lie on the screen;
// the tooltips' box sets off every side's colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/archive/PackedArchive.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/BuildMenu.h"
#include "interface/HudAssets.h"
#include "interface/PromptWindows.h"
#include "platform/font/Font.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace {

const std::string kGameArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

constexpr uint32_t kEscapeKey = 27;
constexpr uint32_t kPauseKey = 19;
constexpr uint32_t kSpaceKey = 32;

// A place on the screen, 0..1 across and down.
struct Rect {
    float x0, y0, x1, y1;
    bool contains(const Rect& r) const { return x0 <= r.x0 && r.x1 <= x1 && y0 <= r.y0 && r.y1 <= y1; }
    bool overlaps(const Rect& r) const { return r.x0 < x1 && x0 < r.x1 && r.y0 < y1 && y0 < r.y1; }
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "[" << r.x0 << ", " << r.y0 << " .. " << r.x1 << ", " << r.y1 << "]";
}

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
    bounds_c b;
    EXPECT_TRUE(object.add_bounds(&b, false)) << object.get_name();
    camera_c* camera = scene.get_selected_camera();
    Rect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (float x : {b.minimum.x, b.maximum.x})
        for (float y : {b.minimum.y, b.maximum.y}) {
            const CVector3 clip =
                camera->clip_matrix.TransformPoint(object.world_matrix.TransformPoint(CVector3(x, y, 0.0f)));
            const float sx = 0.5f + 0.5f * clip.x / clip.z, sy = 0.5f - 0.5f * clip.y / clip.z;
            r = {std::min(r.x0, sx), std::min(r.y0, sy), std::max(r.x1, sx), std::max(r.y1, sy)};
        }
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

struct ScreenSize {
    int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class HudTextFit : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override
    {
        startup::register_all();
        ASSERT_TRUE(archives_.Exists("vav_00.layout"));
        // The texts are sized on the screen's height, as a game filling that screen has them.
        plat::SetScreenVerticalResolution(GetParam().height);
        renderer_.set_screen_size(GetParam().width, GetParam().height);
        level_ = std::make_unique<rts_layout_c>("vav_00", &renderer_, &audio_, nullptr, nullptr, PromptKeys(), "");
        level_->load("vav_00.layout");
        level_->activate();
    }
    void TearDown() override { plat::SetScreenVerticalResolution(768); }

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

    CArchivePair archives_{kGameArchive.c_str(), nullptr};
    TextCatcher renderer_;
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

// A file of the archive as text.
std::string ArchiveText(const char* name)
{
    CMemoryFile file(name);
    return std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
}

// The relative luminance of a colour of 0..1 channels (sRGB).
double Luminance(const double rgb[3])
{
    double l = 0.0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double v = rgb[c] <= 0.04045 ? rgb[c] / 12.92 : std::pow((rgb[c] + 0.055) / 1.055, 2.4);
        l += weight[c] * v;
    }
    return l;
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
        const std::string text = ArchiveText(name.c_str());
        const std::size_t colour = text.find("Color {");
        ASSERT_NE(colour, std::string::npos) << name;
        double rgb[3] = {};
        std::istringstream(text.substr(colour + 7)) >> rgb[0] >> rgb[1] >> rgb[2];
        const double a = Luminance(rgb) + 0.05, b = Luminance(boxColour) + 0.05;
        EXPECT_GE(std::max(a, b) / std::min(a, b), 3.0) << name;
        ++sides;
    }
    EXPECT_GE(sides, 16);
}

INSTANTIATE_TEST_SUITE_P(Screens, HudTextFit,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
