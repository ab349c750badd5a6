// Arbitrary bytes through the LightWave object reader. The first byte picks the form type ("LWO2"
// when even, "LWOB" when odd) and the layer (its upper bits); a "FORM" header of the right size is put
// in front of the rest, so that the chunks are reached. Fatal reports are orderly ends.
#include "fuzz/ModelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput || size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string bytes = "FORM";
    const uint32_t length = static_cast<uint32_t>(rest.size() + 4);
    for (int i = 3; i >= 0; --i)
        bytes.push_back(static_cast<char>(length >> (8 * i)));
    bytes += (data[0] & 1) ? "LWOB" : "LWO2";
    bytes += rest;
    import_readers::register_all();
    CMemoryFileProvider files;
    files.Add("fuzz.lwo", bytes);
    brkfuzz::model_null_renderer_c renderer;
    brkfuzz::Guarded([&] {
        const CMemoryFile file("fuzz.lwo");
        std::unique_ptr<geom_object_c> object(
            mesh_c::load("fuzz", file, data[0] >> 1 & 3, true, true, 64, &renderer));
        if (object)
            brkfuzz::Exercise(*object);
    });
    return 0;
}
