#include "audio/mpeg/MpegSynthesis.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/mpeg/MpegTables.h"

namespace mpeg {
namespace {

template <class T>
inline T Splat(float value);
template <>
inline float Splat<float>(float value) {
    return value;
}
#if defined(__SSE2__)
// Four floats as a plain vector type (the intrinsics' own type carries attributes that templates drop).
using Vec4 = float __attribute__((vector_size(16)));
template <>
inline Vec4 Splat<Vec4>(float value) {
    return _mm_set1_ps(value);
}
#endif

// Lee's recursive DCT-II: the even outputs are the half-size transform of the folded sums, the odd
// outputs the sums of neighbours of the half-size transform of the scaled differences. T is a float
// or a vector of four independent transforms.
template <int N, class T>
struct Dct {
    [[gnu::always_inline]] static inline void Run(const T* in, T* out, const float* factors) {
        constexpr int H = N / 2;
        T even[H], odd[H], evenOut[H], oddOut[H];
        for (int k = 0; k < H; ++k) {
            const T a = in[k];
            const T b = in[N - 1 - k];
            even[k] = a + b;
            odd[k] = (a - b) * Splat<T>(factors[H + k]);
        }
        Dct<H, T>::Run(even, evenOut, factors);
        Dct<H, T>::Run(odd, oddOut, factors);
        for (int m = 0; m < H - 1; ++m) {
            out[2 * m] = evenOut[m];
            out[2 * m + 1] = oddOut[m] + oddOut[m + 1];
        }
        out[N - 2] = evenOut[H - 1];
        out[N - 1] = oddOut[H - 1];
    }
};

template <class T>
struct Dct<1, T> {
    [[gnu::always_inline]] static inline void Run(const T* in, T* out, const float*) { out[0] = in[0]; }
};

} // namespace

void Dct32(const float* in, float* out) { Dct<32, float>::Run(in, out, GetTables().dctFactors); }

CSynthesis::CSynthesis() : tables_(&GetTables()) { Reset(); }

void CSynthesis::Reset() {
    std::memset(ring_, 0, sizeof(ring_));
    slot_[0] = slot_[1] = 0;
}

void CSynthesis::Run(int channel, const float (*subbands)[32], int slots, float* out, int shift) {
    const int outSamples = 32 >> shift;
#if defined(__SSE2__)
    static const float kZero[32] = {};
    for (int first = 0; first < slots; first += 4) {
        const int count = std::min(4, slots - first);
        const float* rows[4];
        for (int i = 0; i < 4; ++i) rows[i] = i < count ? subbands[first + i] : kZero;
        // Lane i of in[k] is subband k of slot first + i.
        Vec4 in[32];
        for (int k = 0; k < 32; k += 4) {
            __m128 r0 = _mm_loadu_ps(rows[0] + k), r1 = _mm_loadu_ps(rows[1] + k);
            __m128 r2 = _mm_loadu_ps(rows[2] + k), r3 = _mm_loadu_ps(rows[3] + k);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            in[k] = r0;
            in[k + 1] = r1;
            in[k + 2] = r2;
            in[k + 3] = r3;
        }
        Vec4 x[32];
        Dct<32, Vec4>::Run(in, x, tables_->dctFactors);
        alignas(16) float transformed[4][32];
        for (int m = 0; m < 32; m += 4) {
            __m128 r0 = x[m], r1 = x[m + 1], r2 = x[m + 2], r3 = x[m + 3];
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_store_ps(transformed[0] + m, r0);
            _mm_store_ps(transformed[1] + m, r1);
            _mm_store_ps(transformed[2] + m, r2);
            _mm_store_ps(transformed[3] + m, r3);
        }
        for (int i = 0; i < count; ++i) Window(channel, transformed[i], out + (first + i) * outSamples, shift);
    }
#else
    for (int s = 0; s < slots; ++s) {
        float transformed[32];
        Dct<32, float>::Run(subbands[s], transformed, tables_->dctFactors);
        Window(channel, transformed, out + s * outSamples, shift);
    }
#endif
}

void CSynthesis::Window(int channel, const float* x, float* out, int shift) {
    const Tables& tables = *tables_;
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
    const float* rows[16];
    for (int r = 0; r < 16; ++r) rows[r] = ring_[channel][(slot + r) & 15] + ((r & 1) << 5);
#if defined(__SSE2__)
    // Four outputs at a time, the 16 taps in two independent sums.
    for (int q = 0; q < 32; q += 4) {
        __m128 even = _mm_mul_ps(_mm_load_ps(tables.window[0] + q), _mm_load_ps(rows[0] + q));
        __m128 odd = _mm_mul_ps(_mm_load_ps(tables.window[1] + q), _mm_load_ps(rows[1] + q));
#pragma GCC unroll 7
        for (int r = 2; r < 16; r += 2) {
            even = _mm_add_ps(even, _mm_mul_ps(_mm_load_ps(tables.window[r] + q), _mm_load_ps(rows[r] + q)));
            odd = _mm_add_ps(odd, _mm_mul_ps(_mm_load_ps(tables.window[r + 1] + q), _mm_load_ps(rows[r + 1] + q)));
        }
        _mm_store_ps(sum + q, _mm_add_ps(even, odd));
    }
#else
    for (int j = 0; j < 32; ++j) {
        float acc = 0.0f;
        for (int r = 0; r < 16; ++r) acc += tables.window[r][j] * rows[r][j];
        sum[j] = acc;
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
