// The scene's frame through the recording renderer: the exact call sequence with and without camera
// and objects, the first camera chosen, at most eight lights, processes around the objects, and the
// scene as an object of another scene.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/effects/SimpleEffects.h"
#include "engine/scene/Scene.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "tests/engine/SceneTestObjects.h"

using brktest::test_object_c;

namespace {

using zrenderer = brktest::RecordingRendererT<zbuffer_renderer_c>;

// A scene named world on a recording z-buffer renderer with an 800 × 600 screen. Objects print by
// name in the log. The log is cleared after setup, so the screen_size_changed call made here never
// shows up in a test's expectations.
struct fixture_c {
    zrenderer r;
    std::unique_ptr<scene_c> scene;
    fixture_c()
    {
        r.set_screen_size(800, 600);
        scene = std::make_unique<scene_c>("world", &r);
        r.log.object_namer = [](const geom_object_c* o) { return std::string(o->get_name()); };
        r.log.clear();
    }
    camera_c* add_camera(const char* name)
    {
        // Every camera added here sits at z = -10.
        auto* c = new camera_c(name);
        c->position = CVector3(0, 0, -10);
        scene->add_camera(c);
        return c;
    }
    test_object_c* add_object(const char* name, float farthest = 2.0f)
    {
        // The last argument sets the object's farthest value. In these tests the largest one among
        // the drawn objects reaches begin_scene as its third argument: 9 with far, and 2 by
        // default.
        auto* o = new test_object_c(name, &r.log, 1.0f, farthest);
        scene->insert_object(o);
        return o;
    }
    light_c* add_light(const char* name, float intensity)
    {
        auto* l = new light_c(name);
        // POINT is added to whatever kind bits the constructor set; the light-skipping test
        // instead assigns POINT alone to the light it names disabled.
        l->kind |= light_c::POINT;
        l->color[0] = l->color[1] = l->color[2] = 1.0f;
        l->intensity = intensity;
        scene->add_light(l);
        // Labelled so that light lists in the log print names.
        r.log.set_label(l, name);
        return l;
    }
    // Clears the log, renders one frame at time t and returns only the call names.
    std::vector<std::string> frame(float t = 0.0f)
    {
        r.log.clear();
        scene->render(t);
        return r.log.names();
    }
};

using names = std::vector<std::string>;

} // namespace

TEST(SceneFrame, NewSceneDefaults)
{
    // The defaults need no renderer: this scene is built with a null one.
    scene_c s("s", nullptr);
    EXPECT_EQ(s.flags, 0x1Fu | 0x7B0000u);
    EXPECT_FLOAT_EQ(s.near_clip_plane, 0.5f);
    EXPECT_FLOAT_EQ(s.far_clip_plane, 0.0f);
    EXPECT_EQ(s.specular_map_size, 64);
    EXPECT_FLOAT_EQ(s.ambient_intensity, 1.0f);
}

TEST(SceneFrame, WithoutCameraOnlyTheClear)
{
    fixture_c f;
    f.add_object("box");
    f.scene->add_postprocess(new multiply_c("m", std::vector<float>{0.5f, 0.5f, 0.5f}.data(), &f.r));
    // Inserting an object and a process draws nothing by itself; only render does.
    EXPECT_EQ(f.r.log.text(), "");
    // Without a camera the frame stops after the clear, so neither the object nor the postprocess
    // appears.
    f.frame();
    EXPECT_EQ(f.r.log.text(), "set_background_rect(0, 0, 800, 600)\n"
                              "set_viewport(0, 0, 800, 600)\n"
                              "clear((0 0 0), 1, 1, 0)\n");
}

TEST(SceneFrame, FullSequenceWithObjectsLightsAndProcesses)
{
    fixture_c f;
    f.add_camera("cam");
    f.add_object("near", 2.0f);
    f.add_object("far", 9.0f);
    f.add_light("sun", 1.0f);
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    f.scene->add_preprocess(new multiply_c("pre", grey, &f.r));
    f.scene->add_postprocess(new multiply_c("post", grey, &f.r));
    f.scene->background_color[0] = 1.0f;
    // The preprocess runs after the clear and before the objects, and the postprocess runs after
    // end_scene. Objects go out in insertion order. render_objects gets the default near 0.5 and
    // far 0, and begin_scene gets the largest farthest value, 9.
    f.frame();
    EXPECT_EQ(f.r.log.text(), "set_background_rect(0, 0, 800, 600)\n"
                              "set_viewport(0, 0, 800, 600)\n"
                              "clear((1 0 0), 1, 1, 0)\n"
                              "multiply_screen((0.5 0.5 0.5))\n"
                              "render_objects([near, far], [sun], 0.5, 0, 1, 1, 1, 1, null, null, 0, 0, 0)\n"
                              "begin_scene([sun], 1, 9, 1, 1, 1, 1, null, null, 0, 0)\n"
                              "draw_opaque(near)\n"
                              "draw_opaque(far)\n"
                              "end_scene()\n"
                              "multiply_screen((0.5 0.5 0.5))\n");
}

TEST(SceneFrame, NoVisibleObjectsStillRunsTheProcesses)
{
    fixture_c f;
    f.add_camera("cam");
    test_object_c* o = f.add_object("hidden");
    // set_flags(false, true) keeps this object out of the frame, so neither render_objects nor
    // begin_scene is called, yet both processes still run.
    o->set_flags(false, true);
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    f.scene->add_preprocess(new multiply_c("pre", grey, &f.r));
    f.scene->add_postprocess(new afterglow_c("glow", 0.5f, &f.r));
    EXPECT_EQ(f.frame(), (names{"set_background_rect", "set_viewport", "clear", "multiply_screen"}));
    // The afterglow draws from its second frame on.
    EXPECT_EQ(f.frame(1.0f).back(), "multiply_screen");
    // At t = 1 the afterglow's gap since t = 0 is one second, which gives 0.5 with length 0.5, as
    // in the process tests.
    EXPECT_EQ(f.r.log.lines("multiply_screen").back(), "multiply_screen((0.5 0.5 0.5))");
}

TEST(SceneFrame, FirstCameraBecomesSelectedAndStays)
{
    fixture_c f;
    camera_c* first = f.add_camera("first");
    f.add_camera("second");
    f.frame();
    // With no selection, the first render picks the first camera added, and later frames keep it.
    EXPECT_EQ(f.scene->get_selected_camera(), first);
    f.add_object("x");
    f.frame();
    EXPECT_EQ(f.scene->get_selected_camera(), first);
    // Removing the selected camera leaves no dangling selection.
    f.scene->remove_camera(first);
    EXPECT_EQ(f.scene->get_selected_camera(), nullptr);
    f.frame();
    // The next frame selects the remaining camera.
    EXPECT_STREQ(f.scene->get_selected_camera()->get_name(), "second");
}

TEST(SceneFrame, AtMostEightLightsOfHighestIntensity)
{
    fixture_c f;
    f.add_camera("cam");
    f.add_object("x");
    for (int i = 1; i <= 10; ++i)
        f.add_light(("l" + std::to_string(i)).c_str(), static_cast<float>(i));
    f.frame();
    // Only the eight brightest lights reach begin_scene, highest first, so l1 and l2 are dropped.
    EXPECT_EQ(f.r.log.lines("begin_scene")[0].rfind("begin_scene([l10, l9, l8, l7, l6, l5, l4, l3], 1, 2,", 0), 0u);
    // The light list itself is now ordered brightest first.
    EXPECT_STREQ(f.scene->lights().head()->get_name(), "l10");
}

TEST(SceneFrame, LightsThatCannotLightAnythingAreSkipped)
{
    fixture_c f;
    f.add_camera("cam");
    f.add_object("x");
    light_c* black = f.add_light("black", 1.0f);
    black->color[0] = black->color[1] = black->color[2] = 0.0f;
    f.add_light("off", 0.0f);
    f.add_light("negative", -1.0f);
    // Assigning POINT alone replaces the other kind bits the constructor set; this is the light
    // the test calls disabled.
    f.add_light("disabled", 1.0f)->kind = light_c::POINT;
    f.add_light("dim", 0.5f);
    light_c* nan_light = f.add_light("nan", 1.0f);
    nan_light->intensity = NAN;
    f.frame();
    // Only dim survives: the black colour, the zero, negative and NaN intensities and the disabled
    // light are all left out. Its effective colour is colour 1 × intensity 0.5.
    EXPECT_EQ(f.scene->light_table().count(), 1u);
    EXPECT_STREQ(f.scene->light_table()[0]->get_name(), "dim");
    EXPECT_FLOAT_EQ(f.scene->light_table()[0]->effective_color[0], 0.5f);

    f.scene->global_light_intensity = 0.0f; // nothing left to light
    f.frame();
    EXPECT_EQ(f.scene->light_table().count(), 0u);
}

TEST(SceneFrame, SwitchesAndSettingsReachTheRenderer)
{
    fixture_c f;
    f.add_camera("cam");
    f.add_object("x");
    f.scene->flags &= ~(OBJECT_DEPTH_TEST | SCENE_CLEAR_DEPTH);
    f.scene->flags |= SCENE_FOG | SCENE_DRAW_BOUNDS | SCENE_CLEAR_STENCIL;
    f.scene->near_clip_plane = 0.0f; // never reaches the renderer as 0
    f.scene->far_clip_plane = 500.0f;
    f.r.log.set_label(&f.scene->fog, "fog");
    f.scene->viewport_location[0] = 0.5f;
    f.scene->viewport_size[0] = 0.5f;
    f.frame();
    // With SCENE_CLEAR_DEPTH cleared and SCENE_CLEAR_STENCIL set, clear's depth and stencil
    // arguments become 0 and 1.
    EXPECT_EQ(f.r.log.lines("clear")[0], "clear((0 0 0), 1, 0, 1)");
    // A location of 0.5 and a width of 0.5 of 800 give x 400 and width 400.
    EXPECT_EQ(f.r.log.lines("set_viewport")[0], "set_viewport(400, 0, 400, 600)");
    // The near plane of 0 arrives as 0.001, and the fog is passed and printed by its label.
    EXPECT_EQ(f.r.log.lines("render_objects")[0],
              "render_objects([x], [], 0.001, 500, 0, 1, 1, 1, fog, null, 0, 0, 1)");
    // With SCENE_DRAW_BOUNDS set, this frame makes one draw_bounds call.
    EXPECT_EQ(f.r.log.count("draw_bounds"), 1);
}

TEST(SceneFrame, RectanglesFromFilesStayInPixelRange)
{
    fixture_c f;
    f.scene->viewport_size[0] = 1e30f;
    f.scene->viewport_location[1] = NAN;
    f.scene->background_location[0] = -INFINITY;
    f.frame();
    // In these rows the fractions are held within four screens either way before conversion. A
    // width of 1e30 becomes 4 × 800 = 3200, a NaN location becomes 0, and a location of minus
    // infinity becomes -4 × 800 = -3200.
    EXPECT_EQ(f.r.log.lines("set_viewport")[0], "set_viewport(0, 0, 3200, 600)");
    EXPECT_EQ(f.r.log.lines("set_background_rect")[0], "set_background_rect(-3200, 0, 800, 600)");
}

TEST(SceneFrame, GlobalDissolveAndTransparency)
{
    fixture_c f;
    f.add_camera("cam");
    test_object_c* o = f.add_object("x");
    o->dissolve = 0.5f;
    f.scene->set_transparency(0.5f);
    f.frame();
    // The object's dissolve and the scene's transparency combine into a value above either one
    // alone: 0.75.
    EXPECT_FLOAT_EQ(o->effective_dissolve, 0.75f);
    f.scene->set_transparency(1.0f);
    f.frame();
    // At full transparency the objects are not sent to the renderer at all.
    EXPECT_EQ(f.r.log.count("render_objects"), 0);
}

TEST(SceneFrame, PickingAfterAFrame)
{
    fixture_c f;
    f.add_camera("cam");
    test_object_c* a = f.add_object("a");
    test_object_c* b = f.add_object("b");
    a->hit = 8.0f;
    b->hit = 4.0f;
    f.frame();
    // pick returns the object with the nearest hit along the ray, b at 4 rather than a at 8, after
    // one frame has been rendered.
    EXPECT_EQ(f.scene->pick(CVector3(0, 0, -10), CVector3(0, 0, 1)), b);
}

TEST(SceneFrame, SceneAsAnObjectOfAnotherScene)
{
    fixture_c f;
    f.add_camera("cam");
    auto inner = std::make_unique<scene_c>("inner", &f.r);
    auto* c = new camera_c("inner cam");
    inner->add_camera(c);
    inner->add_light(new light_c("inner light"));
    inner->insert_object(new test_object_c("inner object", &f.r.log));
    inner->add_preprocess(new multiply_c("inner pre", std::vector<float>{1, 1, 1}.data(), &f.r));
    f.scene->insert_object(inner.release());
    f.frame();
    // The inner scene's object is drawn; its camera, light, clear and processes play no part.
    EXPECT_EQ(f.r.log.names(), (names{"set_background_rect", "set_viewport", "clear", "render_objects", "begin_scene",
                                      "draw_opaque", "end_scene"}));
    // The outer scene has no lights and the inner light is not passed on, so the light list is
    // empty. Exactly 34 characters reach up to that list.
    EXPECT_EQ(f.r.log.lines("render_objects")[0].substr(0, 34), "render_objects([inner object], [],");
}

TEST(SceneFrame, CloneCopiesSettingsProcessesAndSelection)
{
    fixture_c f;
    f.add_camera("a");
    camera_c* b = f.add_camera("b");
    f.scene->select_camera(b);
    f.scene->add_preprocess(
        new fade_c("fade", 0, 1, std::vector<float>{0, 0, 0}.data(), std::vector<float>{1, 1, 1}.data(), &f.r));
    f.scene->ambient_color[1] = 0.25f;
    // clone returns a geom_object_c, so the copy is cast back to scene_c.
    std::unique_ptr<geom_object_c> copy_object(f.scene->clone());
    auto* copy = dynamic_cast<scene_c*>(copy_object.get());
    ASSERT_NE(copy, nullptr);
    // The selection is remapped to the copy's own camera named b, not left on the original's
    // pointer.
    EXPECT_EQ(copy->get_selected_camera(), copy->find_camera("b"));
    EXPECT_NE(copy->get_selected_camera(), b);
    EXPECT_EQ(copy->preprocesses().count(), 1);
    // The preprocess is copied into a new process rather than shared, while the renderer pointer
    // is shared.
    EXPECT_NE(copy->preprocesses().head(), f.scene->preprocesses().head());
    EXPECT_FLOAT_EQ(copy->ambient_color[1], 0.25f);
    EXPECT_EQ(copy->get_renderer(), &f.r);
}

TEST(SceneFrame, AnimationTimeReachesMembers)
{
    fixture_c f;
    f.add_camera("cam");
    test_object_c* o = f.add_object("x");
    f.scene->set_time_range(0, 0, 10, true);
    o->set_time_range(2, 0, FLT_MAX, true);
    f.frame(13.0f); // the scene loops to 3, the object is 2 behind
    EXPECT_FLOAT_EQ(f.scene->get_local_time(), 3.0f);
    // The object's time is the scene's local 3 minus its offset of 2, which gives 1.
    EXPECT_FLOAT_EQ(o->get_local_time(), 1.0f);
}
