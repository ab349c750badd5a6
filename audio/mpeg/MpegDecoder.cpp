/*
 * Decodes MPEG audio into PCM one unit at a time; the header's layer value 0, 1 or 2 selects Layer
 * I, II or III. Refill keeps a sliding window of the input in in_, and FindFrame scans it for
 * headers that match the first frame. DecodeUnit decodes one or more frames into subband samples,
 * which Output mixes, scales, synthesises and stores as 16-bit integers or floats. Read and Peek
 * hand out unit bytes from frame_, or decode straight into the caller's buffer. Seek maps a byte
 * position to a unit, jumps in the input by a bitrate model built in ProbeLength, and decodes
 * pre-roll units before the target.
 */
#include "audio/mpeg/MpegDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace mpeg;

namespace {

// SetMixing treats a table equal to this one as off. Its values match what Output does with mixing
// off: each side comes from itself, mono is half of each side, and every output scale is 1.
constexpr float kNeutralMixing[9] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f};
// Mixing factors: left from left, left from right, right from right, right from left, output
// scale left, output scale right, mono from left, mono from right, output scale mono.
enum { kLL, kLR, kRR, kRL, kScaleL, kScaleR, kMonoL, kMonoR, kScaleMono };

// Bytes are taken in stream order, so the 11 sync bits end up in the top bits, which ProbeLength
// tests with word >> 21.
inline std::uint32_t LoadBigEndian32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Float (16-bit scale) to 16-bit PCM: rounded to nearest and clamped. `count` is a multiple of 4
// (of 8 for one channel).
#if defined(__SSE2__)
inline __m128i ToInt32(const float* in)
{
    // Clamping first matters: an out-of-range float would convert to the integer-indefinite value,
    // which turns a loud positive sample into -32768.
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_load_ps(in), _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
    return _mm_cvtps_epi32(v); // rounds to nearest in the default rounding mode
}
#endif

void StoreSixteenMono(const float* in, std::int16_t* out, int count)
{
#if defined(__SSE2__)
    for (int i = 0; i < count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(ToInt32(in + i), ToInt32(in + i + 4)));
#else
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(std::nearbyint(in[i]), -32768.0f, 32767.0f));
#endif
}

void StoreSixteenStereo(const float* left, const float* right, std::int16_t* out, int count)
{
#if defined(__SSE2__)
    for (int i = 0; i < count; i += 4) {
        const __m128i l = ToInt32(left + i);
        const __m128i r = ToInt32(right + i);
        // unpacklo and unpackhi give l0 r0 l1 r1 and l2 r2 l3 r3, so four frames become eight
        // interleaved samples.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                         _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r)));
    }
#else
    for (int i = 0; i < count; ++i) {
        out[2 * i] = static_cast<std::int16_t>(std::clamp(std::nearbyint(left[i]), -32768.0f, 32767.0f));
        out[2 * i + 1] = static_cast<std::int16_t>(std::clamp(std::nearbyint(right[i]), -32768.0f, 32767.0f));
    }
#endif
}

} // namespace

int CMpegMemoryInput::Read(void* destination, int n)
{
    // The count is clamped to what remains: size 100, position 90 and n 20 copy 10 bytes; a
    // negative n or a position at the end copies nothing.
    const int count = std::max(0, std::min(n, size_ - position_));
    std::memcpy(destination, data_ + position_, static_cast<std::size_t>(count));
    position_ += count;
    return count;
}

void CMpegMemoryInput::Seek(int position) { position_ = std::clamp(position, 0, size_); }

CMpegDecoder::CMpegDecoder()
{
    // Zeroed so the bit reader's 8-byte look-ahead reads zeros even before the first Refill.
    std::memset(in_, 0, sizeof(in_));
    std::memset(subbands_, 0, sizeof(subbands_));
}

// ---- input ---------------------------------------------------------------------------------------

void CMpegDecoder::ResetInput()
{
    // bufferOffset_ is left alone here: Open and Seek set it to the input offset the next read
    // comes from.
    fill_ = 0;
    bitPosition_ = 0;
    frameEnd_ = 0;
    inputEnded_ = false;
    havePending_ = false;
}

void CMpegDecoder::Refill()
{
    // Decoding may leave the bit position past the data, because a truncated frame ends beyond
    // fill_; clamping keeps consumed within the buffer.
    bitPosition_ = std::min<std::int64_t>(bitPosition_, std::int64_t{fill_} * 8);
    const int consumed = static_cast<int>(bitPosition_ >> 3);
    const int unread = fill_ - consumed;
    // For input without random access, threshold_ is the whole buffer, so every call compacts and
    // tops up. Random input waits until at most kInputMinimum bytes are left.
    if (unread > threshold_)
        return;
    std::memmove(in_, in_ + consumed, static_cast<std::size_t>(unread));
    // Positions are relative to in_[0]: after 1000 bytes are dropped, a frame end at bit 9000
    // becomes bit 1000, and bufferOffset_ grows by 1000.
    bitPosition_ -= std::int64_t{consumed} * 8;
    frameEnd_ -= std::int64_t{consumed} * 8;
    bufferOffset_ += consumed;
    fill_ = unread;
    // Reads until the buffer is full or kInputMinimum bytes are held, or until a read answers 0 or
    // less; that marks the input ended until ResetInput.
    while (!inputEnded_ && fill_ < kInputBufferSize) {
        const int got = input_->Read(in_ + fill_, kInputBufferSize - fill_);
        if (got <= 0) {
            inputEnded_ = true;
            break;
        }
        fill_ += got;
        if (fill_ >= kInputMinimum)
            break;
    }
    // Reading past the data yields zero bits.
    std::memset(in_ + fill_, 0, sizeof(in_) - static_cast<std::size_t>(fill_));
}

bool CMpegDecoder::Accepts(const FrameHeader& h) const
{
    // Index 0 is free format and 15 is reserved; neither is decoded.
    if (h.bitrateIndex == 0 || h.bitrateIndex == 15)
        return false;
    if (h.version == 2 && h.layer != 2)
        return false; // MPEG 2.5 exists only for Layer III
    // Once a reference exists, a header must match its version, layer, sampling rate and mode;
    // this turns away sync patterns in the data that describe a different stream.
    if (!haveReference_)
        return true;
    return h.version == reference_.version && h.layer == reference_.layer &&
           h.sampleRateIndex == reference_.sampleRateIndex && h.ComparableMode() == reference_.ComparableMode();
}

bool CMpegDecoder::FindFrame(FrameHeader& header)
{
    // Open's first header is handed back once, so the first DecodeUnit decodes the frame that Open
    // found.
    if (havePending_) {
        header = pending_;
        havePending_ = false;
        return true;
    }
    // Headers start on a byte boundary: bit 8195 rounds up to 8200.
    bitPosition_ = (bitPosition_ + 7) & ~std::int64_t{7};
    for (;;) {
        Refill();
        int p = static_cast<int>(bitPosition_ >> 3);
        if (fill_ - p < 4)
            return false;
        bool found = false;
        while (p + 3 < fill_) {
            if (in_[p] == 0xff && in_[p + 1] >= 0xe0) {
                // In a run of 0xFF bytes the last one before the second sync byte starts the header.
                if (in_[p + 1] == 0xff && in_[p + 2] >= 0xe0) {
                    ++p;
                    continue;
                }
                FrameHeader h;
                const bool parsed = h.Parse(LoadBigEndian32(in_ + p) & 0x1fffff);
                if (!haveReference_ && h.version != 3 && h.layer != 3 &&
                    (h.bitrateIndex == 0 || h.sampleRateIndex == 3)) {
                    // The stream's first frame is in free format or has the reserved sampling
                    // frequency: nothing of it can be decoded, and whatever sync words its data
                    // happens to hold further on are not frames.
                    bitPosition_ = std::int64_t{p} * 8;
                    return false;
                }
                if (parsed && Accepts(h)) {
                    header = h;
                    found = true;
                    break;
                }
            }
            ++p;
        }
        // The scan position is kept, so the bytes already ruled out are dropped by the next
        // Refill.
        bitPosition_ = std::int64_t{p} * 8;
        if (!found) {
            // Fewer than 4 bytes left unscanned: fetch more, unless the input has ended.
            if (inputEnded_)
                return false;
            continue;
        }
        // The first accepted header becomes the reference that Accepts compares every later header
        // with.
        if (!haveReference_) {
            reference_ = header;
            haveReference_ = true;
        }
        // This is the header's absolute input offset; ProbeLength starts its walk here.
        frameOffset_ = bufferOffset_ + p;
        bitPosition_ += 32;
        // Refill runs before frameEnd_ is set, so the end is measured in the compacted buffer: a
        // 417-byte frame ends 413 x 8 = 3304 bits after its header.
        Refill();
        frameEnd_ = bitPosition_ + std::int64_t{header.FrameBytes() - 4} * 8;
        if (header.crc)
            bitPosition_ += 16; // the CRC is not checked
        return true;
    }
}

// ---- opening -------------------------------------------------------------------------------------

int CMpegDecoder::Open(CMpegInput* input, int* samplesPerSecond, bool* stereo, bool sixteenBit, int downsampling,
                       int channels)
{
    input_ = input;
    random_ = input->IsRandomAccess();
    // Random input refills late and can be repositioned; other input refills on every call.
    threshold_ = random_ ? kInputMinimum : kInputBufferSize;
    bytesPerSample_ = sixteenBit ? 2 : 4;
    // Each step halves the rate: 44100 Hz becomes 22050 at 1 and 11025 at 2.
    shift_ = std::clamp(downsampling, 0, 2);
    bufferOffset_ = 0;
    if (random_)
        input_->Seek(0);
    ResetInput();
    haveReference_ = false;
    ended_ = false;
    synthesis_.Reset();
    layer3_.Reset();
    std::memset(subbands_, 0, sizeof(subbands_));

    FrameHeader first;
    // Besides finding the first header, this sets reference_, on which the channel count, the
    // length model and the reported rate depend.
    if (!FindFrame(first))
        return -1;
    pending_ = first;
    havePending_ = true;

    streamChannels_ = reference_.Channels();
    outChannels_ = channels == 0 ? streamChannels_ : std::clamp(channels, 1, 2);
    // Bytes per unit: for 16-bit stereo, 2 bytes x 2 channels x kUnitSamples, halved for each
    // downsampling step.
    unitBytes_ = (bytesPerSample_ * outChannels_ * kUnitSamples) >> shift_;
    UpdateFactors();

    totalUnits_ = 0;
    ProbeLength();

    // Unit 0 is decoded up front into frame_; unit_ 1 with readOffset_ 0 makes Position 0.
    if (!DecodeUnit(frame_))
        return -1;
    frameHoldsUnit_ = true;
    unit_ = 1;
    readOffset_ = 0;
    if (samplesPerSecond)
        *samplesPerSecond = reference_.SampleRate() >> shift_;
    if (stereo)
        *stereo = outChannels_ == 2;
    return 0;
}

void CMpegDecoder::ProbeLength()
{
    const int rate = reference_.SampleRate();
    std::int64_t bitrate = std::int64_t{reference_.BitrateKbps()} * 1000;
    // Only Layer III on random input is probed: up to 8 headers are read straight from the input
    // and their bit rates averaged.
    if (random_ && reference_.layer == 2) {
        // Average the bit rates of up to 8 consecutive frames, read straight from the input.
        std::int64_t sum = 0;
        int count = 0;
        std::int64_t position = frameOffset_;
        const int length = input_->Length();
        // Frame bytes are step x bitrate / rate + padding: 144 x 128000 / 44100 truncates to 417.
        const int step = reference_.IsLsf() ? 72 : 144;
        for (int i = 0; i < 8 && position + 4 <= length; ++i) {
            std::uint8_t bytes[4];
            input_->Seek(static_cast<int>(position));
            if (input_->Read(bytes, 4) != 4)
                break;
            FrameHeader h;
            const std::uint32_t word = LoadBigEndian32(bytes);
            // The walk stops at the first word without the 11 sync bits, or at a header that
            // Accepts refuses.
            if ((word >> 21) != 0x7ff || !h.Parse(word & 0x1fffff) || !Accepts(h))
                break;
            const std::int64_t b = std::int64_t{h.BitrateKbps()} * 1000;
            sum += b;
            ++count;
            position += b * step / rate + h.padding;
        }
        if (count)
            bitrate = sum / count;
        // Puts the input back where the buffered bytes end, so the next Refill goes on as if the
        // probe had not read.
        input_->Seek(bufferOffset_ + fill_);
    }
    const std::int64_t scaled = (reference_.layer == 0 ? 36 : 144) * bitrate;
    modelBytes_ = reference_.layer == 0 ? 4 : 1;
    intPart_ = static_cast<int>(scaled / rate);
    fracNum_ = static_cast<int>(scaled % rate);
    fracDen_ = rate;
    leadIn_ = 0;
    // This is the number of Layer III units the bit reservoir may reach back over. At intPart_
    // 417, 510 / 379 = 1, so leadIn_ is 4. The max keeps low rates from dividing by zero or by a
    // negative number.
    if (reference_.layer == 2)
        leadIn_ = (reference_.IsLsf() ? 254 : 510) / std::max(1, intPart_ - 38) + 3;
    if (!random_)
        return;
    const double unitLength = (intPart_ + static_cast<double>(fracNum_) / fracDen_) * modelBytes_;
    if (unitLength <= 0.0)
        return;
    // The unit count is rounded: a 4179590-byte file at about 417.96 bytes per unit gives 10000.
    totalUnits_ = static_cast<int>(std::floor((input_->Length() + modelBytes_) / unitLength + 0.5));
}

int CMpegDecoder::UnitOffset(int unit) const
{
    // The whole and fractional parts are scaled separately in 64 bits: unit 10 at 417 +
    // 42300/44100 gives 4170 + 9 = 4179 bytes.
    const std::int64_t bytes = (std::int64_t{intPart_} * unit + std::int64_t{fracNum_} * unit / fracDen_) * modelBytes_;
    return static_cast<int>(std::min<std::int64_t>(bytes, 0x7fffffff));
}

// ---- decoding ------------------------------------------------------------------------------------

void CMpegDecoder::DecodeLayer1Frame(const FrameHeader& header, int firstSlot)
{
    CBitReader reader(in_, static_cast<std::size_t>(bitPosition_));
    DecodeLayer1(reader, header, subbands_, firstSlot);
    bitPosition_ = frameEnd_; // ancillary data is skipped
}

void CMpegDecoder::ReadLayer3Frame(const FrameHeader& header)
{
    CBitReader reader(in_, static_cast<std::size_t>(bitPosition_));
    // Main data begins after the side information; a frame cut short yields 0 main bytes rather
    // than a negative count.
    const std::int64_t mainStart = bitPosition_ + std::int64_t{header.SideInfoBytes()} * 8;
    const int mainBytes = static_cast<int>(std::max<std::int64_t>(0, (frameEnd_ - mainStart) / 8));
    layer3_.ReadFrame(reader, header, in_ + (mainStart >> 3), mainBytes, side_);
    bitPosition_ = frameEnd_;
}

void CMpegDecoder::DecodeLayer3Frame(const FrameHeader& header, int granule)
{
    ReadLayer3Frame(header);
    layer3_.DecodeGranules(header, side_, subbands_, granule, shift_);
}

bool CMpegDecoder::DecodeUnit(std::uint8_t* out)
{
    FrameHeader header;
    if (!FindFrame(header)) {
        ended_ = true;
        return false;
    }
    switch (header.layer) {
    case 0:
        DecodeLayer1Frame(header, 0);
        for (int f = 1; f < 3; ++f) {
            FrameHeader next;
            if (FindFrame(next)) {
                DecodeLayer1Frame(next, 12 * f);
            } else {
                for (int ch = 0; ch < 2; ++ch)
                    std::memset(subbands_[ch][12 * f], 0, sizeof(float) * 32 * 12 * (3 - f));
                break;
            }
        }
        break;
    case 1: {
        CBitReader reader(in_, static_cast<std::size_t>(bitPosition_));
        DecodeLayer2(reader, header, subbands_);
        bitPosition_ = frameEnd_;
        break;
    }
    default:
        DecodeLayer3Frame(header, 0);
        // An LSF frame fills granule 0 only, so a second frame supplies granule 1; without one,
        // FlushGranule fills it.
        if (header.IsLsf()) {
            FrameHeader next;
            if (FindFrame(next))
                DecodeLayer3Frame(next, 1);
            else
                layer3_.FlushGranule(streamChannels_, subbands_, 1, shift_);
        }
        break;
    }
    Output(out);
    return true;
}

void CMpegDecoder::Output(std::uint8_t* out)
{
    // For example, shift_ 1 leaves 16 subbands and shift_ 2 leaves 8.
    const int computed = 32 >> shift_; // subbands that reach the output band
    for (int slot = 0; slot < kUnitSlots; ++slot) {
        float* left = subbands_[0][slot];
        float* right = subbands_[1][slot];
        if (streamChannels_ == 2) {
            if (outChannels_ == 1) {
                const float a = mixingOn_ ? mixing_[kMonoL] : 0.5f;
                const float b = mixingOn_ ? mixing_[kMonoR] : 0.5f;
                for (int sb = 0; sb < computed; ++sb)
                    left[sb] = a * left[sb] + b * right[sb];
            } else if (mixingOn_) {
                for (int sb = 0; sb < computed; ++sb) {
                    const float l = left[sb];
                    const float r = right[sb];
                    left[sb] = mixing_[kLL] * l + mixing_[kLR] * r;
                    right[sb] = mixing_[kRR] * r + mixing_[kRL] * l;
                }
            }
        }
        for (int sb = computed; sb < 32; ++sb)
            left[sb] = right[sb] = 0.0f;
        if (factorsOn_) {
            // A mono stream on two channels is synthesised once; the output scales come after.
            const bool duplicated = streamChannels_ == 1 && outChannels_ == 2;
            // For stereo to mono, only channel 0, which now holds the mix, is scaled; factors_[0]
            // carries the mono output scale.
            for (int ch = 0; ch < std::min(outChannels_, streamChannels_); ++ch) {
                const float* f = duplicated ? baseFactors_ : factors_[ch];
                for (int sb = 0; sb < computed; ++sb)
                    subbands_[ch][slot][sb] *= f[sb];
            }
        }
    }

    const int samples = kUnitSamples >> shift_;
    if (streamChannels_ == 1 && outChannels_ == 2) {
        // The single channel is synthesised once and copied to the right, with each side's output
        // scale applied.
        synthesis_.Run(0, subbands_[0], kUnitSlots, pcm_[0], shift_);
        for (int i = 0; i < samples; ++i) {
            pcm_[1][i] = pcm_[0][i] * outScale_[1];
            pcm_[0][i] *= outScale_[0];
        }
    } else {
        for (int ch = 0; ch < outChannels_; ++ch)
            synthesis_.Run(ch, subbands_[ch], kUnitSlots, pcm_[ch], shift_);
    }

    if (bytesPerSample_ == 2) {
        auto* o = reinterpret_cast<std::int16_t*>(out);
        if (outChannels_ == 2)
            StoreSixteenStereo(pcm_[0], pcm_[1], o, samples);
        else
            StoreSixteenMono(pcm_[0], o, samples);
    } else {
        auto* o = reinterpret_cast<float*>(out);
        for (int ch = 0; ch < outChannels_; ++ch)
            for (int i = 0; i < samples; ++i)
                o[i * outChannels_ + ch] = pcm_[ch][i];
    }
}

// ---- reading and seeking -------------------------------------------------------------------------

int CMpegDecoder::Position() const { return (unit_ - 1) * unitBytes_ + readOffset_; }

int CMpegDecoder::Read(void* destination, int n)
{
    auto* out = static_cast<std::uint8_t*>(destination);
    int done = 0;
    while (done < n) {
        if (readOffset_ >= unitBytes_) {
            // Example with unitBytes_ 4608 and n 6000 at a unit boundary: 4608 bytes are decoded
            // straight into the destination. The next unit goes into frame_, of which 1392 bytes
            // are copied.
            if (n - done >= unitBytes_) {
                // A whole unit is wanted: decode it straight into the destination.
                if (!DecodeUnit(out + done))
                    break;
                // frame_ no longer holds the current unit, so Seek cannot reuse it; readOffset_
                // stays at the end, so the loop decodes again.
                frameHoldsUnit_ = false;
                ++unit_;
                done += unitBytes_;
                continue;
            }
            if (!DecodeUnit(frame_))
                break;
            frameHoldsUnit_ = true;
            ++unit_;
            readOffset_ = 0;
        }
        const int piece = std::min(unitBytes_ - readOffset_, n - done);
        std::memcpy(out + done, frame_ + readOffset_, static_cast<std::size_t>(piece));
        readOffset_ += piece;
        done += piece;
    }
    return done;
}

int CMpegDecoder::Peek(void* destination, int n)
{
    // A unit is decoded if needed, but readOffset_ stays put, so Position is unchanged and a later
    // Read returns the same bytes; a peek never crosses into the next unit.
    if (readOffset_ >= unitBytes_) {
        if (!DecodeUnit(frame_))
            return 0;
        frameHoldsUnit_ = true;
        ++unit_;
        readOffset_ = 0;
    }
    const int piece = std::max(0, std::min(unitBytes_ - readOffset_, n));
    std::memcpy(destination, frame_ + readOffset_, static_cast<std::size_t>(piece));
    return piece;
}

void CMpegDecoder::StoreLayer3Unit()
{
    // Reads each frame's main data into the reservoir without decoding granules, so frames after a
    // seek find the back data they draw on.
    const int frames = reference_.IsLsf() ? 2 : 1;
    for (int f = 0; f < frames; ++f) {
        FrameHeader header;
        if (!FindFrame(header))
            return;
        ReadLayer3Frame(header);
    }
}

void CMpegDecoder::ResetReservoir(int shortfall)
{
    // With no priming unit to come (shortfall reaches leadIn_), the overlap from before the seek
    // is cleared; skipping pre-roll keeps it.
    if (shortfall >= leadIn_ && !skipPreroll_)
        layer3_.ClearOverlap();
    layer3_.EmptyReservoir();
    // Example: leadIn_ 4 and shortfall 0 store units 0 to 2 and decode unit 3; a shortfall of 2
    // stores only unit 2 before decoding unit 3.
    for (int u = shortfall; u < leadIn_; ++u) {
        if (!skipPreroll_ && u == leadIn_ - 1)
            DecodeUnit(frame_); // primes the overlap
        else
            StoreLayer3Unit();
    }
}

int CMpegDecoder::Seek(int position)
{
    if (!random_)
        return Position();
    const int length = Length();
    position = std::clamp(position, 0, length);
    if (unitBytes_ <= 0)
        return 0;
    // Example: position 10000 with unitBytes_ 4608 is unit 2, offset 784.
    const int unit = position / unitBytes_;
    const int offset = position % unitBytes_;

    if (unit == unit_ - 1 && frameHoldsUnit_) {
        readOffset_ = offset;
        return position;
    }

    // leadIn_ units refill the reservoir, plus one unit that primes synthesis unless pre-roll is
    // skipped. Target 2 with leadIn_ 4 gives start -3, which is clamped to 0 with shortfall 3.
    const int preroll = leadIn_ + (skipPreroll_ ? 0 : 1);
    int start = unit - preroll;
    int shortfall = 0;
    if (start < 0) {
        shortfall = -start;
        start = 0;
    }
    // The input and bufferOffset_ both move to the model's offset for the start unit, so later
    // frame offsets stay absolute.
    input_->Seek(UnitOffset(start));
    bufferOffset_ = UnitOffset(start);
    ResetInput();
    ended_ = false;
    if (reference_.layer == 2)
        ResetReservoir(shortfall);
    if (!skipPreroll_) {
        // A shortfall of leadIn_ + 1 means the target is unit 0, so synthesis restarts from reset
        // instead of being primed.
        if (shortfall == leadIn_ + 1)
            synthesis_.Reset();
        else
            DecodeUnit(frame_);
    }
    // Until the target is decoded, Position reads unit x unitBytes_, with the previous unit
    // counted as used up.
    frameHoldsUnit_ = false;
    unit_ = unit;
    readOffset_ = unitBytes_;
    if (offset != 0) {
        // A target inside a unit is decoded now, so the read can start at the offset; if decoding
        // fails, Position stays at the unit's start.
        if (DecodeUnit(frame_)) {
            frameHoldsUnit_ = true;
            unit_ = unit + 1;
            readOffset_ = offset;
        }
    } else {
        // The previous unit counts as used up: the next read decodes the target.
        unit_ = unit;
        readOffset_ = unitBytes_;
    }
    return position;
}

// ---- processing settings -------------------------------------------------------------------------

void CMpegDecoder::SetGain(const float* gain)
{
    gain_ = gain ? *gain : 1.0f;
    UpdateFactors();
}

void CMpegDecoder::SetMixing(const float* factors)
{
    // Null or the neutral table switches mixing off; mixing_ then keeps the old table, unused.
    mixingOn_ = factors && !std::equal(factors, factors + 9, kNeutralMixing);
    if (mixingOn_)
        std::memcpy(mixing_, factors, sizeof(mixing_));
    UpdateFactors();
}

void CMpegDecoder::SetSubbandEqualiser(const float* factors)
{
    equaliserOn_ = factors && !std::all_of(factors, factors + 32, [](float f) { return f == 1.0f; });
    if (equaliserOn_)
        std::memcpy(equaliser_, factors, sizeof(equaliser_));
    // The Layer III per-line equaliser is cleared, so only one equaliser applies at a time.
    layer3_.SetLineEqualiser(nullptr);
    UpdateFactors();
}

void CMpegDecoder::SetEqualiser576(const float* factors)
{
    // Layer III streams hand the 576 per-line factors to the layer decoder, and the subband
    // equaliser goes off.
    if (reference_.layer == 2) {
        layer3_.SetLineEqualiser(factors);
        equaliserOn_ = false;
        UpdateFactors();
        return;
    }
    if (!factors) {
        SetSubbandEqualiser(nullptr);
        return;
    }
    float averaged[32];
    for (int sb = 0; sb < 32; ++sb) {
        float sum = 0.0f;
        for (int i = 0; i < 18; ++i)
            sum += factors[18 * sb + i];
        averaged[sb] = sum * (1.0f / 18.0f);
    }
    SetSubbandEqualiser(averaged);
}

bool CMpegDecoder::SetSkipPreroll(bool on)
{
    const bool old = skipPreroll_;
    skipPreroll_ = on;
    return old;
}

void CMpegDecoder::UpdateFactors()
{
    // Gain, equaliser (averaged over the subbands each output subband spans at reduced rate) and
    // the output scales of the mixing table, folded into one factor per channel and subband.
    factorsOn_ = false;
    outScale_[0] = outScale_[1] = 1.0f;
    if (mixingOn_) {
        outScale_[0] = outChannels_ == 1 ? mixing_[kScaleMono] : mixing_[kScaleL];
        outScale_[1] = mixing_[kScaleR];
    }
    const int group = 1 << shift_;
    // Example: with shift_ 1 each group is 2, so output subband 3 averages equaliser_[6] and
    // equaliser_[7]; subbands from 16 up keep 1.0.
    for (int sb = 0; sb < 32; ++sb) {
        float eq = 1.0f;
        if (equaliserOn_ && sb < (32 >> shift_)) {
            float sum = 0.0f;
            for (int i = 0; i < group; ++i)
                sum += equaliser_[sb * group + i];
            eq = sum / static_cast<float>(group);
        }
        baseFactors_[sb] = gain_ * eq;
        for (int ch = 0; ch < 2; ++ch) {
            factors_[ch][sb] = baseFactors_[sb] * outScale_[ch];
            // Output multiplies only when some factor differs from 1.0.
            if (factors_[ch][sb] != 1.0f || baseFactors_[sb] != 1.0f)
                factorsOn_ = true;
        }
    }
}
