/*
 * Exposes a byte range of a parent stream as a stream of its own. It keeps only an offset into the
 * window and repositions a random-access parent before each operation. Closing detaches the window
 * without touching the parent.
 */
#include "audio/SubStream.h"

#include <algorithm>

CSubStream::CSubStream(CAudioStream* parent, int start, int length) { Open(parent, start, length); }

CSubStream::~CSubStream() { CloseStream(); }

bool CSubStream::Open(CAudioStream* parent, int start, int length)
{
    CloseStream();
    if (!parent)
        return false;
    std::uint32_t parentMode = parent->GetMode();
    // Refused: a closed parent, or one open with no mode beyond growable, which could be neither
    // read nor written.
    if (!(parentMode & AUDIO_STREAM_OPEN) || (parentMode & ~AUDIO_STREAM_GROWABLE) == AUDIO_STREAM_OPEN)
        return false;
    std::uint32_t mode;
    if (parentMode & AUDIO_STREAM_RANDOM) {
        int parentLength = parent->GetLength();
        // Example: a 100-byte parent with start 120 and length 50 gives start 100 and length 0;
        // start 90 and length 50 gives length 10.
        start = std::clamp(start, 0, std::max(parentLength, 0));
        length = std::clamp(length, 0, parentLength - start);
        // Growable is dropped, and writes are cut to the window, so the window never extends the
        // parent.
        mode = parentMode & ~AUDIO_STREAM_GROWABLE;
    } else {
        if (!(parentMode & AUDIO_STREAM_READ) || parent->GetPosition() != start)
            return false;
        length = std::max(length, 0);
        mode = AUDIO_STREAM_OPEN | AUDIO_STREAM_READ;
    }
    parent_ = parent;
    start_ = start;
    window_ = length;
    offset_ = 0;
    SetMode(mode);
    SetLength(length);
    return true;
}

int CSubStream::Close()
{
    parent_ = nullptr;
    start_ = window_ = offset_ = 0;
    return 1;
}

int CSubStream::RawRead(void* destination, int n)
{
    n = std::min(n, window_ - offset_);
    if (n <= 0 || !parent_)
        return 0;
    // Other users may have moved a random-access parent, so it is put back at this window's
    // position before each read.
    if (parent_->GetMode() & AUDIO_STREAM_RANDOM)
        parent_->Seek(start_ + offset_);
    int got = std::max(0, parent_->Read(destination, n));
    offset_ += got;
    return got;
}

int CSubStream::RawPeek(void* destination, int n)
{
    n = std::min(n, window_ - offset_);
    if (n <= 0 || !parent_)
        return 0;
    if (parent_->GetMode() & AUDIO_STREAM_RANDOM)
        parent_->Seek(start_ + offset_);
    return std::max(0, parent_->Peek(destination, n));
}

int CSubStream::RawWrite(const void* source, int n)
{
    n = std::min(n, window_ - offset_);
    if (n <= 0 || !parent_)
        return 0;
    parent_->Seek(start_ + offset_);
    int wrote = std::max(0, parent_->Write(source, n));
    offset_ += wrote;
    return wrote;
}

int CSubStream::RawSeek(int position)
{
    offset_ = std::clamp(position, 0, window_);
    return offset_;
}
