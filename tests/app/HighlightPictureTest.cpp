// What the highlight switch draws, read from the game's own pictures: a level of each world played in
// this process as the game program plays it (frames of a player's 0.05 s, the level's windows and
// scenes drawn by the game's OpenGL renderer on the offscreen video driver, each picture read back
// before its buffers are swapped) at 640 x 480, 1024 x 768 and 1280 x 1024, with the switch on from
// the options screen. The pixels the highlight markers change (the picture against the same frame
// drawn without them) must lie in boxes about the units no wider than a marker may be: the screen's
// projection of the part in front of the near clip of a ball about the unit, a tenth of the screen's
// height across once a flash has passed, and during a flash (the level's opening one, the one the
// Insert key starts) that or the ring that hugs the unit where that is more. No moment may leave a unit
// a box that spans the whole picture (such a moment would check nothing), so each world is seen from a
// view whose units stand in front of the camera. Once the flash has passed, a unit far off still shows
// its marker about it. A moment that fails keeps its picture and its changed pixels in
// build/screenshots/highlight/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "engine/objects/GeomObject.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneDrawing.h"
#include "interface/Overlays.h"
#include "platform/window/Window.h"
#include "tests/app/LevelPicture.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

using brktest::Picture;
using brktest::PicturedLevel;
using brktest::PixelChange;
using brktest::SavePicture;

const std::string kHighlightArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr std::uint32_t kInsertKey = 0x2D;

// A pixel counts as changed from this much on (the renderer draws the same frame alike to the bit).
constexpr int kChanged = 4;

// The changed pixels in white over the picture without markers, darkened.
Picture ChangeMask(const Picture& with, const Picture& without)
{
    return brktest::ChangeMask(with, without, [&](int x, int y) { return PixelChange(with, without, x, y) >= kChanged; });
}

// A rectangle of pixels, right and bottom excluded.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int Width() const { return right - left; }
};

// One unit as the screen shows it: where its marker stands and the box its marker may fill.
struct UnitOnScreen {
    rts_object_c* unit = nullptr;
    bool inView = false; // its marker's centre projects into the picture, in front of the camera
    float x = 0, y = 0;  // that centre, pixels
    float width = 0;     // the unit's width on the screen (twice its bounding radius at its depth), pixels
    PixelBox allowed;    // the marker's pixels lie inside
};

struct MarkedWorld {
    const char* name;
    const char* level; // a level whose environment in view is of this world, without an opening cut scene
    // How far the camera steps back along its view from the level's opening view before the flashes, so
    // that the player's base stands in front of it.
    float stepBack;
};

struct ScreenSize {
    int width, height;
};

struct HighlightCase {
    MarkedWorld world;
    ScreenSize size;
};

void PrintTo(const HighlightCase& c, std::ostream* out)
{
    *out << c.world.name << " (" << c.world.level << ") " << c.size.width << "x" << c.size.height;
}

// How far a marker may reach from its unit's centre during a flash, in the unit's own radii: the
// highlight ring hugs its unit (its outer radius about the unit's radius), with a tenth more for its rim.
constexpr float kFlashReach = 1.1f;

// A point of the camera space (the projection matrix's: x and y over the depth z span -1..1 across the
// picture) in pixels.
struct ScreenPoint {
    float x, y;
};
ScreenPoint OnScreen(const CVector3& p, int width, int height)
{
    return {(0.5f + 0.5f * p.x / p.z) * width, (0.5f - 0.5f * p.y / p.z) * height};
}

// The box on the screen of the part of a ball (about `centre`, of radius `reach`) that lies in front of
// the near clip: the projections of its surface's points in front and of the circle where the clip cuts
// it (the cut face's rim bounds that face's projection). Empty when nothing of it lies in front; it may
// reach far beyond the picture for a ball that the clip cuts near the line of sight.
PixelBox ClippedBallBox(const CMatrix34& projection, float near_clip, const CVector3& centre, float reach, int width,
                        int height)
{
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    bool seen = false;
    auto take = [&](const CVector3& p) {
        const ScreenPoint s = OnScreen(p, width, height);
        left = std::min(left, s.x), right = std::max(right, s.x);
        top = std::min(top, s.y), bottom = std::max(bottom, s.y);
        seen = true;
    };
    // The ball's surface point at latitude a and longitude b, in camera space.
    auto surface = [&](float a, float b) {
        const CVector3 d(std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b));
        return projection.TransformPoint(centre + d * reach);
    };
    // Where the clip cuts the meridian or the parallel between two surface points, one on each side.
    auto cut = [&](float a0, float b0, float a1, float b1) {
        bool front0 = surface(a0, b0).z > near_clip;
        for (int k = 0; k < 24; ++k) {
            const float am = 0.5f * (a0 + a1), bm = 0.5f * (b0 + b1);
            if ((surface(am, bm).z > near_clip) == front0)
                a0 = am, b0 = bm;
            else
                a1 = am, b1 = bm;
        }
        CVector3 p = surface(a0, b0);
        p.z = std::max(p.z, near_clip); // on the clip's plane, as near as the bisection came
        take(p);
    };
    // Points of the surface every 3.75 degrees of latitude and longitude.
    constexpr int kLatitudes = 48, kLongitudes = 96;
    constexpr float kStep = 3.14159265f / kLatitudes;
    for (int i = 0; i <= kLatitudes; ++i)
        for (int j = 0; j < kLongitudes; ++j) {
            const float a = kStep * static_cast<float>(i), b = kStep * static_cast<float>(j);
            const bool front = surface(a, b).z > near_clip;
            if (front)
                take(surface(a, b));
            if (i < kLatitudes && front != (surface(a + kStep, b).z > near_clip))
                cut(a, b, a + kStep, b);
            if (front != (surface(a, b + kStep).z > near_clip))
                cut(a, b, a, b + kStep);
        }
    if (!seen)
        return {};
    // Two pixels more for the edges' rasterisation, the box kept within reach of a float.
    auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1e8f, 1e8f)); };
    return {whole(std::floor(left)) - 2, whole(std::floor(top)) - 2, whole(std::ceil(right)) + 3,
            whole(std::ceil(bottom)) + 3};
}

// A level played in this process on the picture renderer, the highlight switch on from the options.
class HighlightedLevel : public PicturedLevel {
public:
    HighlightedLevel(const std::string& layout, int width, int height) : PicturedLevel(layout, width, height, true) {}
    void PressInsert() { PressKey(kInsertKey); }
    // The same frame with the highlight switch off; then on again.
    Picture DrawSwitchedOff()
    {
        Level().set_highlight(false);
        Picture picture = Draw();
        Level().set_highlight(true);
        return picture;
    }

    // Every unit of the environment in view as the last frame placed it. `flash`: a flash runs, so a
    // near unit's marker may reach about its own radius from its centre.
    std::vector<UnitOnScreen> Units(bool flash)
    {
        rts_environment_c& environment = Environment();
        const int width = Width(), height = Height();
        const CMatrix34& projection = environment.get_projection_matrix();
        const float zoom = environment.get_camera() != nullptr ? environment.get_camera()->zoom : 1.0f;
        const float near_clip = environment.get_near_clip();
        std::vector<UnitOnScreen> units;
        for (rts_object_c* unit : environment.units()) {
            UnitOnScreen u;
            u.unit = unit;
            // The marker stands at the middle of the unit's box, which moves with the unit's shape.
            CVector3 centre = unit->position;
            if (const bounds_c* box = unit->get_bounding_box(); box != nullptr && unit->get_current_shape() != nullptr)
                centre = unit->get_current_shape()->world_matrix.TransformPoint((box->minimum + box->maximum) * 0.5f);
            const CVector3 c = projection.TransformPoint(centre);
            if (c.z > near_clip) {
                const ScreenPoint s = OnScreen(c, width, height);
                u.x = s.x, u.y = s.y;
                u.inView = u.x >= 0 && u.x < width && u.y >= 0 && u.y < height;
                // The screen's height spans two units of the projection at depth 1 over the zoom.
                u.width = zoom * 2.0f * unit->radius / c.z * (0.5f * height);
            }
            // The ball about the marker's centre that a marker may fill: one a tenth of the screen's
            // height across at that depth, or during a flash the ring about the unit where that is more.
            float reach = std::max(0.0f, 0.1f * c.z / zoom);
            if (flash)
                reach = std::max(reach, kFlashReach * unit->radius);
            if (reach > 0.0f)
                u.allowed = ClippedBallBox(projection, near_clip, centre, reach, width, height);
            units.push_back(u);
        }
        return units;
    }
};

// What the markers changed in one picture.
struct MarkerChanges {
    long changed = 0; // pixels
    long outside = 0; // pixels in no unit's box
    int firstX = -1, firstY = -1;
    double whiteUpperHalf = 0; // share of the upper half pure white, with the markers
};

MarkerChanges CompareUnmarked(const Picture& with, const Picture& without, const std::vector<UnitOnScreen>& units)
{
    MarkerChanges c;
    long white = 0;
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            const std::uint8_t* p = with.At(x, y);
            if (y < with.height / 2 && p[0] == 255 && p[1] == 255 && p[2] == 255)
                ++white;
            if (PixelChange(with, without, x, y) < kChanged)
                continue;
            ++c.changed;
            const bool inside = std::any_of(units.begin(), units.end(),
                                            [&](const UnitOnScreen& u) { return u.allowed.Contains(x, y); });
            if (!inside && c.outside++ == 0)
                c.firstX = x, c.firstY = y;
        }
    c.whiteUpperHalf = static_cast<double>(white) / (static_cast<double>(with.width) * (with.height / 2));
    return c;
}

// The box of the changed pixels, empty when none changed.
PixelBox ChangedBox(const Picture& with, const Picture& without)
{
    PixelBox box{with.width, with.height, 0, 0};
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x)
            if (PixelChange(with, without, x, y) >= kChanged)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box;
}

class HighlightPicture : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightPicture, MarkersStayAboutTheirUnits)
{
    const HighlightCase& c = GetParam();
    const std::string name =
        std::string(c.world.name) + "_" + std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
    const std::string folder = std::string(BRK_BINARY_DIR) + "/screenshots/highlight";
    CArchivePair archives(kHighlightArchive.c_str(), nullptr);
    HighlightedLevel level(c.world.level, c.size.width, c.size.height);
    ASSERT_TRUE(level.Open()) << plat::LastVideoError();
    ASSERT_NE(level.Level().get_active_environment(), nullptr);
    ASSERT_NE(level.Highlight(), nullptr) << "no highlight window in " << c.world.level;
    ASSERT_TRUE(level.Level().get_highlight());
    level.HideMeters();

    int unbounded = 0; // moments at which some unit's box spans the whole picture
    // A moment's picture against the same frame without the markers: every changed pixel in a unit's
    // box. The pictures of a moment that fails are kept.
    auto check = [&](const char* moment, bool flash, const Picture& without) {
        const Picture with = level.Draw();
        const std::vector<UnitOnScreen> units = level.Units(flash);
        const MarkerChanges changes = CompareUnmarked(with, without, units);
        // A box that spans the whole picture bounds nothing: the moment checks nothing.
        const auto spans = [&](const UnitOnScreen& u) {
            return u.allowed.left <= 0 && u.allowed.top <= 0 && u.allowed.right >= with.width &&
                   u.allowed.bottom >= with.height;
        };
        if (const auto whole = std::find_if(units.begin(), units.end(), spans); whole != units.end()) {
            ++unbounded;
            std::printf("%s %s: the box of %s spans the whole picture\n", name.c_str(), moment,
                        whole->unit->get_name().c_str());
        }
        const long inView = std::count_if(units.begin(), units.end(), [](const UnitOnScreen& u) { return u.inView; });
        std::printf("%s %s: %.3f %% of the picture changed, %ld pixels outside the units' boxes; the upper half "
                    "%.3f %% pure white; %ld of %zu units in view\n",
                    name.c_str(), moment, 100.0 * changes.changed / (with.width * with.height), changes.outside,
                    100.0 * changes.whiteUpperHalf, inView, units.size());
        if (changes.outside > 0) {
            const std::string stem = folder + "/" + name + "_" + moment;
            SavePicture(with, stem + ".png");
            SavePicture(ChangeMask(with, without), stem + "_changed.png");
            ADD_FAILURE() << moment << ": " << changes.outside << " of " << changes.changed
                          << " changed pixels lie outside every unit's box, the first at (" << changes.firstX << ", "
                          << changes.firstY << "); see " << stem << "_changed.png";
        }
        return units;
    };

    // The level's first frame places its camera; then the step back.
    ASSERT_TRUE(level.PlayUntil(0.0f));
    if (c.world.stepBack > 0.0f) {
        rts_environment_c& environment = level.Environment();
        environment.update_camera(environment.get_camera_position() -
                                      environment.get_camera_direction() * c.world.stepBack,
                                  environment.get_camera_rotation(), 0.0f);
    }
    // The level's opening flash, a third of the way through its 0.6 s: against the frame without the
    // highlight window (it draws the flash with the switch off too).
    ASSERT_TRUE(level.PlayUntil(0.2f));
    ASSERT_TRUE(level.Highlight()->is_flashing());
    check("opening_flash", true, level.DrawWithoutHighlightWindow());
    // Past it, against the switch off.
    ASSERT_TRUE(level.PlayUntil(1.0f));
    ASSERT_FALSE(level.Highlight()->is_flashing());
    check("after_opening", false, level.DrawSwitchedOff());
    // Insert switches it off, and once that flash has passed, on again: the switch-on flash, against the
    // frame without any marker (as with the switch left off), and the frames past it.
    level.PressInsert();
    ASSERT_FALSE(level.Level().get_highlight());
    ASSERT_TRUE(level.PlayUntil(2.0f));
    level.PressInsert();
    ASSERT_TRUE(level.Level().get_highlight());
    ASSERT_TRUE(level.PlayUntil(2.2f));
    ASSERT_TRUE(level.Highlight()->is_flashing());
    check("switch_on_flash", true, level.DrawWithoutHighlightWindow());
    ASSERT_TRUE(level.PlayUntil(3.0f));
    ASSERT_FALSE(level.Highlight()->is_flashing());
    check("after_switch_on", false, level.DrawSwitchedOff());
    // The camera pulled back 500 units along its view (as a recorded camera line places it), so that
    // the units look small: a unit less than a fiftieth of the screen's height across shows its marker
    // about it.
    rts_environment_c& environment = level.Environment();
    environment.update_camera(environment.get_camera_position() - environment.get_camera_direction() * 500.0f,
                              environment.get_camera_rotation(), 0.0f);
    ASSERT_TRUE(level.PlayUntil(3.2f));
    const Picture off = level.DrawSwitchedOff();
    const std::vector<UnitOnScreen> units = check("far_view", false, off);
    // Each small unit's own marker: with the window stopped (the markers stay as it left them), the
    // change that hiding that one marker makes.
    level.Highlight()->deactivate();
    const Picture marked_all = level.Draw();
    Picture shown = marked_all;
    int distant = 0, marked = 0;
    for (const UnitOnScreen& u : units) {
        if (!u.inView || !(u.width < c.size.height / 50.0f))
            continue;
        ++distant;
        u.unit->update_indicator(0.0f, 0.0f);
        Picture hidden = level.Draw();
        const PixelBox marker = ChangedBox(shown, hidden);
        shown = std::move(hidden);
        // About the unit: beyond its own width on both sides.
        const bool around = marker.left < u.x - 0.5f * u.width && marker.right > u.x + 0.5f * u.width;
        marked += around ? 1 : 0;
        std::printf("  %s (Priority %.0f) %.1f px across: its marker %d x %d px%s\n", u.unit->get_name().c_str(),
                    u.unit->get_priority(), u.width, std::max(0, marker.Width()),
                    std::max(0, marker.bottom - marker.top), around ? "" : ", not about it");
    }
    std::printf("%s: %d moments with a box that spans the whole picture\n", name.c_str(), unbounded);
    EXPECT_EQ(unbounded, 0) << "moments at which some unit's box spans the whole picture check nothing";
    EXPECT_GT(distant, 0) << "no unit looks small from the far view";
    if (distant > 0 && marked == 0) {
        SavePicture(marked_all, folder + "/" + name + "_far_view.png");
        ADD_FAILURE() << "none of the " << distant << " units that look small shows a marker about it; see " << folder
                      << "/" << name << "_far_view.png";
    }
}

std::vector<HighlightCase> HighlightCases()
{
    const MarkedWorld worlds[] = {
        {"highland", "vav_02", 0.0f}, {"dunes", "vav_03", 0.0f}, {"glacier", "vav_mp_01", 60.0f}, {"crater", "stone_09", 0.0f}};
    const ScreenSize sizes[] = {{640, 480}, {1024, 768}, {1280, 1024}};
    std::vector<HighlightCase> cases;
    for (const MarkedWorld& w : worlds)
        for (const ScreenSize& s : sizes)
            cases.push_back({w, s});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Worlds, HighlightPicture, ::testing::ValuesIn(HighlightCases()),
                         [](const ::testing::TestParamInfo<HighlightCase>& info) {
                             return std::string(info.param.world.name) + "_" + std::to_string(info.param.size.width) +
                                    "x" + std::to_string(info.param.size.height);
                         });

} // namespace
