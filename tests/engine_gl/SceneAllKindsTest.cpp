// A scene that holds every kind of drawable of the effects family, rendered through the OpenGL
// renderer at two times: a lit mesh built in code, sprites, a lens flare, an animated sprite, a trail
// whose segments are sprites, and an explosion of sprite particles. A few sample pixels are checked
// (the picture for a person to look at is the showcase scene's, ShowcaseSceneTest.cpp).
#include <GL/gl.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/animsprite/AnimSprite.h"
#include "engine/emitter/Emitter.h"
#include "engine/flare_object/Flare.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshElement.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDrawing.h"
#include "engine/sprite/EffectReaders.h"
#include "engine/sprite/Sprite.h"
#include "engine/trail/Trail.h"
#include "tests/engine/SpriteTestImages.h"
#include "tests/engine_gl/GlTestSupport.h"
#include "tests/support/TestSupport.h"

namespace brktest {
namespace {

constexpr int kAllKindsWidth = 320;
constexpr int kAllKindsHeight = 240;

// A lit red square of two triangles, flat shaded, x in [x0, x0 + 2], y in [y0, y0 + 2], z = 0.
mesh_c* make_lit_square(renderer_c* r, float x0, float y0)
{
    auto* mesh = new mesh_c("square", r);
    float* p = mesh->alloc_points(4);
    const float corners[4][3] = {{x0, y0, 0}, {x0, y0 + 2, 0}, {x0 + 2, y0, 0}, {x0 + 2, y0 + 2, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            p[3 * i + k] = corners[i][k];
    auto* e = new mesh_c::triangle_mesh_c("paint", r);
    e->material.color[0] = 1.0f;
    e->material.diffusion = 1.0f;
    mesh_vertex_c* v = e->alloc_vertices(6);
    mesh_triangle_c* t = e->alloc_triangles(2);
    const int corner_of[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        v[i].point = p + 3 * corner_of[i];
        t[i / 3].corners[i % 3] = &v[i];
    }
    e->compute_vertex_normals();
    mesh->add_element(e);
    return mesh;
}

class SceneAllKinds : public GlRendererTest {
protected:
    void SetUp() override
    {
        open_screen("all kinds", kAllKindsWidth, kAllKindsHeight);
        register_effect_readers();
        files.Add("blue.png", MakeSolidPng(8, 8, 40, 80, 255));
        files.Add("green.png", MakeSolidPng(8, 8, 0, 255, 0));
        files.Add("cyan.png", MakeSolidPng(8, 8, 0, 255, 255));
        files.Add("yellow.png", MakeSolidPng(8, 8, 255, 255, 0));
        files.Add("magenta.png", MakeSolidPng(8, 8, 255, 0, 255));
        files.Add("blue.spr", "SPRITE\nMap blue.png\n");
        files.Add("spark.spr", "SPRITE\nMap yellow.png\n");
        files.Add("smoke.spr", "SPRITE\nMap magenta.png\n");
        files.Add("flicker.anim", "ANIMSPRITE\nMap green.png\nMap cyan.png\nFramesPerSecond 1\n");
        files.Add("sun.flare", "FLARE\nColor {1 1 0.8}\nGlow SIZE=1 POWER=2\nDot SIZE=0.3\nNominalDistance 0.2\n");
        files.Add("sparks.emit", "EMITTER\nExplosion\nParticles 5\nParticleObject spark.spr\n"
                                 "Velocity MIN=0 MAX=0\nLifetime MIN=10 MAX=10\nGravity 0\n");
        files.Add("smoke.trail", "TRAIL\nSegmentObject smoke.spr\nSegments 8\nLifetime 5\nMeasure 0.5\n");
    }
    void TearDown() override
    {
        scene.reset();
        close();
    }

    // A scene named `name` seen by a camera at z = -10 looking along +z.
    void make_scene(const char* name)
    {
        scene = std::make_unique<scene_c>(name, renderer.get());
        camera = new camera_c("eye");
        camera->position = CVector3(0, 0, -10);
        scene->add_camera(camera);
    }
    // The same, lit by a white lamp at the camera.
    void make_lit_scene(const char* name)
    {
        make_scene(name);
        auto* light = new light_c("lamp");
        light->kind |= light_c::POINT;
        light->color[0] = light->color[1] = light->color[2] = 1.0f;
        light->position = CVector3(0, 0, -10);
        scene->add_light(light);
    }
    // Loads an object file and places it.
    geom_object_c* add(const char* name, const char* file, const CVector3& at, float scale = 1.0f)
    {
        geom_object_c* o = geom_object_c::load(name, file, renderer.get());
        o->position = at;
        vector3_set(o->scale, scale);
        scene->insert_object(o);
        return o;
    }
    // A sprite as a test places it: its file, place (x, y at depth 0), size and transparency, and
    // whether it draws additively.
    struct placed_sprite_t {
        const char* file;
        float x, y, scale, transparency;
        bool additive = false;
    };
    // Loads and places the sprites, named `prefix` and their index, in their order.
    std::vector<sprite_c*> place_sprites(std::initializer_list<placed_sprite_t> placed, const char* prefix)
    {
        std::vector<sprite_c*> sprites;
        for (const placed_sprite_t& p : placed) {
            auto* sprite = static_cast<sprite_c*>(
                add((prefix + std::to_string(sprites.size())).c_str(), p.file, CVector3(p.x, p.y, 0), p.scale));
            sprite->transparency = p.transparency;
            if (p.additive)
                sprite->flags |= sprite_c::kAdditive;
            sprites.push_back(sprite);
        }
        return sprites;
    }
    // The pixel of a world point at depth 10 in front of the camera (x right, y up).
    rgba_t at(float x, float y)
    {
        const float half_w = 10.0f * camera->projection_scale_x;
        const float half_h = 10.0f * camera->projection_scale_y;
        const int px = static_cast<int>(kAllKindsWidth * 0.5f * (1.0f + x / half_w));
        const int py = static_cast<int>(kAllKindsHeight * 0.5f * (1.0f + y / half_h));
        return read_pixel(px, py);
    }

    CMemoryFileProvider files;
    std::unique_ptr<scene_c> scene;
    camera_c* camera = nullptr;
};

TEST_F(SceneAllKinds, RendersEveryKindAtTwoTimes)
{
    make_lit_scene("all");

    mesh_c* square = make_lit_square(renderer.get(), -4.0f, 0.5f);
    scene->insert_object(square);
    add("blue", "blue.spr", CVector3(3, 1.5f, 0), 0.8f);
    add("flicker", "flicker.anim", CVector3(0, 1.5f, 0), 0.8f);
    auto* sparks = static_cast<emitter_c*>(add("sparks", "sparks.emit", CVector3(-2.5f, -2, 0)));
    for (uint32_t i = 0; i < sparks->get_particle_count(); ++i)
        sparks->get_particles()[i].object->scale = CVector3(0.4f, 0.4f, 1);
    auto* trail = static_cast<trail_c*>(add("smoke", "smoke.trail", CVector3(-1, -2.5f, 0)));
    for (uint32_t i = 0; i < trail->get_segment_count(); ++i)
        trail->get_segments()[i].object->scale = CVector3(0.3f, 0.3f, 1);
    add("sun", "sun.flare", CVector3(2, -1, 5));

    // Time 0.
    scene->render(0.0f);
    {
        SCOPED_TRACE("time 0");
        const rgba_t red = at(-3.0f, 1.5f);
        EXPECT_GT(red.r, 150);
        EXPECT_LT(red.g, 40);
        EXPECT_LT(red.b, 40);
        EXPECT_RGB_NEAR(at(3.0f, 1.5f), 40, 80, 255, 12);                     // sprite
        EXPECT_RGB_NEAR(at(0.0f, 1.5f), 0, 255, 0, 12);                       // animated sprite, first frame
        EXPECT_RGB_NEAR(at(-2.5f, -2.0f), 255, 255, 0, 12);                   // particles at the emitter
        EXPECT_RGB_NEAR(at(2.0f, -2.5f), 0, 0, 0, 12);                        // the trail has not reached here yet
        EXPECT_RGB_NEAR(at(0.0f, -1.0f), 0, 0, 0, 12);                        // background
        const rgba_t flare = at(2.0f * 10.0f / 15.0f, -1.0f * 10.0f / 15.0f); // its centre on the screen
        EXPECT_GT(flare.r + flare.g + flare.b, 300);
    }

    // Time 1: the animated sprite shows its second frame; the trail has moved right and left a
    // segment behind, stretched to where it stands now.
    trail->position = CVector3(2, -2.5f, 0);
    scene->render(1.0f);
    {
        SCOPED_TRACE("time 1");
        EXPECT_RGB_NEAR(at(0.0f, 1.5f), 0, 255, 255, 12);
        EXPECT_RGB_NEAR(at(2.0f, -2.5f), 255, 0, 255, 12);
        EXPECT_RGB_NEAR(at(-2.5f, -2.0f), 255, 255, 0, 12);
        EXPECT_GT(at(-3.0f, 1.5f).r, 150);
    }
}

// Sprites that draw with one state are drawn together: each still keeps its own place, size and
// transparency, a sprite of another texture or another transparency between them is drawn in its
// turn, and the renderer's next operations find no drawing left open.
TEST_F(SceneAllKinds, SpritesDrawnTogetherKeepTheirOwnPlaceSizeAndTransparency)
{
    make_scene("sprites");
    const std::vector<sprite_c*> row = place_sprites(
        {
            {"blue.spr", -3.0f, 0.0f, 0.6f, 0.0f},
            {"blue.spr", -1.5f, 0.0f, 0.25f, 0.0f},
            {"spark.spr", 0.0f, 0.0f, 0.6f, 0.0f},
            {"blue.spr", 1.5f, 0.0f, 0.6f, 0.5f},
            {"blue.spr", 3.0f, 0.0f, 0.6f, 0.0f},
            {"blue.spr", -3.0f, -1.8f, 0.6f, 0.0f},
            {"blue.spr", -1.5f, -1.8f, 0.6f, 0.0f},
            {"blue.spr", 0.0f, -1.8f, 0.6f, 0.0f},
            {"blue.spr", 3.0f, -1.8f, 0.6f, 0.75f},
        },
        "s");
    sprite_c* sprite = row.back();
    // A long flat one: its width and height each go to their own axis.
    auto* flat = static_cast<sprite_c*>(add("flat", "blue.spr", CVector3(1.5f, -1.8f, 0)));
    flat->scale = CVector3(0.7f, 0.1f, 1.0f);
    scene->render(0.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_RGB_NEAR(at(-3.0f, 0.0f), 40, 80, 255, 12);
    EXPECT_RGB_NEAR(at(-3.0f + 0.45f, 0.0f), 40, 80, 255, 12); // the large one reaches here
    EXPECT_RGB_NEAR(at(-1.5f, 0.0f), 40, 80, 255, 12);
    EXPECT_RGB_NEAR(at(-1.5f + 0.45f, 0.0f), 0, 0, 0, 12); // the small one does not
    EXPECT_RGB_NEAR(at(0.0f, 0.0f), 255, 255, 0, 12);
    EXPECT_RGB_NEAR(at(1.5f, 0.0f), 20, 40, 128, 12); // half transparent over the black background
    EXPECT_RGB_NEAR(at(3.0f, 0.0f), 40, 80, 255, 12);
    for (float x : {-3.0f, -1.5f, 0.0f}) {
        SCOPED_TRACE(x);
        EXPECT_RGB_NEAR(at(x, -1.8f), 40, 80, 255, 12);
    }
    for (float x : {-2.25f, -0.75f, 0.75f, 2.25f}) { // between the sprites of the first row
        SCOPED_TRACE(x);
        EXPECT_RGB_NEAR(at(x, 0.0f), 0, 0, 0, 12);
    }
    {
        SCOPED_TRACE("flat");
        EXPECT_RGB_NEAR(at(1.5f + 0.5f, -1.8f), 40, 80, 255, 12);
        EXPECT_RGB_NEAR(at(1.5f - 0.5f, -1.8f), 40, 80, 255, 12);
        EXPECT_RGB_NEAR(at(1.5f, -1.8f + 0.3f), 0, 0, 0, 12);
        EXPECT_RGB_NEAR(at(1.5f, -1.8f - 0.3f), 0, 0, 0, 12);
    }
    EXPECT_RGB_NEAR(at(3.0f, -1.8f), 10, 20, 64, 12); // three quarters transparent

    // A sprite drawn on its own, then a picture over the screen: the sprite is finished first.
    renderer->draw_sprite(sprite, 0.0f, false);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    renderer->multiply_screen(white);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_RGB_NEAR(at(3.0f, 0.0f), 40, 80, 255, 12);
}

// Additive sprites of several states alternating (two sides' glows far and near) are drawn a batch per
// state while nothing else comes between: the picture is the one of drawing them one by one in their
// order, overlapping and saturating where they pile up. A translucent sprite among them (it blends over
// what lies below) ends the run: those before it lie under it, those after it over it.
TEST_F(SceneAllKinds, AdditiveSpritesOfSeveralStatesGiveThePictureOfDrawingThemInTurn)
{
    make_scene("glows");
    files.Add("magenta.spr", "SPRITE\nMap magenta.png\n");
    const std::vector<sprite_c*> sprites = place_sprites(
        {
            {"blue.spr", -1.0f, 0.0f, 1.2f, 0.0f, true},
            {"spark.spr", -0.5f, 0.2f, 1.2f, 0.3f, true},
            {"blue.spr", 0.0f, 0.0f, 1.2f, 0.5f, true},
            {"magenta.spr", 0.5f, -0.2f, 1.2f, 0.0f, true},
            {"spark.spr", 1.0f, 0.0f, 1.2f, 0.0f, true},
            {"smoke.spr", 0.0f, 0.0f, 1.5f, 0.5f, false},
            {"blue.spr", 0.3f, 0.4f, 1.0f, 0.0f, true},
            {"spark.spr", -0.3f, -0.4f, 1.0f, 0.6f, true},
            {"magenta.spr", 0.6f, 0.6f, 1.0f, 0.0f, true},
            {"blue.spr", -0.6f, -0.6f, 1.0f, 0.0f, true},
        },
        "g");
    scene->render(0.0f); // places every sprite (its view matrix)

    auto picture = [&](bool one_by_one) {
        clear_to(0.1f, 0.2f, 0.3f);
        begin();
        for (sprite_c* sprite : sprites) {
            renderer->draw_sprite(sprite, 0.0f, false);
            if (one_by_one)
                renderer->end_sprite_batch();
        }
        renderer->end_scene();
        std::vector<uint8_t> pixels(static_cast<std::size_t>(kAllKindsWidth) * kAllKindsHeight * 4);
        glReadPixels(0, 0, kAllKindsWidth, kAllKindsHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const std::vector<uint8_t> in_turn = picture(true);
    const std::vector<uint8_t> batched = picture(false);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(in_turn == batched);
    // The glows do show, added up: where blue and yellow overlap, all three channels climb.
    EXPECT_GT(at(-0.75f, 0.1f).r, 200);
    EXPECT_GT(at(-0.75f, 0.1f).b, 200);
}

// A frame not drawn (a run that reads no picture skips most frames) leaves the picture as it was: the
// scene's objects, sprites, shapes and the screen's tints all draw nothing. The frame drawn after it is
// whole: its objects are lit and drawn where they stand then.
TEST_F(SceneAllKinds, AFrameNotDrawnLeavesThePictureAndTheNextDrawnFrameIsWhole)
{
    struct drawing_back_on_t {
        ~drawing_back_on_t() { set_scenes_drawing(true); }
    } back_on;
    make_lit_scene("undrawn");
    scene->flags |= SCENE_CLEAR_COLOR | SCENE_CLEAR_DEPTH;
    mesh_c* square = make_lit_square(renderer.get(), -4.0f, 0.5f);
    square->flags |= OBJECT_SHADING;
    scene->insert_object(square);
    auto* sprite = static_cast<sprite_c*>(add("blue", "blue.spr", CVector3(3, 1.5f, 0), 0.8f));

    scene->render(0.0f);
    EXPECT_GT(at(-3.0f, 1.5f).r, 150);
    EXPECT_RGB_NEAR(at(3.0f, 1.5f), 40, 80, 255, 12);

    // Moved, then a frame not drawn, with drawing of every other kind beside it.
    square->position = CVector3(4.0f, -3.0f, 0.0f);
    sprite->position = CVector3(-3.0f, -2.0f, 0.0f);
    set_scenes_drawing(false);
    scene->render(1.0f);
    renderer->draw_sprite(sprite, 0.0f, false);
    const float dark[3] = {0.1f, 0.1f, 0.1f};
    renderer->multiply_screen(dark);
    renderer->blend_screen(dark, 1.0f);
    const float white[3] = {1.0f, 1.0f, 1.0f};
    box_c box;
    box.set(CVector3(-0.5f, -0.5f, 0.5f), CVector3(0.5f, 0.5f, 0.5f));
    box.transform(CMatrix34());
    renderer->draw_box(box, white, CMatrix34());
    renderer->swap_buffers();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    {
        SCOPED_TRACE("not drawn");
        EXPECT_GT(at(-3.0f, 1.5f).r, 150);
        EXPECT_RGB_NEAR(at(3.0f, 1.5f), 40, 80, 255, 12);
        EXPECT_RGB_NEAR(at(1.0f, -1.5f), 0, 0, 0, 12);
        EXPECT_RGB_NEAR(at(-3.0f, -2.0f), 0, 0, 0, 12);
    }

    set_scenes_drawing(true);
    scene->render(2.0f);
    {
        SCOPED_TRACE("drawn again");
        EXPECT_RGB_NEAR(at(-3.0f, 1.5f), 0, 0, 0, 12);
        EXPECT_RGB_NEAR(at(3.0f, 1.5f), 0, 0, 0, 12);
        const rgba_t red = at(1.0f, -1.5f);
        EXPECT_GT(red.r, 150);
        EXPECT_LT(red.g, 40);
        EXPECT_RGB_NEAR(at(-3.0f, -2.0f), 40, 80, 255, 12);
    }
}

} // namespace
} // namespace brktest
