/*
 * Decodes Layer III frames into subband samples while keeping state across frames: a bit reservoir
 * of main data, the last scale factors and the IMDCT overlap of every subband. ReadFrame must run
 * first for each frame. It parses the side information, keeps the main_data_begin bytes that the
 * frame points back to at the front of the reservoir, and appends the new main data.
 * DecodeGranules then handles each granule: it builds the band layouts, Huffman-decodes and
 * requantises each channel from the reservoir, applies joint stereo, and synthesises 18 slots of
 * 32 subbands. A `shift` keeps only the lowest 32 >> shift subbands.
 */
#include "audio/mpeg/MpegLayer3.h"

#include <algorithm>
#include <cstring>

#include "audio/mpeg/MpegHuffman.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mpeg {
namespace {

constexpr int kLines = 576;
// Marks an LSF intensity position read as all ones in its bit width. Stereo treats such a band as
// having no position.
constexpr std::uint8_t kIllegalPosition = 255;

// Bit widths of MPEG-1 scale factors, indexed by scalefac_compress. Row 0 serves the first two
// partitions and row 1 the last two. For example, value 9 gives 2 and 3 bits.
const std::uint8_t kSlen[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3},
};

// MPEG-2 scale-factor partitions: [table][long, short, mixed][partition].
const std::uint8_t kLsfPartitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},       {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// Only block type 2 with window switching uses the short layout. Types 1 and 3 stay long with
// their own windows.
inline bool IsShort(const GranuleInfo& info) { return info.windowSwitching && info.blockType == 2; }

// The 18 independent outputs of the 36-point IMDCT of one subband's 18 lines.
inline void LongImdctHalf(const float* x, const float (*basis)[20], float* z)
{
#if defined(__SSE2__)
    // Five 4-wide accumulators cover 20 outputs. Each basis row must therefore hold 20 floats and
    // be 16-byte aligned for _mm_load_ps. Callers use only the first 18 outputs.
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps(), a2 = _mm_setzero_ps(), a3 = _mm_setzero_ps(),
           a4 = _mm_setzero_ps();
#pragma GCC unroll 18
    for (int k = 0; k < 18; ++k) {
        const __m128 v = _mm_set1_ps(x[k]);
        const float* b = basis[k];
        a0 = _mm_add_ps(a0, _mm_mul_ps(v, _mm_load_ps(b)));
        a1 = _mm_add_ps(a1, _mm_mul_ps(v, _mm_load_ps(b + 4)));
        a2 = _mm_add_ps(a2, _mm_mul_ps(v, _mm_load_ps(b + 8)));
        a3 = _mm_add_ps(a3, _mm_mul_ps(v, _mm_load_ps(b + 12)));
        a4 = _mm_add_ps(a4, _mm_mul_ps(v, _mm_load_ps(b + 16)));
    }
    _mm_store_ps(z, a0);
    _mm_store_ps(z + 4, a1);
    _mm_store_ps(z + 8, a2);
    _mm_store_ps(z + 12, a3);
    _mm_store_ps(z + 16, a4);
#else
    for (int j = 0; j < 20; ++j)
        z[j] = 0.0f;
    for (int k = 0; k < 18; ++k)
        for (int j = 0; j < 20; ++j)
            z[j] += x[k] * basis[k][j];
#endif
}

// The long IMDCT of one subband, windowed and overlapped: 18 output samples, the next overlap kept.
inline void LongImdct(const float* x, const Tables& tables, const float* window, float* overlap, float* result)
{
    // The SSE2 path stores with _mm_store_ps, which needs this alignment.
    alignas(16) float z[20];
    LongImdctHalf(x, tables.imdctLong, z);
    // Outputs 0..17: z[0..8] then their negated mirror; 18..35: z[9..17] and their mirror.
    for (int i = 0; i < 9; ++i) {
        // Example: i = 0 writes result[0] from z[0] and result[17] from -z[0], each windowed and
        // added to the previous granule's overlap.
        result[i] = z[i] * window[i] + overlap[i];
        result[17 - i] = overlap[17 - i] - z[i] * window[17 - i];
    }
    // The second half is not output yet. It is kept, windowed, as this subband's overlap for the
    // next granule.
    for (int i = 0; i < 9; ++i) {
        overlap[i] = z[9 + i] * window[18 + i];
        overlap[17 - i] = z[9 + i] * window[35 - i];
    }
}

// The three short IMDCTs of one subband (lines interleaved by window), windowed, placed at 6, 12
// and 18 of the 36 outputs and overlapped.
inline void ShortImdct(const float* x, const Tables& tables, float* overlap, float* result)
{
    // Window w takes lines x[w], x[3+w], ... x[15+w] and lands at outputs 6 + 6w. The three
    // windows therefore overlap by 6, and outputs 0..5 and 30..35 stay zero.
    float y[36] = {};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 12; ++i) {
            float z = 0.0f;
            for (int k = 0; k < 6; ++k)
                z += x[3 * k + w] * tables.imdctShort[k][i];
            y[6 + 6 * w + i] += z * tables.shortWindow[i];
        }
    // The first 18 outputs plus the old overlap form the result, and the last 18 become the new
    // overlap.
    for (int t = 0; t < 18; ++t) {
        result[t] = y[t] + overlap[t];
        overlap[t] = y[18 + t];
    }
}

} // namespace

// The scale-factor bands of one granule as a run of entries: long bands first, then short bands
// with their three windows side by side (band-major). Scale factors are stored per entry.
struct CLayer3::BandLayout {
    // At most 39 entries are used: 22 long bands, 39 short entries, or 8 long (6 in LSF) plus 30
    // short entries.
    std::uint8_t widths[40];
    // count + 1 entries; starts[count] is the line after the last band.
    std::uint16_t starts[41];
    int count = 0;
    int longCount = 0; // entries of long bands
    // First line of the short part; it is kLines when there are only long bands and 0 when there
    // are only short ones.
    int shortStartLine = kLines;

    BandLayout(const FrameHeader& header, const GranuleInfo& info)
    {
        const int table = header.BandTableIndex();
        const std::uint8_t* longWidths = kLongBandWidths[table];
        const std::uint8_t* shortWidths = kShortBandWidths[table];
        if (!IsShort(info)) {
            for (int b = 0; b < 22; ++b)
                widths[count++] = longWidths[b];
            longCount = 22;
        } else {
            int firstShort = 0;
            if (info.mixed) {
                // Mixed blocks keep the lowest 8 long bands (6 in LSF) and start their short bands
                // at short band 3.
                longCount = header.IsLsf() ? 6 : 8;
                for (int b = 0; b < longCount; ++b)
                    widths[count++] = longWidths[b];
                firstShort = 3;
            }
            for (int b = firstShort; b < 13; ++b)
                for (int w = 0; w < 3; ++w)
                    widths[count++] = shortWidths[b];
        }
        // Example: pure short blocks have longCount 0, so the loop never sets shortStartLine and
        // the check below makes it 0.
        int line = 0;
        for (int e = 0; e < count; ++e) {
            starts[e] = static_cast<std::uint16_t>(line);
            line += widths[e];
            if (e + 1 == longCount)
                shortStartLine = line;
        }
        starts[count] = static_cast<std::uint16_t>(line);
        if (longCount == 0)
            shortStartLine = 0;
        if (longCount == count)
            shortStartLine = kLines;
    }
};

// Clears all cross-frame state: the reservoir, the stored scale factors that scfsi reuse reads,
// and the overlap.
void CLayer3::Reset()
{
    std::memset(reservoir_, 0, sizeof(reservoir_));
    fill_ = 0;
    std::memset(scaleFactors_, 0, sizeof(scaleFactors_));
    ClearOverlap();
}

// Clears only the overlap; the reservoir and scale factors are kept.
void CLayer3::ClearOverlap() { std::memset(overlap_, 0, sizeof(overlap_)); }

void CLayer3::EmptyReservoir()
{
    std::memset(reservoir_, 0, sizeof(reservoir_));
    fill_ = 0;
}

// A null pointer turns the equaliser off. Otherwise sizeof(lineEqualiser_) bytes are copied, so
// `factors` must hold that many. Synthesise applies them per line.
void CLayer3::SetLineEqualiser(const float* factors)
{
    lineEqualiserOn_ = factors != nullptr;
    if (factors)
        std::memcpy(lineEqualiser_, factors, sizeof(lineEqualiser_));
}

void CLayer3::ReadFrame(CBitReader& reader, const FrameHeader& header, const std::uint8_t* mainData, int mainBytes,
                        SideInfo& side)
{
    const int channels = header.Channels();
    const bool lsf = header.IsLsf();
    side.valid = true;
    // main_data_begin has 9 bits in MPEG-1 and 8 in MPEG-2. The private bits skipped next differ
    // by version and channel count in the same way.
    side.mainDataBegin = static_cast<int>(reader.Read(lsf ? 8 : 9));
    reader.Skip(lsf ? (channels == 1 ? 1 : 2) : (channels == 1 ? 5 : 3));
    // Four scfsi bits per channel, one per scale-factor partition. Only MPEG-1 sends them, since
    // only it has a second granule that can reuse values.
    if (!lsf)
        for (int ch = 0; ch < channels; ++ch)
            side.scfsi[ch] = static_cast<int>(reader.Read(4));
    const int granules = lsf ? 1 : 2;
    for (int gr = 0; gr < granules; ++gr)
        for (int ch = 0; ch < channels; ++ch) {
            GranuleInfo& g = side.granules[gr][ch];
            g.part23Length = static_cast<int>(reader.Read(12));
            g.bigValues = static_cast<int>(reader.Read(9));
            g.globalGain = static_cast<int>(reader.Read(8));
            g.scalefacCompress = static_cast<int>(reader.Read(lsf ? 9 : 4));
            g.windowSwitching = reader.Read(1) != 0;
            // With window switching only two tables are sent and the region counts stay zero.
            // DecodeChannel derives the region bounds from the bands instead.
            if (g.windowSwitching) {
                g.blockType = static_cast<int>(reader.Read(2));
                g.mixed = reader.Read(1) != 0;
                g.tableSelect[0] = static_cast<int>(reader.Read(5));
                g.tableSelect[1] = static_cast<int>(reader.Read(5));
                g.tableSelect[2] = 0;
                for (int w = 0; w < 3; ++w)
                    g.subblockGain[w] = static_cast<int>(reader.Read(3));
                g.region0Count = 0;
                g.region1Count = 0;
                if (g.blockType == 0)
                    side.valid = false; // reserved with window switching
            } else {
                g.blockType = 0;
                g.mixed = false;
                for (int r = 0; r < 3; ++r)
                    g.tableSelect[r] = static_cast<int>(reader.Read(5));
                for (int w = 0; w < 3; ++w)
                    g.subblockGain[w] = 0;
                g.region0Count = static_cast<int>(reader.Read(4));
                g.region1Count = static_cast<int>(reader.Read(3));
            }
            // MPEG-2 transmits no preflag: the high scalefac_compress values of a channel without
            // intensity positions switch the pre-emphasis table on.
            const bool intensityRight = ch == 1 && header.mode == kJointStereo && (header.modeExtension & 1);
            // Example: in LSF a left channel with scalefacCompress 512 gets preflag 1 without
            // reading a bit.
            g.preflag = lsf ? (g.scalefacCompress >= 500 && !intensityRight ? 1 : 0) : static_cast<int>(reader.Read(1));
            g.scalefacScale = static_cast<int>(reader.Read(1));
            g.count1Table = static_cast<int>(reader.Read(1));
            // More than 288 pairs would run past the 576 lines of a granule.
            if (g.bigValues > 288)
                side.valid = false;
        }

    // Keep the last main_data_begin bytes of the reservoir in front of this frame's main data. When
    // the reservoir holds fewer (stream start, after a seek), the bytes are taken as they stand.
    const int keep = side.mainDataBegin;
    // Example: with fill_ 1000 and main_data_begin 300, bytes 700..999 move to the front, fill_
    // becomes 300, and the new main data follows them.
    if (fill_ >= keep)
        std::memmove(reservoir_, reservoir_ + fill_ - keep, static_cast<std::size_t>(keep));
    fill_ = keep;
    // The copy is limited to the free space left in the reservoir and is never given a negative
    // size.
    const int count = std::max(0, std::min(mainBytes, kReservoirSize - fill_));
    std::memcpy(reservoir_ + fill_, mainData, static_cast<std::size_t>(count));
    fill_ += count;
}

// Reads one channel's scale factors for granule `gr` into scaleFactors_[ch] in BandLayout entry
// order, and returns the bits used. In LSF, the right channel of intensity stereo also records its
// intensity positions.
int CLayer3::ReadScaleFactors(CBitReader& reader, const FrameHeader& header, const SideInfo& side, int gr, int ch)
{
    const GranuleInfo& info = side.granules[gr][ch];
    int* scf = scaleFactors_[ch];
    const std::size_t start = reader.Position();
    int counts[4];
    int slen[4];
    const bool shortBlocks = IsShort(info);
    const bool intensityRight = header.IsLsf() && ch == 1 && (header.modeExtension & 1) && header.mode == kJointStereo;

    if (!header.IsLsf()) {
        const int s1 = kSlen[0][info.scalefacCompress];
        const int s2 = kSlen[1][info.scalefacCompress];
        slen[0] = slen[1] = s1;
        slen[2] = slen[3] = s2;
        // The partition counts are 6, 5, 5, 5 for long blocks (21 entries) and 9 each for short
        // blocks, with 8 in the first partition for mixed blocks.
        if (shortBlocks) {
            counts[0] = info.mixed ? 8 : 9;
            counts[1] = counts[2] = counts[3] = 9;
        } else {
            counts[0] = 6;
            counts[1] = counts[2] = counts[3] = 5;
        }
        int e = 0;
        for (int p = 0; p < 4; ++p) {
            // In granule 1, a set scfsi bit keeps the partition's values from granule 0 in scf,
            // and only the entry index advances. Bit 3 belongs to partition 0. Short blocks never
            // reuse.
            const bool reuse = !shortBlocks && gr == 1 && ((side.scfsi[ch] >> (3 - p)) & 1);
            if (reuse) {
                e += counts[p];
                continue;
            }
            for (int i = 0; i < counts[p]; ++i)
                scf[e++] = static_cast<int>(reader.Read(slen[p]));
        }
        // Entries not sent, such as entry 21 and up for long blocks, are zeroed so later
        // requantisation and stereo read 0.
        for (; e < 40; ++e)
            scf[e] = 0;
    } else {
        int sfc = info.scalefacCompress;
        int table;
        if (!intensityRight) {
            if (sfc < 400) {
                // Example: sfc = 100 gives 6 / 5 = 1, 6 % 5 = 1, (4 >> 2) = 1 and 0, that is
                // widths 1, 1, 1, 0 with partition table 0.
                slen[0] = (sfc >> 4) / 5;
                slen[1] = (sfc >> 4) % 5;
                slen[2] = (sfc & 15) >> 2;
                slen[3] = sfc & 3;
                table = 0;
            } else if (sfc < 500) {
                sfc -= 400;
                slen[0] = (sfc >> 2) / 5;
                slen[1] = (sfc >> 2) % 5;
                slen[2] = sfc & 3;
                slen[3] = 0;
                table = 1;
            } else {
                sfc -= 500;
                slen[0] = sfc / 3;
                slen[1] = sfc % 3;
                slen[2] = slen[3] = 0;
                table = 2;
            }
        } else {
            // The right intensity channel uses half of scalefac_compress here, while Stereo uses
            // its low bit to pick the intensity table. Example: sfc 400 gives isc 200, which falls
            // in the second range; 20 then yields widths 1, 1, 0 and table 4.
            int isc = sfc >> 1;
            if (isc < 180) {
                slen[0] = isc / 36;
                slen[1] = (isc % 36) / 6;
                slen[2] = (isc % 36) % 6;
                slen[3] = 0;
                table = 3;
            } else if (isc < 244) {
                isc -= 180;
                slen[0] = (isc & 63) >> 4;
                slen[1] = (isc & 15) >> 2;
                slen[2] = isc & 3;
                slen[3] = 0;
                table = 4;
            } else {
                isc -= 244;
                slen[0] = isc / 3;
                slen[1] = isc % 3;
                slen[2] = slen[3] = 0;
                table = 5;
            }
        }
        // Column of kLsfPartitions: 0 for long, 1 for short and 2 for mixed blocks.
        const int kind = shortBlocks ? (info.mixed ? 2 : 1) : 0;
        int e = 0;
        for (int p = 0; p < 4; ++p) {
            const int n = kLsfPartitions[table][kind][p];
            // The all-ones value of the field width marks an illegal position. A width of 0 uses
            // -1 as the marker instead.
            const int illegal = slen[p] ? (1 << slen[p]) - 1 : -1;
            for (int i = 0; i < n && e < 40; ++i, ++e) {
                const int value = static_cast<int>(reader.Read(slen[p]));
                scf[e] = value;
                if (intensityRight)
                    intensityPositions_[e] = value == illegal ? kIllegalPosition : static_cast<std::uint8_t>(value);
            }
        }
        for (; e < 40; ++e) {
            scf[e] = 0;
            if (intensityRight)
                intensityPositions_[e] = 0;
        }
    }
    return static_cast<int>(reader.Position() - start);
}

// Huffman-decodes and requantises one channel of a granule from the reservoir into lines_[ch], and
// sets nonZero_[ch]. Returns false when the data overruns the reservoir or the side-info limits.
bool CLayer3::DecodeChannel(const FrameHeader& header, const SideInfo& side, int gr, int ch, std::size_t& bitPosition,
                            const BandLayout& layout)
{
    const GranuleInfo& info = side.granules[gr][ch];
    const Tables& tables = GetTables();
    const HuffmanTables& huffman = GetHuffmanTables();
    const std::size_t start = bitPosition;
    const std::size_t end = start + static_cast<std::size_t>(info.part23Length);
    // bitPosition moves past this channel's part2_3_length before any check. The next channel
    // therefore starts at its own data even when this one fails.
    bitPosition = end;
    if (end > static_cast<std::size_t>(fill_) * 8 || info.bigValues > 288)
        return false;

    CBitReader reader(reservoir_, start);
    ReadScaleFactors(reader, header, side, gr, ch);
    if (reader.Position() > end)
        return false;

    // Region boundaries in lines.
    const int bigEnd = info.bigValues * 2;
    int region1 = 0, region2 = 0;
    const std::uint8_t* longWidths = kLongBandWidths[header.BandTableIndex()];
    // With window switching, region 0 ends after the first three short bands times three windows
    // for pure short blocks, or else after eight long bands. The region-2 bound of kLines is
    // capped to bigEnd, so the third region is empty.
    if (info.windowSwitching) {
        int sum = 0;
        if (IsShort(info) && !info.mixed) {
            const std::uint8_t* shortWidths = kShortBandWidths[header.BandTableIndex()];
            for (int b = 0; b < 3; ++b)
                sum += 3 * shortWidths[b];
        } else {
            for (int b = 0; b < 8; ++b)
                sum += longWidths[b];
        }
        region1 = sum;
        region2 = kLines;
    } else {
        int sum = 0;
        // Region 0 covers region0Count + 1 long bands and region 1 the next region1Count + 1
        // bands, both capped at 22. Example: counts 7 and 3 put the boundaries after bands 8 and
        // 12.
        const int end1 = std::min(info.region0Count + 1, 22);
        const int end2 = std::min(info.region0Count + info.region1Count + 2, 22);
        for (int b = 0; b < end2; ++b) {
            if (b == end1)
                region1 = sum;
            sum += longWidths[b];
        }
        // When both ends are capped at 22, the loop never meets b == end1, so region 1 starts at
        // the end of the summed bands.
        if (end1 == end2)
            region1 = sum;
        region2 = sum;
    }
    region1 = std::min(region1, bigEnd);
    region2 = std::min(region2, bigEnd);

    // Four spare entries past kLines hold the second value of a pair that starts on the last line.
    int quantised[kLines + 4];
    int i = 0;
    const int regionEnds[3] = {region1, region2, bigEnd};
    for (int r = 0; r < 3; ++r) {
        const int regionEnd = regionEnds[r];
        const int table = info.tableSelect[r];
        const HuffmanLookup& lookup = huffman.pairs[table];
        // A table without a code book yields zeros and consumes no bits.
        if (!lookup.entries) {
            for (; i < regionEnd; ++i)
                quantised[i] = 0;
            continue;
        }
        const int linbits = huffman.linbits[table];
        for (; i < regionEnd; i += 2) {
            const std::uint64_t window = reader.Window();
            int used = 0;
            const int symbol = HuffmanDecode(lookup, window, used);
            // The symbol holds x in its high nibble and y in its low nibble. A 15 with linbits
            // adds that many following bits, and each non-zero value then takes a sign bit.
            // Example with symbol 0x1F: the code is followed by x's sign, then the linbits added
            // to y's 15, then y's sign.
            int x = symbol >> 4;
            int y = symbol & 15;
            if (x) {
                if (x == 15 && linbits) {
                    x += static_cast<int>((window << used) >> (64 - linbits));
                    used += linbits;
                }
                if ((window << used) >> 63)
                    x = -x;
                ++used;
            }
            if (y) {
                if (y == 15 && linbits) {
                    y += static_cast<int>((window << used) >> (64 - linbits));
                    used += linbits;
                }
                if ((window << used) >> 63)
                    y = -y;
                ++used;
            }
            quantised[i] = x;
            quantised[i + 1] = y;
            reader.Skip(static_cast<std::size_t>(used));
        }
    }

    const QuadEntry* quads = huffman.quads[info.count1Table];
    while (i <= kLines - 4 && reader.Position() < end) {
        // The top 10 bits index the quadruple table, and q.bits tells how many of them the code
        // actually used.
        const QuadEntry& q = quads[reader.Window() >> 54];
        reader.Skip(q.bits);
        // A quadruple that runs past the end of the granule's data is not part of it.
        if (reader.Position() > end)
            break;
        for (int k = 0; k < 4; ++k)
            quantised[i + k] = q.values[k];
        i += 4;
    }
    // Trailing zeros are trimmed. Requantisation, Stereo and Synthesise skip the lines above
    // nonZero.
    int nonZero = i;
    while (nonZero > 0 && quantised[nonZero - 1] == 0)
        --nonZero;
    nonZero_[ch] = nonZero;

    // Requantisation per scale-factor band entry.
    float* xr = lines_[ch];
    const int* scf = scaleFactors_[ch];
    const int sfShift = 1 + info.scalefacScale;
    const int base = info.globalGain - 210;
    int line = 0;
    for (int e = 0; e < layout.count && line < nonZero; ++e) {
        int exponent;
        if (e < layout.longCount) {
            const int pre = (info.preflag && e < 22) ? kPretab[e] : 0;
            // Example: global gain 210, scale factor 2, scalefac_scale 0 and no preflag give 0 -
            // (2 << 1) = -4.
            exponent = base - ((scf[e] + pre) << sfShift);
        } else {
            // Short entries sit with their three windows side by side, so the position after the
            // long entries, modulo 3, gives the window.
            const int window = (e - layout.longCount) % 3;
            exponent = base - 8 * info.subblockGain[window] - (scf[e] << sfShift);
        }
        // The clamp keeps the index into pow2Quarter within 0..639.
        exponent = std::clamp(exponent, -512, 127);
        const float gain = tables.pow2Quarter[exponent + 512];
        const int bandEnd = std::min<int>(line + layout.widths[e], nonZero);
        for (; line < bandEnd; ++line)
            xr[line] = tables.pow43Signed[quantised[line] + kPow43Size - 1] * gain;
    }
    // Lines above nonZero are cleared because the loop stops there.
    std::memset(xr + nonZero, 0, sizeof(float) * static_cast<std::size_t>(kLines - nonZero));
    return true;
}

void CLayer3::Stereo(const FrameHeader& header, const GranuleInfo& right, const BandLayout& layout, int lines)
{
    const Tables& tables = GetTables();
    float* left = lines_[0];
    float* rightLines = lines_[1];
    const bool ms = (header.modeExtension & 2) != 0;
    const bool intensity = (header.modeExtension & 1) != 0;
    const float invSqrt2 = 0.70710678118654752f;

    auto midSide = [&](int from, int to) {
        for (int l = from; l < to; ++l) {
            const float m = left[l];
            const float s = rightLines[l];
            left[l] = (m + s) * invSqrt2;
            rightLines[l] = (m - s) * invSqrt2;
        }
    };

    // Without intensity stereo, mid/side runs up to the larger of the two non-zero ends, and both
    // ends take that value since each channel now mixes both. Example: m = 1 and s = 1 give left
    // √2 and right 0.
    if (!intensity) {
        if (ms)
            midSide(0, std::min(std::max(nonZero_[0], nonZero_[1]), lines));
        nonZero_[0] = nonZero_[1] = std::max(nonZero_[0], nonZero_[1]);
        return;
    }

    // Entries of the right channel that hold no data belong to the intensity region: above the
    // last non-zero entry (per window for short bands).
    auto entryHasData = [&](int e) {
        for (int l = layout.starts[e]; l < layout.starts[e + 1]; ++l)
            if (rightLines[l] != 0.0f)
                return true;
        return false;
    };
    int lastLong = -1;
    for (int e = 0; e < layout.longCount; ++e)
        if (entryHasData(e))
            lastLong = e;
    int lastShort[3] = {-1, -1, -1};
    bool anyShort = false;
    for (int e = layout.longCount; e < layout.count; ++e)
        if (entryHasData(e)) {
            lastShort[(e - layout.longCount) % 3] = e;
            anyShort = true;
        }

    const bool lsf = header.IsLsf();
    const int scale = right.scalefacCompress & 1;
    bool inIntensity[40];
    int position[40];
    for (int e = 0; e < layout.count; ++e) {
        if (e < layout.longCount) {
            // A long entry lies in the intensity region only when no short entry holds data and
            // the entry is above the last long entry with data.
            inIntensity[e] = !anyShort && e > lastLong;
        } else {
            inIntensity[e] = e > lastShort[(e - layout.longCount) % 3];
        }
        const bool topLong = e == layout.longCount - 1 && layout.longCount == layout.count;
        const bool topShort = e >= layout.count - 3 && layout.count != layout.longCount;
        if (topLong || topShort) {
            // The top band carries no position of its own. It takes the band below's when that band
            // lies in the intensity region too; otherwise MPEG-1 leaves it without intensity
            // processing and MPEG-2 uses position 0 (both channels alike), the value of a scale
            // factor that is not transmitted.
            const int below = e - (topLong ? 1 : 3);
            if (below >= 0 && inIntensity[below])
                position[e] = position[below];
            else
                position[e] = lsf ? 0 : -1;
        } else if (lsf) {
            position[e] = intensityPositions_[e] == kIllegalPosition ? -1 : intensityPositions_[e];
        } else {
            // MPEG-1 positions 0..6 are used, and 7 or more means no intensity processing for the
            // band.
            position[e] = scaleFactors_[1][e] >= 7 ? -1 : scaleFactors_[1][e];
        }
    }

    for (int e = 0; e < layout.count; ++e) {
        const int from = layout.starts[e];
        const int to = std::min<int>(layout.starts[e + 1], lines);
        if (from >= to)
            break;
        // Bands outside the intensity region, or without a usable position, get mid/side when it
        // is on and are otherwise left as they are.
        if (!inIntensity[e] || position[e] < 0) {
            if (ms)
                midSide(from, to);
            continue;
        }
        // The left value is spread over both channels by the position's pair of factors. The LSF
        // table is chosen by the low bit of the right channel's scalefac_compress.
        const float* k = lsf ? tables.intensityLsf[scale][position[e]] : tables.intensity[position[e]];
        for (int l = from; l < to; ++l) {
            const float x = left[l];
            left[l] = x * k[0];
            rightLines[l] = x * k[1];
        }
    }
    // The right channel is now filled from the left, so both are treated as full for synthesis.
    nonZero_[0] = nonZero_[1] = kLines;
}

void CLayer3::Synthesise(const GranuleInfo& info, const BandLayout& layout, int ch, float* out, int subbands)
{
    const Tables& tables = GetTables();
    float* xr = lines_[ch];
    int nonZero = nonZero_[ch];
    const bool shortBlocks = IsShort(info);

    // Short bands arrive band by band, window after window; each subband wants its lines of the
    // three windows interleaved (line k of window w at 3k + w).
    if (shortBlocks && nonZero > layout.shortStartLine) {
        const int first = layout.shortStartLine;
        float reordered[kLines];
        int offset = 0;
        int reachedEnd = first;
        for (int e = layout.longCount; e + 2 < layout.count; e += 3) {
            const int width = layout.widths[e];
            const float* band = xr + first + 3 * offset;
            for (int w = 0; w < 3; ++w)
                for (int k = 0; k < width; ++k)
                    reordered[3 * (offset + k) + w] = band[w * width + k];
            offset += width;
            reachedEnd = first + 3 * offset;
            // The reordering stops at the first band end that covers nonZero, and nonZero is
            // raised to that end.
            if (reachedEnd >= nonZero)
                break;
        }
        std::memcpy(xr + first, reordered, sizeof(float) * static_cast<std::size_t>(reachedEnd - first));
        nonZero = reachedEnd;
    }
    if (lineEqualiserOn_)
        for (int l = 0; l < nonZero; ++l)
            xr[l] *= lineEqualiser_[l];

    // Rounded up to whole subbands: nonZero 40 gives 3.
    int dataSubbands = (nonZero + 17) / 18;
    if (!shortBlocks || info.mixed) {
        // Alias reduction works on subband boundaries: up to 31 for long blocks, and only the
        // boundary between subbands 0 and 1 for mixed blocks.
        int boundaries = shortBlocks ? std::min(dataSubbands, 1) : std::min(dataSubbands, 31);
        boundaries = std::min(boundaries, subbands - 1);
        for (int b = 0; b < boundaries; ++b) {
            float* lower = xr + 18 * b + 17;
            float* upper = xr + 18 * (b + 1);
            for (int i = 0; i < 8; ++i) {
                const float a = lower[-i];
                const float c = upper[i];
                lower[-i] = a * tables.aliasCs[i] - c * tables.aliasCa[i];
                upper[i] = c * tables.aliasCs[i] + a * tables.aliasCa[i];
            }
        }
        // The butterflies spread values into the subband above, so that subband must be
        // synthesised too.
        if (boundaries > 0)
            dataSubbands = std::max(dataSubbands, boundaries + 1);
    }

    for (int sb = 0; sb < subbands; ++sb) {
        float* overlap = overlap_[ch][sb];
        float result[18];
        // Subbands with no data output only their stored overlap, which is then cleared.
        if (sb >= dataSubbands) {
            for (int t = 0; t < 18; ++t)
                result[t] = overlap[t];
            std::memset(overlap, 0, sizeof(float) * 18);
        } else if (shortBlocks && !(info.mixed && sb < 2)) {
            ShortImdct(xr + 18 * sb, tables, overlap, result);
        } else {
            // With the mixed flag the two lowest subbands use the normal window, whatever the block type.
            const int type = (info.mixed && sb < 2) || shortBlocks ? 0 : info.blockType;
            LongImdct(xr + 18 * sb, tables, tables.imdctWindow[type], overlap, result);
        }
        // Odd samples of odd subbands are negated, the frequency inversion the polyphase synthesis
        // expects.
        if (sb & 1)
            for (int t = 1; t < 18; t += 2)
                result[t] = -result[t];
        // `out` is one channel's block of 18 slots of 32 subbands, with slot t at 32t.
        for (int t = 0; t < 18; ++t)
            out[32 * t + sb] = result[t];
    }
    for (int sb = subbands; sb < 32; ++sb)
        for (int t = 0; t < 18; ++t)
            out[32 * t + sb] = 0.0f;
}

// Decodes every granule of a frame after ReadFrame. Bit 0 of the reservoir is where this frame's
// main data begins, because ReadFrame moved the bytes it points back to to the front.
void CLayer3::DecodeGranules(const FrameHeader& header, const SideInfo& side, SubbandBuffer& out, int firstGranule,
                             int shift)
{
    const int channels = header.Channels();
    const int granules = header.IsLsf() ? 1 : 2;
    const int subbands = 32 >> shift;
    const int lines = kLines >> shift;
    std::size_t bit = 0;
    for (int gr = 0; gr < granules; ++gr) {
        // Both layouts are built even in mono, where the second one is never used.
        const BandLayout layouts[2] = {BandLayout(header, side.granules[gr][0]),
                                       BandLayout(header, side.granules[gr][1])};
        bool ok = side.valid;
        if (ok)
            for (int ch = 0; ch < channels; ++ch)
                if (!DecodeChannel(header, side, gr, ch, bit, layouts[ch]))
                    ok = false;
        // Failed side info or channel data yields zero lines. Synthesis still runs so the previous
        // granule's overlap is emitted.
        if (!ok) {
            // A granule that breaks the format's limits decodes as silence.
            for (int ch = 0; ch < channels; ++ch) {
                std::memset(lines_[ch], 0, sizeof(lines_[ch]));
                nonZero_[ch] = 0;
            }
        } else if (channels == 2 && header.mode == kJointStereo && header.modeExtension) {
            Stereo(header, side.granules[gr][1], layouts[1], lines);
        }
        for (int ch = 0; ch < channels; ++ch)
            Synthesise(side.granules[gr][ch], layouts[ch], ch, out[ch][18 * (firstGranule + gr)], subbands);
    }
}

// Synthesises zero lines, so every one of the 32 >> shift subbands outputs its stored overlap and
// then has it cleared. With nonZero 0, no subband counts as holding data, whatever the default
// GranuleInfo holds.
void CLayer3::FlushGranule(int channels, SubbandBuffer& out, int granule, int shift)
{
    const GranuleInfo plain;
    for (int ch = 0; ch < channels; ++ch) {
        std::memset(lines_[ch], 0, sizeof(lines_[ch]));
        nonZero_[ch] = 0;
        FrameHeader header;
        Synthesise(plain, BandLayout(header, plain), ch, out[ch][18 * granule], 32 >> shift);
    }
}

} // namespace mpeg
