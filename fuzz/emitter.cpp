// Arbitrary bytes through the "EMITTER" reader, then the object in a rendered scene (sprite_harness.h).

#include "engine/emitter/Emitter.h"
#include "fuzz/sprite_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return brkfuzz::run_effect_input(data, size, "EMITTER",
                                     [](const CMemoryFile& file, renderer_c* r) -> geom_object_c* {
                                         return emitter_c::read("fuzz", file, true, true, 64, r);
                                     });
}
