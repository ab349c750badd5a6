// Arbitrary bytes through the "SPRITE" reader, then the object in a rendered scene (sprite_harness.h).

#include "engine/sprite/Sprite.h"
#include "fuzz/sprite_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return brkfuzz::run_effect_input(
        data, size, "SPRITE",
        [](const CMemoryFile& file, renderer_c* r) -> geom_object_c* { return sprite_c::read("fuzz", file, r); });
}
