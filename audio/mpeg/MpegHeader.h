#pragma once
// An MPEG audio frame header and the quantities derived from it.

#include <cstdint>

#include "audio/mpeg/MpegTables.h"

namespace mpeg {

enum Mode : int { kStereo = 0, kJointStereo = 1, kDualChannel = 2, kMono = 3 };

struct FrameHeader {
    int version = 0;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG 2.5
    int layer = 0;    // 0 Layer I, 1 Layer II, 2 Layer III
    bool crc = false; // a 16-bit CRC follows the header
    int bitrateIndex = 0;
    int sampleRateIndex = 0; // 0..2 within the version
    int padding = 0;
    int mode = 0;
    int modeExtension = 0;

    // Parses the 21 bits after the 11 sync bits (the low 21 bits of `bits`). Answers false for the
    // reserved version, layer or sampling frequency.
    bool Parse(std::uint32_t bits);

    bool IsLsf() const { return version != 0; }
    int Channels() const { return mode == kMono ? 1 : 2; }
    int SampleRate() const { return kSampleRates[sampleRateIndex] >> version; }
    // The sampling-frequency index of the Layer III band tables (0..8).
    int BandTableIndex() const { return version * 3 + sampleRateIndex; }
    int BitrateKbps() const { return kBitrateKbps[IsLsf() ? 1 : 0][layer][bitrateIndex]; }
    // Frame length in bytes, header included; 0 for free format.
    int FrameBytes() const;
    // Samples per channel of one frame.
    int FrameSamples() const { return layer == 0 ? 384 : (layer == 2 && IsLsf() ? 576 : 1152); }
    // Bytes of Layer III side information.
    int SideInfoBytes() const { return IsLsf() ? (mode == kMono ? 9 : 17) : (mode == kMono ? 17 : 32); }
    // Mode with joint stereo counted as stereo, as the reference-header check compares it.
    int ComparableMode() const { return mode == kJointStereo ? kStereo : mode; }
};

} // namespace mpeg
