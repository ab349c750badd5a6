// Weak stand-ins for the MPEG stream makers of audio/MpegStreamFactory.h, so that the devices link
// while the MPEG code is absent: without it no MPEG stream can be made and the makers answer null.
// The MPEG code's own definitions take their place; this folder sorts after audio/mpeg/ so that the
// linker meets those first in the library.

#include "audio/MpegStreamFactory.h"

__attribute__((weak)) CSoundStream* AudioCreateMpegSource(const char*, std::uint32_t) { return nullptr; }

__attribute__((weak)) CSoundStream* AudioCreateDirectSoundMp3Stream(CDirectSoundAudio*, const char*, float, int,
                                                                    std::uint32_t) {
    return nullptr;
}
