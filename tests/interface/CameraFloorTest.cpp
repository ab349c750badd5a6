// The camera's floor in the campaigns' missions: holding the forward key (Up) for ten seconds from each
// mission's opening view (its opening cut scene over), the camera flies forward and down to its floor
// over the ground and no lower, and what it then looks at holds some object of its environment (a unit,
// a building, a vent), not one flat stretch of ground.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/HotkeyTable.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "engine/objects/GeomObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/CameraControl.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

const std::string kFloorArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr uint32_t kUpArrow = 38;

// The height of the world's ground (its scene's "Ground") under a point; -FLT_MAX off it.
float GroundUnder(geom_object_c& ground, const CVector3& p)
{
    const float top = 1.0e5f;
    const float ray[6] = {p.x, top, p.z, 0.0f, -1.0f, 0.0f};
    const float hit = ground.intersect_ray(ray, false);
    return hit == FLT_MAX ? -FLT_MAX : top - hit;
}

// The environment's objects whose place the camera's view holds (within its frustum, between the clip
// planes), as the last frame drew it.
int ObjectsInView(rts_environment_c& environment)
{
    camera_c* camera = environment.get_camera();
    int n = 0;
    for (rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
        const CVector3 c = camera->clip_matrix.TransformPoint(o->get_position());
        n += c.z > environment.get_near_clip() && c.z < environment.get_far_clip() && std::fabs(c.x) <= c.z &&
             std::fabs(c.y) <= c.z;
    }
    return n;
}

TEST(CameraFloor, HoldingUpFromEveryMissionsOpeningViewKeepsTheFieldInView)
{
    startup::register_all();
    CArchivePair archives(kFloorArchive.c_str(), nullptr);
    ASSERT_TRUE(archives.Exists("vav_01.layout"));
    char name[32];
    for (const char* side : {"vav", "stone"})
        for (int n = 1; n <= 11; ++n) {
            std::snprintf(name, sizeof name, "%s_%02d", side, n);
            SCOPED_TRACE(name);
            brktest::RecordingRenderer renderer;
            renderer.log.recording = false;
            renderer.set_screen_size(640, 480);
            brktest::RecordingAudioDevice audio;
            audio.log.recording = false;
            rts_layout_c level(name, &renderer, &audio, nullptr, nullptr, DefaultHotkeys().data(), "");
            level.load((std::string(name) + ".layout").c_str());
            level.activate();
            float time = 0.0f;
            bool first = true;
            auto frame = [&] {
                const float step = first ? 0.0f : 0.05f;
                first = false;
                time += step;
                level.update(time, step);
                level.render(time, step, 0.0f);
            };
            frame();
            for (int i = 0; i < 1200 && (level.get_active_cut_scene() != nullptr || level.get_first_factor() > 0.0f);
                 ++i)
                frame();
            rts_environment_c* environment = level.get_active_environment();
            ASSERT_NE(environment, nullptr);
            geom_object_c* ground = environment->get_scene()->find_object("Ground");
            ASSERT_NE(ground, nullptr);
            const CVector3 opening = environment->get_camera_position();
            ASSERT_GE(opening.y - GroundUnder(*ground, opening), rts_camera_control_c::kGroundFloor);

            level.key_down(kUpArrow);
            float lowest = FLT_MAX;
            for (int i = 0; i < 200; ++i) {
                frame();
                const CVector3 p = environment->get_camera_position();
                lowest = std::min(lowest, p.y - GroundUnder(*ground, p));
            }
            level.key_up(kUpArrow);
            const CVector3 last = environment->get_camera_position();
            EXPECT_GT((last - opening).Length(), 50.0f) << "the camera did not fly";
            EXPECT_GE(lowest, rts_camera_control_c::kGroundFloor);
            EXPECT_GT(ObjectsInView(*environment), 0)
                << "nothing in view from (" << last.x << ", " << last.y << ", " << last.z << ")";
        }
}

} // namespace
