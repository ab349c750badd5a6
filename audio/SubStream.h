#pragma once
// A window onto another stream: bytes [start, start + length) of the parent, read (and, over a
// random-access parent, written) through the parent's own operations.

#include "audio/AudioStream.h"

class CSubStream : public CAudioStream {
public:
    CSubStream() = default;
    CSubStream(CAudioStream* parent, int start, int length);
    ~CSubStream() override;

    // A sequential parent must be readable and already at `start`; the window is then read-only.
    // Over a random-access parent, start and length are clamped to the parent's length.
    bool Open(CAudioStream* parent, int start, int length);

    int GetStart() const { return start_; }

protected:
    int Close() override;
    int RawRead(void* destination, int n) override;
    int RawPeek(void* destination, int n) override;
    int RawWrite(const void* source, int n) override;
    int RawSeek(int position) override;

private:
    CAudioStream* parent_ = nullptr;
    int start_ = 0;
    int window_ = 0;
    int offset_ = 0;
};
