// The tutorial's targets where the lesson tells the player to look for them: its attack stage ("W brings
// everything into view") and its harvest stage, reached in this process by the tutorial's synthetic
// player (TutorialLesson.h), on the game's archive at the screen sizes players use. W pressed from the
// level's opening view and from that view flown aside, ahead and back frames the scene; the target (the
// Stone transporter, the crystal outcrop), its bounding ball as the frame's projection shows it, then
// lies on the screen and clear of every picture the HUD draws over the view: the build menu's tabs and
// grid, the toolbar, the radar and its buttons, the meters, the environment selector's plates, the
// objective's plate and the announcements' panel, each where its scene's camera draws it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/HotkeyTable.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "engine/scene/Scene.h"
#include "interface/BuildMenu.h"
#include "interface/HudAssets.h"
#include "interface/Radar.h"
#include "interface/Readouts.h"
#include "interface/Toolbar.h"
#include "interface/UiPlayer.h"
#include "platform/font/Font.h"
#include "tests/app/TutorialLesson.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/ContentText.h"
#include "tests/support/HudPlace.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

const std::string kGameArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr uint32_t kViewAllKey = 'W';

using brktest::ScreenRect;
using brktest::ScreenSize;
using Placed = std::vector<std::pair<std::string, ScreenRect>>;

// Where the objects of a HUD scene (rendered at least once) are drawn, each with its name.
void AddDrawn(scene_c* scene, const std::string& what, Placed& out)
{
    ASSERT_NE(scene, nullptr) << what;
    for (geom_object_c* o = scene->objects().head(); o != nullptr; o = o->next) {
        ScreenRect r{};
        if (brktest::DrawnPlace(*scene, *o, r))
            out.emplace_back(what + " " + o->get_name(), r);
    }
}

// The value of KEY= on a window line of a keyword file, or the line's word at `position` (from 0).
std::string WindowValue(const std::string& text, const std::string& kind, const std::string& key, int position = -1)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.size() < 4 || words[0] != "AddWindow" || words[2] != kind)
            continue;
        if (position >= 0)
            return words[static_cast<std::size_t>(position)];
        for (const std::string& w : words)
            if (w.rfind(key + "=", 0) == 0)
                return w.substr(key.size() + 1);
    }
    return "";
}

// The tutorial in this process, its synthetic player's recording replayed into it at the lesson's
// frames, on a renderer that draws nothing at the parameter's screen size.
class TutorialTargets : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override
    {
        startup::register_all();
        audio_.log.recording = false;
        setup_.kind = GAME_KIND_TUTORIAL; // as the menu starts it
        ASSERT_TRUE(archives_.Exists("vav_00.layout"));
        // The HUD as a game filling a screen of the parameter's size lays it out.
        renderer_.set_screen_size(GetParam().width, GetParam().height);
        plat::SetScreenVerticalResolution(GetParam().height);
        level_ = std::make_unique<rts_layout_c>("vav_00", &renderer_, &audio_, nullptr, &setup_,
                                                DefaultHotkeys().data(), "text\\charset.txt");
        level_->load("vav_00.layout");
        level_->activate();
        folder_ = brktest::MakeTempDir("tutorial-targets");
        tutorial_lesson::WriteLesson(folder_ + "/lesson.rec");
        player_ = std::make_unique<rts_ui_player_c>("Player", level_.get(), (folder_ + "/lesson.rec").c_str());
        Frame(false);
        opening_position_ = Environment().get_camera_position();
        opening_rotation_ = Environment().get_camera_rotation();
    }
    void TearDown() override { plat::SetScreenVerticalResolution(768); }

    rts_environment_c& Environment() { return *level_->get_active_environment(); }

    // One frame of the lesson's step; `lesson`: the recording plays on (its clock stands still while it
    // does not).
    void Frame(bool lesson)
    {
        const float step = first_ ? 0.0f : static_cast<float>(tutorial_lesson::kFrame);
        first_ = false;
        time_ += step;
        if (!lesson)
            paused_ += step;
        level_->update(time_, step);
        level_->render(time_, step, 0.0f);
        if (lesson)
            player_->render(time_ - paused_, step, 0.0f);
    }
    // The lesson played on until the stage of `objective` has begun (false when it does not within a
    // minute).
    bool PlayToStage(int objective)
    {
        for (int i = 0; i < 240; ++i) {
            if (level_->get_objective_index() == objective)
                return true;
            Frame(true);
        }
        return false;
    }

    // Every picture the HUD draws over the view, where the last frame drew it.
    Placed HudPictures()
    {
        Placed rects;
        rts_window_list_c& hud = Environment().hud();
        auto* menu = dynamic_cast<rts_build_menu_c*>(hud.find("Building"));
        auto* toolbar = dynamic_cast<rts_toolbar_c*>(hud.find("Toolbar"));
        auto* radar = dynamic_cast<rts_radar_c*>(hud.find("Radar"));
        auto* meters = dynamic_cast<rts_meter_c*>(hud.find("Meters"));
        EXPECT_TRUE(menu != nullptr && toolbar != nullptr && radar != nullptr && meters != nullptr);
        if (menu == nullptr || toolbar == nullptr || radar == nullptr || meters == nullptr)
            return rects;
        AddDrawn(menu->get_tab_scene(), "the build menu's tab", rects);
        AddDrawn(menu->get_grid_scene(), "the build menu's grid", rects);
        AddDrawn(toolbar->get_scene(), "the toolbar", rects);
        AddDrawn(radar->get_background(), "the radar", rects);
        AddDrawn(radar->get_buttons(), "the radar's buttons", rects);
        AddDrawn(meters->get_power_scene(), "the power meter", rects);
        AddDrawn(meters->get_charge_scene(), "the charge meter", rects);
        // The level's plates, each its window's scene as the layout names it.
        const std::string layout = brktest::ArchiveText("vav_00.layout");
        const std::pair<std::string, std::string> plates[] = {
            {"the objective's plate", WindowValue(layout, "OBJECTIVE_DISPLAY", "BACKGROUND")},
            {"the announcements' panel", WindowValue(layout, "ANNOUNCEMENT_SYSTEM", "", 3)},
            {"the environment selector's mark", WindowValue(layout, "ENVIRONMENT_SELECTOR", "", 3)},
            {"the environment selector's plate", WindowValue(layout, "ENVIRONMENT_SELECTOR", "BACKGROUND")}};
        for (const auto& [what, file] : plates) {
            std::unique_ptr<scene_c> scene(hud_assets::load_scene("Plate", file.c_str(), &renderer_));
            EXPECT_NE(scene, nullptr) << what << ": " << file;
            if (!scene)
                continue;
            scene->render(0.0f);
            AddDrawn(scene.get(), what, rects);
        }
        return rects;
    }

    // Where the frame shows the object's bounding ball (points of its surface every 15 degrees);
    // false when some of it lies behind the camera.
    bool OnScreen(const rts_object_c& object, ScreenRect& r)
    {
        const CMatrix34& projection = Environment().get_projection_matrix();
        r = {1e9f, 1e9f, -1e9f, -1e9f};
        constexpr float kStep = 3.14159265f / 12.0f;
        for (int i = 0; i <= 12; ++i)
            for (int j = 0; j < 24; ++j) {
                const float a = kStep * static_cast<float>(i), b = kStep * static_cast<float>(j);
                const CVector3 d(std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b));
                const CVector3 p = projection.TransformPoint(object.get_position() + d * object.radius);
                if (!(p.z > 0.0f))
                    return false;
                const float sx = 0.5f + 0.5f * p.x / p.z, sy = 0.5f - 0.5f * p.y / p.z;
                r = {std::min(r.x0, sx), std::min(r.y0, sy), std::max(r.x1, sx), std::max(r.y1, sy)};
            }
        return true;
    }

    rts_object_c* Find(const char* name)
    {
        for (rts_object_c* o = Environment().get_head(); o != nullptr; o = o->get_next())
            if (std::string(o->get_name().c_str()) == name)
                return o;
        return nullptr;
    }

    // W pressed with the camera at each of the views a player may have when the stage begins (the level's
    // opening view, and that view flown 60 units to either side, ahead and back, as the arrow keys fly
    // it): the target lies on the screen and clear of every HUD picture. (The lesson's own cameras stand
    // at its targets' height, lower than the keys ever take a player's.)
    void ExpectClearAfterViewAll(const char* name)
    {
        const float h = opening_rotation_.x;
        const CVector3 ahead(std::sin(h), 0.0f, std::cos(h)), aside(std::cos(h), 0.0f, -std::sin(h));
        const struct {
            const char* what;
            CVector3 position, rotation;
        } views[] = {{"the opening view", opening_position_, opening_rotation_},
                     {"the opening view, 60 to the left", opening_position_ - aside * 60.0f, opening_rotation_},
                     {"the opening view, 60 to the right", opening_position_ + aside * 60.0f, opening_rotation_},
                     {"the opening view, 60 ahead", opening_position_ + ahead * 60.0f, opening_rotation_},
                     {"the opening view, 60 back", opening_position_ - ahead * 60.0f, opening_rotation_}};
        for (const auto& view : views) {
            SCOPED_TRACE(view.what);
            Environment().update_camera(view.position, view.rotation, 0.0f);
            Frame(false);
            level_->key_down(kViewAllKey);
            level_->key_up(kViewAllKey);
            level_->key_hit(kViewAllKey);
            for (int i = 0; i < 6; ++i) // the camera's flight (0.8 s) and a frame after it
                Frame(false);
            rts_object_c* target = Find(name);
            ASSERT_NE(target, nullptr) << name;
            ScreenRect shown{};
            ASSERT_TRUE(OnScreen(*target, shown)) << name << " is behind the camera";
            EXPECT_TRUE((ScreenRect{0.0f, 0.0f, 1.0f, 1.0f}.contains(shown))) << name << " at " << shown;
            for (const auto& [what, r] : HudPictures())
                EXPECT_FALSE(shown.overlaps(r)) << name << " at " << shown << " under " << what << " at " << r;
        }
    }

    CArchivePair archives_{kGameArchive.c_str(), nullptr};
    brktest::RecordingRenderer renderer_;
    brktest::RecordingAudioDevice audio_;
    CSavegameCatalogue setup_;
    std::unique_ptr<rts_layout_c> level_;
    std::unique_ptr<rts_ui_player_c> player_;
    std::string folder_;
    CVector3 opening_position_{}, opening_rotation_{};
    float time_ = 0.0f, paused_ = 0.0f;
    bool first_ = true;
};

TEST_P(TutorialTargets, AfterWTheAttackAndHarvestTargetsLieClearOfTheHud)
{
    ASSERT_TRUE(PlayToStage(7)) << "the attack stage did not begin";
    ExpectClearAfterViewAll("Stone Transporter");
    ASSERT_TRUE(PlayToStage(9)) << "the harvest stage did not begin";
    Frame(true); // the outcrop shows up in the stage's first frame
    ExpectClearAfterViewAll("Crystal 1");
}

INSTANTIATE_TEST_SUITE_P(Sizes, TutorialTargets,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}));

} // namespace
