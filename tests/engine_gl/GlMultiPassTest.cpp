#include <GL/gl.h>

#include <memory>

#include "engine/maps/Map.h"
#include "engine/material/Material.h"
#include "engine/scene/Light.h"
#include "engine/texture/TextureDesc.h"
#include "import/image/Image.h"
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

class GlMultiPassTest : public GlRendererTest {
protected:
    rgba_t draw(material_c& material, gl_test_object_c& object, light_c** lights, int light_count)
    {
        clear_to(0.0f, 0.0f, 0.0f);
        renderer->begin_scene(lights, light_count, 1.0f, 100.0f, true, true, false, true, nullptr, nullptr, 0.0f,
                              false);
        big_triangle_t tri(10.0f);
        tri.set_lit_colour(0.2f, 0.0f, 0.0f);
        renderer->begin_object(&object);
        renderer->draw_triangles(tri.list, 1, &material);
        renderer->end_object();
        renderer->end_scene();
        return read_pixel(32, 32);
    }
    void without(uint32_t extensions)
    {
        renderer->restrict_driver(renderer->get_state().get_extensions() & ~extensions,
                                  renderer->get_state().get_unit_count(), 0);
    }
};

// Each specular light adds its colour through the specular map on top of the surface colour, whether
// the first light is folded into the colour pass or drawn as a pass of its own.
TEST_F(GlMultiPassTest, SpecularLightsAddTheirPasses)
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
    material.set_specular_map(flat_map(*renderer, "white", 0xFFFFFF));
    gl_test_object_c object;

    EXPECT_RGB_NEAR(draw(material, object, lights, 2), 179, 128, 128, 4); // 9, 8: colour as secondary
    material.flags = material_c::VERTEX_COLOR;
    EXPECT_RGB_NEAR(draw(material, object, lights, 2), 179, 128, 128, 4); // 9 split, 8
    without(GL_X_SECONDARY_COLOR);
    EXPECT_RGB_NEAR(draw(material, object, lights, 2), 179, 128, 128, 4); // 1, 8, 8
    material.flags = 0;
    EXPECT_RGB_NEAR(draw(material, object, lights, 2), 179, 128, 128, 4);
    // An unlit object takes no highlights.
    object.flags &= ~0x8u;
    material.color[0] = 0.5f;
    EXPECT_RGB_NEAR(draw(material, object, lights, 2), 128, 0, 0, 3);
    material.set_specular_map(nullptr);
}

// A textured surface with a specular light: folded into the texture pass on the second unit with
// combine4, or a pass of its own without it.
TEST_F(GlMultiPassTest, TexturedSpecularLight)
{
    light_c a("a");
    a.kind = light_c::DISTANT | light_c::AFFECTS_SPECULAR;
    a.effective_color[0] = a.effective_color[1] = a.effective_color[2] = 0.25f;
    light_c* lights[1] = {&a};
    material_c material;
    material.set_color_map(flat_map(*renderer, "green", 0x008000));
    material.set_specular_map(flat_map(*renderer, "white", 0xFFFFFF));
    material.luminosity = 1.0f;
    gl_test_object_c object;
    EXPECT_RGB_NEAR(draw(material, object, lights, 1), 64, 192, 64, 4); // 10
    without(GL_X_TEXTURE_ENV_COMBINE4);
    EXPECT_RGB_NEAR(draw(material, object, lights, 1), 64, 192, 64, 4); // 2, 8
    material.set_color_map(nullptr);
    material.set_specular_map(nullptr);
}

// A reflection adds the reflection map times the reflectivity to the colour map, folded into one pass
// or drawn as a second one.
TEST_F(GlMultiPassTest, ReflectionAddsToTheColourMap)
{
    material_c material;
    material.set_color_map(flat_map(*renderer, "green", 0x008000));
    material.set_reflection_map(flat_map(*renderer, "grey", 0x404040));
    material.reflectivity = 1.0f;
    gl_test_object_c object;
    object.flags &= ~0x8u;                                               // unlit
    EXPECT_RGB_NEAR(draw(material, object, nullptr, 0), 64, 192, 64, 4); // 18 with add
    material.reflectivity = 0.5f;
    EXPECT_RGB_NEAR(draw(material, object, nullptr, 0), 32, 160, 32, 4); // 18 with combine4
    without(GL_X_TEXTURE_ENV_ADD | GL_X_TEXTURE_ENV_COMBINE4);
    EXPECT_RGB_NEAR(draw(material, object, nullptr, 0), 32, 160, 32, 4); // 2, 16
    material.reflectivity = 1.0f;
    EXPECT_RGB_NEAR(draw(material, object, nullptr, 0), 64, 192, 64, 4);
    // No reflectivity: the colour map alone.
    material.reflectivity = 0.0f;
    EXPECT_RGB_NEAR(draw(material, object, nullptr, 0), 0, 128, 0, 3);
    material.set_color_map(nullptr);
    material.set_reflection_map(nullptr);
}

} // namespace
} // namespace brktest
