#include "import/ImportReaders.h"

#include <memory>

#include "base/filesystem/MemoryFile.h"
#include "engine/mesh/Mesh.h"
#include "engine/objects/ObjectReaders.h"
#include "engine/scene/Scene.h"
#include "import/ase/AseReader.h"
#include "import/lwo/LwoReader.h"
#include "import/lws/LwsReader.h"
#include "import/max3ds/Max3dsReader.h"

namespace {

geom_object_c* read_lwo2(const CMemoryFile& file, const object_load_args_c& args)
{
    lwo_reader_c reader(file);
    if (!reader.check_lwo2())
        return nullptr;
    auto mesh = std::make_unique<mesh_c>(args.name, args.renderer);
    reader.read_format2(*mesh, args.mesh_options, args.filtering, args.mipmapping, args.specular_map_size,
                        args.renderer);
    return mesh.release();
}

geom_object_c* read_lwob(const CMemoryFile& file, const object_load_args_c& args)
{
    lwo_reader_c reader(file);
    if (!reader.check_lwob())
        return nullptr;
    auto mesh = std::make_unique<mesh_c>(args.name, args.renderer);
    reader.read_format1(*mesh, args.filtering, args.mipmapping, args.specular_map_size, args.renderer);
    return mesh.release();
}

bool accepts_3ds(const CMemoryFile& file) { return max3ds_reader_c::check_magic(file.GetData(), file.GetSize()); }

void read_3ds(const CMemoryFile& file, scene_c& scene, renderer_c* renderer)
{
    max3ds_reader_c reader(file);
    reader.load(scene, renderer);
}

bool accepts_ase(const CMemoryFile& file)
{
    ase_reader_c reader(file);
    return reader.check_header();
}

void read_ase(const CMemoryFile& file, scene_c& scene, renderer_c* renderer)
{
    ase_reader_c reader(file);
    if (reader.check_header())
        reader.read_scene(scene, renderer);
}

bool accepts_lwsc3(const CMemoryFile& file)
{
    lws_reader_c reader(file);
    return reader.check_header3();
}

void read_lwsc3(const CMemoryFile& file, scene_c& scene, renderer_c* renderer)
{
    lws_reader_c reader(file);
    if (reader.check_header3())
        reader.read_scene3(scene, renderer);
}

bool accepts_lwsc1(const CMemoryFile& file)
{
    lws_reader_c reader(file);
    return reader.check_header1();
}

void read_lwsc1(const CMemoryFile& file, scene_c& scene, renderer_c* renderer)
{
    lws_reader_c reader(file);
    if (reader.check_header1())
        reader.read_scene1(scene, renderer);
}

} // namespace

namespace import_readers {

void register_all()
{
    engine_readers::register_object_reader(OBJECT_READER_LWO2, read_lwo2);
    engine_readers::register_object_reader(OBJECT_READER_LWOB, read_lwob);
    engine_readers::register_scene_reader(SCENE_READER_3DS, scene_reader_c{accepts_3ds, read_3ds});
    engine_readers::register_scene_reader(SCENE_READER_ASE, scene_reader_c{accepts_ase, read_ase});
    engine_readers::register_scene_reader(SCENE_READER_LWSC3, scene_reader_c{accepts_lwsc3, read_lwsc3});
    engine_readers::register_scene_reader(SCENE_READER_LWSC1, scene_reader_c{accepts_lwsc1, read_lwsc1});
}

} // namespace import_readers
