// Arbitrary bytes through the LightWave object reader. An input that starts with "FORM" (a whole
// object file, as the seeds are) is read as it stands, layer 0. Otherwise the first byte picks the
// form type ("LWO2" when even, "LWOB" when odd) and the layer (its next two bits), and a "FORM"
// header of the right size is put in front of the rest, so that the chunks are reached. Fatal reports
// are orderly ends.
#include <cstring>

#include "fuzz/ModelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput || size == 0)
        return 0;
    const bool whole = size >= 4 && std::memcmp(data, "FORM", 4) == 0;
    const int layer = whole ? 0 : data[0] >> 1 & 3;
    std::string bytes;
    if (whole) {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    } else {
        const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
        bytes = "FORM";
        const uint32_t length = static_cast<uint32_t>(rest.size() + 4);
        for (int i = 3; i >= 0; --i)
            bytes.push_back(static_cast<char>(length >> (8 * i)));
        bytes += (data[0] & 1) ? "LWOB" : "LWO2";
        bytes += rest;
    }
    import_readers::register_all();
    CMemoryFileProvider files;
    files.Add("fuzz.lwo", bytes);
    brkfuzz::null_renderer_c renderer;
    brkfuzz::Guarded([&] {
        const CMemoryFile file("fuzz.lwo");
        std::unique_ptr<geom_object_c> object(mesh_c::load("fuzz", file, layer, true, true, 64, &renderer));
        if (object)
            brkfuzz::Exercise(*object);
    });
    return 0;
}
