// What the range display (key /) draws at every frame of its gun spheres' blink, read from the game's own
// pictures: a level of each world played in this process as the game program plays it (frames of a
// player's 0.05 s, drawn by the game's OpenGL renderer on the offscreen video driver) at 640 x 480,
// 1024 x 768 and 1280 x 1024. Once the opening's objectives have gone, a drag of the lasso over the field
// selects five or more armed units and a building whose sensor sphere holds the camera. From the
// level's own view and from the side (the selection followed with F and circled a quarter turn with the
// arrow key), each of the eight frames of one blink is measured against the same frame drawn without
// the range display's shapes: the pixels it changes by more than 40 grey levels stay under a tenth of
// the window, and a few hundred of them change at every frame (the display still shows). A frame that
// fails keeps its pictures in build/screenshots/ranges/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "interface/HudQueries.h"
#include "interface/Selection.h"
#include "platform/window/Window.h"
#include "tests/app/LevelPicture.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace range_picture {
namespace {

using brktest::CountChanged;
using brktest::kGameArchive;
using brktest::LassoedWorld;
using brktest::Picture;
using brktest::PicturedLevel;
using brktest::ScreenSize;
using brktest::SizeName;

const std::string kFolder = std::string(BRK_BINARY_DIR) + "/screenshots/ranges";

// The range display's key; F follows the selection; the left arrow, held, circles it.
constexpr std::uint32_t kRangeKey = 191, kFollowKey = 'F', kLeftKey = 0x25;
// A pixel counts towards the display's cover when it changes by more than this in some channel.
constexpr int kCovered = 40;
// The share of the window the display may cover, and what it changes at least at every frame.
constexpr double kMostCover = 0.10;
constexpr long kShows = 300;
// The gun spheres blink with sin^2 of the time times 7.853981633974483: one blink is 0.4 s, eight frames.
constexpr int kBlinkFrames = 8;
// The armed units the selection holds at least.
constexpr int kArmed = 5;

const std::vector<std::string> kRangeObjects = {"Sphere",           "Sensor Sphere", "Radioactivity Sphere",
                                                "Shock Wave Sphere", "Gun Sphere",    "Gun Cone"};

enum class View { Level, Side };

// A world's level (the lasso's drag over the player's base and army), the view it is seen from and the
// window's size.
struct RangeCase {
    LassoedWorld world;
    View view;
    ScreenSize size;
};

std::string CaseName(const RangeCase& c)
{
    return std::string(c.world.name) + (c.view == View::Level ? "_level_view_" : "_side_view_") + SizeName(c.size);
}
void PrintTo(const RangeCase& c, std::ostream* out) { *out << CaseName(c); }

// What the selection holds: its armed units, and its buildings whose sensor sphere holds the camera.
struct Selected {
    int armed = 0, holding = 0, all = 0;
};
Selected CountSelected(rts_environment_c& environment)
{
    Selected s;
    const CVector3 camera = environment.get_camera_position();
    for (rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
        if (!hud_selection::is_selected(o))
            continue;
        ++s.all;
        const rts_behaviour_c* behaviour = o->get_behaviour();
        s.armed += behaviour != nullptr && behaviour->get_gun_count() > 0 ? 1 : 0;
        s.holding += o->has_class(OBJECT_STATIONARY) &&
                             (o->get_position() - camera).Length() < hud_queries::sensor_range(o)
                         ? 1
                         : 0;
    }
    return s;
}

class RangePicture : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangePicture, CoversUnderATenthAtEveryFrameOfTheBlink)
{
    const RangeCase& c = GetParam();
    const std::string name = CaseName(c);
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    PicturedLevel level(c.world, c.size);
    ASSERT_TRUE(level.Open()) << plat::LastVideoError();
    ASSERT_NE(level.Level().get_active_environment(), nullptr);
    rts_environment_c& environment = level.Environment();
    scene_c& world = *environment.get_scene();
    const float frame = PicturedLevel::kPlayerFrame;

    // The lasso's drag over the base and the army.
    ASSERT_TRUE(level.LassoOnceSettled(c.world));
    ASSERT_TRUE(Play(level, level.Time() + frame));

    if (c.view == View::Side) {
        // Followed, and circled a quarter turn: 4.5 degrees a frame at the default speed.
        level.PressKey(kFollowKey);
        ASSERT_TRUE(Play(level, level.Time() + 1.0f));
        const float heading = environment.get_camera_rotation().x;
        level.Level().key_down(kLeftKey);
        ASSERT_TRUE(Play(level, level.Time() + 20 * frame));
        level.Level().key_up(kLeftKey);
        ASSERT_TRUE(Play(level, level.Time() + 2 * frame));
        const float turned = std::remainder(environment.get_camera_rotation().x - heading, 2.0f * 3.14159265f);
        std::printf("%s: the view turned %.0f degrees\n", name.c_str(), turned * 180.0f / 3.14159265f);
        ASSERT_GT(std::fabs(turned), 1.2f) << "the view did not circle the selection";
    }

    const Selected selected = CountSelected(environment);
    std::printf("%s: %d selected, %d armed, %d buildings whose sensor sphere holds the camera\n", name.c_str(),
                selected.all, selected.armed, selected.holding);
    ASSERT_GE(selected.armed, kArmed) << "the drag selects too few armed units";
    ASSERT_GE(selected.holding, 1) << "no selected building's sensor sphere holds the camera";

    level.PressKey(kRangeKey);
    double worst = 0;
    long least = -1;
    const float start = level.Time();
    for (int k = 1; k <= kBlinkFrames; ++k) {
        ASSERT_TRUE(level.PlayUntil(start + frame * static_cast<float>(k)));
        const Picture with = level.Draw();
        const Picture without = level.DrawWithout(world, kRangeObjects);
        const long covered = CountChanged(with, without, kCovered);
        const double share = static_cast<double>(covered) / (with.width * with.height);
        std::printf("%s frame %d: %.2f %% of the window changed (%ld pixels)\n", name.c_str(), k, 100.0 * share,
                    covered);
        worst = std::max(worst, share);
        least = least < 0 ? covered : std::min(least, covered);
        if (share >= kMostCover || covered < kShows) {
            const std::string stem = kFolder + "/" + name + "_frame_" + std::to_string(k);
            brktest::KeepPictures(stem, with, without, kCovered);
            ADD_FAILURE() << "frame " << k << ": the range display changes " << covered << " pixels, "
                          << 100.0 * share << " % of the window; see " << stem << "_changed.png";
        }
    }
    std::printf("%s: at worst %.2f %% of the window, at least %ld pixels\n", name.c_str(), 100.0 * worst, least);
}

std::vector<RangeCase> RangeCases()
{
    const LassoedWorld worlds[] = {
        {"highland", "vav_01", false, 17.0f, {0.40f, 0.58f, 0.88f, 0.70f}},
        {"dunes", "stone_05", false, 16.0f, {0.32f, 0.50f, 0.75f, 0.80f}},
        {"crater", "stone_09", false, 16.0f, {0.32f, 0.44f, 0.75f, 0.76f}},
        {"glacier", "vav_mp_01", true, 16.0f, {0.40f, 0.36f, 0.60f, 0.68f}},
    };
    const ScreenSize sizes[] = {{640, 480}, {1024, 768}, {1280, 1024}};
    std::vector<RangeCase> cases;
    for (const LassoedWorld& w : worlds)
        for (const View v : {View::Level, View::Side})
            for (const ScreenSize& s : sizes)
                cases.push_back({w, v, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Worlds, RangePicture, ::testing::ValuesIn(RangeCases()),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return CaseName(info.param); });

} // namespace
} // namespace range_picture
