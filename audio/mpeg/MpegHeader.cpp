/*
 * Decodes the 21 header bits after the sync word into FrameHeader fields and computes the length
 * of a frame in bytes from its bitrate, sampling rate and padding flag.
 */
#include "audio/mpeg/MpegHeader.h"

namespace mpeg {

bool FrameHeader::Parse(std::uint32_t bits)
{
    static const int kVersionFromField[4] = {2, 3, 1, 0}; // field 00 2.5, 01 reserved, 10 MPEG-2, 11 MPEG-1
    version = kVersionFromField[(bits >> 19) & 3];
    const int layerField = static_cast<int>((bits >> 17) & 3);
    layer = 3 - layerField; // field 11 Layer I, 10 II, 01 III, 00 reserved
    crc = ((bits >> 16) & 1) == 0;
    bitrateIndex = static_cast<int>((bits >> 12) & 15);
    sampleRateIndex = static_cast<int>((bits >> 10) & 3);
    padding = static_cast<int>((bits >> 9) & 1);
    mode = static_cast<int>((bits >> 6) & 3);
    modeExtension = static_cast<int>((bits >> 4) & 3);
    return version != 3 && layerField != 0 && sampleRateIndex != 3;
}

int FrameHeader::FrameBytes() const
{
    const int rate = SampleRate();
    const int bitrate = BitrateKbps() * 1000;
    if (layer == 0)
        return (12 * bitrate / rate + padding) * 4;
    if (layer == 2 && IsLsf())
        return 72 * bitrate / rate + padding;
    // At 128 kbps and 44100 Hz this is 18432000 / 44100, truncated to 417, plus padding.
    return 144 * bitrate / rate + padding;
}

} // namespace mpeg
