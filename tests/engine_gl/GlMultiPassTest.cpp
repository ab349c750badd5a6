#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/maps/Map.h"
#include "engine/material/Material.h"
#include "engine/scene/Light.h"
#include "engine/texture/TextureDesc.h"
#include "image/Image.h"
#include "tests/engine_gl/GlTestSupport.h"

namespace brktest {
namespace {

// A square map of one colour, made through the renderer's cache.
map_c* flat_map(renderer_c& r, const char* name, uint32_t colour)
{
    image_c image(8, 8, IMAGE_FORMAT_RGB);
    image.fill(colour);
    return new still_map_c(&r, texture_desc_c(name, &image, false, false, true, false));
}

// A grey ramp from black at the left edge to white at the right (16 texels, 17 apart), filtered, so
// that the map coordinate u shows in the colour: gradient_at(u) is what it gives at u.
constexpr int kRampTexels = 16;
map_c* ramp_map(renderer_c& r, const char* name)
{
    image_c image(kRampTexels, 4, IMAGE_FORMAT_RGB);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < kRampTexels; ++x)
            for (int c = 0; c < 3; ++c)
                image.row(y)[x * 3 + c] = static_cast<uint8_t>(x * 17);
    return new still_map_c(&r, texture_desc_c(name, &image, false, true, true, true));
}
float gradient_at(float u)
{
    const float texel = std::clamp(u * kRampTexels - 0.5f, 0.0f, static_cast<float>(kRampTexels - 1));
    return texel * 17.0f / 255.0f;
}

class GlMultiPassTest : public GlRendererTest {
protected:
    rgba_t draw(material_c& material, gl_test_object_c& object, light_c** lights, int light_count,
                map_c* scene_reflection = nullptr, float scene_seam = 0.0f, bool world = false)
    {
        clear_to(0.0f, 0.0f, 0.0f);
        renderer->begin_scene(lights, light_count, 1.0f, 100.0f, true, true, false, true, nullptr, scene_reflection,
                              scene_seam, world);
        big_triangle_t tri(10.0f);
        tri.set_lit_colour(lit[0], lit[1], lit[2]);
        renderer->begin_object(&object);
        renderer->draw_triangles(tri.list, 1, &material);
        renderer->end_object();
        renderer->end_scene();
        return read_pixel(32, 32);
    }
    float lit[3] = {0.2f, 0.0f, 0.0f}; // the colour the engine lit the triangle with
    void without(uint32_t extensions)
    {
        renderer->restrict_driver(renderer->get_state().get_extensions() & ~extensions,
                                  renderer->get_state().get_unit_count(), 0);
    }
};

// Each specular light adds its highlight through the specular map on top of the surface colour,
// whether the first light is folded into the colour pass or drawn as a pass of its own. The highlight
// is the light's colour times the material's specularity (and its colour, with colour highlights), so
// a surface without specularity takes none. The lights face the view: the map is read at its middle.
TEST_F(GlMultiPassTest, SpecularPassesFollowTheMaterial)
{
    light_c a("a"), b("b");
    for (light_c* l : {&a, &b}) {
        l->kind = light_c::DISTANT | light_c::AFFECTS_SPECULAR;
        l->effective_color[0] = l->effective_color[1] = l->effective_color[2] = 0.25f;
    }
    light_c* lights[2] = {&a, &b};
    material_c material;
    material.color[0] = 0.2f;
    material.luminosity = 1.0f;
    material.set_specular_map(ramp_map(*renderer, "ramp"));
    gl_test_object_c object;
    const float middle = gradient_at(0.5f);

    struct Case {
        const char* name;
        float specularity;
        uint32_t flags;
        uint32_t missing; // extensions taken away
        float r, g, b;    // 0..1
    } cases[] = {
        {"9, 8: colour as secondary", 1.0f, 0, 0, 0.2f + 0.5f * middle, 0.5f * middle, 0.5f * middle},
        {"9 split, 8", 1.0f, material_c::VERTEX_COLOR, 0, 0.2f + 0.5f * middle, 0.5f * middle, 0.5f * middle},
        {"1, 8, 8", 1.0f, 0, GL_X_SECONDARY_COLOR, 0.2f + 0.5f * middle, 0.5f * middle, 0.5f * middle},
        {"half specularity", 0.5f, 0, 0, 0.2f + 0.25f * middle, 0.25f * middle, 0.25f * middle},
        {"half, 1, 8, 8", 0.5f, 0, GL_X_SECONDARY_COLOR, 0.2f + 0.25f * middle, 0.25f * middle, 0.25f * middle},
        {"colour highlights", 1.0f, material_c::COLOR_HIGHLIGHTS, 0, 0.2f + 0.5f * middle * 0.2f, 0.0f, 0.0f},
        {"no specularity", 0.0f, 0, 0, 0.2f, 0.0f, 0.0f},
        {"no specularity, 1", 0.0f, 0, GL_X_SECONDARY_COLOR, 0.2f, 0.0f, 0.0f},
    };
    const uint32_t all = renderer->get_state().get_extensions();
    const int units = renderer->get_state().get_unit_count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->restrict_driver(all & ~c.missing, units, 0);
        material.specularity = c.specularity;
        material.flags = c.flags;
        EXPECT_RGB_NEAR(draw(material, object, lights, 2), c.r * 255, c.g * 255, c.b * 255, 4);
    }
    // An unlit object takes no highlights.
    renderer->restrict_driver(all, units, 0);
    material.specularity = 1.0f;
    material.flags = 0;
    object.flags &= ~0x8u;
    material.color[0] = 0.5f;
    EXPECT_RGB_NEAR(draw(material, object, lights, 2), 128, 0, 0, 3);
    material.set_specular_map(nullptr);
}

// A textured surface with a specular light: folded into the texture pass on the second unit with
// combine4, or a pass of its own without it; either way scaled by the specularity.
TEST_F(GlMultiPassTest, TexturedSpecularLight)
{
    light_c a("a");
    a.kind = light_c::DISTANT | light_c::AFFECTS_SPECULAR;
    a.effective_color[0] = a.effective_color[1] = a.effective_color[2] = 0.5f;
    light_c* lights[1] = {&a};
    material_c material;
    material.set_color_map(flat_map(*renderer, "green", 0x008000));
    material.set_specular_map(ramp_map(*renderer, "ramp"));
    material.luminosity = 1.0f;
    material.diffusion = 1.0f;
    lit[0] = lit[1] = lit[2] = 1.0f; // lit white: the colour map shows as it is
    gl_test_object_c object;
    const float middle = gradient_at(0.5f);
    for (float specularity : {1.0f, 0.25f, 0.0f}) {
        SCOPED_TRACE(specularity);
        material.specularity = specularity;
        const float add = 0.5f * specularity * middle * 255.0f;
        renderer->restrict_driver(renderer->get_state().get_extensions() | GL_X_TEXTURE_ENV_COMBINE4,
                                  renderer->get_state().get_unit_count(), 0);
        EXPECT_RGB_NEAR(draw(material, object, lights, 1), add, 128 + add, add, 4); // 10
        without(GL_X_TEXTURE_ENV_COMBINE4);
        EXPECT_RGB_NEAR(draw(material, object, lights, 1), add, 128 + add, add, 4); // 2, 8
    }
    material.set_color_map(nullptr);
    material.set_specular_map(nullptr);
}

// A reflection adds the reflection map times the reflectivity to the colour map, folded into one pass
// or drawn as a second one. The map is read where the object's reflection matrix puts the normal: the
// seam angle turns the map about the vertical (the ramp shows it), the material's own angle with its
// own map and the scene's with the scene's map; in world coordinates the object's world rotation
// turns the normal, in view coordinates its normal matrix does.
TEST_F(GlMultiPassTest, ReflectionFollowsTheSeamAngleAndCoordinates)
{
    constexpr float kDegree = 0.017453292519943295f;
    material_c material;
    material.set_color_map(flat_map(*renderer, "green", 0x004000));
    gl_test_object_c object;
    object.flags &= ~0x8u; // unlit
    object.rotation_matrix = CMatrix3::RotationY(30.0f * kDegree);
    std::unique_ptr<map_c> scene_map(ramp_map(*renderer, "scene ramp"));
    // A normal facing the view, (0, 0, -1), turned about Y by the angle a lands at u = 0.5 - 0.5 sin a.
    auto u_of = [](float degrees) { return 0.5f - 0.5f * std::sin(degrees * kDegree); };

    struct Case {
        const char* name;
        bool own_map;
        float material_seam, scene_seam; // degrees
        bool world;
        float reflectivity;
        uint32_t missing;
        float u;
    } cases[] = {
        {"own map, seam 0", true, 0, 0, false, 1.0f, 0, u_of(0)},
        {"own map, seam 60", true, 60, 0, false, 1.0f, 0, u_of(60)},
        {"own map, seam -60", true, -60, 0, false, 1.0f, 0, u_of(-60)},
        {"own map, seam 60, combine4", true, 60, 0, false, 0.5f, 0, u_of(60)},
        {"own map, seam -60, two passes", true, -60, 0, false, 0.5f, GL_X_TEXTURE_ENV_ADD | GL_X_TEXTURE_ENV_COMBINE4,
         u_of(-60)},
        {"own map ignores the scene's angle", true, 0, 60, false, 1.0f, 0, u_of(0)},
        {"scene map, scene seam 60", false, -60, 60, false, 1.0f, 0, u_of(60)},
        {"scene map, world coordinates", false, 0, 30, true, 1.0f, 0, u_of(60)},
        {"own map, world coordinates", true, 0, 0, true, 1.0f, 0, u_of(30)},
    };
    const uint32_t all = renderer->get_state().get_extensions();
    const int units = renderer->get_state().get_unit_count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->restrict_driver(all & ~c.missing, units, 0);
        material.set_reflection_map(c.own_map ? ramp_map(*renderer, "own ramp") : nullptr);
        material.reflection_seam_angle = c.material_seam * kDegree;
        material.reflectivity = c.reflectivity;
        const float add = c.reflectivity * gradient_at(c.u) * 255.0f;
        const rgba_t pixel =
            draw(material, object, nullptr, 0, c.own_map ? nullptr : scene_map.get(), c.scene_seam * kDegree, c.world);
        EXPECT_RGB_NEAR(pixel, add, std::min(64.0f + add, 255.0f), add, 4);
    }
    // No reflectivity: the colour map alone.
    renderer->restrict_driver(all, units, 0);
    material.reflectivity = 0.0f;
    EXPECT_RGB_NEAR(draw(material, object, nullptr, 0), 0, 64, 0, 3);
    material.set_color_map(nullptr);
    material.set_reflection_map(nullptr);
}

} // namespace
} // namespace brktest
