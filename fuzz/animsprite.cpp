// Arbitrary bytes through the "ANIMSPRITE" reader, then the object in a rendered scene (sprite_harness.h).

#include "engine/animsprite/AnimSprite.h"
#include "fuzz/sprite_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return brkfuzz::run_effect_input(
        data, size, "ANIMSPRITE",
        [](const CMemoryFile& file, renderer_c* r) -> geom_object_c* { return anim_sprite_c::read("fuzz", file, r); });
}
