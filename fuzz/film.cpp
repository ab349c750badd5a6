// Arbitrary bytes as an intro film, read through memory: the container and stream checks of Open,
// then every picture and the sound until the film ends (at most a few hundred frames per input).

#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/film/Film.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    auto film = plat::film::Film::OpenMemory(data, size);
    if (film == nullptr)
        return 0;
    std::vector<std::int16_t> sound(1024 * 2);
    film->ReadSoundAhead(512);
    for (int frame = 0; frame < 300 && film->NextFrame(); ++frame) {
        // Touch the picture's first and last pixel so that a short buffer shows.
        volatile std::uint8_t first = film->Pixels()[0];
        volatile std::uint8_t last =
            film->Pixels()[static_cast<std::size_t>(film->Height() - 1) * film->Pitch() + film->Width() * 4 - 1];
        (void)first;
        (void)last;
        while (film->TakeSound(sound.data(), 1024) > 0) {
        }
    }
    while (film->TakeSound(sound.data(), 1024) > 0) {
    }
    return 0;
}
