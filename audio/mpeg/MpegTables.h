#pragma once
// The tables of the MPEG audio decoder: the fixed ones of the standard (bit rates, scale-factor
// bands, Layer II allocation) and the computed ones (synthesis window, requantisation powers, IMDCT
// windows and cosines). The computed tables are built once, on first use, and shared by every
// decoder; they never change afterwards.

#include <cstdint>

namespace mpeg {

constexpr int kUnitSamples = 1152; // samples per channel of one decoding unit
constexpr int kUnitSlots = 36;     // 32-sample subband slots of one unit
constexpr int kPow43Size = 8207;   // |value| up to 15 + 2^13 - 1

// Bit rates in kbit/s: [MPEG-1 = 0, MPEG-2 / 2.5 = 1][layer 0..2][index 0..15]; index 15 is invalid.
extern const std::uint16_t kBitrateKbps[2][3][16];
// Sampling frequencies of MPEG-1; MPEG-2 halves and MPEG 2.5 quarters them.
extern const int kSampleRates[3];

// Layer II quantisation class: steps, bits per code word, grouped (three samples per code word).
struct QuantClass {
    int steps;
    int bits;
    bool grouped;
};
extern const QuantClass kQuantClasses[17];

// One Layer II allocation table: the subband limit and, per subband, the allocation bit count and
// the quantisation class of each allocation value (value 0 means no samples).
struct AllocationTable {
    int subbandLimit;
    std::uint8_t bits[32];
    const std::uint8_t* classes[32]; // 16 entries each
};
// 0..3: the MPEG-1 tables for high and low rates, 4: the MPEG-2 table.
extern const AllocationTable kAllocationTables[5];

// Layer III scale-factor band widths per sampling-frequency index 0..8 (44.1, 48, 32, 22.05, 24,
// 16, 11.025, 12, 8 kHz): long bands (22) and short bands (13, one window).
extern const std::uint8_t kLongBandWidths[9][22];
extern const std::uint8_t kShortBandWidths[9][13];
extern const std::uint8_t kPretab[22];

struct Tables {
    // Synthesis window: [tap 0..15][output 0..31], scaled so that a full-scale subband sample gives
    // 16-bit full scale, signs folded in.
    alignas(32) float window[16][32];
    // Cosine factors of the fast 32-point transform: entry 2^n + k = 0.5 / cos((2k+1) pi / (4 * 2^n)).
    float dctFactors[32];
    // Layer I and II scale-factor multipliers 2^(1 - k/3), k = 0..62.
    float scaleFactors[64];
    // Step factors 2 / (2^(n+1) - 1) of the Layer I quantisers by allocation n, and 2 / steps of
    // the Layer II quantisation classes.
    float stepFactors[16];
    float classStepFactors[17];
    // Layer III: |x|^(4/3), and sign(x) |x|^(4/3) at index x + kPow43Size - 1.
    float pow43[kPow43Size];
    float pow43Signed[2 * kPow43Size - 1];
    // Layer III: 2^(e/4) for e = -512..127 at index e + 512.
    float pow2Quarter[640];
    // Layer III IMDCT windows per block type (0 normal, 1 start, 3 stop; 2 unused) and the short one.
    alignas(16) float imdctWindow[4][36];
    float shortWindow[12];
    // Layer III IMDCT cosines: long cos(pi/72 (2i+19)(2k+1)), short cos(pi/24 (2i+7)(2k+1)) [k][i].
    // Long IMDCT outputs 0..8 and 18..26 (the others follow by symmetry: y[17-i] = -y[i],
    // y[53-i] = y[i]), padded to 20 per input line.
    alignas(16) float imdctLong[18][20];
    float imdctShort[6][12];
    // Layer III alias reduction butterflies.
    float aliasCs[8];
    float aliasCa[8];
    // Layer III MPEG-1 intensity positions 0..6: left and right factors.
    float intensity[7][2];
    // Layer III MPEG-2 intensity: [scale 0/1][position 0..63][left, right].
    float intensityLsf[2][64][2];
};

// The shared tables, built on first use.
const Tables& GetTables();

} // namespace mpeg
