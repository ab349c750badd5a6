#include "audio/mpeg/MpegSynthesis.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/mpeg/MpegTables.h"

namespace mpeg {
namespace {

// Lee's recursive DCT-II: the even outputs are the half-size transform of the folded sums, the odd
// outputs the sums of neighbours of the half-size transform of the scaled differences.
template <int N>
struct Dct {
    static inline void Run(const float* in, float* out, const float* factors) {
        constexpr int H = N / 2;
        float even[H], odd[H], evenOut[H], oddOut[H];
        for (int k = 0; k < H; ++k) {
            const float a = in[k];
            const float b = in[N - 1 - k];
            even[k] = a + b;
            odd[k] = (a - b) * factors[H + k];
        }
        Dct<H>::Run(even, evenOut, factors);
        Dct<H>::Run(odd, oddOut, factors);
        for (int m = 0; m < H - 1; ++m) {
            out[2 * m] = evenOut[m];
            out[2 * m + 1] = oddOut[m] + oddOut[m + 1];
        }
        out[N - 2] = evenOut[H - 1];
        out[N - 1] = oddOut[H - 1];
    }
};

template <>
struct Dct<1> {
    static inline void Run(const float* in, float* out, const float*) { out[0] = in[0]; }
};

} // namespace

void Dct32(const float* in, float* out) { Dct<32>::Run(in, out, GetTables().dctFactors); }

CSynthesis::CSynthesis() : tables_(&GetTables()) { Reset(); }

void CSynthesis::Reset() {
    std::memset(ring_, 0, sizeof(ring_));
    slot_[0] = slot_[1] = 0;
}

void CSynthesis::Run(int channel, const float* subbands, float* out, int shift) {
    const Tables& tables = *tables_;
    float x[32];
    Dct<32>::Run(subbands, x, tables.dctFactors);

    // The 64-value vector V[i] = sum S[k] cos((16 + i)(2k + 1) pi / 64), from the DCT's symmetries.
    const int slot = (slot_[channel] - 1) & 15;
    slot_[channel] = slot;
    float* v = ring_[channel][slot];
    for (int i = 0; i < 16; ++i) v[i] = x[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i < 32; ++i) v[i] = -x[48 - i];
    for (int j = 0; j < 16; ++j) v[32 + j] = -x[16 - j];
    for (int j = 16; j < 32; ++j) v[32 + j] = -x[j - 16];

    alignas(16) float sum[32];
#if defined(__SSE2__)
    __m128 acc[8];
    for (int q = 0; q < 8; ++q) acc[q] = _mm_setzero_ps();
    for (int r = 0; r < 16; ++r) {
        const float* vr = ring_[channel][(slot + r) & 15] + ((r & 1) << 5);
        const float* w = tables.window[r];
        for (int q = 0; q < 8; ++q)
            acc[q] = _mm_add_ps(acc[q], _mm_mul_ps(_mm_load_ps(w + 4 * q), _mm_load_ps(vr + 4 * q)));
    }
    for (int q = 0; q < 8; ++q) _mm_store_ps(sum + 4 * q, acc[q]);
#else
    for (int j = 0; j < 32; ++j) sum[j] = 0.0f;
    for (int r = 0; r < 16; ++r) {
        const float* vr = ring_[channel][(slot + r) & 15] + ((r & 1) << 5);
        for (int j = 0; j < 32; ++j) sum[j] += tables.window[r][j] * vr[j];
    }
#endif
    if (shift == 0) {
        std::memcpy(out, sum, sizeof(sum));
    } else {
        const int step = 1 << shift;
        for (int j = 0, o = 0; j < 32; j += step, ++o) out[o] = sum[j];
    }
}

} // namespace mpeg
