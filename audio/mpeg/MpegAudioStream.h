#pragma once
// The MPEG audio decoder as an audio byte stream: compressed bytes in from an input stream, decoded
// PCM out through Read, Peek and Seek, with the decoder's settings behind numbered control codes.

#include <cstdint>

#include "audio/AudioStream.h"
#include "audio/mpeg/MpegDecoder.h"

// Control codes of the decoder stream, beside those of every stream.
enum MpegStreamControl : int {
    ASC_MPEG_SET_GAIN = 4096,          // a: const float* gain (null: 1.0)
    ASC_MPEG_SET_MIXING = 4097,        // a: const float[9] (null or the neutral table: off)
    ASC_MPEG_SET_EQUALISER = 4098,     // a: const float[32] subband factors (null or all 1.0: off)
    ASC_MPEG_SET_EQUALISER_576 = 4099, // a: const float[576], 32 subbands x 18 lines
    ASC_MPEG_SET_SKIP_PREROLL = 4100,  // b != 0: seeking skips the pre-roll unit; answers the old value
    ASC_MPEG_SKIP_PREROLL = 4101,
};

class CMpegAudioStream : public CAudioStream {
public:
    CMpegAudioStream() = default;
    ~CMpegAudioStream() override;

    // Opens the decoder on `input` (not owned; it must outlive this stream). Answers 0, or -1 when
    // no frame can be decoded. See CMpegDecoder::Open for the arguments.
    int Open(CAudioStream* input, int* samplesPerSecond, bool* stereo, bool sixteenBit, int downsampling, int channels);

    int Control(int code, std::intptr_t a, int b) override;

    const CMpegDecoder& Decoder() const { return decoder_; }

protected:
    int Close() override;
    int RawRead(void* destination, int n) override;
    int RawPeek(void* destination, int n) override;
    int RawWrite(const void* source, int n) override;
    int RawSeek(int position) override;

private:
    // The decoder's view of the input stream.
    class CStreamInput : public CMpegInput {
    public:
        CAudioStream* stream = nullptr;
        int Read(void* destination, int n) override { return stream->Read(destination, n); }
        void Seek(int position) override { stream->Seek(position); }
        int Length() override { return stream->GetLength(); }
        bool IsRandomAccess() override { return (stream->GetMode() & AUDIO_STREAM_RANDOM) != 0; }
    };

    CStreamInput input_;
    CMpegDecoder decoder_;
};
