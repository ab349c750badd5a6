#pragma once
// The seam through which the devices make MPEG audio streams. The MPEG code (audio/mpeg/) defines
// both functions; they answer null when the file cannot be made into a stream.
//
//  - AudioCreateMpegSource: the library's MPEG stream without output (`CMpegSource`, a
//    CSoundStream), made by CAudioDevice::CreateMp3Stream.
//  - AudioCreateDirectSoundMp3Stream: the DirectSound MP3 stream (`CDirectSoundMp3Stream`, built on
//    CDirectSoundStream of audio/dsound/DirectSoundStream.h), made by
//    CDirectSoundAudio::CreateMp3Stream with the same arguments it was given.

#include <cstdint>

class CSoundStream;
class CDirectSoundAudio;

CSoundStream* AudioCreateMpegSource(const char* fileName, std::uint32_t flags);
CSoundStream* AudioCreateDirectSoundMp3Stream(CDirectSoundAudio* device, const char* fileName, float seconds,
                                              int blocks, std::uint32_t flags);
