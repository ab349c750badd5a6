#pragma once
// A byte stream over a block of memory: random access, readable, writable on request, and, in the
// growable form, a block that grows by reallocation as it is written.

#include "audio/AudioStream.h"

// Open flags of a memory stream over a given block.
constexpr unsigned MEMORY_STREAM_WRITABLE = 0x1;
constexpr unsigned MEMORY_STREAM_OWNS_BLOCK = 0x2; // the block came from std::malloc and is freed at close

// Control codes of memory streams.
constexpr int ASC_SET_FREE_AT_CLOSE = 36;
constexpr int ASC_FREE_AT_CLOSE = 37;

class CMemoryStream : public CAudioStream {
public:
    CMemoryStream() = default;
    // A stream over `size` bytes at `data` (see the open flags).
    CMemoryStream(const void* data, int size, unsigned openFlags);
    ~CMemoryStream() override;

    bool Open(const void* data, int size, unsigned openFlags);
    // A growable, writable stream whose block (from std::malloc) is kept in *ownerData: the owner
    // sees every reallocation; at close the block shrinks to the final length, or is freed when
    // free-at-close is set (then *ownerData becomes null). `growStep` bytes are added beyond each
    // new length.
    bool OpenGrowable(unsigned char** ownerData, int growStep);

    int Control(int code, std::intptr_t a, int b) override;

protected:
    int Close() override;
    int RawRead(void* destination, int n) override;
    int RawPeek(void* destination, int n) override;
    int RawWrite(const void* source, int n) override;
    int RawSeek(int position) override;

private:
    unsigned char* data_ = nullptr;
    int size_ = 0;     // bytes of data present
    int capacity_ = 0; // bytes of the block
    int cursor_ = 0;
    bool ownsBlock_ = false;
    bool freeAtClose_ = false;
    unsigned char** owner_ = nullptr; // growable only
    int growStep_ = 0;
};
