/*
 * Wraps the model reader classes into the callback forms the engine's reader tables take, and
 * registers them under their ids. Object readers check the file's header before building anything.
 * They hand back a newly allocated mesh, or null when the header does not match. Scene readers
 * pair an accept test with a load function, and the text dialects share one template that builds a
 * fresh reader for each call.
 */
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
    // If reading throws, the unique_ptr frees the mesh; release passes ownership to the caller
    // only after read_format2 has returned.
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
    // The older object format takes no mesh options.
    reader.read_format1(*mesh, args.filtering, args.mipmapping, args.specular_map_size, args.renderer);
    return mesh.release();
}

// Tested on the raw bytes alone, without building a reader.
bool accepts_3ds(const CMemoryFile& file) { return max3ds_reader_c::check_magic(file.GetData(), file.GetSize()); }

void read_3ds(const CMemoryFile& file, scene_c& scene, renderer_c* renderer)
{
    max3ds_reader_c reader(file);
    // Loads without testing the magic again.
    reader.load(scene, renderer);
}

// A scene reader for one text dialect: `check` tells the file's header apart, `read` loads the scene
// from a file whose header `check` accepted (another file loads nothing).
template <class Reader, bool (Reader::*check)(), void (Reader::*read)(scene_c&, renderer_c*)>
scene_reader_c text_scene_reader()
{
    // Each lambda builds its own reader on the file, so the load side repeats the header check,
    // and a file it rejects leaves the scene untouched.
    return scene_reader_c{[](const CMemoryFile& file) {
                              Reader reader(file);
                              return (reader.*check)();
                          },
                          [](const CMemoryFile& file, scene_c& scene, renderer_c* renderer) {
                              Reader reader(file);
                              if ((reader.*check)())
                                  (reader.*read)(scene, renderer);
                          }};
}

} // namespace

namespace import_readers {

void register_all()
{
    engine_readers::register_object_reader(OBJECT_READER_LWO2, read_lwo2);
    engine_readers::register_object_reader(OBJECT_READER_LWOB, read_lwob);
    engine_readers::register_scene_reader(SCENE_READER_3DS, scene_reader_c{accepts_3ds, read_3ds});
    engine_readers::register_scene_reader(
        SCENE_READER_ASE, text_scene_reader<ase_reader_c, &ase_reader_c::check_header, &ase_reader_c::read_scene>());
    // LWSC3 and LWSC1 both use lws_reader_c but with different header tests and loaders.
    engine_readers::register_scene_reader(
        SCENE_READER_LWSC3,
        text_scene_reader<lws_reader_c, &lws_reader_c::check_header3, &lws_reader_c::read_scene3>());
    engine_readers::register_scene_reader(
        SCENE_READER_LWSC1,
        text_scene_reader<lws_reader_c, &lws_reader_c::check_header1, &lws_reader_c::read_scene1>());
}

} // namespace import_readers
