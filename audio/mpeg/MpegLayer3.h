#pragma once
// Layer III: side information, the bit reservoir, scale factors, Huffman decoding, requantisation,
// stereo processing, reordering, alias reduction and the IMDCT with overlap, into subband samples.

#include <cstdint>

#include "audio/mpeg/MpegBitReader.h"
#include "audio/mpeg/MpegHeader.h"
#include "audio/mpeg/MpegLayer12.h"

namespace mpeg {

struct GranuleInfo {
    int part23Length = 0;
    int bigValues = 0;
    int globalGain = 0;
    int scalefacCompress = 0;
    bool windowSwitching = false;
    int blockType = 0;
    bool mixed = false;
    int tableSelect[3] = {};
    int subblockGain[3] = {};
    int region0Count = 0;
    int region1Count = 0;
    int preflag = 0;
    int scalefacScale = 0;
    int count1Table = 0;
};

struct SideInfo {
    int mainDataBegin = 0;
    int scfsi[2] = {};
    GranuleInfo granules[2][2]; // [granule][channel]
    bool valid = true;
};

class CLayer3 {
public:
    static constexpr int kReservoirSize = 4096;

    CLayer3() { Reset(); }
    // Zeroes the reservoir and the IMDCT overlap.
    void Reset();
    void ClearOverlap();
    // Empties the reservoir (and zeroes its memory, so that a later shortfall reads silence).
    void EmptyReservoir();

    // Reads the side information of a frame (the reader stands after the header and CRC) and stores
    // the frame's main data (`mainBytes` bytes at `mainData`) in the reservoir.
    void ReadFrame(CBitReader& reader, const FrameHeader& header, const std::uint8_t* mainData, int mainBytes,
                   SideInfo& side);
    // Decodes the granules of the last frame read into slots 18 * firstGranule on; subbands at and
    // above 32 >> shift are not computed (left zero).
    void DecodeGranules(const FrameHeader& header, const SideInfo& side, SubbandBuffer& out, int firstGranule,
                        int shift);
    // A granule without data: the stored overlap comes out and is cleared.
    void FlushGranule(int channels, SubbandBuffer& out, int granule, int shift);
    // The line equaliser (576 factors) or none.
    void SetLineEqualiser(const float* factors);

private:
    struct BandLayout;
    bool DecodeChannel(const FrameHeader& header, const SideInfo& side, int gr, int ch, std::size_t& bitPosition,
                       const BandLayout& layout);
    // Answers the bits read.
    int ReadScaleFactors(CBitReader& reader, const FrameHeader& header, const SideInfo& side, int gr, int ch);
    void Stereo(const FrameHeader& header, const GranuleInfo& right, const BandLayout& layout, int lines);
    void Synthesise(const GranuleInfo& info, const BandLayout& layout, int ch, float* out, int subbands);

    alignas(16) std::uint8_t reservoir_[kReservoirSize + 4096];
    int fill_ = 0;

    int scaleFactors_[2][40];
    std::uint8_t intensityPositions_[40]; // MPEG-2 right channel; 255 marks an illegal position
    alignas(16) float lines_[2][576];
    int nonZero_[2]; // lines past the last non-zero one
    alignas(16) float overlap_[2][32][18];
    float lineEqualiser_[576];
    bool lineEqualiserOn_ = false;
};

} // namespace mpeg
