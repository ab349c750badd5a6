// Lens flares: the "FLARE" reader, visibility at the screen edge, in fog and behind objects (the
// nine occlusion samples), sizes, depth placement and the secondary object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/flare_object/Flare.h"
#include "engine/sprite/EffectReaders.h"
#include "tests/engine/MeshTestScene.h"
#include "tests/engine/SpriteTestImages.h"
#include "tests/support/TestSupport.h"

using brktest::effect_scene_c;

namespace {

// Each test gets its own provider and recording renderer, so the create_texture lines a test
// checks come only from its own reads; the red picture serves the "Map" case.
struct flare_files_c {
    CMemoryFileProvider files;
    brktest::RecordingRenderer r;
    flare_files_c()
    {
        register_effect_readers();
        files.Add("red.png", brktest::MakeSolidPng(4, 4, 255, 0, 0));
    }
    // Stores the text under the one name "f.flare" and reads it as a flare called "sun", which is
    // why warnings carry "f.flare, sun"; a refused header gives nullptr, held as an empty
    // unique_ptr.
    std::unique_ptr<flare_c> read(const std::string& text)
    {
        files.Add("f.flare", text);
        return std::unique_ptr<flare_c>(flare_c::read("sun", CMemoryFile("f.flare"), true, true, 64, &r));
    }
};

// The zoom defaults to 2. The edge test relies on scale 0.5: it puts a point at x = ax × 0.5 × 10,
// z = 10, so that ax is its position across the screen.
camera_c projected_camera(float ex, float ey, float zoom = 2.0f)
{
    camera_c c("c");
    c.projection_scale_x = ex;
    c.projection_scale_y = ey;
    c.zoom = zoom;
    return c;
}

} // namespace

TEST(Flare, ReaderFlagsDefaultsAndWarning)
{
    flare_files_c f;
    // The header is matched case-sensitively, and a lowercase "flare" is refused with nullptr
    // rather than a fatal error.
    EXPECT_EQ(f.read("flare\n"), nullptr);
    auto plain = f.read("FLARE\n");
    ASSERT_NE(plain, nullptr);
    // A bare header yields a shown, additive flare that still builds a map.
    EXPECT_EQ(plain->flags, uint32_t(OBJECT_SHOWN | sprite_c::kAdditive));
    EXPECT_NE(plain->get_map(), nullptr);

    brktest::ErrorCapture capture;
    // Distant is switched on and then off again, so the later line wins; the mask below checks the
    // resulting group of flag bits in one comparison.
    auto flare = f.read("FLARE\nFadeOffScreen 1\nFadeBehindObjects 1\nGlowBehindObjects 1\nDistant 1\n"
                        "FadeInFog 1\nFadeWithDistance 1\nDistant 0\nNominalDistance 3\nDistortionFactor 2\n");
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->flags & 0x7F0000u, 0x3B0000u);
    EXPECT_FLOAT_EQ(flare->nominal_distance, 3.0f);
    EXPECT_FLOAT_EQ(flare->distortion_factor, 2.0f);
    EXPECT_TRUE(flare->draw_last());
    // The reader only warns here, through the captured error text, and the message carries the
    // file name and the flare's name.
    EXPECT_NE(capture.Text().find("Ray tracing enabled!"), std::string::npos) << capture.Text();
    EXPECT_NE(capture.Text().find("f.flare, sun"), std::string::npos) << capture.Text();

    // Any command the reader does not know is fatal, under module "Q5K".
    EXPECT_FATAL(f.read("FLARE\nSparkle 1\n"), "Q5K", "Unknown command!");
}

TEST(Flare, PartsSwitchedOnWithTheDefaultColourTakeTheMainColour)
{
    flare_files_c f;
    // The request's key lists the definition: main colour, brightness, size, glow, dot, disc, ring.
    auto flare = f.read("FLARE\nColor {1 0.5 0}\nGlow SIZE=2\nDot COLOR={0 0 0}\nRing COLOR={0 0 1}\nMapSize 16\n");
    ASSERT_NE(flare, nullptr);
    const auto created = f.r.log.lines("create_texture");
    ASSERT_EQ(created.size(), 1u);
    // Glow: main colour, size 2, default power 6; dot: main colour; ring keeps its own; disc unset.
    EXPECT_NE(created[0].find("16x16"), std::string::npos) << created[0];
    // Colour channels are written as bytes: green 0.5 becomes 0x7F (127.5 cut down), so the main
    // colour reads 0xFF7F00. The dot was given black, the default, and so takes the main colour;
    // the ring's blue is kept; the disc, never switched on, stays black with its own size values.
    EXPECT_NE(created[0].find("{0xFF7F00 1 1 0xFF7F00 2 6 0xFF7F00 1 2 0x000000 0.97 0.06 0x0000FF 0.22 0.02 "),
              std::string::npos)
        << created[0];

    // Counts and sides beyond any real flare are bounded (every ray is a pass over the picture).
    flare_files_c h;
    // A ray count of INT_MAX and a negative one are both accepted without a fatal error; the key
    // below shows 1024 for the side and 256 among the counts.
    h.read("FLARE\nPrimaryRays 2147483647\nSecondaryRays -5\nMapSize 100000\n");
    const auto bounded = h.r.log.lines("create_texture");
    ASSERT_EQ(bounded.size(), 1u);
    EXPECT_NE(bounded[0].find("1024x1024"), std::string::npos) << bounded[0];
    EXPECT_NE(bounded[0].find(" 256 1 0.07 0.18 0 0.5"), std::string::npos) << bounded[0];

    // With a "Map" the picture is loaded and nothing is generated.
    flare_files_c g;
    // Glow is still switched on, but once a picture is given only one texture is created, and its
    // key names the file and passes HQ=0 through.
    auto loaded = g.read("FLARE\nMap red.png HQ=0\nGlow\n");
    const auto made = g.r.log.lines("create_texture");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NE(made[0].find("red.png"), std::string::npos);
    EXPECT_NE(made[0].find("HQ=0"), std::string::npos);
}

TEST(Flare, FadesAtTheScreenEdge)
{
    // No renderer is needed, since visibility is computed without drawing; with no scene, the
    // centre of the screen gives the full 1.
    flare_c flare("f", nullptr);
    flare.flags |= flare_c::FADE_OFF_SCREEN;
    const camera_c c = projected_camera(0.5f, 0.5f);
    struct {
        float ax, expected;
    } cases[] = {{0.0f, 1.0f}, {0.99f, 1.0f}, {1.0f, 1.0f}, {1.1f, 0.5f}, {1.19f, 0.05f}, {1.2f, 0.0f}, {3.0f, 0.0f}};
    // Inside the screen (|ax| ≤ 1) the flare is fully visible; past it visibility falls linearly
    // to 0 over the next 0.2: at 1.1 it is (1.2 − 1.1) / 0.2 = 0.5, at 1.19 it is 0.05, and from
    // 1.2 on it stays 0. Each case is checked on positive x and, mirrored, on negative y.
    for (const auto& k : cases) {
        const CVector3 p(k.ax * 0.5f * 10.0f, 0.0f, 10.0f);
        EXPECT_NEAR(flare.visibility(nullptr, c, p), k.expected, 1e-5) << k.ax;
        const CVector3 q(0.0f, -k.ax * 0.5f * 10.0f, 10.0f);
        EXPECT_NEAR(flare.visibility(nullptr, c, q), k.expected, 1e-5) << k.ax;
    }
    // Intensity scales the result, so 0 hides the flare even at the centre of the screen.
    flare.intensity = 0.0f;
    EXPECT_EQ(flare.visibility(nullptr, c, CVector3(0, 0, 10)), 0.0f);
}

TEST(Flare, FadesInFogOnlyWhenTheSceneHasFog)
{
    // Fog runs from 10 to 30 with amounts 0.2 and 1.0, and the global flare intensity of 0.5
    // multiplies every result below.
    scene_c scene("s", nullptr);
    scene.fog.min_distance = 10.0f;
    scene.fog.max_distance = 30.0f;
    scene.fog.min_amount = 0.2f;
    scene.fog.max_amount = 1.0f;
    scene.global_flare_intensity = 0.5f;
    flare_c flare("f", nullptr);
    flare.flags |= flare_c::FADE_IN_FOG;
    const camera_c c = projected_camera(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(flare.visibility(&scene, c, CVector3(0, 0, 20)), 0.5f); // no fog bit
    scene.flags |= SCENE_FOG;
    // With the fog bit set the factor is 1 before the start distance, falls linearly to the
    // minimum amount at the end distance and stays there: at 20, halfway, it is 1 − 0.5 × (1 −
    // 0.2) = 0.6; at 40 it is 0.2.
    EXPECT_FLOAT_EQ(flare.visibility(&scene, c, CVector3(0, 0, 5)), 0.5f);
    EXPECT_FLOAT_EQ(flare.visibility(&scene, c, CVector3(0, 0, 20)), 0.5f * 0.6f);
    EXPECT_FLOAT_EQ(flare.visibility(&scene, c, CVector3(0, 0, 40)), 0.5f * 0.2f);
    scene.fog.min_amount = 0.0f;
    // A minimum amount of 0 hides the flare completely beyond the fog's end.
    EXPECT_EQ(flare.visibility(&scene, c, CVector3(0, 0, 40)), 0.0f);
}

TEST(Flare, SizeFollowsDistanceAndZoomFlags)
{
    flare_c flare("f", nullptr);
    flare.nominal_distance = 2.0f;
    const camera_c c = projected_camera(0.5f, 0.5f, 4.0f);
    const CVector3 p(0, 0, 8);
    // Size 0.5 × nominal distance 2 × depth 8 / zoom 4 = 2.
    EXPECT_FLOAT_EQ(flare.size_for(0.5f, c, p), 0.5f * 2.0f * 8.0f / 4.0f);
    flare.flags |= flare_c::FADE_WITH_DISTANCE;
    // FADE_WITH_DISTANCE drops the depth factor: 0.5 × 2 / 4 = 0.25.
    EXPECT_FLOAT_EQ(flare.size_for(0.5f, c, p), 0.5f * 2.0f / 4.0f);
    flare.flags |= flare_c::FADE_WITH_ZOOM;
    // Adding FADE_WITH_ZOOM drops the zoom divisor as well, leaving 0.5 × 2 = 1.
    EXPECT_FLOAT_EQ(flare.size_for(0.5f, c, p), 1.0f);
}

TEST(Flare, HiddenCentreSampleLeavesThreeQuarters)
{
    effect_scene_c f;
    // A tiny facing triangle on the line of sight covers only the centre sample.
    f.scene->insert_object(brktest::make_triangle_mesh(
        "speck", &f.r, {{-0.01f, -0.01f, 0}, {-0.01f, 0.015f, 0}, {0.015f, -0.01f, 0}}, {{{0, 1, 2}}}));
    // The scene takes the flare; the test keeps the raw pointer only to read the flare's state
    // after each frame.
    auto* flare = new flare_c("sun", &f.r);
    flare->position = CVector3(0, 0, 10);
    flare->flags |= flare_c::FADE_BEHIND_OBJECTS;
    f.scene->insert_object(flare);
    const auto drawn = f.frame();
    // The speck comes before the flare in the draw list.
    EXPECT_EQ(drawn, (std::vector<std::string>{"speck", "sun"}));
    // Of the nine occlusion samples only the centre one is covered, and that costs a quarter of
    // the visibility.
    EXPECT_FLOAT_EQ(flare->last_visibility, 0.75f);
    const CVector3 p(0, 0, 20);
    // occlusion_factor is given (0, 0, 20), the depth at which the flare sits in view (see the
    // depth test below), and yields the same 0.75 as the frame.
    EXPECT_FLOAT_EQ(flare_c::occlusion_factor(f.scene.get(), *f.camera, p), 0.75f);

    // A wall across the whole view hides every sample: the flare is not drawn.
    f.scene->insert_object(
        brktest::make_triangle_mesh("wall", &f.r, {{-50, -50, 5}, {-50, 150, 5}, {150, -50, 5}}, {{{0, 1, 2}}}));
    const auto hidden = f.frame();
    // With every sample covered the flare drops out of the draw list entirely.
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), "sun"), 0);
    // Behind the flare the same wall hides nothing.
    static_cast<mesh_c*>(f.scene->find_object("wall"))->position = CVector3(0, 0, 20);
    f.scene->find_object("speck")->flags &= ~OBJECT_SHOWN;
    // The speck is hidden as well, so no sample is covered and visibility returns to 1.
    f.frame();
    EXPECT_FLOAT_EQ(flare->last_visibility, 1.0f);
}

TEST(Flare, DepthPlacementAndClipPlanes)
{
    effect_scene_c f;
    auto* flare = new flare_c("sun", &f.r);
    flare->position = CVector3(0, 0, 10);
    f.scene->insert_object(flare);
    // Plain: pulled to just beyond the near plane, keeping its apparent size.
    ASSERT_EQ(f.frame(), std::vector<std::string>{"sun"});
    // e[11] holds the flare's depth, set to near × 1.001, a little past the near plane.
    EXPECT_NEAR(flare->view_matrix.e[11], f.scene->near_clip_plane * 1.001f, 1e-5);
    // Its x scale shrinks with the depth, so that once projected it still covers last_size / 20,
    // as it would at its real depth of 20.
    EXPECT_NEAR(flare->view_matrix.e[0] / flare->view_matrix.e[11] * f.camera->projection_scale_x,
                flare->last_size / 20.0f, 1e-5);
    EXPECT_FALSE(flare->flags & OBJECT_DEPTH_TEST);

    flare->flags |= flare_c::GLOW_BEHIND_OBJECTS;
    f.frame();
    // GLOW_BEHIND_OBJECTS keeps the true depth of 20 and turns the depth test on, so nearer
    // objects cover the glow.
    EXPECT_NEAR(flare->view_matrix.e[11], 20.0f, 1e-4);
    EXPECT_TRUE(flare->flags & OBJECT_DEPTH_TEST);

    // Distant: never drawn without a far plane; just inside it otherwise.
    flare->flags |= flare_c::DISTANT;
    EXPECT_TRUE(f.frame().empty());
    f.scene->far_clip_plane = 100.0f;
    ASSERT_EQ(f.frame(), std::vector<std::string>{"sun"});
    // Just inside means 0.999 × far, which is 99.9 for a far plane of 100.
    EXPECT_NEAR(flare->view_matrix.e[11], 99.9f, 1e-3);
    // Beyond the far plane or before the near plane: nothing.
    flare->position = CVector3(0, 0, 200);
    // At z 200 the flare's depth, 210, is beyond the far plane.
    EXPECT_TRUE(f.frame().empty());
    flare->position = CVector3(0, 0, -9.8f);
    // At z −9.8 its depth is about 0.2, nearer than the near plane.
    EXPECT_TRUE(f.frame().empty());
}

// "EnableLensFlares 0" takes every flare of the scene out of its frames, and 1 puts them back.
TEST(Flare, SceneSwitchTurnsFlaresOff)
{
    effect_scene_c f;
    auto* flare = new flare_c("sun", &f.r);
    flare->position = CVector3(0, 0, 10);
    f.scene->insert_object(flare);
    ASSERT_TRUE(f.scene->flags & SCENE_LENS_FLARES); // on in a new scene
    ASSERT_EQ(f.frame(), std::vector<std::string>{"sun"});
    // Clearing the scene flag drops the flare from the frame and resets its last visibility to 0,
    // while the object stays in the scene.
    f.scene->flags &= ~static_cast<uint32_t>(SCENE_LENS_FLARES);
    EXPECT_TRUE(f.frame().empty());
    EXPECT_EQ(flare->last_visibility, 0.0f);
    f.scene->flags |= SCENE_LENS_FLARES;
    EXPECT_EQ(f.frame(), std::vector<std::string>{"sun"});
}

TEST(Flare, SecondaryObjectLiesAlongTheLineFromTheCentre)
{
    effect_scene_c f;
    auto* flare = new flare_c("sun", &f.r);
    flare->position = CVector3(3, 4, 10);
    auto* ghost = new sprite_c("ghost", &f.r);
    // The ghost is never inserted in the scene, yet it is drawn through the flare, ahead of it.
    flare->set_secondary_object(ghost);
    flare->intensity = 0.5f;
    f.scene->insert_object(flare);
    const auto drawn = f.frame();
    EXPECT_EQ(drawn, (std::vector<std::string>{"ghost", "sun"}));
    // The flare lies at (3, 4) off the axis, so the ghost sits on the axis at the flare's depth
    // 20. It is turned by atan2(4, 3) along the line towards the flare and stretched to the length
    // of that line, hypot(3, 4) = 5.
    EXPECT_EQ(ghost->position, CVector3(0, 0, 20));
    EXPECT_FLOAT_EQ(ghost->rotation.z, std::atan2(4.0f, 3.0f));
    EXPECT_FLOAT_EQ(ghost->scale.x, 5.0f);
    EXPECT_FLOAT_EQ(ghost->effective_dissolve, 0.5f); // 1 - (1 - 0) x 0.5
    EXPECT_EQ(flare->get_primitive_count(4), 2);

    std::ostringstream os;
    flare->describe(os);
    // Distortion Factor is left out of the description until the factor is set, here to 1.5.
    EXPECT_EQ(os.str().find("Distortion Factor"), std::string::npos);
    // The secondary object's own description follows a "Secondary" line and a blank line.
    EXPECT_NE(os.str().find("Intensity: 0.5\nNominal Distance: 1\nSecondary\n\nSPRITE \"ghost\""), std::string::npos)
        << os.str();
    flare->distortion_factor = 1.5f;
    std::ostringstream os2;
    flare->describe(os2);
    EXPECT_NE(os2.str().find("Distortion Factor: 1.5\n"), std::string::npos);
}
