// Sprites: the "SPRITE" reader, facing the camera, the parent's origin, the passes and the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/maps/Map.h"
#include "engine/sprite/EffectReaders.h"
#include "engine/sprite/Sprite.h"
#include "engine/texture/Texture.h"
#include "tests/engine/MeshTestScene.h"
#include "tests/engine/SpriteTestImages.h"
#include "tests/support/TestSupport.h"

using brktest::effect_scene_c;

namespace {

// Reads sprite text through in-memory files; every read rewrites s.spr, so one fixture serves many
// reads in a test.
struct sprite_files_c {
    CMemoryFileProvider files;
    brktest::RecordingRenderer r;
    sprite_files_c()
    {
        // The readers must be registered before any read or load.
        register_effect_readers();
        files.Add("red.png", brktest::MakeSolidPng(4, 4, 255, 0, 0));
        files.Add("blue.png", brktest::MakeSolidPng(4, 4, 0, 0, 255));
        files.Add("mask.png", brktest::MakeSolidPng(4, 4, 128, 128, 128));
        // Only glass.png carries an alpha channel (value 100); the others are plain RGB.
        files.Add("glass.png", brktest::MakeSolidPng(4, 4, 9, 9, 9, 100));
    }
    std::unique_ptr<sprite_c> read(const std::string& text)
    {
        files.Add("s.spr", text);
        // The returned sprite is owned by the unique_ptr; a wrong header gives null.
        return std::unique_ptr<sprite_c>(sprite_c::read("s", CMemoryFile("s.spr"), &r));
    }
    // create_texture lines in call order, showing which image keys reached the renderer.
    std::vector<std::string> created() const { return r.log.lines("create_texture"); }
};

} // namespace

TEST(Sprite, HeaderIsCaseSensitiveCommandsAreNot)
{
    sprite_files_c f;
    // The header must be exactly uppercase SPRITE; a longer word such as SPRITES is also refused,
    // while commands below match in any case.
    EXPECT_EQ(f.read("sprite\nMap red.png\n"), nullptr);
    EXPECT_EQ(f.read("SPRITES\n"), nullptr);
    auto s = f.read("SPRITE\nmap red.png\ndepthtest 1\nTRANSPARENCY 0.25\nAdditive 1\n");
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->get_map(), nullptr);
    // OBJECT_SHOWN is set by the reader; depth test and additive come from the two commands.
    EXPECT_EQ(s->flags, uint32_t(OBJECT_SHOWN | OBJECT_DEPTH_TEST | sprite_c::kAdditive));
    EXPECT_FLOAT_EQ(s->transparency, 0.25f);
    // An unknown command is fatal rather than a null result, and the report's location names the
    // file.
    auto fatal = brktest::CatchFatal([&] { f.read("SPRITE\nMap red.png\nSize 3\n"); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->module(), "Q5K");
    EXPECT_STREQ(fatal->message(), "Unknown command!");
    EXPECT_NE(std::string(fatal->location()).find("s.spr"), std::string::npos);
}

TEST(Sprite, MapRequestsAndReplacement)
{
    sprite_files_c f;
    // The second Map line carries both an opacity and a transparency picture, so the test sees
    // which one the reader keeps.
    auto s = f.read("SPRITE\nMap red.png MIP=0 HQ=1\nMap blue.png OPACITY=mask.png XP=glass.png\n");
    ASSERT_NE(s, nullptr);
    const auto created = f.created();
    ASSERT_EQ(created.size(), 2u);
    EXPECT_NE(created[0].find("red.png"), std::string::npos);
    // Options not given take defaults, so MIP=0 HQ=1 yields a key with Filt=1.
    EXPECT_NE(created[0].find("Mip=0 Filt=1 HQ=1"), std::string::npos);
    // OPACITY wins over TRANSPARENCY, without inversion.
    EXPECT_NE(created[1].find("mask.png"), std::string::npos);
    EXPECT_EQ(created[1].find("glass.png"), std::string::npos);
    // The second map replaced the first: the sprite shows the picture with the alpha merged in.
    ASSERT_NE(s->get_map()->get_texture(), nullptr);
    EXPECT_TRUE(s->get_map()->get_texture()->has_alpha());
}

TEST(Sprite, TransparencyAdditiveAndAlphaChooseTheTransparentPass)
{
    sprite_files_c f;
    struct {
        const char* text;
        bool transparent;
    } cases[] = {
        {"SPRITE\nMap red.png\n", false},
        {"SPRITE\nMap red.png\nAdditive 1\n", true},
        {"SPRITE\nMap red.png\nTransparency 0.1\n", true},
        {"SPRITE\nMap red.png OPACITY=mask.png\n", true},
        {"SPRITE\n", false},
    };
    // In every case the two pass answers are complementary; a sprite with no map at all stays in
    // the opaque pass.
    for (const auto& c : cases) {
        auto s = f.read(c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->is_transparent(), c.transparent) << c.text;
        EXPECT_EQ(s->is_opaque(), !c.transparent) << c.text;
    }
}

TEST(Sprite, FacesTheCameraAndSkipsFullTransparency)
{
    effect_scene_c f;
    f.camera->rotation = CVector3(0.7f, 0.3f, 0.0f); // turned: the square must still face it
    auto* s = new sprite_c("s", &f.r);
    s->scale = CVector3(2, 3, 1);
    f.scene->insert_object(s);
    // Put the sprite straight ahead of the turned camera.
    f.scene->render(0.0f);
    // Five units along the camera's own Z axis, then moved to the camera's world position.
    const CVector3 ahead = f.camera->rotation_matrix.RotateVector(CVector3(0, 0, 5)) + f.camera->world_position;
    s->position = ahead;
    ASSERT_EQ(f.frame(), std::vector<std::string>{"s"});
    const CMatrix34& m = s->view_matrix;
    // In the renderer's view space the square keeps its own axes, scaled by its scale and the projection.
    const float sx = 1.0f / f.camera->projection_scale_x, sy = 1.0f / f.camera->projection_scale_y;
    // Diagonal 2*sx, 3*sy, 1 from the scale (2, 3, 1) divided by the projection scales, with
    // translation (0, 0, 5) in the last three entries.
    const float expected[12] = {2 * sx, 0, 0, 0, 3 * sy, 0, 0, 0, 1, 0, 0, 5};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(m.e[i], expected[i], 1e-4) << i;
    float n, far;
    s->get_depth_range(n, far);
    // A sprite has no depth of its own, so near and far both equal its distance of 5.
    EXPECT_NEAR(n, 5.0f, 1e-4);
    EXPECT_NEAR(far, 5.0f, 1e-4);

    // Full transparency removes the sprite from the frame.
    s->transparency = 1.0f;
    EXPECT_TRUE(f.frame().empty());
    s->transparency = 0.0f;
    s->position = ahead * -1.0f; // behind the camera
    EXPECT_TRUE(f.frame().empty());
}

TEST(Sprite, OriginSitsAtTheParentsOriginWhateverItsScaleOrTurn)
{
    null_object_c parent("p");
    parent.position = CVector3(5, 6, 7);
    parent.scale = CVector3(3, 3, 3);
    parent.rotation = CVector3(1.0f, 0.5f, 0.2f);
    parent.update_transform(nullptr);
    sprite_c s("s", nullptr);
    // The parent is scaled by 3 and turned, yet a sprite at local origin lands exactly on the
    // parent's position.
    s.update_transform(&parent);
    EXPECT_EQ(s.world_position, CVector3(5, 6, 7));
    s.position = CVector3(1, 0, 0);
    s.update_transform(&parent);
    // A non-zero local position does go through the parent's full matrix, scale and rotation
    // included.
    EXPECT_EQ(s.world_position, parent.world_matrix.TransformPoint(CVector3(1, 0, 0)));
    // A target adds its world position.
    null_object_c target("t");
    target.world_position = CVector3(0, 10, 0);
    s.set_target(&target);
    s.update_transform(&parent);
    // The target's world position is added after the parent transform.
    EXPECT_EQ(s.world_position, parent.world_matrix.TransformPoint(CVector3(1, 0, 0)) + CVector3(0, 10, 0));
}

TEST(Sprite, DrawsThroughTheRendererAndDescribes)
{
    effect_scene_c f;
    auto* s = new sprite_c("glow", &f.r);
    s->flags |= sprite_c::kAdditive | OBJECT_DEPTH_TEST;
    s->transparency = 0.5f;
    // Without this label the draw_sprite line could not name the sprite glow.
    f.r.log.set_label(s, "glow");
    s->position = CVector3(0, 0, 0);
    f.scene->insert_object(s);
    f.frame();
    const auto lines = f.r.log.lines("draw_sprite");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "draw_sprite(glow, 0, 0)");
    // Kind 4 counts the one sprite; kind 3 counts none.
    EXPECT_EQ(s->get_primitive_count(4), 1);
    EXPECT_EQ(s->get_primitive_count(3), 0);
    std::ostringstream os;
    s->describe(os);
    // rfind at position 0 tests that the description starts with this text.
    EXPECT_EQ(os.str().rfind("SPRITE \"glow\" (", 0), 0u);
    EXPECT_NE(os.str().find("Depth Test\nAdditive\n"), std::string::npos);
    EXPECT_NE(os.str().find("Transparency: 0.5\n"), std::string::npos);
    // A clone has its own map copy and the same fields.
    std::unique_ptr<geom_object_c> c(s->clone());
    EXPECT_FLOAT_EQ(static_cast<sprite_c*>(c.get())->transparency, 0.5f);
}

// A scene file of effects alone has no extent; loaded as an object it is drawn as its effects are, each
// testing its own view.
TEST(Sprite, ASceneOfEffectsAloneIsDrawnAsAnObject)
{
    effect_scene_c f;
    CMemoryFileProvider files;
    // Registration lets load_object read both .spr and .scene files.
    register_effect_readers();
    files.Add("red.png", brktest::MakeSolidPng(4, 4, 255, 0, 0));
    files.Add("glow.spr", "SPRITE\nMap red.png\n");
    files.Add("glows.scene", "SCENE\nLoadObject Glow glow.spr\n");
    // nest.scene holds glows.scene, which holds the sprite, giving two levels of scene around one
    // sprite.
    files.Add("nest.scene", "SCENE\nLoadObject Glows glows.scene\n");
    const struct {
        const char* file;
        float z;
        std::size_t draws;
    } cases[] = {
        {"glow.spr", 0.0f, 1},
        {"glows.scene", 0.0f, 1},
        {"nest.scene", 0.0f, 1},
        {"glows.scene", -20.0f, 0}, // behind the camera: the sprite's own test leaves it out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at z " + std::to_string(c.z));
        // Each case loads a fresh shape and removes it again, so cases do not share objects.
        geom_object_c* shape = f.scene->load_object("Shape", c.file);
        ASSERT_NE(shape, nullptr);
        shape->position = CVector3(0.0f, 0.0f, c.z);
        f.frame();
        EXPECT_EQ(f.r.log.lines("draw_sprite").size(), c.draws);
        f.scene->remove_object(shape);
    }
}

// The reader is chosen by the first line of the file, not by its extension, as the .txt names
// show.
TEST(Sprite, LoadFileFindsEveryEffectKind)
{
    sprite_files_c f;
    f.files.Add("a.spr", "SPRITE\n");
    f.files.Add("b.txt", "ANIMSPRITE\n");
    f.files.Add("c.txt", "FLARE\nMapSize 8\n");
    f.files.Add("d.txt", "EMITTER\n");
    f.files.Add("e.txt", "TRAIL\n");
    std::ostringstream kinds;
    for (const char* name : {"a.spr", "b.txt", "c.txt", "d.txt", "e.txt"}) {
        std::unique_ptr<geom_object_c> o(geom_object_c::load("x", name, &f.r));
        ASSERT_NE(o, nullptr) << name;
        std::ostringstream os;
        o->describe(os);
        // The text before the first space-quote is the kind name the description opens with.
        kinds << os.str().substr(0, os.str().find(" \"")) << ";";
    }
    EXPECT_EQ(kinds.str(), "SPRITE;ANIMATED SPRITE;FLARE;PARTICLE EMITTER;TRAIL;");
}
