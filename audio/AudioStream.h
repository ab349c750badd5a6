#pragma once
// The audio library's byte stream: a buffered, optionally seekable source or sink of bytes with a
// numbered control operation, big-endian readers and a bit reader and writer.
//
// A concrete stream supplies the raw operations (RawRead, RawPeek, RawWrite, RawSeek, Close); the
// public operations add the buffering, the tee, the redirect chain and the control codes on top.
// Positions and lengths are 32-bit signed byte counts.

#include <cstddef>
#include <cstdint>

// Mode flags of a stream.
constexpr std::uint32_t AUDIO_STREAM_OPEN = 0x1;
constexpr std::uint32_t AUDIO_STREAM_READ = 0x2;
constexpr std::uint32_t AUDIO_STREAM_WRITE = 0x4;
constexpr std::uint32_t AUDIO_STREAM_RANDOM = 0x8;    // seekable; one buffer serves reading and writing
constexpr std::uint32_t AUDIO_STREAM_GROWABLE = 0x10; // memory streams only

// Control codes (see CAudioStream::Control).
enum AudioStreamControl : int {
    ASC_POSITION = 0,
    ASC_TELL = 1,
    ASC_END_OF_INPUT = 2,
    ASC_END_OF_OUTPUT = 3,
    ASC_LENGTH = 4,
    ASC_SHORT_READ = 9,
    ASC_SHORT_READ_CLEAR = 10,
    ASC_WRITE_FAILED = 11,
    ASC_WRITE_FAILED_CLEAR = 12,
    ASC_REMAINING = 13,
    ASC_REMAINING2 = 14,
    ASC_SET_BUFFER_SIZE = 15,
    ASC_BUFFER_SIZE = 16,
    ASC_BUFFERED_UNREAD = 17,
    ASC_SET_OUTPUT_BUFFER_SIZE = 18,
    ASC_OUTPUT_BUFFER_SIZE = 19,
    ASC_BUFFER_CURSOR = 20,
    ASC_SET_FILL_BYTE = 21,
    ASC_FILL_BYTE = 22,
    ASC_SET_WRITE_BIT_ORDER = 23,
    ASC_WRITE_BIT_ORDER = 24,
    ASC_SET_BIT_ORDER = 25,
    ASC_BIT_ORDER = 26,
    ASC_SET_FILL_BITS = 27,
    ASC_FILL_BITS = 28,
    ASC_FLUSH_KEEP = 29,
    ASC_FLUSH = 30,
    ASC_FLUSH_DISCARD = 31,
    ASC_FLUSH_OUTPUT_KEEP = 32,
    ASC_FLUSH_OUTPUT = 33,
    ASC_FLUSH_OUTPUT_DROP = 34,
    ASC_CLOSE_INPUT = 42,
    ASC_CLOSE_OUTPUT = 43,
    ASC_FLUSH_ALL = 44,
    ASC_AT_END = 49,
    ASC_OUTPUT_AT_END = 50,
    ASC_SET_TEE = 51,
};

class CAudioStream {
public:
    CAudioStream();
    virtual ~CAudioStream();

    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    // Reads up to n bytes; a null destination skips them. Answers the bytes delivered.
    int Read(void* destination, int n);
    // Reads without consuming; answers the bytes available (see the sequential fill rule).
    int Peek(void* destination, int n);
    // Writes n bytes; answers the bytes accepted.
    int Write(const void* source, int n);
    // Seeks and answers the new position.
    int Seek(int position);
    int SeekRelative(int delta);
    int SeekFromEnd(int delta);

    // Big-endian readers; the peeks read missing bytes as 0.
    int ReadU8();
    unsigned ReadU16BE();
    std::uint32_t ReadU32BE();
    unsigned PeekU16BE();
    std::uint32_t PeekU32BE();

    // Bit access; the bit offset within the current byte is kept between calls.
    std::uint32_t ReadBits(int count);
    void SkipBits(int count);
    void AlignToByte();
    void WriteBits(std::uint32_t value, int count);
    void FlushBits();

    // The numbered control operation (codes above); passed down the redirect chain.
    virtual int Control(int code, std::intptr_t a, int b);

    // Closes the redirect (deleting it when owned), flushes, runs the stream's own Close and resets
    // every field. Concrete streams call it from their destructors.
    void CloseStream();

    std::uint32_t GetMode() const { return Target()->mode_; }
    int GetPosition() const { return Target()->position_; }
    int GetLength() const { return Target()->length_; }

    // Hands every operation to `other` (followed to the end of its own chain).
    void SetRedirect(CAudioStream* other, bool owned);

protected:
    // The raw operations of a concrete stream. The base's answer 0.
    virtual int Close();
    virtual int RawRead(void* destination, int n);
    virtual int RawPeek(void* destination, int n);
    virtual int RawWrite(const void* source, int n);
    virtual int RawSeek(int position);

    // Resets every field to the state of a freshly opened stream (buffers released).
    void ResetFields();
    // For concrete streams opening themselves.
    void SetMode(std::uint32_t mode) { mode_ = mode; }
    void SetLength(int length) { length_ = length; }
    void SetPositionField(int position) { position_ = position; }

private:
    CAudioStream* Target();
    const CAudioStream* Target() const;

    int ReadSome(unsigned char* destination, int n);
    bool RefillPrimary();
    int FlushPrimary(int code);
    int FlushOutput(int code);
    bool SetBufferSize(bool output, int size);
    void ReleaseBuffers();
    void ShortFill(unsigned char* destination, int got, int n);
    int WriteByte(unsigned char value);

    bool IsRandom() const { return (mode_ & AUDIO_STREAM_RANDOM) != 0; }
    bool IsReadable() const { return (mode_ & AUDIO_STREAM_READ) != 0; }
    bool IsWritable() const { return (mode_ & AUDIO_STREAM_WRITE) != 0; }

    // Primary buffer: read-ahead of a sequential stream, shared cache of a random-access one.
    unsigned char primaryInline_[8];
    unsigned char* primary_ = nullptr;
    int primarySize_ = 0;
    int primaryValid_ = 0;
    int primaryCursor_ = 0;
    int primaryStart_ = 0; // stream position of primary_[0] (random access)
    bool primaryDirty_ = false;
    // Write buffer of a sequential stream.
    unsigned char outputInline_[8];
    unsigned char* output_ = nullptr;
    int outputSize_ = 0;
    int outputFill_ = 0;
    // Bit state.
    bool writeBitOrder_ = false; // false: bits fill a byte from the top
    int bitOffset_ = 0;          // 0..7 within currentByte_ while reading
    unsigned currentByte_ = 0;
    bool readBitOrder_ = false;
    int pendingBitCount_ = 0;
    unsigned pendingBits_ = 0;
    // Padding.
    unsigned fillBits_ = 0; // 0 or 0xff
    int fillByte_ = -1;
    // Flags.
    bool shortRead_ = false;
    bool writeFailed_ = false;
    // Position, sequential write count, length.
    int position_ = 0;
    int written_ = 0;
    int length_ = 0;
    // Redirect and tee.
    CAudioStream* redirect_ = nullptr;
    bool ownsRedirect_ = false;
    CAudioStream* tee_ = nullptr;
    std::uint32_t mode_ = 0;
};
