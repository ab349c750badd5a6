#pragma once
// The MPEG audio decoder core (Layers I, II and III of MPEG-1, MPEG-2 and MPEG 2.5): finds frames in
// a compressed input, decodes them a unit of 1152 samples per channel at a time and serves the PCM
// as a seekable run of bytes. CMpegAudioStream puts it behind the audio byte-stream interface.
//
// Nothing is allocated while decoding: the input buffer, the bit reservoir and the frame buffer live
// in the object.

#include <cstdint>

#include "audio/mpeg/MpegHeader.h"
#include "audio/mpeg/MpegLayer12.h"
#include "audio/mpeg/MpegLayer3.h"
#include "audio/mpeg/MpegSynthesis.h"

// What the decoder reads its compressed bytes from.
class CMpegInput {
public:
    virtual ~CMpegInput() = default;
    // Reads up to n bytes; answers the count, 0 at the end.
    virtual int Read(void* destination, int n) = 0;
    // Random-access inputs only: moves to a byte position.
    virtual void Seek(int position) = 0;
    // Random-access inputs only: the length in bytes.
    virtual int Length() = 0;
    virtual bool IsRandomAccess() = 0;
};

// An input over a block of memory (tests, tools, fuzzing).
class CMpegMemoryInput : public CMpegInput {
public:
    CMpegMemoryInput(const void* data, int size, bool randomAccess = true)
        : data_(static_cast<const std::uint8_t*>(data)), size_(size), random_(randomAccess)
    {}
    int Read(void* destination, int n) override;
    void Seek(int position) override;
    int Length() override { return size_; }
    bool IsRandomAccess() override { return random_; }

private:
    const std::uint8_t* data_;
    int size_;
    int position_ = 0;
    bool random_;
};

class CMpegDecoder {
public:
    static constexpr int kInputBufferSize = 16384;
    static constexpr int kInputMinimum = 2048; // bytes a refill gathers (a frame is shorter)

    CMpegDecoder();

    // Opens the decoder on `input` (not owned). Answers 0, or -1 when no frame can be decoded. On
    // success `samplesPerSecond` and `stereo` describe the output. `downsampling` 0, 1, 2 is full,
    // half and quarter rate (clamped); `channels` 0 takes the stream's.
    int Open(CMpegInput* input, int* samplesPerSecond, bool* stereo, bool sixteenBit, int downsampling, int channels);

    // Delivers up to n decoded bytes; short at the end of the input.
    int Read(void* destination, int n);
    // Copies from the current unit without consuming.
    int Peek(void* destination, int n);
    // Seeks to a byte position of the decoded output (random-access input only); answers it.
    int Seek(int position);

    int Position() const;
    int Length() const { return unitBytes_ * totalUnits_; }
    bool IsRandomAccess() const { return random_; }
    // The current unit is used up and the input has ended.
    bool AtEnd() const { return readOffset_ >= unitBytes_ && ended_; }

    // Processing settings (null pointers reset them; see the .cpp).
    void SetGain(const float* gain);
    void SetMixing(const float* factors);
    void SetSubbandEqualiser(const float* factors);
    void SetEqualiser576(const float* factors);
    bool SetSkipPreroll(bool on);
    bool GetSkipPreroll() const { return skipPreroll_; }

    // Bytes of one decoded unit, the unit count of the input, the Layer III lead-in units.
    int UnitBytes() const { return unitBytes_; }
    int TotalUnits() const { return totalUnits_; }
    int LeadInUnits() const { return leadIn_; }
    int OutputChannels() const { return outChannels_; }
    const mpeg::FrameHeader& ReferenceHeader() const { return reference_; }

private:
    void ResetInput();
    void Refill();
    bool FindFrame(mpeg::FrameHeader& header);
    bool Accepts(const mpeg::FrameHeader& header) const;
    bool DecodeUnit(std::uint8_t* out);
    void DecodeLayer1Frame(const mpeg::FrameHeader& header, int firstSlot);
    void ReadLayer3Frame(const mpeg::FrameHeader& header);
    void DecodeLayer3Frame(const mpeg::FrameHeader& header, int granule);
    void StoreLayer3Unit();
    void ResetReservoir(int shortfall);
    void Output(std::uint8_t* out);
    void ProbeLength();
    void UpdateFactors();
    int UnitOffset(int unit) const;

    CMpegInput* input_ = nullptr;
    bool random_ = false;
    int threshold_ = kInputBufferSize;

    // Input buffer, with zeroed room behind it for reads past a frame's end.
    alignas(16) std::uint8_t in_[kInputBufferSize + 8192];
    int fill_ = 0;
    std::int64_t bitPosition_ = 0;
    std::int64_t frameEnd_ = 0; // bit position of the current frame's end
    int bufferOffset_ = 0;      // input position of in_[0]
    int frameOffset_ = 0;       // input position of the last accepted header
    bool inputEnded_ = false;

    mpeg::FrameHeader reference_;
    bool haveReference_ = false;
    mpeg::FrameHeader pending_; // a header found but not yet decoded
    bool havePending_ = false;

    // Output.
    int bytesPerSample_ = 2;
    int shift_ = 0;
    int streamChannels_ = 2;
    int outChannels_ = 2;
    int unitBytes_ = 0;
    alignas(16) std::uint8_t frame_[4 * 2 * mpeg::kUnitSamples];
    bool frameHoldsUnit_ = false;
    int readOffset_ = 0;
    int unit_ = 0; // units delivered or consumed so far; the frame buffer holds unit_ - 1
    int totalUnits_ = 0;
    bool ended_ = false;

    // Frame-length model: average unit length = (intPart + num / den) * modelBytes bytes.
    int intPart_ = 0;
    int fracNum_ = 0;
    int fracDen_ = 1;
    int modelBytes_ = 1;
    int leadIn_ = 0;

    // Processing.
    float gain_ = 1.0f;
    float mixing_[9] = {};
    bool mixingOn_ = false;
    float equaliser_[32] = {};
    bool equaliserOn_ = false;
    alignas(16) float factors_[2][32] = {};
    float baseFactors_[32] = {};
    float outScale_[2] = {1.0f, 1.0f};
    bool factorsOn_ = false;
    bool skipPreroll_ = false;

    mpeg::CSynthesis synthesis_;
    mpeg::CLayer3 layer3_;
    mpeg::SideInfo side_;
    alignas(16) mpeg::SubbandBuffer subbands_;
    alignas(16) float pcm_[2][mpeg::kUnitSamples]; // one unit's output per channel, before conversion
};
