#include "audio/mpeg/MpegSynthesis.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "audio/mpeg/MpegTables.h"

namespace mpeg {
namespace {

template <class T> inline T Splat(float value);
template <> inline float Splat<float>(float value) { return value; }
#if defined(__SSE2__)
// Four floats as a plain vector type (the intrinsics' own type carries attributes that templates drop).
using Vec4 = float __attribute__((vector_size(16)));
template <> inline Vec4 Splat<Vec4>(float value) { return _mm_set1_ps(value); }
#endif

// Lee's recursive DCT-II: the even outputs are the half-size transform of the folded sums, the odd
// outputs the sums of neighbours of the half-size transform of the scaled differences. T is a float
// or a vector of four independent transforms.
template <int N, class T> struct Dct {
    [[gnu::always_inline]] static inline void Run(const T* in, T* out, const float* factors)
    {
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

template <class T> struct Dct<1, T> {
    [[gnu::always_inline]] static inline void Run(const T* in, T* out, const float*) { out[0] = in[0]; }
};

} // namespace

CSynthesis::CSynthesis() : tables_(&GetTables()) { Reset(); }

void CSynthesis::Reset()
{
    std::memset(ring_, 0, sizeof(ring_));
    slot_[0] = slot_[1] = 0;
}

void CSynthesis::Run(int channel, const float (*subbands)[32], int slots, float* out, int shift)
{
    const int outSamples = 32 >> shift;
#if defined(__SSE2__)
    static const float kZero[32] = {};
    for (int first = 0; first < slots; first += 4) {
        const int count = std::min(4, slots - first);
        const float* rows[4];
        for (int i = 0; i < 4; ++i)
            rows[i] = i < count ? subbands[first + i] : kZero;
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
        for (int i = 0; i < count; ++i)
            Window(channel, transformed[i], out + (first + i) * outSamples, shift);
    }
#else
    for (int s = 0; s < slots; ++s) {
        float transformed[32];
        Dct<32, float>::Run(subbands[s], transformed, tables_->dctFactors);
        Window(channel, transformed, out + s * outSamples, shift);
    }
#endif
}

namespace {

// The window sums of one slot: sum[j] = sum over taps r of window[r][j] * rows[r][j].
#if defined(__SSE2__)
void WindowSums(const float (*window)[32], const float* const* rows, float* sum)
{
    // Four outputs at a time, the 16 taps in two independent sums.
    for (int q = 0; q < 32; q += 4) {
        __m128 even = _mm_mul_ps(_mm_load_ps(window[0] + q), _mm_load_ps(rows[0] + q));
        __m128 odd = _mm_mul_ps(_mm_load_ps(window[1] + q), _mm_load_ps(rows[1] + q));
#pragma GCC unroll 7
        for (int r = 2; r < 16; r += 2) {
            even = _mm_add_ps(even, _mm_mul_ps(_mm_load_ps(window[r] + q), _mm_load_ps(rows[r] + q)));
            odd = _mm_add_ps(odd, _mm_mul_ps(_mm_load_ps(window[r + 1] + q), _mm_load_ps(rows[r + 1] + q)));
        }
        _mm_store_ps(sum + q, _mm_add_ps(even, odd));
    }
}

// The same with eight outputs at a time and fused multiply-adds, where the processor has them.
__attribute__((target("avx2,fma"))) void WindowSumsAvx(const float (*window)[32], const float* const* rows, float* sum)
{
    for (int q = 0; q < 32; q += 8) {
        __m256 even = _mm256_mul_ps(_mm256_load_ps(window[0] + q), _mm256_load_ps(rows[0] + q));
        __m256 odd = _mm256_mul_ps(_mm256_load_ps(window[1] + q), _mm256_load_ps(rows[1] + q));
#pragma GCC unroll 7
        for (int r = 2; r < 16; r += 2) {
            even = _mm256_fmadd_ps(_mm256_load_ps(window[r] + q), _mm256_load_ps(rows[r] + q), even);
            odd = _mm256_fmadd_ps(_mm256_load_ps(window[r + 1] + q), _mm256_load_ps(rows[r + 1] + q), odd);
        }
        _mm256_store_ps(sum + q, _mm256_add_ps(even, odd));
    }
}

using WindowSumsFunction = void (*)(const float (*)[32], const float* const*, float*);

WindowSumsFunction ChooseWindowSums()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? WindowSumsAvx : WindowSums;
}

WindowSumsFunction g_windowSums = ChooseWindowSums();

inline __m128 Reverse(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
inline __m128 Negate(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }
#else
void WindowSums(const float (*window)[32], const float* const* rows, float* sum)
{
    for (int j = 0; j < 32; ++j) {
        float acc = 0.0f;
        for (int r = 0; r < 16; ++r)
            acc += window[r][j] * rows[r][j];
        sum[j] = acc;
    }
}
#endif

} // namespace

void CSynthesis::Window(int channel, const float* x, float* out, int shift)
{
    const Tables& tables = *tables_;
    // The 64-value vector V[i] = sum S[k] cos((16 + i)(2k + 1) pi / 64), from the DCT's symmetries:
    // V[i] = X[16 + i] (i < 16), V[16] = 0, V[i] = -X[48 - i] (16 < i < 48), V[i] = -X[i - 48].
    const int slot = (slot_[channel] - 1) & 15;
    slot_[channel] = slot;
    float* v = ring_[channel][slot];
#if defined(__SSE2__)
    const __m128 x0 = _mm_loadu_ps(x), x4 = _mm_loadu_ps(x + 4), x8 = _mm_loadu_ps(x + 8), x12 = _mm_loadu_ps(x + 12);
    const __m128 x16 = _mm_loadu_ps(x + 16), x20 = _mm_loadu_ps(x + 20), x24 = _mm_loadu_ps(x + 24),
                 x28 = _mm_loadu_ps(x + 28);
    _mm_store_ps(v, x16);
    _mm_store_ps(v + 4, x20);
    _mm_store_ps(v + 8, x24);
    _mm_store_ps(v + 12, x28);
    // v[17..31] = -x[31..17], v[33..47] = -x[15..1], v[48..63] = -x[0..15].
    _mm_store_ps(v + 48, Negate(x0));
    _mm_store_ps(v + 52, Negate(x4));
    _mm_store_ps(v + 56, Negate(x8));
    _mm_store_ps(v + 60, Negate(x12));
    _mm_storeu_ps(v + 17, Negate(Reverse(_mm_loadu_ps(x + 28))));
    _mm_storeu_ps(v + 21, Negate(Reverse(_mm_loadu_ps(x + 24))));
    _mm_storeu_ps(v + 25, Negate(Reverse(_mm_loadu_ps(x + 20))));
    _mm_storeu_ps(v + 29, Negate(Reverse(_mm_loadu_ps(x + 16))));
    v[16] = 0.0f;
    _mm_storeu_ps(v + 33, Negate(Reverse(_mm_loadu_ps(x + 12))));
    _mm_storeu_ps(v + 37, Negate(Reverse(_mm_loadu_ps(x + 8))));
    _mm_storeu_ps(v + 41, Negate(Reverse(_mm_loadu_ps(x + 4))));
    _mm_storeu_ps(v + 45, Negate(Reverse(_mm_loadu_ps(x))));
    v[32] = -x[16];
    v[48] = -x[0];
#else
    for (int i = 0; i < 16; ++i)
        v[i] = x[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i < 32; ++i)
        v[i] = -x[48 - i];
    for (int j = 0; j < 16; ++j)
        v[32 + j] = -x[16 - j];
    for (int j = 16; j < 32; ++j)
        v[32 + j] = -x[j - 16];
#endif

    alignas(32) float sum[32];
    const float* rows[16];
    for (int r = 0; r < 16; ++r)
        rows[r] = ring_[channel][(slot + r) & 15] + ((r & 1) << 5);
#if defined(__SSE2__)
    g_windowSums(tables.window, rows, sum);
#else
    WindowSums(tables.window, rows, sum);
#endif
    if (shift == 0) {
        std::memcpy(out, sum, sizeof(sum));
    } else {
        const int step = 1 << shift;
        for (int j = 0, o = 0; j < 32; j += step, ++o)
            out[o] = sum[j];
    }
}

bool UseWideSynthesis(bool wide)
{
#if defined(__SSE2__)
    const bool old = g_windowSums == WindowSumsAvx;
    g_windowSums = wide ? ChooseWindowSums() : WindowSums;
    return old;
#else
    (void)wide;
    return false;
#endif
}

} // namespace mpeg
