#pragma once
// The polyphase synthesis filter bank: 32 subband samples in, 32 (or 16, 8 at half and quarter
// rate) PCM samples out per slot and channel.
//
// Each slot's subband samples go through a fast 32-point cosine transform into a 64-value vector
// that enters a 16-slot ring per channel; output sample j is the 16-tap windowed sum over the ring,
// tap r taking the first or second half of the vector r slots back. The transform runs on four
// slots at once, one per SIMD lane.

namespace mpeg {

struct Tables;

class CSynthesis {
public:
    CSynthesis();
    void Reset();
    // `slots` consecutive slots of channel `channel` (32 subband samples each): writes
    // 32 >> shift samples per slot, in 16-bit scale, to `out`.
    void Run(int channel, const float (*subbands)[32], int slots, float* out, int shift);

private:
    void Window(int channel, const float* transformed, float* out, int shift);

    alignas(32) float ring_[2][16][64];
    int slot_[2];
    const Tables* tables_;
};

// Whether the window sums may use the processor's wide vectors (AVX2 and FMA, when present; on by
// default). Answers the previous choice. For the tests, which check both paths.
bool UseWideSynthesis(bool wide);

} // namespace mpeg
