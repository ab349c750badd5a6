// Every campaign mission and the tutorial open on a view of the player's headquarters and of what the
// first objective sends the player to (the object it names, or the portal to the environment where that
// lies), at 640 x 480, 1024 x 768 and 1280 x 1024: at the moment the player first has the controls (any
// opening cut scene and camera flight over), the point of each of them projects through the view's
// camera into the window and outside the HUD's build grid, toolbar and radar (the rectangles that those
// elements' scenes draw on, measured from the loaded elements through their own cameras). And the
// player steers from that moment on: the Right arrow key held a second moves the camera.
//
// Nothing is drawn: the level runs in this process on the recording renderer, which answers the screen's
// size to the cameras.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/HotkeyTable.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "engine/scene/Camera.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/HudPanels.h"
#include "tests/support/LevelRun.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

// A mission's opening: the player's headquarters and the objects of the first objective in the
// environment the mission opens in (none beside the headquarters where the objective is at the base).
struct Opening {
    const char* level;
    const char* headquarters;
    std::vector<const char*> targets;
};

void PrintTo(const Opening& o, std::ostream* out) { *out << o.level; }

const Opening kOpenings[] = {
    // The tutorial's first lesson flies the camera about the base.
    {"vav_00", "VAV HQ", {}},
    // "... the mission is won when the Stone headquarters (Factor) falls."
    {"vav_01", "VAV HQ", {"Stone HQ"}},
    // "Destroy the Stone works (Metro) on the north of the highland."
    {"vav_02", "VAV HQ", {"Stone Works"}},
    // "Build a harvester (Hery) at the headquarters ..."
    {"vav_03", "VAV HQ", {}},
    // "Defend the relay (Reflector) on the east of the highland ..."
    {"vav_04", "VAV HQ", {"VAV Relay"}},
    // "Send the transporter (Whale) through the portal into the dunes ..."
    {"vav_05", "VAV HQ", {"VAV Whale", "Highland Portal"}},
    // "Withstand the Stone swarm: destroy three waves." (at the base)
    {"vav_06", "VAV HQ", {}},
    // "Cross into the dunes and destroy the Stone base (Factor)."
    {"vav_07", "VAV HQ", {"Highland Portal"}},
    // "Escort the transporter (Whale) through the dunes into the crater ..."
    {"vav_08", "VAV HQ", {"VAV Whale", "Highland Portal"}},
    // "Destroy the Stone base (Factor) in the dunes and the Davozad Collapsar in the crater." (the west
    // portal leads to the dunes, the east one to the crater)
    {"vav_09", "VAV HQ", {"Highland West Portal", "Highland East Portal"}},
    // "Raise the treasury ... with harvesters (Hery) of your own at work in the crater ..."
    {"vav_10", "VAV HQ", {"Highland Portal"}},
    // "Take the dunes: destroy the Stone works (Metro)."
    {"vav_11", "VAV HQ", {"Highland Portal"}},
    // "Hold the basin ... Destroying the Vav headquarters wins at once."
    {"stone_01", "Stone HQ", {"VAV HQ"}},
    // "Break the Vav foundry (Hi-Tech) on the dunes."
    {"stone_02", "Stone HQ", {"VAV Hi-Tech"}},
    // "Build a harvester (Drain) ... the Metro that builds them ..."
    {"stone_03", "Stone HQ", {"Stone Metro"}},
    // "Keep the relay (Tytanus) at the portal standing for the first minute ..."
    {"stone_04", "Stone HQ", {"Stone Relay", "Portal Dunes"}},
    // "Cross the portal with at least four units."
    {"stone_05", "Stone HQ", {"Portal Dunes"}},
    // "Escort the convoy (Tyonfus) through the portal on the highland ..."
    {"stone_06", "Stone HQ", {"Stone Convoy", "Portal Highland"}},
    // "Withstand the Davozad swarm." (at the base)
    {"stone_07", "Stone HQ", {}},
    // "Bring the envoy (Tyonfus) through both portals into the crater."
    {"stone_08", "Stone HQ", {"Stone Envoy", "Portal Dunes North"}},
    // "Harvest the crater ... the Metro that builds them ..."
    {"stone_09", "Stone HQ", {"Stone Metro"}},
    // "Keep the laboratory (Kufus) standing for 45 seconds ..."
    {"stone_10", "Stone HQ", {"Stone Kufus"}},
    // "Destroy the Vav headquarters on the highland, then the Collapsar in the crater ..."
    {"stone_11", "Stone HQ", {"Portal Dunes North"}},
};

using brktest::ScreenRect;
using brktest::ScreenSize;

const ScreenSize kSizes[] = {{640, 480}, {1024, 768}, {1280, 1024}};

// A mission played in this process as the program plays it, on a screen of the given size, with the
// program's hot keys: frames of 0.05 s (after a first of 0), each drawn.
class OpeningRun : public brktest::LevelRun {
public:
    OpeningRun(const std::string& name, const ScreenSize& size)
        : LevelRun(Registered(name), name, nullptr, DefaultHotkeys().data())
    {
        renderer().set_screen_size(size.width, size.height);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame(0.05f, true);
    }
    // Frames until the player has the controls: no cut scene runs, the curtain is open and no camera
    // flight or glide moves the view (a frame at least, so that the view's camera has met the screen).
    rts_environment_c* UntilPlayable()
    {
        rts_environment_c* environment = nullptr;
        for (int i = 0; i < 1200; ++i) {
            Frames(1);
            environment = level().get_active_environment();
            if (level().get_active_cut_scene() == nullptr && level().get_first_factor() <= 0.0f &&
                environment != nullptr && !environment->is_animating())
                break;
        }
        return environment;
    }

private:
    static const std::string& Registered(const std::string& name)
    {
        startup::register_all();
        return name;
    }
};

class OpeningView : public ::testing::TestWithParam<Opening> {};

TEST_P(OpeningView, ShowsTheHeadquartersAndTheFirstTargetClearOfTheHudAndTheCameraSteersAtOnce)
{
    const Opening& opening = GetParam();
    const std::string archive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
    CArchivePair archives(archive.c_str(), nullptr);
    for (const ScreenSize& size : kSizes) {
        std::ostringstream screen;
        screen << size.width << "x" << size.height;
        SCOPED_TRACE(screen.str());
        OpeningRun game(opening.level, size);
        rts_environment_c* environment = game.UntilPlayable();
        ASSERT_NE(environment, nullptr);
        ASSERT_EQ(game.level().get_active_cut_scene(), nullptr);
        ASSERT_FALSE(environment->is_animating());
        ASSERT_NE(environment->get_camera(), nullptr);

        const auto panels = brktest::HudPanels(*environment);
        // The panels stand where a player meets them: the grid on the left, the toolbar along the
        // bottom, the radar in the lower right corner.
        ASSERT_GE(panels.size(), 4u);
        EXPECT_LT(panels[0].second.x1, 0.4f) << panels[0].first << " at " << panels[0].second;
        EXPECT_GT(panels[1].second.y0, 0.8f) << panels[1].first << " at " << panels[1].second;
        EXPECT_GT(panels.back().second.x0, 0.7f) << panels.back().first << " at " << panels.back().second;

        // The picture's projection: the view's camera (without its sway) over the whole window.
        const camera_c* camera = environment->get_camera();
        const float ratio = static_cast<float>(size.width) / static_cast<float>(size.height);
        const float sx = camera->frame_aspect > 0.0f ? camera->frame_aspect / camera->zoom : ratio / camera->zoom;
        const float sy = 1.0f / camera->zoom;
        std::vector<const char*> names{opening.headquarters};
        names.insert(names.end(), opening.targets.begin(), opening.targets.end());
        for (const char* name : names) {
            const rts_object_c* object = nullptr;
            for (const rts_object_c* o = environment->get_head(); o != nullptr && object == nullptr; o = o->get_next())
                if (o->get_name() == name)
                    object = o;
            ASSERT_NE(object, nullptr) << name << " is not in " << environment->get_name().c_str();
            const CVector3 v = environment->get_view_matrix().TransformPoint(object->position);
            ASSERT_GT(v.z, environment->get_near_clip()) << name << " is behind the camera";
            const float x = 0.5f + 0.5f * v.x / (v.z * sx), y = 0.5f - 0.5f * v.y / (v.z * sy);
            const ScreenRect at{x, y, x, y};
            EXPECT_TRUE(x > 0.0f && x < 1.0f && y > 0.0f && y < 1.0f) << name << " at " << at << " is off the window";
            for (const auto& [what, r] : panels)
                EXPECT_FALSE(r.contains(at)) << name << " at " << at << " is behind " << what << " at " << r;
        }

        // The player has the camera: the Right arrow held a second moves it.
        const CVector3 before = environment->get_camera_position();
        game.level().key_down(plat::VK_RIGHT);
        game.Frames(20);
        game.level().key_up(plat::VK_RIGHT);
        game.Frames(1);
        const CVector3 after = environment->get_camera_position();
        EXPECT_GT(std::fabs(after.x - before.x) + std::fabs(after.z - before.z), 1.0f) << "the camera did not move";
    }
}

INSTANTIATE_TEST_SUITE_P(Campaigns, OpeningView, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<Opening>& info) { return std::string(info.param.level); });

} // namespace
