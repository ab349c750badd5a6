// The model files of the shared test material, read in place through the engine's loaders.
#include <gtest/gtest.h>

#include "engine/zbuffer/ZBufferRenderer.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/import/ImportTestSupport.h"

namespace {

// Adds up triangle_count over the mesh's elements that are triangle meshes; elements of any other
// kind add nothing, so a mesh with no triangle elements gives 0.
int TriangleCount(const mesh_c& mesh)
{
    int n = 0;
    for (const auto* e : brktest::Elements(mesh))
        if (auto* t = dynamic_cast<const mesh_c::triangle_mesh_c*>(e))
            n += static_cast<int>(t->triangle_count);
    return n;
}

} // namespace

TEST(ModelTestData, CameraRollAnim3ds)
{
    BRK_REQUIRE_TESTDATA("models/3ds/CameraRollAnim.3ds");
    brktest::ModelFiles files;
    // ReadScene takes the bare file name, so each file it reads must first be added to files under
    // that name.
    files.AddTestData("models/3ds/CameraRollAnim.3ds");
    auto scene = brktest::ReadScene("CameraRollAnim.3ds");
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->objects().count(), 1);
    const auto* box = dynamic_cast<const mesh_c*>(scene->objects().head());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->get_point_count(), 26u);
    EXPECT_EQ(TriangleCount(*box), 12);
    EXPECT_EQ(scene->cameras().count(), 1);
}

TEST(ModelTestData, CubeWithDiffuseTexture3dsAsksForItsTexture)
{
    BRK_REQUIRE_TESTDATA("models/3ds/cube_with_diffuse_texture.3DS");
    brktest::ModelFiles files;
    files.AddTestData("models/3ds/cube_with_diffuse_texture.3DS");
    // The model's texture is supplied as an 8 by 8 PNG under the name the model asks for, so its
    // request can be met.
    files.Add("TEST.PNG", brktest::MakePng(8, 8));
    brktest::RecordingRendererT<zbuffer_renderer_c> renderer;
    auto scene = brktest::ReadScene("cube_with_diffuse_texture.3DS", &renderer);
    ASSERT_TRUE(scene);
    bool textured = false;
    for (const geom_object_c* o = scene->objects().head(); o; o = o->next)
        if (auto* mesh = dynamic_cast<const mesh_c*>(o))
            for (const auto* e : brktest::Elements(*mesh))
                textured = textured || e->material.get_color_map() != nullptr;
    EXPECT_TRUE(textured);
    // The recording renderer saw exactly one texture request while the scene was read.
    EXPECT_EQ(renderer.get_count(), 1);
    scene.reset();
}

TEST(ModelTestData, Fels3dsLoads)
{
    BRK_REQUIRE_TESTDATA("models/3ds/fels.3ds");
    brktest::ModelFiles files;
    files.AddTestData("models/3ds/fels.3ds");
    auto scene = brktest::ReadScene("fels.3ds");
    ASSERT_TRUE(scene);
    EXPECT_GT(scene->objects().count(), 0);
}

TEST(ModelTestData, AseFiles)
{
    BRK_REQUIRE_TESTDATA("models/ase/ThreeCubesGreen.ASE");
    brktest::ModelFiles files;
    files.AddTestData("models/ase/ThreeCubesGreen.ASE");
    // Both files are added first; the second is read only after the three cubes are checked.
    files.AddTestData("models/ase/CameraRollAnim.ase");
    auto cubes = brktest::ReadScene("ThreeCubesGreen.ASE");
    ASSERT_TRUE(cubes);
    ASSERT_EQ(cubes->objects().count(), 3);
    // Every object must be a mesh with 8 points and 12 triangles, so one that is not fails here
    // rather than being skipped.
    for (const geom_object_c* o = cubes->objects().head(); o; o = o->next) {
        const auto* mesh = dynamic_cast<const mesh_c*>(o);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->get_point_count(), 8u);
        EXPECT_EQ(TriangleCount(*mesh), 12);
    }
    auto roll = brktest::ReadScene("CameraRollAnim.ase");
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->cameras().count(), 1);
    EXPECT_EQ(roll->objects().count(), 1);
}

TEST(ModelTestData, LightWaveObjectsOfQuadrangles)
{
    BRK_REQUIRE_TESTDATA("models/lwob/bluewithcylindrictexz.lwo");
    brktest::ModelFiles files;
    for (const char* f : {"models/lwob/bluewithcylindrictexz.lwo", "models/lwob/sphere_with_mat_gloss_10pc.lwo",
                          "models/lwo2/boxuv.lwo", "models/lwo2/Subdivision.lwo"})
        files.AddTestData(f);
    // Both older files are refused with the same fatal code and message; the newer Subdivision
    // file fails on a missing polygon list instead.
    for (const char* f : {"bluewithcylindrictexz.lwo", "sphere_with_mat_gloss_10pc.lwo"})
        EXPECT_FATAL(brktest::ReadObject(f), "Q5K", "Polygons not supported!");
    EXPECT_FATAL(brktest::ReadObject("Subdivision.lwo"), "Q5K", "List of polygons not found!");
    // The capture starts before boxuv is read, so its warning lands in the captured text.
    brktest::ErrorCapture capture;
    auto box = brktest::ReadObject("boxuv.lwo");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->get_point_count(), 24u);
    // The box loads all 24 points but no elements, since the warning says every polygon was passed
    // over.
    EXPECT_TRUE(brktest::Elements(*box).empty());
    EXPECT_NE(capture.Text().find("All polygons passed over!"), std::string::npos);
}

TEST(ModelTestData, LightWaveSceneOfDialectThree)
{
    BRK_REQUIRE_TESTDATA("models/lws/move_x_oldformat_6.lws");
    brktest::ModelFiles files;
    files.AddTestData("models/lws/move_x_oldformat_6.lws");
    // The scene refers to simple_cube.lwo, so the object file must be added beside the scene file.
    files.AddTestData("models/lws/simple_cube.lwo");
    brktest::ErrorCapture capture;
    auto scene = brktest::ReadScene("move_x_oldformat_6.lws");
    ASSERT_TRUE(scene);
    // The same polygon warning appears here, because the scene's object is read by the same object
    // reader.
    EXPECT_NE(capture.Text().find("All polygons passed over!"), std::string::npos);
    ASSERT_EQ(scene->objects().count(), 1);
    EXPECT_STREQ(scene->objects().head()->get_name(), "simple_cube");
    EXPECT_EQ(scene->objects().head()->envelopes().count(), 1); // channel 0 has three keys
    EXPECT_EQ(scene->lights().count(), 1);
    EXPECT_EQ(scene->cameras().count(), 1);
    // The scene's end time is 2.0 as loaded.
    EXPECT_FLOAT_EQ(scene->end_time, 2.0f);
}
