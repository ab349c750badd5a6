#pragma once
// The polyphase synthesis filter bank: 32 subband samples in, 32 (or 16, 8 at half and quarter
// rate) PCM samples out per slot and channel.
//
// Each slot's subband samples go through a fast 32-point cosine transform into a 64-value vector
// that is appended to the channel's history; output sample j is the 16-tap windowed sum over the
// history, tap r taking the first or second half of the vector r slots back. The transform runs on
// four slots at once, one per SIMD lane; the window sums of four slots are formed together, so that
// each window coefficient is loaded once for all four. The history holds the 15 vectors before the
// current run and the run's own.

namespace mpeg {

struct Tables;

class CSynthesis {
public:
    static constexpr int kMaxSlots = 36; // slots of one call (one decoding unit)
    static constexpr int kTaps = 16;

    CSynthesis();
    void Reset();
    // `slots` consecutive slots of channel `channel` (32 subband samples each): writes
    // 32 >> shift samples per slot, in 16-bit scale, to `out`.
    void Run(int channel, const float (*subbands)[32], int slots, float* out, int shift);

private:
    void RunPart(int channel, const float (*subbands)[32], int slots, float* out, int shift);

    alignas(32) float history_[2][kTaps - 1 + kMaxSlots][64];
    const Tables* tables_;
};

// Whether the synthesis may use the processor's wide vectors (AVX2 and FMA, when present; on by
// default: the transform on eight slots at once, the window sums eight outputs at a time). Answers
// the previous choice. For the tests and benchmarks, which check both paths.
bool UseWideSynthesis(bool wide);

} // namespace mpeg
