#pragma once
// The OpenAL state behind a Device (private to platform/sound).

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <vector>

#include "platform/sound/SoundDevice.h"

namespace plat::sound {

struct Device::Impl {
    ~Impl();
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    std::vector<ALuint> freeVoices;
    int voicesMade = 0;
    // The environment reverb (EFX): one effect in one slot, sent to by every 3D voice.
    bool efx = false;
    ALuint effect = 0;
    ALuint slot = 0;
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
    bool reverbOn = false;
    int environment = 0;
    float reverbVolume = 0.5f;
    float reverbDecayTime = 1.493f;
    float reverbDamping = 0.5f;
    float reverbGain = 0.5f;
    float reverbDecay = 1.493f;
    float reverbHfRatio = 0.5f;
};

} // namespace plat::sound
