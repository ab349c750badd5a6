/*
 * Exposes the MPEG decoder as a read-only byte stream. Open binds the decoder to an input stream
 * and sets the mode and length, the raw operations pass to the decoder, and Control maps the
 * decoder's settings to numbered codes.
 */
#include "audio/mpeg/MpegAudioStream.h"

CMpegAudioStream::~CMpegAudioStream() { CloseStream(); }

int CMpegAudioStream::Open(CAudioStream* input, int* samplesPerSecond, bool* stereo, bool sixteenBit, int downsampling,
                           int channels)
{
    CloseStream();
    input_.stream = input;
    if (!input || !(input->GetMode() & AUDIO_STREAM_READ))
        return -1;
    if (decoder_.Open(&input_, samplesPerSecond, stereo, sixteenBit, downsampling, channels) != 0)
        return -1;
    // Only random-access input gets the random mode and a known length; otherwise the length stays
    // 0 and seeks do not move.
    if (decoder_.IsRandomAccess()) {
        SetMode(AUDIO_STREAM_OPEN | AUDIO_STREAM_READ | AUDIO_STREAM_RANDOM);
        SetLength(decoder_.Length());
    } else {
        SetMode(AUDIO_STREAM_OPEN | AUDIO_STREAM_READ);
        SetLength(0);
    }
    SetPositionField(0);
    return 0;
}

// Nothing to release here: the input stream is not owned.
int CMpegAudioStream::Close() { return 0; }

int CMpegAudioStream::RawRead(void* destination, int n)
{
    if (!input_.stream || n <= 0)
        return 0;
    return decoder_.Read(destination, n);
}

int CMpegAudioStream::RawPeek(void* destination, int n)
{
    if (!input_.stream || n <= 0)
        return 0;
    return decoder_.Peek(destination, n);
}

// Decoded output cannot be written; this always reports 0 bytes.
int CMpegAudioStream::RawWrite(const void*, int) { return 0; }

int CMpegAudioStream::RawSeek(int position)
{
    if (!input_.stream)
        return 0;
    return decoder_.Seek(position);
}

int CMpegAudioStream::Control(int code, std::intptr_t a, int b)
{
    switch (code) {
    // This is 1 only while an input is bound and the decoder has reached the end.
    case ASC_AT_END: return input_.stream && decoder_.AtEnd() ? 1 : 0;
    case ASC_MPEG_SET_GAIN: decoder_.SetGain(reinterpret_cast<const float*>(a)); return 0;
    case ASC_MPEG_SET_MIXING: decoder_.SetMixing(reinterpret_cast<const float*>(a)); return 0;
    case ASC_MPEG_SET_EQUALISER: decoder_.SetSubbandEqualiser(reinterpret_cast<const float*>(a)); return 0;
    case ASC_MPEG_SET_EQUALISER_576: decoder_.SetEqualiser576(reinterpret_cast<const float*>(a)); return 0;
    // Answers the previous setting as 1 or 0.
    case ASC_MPEG_SET_SKIP_PREROLL: return decoder_.SetSkipPreroll(b != 0) ? 1 : 0;
    case ASC_MPEG_SKIP_PREROLL: return decoder_.GetSkipPreroll() ? 1 : 0;
    default: return CAudioStream::Control(code, a, b);
    }
}
