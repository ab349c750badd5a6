// scenedump FILE [--archive A.zrk]: reads a scene file (SCENE, 3D Studio, ASE, LightWave scene) or any
// object file the engine's loader accepts (LightWave objects ...) from the current folder, or from the
// archive when one is given, with a renderer that draws nothing, and prints the engine's description of what it built. A fatal error prints its report and
// ends with a non-zero exit code.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "base/archive/ArchivePair.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/objects/GeomObject.h"
#include "engine/raytest/GridDotReaders.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/EffectReaders.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "import/ImportReaders.h"
#include "engine/texture/Texture.h"
#include "import/image/Image.h"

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
    std::fprintf(stderr, "usage: scenedump FILE [--archive A.zrk]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* file_name = nullptr;
    const char* archive = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--archive") == 0 && i + 1 < argc)
            archive = argv[++i];
        else if (argv[i][0] == '-' || file_name)
            return usage();
        else
            file_name = argv[i];
    }
    if (file_name == nullptr)
        return usage();

    // 3D Studio, ASE and LightWave files through the model readers.
    import_readers::register_all();

    std::unique_ptr<CArchivePair> archives;
    if (archive)
        archives = std::make_unique<CArchivePair>(archive, nullptr);

    register_effect_readers();
    register_grid_dot_readers();

    describing_renderer_c renderer;
    renderer.set_screen_size(800, 600);

    std::unique_ptr<geom_object_c> object;
    {
        const CMemoryFile file(file_name);
        object.reset(scene_c::create_from_buffer(file_name, file, &renderer));
    }
    if (!object)
        object.reset(geom_object_c::load(file_name, file_name, &renderer));
    if (object)
        object->describe(std::cout);
    std::cout.flush();
    object.reset();
    return 0;
}
