/*
 * Holds the decoder's fixed tables and builds the derived ones. MakeTable assembles the Layer II
 * allocation tables from runs of subbands that share an allocation bit count and a row of
 * quantisation classes; each row indexes into kQuantClasses. BuildTables computes every float
 * table of Tables from closed formulas and widens the half-stored synthesis window by its
 * symmetry. GetTables keeps the result in a function-local static, so the first call pays for the
 * build and every later call returns the same object.
 */
#include "audio/mpeg/MpegTables.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace mpeg {
// Tables laid out by hand, row by row.
// clang-format off

const std::uint16_t kBitrateKbps[2][3][16] = {
    {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    },
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    },
};

const int kSampleRates[3] = {44100, 48000, 32000};

// Grouped classes pack three samples into one code word wide enough for steps cubed: 3 steps give
// 27 combinations in 5 bits, 5 give 125 in 7, and 9 give 729 in 10. From 15 steps on, each sample
// has its own code word and steps is 2^bits - 1, e.g. 31 steps in 5 bits.
const QuantClass kQuantClasses[17] = {
    {3, 5, true},       {5, 7, true},       {7, 3, false},      {9, 10, true},      {15, 4, false},
    {31, 5, false},     {63, 6, false},     {127, 7, false},    {255, 8, false},    {511, 9, false},
    {1023, 10, false},  {2047, 11, false},  {4095, 12, false},  {8191, 13, false},  {16383, 14, false},
    {32767, 15, false}, {65535, 16, false},
};

namespace {

// Quantisation classes per allocation value (entry 0 unused). Named by the rows of the standard's
// allocation tables they serve.
constexpr std::uint8_t kRowLowBandsHigh[16] = {0, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Each row maps an allocation value to an index into kQuantClasses. Here value 2 gives class 1, 5
// steps grouped in 7 bits, and value 15 gives class 16, 65535 steps in 16 bits.
constexpr std::uint8_t kRowMidBandsHigh[16] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16};
// The written entries cover exactly the values its 3-bit allocation field can hold, 0..7, and the
// zero-filled rest is out of reach. The two top rows serve 2-bit fields in the same way, values
// 0..3.
constexpr std::uint8_t kRowUpperBandsHigh[16] = {0, 0, 1, 2, 3, 4, 5, 16};
constexpr std::uint8_t kRowTopBandsHigh[16] = {0, 0, 1, 16};
constexpr std::uint8_t kRowLowBandsLow[16] = {0, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::uint8_t kRowUpperBandsLow[16] = {0, 0, 1, 3, 4, 5, 6, 7};
constexpr std::uint8_t kRowLowBandsLsf[16] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr std::uint8_t kRowTopBandsLsf[16] = {0, 0, 1, 3};

// Fills subbands from 0 upward, giving each run's subbands the next count from bits and the run's
// row. So bits needs one item per run, and the run counts may total at most 32. For the first
// table, runs 3, 8, 12 and 4 give subbands 0..10 four bits, 11..22 three bits and 23..26 two bits.
constexpr AllocationTable MakeTable(int limit, std::initializer_list<std::pair<int, const std::uint8_t*>> runs,
                                    std::initializer_list<int> bits) {
    AllocationTable table{};
    table.subbandLimit = limit;
    int sb = 0;
    auto bitIt = bits.begin();
    for (const auto& run : runs) {
        for (int i = 0; i < run.first; ++i, ++sb) {
            table.bits[sb] = static_cast<std::uint8_t>(*bitIt);
            table.classes[sb] = run.second;
        }
        ++bitIt;
    }
    // Subbands past the runs read no allocation bits, but they still get a row, so no class
    // pointer is left null.
    for (; sb < 32; ++sb) {
        table.bits[sb] = 0;
        table.classes[sb] = kRowTopBandsLsf;
    }
    return table;
}

} // namespace

// In each table the run counts add up to the subband limit: 27, 30, 8 (2 + 6), 12 (2 + 10) and 30
// (4 + 7 + 19). The first two tables differ only in how many subbands take the 2-bit top row.
const AllocationTable kAllocationTables[5] = {
    MakeTable(27, {{3, kRowLowBandsHigh}, {8, kRowMidBandsHigh}, {12, kRowUpperBandsHigh}, {4, kRowTopBandsHigh}},
              {4, 4, 3, 2}),
    MakeTable(30, {{3, kRowLowBandsHigh}, {8, kRowMidBandsHigh}, {12, kRowUpperBandsHigh}, {7, kRowTopBandsHigh}},
              {4, 4, 3, 2}),
    MakeTable(8, {{2, kRowLowBandsLow}, {6, kRowUpperBandsLow}}, {4, 3}),
    MakeTable(12, {{2, kRowLowBandsLow}, {10, kRowUpperBandsLow}}, {4, 3}),
    MakeTable(30, {{4, kRowLowBandsLsf}, {7, kRowUpperBandsLow}, {19, kRowTopBandsLsf}}, {4, 3, 2}),
};

// Each row's 22 widths add up to 576. Row 0 runs 4 * 6 + 6 + 6 + 8 + 8 + ... + 76 + 158 = 576, and
// the last row ends in five widths of 2 to reach the same total.
const std::uint8_t kLongBandWidths[9][22] = {
    {4, 4, 4, 4, 4, 4, 6, 6, 8, 8, 10, 12, 16, 20, 24, 28, 34, 42, 50, 54, 76, 158},
    {4, 4, 4, 4, 4, 4, 6, 6, 6, 8, 10, 12, 16, 18, 22, 28, 34, 40, 46, 54, 54, 192},
    {4, 4, 4, 4, 4, 4, 6, 6, 8, 10, 12, 16, 20, 24, 30, 38, 46, 56, 68, 84, 102, 26},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 18, 22, 26, 32, 38, 46, 54, 62, 70, 76, 36},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
    {6, 6, 6, 6, 6, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 38, 46, 52, 60, 68, 58, 54},
    {12, 12, 12, 12, 12, 12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 76, 90, 2, 2, 2, 2, 2},
};

const std::uint8_t kShortBandWidths[9][13] = {
    {4, 4, 4, 4, 6, 8, 10, 12, 14, 18, 22, 30, 56},
    {4, 4, 4, 4, 6, 6, 10, 12, 14, 16, 20, 26, 66},
    {4, 4, 4, 4, 6, 8, 12, 16, 20, 26, 34, 42, 12},
    {4, 4, 4, 6, 6, 8, 10, 14, 18, 26, 32, 42, 18},
    {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 32, 44, 12},
    {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18},
    {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18},
    {4, 4, 4, 6, 8, 10, 12, 14, 18, 24, 30, 40, 18},
    {8, 8, 8, 12, 16, 20, 24, 28, 36, 2, 2, 2, 26},
};

// The synthesis window D[n] of the standard, n = 0..256, in units of 2^-16; the rest follows from
// D[512 - n] = +-D[n] (negated where n and 512 - n lie in blocks of 64 of different parity).
const std::int32_t kSynthesisWindow[257] = {
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5,
    -5, -6, -7, -7, -8, -9, -10, -11, -13, -14, -16, -17, -19, -21, -24, -26,
    -29, -31, -35, -38, -41, -45, -49, -53, -58, -63, -68, -73, -79, -85, -91, -97,
    -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183, -190, -196, -202, -208,
    213, 218, 222, 225, 227, 228, 228, 227, 224, 221, 215, 208, 200, 189, 177, 163,
    146, 127, 106, 83, 57, 29, -2, -36, -72, -111, -153, -197, -244, -294, -347, -401,
    -459, -519, -581, -645, -711, -779, -848, -919, -991, -1064, -1137, -1210, -1283, -1356, -1428, -1498,
    -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962, -2001, -2032, -2057, -2075, -2085, -2087, -2080, -2063,
    2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185,
    -45, -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
    -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
    -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    6574, 5959, 5288, 4561, 3776, 2935, 2037, 1082, 70, -998, -2122, -3300, -4533, -5818, -7154, -8540,
    -9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
    -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992,
    75038,
};

const std::uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

namespace {

Tables BuildTables() {
    Tables t{};
    const double pi = 3.14159265358979323846;

    // Synthesis window: tap r of output j uses D[32 r + j]. Scaled by 32768 so that the output comes
    // out in 16-bit units.
    for (int n = 0; n < 512; ++n) {
        std::int32_t d;
        if (n <= 256) {
            d = kSynthesisWindow[n];
        } else {
            const int m = 512 - n;
            d = kSynthesisWindow[m];
            // D[n] for n > 256 comes from D[512 - n]. For example, n = 300 reads m = 212, and 212
            // / 64 = 3 plus 300 / 64 = 4 is odd, so the value is negated. For n = 320 it reads m =
            // 192, and 3 + 5 is even, so the sign is kept.
            if (((m / 64) + (n / 64)) & 1) d = -d;
        }
        // Sample n lands at tap n / 32, output n % 32, and the factor 0.5 turns units of 2^-16
        // into units of 2^-15. For example, n = 256 stores 75038 * 0.5 = 37519 at window[8][0].
        t.window[n / 32][n % 32] = static_cast<float>(d) * (32768.0f / 65536.0f);
    }
    // The levels half = 1, 2, 4, 8, 16 fill indices 1..31 without overlap, leaving index 0 to be
    // zeroed below. For example, n = 0 stores 0.5 / cos(pi / 4) = 0.7071 at index 1, and n = 4, k
    // = 15 stores 0.5 / cos(31 pi / 64), about 10.19, at index 31.
    for (int n = 0; n <= 4; ++n) {
        const int half = 1 << n;
        for (int k = 0; k < half; ++k)
            t.dctFactors[half + k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * pi / (4.0 * half)));
    }
    t.dctFactors[0] = 0.0f;

    // (3 - k) / 3.0 is a floating division, so k = 0 gives 2, k = 3 gives 1 and k = 4 gives
    // 2^(-1/3), about 0.794. Index 63 is then set to zero.
    for (int k = 0; k < 63; ++k) t.scaleFactors[k] = static_cast<float>(std::pow(2.0, (3 - k) / 3.0));
    t.scaleFactors[63] = 0.0f;
    for (int n = 0; n < 16; ++n) t.stepFactors[n] = static_cast<float>(2.0 / ((2 << n) - 1));
    for (int c = 0; c < 17; ++c) t.classStepFactors[c] = static_cast<float>(2.0 / kQuantClasses[c].steps);

    // pow43Signed centres on index kPow43Size - 1 = 8206. So i = 8 writes 16 at 8214 and -16 at
    // 8198, while i = 0 writes the centre twice and ends with -0.0, which adds and compares as
    // zero.
    for (int i = 0; i < kPow43Size; ++i) {
        t.pow43[i] = static_cast<float>(std::pow(static_cast<double>(i), 4.0 / 3.0));
        t.pow43Signed[kPow43Size - 1 + i] = t.pow43[i];
        t.pow43Signed[kPow43Size - 1 - i] = -t.pow43[i];
    }
    for (int e = -512; e < 128; ++e) t.pow2Quarter[e + 512] = static_cast<float>(std::pow(2.0, e / 4.0));

    for (int i = 0; i < 36; ++i) t.imdctWindow[0][i] = static_cast<float>(std::sin(pi / 36 * (i + 0.5)));
    for (int i = 0; i < 18; ++i) t.imdctWindow[1][i] = t.imdctWindow[0][i];
    for (int i = 18; i < 24; ++i) t.imdctWindow[1][i] = 1.0f;
    // The start window falls over six points as the second half of the 12-point sine, from 0.991
    // at i = 24 down to 0.131 at i = 29, and then stays zero.
    for (int i = 24; i < 30; ++i) t.imdctWindow[1][i] = static_cast<float>(std::sin(pi / 12 * (i - 18 + 0.5)));
    for (int i = 30; i < 36; ++i) t.imdctWindow[1][i] = 0.0f;
    for (int i = 0; i < 6; ++i) t.imdctWindow[3][i] = 0.0f;
    for (int i = 6; i < 12; ++i) t.imdctWindow[3][i] = static_cast<float>(std::sin(pi / 12 * (i - 6 + 0.5)));
    for (int i = 12; i < 18; ++i) t.imdctWindow[3][i] = 1.0f;
    for (int i = 18; i < 36; ++i) t.imdctWindow[3][i] = t.imdctWindow[0][i];
    for (int i = 0; i < 36; ++i) t.imdctWindow[2][i] = t.imdctWindow[0][i];
    for (int i = 0; i < 12; ++i) t.shortWindow[i] = static_cast<float>(std::sin(pi / 12 * (i + 0.5)));
    for (int k = 0; k < 18; ++k)
        for (int j = 0; j < 20; ++j) {
            // j = 0..8 computes outputs i = 0..8 and j = 9..17 computes outputs i = 18..26; for
            // example, j = 9 gives i = 18. j = 18 and 19 are the zero padding.
            const int i = j < 9 ? j : j + 9;
            t.imdctLong[k][j] = j < 18 ? static_cast<float>(std::cos(pi / 72 * (2 * i + 19) * (2 * k + 1))) : 0.0f;
        }
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 12; ++i)
            t.imdctShort[k][i] = static_cast<float>(std::cos(pi / 24 * (2 * i + 7) * (2 * k + 1)));

    const double ci[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    // Each coefficient c becomes cs = 1 / sqrt(1 + c^2) and ca = c / sqrt(1 + c^2), so cs^2 + ca^2
    // = 1. For example, c = -0.6 gives sqrt(1.36) = 1.166, cs = 0.857 and ca = -0.514.
    for (int i = 0; i < 8; ++i) {
        const double sq = std::sqrt(1.0 + ci[i] * ci[i]);
        t.aliasCs[i] = static_cast<float>(1.0 / sq);
        t.aliasCa[i] = static_cast<float>(ci[i] / sq);
    }

    for (int p = 0; p < 7; ++p) {
        // tan(6 pi / 12) is tan(pi / 2), where the two factors tend to 1 and 0, so the last
        // position is written directly.
        if (p == 6) {
            t.intensity[p][0] = 1.0f;
            t.intensity[p][1] = 0.0f;
            continue;
        }
        // The left factor r / (1 + r) and the right factor 1 / (1 + r) add up to 1. p = 0 gives 0
        // and 1, and p = 3 has r = 1 and gives 0.5 and 0.5.
        const double r = std::tan(p * pi / 12.0);
        t.intensity[p][0] = static_cast<float>(r / (1.0 + r));
        t.intensity[p][1] = static_cast<float>(1.0 / (1.0 + r));
    }
    for (int scale = 0; scale < 2; ++scale) {
        const double io = scale ? std::pow(2.0, -0.5) : std::pow(2.0, -0.25);
        for (int p = 0; p < 64; ++p) {
            double left = 1.0, right = 1.0;
            // Odd positions attenuate left by io^((p + 1) / 2) and even nonzero ones attenuate
            // right by io^(p / 2), halving in integers; position 0 keeps both at 1. With scale 1,
            // p = 3 gives left (2^-0.5)^2 = 0.5 and p = 4 gives right 0.5.
            if (p & 1)
                left = std::pow(io, (p + 1) / 2);
            else if (p)
                right = std::pow(io, p / 2);
            t.intensityLsf[scale][p][0] = static_cast<float>(left);
            t.intensityLsf[scale][p][1] = static_cast<float>(right);
        }
    }
    return t;
}

} // namespace

const Tables& GetTables() {
    // The language initialises this static once, on the first call, even when threads call at the
    // same time. The reference stays valid for the rest of the program.
    static const Tables tables = BuildTables();
    return tables;
}

// clang-format on
} // namespace mpeg
