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
#include "tests/engine/fakes/RecordingRenderer.h"

namespace {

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

    brktest::RecordingRendererT<zbuffer_renderer_c> renderer;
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
