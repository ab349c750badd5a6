// The 3D radar's horizon in each of the game's four worlds: it hangs from the radar's camera, and its
// ring, taken through its place under that camera (the camera stands RADAR_SCALE radii back from the
// radar's middle, tilted RADAR_ANGLE, as the world's file sets them), lies on the radar's ground round
// its middle at the radar's radius (0.97 to 1 of it, the ring's width), at the radius the radar starts
// with and at both ends of its range.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/mesh/Mesh.h"
#include "engine/scene/Aggregate.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/Radar.h"
#include "tests/interface/PlayedLevel.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace {

// The hot keys that widen and narrow the radar's radius ("-" and "=").
constexpr uint32_t kHorizonWiden = 189, kHorizonNarrow = 187;

geom_object_c* FindHorizonObject(scene_c& scene, const char* name)
{
    for (geom_object_c* o = scene.objects().head(); o != nullptr; o = o->next)
        if (o->has_name(name))
            return o;
    return nullptr;
}

// The points of a model's meshes (the model itself, or the meshes it holds) taken to its scene's frame.
void CollectPoints(const geom_object_c& o, std::vector<CVector3>& out)
{
    if (const auto* mesh = dynamic_cast<const mesh_c*>(&o)) {
        const float* p = mesh->get_points();
        for (uint32_t i = 0; i < mesh->get_point_count(); ++i)
            out.push_back(mesh->world_matrix.TransformPoint(CVector3(p[3 * i], p[3 * i + 1], p[3 * i + 2])));
    } else if (const auto* group = dynamic_cast<const aggregate_c*>(&o)) {
        for (const geom_object_c* child = group->objects().head(); child != nullptr; child = child->next)
            CollectPoints(*child, out);
    }
}

TEST(RadarHorizon, HangsFromTheRadarCameraAndLiesOnTheRadarsGroundAtItsRadiusInEveryWorld)
{
    brktest::ForEachWorld([](brktest::PlayedLevel& game, rts_environment_c& environment) {
        rts_layout_c& level = game.level();
        game.Frames(2);
        auto* radar = dynamic_cast<rts_radar_c*>(environment.hud().find_or_null("Radar"));
        ASSERT_NE(radar, nullptr);
        ASSERT_NE(radar->get_radar(), nullptr);
        scene_c& view = *radar->get_radar();
        geom_object_c* horizon = FindHorizonObject(view, "Horizon Indicator");
        ASSERT_NE(horizon, nullptr);
        EXPECT_EQ(horizon->get_parent(), view.get_selected_camera()) << "the horizon hangs from elsewhere";

        // At the radius it starts with, then at the view range and at its least radius.
        for (uint32_t key : {0u, kHorizonWiden, kHorizonNarrow}) {
            if (key != 0) {
                level.key_down(key);
                game.Frames(100);
                level.key_up(key);
                game.Frames(1);
            }
            const float radius = radar->get_radius();
            SCOPED_TRACE("radius " + std::to_string(radius));
            std::vector<CVector3> ring;
            CollectPoints(*horizon, ring);
            ASSERT_GE(ring.size(), 64u) << "the horizon is no ring";
            double lowest = 1e9, highest = -1e9, nearest = 1e9, farthest = 0;
            for (const CVector3& w : ring) {
                lowest = std::min(lowest, static_cast<double>(w.y));
                highest = std::max(highest, static_cast<double>(w.y));
                const double out = std::hypot(w.x, w.z) / radius;
                nearest = std::min(nearest, out);
                farthest = std::max(farthest, out);
            }
            // The file's numbers carry four decimals: a few ten-thousandths of the radius.
            constexpr double kSlack = 1e-3;
            EXPECT_NEAR(lowest / radius, 0.0, kSlack) << "the horizon leaves the radar's ground";
            EXPECT_NEAR(highest / radius, 0.0, kSlack) << "the horizon leaves the radar's ground";
            EXPECT_NEAR(nearest, 0.97, kSlack) << "the ring's inner edge is off the radius";
            EXPECT_NEAR(farthest, 1.0, kSlack) << "the ring's outer edge is off the radius";
        }
    });
}

} // namespace
