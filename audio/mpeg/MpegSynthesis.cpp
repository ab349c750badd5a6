/*
 * Runs the polyphase synthesis filter bank. Each slot's 32 subband samples go through a recursive
 * 32-point DCT and are unfolded into a 64-value vector; that vector is windowed with the 15
 * vectors before it into 32 PCM samples, of which every (1 << shift)-th is kept. Run splits its
 * input into parts of at most 36 slots. RunPart writes each part's vectors into the channel's
 * history right after the 15 kept ones, windows them, and then moves the last 15 to the front for
 * the next call. With SSE2 the DCT runs on four slots per vector, or on eight with AVX2 and FMA; a
 * function pointer set at start-up picks the path, and UseWideSynthesis can switch it.
 */
#include "audio/mpeg/MpegSynthesis.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "audio/mpeg/MpegTables.h"

namespace mpeg {
namespace {

#if defined(__SSE2__)
// Four and eight floats as plain vector types (the intrinsics' own types carry attributes that
// templates drop). The eight-wide one is only used inside functions built for AVX2.
using Vec4 = float __attribute__((vector_size(16)));
using Vec8 = float __attribute__((vector_size(32)));
#endif

// Lee's recursive DCT-II: the even outputs are the half-size transform of the folded sums, the odd
// outputs the sums of neighbours of the half-size transform of the scaled differences. T is a float
// or a vector of four or eight independent transforms.
template <int N, class T> struct Dct {
    // Example for N = 4: even = {in0 + in3, in1 + in2} and odd = {(in0 - in3) f[2], (in1 - in2)
    // f[3]}, which give out = {E0, O0 + O1, E1, O1}. Each size reads its factors from offset H
    // upward, so all sizes share one table: N = 32 uses factors[16..31], N = 16 uses
    // factors[8..15], down to factors[1] for N = 2.
    [[gnu::always_inline]] static inline void Run(const T* in, T* out, const float* factors)
    {
        constexpr int H = N / 2;
        T even[H], odd[H], evenOut[H], oddOut[H];
#pragma GCC unroll 16
        for (int k = 0; k < H; ++k) {
            const T a = in[k];
            const T b = in[N - 1 - k];
            even[k] = a + b;
            odd[k] = (a - b) * factors[H + k];
        }
        Dct<H, T>::Run(even, evenOut, factors);
        Dct<H, T>::Run(odd, oddOut, factors);
#pragma GCC unroll 16
        for (int m = 0; m < H - 1; ++m) {
            out[2 * m] = evenOut[m];
            out[2 * m + 1] = oddOut[m] + oddOut[m + 1];
        }
        out[N - 2] = evenOut[H - 1];
        out[N - 1] = oddOut[H - 1];
    }
};

// Size 1 ends the recursion: the transform of one value is that value.
template <class T> struct Dct<1, T> {
    [[gnu::always_inline]] static inline void Run(const T* in, T* out, const float*) { out[0] = in[0]; }
};

} // namespace

namespace {

// The 64-value vector V[i] = sum S[k] cos((16 + i)(2k + 1) pi / 64) of one slot, from the DCT's
// outputs X by its symmetries: V[i] = X[16 + i] (i < 16), V[16] = 0, V[i] = -X[48 - i]
// (16 < i < 48), V[i] = -X[i - 48].
inline void BuildVector(const float* x, float* v)
{
#if defined(__SSE2__)
    const auto reverse = [](__m128 a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3)); };
    const auto negate = [](__m128 a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); };
    const __m128 x0 = _mm_load_ps(x), x4 = _mm_load_ps(x + 4), x8 = _mm_load_ps(x + 8), x12 = _mm_load_ps(x + 12);
    const __m128 x16 = _mm_load_ps(x + 16), x20 = _mm_load_ps(x + 20), x24 = _mm_load_ps(x + 24),
                 x28 = _mm_load_ps(x + 28);
    // The aligned stores give v[0..15] = x[16..31].
    _mm_store_ps(v, x16);
    _mm_store_ps(v + 4, x20);
    _mm_store_ps(v + 8, x24);
    _mm_store_ps(v + 12, x28);
    // v[17..31] = -x[31..17], v[33..47] = -x[15..1], v[48..63] = -x[0..15].
    _mm_store_ps(v + 48, negate(x0));
    _mm_store_ps(v + 52, negate(x4));
    _mm_store_ps(v + 56, negate(x8));
    _mm_store_ps(v + 60, negate(x12));
    // Each reversed and negated block runs backwards, so the store at v + 17 gives v[17..20] =
    // -x[31..28]. The unaligned stores at 29 and 45 also write v[32] = -x[16] and v[48] = -x[0],
    // the values the formula gives there. v[16] is the only entry that no store covers.
    _mm_storeu_ps(v + 17, negate(reverse(x28)));
    _mm_storeu_ps(v + 21, negate(reverse(x24)));
    _mm_storeu_ps(v + 25, negate(reverse(x20)));
    _mm_storeu_ps(v + 29, negate(reverse(x16)));
    v[16] = 0.0f;
    _mm_storeu_ps(v + 33, negate(reverse(x12)));
    _mm_storeu_ps(v + 37, negate(reverse(x8)));
    _mm_storeu_ps(v + 41, negate(reverse(x4)));
    _mm_storeu_ps(v + 45, negate(reverse(x0)));
    v[32] = -x[16];
    v[48] = -x[0];
#else
    for (int i = 0; i < 16; ++i)
        v[i] = x[16 + i];
    v[16] = 0.0f;
    for (int i = 17; i < 32; ++i)
        v[i] = -x[48 - i];
    // With j below 16 this gives v[32..47] = -x[16..1]; from j = 16 it gives v[48..63] =
    // -x[0..15].
    for (int j = 0; j < 16; ++j)
        v[32 + j] = -x[16 - j];
    for (int j = 16; j < 32; ++j)
        v[32 + j] = -x[j - 16];
#endif
}

// Picks every (1 << shift)-th of 32 window sums.
inline void Decimate(const float* sum, float* out, int shift)
{
    // Example: shift 1 keeps sums 0, 2, ..., 30 as out[0..15], and shift 2 keeps 0, 4, ..., 28 as
    // out[0..7]. The output must hold 32 >> shift values.
    const int step = 1 << shift;
    for (int j = 0, o = 0; j < 32; j += step, ++o)
        out[o] = sum[j];
}

// The window sums of N consecutive slots (N = 1..4): out_i[j] = sum over taps r of
// window[r][j] * history[i - r][j + 32 (r & 1)], slot i's vector being history[i]. Each sum is
// formed as two chains, even and odd taps, added at the end; the slots share the window loads.
using WindowBlockFunction = void (*)(const float (*window)[32], const float (*history)[64], int count, float* out,
                                     int outSamples, int shift);

#if defined(__SSE2__)
// history points at the first slot's vector, so negative indices reach back. Tap r of slot i reads
// history[i - r], and the odd chain goes down to history[-15] for slot 0, so 15 earlier vectors
// must lie in front of it.
template <int N>
inline void WindowBlockSse(const float (*window)[32], const float (*history)[64], float* out, int outSamples, int shift)
{
    // sums is used only when shift is non-zero. With shift 0, each group of four sums goes
    // straight to out through an unaligned store.
    alignas(16) float sums[N][32];
    for (int q = 0; q < 32; q += 4) {
        __m128 even[N], odd[N];
        // Taps 0 and 1 start the even and odd chains with a multiply, and the loop adds taps 2..15
        // in pairs. The two chains give each slot two independent running sums; the window rows
        // loaded for a tap serve all N slots.
        const __m128 w0 = _mm_load_ps(window[0] + q), w1 = _mm_load_ps(window[1] + q);
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            even[i] = _mm_mul_ps(w0, _mm_load_ps(history[i] + q));
            odd[i] = _mm_mul_ps(w1, _mm_load_ps(history[i - 1] + 32 + q));
        }
#pragma GCC unroll 7
        for (int r = 2; r < 16; r += 2) {
            const __m128 we = _mm_load_ps(window[r] + q), wo = _mm_load_ps(window[r + 1] + q);
#pragma GCC unroll 4
            for (int i = 0; i < N; ++i) {
                even[i] = _mm_add_ps(even[i], _mm_mul_ps(we, _mm_load_ps(history[i - r] + q)));
                odd[i] = _mm_add_ps(odd[i], _mm_mul_ps(wo, _mm_load_ps(history[i - r - 1] + 32 + q)));
            }
        }
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            const __m128 sum = _mm_add_ps(even[i], odd[i]);
            if (shift == 0)
                _mm_storeu_ps(out + i * outSamples + q, sum);
            else
                _mm_store_ps(sums[i] + q, sum);
        }
    }
    if (shift != 0)
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i)
            Decimate(sums[i], out + i * outSamples, shift);
}

// Dispatches the slot count to a fixed-size instance so its loops can be unrolled. Counts of 4 and
// above take the four-slot instance; the callers shown pass min(4, ...).
void WindowBlock(const float (*window)[32], const float (*history)[64], int count, float* out, int outSamples,
                 int shift)
{
    switch (count) {
    case 1: WindowBlockSse<1>(window, history, out, outSamples, shift); break;
    case 2: WindowBlockSse<2>(window, history, out, outSamples, shift); break;
    case 3: WindowBlockSse<3>(window, history, out, outSamples, shift); break;
    default: WindowBlockSse<4>(window, history, out, outSamples, shift); break;
    }
}

// The same with eight outputs at a time and fused multiply-adds, where the processor has them.
template <int N>
__attribute__((target("avx2,fma"), always_inline)) inline void
WindowBlockAvx(const float (*window)[32], const float (*history)[64], float* out, int outSamples, int shift)
{
    // Same layout as the four-wide version, with q stepping over eight columns, so each window row
    // is four loads instead of eight.
    alignas(32) float sums[N][32];
    for (int q = 0; q < 32; q += 8) {
        __m256 even[N], odd[N];
        const __m256 w0 = _mm256_load_ps(window[0] + q), w1 = _mm256_load_ps(window[1] + q);
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            even[i] = _mm256_mul_ps(w0, _mm256_load_ps(history[i] + q));
            odd[i] = _mm256_mul_ps(w1, _mm256_load_ps(history[i - 1] + 32 + q));
        }
#pragma GCC unroll 7
        for (int r = 2; r < 16; r += 2) {
            const __m256 we = _mm256_load_ps(window[r] + q), wo = _mm256_load_ps(window[r + 1] + q);
#pragma GCC unroll 4
            for (int i = 0; i < N; ++i) {
                // fmadd rounds the product and sum once, so its results can differ in the last
                // bits from the SSE path's separate multiply and add.
                even[i] = _mm256_fmadd_ps(we, _mm256_load_ps(history[i - r] + q), even[i]);
                odd[i] = _mm256_fmadd_ps(wo, _mm256_load_ps(history[i - r - 1] + 32 + q), odd[i]);
            }
        }
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            const __m256 sum = _mm256_add_ps(even[i], odd[i]);
            if (shift == 0)
                _mm256_storeu_ps(out + i * outSamples + q, sum);
            else
                _mm256_store_ps(sums[i] + q, sum);
        }
    }
    if (shift != 0)
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i)
            Decimate(sums[i], out + i * outSamples, shift);
}

__attribute__((target("avx2,fma"))) void WindowBlockWide(const float (*window)[32], const float (*history)[64],
                                                         int count, float* out, int outSamples, int shift)
{
    switch (count) {
    case 1: WindowBlockAvx<1>(window, history, out, outSamples, shift); break;
    case 2: WindowBlockAvx<2>(window, history, out, outSamples, shift); break;
    case 3: WindowBlockAvx<3>(window, history, out, outSamples, shift); break;
    default: WindowBlockAvx<4>(window, history, out, outSamples, shift); break;
    }
}

// Transposes the 8 x 8 block rows[0..7][0..7] into columns.
__attribute__((target("avx2,fma"), always_inline)) inline void
Transpose8(__m256& r0, __m256& r1, __m256& r2, __m256& r3, __m256& r4, __m256& r5, __m256& r6, __m256& r7)
{
    // The unpacks interleave pairs of rows within each 128-bit half, and the shuffles gather
    // four-element pieces of columns. permute2f128 then joins the low halves (0x20) or high halves
    // (0x31) of those pieces, so that afterwards r_j holds element j of every input row.
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r0 = _mm256_permute2f128_ps(u0, u4, 0x20);
    r1 = _mm256_permute2f128_ps(u1, u5, 0x20);
    r2 = _mm256_permute2f128_ps(u2, u6, 0x20);
    r3 = _mm256_permute2f128_ps(u3, u7, 0x20);
    r4 = _mm256_permute2f128_ps(u0, u4, 0x31);
    r5 = _mm256_permute2f128_ps(u1, u5, 0x31);
    r6 = _mm256_permute2f128_ps(u2, u6, 0x31);
    r7 = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Up to eight slots with AVX2: the transform on eight slots at once, one per lane, then the window
// sums four slots at a time. Missing slots are transformed as silence and not written.
__attribute__((target("avx2,fma"))) void TransformAndWindowWide(const Tables& tables, const float (*subbands)[32],
                                                                int count, float (*vectors)[64], float* out, int shift)
{
    // Slots past count read the shared zero row, so the eight-lane DCT always has full input.
    // Their lanes are computed but never turned into vectors or output.
    static const float kZero[32] = {};
    const float* rows[8];
    for (int i = 0; i < 8; ++i)
        rows[i] = i < count ? subbands[i] : kZero;
    Vec8 in[32];
    for (int k = 0; k < 32; k += 8) {
        __m256 r0 = _mm256_loadu_ps(rows[0] + k), r1 = _mm256_loadu_ps(rows[1] + k);
        __m256 r2 = _mm256_loadu_ps(rows[2] + k), r3 = _mm256_loadu_ps(rows[3] + k);
        __m256 r4 = _mm256_loadu_ps(rows[4] + k), r5 = _mm256_loadu_ps(rows[5] + k);
        __m256 r6 = _mm256_loadu_ps(rows[6] + k), r7 = _mm256_loadu_ps(rows[7] + k);
        Transpose8(r0, r1, r2, r3, r4, r5, r6, r7);
        // After the transpose, lane i of in[k] is subband k of slot i, one Vec8 per subband.
        in[k] = r0;
        in[k + 1] = r1;
        in[k + 2] = r2;
        in[k + 3] = r3;
        in[k + 4] = r4;
        in[k + 5] = r5;
        in[k + 6] = r6;
        in[k + 7] = r7;
    }
    Vec8 x[32];
    // One call transforms all eight slots at once, one per lane.
    Dct<32, Vec8>::Run(in, x, tables.dctFactors);
    alignas(32) float transformed[8][32];
    for (int m = 0; m < 32; m += 8) {
        __m256 r0 = x[m], r1 = x[m + 1], r2 = x[m + 2], r3 = x[m + 3];
        __m256 r4 = x[m + 4], r5 = x[m + 5], r6 = x[m + 6], r7 = x[m + 7];
        Transpose8(r0, r1, r2, r3, r4, r5, r6, r7);
        _mm256_store_ps(transformed[0] + m, r0);
        _mm256_store_ps(transformed[1] + m, r1);
        _mm256_store_ps(transformed[2] + m, r2);
        _mm256_store_ps(transformed[3] + m, r3);
        _mm256_store_ps(transformed[4] + m, r4);
        _mm256_store_ps(transformed[5] + m, r5);
        _mm256_store_ps(transformed[6] + m, r6);
        _mm256_store_ps(transformed[7] + m, r7);
    }
    // Only the real slots get vectors, written into the history at vectors[i], where later slots'
    // taps find them.
    for (int i = 0; i < count; ++i)
        BuildVector(transformed[i], vectors[i]);
    const int outSamples = 32 >> shift;
    // Eight slots are windowed as two fixed four-slot blocks. Fewer go through WindowBlockWide in
    // groups of up to four; for example, count 6 gives blocks of 4 and 2.
    if (count == 8) {
        WindowBlockAvx<4>(tables.window, vectors, out, outSamples, shift);
        WindowBlockAvx<4>(tables.window, vectors + 4, out + 4 * outSamples, outSamples, shift);
    } else {
        for (int first = 0; first < count; first += 4)
            WindowBlockWide(tables.window, vectors + first, std::min(4, count - first), out + first * outSamples,
                            outSamples, shift);
    }
}

WindowBlockFunction ChooseWindowBlock()
{
    // The processor check runs from g_windowBlock's initialiser, before main, where
    // __builtin_cpu_supports needs __builtin_cpu_init to have run first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? WindowBlockWide : WindowBlock;
}

// Set once during static initialisation. RunPart compares this pointer with WindowBlockWide to
// decide whether the eight-slot transform runs as well.
WindowBlockFunction g_windowBlock = ChooseWindowBlock();
#else
void WindowBlock(const float (*window)[32], const float (*history)[64], int count, float* out, int outSamples,
                 int shift)
{
    // The same taps and two chains as the SIMD versions, one output at a time, reading up to 15
    // vectors before history[0].
    for (int i = 0; i < count; ++i) {
        float sum[32];
        for (int j = 0; j < 32; ++j) {
            float even = window[0][j] * history[i][j];
            float odd = window[1][j] * history[i - 1][32 + j];
            for (int r = 2; r < 16; r += 2) {
                even += window[r][j] * history[i - r][j];
                odd += window[r + 1][j] * history[i - r - 1][32 + j];
            }
            sum[j] = even + odd;
        }
        if (shift == 0)
            std::memcpy(out + i * outSamples, sum, sizeof(sum));
        else
            Decimate(sum, out + i * outSamples, shift);
    }
}
#endif

} // namespace

// tables_ points at the shared table set that supplies the DCT factors and the 16 rows of 32
// window coefficients.
CSynthesis::CSynthesis() : tables_(&GetTables()) { Reset(); }

// Zeroing the history makes a stream's first slots window against silence rather than against
// stale vectors.
void CSynthesis::Reset() { std::memset(history_, 0, sizeof(history_)); }

void CSynthesis::Run(int channel, const float (*subbands)[32], int slots, float* out, int shift)
{
    const int outSamples = 32 >> shift;
    // Example: 50 slots run as parts of 36 and 14 slots, the second part writing from out + 36 *
    // (32 >> shift).
    for (int first = 0; first < slots; first += kMaxSlots) {
        const int count = std::min(kMaxSlots, slots - first);
        RunPart(channel, subbands + first, count, out + first * outSamples, shift);
    }
}

void CSynthesis::RunPart(int channel, const float (*subbands)[32], int slots, float* out, int shift)
{
    // Each channel's history has 15 + 36 rows: rows 0..14 hold the previous vectors, and this
    // part's vectors start at row 15.
    float(*history)[64] = history_[channel];
    float(*vectors)[64] = history + (kTaps - 1); // this run's vectors
    const int outSamples = 32 >> shift;
#if defined(__SSE2__)
    // Testing the pointer makes the eight-slot transform and the wide window block switch
    // together.
    if (g_windowBlock == WindowBlockWide) {
        for (int first = 0; first < slots; first += 8)
            TransformAndWindowWide(*tables_, subbands + first, std::min(8, slots - first), vectors + first,
                                   out + first * outSamples, shift);
    } else {
        static const float kZero[32] = {};
        // Works in groups of four slots: transpose, run one four-lane DCT, transpose back, build
        // the vectors and window them. Windowing a group straight away works because each slot
        // reads only its own and earlier vectors.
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
            // The transpose back makes transformed[i] hold the 32 DCT outputs of slot first + i.
            for (int m = 0; m < 32; m += 4) {
                __m128 r0 = x[m], r1 = x[m + 1], r2 = x[m + 2], r3 = x[m + 3];
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_store_ps(transformed[0] + m, r0);
                _mm_store_ps(transformed[1] + m, r1);
                _mm_store_ps(transformed[2] + m, r2);
                _mm_store_ps(transformed[3] + m, r3);
            }
            for (int i = 0; i < count; ++i)
                BuildVector(transformed[i], vectors[first + i]);
            // In this build WindowBlock is the SSE dispatcher, which is the block in use whenever
            // this branch runs.
            WindowBlock(tables_->window, vectors + first, count, out + first * outSamples, outSamples, shift);
        }
    }
#else
    // The scalar path transforms every slot of the part first and then windows them in groups of
    // four, each slot reading vectors s - 15 to s.
    for (int s = 0; s < slots; ++s) {
        alignas(16) float transformed[32];
        Dct<32, float>::Run(subbands[s], transformed, tables_->dctFactors);
        BuildVector(transformed, vectors[s]);
    }
    for (int s = 0; s < slots; s += 4)
        WindowBlock(tables_->window, vectors + s, std::min(4, slots - s), out + s * outSamples, outSamples, shift);
#endif
    // The last 15 vectors stay for the next run.
    std::memmove(history, history + slots, sizeof(history[0]) * (kTaps - 1));
}

// Turning the wide path on repeats the processor check, so a processor without AVX2 and FMA stays
// on the four-wide path. Both paths keep their vectors in the same history, so switching between
// runs keeps the filter continuous.
bool UseWideSynthesis(bool wide)
{
#if defined(__SSE2__)
    const bool old = g_windowBlock == WindowBlockWide;
    g_windowBlock = wide ? ChooseWindowBlock() : WindowBlock;
    return old;
#else
    (void)wide;
    return false;
#endif
}

} // namespace mpeg
