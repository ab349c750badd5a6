// What the world overlays and the HUD's marks draw, read from the game's own pictures: VAV 1 played in
// this process as the game program plays it (frames of a player's 0.05 s, drawn by the game's OpenGL
// renderer on the offscreen video driver), the player's army selected by the recording `./run` replays
// (tools/run/select-army.rec), at 640 x 480, 1024 x 768 and 1280 x 1024. Each overlay is measured against
// the same frame drawn without it: the pixels it changes by more than 40 grey levels stay under a tenth
// of the window with the range display on, with the route display on, 1.3 s after a move order to the
// focus point and at every frame of the flash that Insert starts; and each still shows what it marks (a
// few hundred changed pixels for each unit's ranges, order line and route line). The power and charge
// meters' bars stand as high as their values read, and a unit's energy bar reaches as far as its
// energy. With the pointer on an enemy unit, the mark of the attack a click would order shows beside
// it. A drag with the left button draws its band over the dragged rectangle. The radar's dark panel
// lies under the radar's viewport and no wider; the 3D radar's horizon marks its radius; the map shows
// the camera's mark at the camera's ground point, and its distance mark, with the camera turned to face
// east, does not read as a heading to the north. A check that fails keeps its pictures in
// build/screenshots/overlays/. As VAV 1's opening ends, the curtain's bands slide out as it opens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "engine/objects/GeomObject.h"
#include "engine/scene/Scene.h"
#include "interface/Cursor.h"
#include "interface/Presentation.h"
#include "interface/Radar.h"
#include "interface/Readouts.h"
#include "tests/app/LevelPicture.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

using brktest::ArmyPicture;
using brktest::ChangedPixels;
using brktest::CountChanged;
using brktest::FindChanged; // without a threshold, any change: the renderer draws the same frame alike to the bit
using brktest::KeepPictures;
using brktest::kGameArchive;
using brktest::Picture;
using brktest::PicturedLevel;
using brktest::PixelBox;
using brktest::PixelChange;
using brktest::PixelColourChange;
using brktest::ScreenSize;

const std::string kFolder = std::string(BRK_BINARY_DIR) + "/screenshots/overlays";

// The keys that switch the overlays (the range display also takes keypad /), and the highlight's.
constexpr std::uint32_t kRangeKey = 191, kRouteKey = 220, kInsertKey = 0x2D;
// A pixel counts towards an overlay's cover, or towards what shows of a mark, when it changes by more than
// this in some channel.
constexpr int kCovered = 40;
// The share of the window an overlay may cover.
constexpr double kMostCover = 0.10;
// What a unit's own marks change at least (pixels changed by more than kCovered) for the mark to show.
constexpr long kShows = 200;
// The drag of the lasso's check (x from 330 and 810 px, y from 330 to 430 px at 1024 x 768): it starts
// right of the build menu, which takes the presses over itself.
constexpr float kDragFrom[2] = {330.0f / 1024.0f, 330.0f / 768.0f}, kDragTo[2] = {810.0f / 1024.0f, 430.0f / 768.0f};
// How far the band's edges may lie from the drag's, pixels.
constexpr int kBandSlack = 4;

const std::vector<std::string> kArmy = {"VAV Army 1", "VAV Army 2", "VAV Army 3", "VAV Army 4", "VAV Army 5"};
const std::vector<std::string> kRangeObjects = {"Sphere",           "Sensor Sphere", "Radioactivity Sphere",
                                                "Shock Wave Sphere", "Gun Sphere",    "Gun Cone"};

// What of a line shape shows: its pixels within 3 pixels of the screen's projection of its axis (from
// its place to the end of its forward axis, the part in front of the near clip) that change in colour by
// more than kCovered, and that projection's length within the picture, pixels.
struct LineShown {
    long pixels = 0;
    double length = 0;
};
LineShown ShownAlongLine(const Picture& with, const Picture& without, const geom_object_c& line,
                    const rts_environment_c& environment)
{
    const CMatrix34& projection = environment.get_projection_matrix();
    const float near_clip = environment.get_near_clip();
    CVector3 a = projection.TransformPoint(line.position);
    CVector3 b = projection.TransformPoint(line.world_matrix.TransformPoint(CVector3(0.0f, 0.0f, 1.0f)));
    if (a.z <= near_clip && b.z <= near_clip)
        return {};
    // Cut at the near clip.
    if (a.z <= near_clip)
        a = b + (a - b) * ((b.z - near_clip) / (b.z - a.z));
    if (b.z <= near_clip)
        b = a + (b - a) * ((a.z - near_clip) / (a.z - b.z));
    auto screen = [&](const CVector3& p) {
        return std::make_pair((0.5 + 0.5 * p.x / p.z) * with.width, (0.5 - 0.5 * p.y / p.z) * with.height);
    };
    const auto [ax, ay] = screen(a);
    const auto [bx, by] = screen(b);
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    LineShown shown;
    constexpr int kSteps = 1000;
    for (int k = 0; k < kSteps; ++k) {
        const double t = (k + 0.5) / kSteps, x = ax + t * dx, y = ay + t * dy;
        if (x >= 0 && x < with.width && y >= 0 && y < with.height)
            shown.length += std::sqrt(length2) / kSteps;
    }
    for (int y = 0; y < with.height; ++y)
        for (int x = 0; x < with.width; ++x) {
            if (PixelColourChange(with, without, x, y) <= kCovered)
                continue;
            const double t = length2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0.0;
            if (std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= 3.0)
                ++shown.pixels;
        }
    return shown;
}

class OverlayPicture : public ArmyPicture {
protected:
    // The share of the window that an overlay covers (against the frame without it), printed, and at most
    // kMostCover; the pictures kept when it is more.
    double ExpectCoverBelowATenth(const char* what, const Picture& with, const Picture& without)
    {
        const double share = static_cast<double>(CountChanged(with, without, kCovered)) / (with.width * with.height);
        std::printf("%s %s: %.2f %% of the window changed\n", name_.c_str(), what, 100.0 * share);
        if (share >= kMostCover) {
            const std::string stem = kFolder + "/" + name_ + "_" + what;
            KeepPictures(stem, with, without, kCovered);
            ADD_FAILURE() << what << " covers " << 100.0 * share << " % of the window; see " << stem << "_changed.png";
        }
        return share;
    }
    // A unit's own mark shows: `shown` pixels of it change in colour by more than kCovered.
    void ExpectShows(const char* what, const std::string& unit, long shown)
    {
        std::printf("  %s of %s: %ld pixels\n", what, unit.c_str(), shown);
        EXPECT_GE(shown, kShows) << what << " of " << unit << " hardly shows";
    }
    // A unit's line shows along its path: a few hundred pixels, or where its path is shorter on the
    // screen, as many as its path is long.
    void ExpectShows(const char* what, const std::string& unit, const LineShown& shown)
    {
        std::printf("  %s of %s: %ld pixels along %.0f px of its path\n", what, unit.c_str(), shown.pixels,
                    shown.length);
        EXPECT_GE(static_cast<double>(shown.pixels), std::min(static_cast<double>(kShows), shown.length))
            << what << " of " << unit << " hardly shows";
    }

    std::string name_;
};

TEST_P(OverlayPicture, EachOverlayShowsWhatItMarksWithoutCoveringTheField)
{
    name_ = "vav_01_" + SizeName(size);
    rts_environment_c& environment = level.Environment();
    scene_c& world = *environment.get_scene();

    // Once the opening is over the recording's lasso has selected the army.
    ASSERT_EQ(army.size(), kArmy.size()) << "the recording selects the army of five";
    for (rts_object_c* unit : army)
        ASSERT_NE(std::find(kArmy.begin(), kArmy.end(), unit->name.c_str()), kArmy.end()) << unit->name.c_str();

    {
        SCOPED_TRACE("the meters");
        // Each meter's bar stands as high as its value reads: the power balance (-1 to 1) from none to
        // its whole height, the charge (0 to 1) likewise.
        auto* meters = dynamic_cast<rts_meter_c*>(environment.hud().find_or_null("Meters"));
        ASSERT_NE(meters, nullptr);
        const struct {
            const char* name;
            scene_c* scene;
            float share;
        } bars[] = {{"Power", meters->get_power_scene(), 0.5f * (meters->get_power_value() + 1.0f)},
                    {"Charge", meters->get_charge_scene(), meters->get_charge_value()}};
        const Picture with = level.Draw();
        for (const auto& bar : bars) {
            ASSERT_NE(bar.scene, nullptr);
            // The whole bar: one unit of its file, as high as the scene sizes it, in the field six high.
            const float whole = bar.scene->find_object(bar.name)->scale.y / 6.0f * static_cast<float>(size.height);
            const ChangedPixels drawn = FindChanged(with, level.DrawWithout(*bar.scene, {bar.name}));
            const int high = drawn.count > 0 ? drawn.box.bottom - drawn.box.top : 0;
            std::printf("%s %s meter at %.2f of its height: %d px of %.0f\n", name_.c_str(), bar.name, bar.share,
                        high, whole);
            EXPECT_NEAR(high, bar.share * whole, 2.0) << "the " << bar.name << " meter's bar does not read its value";
        }
        level.HideMeters();
    }

    {
        SCOPED_TRACE("a unit's energy bar");
        // A selected unit's energy bar reaches from its left end as far as its energy: against the frame
        // at energy 1, the frame at a sliver of energy loses all but the bar's left end, and the one at
        // energy 0.5 loses its right half. (Energy 0 would destroy the unit.)
        rts_object_c& unit = *army.front();
        const float energy = unit.get_energy();
        constexpr float kSliver = 0.01f;
        unit.set_energy(1.0f);
        const Picture whole = level.Draw();
        unit.set_energy(kSliver);
        const ChangedPixels most = FindChanged(whole, level.Draw());
        unit.set_energy(0.5f);
        const ChangedPixels half = FindChanged(whole, level.Draw());
        unit.set_energy(energy);
        ASSERT_GT(most.count, 0) << "no energy bar over a selected unit, or it does not read its value";
        const double length = (most.box.right - most.box.left) / (1.0 - kSliver);
        std::printf("%s energy bar of %s: %.0f px long; lost at %.2f: %d..%d px, at 0.5: %d..%d px\n", name_.c_str(),
                    unit.name.c_str(), length, kSliver, most.box.left, most.box.right, half.box.left, half.box.right);
        EXPECT_GT(length, 8.0) << "the energy bar hardly shows";
        EXPECT_LT(length, 0.15 * size.width) << "more than the energy bar changed";
        EXPECT_EQ(half.box.right, most.box.right) << "the bar does not keep its left end";
        EXPECT_NEAR(half.box.right - half.box.left, 0.5 * length, 1.5) << "at energy 0.5 the bar is not half as long";
    }

    {
        SCOPED_TRACE("the pointer's order mark");
        // The pointer on an enemy unit in view, the army selected: beside the pointer the mark of the
        // attack a click would order.
        auto* pointer = dynamic_cast<rts_cursor_c*>(environment.hud().find_or_null("Pointer"));
        ASSERT_NE(pointer, nullptr);
        const CMatrix34& projection = environment.get_projection_matrix();
        rts_object_c* enemy = nullptr;
        for (rts_object_c* o = environment.get_head(); o != nullptr && enemy == nullptr; o = o->get_next()) {
            if (o->side == nullptr || o->side == army.front()->side || o->is_projectile())
                continue;
            const CVector3 p = projection.TransformPoint(o->get_position());
            if (!(p.z > environment.get_near_clip()) || std::fabs(p.x / p.z) > 0.8f || std::fabs(p.y / p.z) > 0.8f)
                continue;
            level.Level().mouse_move(0.5f + 0.5f * p.x / p.z, 0.5f - 0.5f * p.y / p.z, 0.0f, 0.0f);
            level.Draw();
            if (environment.get_hovered_object() == o)
                enemy = o;
        }
        ASSERT_NE(enemy, nullptr) << "no enemy unit in view to point at";
        ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
        const Picture with = level.Draw();
        const ChangedPixels mark =
            FindChanged(with, level.DrawWithout(*pointer->get_pointer_scene(), {"Attack Pointer"}));
        std::printf("%s the attack mark beside the pointer on %s: %ld pixels\n", name_.c_str(), enemy->name.c_str(),
                    mark.count);
        EXPECT_GE(mark.count, 20) << "the pointer shows no mark of the attack a click would order";
    }

    {
        SCOPED_TRACE("the range display");
        level.PressKey(kRangeKey);
        ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
        const Picture with = level.Draw();
        ExpectCoverBelowATenth("ranges", with, level.DrawWithout(world, kRangeObjects));
        // Of which the gun cones alone, for the reader of a failure.
        std::printf("%s ranges: the gun cones alone change %.2f %% of the window\n", name_.c_str(),
                    100.0 * CountChanged(with, level.DrawWithout(world, {"Gun Cone"}), kCovered) /
                        (with.width * with.height));
        // Each unit's spheres and gun cones (those at its position or at its guns, on the unit).
        for (rts_object_c* unit : army) {
            const CVector3 at = unit->get_position();
            const float reach = unit->radius;
            const Picture without = level.DrawWithout(world, [&](const geom_object_c& o) {
                return std::any_of(kRangeObjects.begin(), kRangeObjects.end(),
                                   [&](const std::string& n) { return o.has_name(n.c_str()); }) &&
                       (o.position - at).Length() <= reach;
            });
            ExpectShows("ranges", unit->name.c_str(), CountChanged(with, without, kCovered));
        }
        level.PressKey(kRangeKey);
    }

    {
        SCOPED_TRACE("the flash of the highlight switch");
        level.PressKey(kInsertKey);
        ASSERT_TRUE(level.Level().get_highlight());
        const float start = level.Time();
        int frames = 0;
        double worst = 0;
        for (int k = 1; k <= 12; ++k) {
            ASSERT_TRUE(Play(level, start + PicturedLevel::kPlayerFrame * static_cast<float>(k)));
            if (!level.Highlight()->is_flashing())
                break;
            ++frames;
            const Picture with = level.Draw();
            const std::string what = "flash_" + std::to_string(k);
            worst = std::max(worst, ExpectCoverBelowATenth(what.c_str(), with, level.DrawWithoutHighlightWindow()));
        }
        std::printf("%s flash: %d frames, at worst %.2f %% of the window\n", name_.c_str(), frames, 100.0 * worst);
        EXPECT_GE(frames, 10) << "the flash lasts 0.6 s";
        // Off again, once that flash has passed.
        level.PressKey(kInsertKey);
        ASSERT_TRUE(Play(level, level.Time() + 0.7f));
    }

    {
        SCOPED_TRACE("the order lines and the route display");
        // A click where no object stands: the army moves to the focus point.
        const float places[][2] = {{0.5f, 0.3f}, {0.4f, 0.3f}, {0.6f, 0.3f}, {0.5f, 0.2f}, {0.5f, 0.4f}};
        bool free = false;
        for (const auto& p : places) {
            level.Level().mouse_move(p[0], p[1], 0.0f, 0.0f);
            level.Draw();
            if (environment.get_hovered_object() == nullptr) {
                free = true;
                break;
            }
        }
        ASSERT_TRUE(free) << "no place without an object to click on";
        level.Level().left_button_down();
        level.Level().left_button_up();
        level.Level().left_button_click();
        const float order = level.Time();
        ASSERT_TRUE(Play(level, order + 1.3f));
        Picture with = level.Draw();
        Picture without = level.DrawWithout(world, {"Move Line"});
        ExpectCoverBelowATenth("order_lines", with, without);
        std::vector<const geom_object_c*> lines;
        for (const geom_object_c* o = world.objects().head(); o != nullptr; o = o->next)
            if ((o->flags & OBJECT_SHOWN) != 0 && o->has_name("Move Line"))
                lines.push_back(o);
        EXPECT_EQ(lines.size(), army.size()) << "an order line for each unit of the army";
        // Each shows along its path, from its unit's place at the order to the point ordered.
        for (std::size_t i = 0; i < lines.size(); ++i)
            ExpectShows("the order line", "unit " + std::to_string(i + 1),
                        ShownAlongLine(with, without, *lines[i], environment));

        // The routes, once the order lines have gone, while the army still travels.
        level.PressKey(kRouteKey);
        ASSERT_TRUE(Play(level, order + 4.8f));
        with = level.Draw();
        without = level.DrawWithout(world, {"Line"});
        ExpectCoverBelowATenth("routes", with, without);
        // Each unit of the army that still travels (some stop on the way to fight) shows its own along
        // its path, from the unit to its goal.
        int travelling = 0;
        for (rts_object_c* unit : army) {
            if (unit->has_arrived())
                continue;
            ++travelling;
            const CVector3 at = unit->get_position();
            auto own = [&](const geom_object_c& o) { return o.has_name("Line") && (o.position - at).Length() < 0.01f; };
            const geom_object_c* route = nullptr;
            for (const geom_object_c* o = world.objects().head(); o != nullptr && route == nullptr; o = o->next)
                if ((o->flags & OBJECT_SHOWN) != 0 && own(*o))
                    route = o;
            EXPECT_NE(route, nullptr) << unit->name.c_str() << " shows no route line";
            if (route != nullptr)
                ExpectShows("the route line", unit->name.c_str(), ShownAlongLine(with, without, *route, environment));
        }
        EXPECT_GT(travelling, 0) << "none of the army travels any more";
        level.PressKey(kRouteKey);
        ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
    }

    {
        SCOPED_TRACE("the radar's map");
        auto* radar = dynamic_cast<rts_radar_c*>(environment.hud().find_or_null("Radar"));
        ASSERT_NE(radar, nullptr);
        scene_c& map = *radar->get_map();
        // The camera's ground point on the screen: the map's pointer mapping read backwards.
        const CVector3 a = radar->map_point(0.8f, 0.75f), b = radar->map_point(0.9f, 0.85f);
        auto onMap = [&](const CVector3& p) {
            return std::make_pair((0.8 + (p.x - a.x) * 0.1 / (b.x - a.x)) * size.width,
                                  (0.75 + (p.z - a.z) * 0.1 / (b.z - a.z)) * size.height);
        };
        {
            // The radar's dark panel lies under the radar's viewport, no wider, and the map's within it:
            // what they draw lies on it.
            const Picture with = level.Draw();
            const ChangedPixels drawn = FindChanged(with, level.DrawWithout(*radar->get_background(), {"Picture"}));
            const PixelBox& panel = drawn.box;
            auto pixels = [&](const scene_c& s) {
                return PixelBox{
                    static_cast<int>(std::lround(s.viewport_location[0] * size.width)),
                    static_cast<int>(std::lround(s.viewport_location[1] * size.height)),
                    static_cast<int>(std::lround((s.viewport_location[0] + s.viewport_size[0]) * size.width)),
                    static_cast<int>(std::lround((s.viewport_location[1] + s.viewport_size[1]) * size.height))};
            };
            const PixelBox view = pixels(*radar->get_radar()), inner = pixels(map);
            std::printf("%s radar panel (%d, %d)-(%d, %d), the radar's viewport (%d, %d)-(%d, %d)\n", name_.c_str(),
                        panel.left, panel.top, panel.right, panel.bottom, view.left, view.top, view.right, view.bottom);
            EXPECT_TRUE(std::abs(panel.left - view.left) <= 1 && std::abs(panel.top - view.top) <= 1 &&
                        std::abs(panel.right - view.right) <= 1 && std::abs(panel.bottom - view.bottom) <= 1)
                << "the radar's panel does not lie under its viewport";
            EXPECT_TRUE(inner.left >= panel.left - 1 && inner.top >= panel.top - 1 && inner.right <= panel.right + 1 &&
                        inner.bottom <= panel.bottom + 1)
                << "the map's viewport reaches off the radar's panel";
        }
        {
            // The 3D radar's horizon: the circle of its radius round the camera, seen tilted, spans half its
            // viewport's width or more (the radar stands twice the radius back from the camera).
            const scene_c& view = *radar->get_radar();
            const Picture with = level.Draw();
            const ChangedPixels horizon =
                FindChanged(with, level.DrawWithout(*radar->get_radar(), {"Horizon Indicator"}));
            const double across = view.viewport_size[0] * size.width;
            std::printf("%s the radar's horizon: %d x %d px in a viewport %.0f px wide\n", name_.c_str(),
                        horizon.box.right - horizon.box.left, horizon.box.bottom - horizon.box.top, across);
            EXPECT_GE(horizon.box.right - horizon.box.left, 0.5 * across)
                << "the radar's horizon does not mark its radius";
        }
        {
            const auto [mx, my] = onMap(environment.get_camera_position());
            const Picture with = level.Draw();
            const Picture without = level.DrawWithout(map, {"Camera Indicator"});
            const ChangedPixels mark = FindChanged(with, without);
            const long clear = CountChanged(with, without, kCovered);
            std::printf("%s camera mark: %ld pixels (%ld clearly), %d x %d px about (%.1f, %.1f); the camera at "
                        "(%.1f, %.1f)\n",
                        name_.c_str(), mark.count, clear, mark.box.right - mark.box.left,
                        mark.box.bottom - mark.box.top, mark.MeanX(), mark.MeanY(), mx, my);
            EXPECT_GE(clear, 6) << "the map shows no mark of the camera";
            EXPECT_LT(std::hypot(mark.MeanX() - mx, mark.MeanY() - my), 6.0)
                << "the camera's mark stands off its point";
            if (clear < 6)
                KeepPictures(kFolder + "/" + name_ + "_camera_mark", with, without, kCovered);
        }
        {
            // The camera turned to face east (the heading, about the up axis, from +z towards +x).
            const CVector3 position = environment.get_camera_position();
            CVector3 rotation = environment.get_camera_rotation();
            const CVector3 turned_from = rotation;
            rotation.x = 0.5f * std::numbers::pi_v<float>;
            environment.update_camera(position, rotation, 0.0f);
            ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
            const CVector3 d = environment.get_camera_direction();
            const auto [mx, my] = onMap(environment.get_camera_position());
            const Picture with = level.Draw();
            const Picture without = level.DrawWithout(map, {"Distance Indicator"});
            const ChangedPixels mark = FindChanged(with, without);
            // It does not read as a heading when it lies about the camera's point at one distance (a ring,
            // or what of a ring the map's edges leave: its nearest pixels not much nearer than its
            // farthest), or when it points the camera's way (its pixels' mean from the camera's point
            // along the camera's heading on the map, east to the right, north up).
            std::vector<double> reach;
            for (int y = 0; y < with.height; ++y)
                for (int x = 0; x < with.width; ++x)
                    if (PixelChange(with, without, x, y) > 0)
                        reach.push_back(std::hypot(x - mx, y - my));
            std::sort(reach.begin(), reach.end());
            const double nearest = reach.empty() ? 0 : reach[reach.size() / 10];
            const double farthest = reach.empty() ? 0 : reach[reach.size() * 9 / 10];
            const bool round = nearest >= 0.6 * farthest;
            const double ox = mark.MeanX() - mx, oy = mark.MeanY() - my, off = std::hypot(ox, oy);
            const double hx = d.x, hy = -d.z, h = std::hypot(hx, hy);
            const double along = off > 0 && h > 0 ? (ox * hx + oy * hy) / (off * h) : 1.0;
            std::printf("%s distance mark facing east: %ld pixels, %d x %d px, %.1f to %.1f px from the camera's "
                        "point, their mean %.1f px off it along the heading %.2f\n",
                        name_.c_str(), mark.count, mark.box.right - mark.box.left, mark.box.bottom - mark.box.top,
                        nearest, farthest, off, along);
            const bool heading = !round && off > 3.0 && along <= 0.9;
            EXPECT_FALSE(mark.count > 0 && heading)
                << "the distance mark points away from the camera's heading (" << ox << ", " << oy
                << ") px: it reads as a heading";
            if (mark.count > 0 && heading)
                KeepPictures(kFolder + "/" + name_ + "_distance_mark", with, without, kCovered);
            environment.update_camera(position, turned_from, 0.0f);
            ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
        }
    }

    {
        SCOPED_TRACE("the lasso's band");
        const float x0 = kDragFrom[0], y0 = kDragFrom[1], x1 = kDragTo[0], y1 = kDragTo[1];
        ASSERT_TRUE(level.DragHeld(x0, y0, x1, y1));
        const Picture with = level.Draw();
        // Let go: the band is gone, the selection it made stays; drawn with the pointer's marks in the
        // world as the drag left them (off, as they are while a band is drawn).
        level.Level().left_button_up();
        environment.set_pointer_in_scene(false);
        const Picture without = level.Draw();
        environment.set_pointer_in_scene(true);
        const ChangedPixels changed = FindChanged(with, without);
        const PixelBox& band = changed.box;
        const int l = static_cast<int>(std::lround(x0 * size.width)), t = static_cast<int>(std::lround(y0 * size.height));
        const int r = static_cast<int>(std::lround(x1 * size.width)), b = static_cast<int>(std::lround(y1 * size.height));
        std::printf("%s lasso: the band (%d, %d)-(%d, %d), the drag (%d, %d)-(%d, %d)\n", name_.c_str(), band.left,
                    band.top, band.right, band.bottom, l, t, r, b);
        const bool over = changed.count > 0 && std::abs(band.left - l) <= kBandSlack &&
                          std::abs(band.top - t) <= kBandSlack && std::abs(band.right - r) <= kBandSlack &&
                          std::abs(band.bottom - b) <= kBandSlack;
        EXPECT_TRUE(over) << "the band (" << band.left << ", " << band.top << ")-(" << band.right << ", " << band.bottom
                          << ") does not lie over the drag (" << l << ", " << t << ")-(" << r << ", " << b << ")";
        if (!over)
            KeepPictures(kFolder + "/" + name_ + "_lasso", with, without, kCovered);
    }
}

TEST(CurtainPicture, TheCurtainsBandsSlideAsItOpens)
{
    // VAV 1's opening cut scene ends a little after 3 s; the curtain then opens over half a second.
    // Half open, each band stands half its height in from its edge.
    constexpr int kWidth = 640, kHeight = 480;
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    PicturedLevel level("vav_01", kWidth, kHeight, false);
    ASSERT_TRUE(level.Open()) << plat::LastVideoError();
    auto* curtain = dynamic_cast<rts_curtain_c*>(level.Level().find_or_null("Curtain"));
    ASSERT_NE(curtain, nullptr);
    ASSERT_TRUE(Play(level, 3.0f));
    while (level.Level().get_first_factor() > 0.7f && level.Time() < 6.0f)
        ASSERT_TRUE(Play(level, level.Time() + PicturedLevel::kPlayerFrame));
    const float closed = level.Level().get_first_factor();
    ASSERT_GT(closed, 0.2f) << "the curtain opened within a frame";
    const Picture with = level.Draw();
    const ChangedPixels top = FindChanged(with, level.DrawWithout(*curtain->get_scene(), {"Top"}));
    const float whole = curtain->get_scene()->find_object("Top")->scale.y / 6.0f * kHeight;
    std::printf("the curtain %.2f closed: its top band %d px of %.0f from the edge\n", closed, top.box.bottom, whole);
    EXPECT_EQ(top.box.top, 0);
    EXPECT_NEAR(top.box.bottom, closed * whole, 2.0) << "the band does not slide with the curtain";
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayPicture,
                         ::testing::Values(ScreenSize{640, 480}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) { return SizeName(info.param); });

} // namespace
