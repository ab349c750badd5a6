// scenedump FILE [--archive A.zrk] [--png OUT.png [--time T] [--size WxH]]
//
// Reads a scene file (SCENE, 3D Studio, ASE, LightWave scene) or any object or effect file the
// engine's loader accepts (LightWave objects, SPRITE, FLARE, EMITTER, TRAIL ...) from the current
// folder, or from the archive when one is given.
//
// Without --png it builds the scene with a renderer that draws nothing and prints the engine's
// description of what it built. With --png it renders the scene headless through the OpenGL renderer
// (on SDL's offscreen video driver) at time T seconds (default 0; the frames before it are run at 30
// a second, so particles and trails have moved as they would have) into a picture of W x H pixels
// (default 640 x 480) and writes it as a PNG. A model or effect file is shown in a scene of its own,
// lit by a default light and framed by a default camera; a scene without a camera or lights gets them
// too. A fatal error prints its report and ends with a non-zero exit code.

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "base/archive/ArchivePair.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/raytest/GridDotReaders.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/EffectReaders.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "import/ImportReaders.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "engine/texture/Texture.h"

namespace {

// A texture that keeps only the measures of its picture, which the descriptions report.
class measured_texture_c : public texture_c {
public:
    explicit measured_texture_c(const image_c& image)
        : alpha_(image.format == IMAGE_FORMAT_RGBA || image.format == IMAGE_FORMAT_BGRA), width_(image.width),
          height_(image.height), bits_(image.bits_per_pixel()), bytes_(static_cast<int32_t>(image.buffer_size()))
    {}
    void bind() override {}
    bool has_alpha() const override { return alpha_; }
    int32_t get_width() const override { return width_; }
    int32_t get_height() const override { return height_; }
    int32_t get_bits_per_pixel() const override { return bits_; }
    int32_t get_memory_size() const override { return bytes_; }

private:
    bool alpha_;
    int32_t width_, height_, bits_, bytes_;
};

// The z-buffer renderer with a device that does nothing: what is read is described, never drawn.
class describing_renderer_c : public zbuffer_renderer_c {
public:
    ~describing_renderer_c() override { free_all(); }
    texture_c* create_texture(const char*, image_c* image, bool, bool, bool, bool) override
    {
        return image ? new measured_texture_c(*image) : nullptr;
    }
    int32_t get_max_texture_size() override { return 1024; }
    void* get_device_context() override { return nullptr; }
    void screen_size_changed(int32_t, int32_t) override {}
    void set_background_rect(int32_t, int32_t, int32_t, int32_t) override {}
    void set_viewport(int32_t, int32_t, int32_t, int32_t) override {}
    void swap_buffers() override {}
    void clear(const float*, bool, bool, bool) override {}
    void begin_scene(light_c**, int32_t, float, float, bool, bool, bool, bool, fog_c*, map_c*, float, bool) override {}
    void end_scene() override {}
};

int usage()
{
    std::fprintf(stderr, "usage: scenedump FILE [--archive A.zrk] [--png OUT.png [--time T] [--size WxH]]\n");
    return 2;
}

struct options_t {
    const char* file_name = nullptr;
    const char* archive = nullptr;
    const char* png = nullptr;
    float time = 0.0f;
    int width = 640;
    int height = 480;
};

bool parse(int argc, char** argv, options_t& o)
{
    bool timed = false, sized = false;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--archive") == 0 && has_value) {
            o.archive = argv[++i];
        } else if (std::strcmp(argv[i], "--png") == 0 && has_value) {
            o.png = argv[++i];
        } else if (std::strcmp(argv[i], "--time") == 0 && has_value) {
            char* end = nullptr;
            o.time = std::strtof(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(o.time >= 0.0f) || o.time > 3600.0f)
                return false;
            timed = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && has_value) {
            char tail = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &o.width, &o.height, &tail) != 2 || o.width < 1 || o.height < 1 ||
                o.width > 8192 || o.height > 8192)
                return false;
            sized = true;
        } else if (argv[i][0] == '-' || o.file_name) {
            return false;
        } else {
            o.file_name = argv[i];
        }
    }
    // --time and --size belong to a picture.
    return o.file_name != nullptr && (o.png != nullptr || (!timed && !sized));
}

// What the loaders make of the file: the scene it describes, or the object it holds.
std::unique_ptr<geom_object_c> load(const char* file_name, renderer_c* renderer)
{
    std::unique_ptr<geom_object_c> object;
    {
        const CMemoryFile file(file_name);
        object.reset(scene_c::create_from_buffer(file_name, file, renderer));
    }
    if (!object)
        object.reset(geom_object_c::load(file_name, file_name, renderer));
    return object;
}

int describe(const options_t& o)
{
    describing_renderer_c renderer;
    renderer.set_screen_size(800, 600);
    std::unique_ptr<geom_object_c> object = load(o.file_name, &renderer);
    if (object)
        object->describe(std::cout);
    std::cout.flush();
    return 0;
}

// ---- the picture ---------------------------------------------------------------------------------

constexpr float kDegree = 0.017453292519943295f;

// A camera that sees the whole of the scene's objects from in front and a little above.
void add_framing_camera(scene_c& scene)
{
    bounds_c bounds;
    const bool any = scene.add_world_bounds(&bounds, CMatrix34(), true) && bounds.minimum.x <= bounds.maximum.x;
    const CVector3 centre = any ? (bounds.minimum + bounds.maximum) * 0.5f : CVector3(0.0f, 0.0f, 0.0f);
    const CVector3 extent = any ? bounds.maximum - bounds.minimum : CVector3(2.0f, 2.0f, 2.0f);
    float radius = 0.5f * std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
    if (!(radius > 1e-3f) || !std::isfinite(radius))
        radius = 1.0f;

    auto* camera = new camera_c("Preview Camera");
    const float pitch = 20.0f * kDegree; // looking down on the objects
    // The distance at which a sphere of the radius fills the smaller of the view's half-angles.
    const float half_angle = std::atan(1.0f / camera->zoom);
    const float distance = radius / std::sin(half_angle) * 1.05f;
    camera->rotation = CVector3(0.0f, pitch, 0.0f);
    camera->position = centre - CVector3(0.0f, -std::sin(pitch) * distance, std::cos(pitch) * distance) * 1.0f;
    scene.add_camera(camera);
    scene.select_camera(camera);
    if (scene.far_clip_plane != 0.0f && scene.far_clip_plane < distance + 2.0f * radius)
        scene.far_clip_plane = distance + 2.0f * radius;
}

// A white distant light from above, over the left shoulder, and some ambient light.
void add_default_light(scene_c& scene)
{
    auto* light = new light_c("Preview Light");
    light->kind |= light_c::DISTANT;
    light->color[0] = light->color[1] = light->color[2] = 1.0f;
    light->rotation = CVector3(30.0f * kDegree, 40.0f * kDegree, 0.0f);
    scene.add_light(light);
    for (float& c : scene.ambient_color)
        c = 0.25f;
}

// The scene to show: the file's own, completed with a camera and lights where it has none, or a new
// one around the object the file holds.
std::unique_ptr<scene_c> preview_scene(const char* file_name, renderer_c* renderer)
{
    std::unique_ptr<geom_object_c> object = load(file_name, renderer);
    if (!object)
        return nullptr;
    std::unique_ptr<scene_c> scene(dynamic_cast<scene_c*>(object.get()));
    if (scene) {
        object.release();
    } else {
        scene = std::make_unique<scene_c>("Preview", renderer);
        scene->background_color[0] = 0.12f;
        scene->background_color[1] = 0.13f;
        scene->background_color[2] = 0.16f;
        scene->insert_object(object.release());
    }
    if (scene->lights().count() == 0)
        add_default_light(*scene);
    if (scene->cameras().count() == 0) {
        // World matrices first: a frame without a camera only places the entities.
        scene->render(0.0f);
        add_framing_camera(*scene);
    }
    return scene;
}

// The frame at `time`, after the frames before it at 30 a second.
void render_until(scene_c& scene, float time)
{
    constexpr float kStep = 1.0f / 30.0f;
    const int steps = static_cast<int>(std::floor(time / kStep));
    for (int i = 0; i < steps; ++i)
        scene.render(static_cast<float>(i) * kStep);
    scene.render(time);
}

// The picture in the back buffer, top row first.
image_c read_picture(int width, int height)
{
    image_c picture(width, height, IMAGE_FORMAT_RGB);
    image_c bottom_up(width, height, IMAGE_FORMAT_RGB);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.pixels);
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.row(y), bottom_up.row(height - 1 - y), row);
    return picture;
}

int render_png(const options_t& o)
{
    // A preview needs no screen.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::WindowHandle window = plat::CreateGameWindow("scenedump", o.width, o.height, false);
    if (window == nullptr) {
        std::fprintf(stderr, "scenedump: no window for the picture: %s\n", plat::LastVideoError().c_str());
        return 1;
    }
    int result = 0;
    {
        gl_window_renderer_c renderer(window, gl_renderer_settings_c(), 24, 8);
        renderer.set_screen_size(o.width, o.height);
        std::unique_ptr<scene_c> scene = preview_scene(o.file_name, &renderer);
        if (!scene) {
            std::fprintf(stderr, "scenedump: %s holds nothing to show\n", o.file_name);
            result = 1;
        } else {
            render_until(*scene, o.time);
            const image_c picture = read_picture(o.width, o.height);
            scene.reset();
            if (image_save_png(picture, o.png))
                std::printf("%s: %dx%d at %g s\n", o.png, o.width, o.height, static_cast<double>(o.time));
            else
                result = 1;
        }
        renderer.free_all();
    }
    plat::DestroyGameWindow(window);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    options_t options;
    if (!parse(argc, argv, options))
        return usage();

    // 3D Studio, ASE and LightWave files through the model readers.
    import_readers::register_all();

    std::unique_ptr<CArchivePair> archives;
    if (options.archive)
        archives = std::make_unique<CArchivePair>(options.archive, nullptr);

    register_effect_readers();
    register_grid_dot_readers();

    return options.png ? render_png(options) : describe(options);
}
