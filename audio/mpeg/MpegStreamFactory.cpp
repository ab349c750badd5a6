// The MPEG stream makers of the devices (see audio/MpegStreamFactory.h).

#include "audio/MpegStreamFactory.h"

#include "audio/mpeg/DirectSoundMp3Stream.h"
#include "audio/mpeg/MpegSource.h"

// The caller owns the new stream. The source opens its decoder in its constructor, so a file
// without a decodable frame is fatal at this call.
CSoundStream* AudioCreateMpegSource(const char* fileName, std::uint32_t flags)
{
    return new CMpegSource(fileName, flags);
}

// The device, the seconds and the block count pass through unchanged to the DirectSound stream.
CSoundStream* AudioCreateDirectSoundMp3Stream(CDirectSoundAudio* device, const char* fileName, float seconds,
                                              int blocks, std::uint32_t flags)
{
    return new CDirectSoundMp3Stream(device, fileName, seconds, blocks, flags);
}
