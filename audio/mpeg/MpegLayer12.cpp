#include "audio/mpeg/MpegLayer12.h"

#include <cstring>

namespace mpeg {
namespace {

// Index that marks a frame invalid. The decoders keep reading and test the flag only after every
// scale factor has been read.
constexpr int kInvalidScaleFactor = 63;

// Requantisation of a code c of a quantiser with `steps` levels, times the scale factor s:
// (2c - (steps - 1)) / steps * s = c * factor - offset.
struct Dequantiser {
    // Worked for steps = 3 (step 2/3) and scale s: factor = 2s/3 and offset = (1 - 1/3)s = 2s/3.
    // Codes 0, 1 and 2 then give -2s/3, 0 and 2s/3, symmetric around zero. A default Dequantiser
    // turns every code into 0.
    float factor = 0.0f;
    float offset = 0.0f;
    float Apply(std::uint32_t code) const { return static_cast<float>(code) * factor - offset; }
};

// `step` is the quantiser's step factor 2 / steps.
inline Dequantiser MakeDequantiser(float step, float scale) { return {step * scale, (1.0f - 0.5f * step) * scale}; }

// Zeroes `slots` consecutive slots of both channels from firstSlot on. A channel's slots are
// contiguous rows of 32 floats, so one memset per channel covers them.
void Silence(SubbandBuffer& out, int firstSlot, int slots)
{
    for (int ch = 0; ch < 2; ++ch)
        std::memset(out[ch][firstSlot], 0, sizeof(float) * 32 * slots);
}

// The three base-`steps` digits of every grouped code word (3, 5 and 9 steps), lowest first, so
// that no division is needed per code word. Code words past steps^3 give a top digit past the
// quantiser's range, as the arithmetic would.
class GroupedCodes {
public:
    // Each table has 2^bits rows, so every code word the reader can return indexes inside it: 27
    // codes fit in 5 bits, 125 in 7 and 729 in 10. Example for 3 steps: code 22 gives digits 1, 1,
    // 2 (1 + 3*1 + 9*2), and code 31 gives a top digit of 3.
    GroupedCodes()
    {
        Fill(3, 5, three_);
        Fill(5, 7, five_);
        Fill(9, 10, nine_);
    }
    // Any `steps` other than 3 or 5 selects the nine-level table.
    const std::uint8_t* Digits(int steps, std::uint32_t code) const
    {
        const std::uint8_t(*table)[3] = steps == 3 ? three_ : steps == 5 ? five_ : nine_;
        return table[code];
    }

private:
    template <std::size_t N> static void Fill(int steps, int bits, std::uint8_t (&table)[N][3])
    {
        for (int code = 0; code < (1 << bits); ++code) {
            table[code][0] = static_cast<std::uint8_t>(code % steps);
            table[code][1] = static_cast<std::uint8_t>(code / steps % steps);
            table[code][2] = static_cast<std::uint8_t>(code / steps / steps);
        }
    }
    std::uint8_t three_[32][3];
    std::uint8_t five_[128][3];
    std::uint8_t nine_[1024][3];
};

// Returns the first subband that the channels share. Mono gives 0 and plain or dual channel gives
// `limit`. In joint stereo, modeExtension 0..3 gives 4, 8, 12 or 16, capped at `limit`. Example:
// modeExtension 2 gives 12, and with a Layer II limit of 8 the result becomes 8.
int StereoBound(const FrameHeader& header, int limit)
{
    if (header.mode == kMono)
        return 0;
    if (header.mode != kJointStereo)
        return limit;
    const int bound = 4 * (header.modeExtension + 1);
    return bound < limit ? bound : limit;
}

// Chooses an index into kAllocationTables from the integer bitrate per channel and the sample
// rate. LSF streams always take 4. Example: 128 kbit/s stereo at 44100 Hz gives 64 per channel,
// which lies in 49..80 and selects 0. At 192 kbit/s the value is 96, so the result is 1, or 0 at
// 48000 Hz.
int SelectAllocationTable(const FrameHeader& header)
{
    if (header.IsLsf())
        return 4;
    const int perChannel = header.BitrateKbps() / header.Channels();
    const int rate = header.SampleRate();
    if (perChannel <= 48)
        return rate == 32000 ? 3 : 2;
    if (perChannel <= 80)
        return 0;
    return rate == 48000 ? 0 : 1;
}

} // namespace

bool DecodeLayer1(CBitReader& reader, const FrameHeader& header, SubbandBuffer& out, int firstSlot)
{
    const Tables& tables = GetTables();
    const int channels = header.Channels();
    const int bound = channels == 1 ? 32 : StereoBound(header, 32);
    int allocation[2][32] = {};
    float scale[2][32] = {};
    bool valid = true;

    // Below bound each channel has its own 4-bit allocation. At or above bound one value is read
    // and copied to both channels. A value of 15 only flags the frame, and all 32 subbands are
    // still read.
    for (int sb = 0; sb < 32; ++sb) {
        if (sb < bound) {
            for (int ch = 0; ch < channels; ++ch)
                allocation[ch][sb] = static_cast<int>(reader.Read(4));
        } else {
            allocation[0][sb] = allocation[1][sb] = static_cast<int>(reader.Read(4));
        }
        if (allocation[0][sb] == 15 || allocation[1][sb] == 15)
            valid = false;
    }
    // Scale factors are read for every channel with a non-zero allocation, including shared
    // subbands above bound. A shared allocation therefore makes both channels read one.
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (allocation[ch][sb]) {
                const int index = static_cast<int>(reader.Read(6));
                if (index == kInvalidScaleFactor)
                    valid = false;
                scale[ch][sb] = tables.scaleFactors[index];
            }
    if (!valid) {
        Silence(out, firstSlot, 12);
        return false;
    }

    // value = code * factor - offset, the scale factor folded in.
    Dequantiser dq[2][32];
    for (int ch = 0; ch < 2; ++ch)
        for (int sb = 0; sb < 32; ++sb) {
            const int a = allocation[ch][sb];
            // An allocation of a means samples of a + 1 bits with stepFactors[a]. For example, a =
            // 3 reads 4-bit codes.
            dq[ch][sb] = a ? MakeDequantiser(tables.stepFactors[a], scale[ch][sb]) : Dequantiser{};
        }
    for (int s = 0; s < 12; ++s) {
        float* left = out[0][firstSlot + s];
        float* right = out[1][firstSlot + s];
        for (int sb = 0; sb < 32; ++sb) {
            if (sb < bound || channels == 1) {
                for (int ch = 0; ch < channels; ++ch) {
                    const int a = allocation[ch][sb];
                    out[ch][firstSlot + s][sb] = a ? dq[ch][sb].Apply(reader.Read(a + 1)) : 0.0f;
                }
            } else {
                // Above bound one code is read and scaled by each channel's own scale factor. Both
                // channels then carry the same shape at their own levels.
                const int a = allocation[0][sb];
                if (a) {
                    const float code = static_cast<float>(reader.Read(a + 1));
                    left[sb] = code * dq[0][sb].factor - dq[0][sb].offset;
                    right[sb] = code * dq[1][sb].factor - dq[1][sb].offset;
                } else {
                    left[sb] = right[sb] = 0.0f;
                }
            }
        }
        // In mono the loop never writes channel 1, so its slot is cleared here.
        if (channels == 1)
            std::memset(right, 0, sizeof(float) * 32);
    }
    return true;
}

bool DecodeLayer2(CBitReader& reader, const FrameHeader& header, SubbandBuffer& out)
{
    // Built on the first call and shared by every later call.
    static const GroupedCodes groups;
    const Tables& tables = GetTables();
    const AllocationTable& table = kAllocationTables[SelectAllocationTable(header)];
    const int channels = header.Channels();
    const int limit = table.subbandLimit;
    const int bound = channels == 1 ? limit : StereoBound(header, limit);
    int quant[2][32]; // quantisation class + 1, 0 for none
    int selection[2][32] = {};
    float scale[2][32][3] = {};
    bool valid = true;

    // The width of the allocation field varies per subband (table.bits). The value read indexes
    // that subband's classes and is stored plus one, so 0 means nothing was transmitted. Entries
    // from `limit` up stay unset and are never read.
    for (int sb = 0; sb < limit; ++sb) {
        const int bits = table.bits[sb];
        if (sb < bound) {
            for (int ch = 0; ch < channels; ++ch) {
                const int a = static_cast<int>(reader.Read(bits));
                quant[ch][sb] = a ? table.classes[sb][a] + 1 : 0;
            }
        } else {
            const int a = static_cast<int>(reader.Read(bits));
            quant[0][sb] = quant[1][sb] = a ? table.classes[sb][a] + 1 : 0;
        }
    }
    // Each transmitted subband sends a 2-bit selection that says how many of its three scale
    // factors follow.
    for (int sb = 0; sb < limit; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (quant[ch][sb])
                selection[ch][sb] = static_cast<int>(reader.Read(2));
    for (int sb = 0; sb < limit; ++sb)
        for (int ch = 0; ch < channels; ++ch) {
            if (!quant[ch][sb])
                continue;
            int index[3];
            // Selection 0 sends three scale factors. Selection 1 shares the first for parts 0 and
            // 1. Selection 2 sends one for all three parts. Selection 3 shares the second for
            // parts 1 and 2.
            switch (selection[ch][sb]) {
            case 0:
                index[0] = static_cast<int>(reader.Read(6));
                index[1] = static_cast<int>(reader.Read(6));
                index[2] = static_cast<int>(reader.Read(6));
                break;
            case 1:
                index[0] = index[1] = static_cast<int>(reader.Read(6));
                index[2] = static_cast<int>(reader.Read(6));
                break;
            case 2: index[0] = index[1] = index[2] = static_cast<int>(reader.Read(6)); break;
            default:
                index[0] = static_cast<int>(reader.Read(6));
                index[1] = index[2] = static_cast<int>(reader.Read(6));
                break;
            }
            for (int p = 0; p < 3; ++p) {
                if (index[p] == kInvalidScaleFactor)
                    valid = false;
                scale[ch][sb][p] = tables.scaleFactors[index[p]];
            }
        }
    if (!valid) {
        Silence(out, 0, kUnitSlots);
        return false;
    }

    // Filled only for present channels and transmitted subbands. Above bound, dq[1][sb] exists
    // because quant[1][sb] equals quant[0][sb] and bound < limit only occurs in stereo.
    Dequantiser dq[2][32][3];
    for (int ch = 0; ch < channels; ++ch)
        for (int sb = 0; sb < limit; ++sb)
            if (quant[ch][sb])
                for (int p = 0; p < 3; ++p)
                    dq[ch][sb][p] = MakeDequantiser(tables.classStepFactors[quant[ch][sb] - 1], scale[ch][sb][p]);

    // Each of the 12 groups fills three consecutive slots. part = gr / 4 picks the scale factor,
    // so slots 0..11 use part 0, slots 12..23 use part 1 and slots 24..35 use part 2.
    for (int gr = 0; gr < 12; ++gr) {
        const int part = gr >> 2;
        float* slots[2][3] = {{out[0][3 * gr], out[0][3 * gr + 1], out[0][3 * gr + 2]},
                              {out[1][3 * gr], out[1][3 * gr + 1], out[1][3 * gr + 2]}};
        for (int sb = 0; sb < limit; ++sb) {
            // Above bound only channel 0's code is read. Its samples are written to channel 1 as
            // well, scaled by channel 1's scale factors.
            const int readChannels = sb < bound ? channels : 1;
            for (int ch = 0; ch < readChannels; ++ch) {
                if (!quant[ch][sb]) {
                    for (int i = 0; i < 3; ++i)
                        slots[ch][i][sb] = 0.0f;
                    if (sb >= bound)
                        for (int i = 0; i < 3; ++i)
                            slots[1][i][sb] = 0.0f;
                    continue;
                }
                const QuantClass& q = kQuantClasses[quant[ch][sb] - 1];
                std::uint32_t codes[3];
                // A grouped class packs three samples into one code word of q.bits bits, which the
                // digit table splits.
                if (q.grouped) {
                    const std::uint8_t* digits = groups.Digits(q.steps, reader.Read(q.bits));
                    for (int i = 0; i < 3; ++i)
                        codes[i] = digits[i];
                } else {
                    // Three code words of at most 16 bits each come from one window of the stream.
                    const std::uint64_t window = reader.Window();
                    for (int i = 0; i < 3; ++i)
                        codes[i] = static_cast<std::uint32_t>((window << (i * q.bits)) >> (64 - q.bits));
                    reader.Skip(static_cast<std::size_t>(3 * q.bits));
                }
                const Dequantiser& d = dq[ch][sb][part];
                for (int i = 0; i < 3; ++i)
                    slots[ch][i][sb] = d.Apply(codes[i]);
                if (sb >= bound) {
                    const Dequantiser& r = dq[1][sb][part];
                    for (int i = 0; i < 3; ++i)
                        slots[1][i][sb] = r.Apply(codes[i]);
                }
            }
        }
        // Channel 1 in mono and subbands from `limit` up are never written by the loop above, so
        // they are zeroed in every slot.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3; ++i) {
                if (ch >= channels) {
                    std::memset(slots[ch][i], 0, sizeof(float) * 32);
                } else {
                    for (int sb = limit; sb < 32; ++sb)
                        slots[ch][i][sb] = 0.0f;
                }
            }
    }
    return true;
}

} // namespace mpeg
