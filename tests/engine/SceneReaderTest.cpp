// The SCENE file reader: every command (in any letter case), the exact header, the process
// definitions with their timing, fatal errors with their locations, the reader tables, and golden
// descriptions of small scene files.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/effects/SimpleEffects.h"
#include "engine/maps/Map.h"
#include "engine/maps/PixelMap.h"
#include "engine/objects/ObjectReaders.h"
#include "engine/scene/Scene.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

// Drives the scene reader through in-memory files. Each test builds a reader_c fixture, which adds
// a text to a memory file provider and loads it into a scene drawn by a recording z-buffer
// renderer. The test then checks the scene's settings, cameras, lights, objects and processes, or
// the fatal report the load ends in. A text that names other files sees only files added to the
// same provider, so includes and object loads add those files before loading. The registration
// test swaps entries in the engine reader tables and puts them back at its end. kDeg is one degree
// in radians, used to compare the angles written in scene files with the radians the scene stores.
constexpr float kDeg = 0.017453292519943295f;

// Per-test fixture: the renderer records its calls, and the provider serves the files that load
// and the scene's own file lookups find by name.
struct reader_c {
    brktest::RecordingRendererT<zbuffer_renderer_c> r;
    CMemoryFileProvider files;

    // Adds the text under the name and loads it, passing the name both as the scene name and as
    // the file to read. Each call adds the text again, so one fixture can load several texts in
    // turn under the default name. The returned scene is owned by the unique_ptr.
    std::unique_ptr<scene_c> load(const std::string& text, const char* name = "test.scene")
    {
        files.Add(name, text);
        return std::unique_ptr<scene_c>(scene_c::load(name, name, &r));
    }
    // The fatal report that loading the text ends in.
    std::optional<CFatalError> fails(const std::string& text)
    {
        // Returns an empty optional when the text loads without a fatal error, so a test can check
        // either outcome.
        return brktest::CatchFatal([&] { load(text); });
    }
};

// Memory sizes depend on the build; goldens compare everything else.
std::string without_sizes(const std::string& text)
{
    // Replaces every "(<digits> KB)" with "(n KB)", for example "(512 KB)" becomes "(n KB)", and
    // is applied to both sides of a comparison.
    return std::regex_replace(text, std::regex(R"(\(\d+ KB\))"), "(n KB)");
}

} // namespace

TEST(SceneReader, HeaderIsExactAndCaseSensitive)
{
    reader_c f;
    EXPECT_NE(f.load("SCENE\n"), nullptr);
    // Leading comment lines are skipped before the header, and extra text after SCENE on the
    // header line is still accepted.
    EXPECT_NE(f.load("  // comment first\nSCENE extra=1\n"), nullptr);
    // Each bad header fails the same way: wrong case, a longer word, an empty file, a file with
    // only a comment, and a command with no header. The location is the file name.
    for (const char* bad : {"scene\n", "Scene\n", "SCENES\n", "", "; nothing\n", "LoadObject a b\n"}) {
        auto fatal = f.fails(bad);
        ASSERT_TRUE(fatal.has_value()) << bad;
        EXPECT_STREQ(fatal->module(), "Q5K");
        EXPECT_STREQ(fatal->message(), "Unknown file format!");
        EXPECT_STREQ(fatal->location(), "test.scene");
    }
    CMemoryFileProvider files;
    files.Add("x.scene", "SCENE\nAddCamera c\n");
    const CMemoryFile file("x.scene");
    // test_header checks an opened file without building a scene, and create_from_buffer reads
    // that same opened file with a separate renderer.
    EXPECT_TRUE(scene_c::test_header(file));
    brktest::RecordingRenderer r;
    std::unique_ptr<scene_c> s(scene_c::create_from_buffer("x", file, &r));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->cameras().count(), 1);
    files.Add("y.txt", "SCENE2\n");
    // A wrong header given to create_from_buffer returns nullptr here; the test catches no fatal
    // error.
    EXPECT_EQ(scene_c::create_from_buffer("y", CMemoryFile("y.txt"), &r), nullptr);
}

TEST(SceneReader, SceneSettingsCommandsInAnyCase)
{
    reader_c f;
    auto s = f.load("SCENE\n"
                    "depthtest 0\nSHADING 0\nantiAliasing 0\nMipmapping 0\nEnableLensFlares 0\n"
                    "EnableSpecularMaps 0\nReflectionMapWorldCoordinates 1\nFog 1\nClearColorBuffer 0\n"
                    "ClearStencilBuffer 1\n"
                    "GlobalObjectDissolve 0.25\nGlobalFlareIntensity 0.5\nFlareSize 16\nSpecularMapSize 256\n"
                    "StartTime 1\nEndTime 9\nLooping 0\n"
                    "FogColor {255 0 0}\nFogMinDistance 1\nFogMaxDistance 2\nFogMinHeight 3\nFogMaxHeight 4\n"
                    "NearClipPlane 2\nFarClipPlane 300\n"
                    "AmbientColor {0.5 0.25 1}\nAmbientIntensity 0.75\nGlobalLightIntensity 2\n"
                    "BackgroundColor {0 255 0}\n");
    // Only the bits under the mask are compared, and the expected value is what these commands
    // leave set.
    EXPECT_EQ(s->flags & 0x3FFFFFF, 0x1000000u | 0x800000u | 0x40000u | 0x20000u | 0x13u);
    EXPECT_FLOAT_EQ(s->global_object_dissolve, 0.25f);
    EXPECT_FLOAT_EQ(s->global_flare_intensity, 0.5f);
    EXPECT_EQ(s->flare_size, 16);
    EXPECT_EQ(s->specular_map_size, 256);
    EXPECT_FLOAT_EQ(s->start_time, 1.0f);
    EXPECT_FLOAT_EQ(s->end_time, 9.0f);
    EXPECT_FALSE(s->looping);
    // Colours given as 255 read back as 1.0 here and for BackgroundColor, while AmbientColor's 1
    // reads back as 1.
    EXPECT_FLOAT_EQ(s->fog.color[0], 1.0f);
    EXPECT_FLOAT_EQ(s->fog.min_distance, 1.0f);
    EXPECT_FLOAT_EQ(s->fog.max_distance, 2.0f);
    EXPECT_FLOAT_EQ(s->fog.min_height, 3.0f);
    EXPECT_FLOAT_EQ(s->fog.max_height, 4.0f);
    EXPECT_FLOAT_EQ(s->near_clip_plane, 2.0f);
    EXPECT_FLOAT_EQ(s->far_clip_plane, 300.0f);
    EXPECT_FLOAT_EQ(s->ambient_color[2], 1.0f);
    EXPECT_FLOAT_EQ(s->ambient_intensity, 0.75f);
    EXPECT_FLOAT_EQ(s->global_light_intensity, 2.0f);
    EXPECT_FLOAT_EQ(s->background_color[1], 1.0f);
}

TEST(SceneReader, EveryCommandInLowerAndUpperCase)
{
    // Each line after the set-up is one command of the format with valid parameters.
    const char* setup = "AddCamera C\nAddCamera C2\nAddLight L POINT\nAddLight L2 SPOT\nLoadObject O o.scene\n"
                        "LoadObject O2 o.scene\nAddPreProcess P MULTIPLY 1\nAddPostProcess Q MULTIPLY 1\n";
    // The set-up lines above define every camera, light, object and process these commands name,
    // so a failure can come only from reading the command itself.
    const char* commands[] = {
        "IncludeScene o.scene",
        "ReflectionMapWorldCoordinates 1",
        "DepthTest 1",
        "Shading 1",
        "Antialiasing 1",
        "Mipmapping 1",
        "GlobalObjectDissolve 0.1",
        "EnableLensFlares 1",
        "GlobalFlareIntensity 1",
        "FlareSize 8",
        "EnableSpecularMaps 1",
        "SpecularMapSize 32",
        "StartTime 0",
        "EndTime 5",
        "Looping 1",
        "Fog 1",
        "FogColor {1 1 1}",
        "FogMinDistance 1",
        "FogMaxDistance 2",
        "FogMinHeight 0",
        "FogMaxHeight 1",
        "NearClipPlane 1",
        "FarClipPlane 10",
        "AddCamera New",
        "RemoveCamera C2",
        "CameraParent C O",
        "LightParent L O",
        "ObjectParent O2 O",
        "CameraTarget C O",
        "LightTarget L2 O",
        "ObjectTarget O C",
        "CameraPosition C {1 2 3}",
        "LightPosition L {1 2 3}",
        "ObjectPosition O {1 2 3}",
        "MoveCamera C {1 1 1}",
        "MoveLight L {1 1 1}",
        "MoveObject O {1 1 1}",
        "CameraRotation C {1 2 3}",
        "LightRotation L {1 2 3}",
        "ObjectRotation O {1 2 3}",
        "RotateCamera C {1 1 1}",
        "RotateLight L {1 1 1}",
        "RotateObject O {1 1 1}",
        "ZoomFactor C 2",
        "SelectCamera C",
        "AmbientColor {1 1 1}",
        "AmbientIntensity 1",
        "GlobalLightIntensity 1",
        "AddLight New DISTANT",
        "RemoveLight L2",
        "LightColor L {1 0 0}",
        "LightIntensity L 2",
        "LoadObject New o.scene 1",
        "RemoveObject O2",
        "ObjectSize O {1 1 1}",
        "ScaleObject O {2 2 2}",
        "TimeOffset O 1",
        "UnseenByCamera O 0",
        "UnseenByRays O 0",
        "ClearColorBuffer 1",
        "ClearDepthBuffer 1",
        "ClearStencilBuffer 1",
        "ClearBuffers 1",
        "BackgroundColor {0 0 0}",
        "Background W=1",
        "Viewport H=1",
        "AddPreProcess New FADE TIME=1",
        "AddPostProcess New FLASH T=1",
        "RemovePreProcess P",
        "RemovePostProcess Q",
    };
    for (const char* command : commands) {
        for (bool upper : {false, true}) {
            std::string line = command;
            const std::size_t blank = line.find(' ');
            // Only the command word, up to the first blank, changes case. Names and values keep
            // the letters they are written with.
            for (std::size_t i = 0; i < blank; ++i)
                line[i] = static_cast<char>(upper ? std::toupper(line[i]) : std::tolower(line[i]));
            // A fresh fixture for each variant keeps names added by one command from clashing with
            // the next. o.scene is a minimal scene that IncludeScene and LoadObject can read.
            reader_c f;
            f.files.Add("o.scene", "SCENE\n");
            auto fatal = f.fails(std::string("SCENE\n") + setup + line + "\n");
            // The failing line and its fatal message are printed, so the one command that broke is
            // visible.
            EXPECT_FALSE(fatal.has_value()) << line << ": " << (fatal ? fatal->message() : "");
        }
    }
}

TEST(SceneReader, ClearBuffersAndFlagsBothWays)
{
    reader_c f;
    auto s = f.load("SCENE\nClearStencilBuffer 1\nClearBuffers 0\n");
    // After ClearStencilBuffer 1, ClearBuffers 0 still leaves 0x40000 set.
    EXPECT_EQ(s->flags & 0x70000u, 0x40000u);
    s = f.load("SCENE\nClearBuffers 1\nClearDepthBuffer 0\n");
    // ClearBuffers 1 followed by ClearDepthBuffer 0 leaves only 0x10000 of the three bits.
    EXPECT_EQ(s->flags & 0x70000u, 0x10000u);
}

TEST(SceneReader, RectanglesDefaultToTheCentre)
{
    reader_c f;
    auto s = f.load("SCENE\nBackground WIDTH=0.5\nViewport W=0.5 H=0.25 X=0.1\n");
    // An unset position centres the rectangle. WIDTH=0.5 gives x = (1 - 0.5) / 2 = 0.25, and the
    // unset height defaults to 1, so y = (1 - 1) / 2 = 0.
    EXPECT_FLOAT_EQ(s->background_location[0], 0.25f);
    EXPECT_FLOAT_EQ(s->background_location[1], 0.0f);
    EXPECT_FLOAT_EQ(s->background_size[0], 0.5f);
    EXPECT_FLOAT_EQ(s->background_size[1], 1.0f);
    EXPECT_FLOAT_EQ(s->viewport_location[0], 0.1f);
    // X=0.1 is taken as given, while y centres the 0.25 height: (1 - 0.25) / 2 = 0.375.
    EXPECT_FLOAT_EQ(s->viewport_location[1], 0.375f);
    EXPECT_FLOAT_EQ(s->viewport_size[1], 0.25f);
}

TEST(SceneReader, CamerasLightsAndTheirTransforms)
{
    reader_c f;
    // Names are matched without regard to case: "RemoveCamera gone" removes Gone and "ZoomFactor
    // a" sets A's zoom.
    auto s = f.load("SCENE\n"
                    "AddCamera A\nAddCamera B\nAddCamera Gone\nRemoveCamera gone\n"
                    "CameraPosition A {1 2 3}\nMoveCamera A {1 1 1}\nCameraRotation A {90 0 0}\n"
                    "RotateCamera A {0 45 0}\nZoomFactor a 1.5\nSelectCamera B\n"
                    "AddLight L1 DISTANT\nAddLight L2 point\nAddLight L3 SPOT\nAddLight L4 LASER\n"
                    "AddLight L5 POINT\nRemoveLight L5\n"
                    "LightColor L1 {255 128 0}\nLightIntensity L1 0.5\nLightPosition L2 {0 10 0}\n"
                    "MoveLight L2 {0 1 0}\nLightRotation L3 {0 -90 0}\nRotateLight L3 {10 0 0}\n"
                    "CameraParent A L2\nLightParent L3 A\nCameraTarget B L1\nLightTarget L1 L2\n");
    ASSERT_EQ(s->cameras().count(), 2);
    camera_c* a = s->find_camera("A");
    // Position and Move add up: {1 2 3} + {1 1 1} = {2 3 4}. Rotation and Rotate add up the same
    // way, leaving x at 90 degrees and y at 45 degrees.
    EXPECT_FLOAT_EQ(a->position.x, 2.0f);
    EXPECT_FLOAT_EQ(a->position.z, 4.0f);
    EXPECT_NEAR(a->rotation.x, 90 * kDeg, 1e-6f);
    EXPECT_NEAR(a->rotation.y, 45 * kDeg, 1e-6f);
    EXPECT_FLOAT_EQ(a->zoom, 1.5f);
    EXPECT_EQ(s->get_selected_camera(), s->find_camera("B"));

    ASSERT_EQ(s->lights().count(), 4);
    // L2's kind is written "point" in lower case and still sets the same kind as POINT would.
    EXPECT_EQ(s->find_light("L1")->kind, 24u | 1u);
    EXPECT_EQ(s->find_light("L2")->kind, 24u | 2u);
    EXPECT_EQ(s->find_light("L3")->kind, 24u | 4u);
    EXPECT_EQ(s->find_light("L4")->kind, 24u); // an unknown kind sets no kind bit
    // Light colour components are scaled from 0..255, so 128 becomes 128/255.
    EXPECT_FLOAT_EQ(s->find_light("L1")->color[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(s->find_light("L1")->intensity, 0.5f);
    // The 10 from LightPosition plus the 1 from MoveLight gives 11.
    EXPECT_FLOAT_EQ(s->find_light("L2")->position.y, 11.0f);
    EXPECT_NEAR(s->find_light("L3")->rotation.y, -90 * kDeg, 1e-6f);
    EXPECT_NEAR(s->find_light("L3")->rotation.x, 10 * kDeg, 1e-6f);

    // Parents and targets may mix entity kinds: a camera can hang under a light and a light under
    // a camera.
    EXPECT_EQ(a->get_parent(), static_cast<entity_c*>(s->find_light("L2")));
    EXPECT_EQ(s->find_light("L3")->get_parent(), static_cast<entity_c*>(a));
    EXPECT_EQ(s->find_camera("B")->get_target(), static_cast<entity_c*>(s->find_light("L1")));
    EXPECT_EQ(s->find_light("L1")->get_target(), static_cast<entity_c*>(s->find_light("L2")));
}

TEST(SceneReader, ObjectsLoadedFromOtherFilesAndTheirCommands)
{
    reader_c f;
    f.files.Add("parts\\box.scene", "SCENE\nAddCamera inside\n");
    // "box.scene" inside parts\group.scene resolves to parts\box.scene, next to the including
    // file.
    f.files.Add("parts\\group.scene", "SCENE\nLoadObject Inner box.scene\n"); // relative to its own folder
    auto s = f.load("SCENE\n"
                    "LoadObject Box parts\\box.scene\nLoadObject Group parts\\group.scene 7\n"
                    "LoadObject Doomed parts\\box.scene\nRemoveObject doomed\n"
                    "ObjectPosition Box {1 2 3}\nMoveObject Box {1 0 0}\nObjectRotation Box {0 0 180}\n"
                    "RotateObject Box {0 0 -90}\nObjectSize Box {2 3 4}\nScaleObject Box {0.5 2 1}\n"
                    "TimeOffset Box 4\nUnseenByCamera Box 1\nUnseenByRays Box 1\nUnseenByRays Group 0\n"
                    "ObjectParent Box Group\nObjectTarget Group Box\n");
    // Doomed is removed, through a lower-case name, leaving Box and Group.
    ASSERT_EQ(s->objects().count(), 2);
    geom_object_c* box = s->find_object("box");
    auto* group = dynamic_cast<scene_c*>(s->find_object("group"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->objects().count(), 1);
    // A loaded scene file becomes a nested scene_c object that keeps its own cameras.
    EXPECT_EQ(dynamic_cast<scene_c*>(box)->cameras().count(), 1);
    EXPECT_FLOAT_EQ(box->position.x, 2.0f);
    // 180 degrees rotated by -90 degrees leaves 90 degrees about z.
    EXPECT_NEAR(box->rotation.z, 90 * kDeg, 1e-6f);
    // ObjectSize sets the scale and ScaleObject multiplies it: {2 3 4} times {0.5 2 1} gives {1 6
    // 4}.
    EXPECT_FLOAT_EQ(box->scale.x, 1.0f);
    EXPECT_FLOAT_EQ(box->scale.y, 6.0f);
    EXPECT_FLOAT_EQ(box->scale.z, 4.0f);
    EXPECT_FLOAT_EQ(box->time_offset, 4.0f);
    // Box's Unseen commands with 1 leave both low bits clear, while Group, given UnseenByRays 0,
    // has both set.
    EXPECT_EQ(box->flags & 3u, 0u);
    EXPECT_EQ(group->flags & 3u, 3u);
    EXPECT_EQ(box->get_parent(), static_cast<entity_c*>(group));
    EXPECT_EQ(group->get_target(), static_cast<entity_c*>(box));

    s = f.load("SCENE\nLoadObject B parts\\box.scene\nUnseenByCamera B 1\nUnseenByCamera B 0\n");
    // The later UnseenByCamera 0 sets the bit again after the earlier 1 cleared it, so the last
    // command wins.
    EXPECT_EQ(s->find_object("B")->flags & 1u, 1u);
}

TEST(SceneReader, IncludeReadsIntoTheSameScene)
{
    reader_c f;
    // more.scene is found relative to lib\lights.scene, so lib\more.scene is read.
    f.files.Add("lib\\lights.scene", "SCENE\nAddLight Fill POINT\nIncludeScene more.scene\n");
    f.files.Add("lib\\more.scene", "SCENE\nAddCamera Extra\n");
    auto s = f.load("SCENE\nAddCamera Main\nIncludeScene lib\\lights.scene\nLightIntensity Fill 3\n");
    // Included commands add to the including scene: Main plus Extra gives two cameras. The
    // included light Fill can be changed by a later line of the outer file.
    EXPECT_EQ(s->cameras().count(), 2);
    EXPECT_FLOAT_EQ(s->find_light("Fill")->intensity, 3.0f);

    f.files.Add("bad.txt", "NOT A SCENE\n");
    auto fatal = f.fails("SCENE\nIncludeScene bad.txt\n");
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->message(), "Unknown file format!");
    // The location names the included file, not the file that includes it.
    EXPECT_STREQ(fatal->location(), "bad.txt");
}

TEST(SceneReader, ProcessesAndTheirTiming)
{
    reader_c f;
    // EndTime 10 sets the end against which negative delays are measured below.
    auto s = f.load("SCENE\nStartTime 0\nEndTime 10\n"
                    "AddPreProcess M MULTIPLY 0.5\nAddPreProcess G AFTERGLOW 0.9\n"
                    "AddPostProcess F FADE TIME=2 DELAY=-2 START_COLOR={1 1 1}\n"
                    "AddPostProcess Early FADE T=1 D=-20\n"
                    "AddPostProcess I FADE_IN TIME=1 COL={0.5 0.5 0.5}\nAddPostProcess O FADE_OUT TIME=1\n"
                    "AddPostProcess B BLEND T=4 D=1 COLOR={255 0 0} STARTA=0.2 ENDA=0.8\n"
                    "AddPostProcess X FLASH TIME=2 DELAY=3 AMIN=0.1 AMAX=0.9\n"
                    "AddPostProcess Gone MULTIPLY 1\nRemovePostProcess gone\nRemovePreProcess g\n");
    // The lower-case removals "gone" and "g" still find their processes. That leaves one
    // preprocess and six postprocesses: F, Early, I, O, B and X.
    ASSERT_EQ(s->preprocesses().count(), 1);
    ASSERT_EQ(s->postprocesses().count(), 6);
    auto* fade = dynamic_cast<fade_c*>(s->find_postprocess("F"));
    ASSERT_NE(fade, nullptr);
    // A negative delay counts back from the scene end: 10 - 2 = 8, and TIME=2 makes the fade end
    // at 10.
    EXPECT_FLOAT_EQ(fade->start_time, 8.0f);
    EXPECT_FLOAT_EQ(fade->end_time, 10.0f);
    EXPECT_FLOAT_EQ(fade->start_color[0], 1.0f);
    // Early's delay would start it at 10 - 20 = -10, yet it starts at 0.
    EXPECT_FLOAT_EQ(dynamic_cast<fade_c*>(s->find_postprocess("Early"))->start_time, 0.0f);
    // FADE_IN fades from 0 to the given colour, and FADE_OUT fades from 1 to 0. The short names T,
    // D and COL are read like TIME, DELAY and COLOR.
    auto* in = dynamic_cast<fade_c*>(s->find_postprocess("I"));
    EXPECT_FLOAT_EQ(in->start_color[0], 0.0f);
    EXPECT_FLOAT_EQ(in->end_color[0], 0.5f);
    auto* out = dynamic_cast<fade_c*>(s->find_postprocess("O"));
    EXPECT_FLOAT_EQ(out->start_color[0], 1.0f);
    EXPECT_FLOAT_EQ(out->end_color[0], 0.0f);
    auto* blend = dynamic_cast<blend_c*>(s->find_postprocess("B"));
    // A positive delay counts from the scene start: D=1 and T=4 give the span 1 to 5.
    EXPECT_FLOAT_EQ(blend->start_time, 1.0f);
    EXPECT_FLOAT_EQ(blend->end_time, 5.0f);
    EXPECT_FLOAT_EQ(blend->color[0], 1.0f);
    EXPECT_FLOAT_EQ(blend->start_alpha, 0.2f);
    EXPECT_FLOAT_EQ(blend->end_alpha, 0.8f);
    auto* flash = dynamic_cast<flash_c*>(s->find_postprocess("X"));
    // The flash starts at its delay of 3 but ends at 4, one unit later, even though TIME=2.
    EXPECT_FLOAT_EQ(flash->start_time, 3.0f);
    EXPECT_FLOAT_EQ(flash->end_time, 4.0f);
    EXPECT_FLOAT_EQ(flash->min_alpha, 0.1f);
    EXPECT_FLOAT_EQ(flash->max_alpha, 0.9f);
    auto* mult = dynamic_cast<multiply_c*>(s->find_preprocess("M"));
    // MULTIPLY's single value 0.5 fills every colour component.
    EXPECT_FLOAT_EQ(mult->color[2], 0.5f);

    // Without an end time a negative delay puts the start at about FLT_MAX: the process never runs.
    s = f.load("SCENE\nAddPostProcess F FADE TIME=2 DELAY=-2\n");
    // 1e38 is far beyond any scene time, yet below FLT_MAX, which is about 3.4e38.
    EXPECT_GT(dynamic_cast<fade_c*>(s->find_postprocess("F"))->start_time, 1e38f);
}

TEST(SceneReader, PixelMapProcess)
{
    reader_c f;
    auto s = f.load("SCENE\nAddPostProcess Logo PIXELMAP art\\logo.png ADD=1 T=0.5\n");
    // The lower-case "logo" still finds the process named Logo.
    auto* map = dynamic_cast<pixel_map_c*>(s->find_postprocess("logo"));
    ASSERT_NE(map, nullptr);
    // The stored path gains a leading backslash.
    EXPECT_STREQ(map->get_path(), "\\art\\logo.png");
    EXPECT_TRUE(map->is_additive());
    EXPECT_FLOAT_EQ(map->get_transparency(), 0.5f);
}

TEST(SceneReader, ReflectionMap)
{
    // The PNG comes from shared test data outside this test's fixtures, so the test is skipped
    // when that data is absent.
    const std::string png = brktest::TestDataPath("png/primary/basn2c08.png");
    auto bytes = brktest::ReadWholeFile(png);
    if (!bytes)
        GTEST_SKIP() << "shared test material not found: " << png;
    reader_c f;
    f.files.Add("env.png", *bytes);
    // Mipmapping 0 comes before the map, so the texture is created without mipmaps, and SEAM is
    // given in degrees.
    auto s = f.load("SCENE\nMipmapping 0\nGlobalReflectionMap env.png SEAM=90\n");
    ASSERT_NE(s->get_background_map(), nullptr);
    EXPECT_NEAR(s->reflection_seam_angle, 90 * kDeg, 1e-6f);
    // The recording renderer's log confirms that exactly one texture was created for the map, with
    // these arguments.
    const auto made = f.r.log.lines("create_texture");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], "create_texture(\"Image=\"\\env.png\" Mip=0 Filt=1 HQ=0 Fix=0\", 32x32/2, 0, 1, 0, 0)");
    std::ostringstream os;
    s->describe(os);
    // describe prints the seam back in degrees, although the scene stores radians.
    EXPECT_NE(os.str().find("Global Reflection Map\nGlobal Reflection Map Seam Angle: 90\xB0\n"), std::string::npos);
}

TEST(SceneReader, ProcessKindsOfOtherPartsAreRefusedUntilRegistered)
{
    // GRID, STARBALL and PLOTTER come from the ray-test and dot-cloud parts of the engine, which
    // register them; without a registration they are unknown like any other kind.
    for (const char* kind : {"GRID", "STARBALL", "PLOTTER"}) {
        // A kind that some other part has already registered cannot be tested as unknown, so it is
        // skipped.
        if (engine_readers::process_reader(kind) != nullptr)
            continue;
        reader_c f;
        auto fatal = f.fails(std::string("SCENE\nAddPreProcess P ") + kind + " f V=1 H=1 S=1 R=1 DOTS=1\n");
        ASSERT_TRUE(fatal.has_value()) << kind;
        EXPECT_STREQ(fatal->message(), "Unknown process!");
        // For an unknown process the location is the kind word, not the process name.
        EXPECT_STREQ(fatal->location(), kind);
    }
}

TEST(SceneReader, FatalErrorsAndTheirLocations)
{
    // Each row holds one failing text and the module, message and location its fatal report should
    // carry. A null location means the location is not checked.
    struct row {
        const char* text;
        const char* module;
        const char* message;
        const char* location;
    } rows[] = {
        {"SCENE\nFlyAway 1\n", "Q5K", "Unknown command!", "FlyAway"},
        {"SCENE\nAddPostProcess P WOBBLE\n", "Q5K", "Unknown process!", "WOBBLE"},
        {"SCENE\nAddPostProcess P FADE DELAY=1\n", "SCRIPT", "Parameter not found!", "TIME"},
        {"SCENE\nAddPostProcess P\n", "SCRIPT", "Invalid number of parameters!", "AddPostProcess"},
        {"SCENE\nSelectCamera Nobody\n", "Q5K", "Could not find camera!", "Nobody"},
        {"SCENE\nLightColor Nobody {1 1 1}\n", "Q5K", "Could not find light!", "Nobody"},
        {"SCENE\nObjectSize Nobody {1 1 1}\n", "Q5K", "Could not find object!", "Nobody"},
        {"SCENE\nAddCamera C\nCameraTarget C Nobody\n", "Q5K", "Could not find entity!", "Nobody"},
        {"SCENE\nRemovePreProcess Nobody\n", "Q5K", "Could not find preprocess!", "Nobody"},
        {"SCENE\nRemovePostProcess Nobody\n", "Q5K", "Could not find postprocess!", "Nobody"},
        {"SCENE\nLoadObject X missing.scene\n", "FSHELL", "File does not exist!", nullptr},
        {"SCENE\nLoadObject X notes.txt\n", "Q5K", "Unknown file format!", "notes.txt"},
        {"SCENE\nIncludeScene test.scene\n", "Q5K", "Scene files nested too deep!", "\\test.scene"},
        {"SCENE\nLoadObject Me test.scene\n", "Q5K", "Scene files nested too deep!", "\\test.scene"},
    };
    // Every row gets a fresh fixture with notes.txt present, a file that exists but has no scene
    // header.
    for (const row& x : rows) {
        reader_c f;
        f.files.Add("notes.txt", "hello\n");
        auto fatal = f.fails(x.text);
        ASSERT_TRUE(fatal.has_value()) << x.text;
        EXPECT_STREQ(fatal->module(), x.module) << x.text;
        EXPECT_STREQ(fatal->message(), x.message) << x.text;
        if (x.location) {
            EXPECT_STREQ(fatal->location(), x.location) << x.text;
        }
    }
}

namespace {

// A model reader stand-in: accepts files starting with "FAKE" and adds a camera named after them.
bool fake_accepts(const CMemoryFile& file)
{
    // The size check keeps the four-byte comparison from reading past a shorter file.
    return file.GetSize() >= 4 && std::string(reinterpret_cast<const char*>(file.GetData()), 4) == "FAKE";
}
// Ignores the file's contents and adds one camera, so a test can count cameras to see that this
// reader ran.
void fake_read(const CMemoryFile& file, scene_c& scene, renderer_c*) { scene.add_camera(new camera_c("from fake")); }
// An object reader stand-in at the sprite slot: files starting with "SPRITE".
geom_object_c* fake_sprite(const CMemoryFile& file, const object_load_args_c& args)
{
    // Returns nullptr for any other file, meaning this reader does not accept it.
    if (file.GetSize() < 6 || std::string(reinterpret_cast<const char*>(file.GetData()), 6) != "SPRITE")
        return nullptr;
    auto* o = new null_object_c(args.name);
    // Packs both load arguments into one number, for example mesh options 3 and specular map size
    // 32 give 3 * 1000 + 32 = 3032.
    o->user_word = static_cast<uint32_t>(args.mesh_options * 1000 + args.specular_map_size);
    return o;
}
process_c* fake_grid(const char* name, const CScriptParameters& p, scene_c& scene)
{
    // Ignores the parameters and builds a MULTIPLY process with an all-ones colour, so the test
    // only sees that the registered kind was used.
    return new multiply_c(name, std::vector<float>{1, 1, 1}.data(), scene.get_renderer());
}

} // namespace

TEST(SceneReader, ReadersRegisterIntoTheEngineTables)
{
    // The readers in place before (other parts of the engine register theirs) come back afterwards.
    const scene_reader_c previous_scene = engine_readers::scene_reader(SCENE_READER_ASE);
    // Each entry is saved before the fakes replace it, so other tests still find the engine's own
    // readers afterwards.
    const object_reader_fn previous_sprite = engine_readers::object_reader(OBJECT_READER_SPRITE);
    const process_reader_fn previous_grid = engine_readers::process_reader("GRID");
    engine_readers::register_scene_reader(SCENE_READER_ASE, scene_reader_c{fake_accepts, fake_read});
    engine_readers::register_object_reader(OBJECT_READER_SPRITE, fake_sprite);
    // The kind is registered as "grid", but the scene text below writes GRID and is still read by
    // it.
    engine_readers::register_process_reader("grid", fake_grid);

    reader_c f;
    f.files.Add("model.fake", "FAKE data");
    f.files.Add("thing.spr", "SPRITE\n");
    // A main file without the SCENE header is read by the reader registered at SCENE_READER_ASE
    // when its accepts function takes the file.
    auto s = f.load("FAKE model");
    EXPECT_EQ(s->cameras().count(), 1);
    // The same fake file can be both included and loaded as an object; the sprite's trailing 3
    // becomes its mesh options and SpecularMapSize supplies the 32.
    s = f.load("SCENE\nIncludeScene model.fake\nLoadObject Model model.fake\nEnableSpecularMaps 1\n"
               "SpecularMapSize 32\nLoadObject Thing thing.spr 3\nAddPreProcess G GRID x V=1 H=1\n");
    EXPECT_EQ(s->cameras().count(), 1);                                               // included
    EXPECT_EQ(dynamic_cast<scene_c*>(s->find_object("Model"))->cameras().count(), 1); // a scene as object
    EXPECT_EQ(s->find_object("Thing")->user_word, 3032u);
    EXPECT_NE(s->find_preprocess("G"), nullptr);

    // The saved readers go back in, even ones that were empty before.
    engine_readers::register_scene_reader(SCENE_READER_ASE, previous_scene);
    engine_readers::register_object_reader(OBJECT_READER_SPRITE, previous_sprite);
    engine_readers::register_process_reader("GRID", previous_grid);
    if (previous_scene.accepts == nullptr) {
        // With no previous reader at that slot, the FAKE file goes back to being an unknown
        // format.
        EXPECT_TRUE(f.fails("FAKE model"));
    }
}

TEST(SceneReader, GoldenDescriptions)
{
    // Both fixtures load crate.scene, so it is added before each load. Each scene is read under
    // its own file name.
    for (const char* name : {"room", "switches"}) {
        const std::string scene_file = std::string(name) + ".scene";
        auto text = brktest::ReadWholeFile(brktest::FixturePath("engine/" + scene_file));
        auto golden = brktest::ReadWholeFile(brktest::FixturePath("engine/" + std::string(name) + ".describe"));
        auto crate = brktest::ReadWholeFile(brktest::FixturePath("engine/crate.scene"));
        ASSERT_TRUE(text && golden && crate) << name;
        reader_c f;
        f.files.Add("crate.scene", *crate);
        auto s = f.load(*text, scene_file.c_str());
        std::ostringstream os;
        s->describe(os);
        // Memory sizes are masked on both sides, so only build-independent text must match the
        // golden file.
        EXPECT_EQ(without_sizes(os.str()), without_sizes(*golden)) << name;
    }
}
