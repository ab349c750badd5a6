// The selection's rings, read from the game's own pictures at 640 x 480: a level of each side played
// in this process as the game program plays it (frames of a player's 0.05 s, drawn by the game's
// OpenGL renderer on the offscreen video driver). A drag of the lasso over the field selects the
// player's units and buildings; the camera then backs away from them with the arrow key, and at each
// distance every selected object whose ring lies in the field is measured: the frame drawn with its
// ring against the same frame without it, every object of the game hidden in both (so that no body in
// front of the ring, its own or a nearer building's, cuts it). The pixels its ring changes inside the
// ring's ellipse on the screen form one piece (8-connected), a whole ring, not dashes; where the HUD
// (a unit's bars, a panel) covers the field, the piece may pass under it. A ring that fails keeps its
// pictures in build/screenshots/selection/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "engine/objects/ObjectFlags.h"
#include "interface/Selection.h"
#include "platform/window/Window.h"
#include "tests/app/LevelPicture.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace selection_ring_picture {
namespace {

using brktest::kGameArchive;
using brktest::LassoedWorld;
using brktest::Picture;
using brktest::PicturedLevel;
using brktest::PixelChange;

const std::string kFolder = std::string(BRK_BINARY_DIR) + "/screenshots/selection";
constexpr int kWidth = 640, kHeight = 480;
// The down arrow, held, backs the camera away along its view.
constexpr std::uint32_t kBackKey = 0x28;

// The part of the window the field shows clear of the HUD's panels (the build menu on the left, the
// radar, the toolbar and the selection list at the bottom, the texts at the top), window units.
constexpr float kField[4] = {0.31f, 0.08f, 0.77f, 0.86f};

// A circle of the marker's own frame on the screen: of `radius` at `height` (the box's floor at -1, its
// half extents 1) through the marker's world matrix and the projection; empty when some of it lies
// behind the near clip.
using Outline = std::vector<std::pair<double, double>>;
Outline RingOutline(const geom_object_c& marker, const rts_environment_c& environment, double radius, double height)
{
    constexpr int kPoints = 96;
    Outline outline;
    const CMatrix34& projection = environment.get_projection_matrix();
    for (int i = 0; i < kPoints; ++i) {
        const double a = 2 * 3.14159265358979 * i / kPoints;
        const CVector3 local(static_cast<float>(radius * std::cos(a)), static_cast<float>(height),
                             static_cast<float>(radius * std::sin(a)));
        const CVector3 p = projection.TransformPoint(marker.world_matrix.TransformPoint(local));
        if (!(p.z > environment.get_near_clip()))
            return {};
        outline.emplace_back((0.5 + 0.5 * p.x / p.z) * kWidth, (0.5 - 0.5 * p.y / p.z) * kHeight);
    }
    return outline;
}

// Where a ring may draw: inside its outer edge (1.55 of the half extents) anywhere from its box's floor
// to a tenth of the half height over it.
std::vector<Outline> RingRegion(const geom_object_c& marker, const rts_environment_c& environment)
{
    std::vector<Outline> edges;
    for (const double height : {-1.0, -0.95, -0.9}) {
        edges.push_back(RingOutline(marker, environment, 1.55, height));
        if (edges.back().empty())
            return {};
    }
    return edges;
}

// Whether a pixel's centre lies inside the outline or within `slack` pixels of it.
bool NearOrInside(const std::vector<std::pair<double, double>>& outline, double x, double y, double slack)
{
    bool inside = false;
    const std::size_t n = outline.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const auto [xi, yi] = outline[i];
        const auto [xj, yj] = outline[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
        const double dx = xj - xi, dy = yj - yi, length2 = dx * dx + dy * dy;
        const double t = length2 > 0 ? std::clamp(((x - xi) * dx + (y - yi) * dy) / length2, 0.0, 1.0) : 0.0;
        if (std::hypot(x - (xi + t * dx), y - (yi + t * dy)) <= slack)
            return true;
    }
    return inside;
}

// The changed pixels inside the outline: how many, and in how many 8-connected pieces, where the pixels
// that the HUD covers (`covered`) join what they lie between: a ring is cut there by the HUD, not by
// its own drawing.
struct Pieces {
    long pixels = 0;
    int pieces = 0;
};
template <class Covered>
Pieces CountPieces(const Picture& with, const Picture& without, const std::vector<Outline>& region, Covered covered)
{
    double left = kWidth, top = kHeight, right = 0, bottom = 0;
    for (const Outline& outline : region)
        for (const auto& [x, y] : outline)
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    const int x0 = std::max(0, static_cast<int>(left) - 3), x1 = std::min(kWidth, static_cast<int>(right) + 4);
    const int y0 = std::max(0, static_cast<int>(top) - 3), y1 = std::min(kHeight, static_cast<int>(bottom) + 4);
    const int w = x1 - x0, h = y1 - y0;
    Pieces p;
    if (w <= 0 || h <= 0)
        return p;
    std::vector<char> on(static_cast<std::size_t>(w) * h, 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (std::any_of(region.begin(), region.end(),
                            [&](const Outline& outline) { return NearOrInside(outline, x + 0.5, y + 0.5, 1.5); })) {
                char& c = on[static_cast<std::size_t>(y - y0) * w + (x - x0)];
                if (PixelChange(with, without, x, y) > 0) {
                    c = 1;
                    ++p.pixels;
                } else if (covered(x, y)) {
                    c = 3;
                }
            }
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (on[static_cast<std::size_t>(start)] != 1)
            continue;
        ++p.pieces;
        on[static_cast<std::size_t>(start)] = 2;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int ax = at % w, ay = at / w;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = ax + dx, ny = ay + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    char& c = on[static_cast<std::size_t>(ny) * w + nx];
                    if (c == 1 || c == 3) {
                        c = 2;
                        stack.push_back(ny * w + nx);
                    }
                }
        }
    }
    return p;
}

// Whether a scene object is an object's shape (any of its levels of detail) or hangs on one.
bool OfAnObject(const geom_object_c& g, const std::set<const entity_c*>& shapes)
{
    for (const entity_c* e = &g; e != nullptr; e = e->get_parent())
        if (shapes.count(e) != 0)
            return true;
    return false;
}

class SelectionRingPicture : public ::testing::TestWithParam<LassoedWorld> {};

TEST_P(SelectionRingPicture, EachRingIsWholeAtEveryDistance)
{
    const LassoedWorld& c = GetParam();
    CArchivePair archives(kGameArchive.c_str(), nullptr);
    PicturedLevel level(c, {kWidth, kHeight});
    ASSERT_TRUE(level.Open()) << plat::LastVideoError();
    ASSERT_NE(level.Level().get_active_environment(), nullptr);
    rts_environment_c& environment = level.Environment();
    scene_c& world = *environment.get_scene();
    const float frame = PicturedLevel::kPlayerFrame;

    ASSERT_TRUE(level.LassoOnceSettled(c));
    // The pointer off the field, over the toolbar, so that no object is pointed at.
    level.Level().mouse_move(0.5f, 0.93f, 0.0f, 0.0f);
    ASSERT_TRUE(Play(level, level.Time() + frame));
    const std::vector<rts_object_c*> selected = level.Selected();
    ASSERT_GE(selected.size(), 5u) << "the drag selects too little";

    int checked = 0, broken = 0;
    // Backed away for 0, 2, 4 and 8 s: 0, 120, 240 and 480 units at the camera's 60 a second.
    float backed = 0.0f;
    for (const float seconds : {0.0f, 2.0f, 4.0f, 8.0f}) {
        if (seconds > backed) {
            level.Level().key_down(kBackKey);
            ASSERT_TRUE(Play(level, level.Time() + (seconds - backed)));
            level.Level().key_up(kBackKey);
            backed = seconds;
        }
        ASSERT_TRUE(level.PlayUntil(level.Time() + frame));
        // Where the HUD covers the field (its panels, the units' bars and marks drawn over the world):
        // the pixels that do not show the world's scene emptied and cleared to a colour of its own.
        const std::uint32_t clears = world.flags;
        float background[3];
        std::copy(world.background_color, world.background_color + 3, background);
        world.flags |= SCENE_CLEAR_COLOR;
        world.background_color[0] = 1.0f, world.background_color[1] = 0.0f, world.background_color[2] = 1.0f;
        std::vector<geom_object_c*> shown;
        for (geom_object_c* g = world.objects().head(); g != nullptr; g = g->next)
            if ((g->flags & OBJECT_SHOWN) != 0)
                shown.push_back(g);
        for (geom_object_c* g : shown)
            g->flags &= ~OBJECT_SHOWN;
        const Picture hud = level.Draw();
        for (geom_object_c* g : shown)
            g->flags |= OBJECT_SHOWN;
        world.flags = clears;
        std::copy(background, background + 3, world.background_color);
        auto under_hud = [&](int x, int y) {
            const std::uint8_t* p = hud.At(std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1));
            return p[0] != 255 || p[1] != 0 || p[2] != 255;
        };
        std::set<const entity_c*> shapes;
        for (rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next())
            for (const entity_c* e : {static_cast<const entity_c*>(o->shape), static_cast<const entity_c*>(o->get_current_shape())})
                if (e != nullptr)
                    shapes.insert(e);
        for (rts_object_c* o : selected) {
            if (!hud_selection::is_selected(o) || o->get_species() == nullptr)
                continue;
            const char* ring_name = o->get_species()->get_selection_shape()->get_name();
            const geom_object_c* ring = nullptr;
            for (const geom_object_c* g = world.objects().head(); g != nullptr && ring == nullptr; g = g->next)
                if ((g->flags & OBJECT_SHOWN) != 0 && g->has_name(ring_name) && g->get_parent() == o->shape)
                    ring = g;
            if (ring == nullptr)
                continue;
            const std::vector<Outline> region = RingRegion(*ring, environment);
            const bool in_field = !region.empty() && std::all_of(region.begin(), region.end(), [](const Outline& o) {
                return std::all_of(o.begin(), o.end(), [](const auto& p) {
                    return p.first >= kField[0] * kWidth && p.first < kField[2] * kWidth &&
                           p.second >= kField[1] * kHeight && p.second < kField[3] * kHeight;
                });
            });
            if (!in_field)
                continue;
            // A ring mostly under the HUD shows too little of itself to judge.
            const Outline middle = RingOutline(*ring, environment, 1.475, -0.95);
            const long covered = std::count_if(middle.begin(), middle.end(), [&](const auto& p) {
                return under_hud(static_cast<int>(p.first), static_cast<int>(p.second));
            });
            if (2 * covered > static_cast<long>(middle.size())) {
                std::printf("%s backed %.0f s: %s, its ring under the HUD\n", c.name, seconds, o->get_name().c_str());
                continue;
            }
            // Every object of the game hidden in both frames, with all that hangs on them but this ring: the
            // ring over the bare field, as no object in front of it (its own body, a building nearer
            // the camera) is a gap in it.
            std::vector<geom_object_c*> hidden;
            for (geom_object_c* g = world.objects().head(); g != nullptr; g = g->next)
                if ((g->flags & OBJECT_SHOWN) != 0 && g != ring && OfAnObject(*g, shapes))
                    hidden.push_back(g);
            for (geom_object_c* g : hidden)
                g->flags &= ~OBJECT_SHOWN;
            const Picture with = level.Draw();
            const Picture without = level.DrawWithout(world, [&](const geom_object_c& g) { return &g == ring; });
            for (geom_object_c* g : hidden)
                g->flags |= OBJECT_SHOWN;
            const Pieces pieces = CountPieces(with, without, region, under_hud);
            double left = kWidth, right = 0, top = kHeight, bottom = 0;
            for (const auto& [x, y] : region.front())
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            std::printf("%s backed %.0f s: %s, its ring %.0f x %.0f px: %ld pixels in %d pieces\n", c.name, seconds,
                        o->get_name().c_str(), right - left, bottom - top, pieces.pixels, pieces.pieces);
            if (pieces.pixels == 0)
                continue; // hidden whole behind a hill
            ++checked;
            if (pieces.pieces != 1) {
                ++broken;
                const std::string stem = kFolder + "/" + c.name + "_" + std::to_string(static_cast<int>(seconds)) + "s_" +
                                         o->get_name().c_str();
                brktest::KeepPictures(stem, with, without);
                ADD_FAILURE() << o->get_name().c_str() << " backed " << seconds << " s: its ring is " << pieces.pieces
                              << " pieces; see " << stem << "_changed.png";
            }
        }
    }
    std::printf("%s: %d rings checked, %d broken\n", c.name, checked, broken);
    EXPECT_GE(checked, 10) << "too few rings in the field to judge";
}

const LassoedWorld kRingWorlds[] = {
    {"vav_01", "vav_01", false, 17.0f, {0.32f, 0.30f, 0.95f, 0.86f}},
    {"stone_05", "stone_05", false, 16.0f, {0.32f, 0.30f, 0.95f, 0.86f}},
    {"vav_mp_01", "vav_mp_01", true, 16.0f, {0.32f, 0.20f, 0.95f, 0.86f}},
    {"stone_mp_01", "stone_mp_01", true, 16.0f, {0.32f, 0.20f, 0.95f, 0.86f}},
};

INSTANTIATE_TEST_SUITE_P(Sides, SelectionRingPicture, ::testing::ValuesIn(kRingWorlds),
                         [](const ::testing::TestParamInfo<LassoedWorld>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace selection_ring_picture
