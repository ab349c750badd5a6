/*
 * Serves the base stream's raw operations over a memory block. The block is either a fixed one
 * from the caller, read-only unless opened writable, or a growable one reallocated as writes pass
 * its end, with each new pointer stored through the owner's pointer. One cursor moves within
 * size_, the bytes present, while capacity_ is the allocation. Close runs from the destructor and
 * from every Open, and frees, shrinks or leaves the block.
 */
#include "audio/MemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CMemoryStream::CMemoryStream(const void* data, int size, unsigned openFlags) { Open(data, size, openFlags); }

CMemoryStream::~CMemoryStream() { CloseStream(); }

bool CMemoryStream::Open(const void* data, int size, unsigned openFlags)
{
    CloseStream();
    if (size < 0 || (!data && size > 0))
        return false;
    data_ = static_cast<unsigned char*>(const_cast<void*>(data));
    size_ = capacity_ = size;
    cursor_ = 0;
    ownsBlock_ = (openFlags & MEMORY_STREAM_OWNS_BLOCK) != 0;
    freeAtClose_ = ownsBlock_;
    owner_ = nullptr;
    std::uint32_t mode = AUDIO_STREAM_OPEN | AUDIO_STREAM_READ | AUDIO_STREAM_RANDOM;
    if (openFlags & MEMORY_STREAM_WRITABLE)
        mode |= AUDIO_STREAM_WRITE;
    SetMode(mode);
    SetLength(size);
    return true;
}

bool CMemoryStream::OpenGrowable(unsigned char** ownerData, int growStep)
{
    CloseStream();
    if (!ownerData)
        return false;
    owner_ = ownerData;
    data_ = *ownerData;
    size_ = capacity_ = 0;
    cursor_ = 0;
    growStep_ = std::max(growStep, 0);
    ownsBlock_ = true;
    // The block belongs to the owner's pointer, so by default Close shrinks it and hands it back
    // rather than freeing it.
    freeAtClose_ = false;
    SetMode(AUDIO_STREAM_OPEN | AUDIO_STREAM_READ | AUDIO_STREAM_WRITE | AUDIO_STREAM_RANDOM | AUDIO_STREAM_GROWABLE);
    SetLength(0);
    return true;
}

int CMemoryStream::Close()
{
    if (owner_) {
        if (freeAtClose_) {
            std::free(data_);
            *owner_ = nullptr;
        } else if (size_ != capacity_) {
            // Shrinks to the final length but keeps at least one byte, so an empty stream still
            // leaves a block behind; a failed realloc keeps the larger block.
            void* shrunk = std::realloc(data_, static_cast<std::size_t>(std::max(size_, 1)));
            if (shrunk)
                data_ = static_cast<unsigned char*>(shrunk);
            *owner_ = data_;
        }
    } else if (ownsBlock_ && freeAtClose_) {
        std::free(data_);
    }
    data_ = nullptr;
    owner_ = nullptr;
    size_ = capacity_ = cursor_ = 0;
    ownsBlock_ = freeAtClose_ = false;
    return 1;
}

int CMemoryStream::RawRead(void* destination, int n)
{
    int piece = std::clamp(size_ - cursor_, 0, std::max(n, 0));
    if (piece > 0)
        std::memcpy(destination, data_ + cursor_, static_cast<std::size_t>(piece));
    cursor_ += piece;
    return piece;
}

int CMemoryStream::RawPeek(void* destination, int n)
{
    int piece = std::clamp(size_ - cursor_, 0, std::max(n, 0));
    if (piece > 0)
        std::memcpy(destination, data_ + cursor_, static_cast<std::size_t>(piece));
    return piece;
}

int CMemoryStream::RawWrite(const void* source, int n)
{
    if (n <= 0)
        return 0;
    // Computed in 64 bits so that cursor plus n cannot overflow int before the capacity check.
    long long end = static_cast<long long>(cursor_) + n;
    if (end > capacity_) {
        if (owner_) {
            // Example: capacity 0 and step 16, writing 10 bytes at 0 reallocates to 26 bytes,
            // zeroes all 26, and leaves size 10.
            long long wanted = end + growStep_;
            if (wanted > 0x7fffffff)
                return 0;
            void* grown = std::realloc(data_, static_cast<std::size_t>(wanted));
            if (!grown)
                return 0;
            data_ = static_cast<unsigned char*>(grown);
            std::memset(data_ + capacity_, 0, static_cast<std::size_t>(wanted - capacity_));
            capacity_ = static_cast<int>(wanted);
            *owner_ = data_;
        } else {
            // A fixed block never grows: the write is cut to the room left, and returns 0 when the
            // cursor is already at capacity.
            n = capacity_ - cursor_;
            if (n <= 0)
                return 0;
        }
    }
    std::memcpy(data_ + cursor_, source, static_cast<std::size_t>(n));
    cursor_ += n;
    size_ = std::max(size_, cursor_);
    return n;
}

int CMemoryStream::RawSeek(int position)
{
    // Limited to the bytes present, not the capacity, so the growable slack beyond size_ is never
    // reached by seeking.
    cursor_ = std::clamp(position, 0, size_);
    return cursor_;
}

int CMemoryStream::Control(int code, std::intptr_t a, int b)
{
    if (code == ASC_SET_FREE_AT_CLOSE) {
        int old = freeAtClose_ ? 1 : 0;
        // Only a growable stream can hold the flag; on a fixed block this call always clears it,
        // and an owned block is then not freed at close.
        freeAtClose_ = owner_ && b != 0;
        return old;
    }
    if (code == ASC_FREE_AT_CLOSE)
        return freeAtClose_ ? 1 : 0;
    return CAudioStream::Control(code, a, b);
}
