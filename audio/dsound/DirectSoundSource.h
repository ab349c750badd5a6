#pragma once
// The static DirectSound source: a whole WAV sample of the wave cache in one static buffer, shared
// with every other static source of the same file and flags.

#include <cstdint>

#include "audio/SampleSource.h"
#include "audio/dsound/DirectSoundBuffer.h"

class CDirectSoundSource : public CSampleSource, public CDirectSoundBuffer {
public:
    CDirectSoundSource(CDirectSoundAudio* device, const char* fileName, float priority, std::uint32_t flags);
    ~CDirectSoundSource() override;

    // A new source on the same wave and a duplicate of the same buffer, with this one's frequency,
    // volume, pan and play position and, for 3D sources, distances, position and velocity.
    CSound* Clone() override;
    // truncate(seconds x rate) x bits / 8 x channels.
    bool SetPlayPosition(float seconds) override;
    bool Play() override;
    bool Stop() override;
    bool IsPlaying() override;
    // "DIRECTSOUND SOURCE\n", the control lines and the sample lines.
    void WriteInfo(std::ostream& out) override;

private:
    CDirectSoundSource(const CDirectSoundSource& other);
    float m_priorityArgument;
};
