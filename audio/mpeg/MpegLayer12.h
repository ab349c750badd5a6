#pragma once
// Layers I and II: bit allocation, scale factors and requantisation into subband samples.

#include "audio/mpeg/MpegBitReader.h"
#include "audio/mpeg/MpegHeader.h"

namespace mpeg {

// Subband samples of one decoding unit: [channel][slot 0..35][subband 0..31].
using SubbandBuffer = float[2][kUnitSlots][32];

// Decodes one Layer I frame (12 slots from `firstSlot` on). The reader stands after the header and
// CRC. Answers false on an invalid allocation or scale factor; the slots are then silent.
bool DecodeLayer1(CBitReader& reader, const FrameHeader& header, SubbandBuffer& out, int firstSlot);

// Decodes one Layer II frame (all 36 slots). Answers false on an invalid scale factor; the slots are
// then silent.
bool DecodeLayer2(CBitReader& reader, const FrameHeader& header, SubbandBuffer& out);

} // namespace mpeg
