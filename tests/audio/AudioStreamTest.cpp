// The byte streams: memory streams, windows onto them, buffering, peeking, seeking, bits, the tee
// and the numbered controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "audio/AudioStream.h"
#include "audio/MemoryStream.h"
#include "audio/SubStream.h"

namespace {

// Fills n bytes with i*7+3 cut to a byte, so neighbouring positions differ and a read from the
// wrong offset shows; for example, index 29 holds 206 and index 100 holds 703 mod 256 = 191.
std::vector<unsigned char> Bytes(int n)
{
    std::vector<unsigned char> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 7 + 3);
    return v;
}

// A sequential stream over a block, counting its raw reads (no peeking of its own).
class CountingSequential : public CAudioStream {
public:
    // Opens read-only without AUDIO_STREAM_RANDOM, so the tests reach the base class's sequential
    // paths; the declared length is the whole block.
    CountingSequential(const unsigned char* data, int size) : data_(data), size_(size)
    {
        SetMode(AUDIO_STREAM_OPEN | AUDIO_STREAM_READ);
        SetLength(size);
    }
    // Calling CloseStream here runs the base close path while this class's Close override is still
    // the one dispatched.
    ~CountingSequential() override { CloseStream(); }
    // Counts RawRead calls only; peeks are not counted, so a test can see how many pieces a skip
    // took.
    int rawReads = 0;

protected:
    // Copies at most what is left after the cursor and advances it, so near the end it returns
    // fewer than n and 0 once exhausted.
    int RawRead(void* destination, int n) override
    {
        ++rawReads;
        int piece = std::min(n, size_ - at_);
        std::memcpy(destination, data_ + at_, static_cast<std::size_t>(piece));
        at_ += piece;
        return piece;
    }
    // Same copy as RawRead but the cursor stays, so a later read returns the bytes just peeked.
    int RawPeek(void* destination, int n) override
    {
        int piece = std::min(n, size_ - at_);
        std::memcpy(destination, data_ + at_, static_cast<std::size_t>(piece));
        return piece;
    }
    // Nothing to release: the block belongs to the caller.
    int Close() override { return 1; }

private:
    const unsigned char* data_;
    int size_;
    // Cursor into data_, kept between 0 and size_ by the reads.
    int at_ = 0;
};

// A random-access stream over a block counting its raw seeks (which may be costly, as in a decoder).
class CountingRandom : public CAudioStream {
public:
    // AUDIO_STREAM_RANDOM lets the base class forward seeks to RawSeek.
    CountingRandom(const unsigned char* data, int size) : data_(data), size_(size)
    {
        SetMode(AUDIO_STREAM_OPEN | AUDIO_STREAM_READ | AUDIO_STREAM_RANDOM);
        SetLength(size);
    }
    ~CountingRandom() override { CloseStream(); }
    // Counts every RawSeek, so the tests can tell which Seek calls reached the raw stream.
    int rawSeeks = 0;

protected:
    int RawRead(void* destination, int n) override
    {
        // The outer max keeps the copy length from going negative.
        int piece = std::max(0, std::min(n, size_ - at_));
        std::memcpy(destination, data_ + at_, static_cast<std::size_t>(piece));
        at_ += piece;
        return piece;
    }
    // Clamps into [0, size_] and reports where it landed; for example, 1200 on a 1000-byte block
    // gives 1000.
    int RawSeek(int position) override
    {
        ++rawSeeks;
        at_ = std::clamp(position, 0, size_);
        return at_;
    }
    int Close() override { return 1; }

private:
    const unsigned char* data_;
    int size_;
    int at_ = 0;
};

// Without a buffer, only an explicit Seek reaches RawSeek. With a 128-byte buffer, a seek inside
// the filled range costs no raw seek, and one outside it costs exactly one.
TEST(AudioStream, SeeksReachTheRawStreamOnceAndReadsNotAtAll)
{
    auto data = Bytes(1000);
    CountingRandom unbuffered(data.data(), 1000);
    unsigned char out[64];
    // Reading from position 0 needs no seek on an unbuffered stream.
    unbuffered.Read(out, 64);
    EXPECT_EQ(unbuffered.rawSeeks, 0);
    EXPECT_EQ(unbuffered.Seek(500), 500);
    EXPECT_EQ(unbuffered.rawSeeks, 1);
    EXPECT_EQ(unbuffered.ReadU8(), data[500]);

    CountingRandom buffered(data.data(), 1000);
    // The third Control argument is the buffer size in bytes.
    buffered.Control(ASC_SET_BUFFER_SIZE, 0, 128);
    buffered.Read(out, 64); // the refill seeks to where the buffer starts
    int afterRead = buffered.rawSeeks;
    buffered.Seek(100); // inside the buffered range: no raw seek
    EXPECT_EQ(buffered.rawSeeks, afterRead);
    EXPECT_EQ(buffered.ReadU8(), data[100]);
    // 700 lies outside the 128 bytes filled from the start, so this seek reaches the raw stream
    // once.
    buffered.Seek(700);
    EXPECT_EQ(buffered.rawSeeks, afterRead + 1);
    EXPECT_EQ(buffered.ReadU8(), data[700]);
}

TEST(AudioStream, NullDestinationSkipsInPiecesOf256)
{
    auto data = Bytes(600);
    CountingSequential s(data.data(), 600);
    // A null destination skips; 600 bytes take three raw reads of at most 256 each.
    EXPECT_EQ(s.Read(nullptr, 600), 600);
    EXPECT_EQ(s.rawReads, 3); // 256 + 256 + 88
    EXPECT_EQ(s.Control(ASC_POSITION, 0, 0), 600);
    // At the end, a skip reports 0 bytes.
    EXPECT_EQ(s.Read(nullptr, 10), 0);
}

TEST(AudioStream, SequentialPeekPastTheEndFillsAndFlags)
{
    auto data = Bytes(10);
    CountingSequential s(data.data(), 10);
    // Skips 8 of the 10 bytes so that only 2 remain for the peek.
    s.Read(nullptr, 8);
    // Fill byte 0 is what a sequential peek writes into positions past the data.
    s.Control(ASC_SET_FILL_BYTE, 0, 0);
    unsigned char out[4] = {0xee, 0xee, 0xee, 0xee};
    // The result counts only the 2 real bytes; the other two positions get the fill byte and the
    // short-read flag is raised.
    EXPECT_EQ(s.Peek(out, 4), 2);
    EXPECT_EQ(out[0], data[8]);
    EXPECT_EQ(out[1], data[9]);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(s.Control(ASC_SHORT_READ, 0, 0), 1);
    // Clearing answers 1 here and lowers the flag, as the next query shows.
    EXPECT_EQ(s.Control(ASC_SHORT_READ_CLEAR, 0, 0), 1);
    EXPECT_EQ(s.Control(ASC_SHORT_READ, 0, 0), 0);
    // Peeking consumed nothing.
    EXPECT_EQ(s.ReadU8(), data[8]);
}

// Unlike the sequential case, a random-access peek leaves positions past the data untouched (0xee
// stays) and raises no short-read flag.
TEST(AudioStream, RandomAccessPeekPastTheEndLeavesTheFlag)
{
    auto data = Bytes(10);
    // The third argument is 0, without MEMORY_STREAM_WRITABLE, so this stream is read-only.
    CMemoryStream s(data.data(), 10, 0);
    s.Seek(8);
    s.Control(ASC_SET_FILL_BYTE, 0, 0);
    unsigned char out[4] = {0xee, 0xee, 0xee, 0xee};
    EXPECT_EQ(s.Peek(out, 4), 2);
    EXPECT_EQ(out[0], data[8]);
    EXPECT_EQ(out[1], data[9]);
    EXPECT_EQ(out[2], 0xee);
    EXPECT_EQ(s.Control(ASC_SHORT_READ, 0, 0), 0);
    // The peek did not move the cursor.
    EXPECT_EQ(s.GetPosition(), 8);
}

TEST(AudioStream, SeeksClampAndReadFromTheEnd)
{
    auto data = Bytes(1000);
    CMemoryStream s(data.data(), 1000, 0);
    // 1000 - 128 = 872.
    EXPECT_EQ(s.SeekFromEnd(-128), 872);
    EXPECT_EQ(s.ReadU8(), data[872]);
    // A negative target clamps to 0; one past the length clamps to 1000.
    EXPECT_EQ(s.Seek(-5), 0);
    EXPECT_EQ(s.Seek(5000), 1000);
    EXPECT_EQ(s.Control(ASC_AT_END, 0, 0), 1);
    EXPECT_EQ(s.Control(ASC_END_OF_INPUT, 0, 0), 1);
    // Seeking 10 back from 1000 gives 990, which leaves 10 bytes.
    EXPECT_EQ(s.SeekRelative(-10), 990);
    EXPECT_EQ(s.Control(ASC_REMAINING, 0, 0), 10);
}

TEST(AudioStream, BigEndianReadersAndPeeks)
{
    const unsigned char data[] = {0x12, 0x34, 0x56, 0x78, 0x9a};
    CMemoryStream s(data, 5, 0);
    // The first byte is the most significant, so 12 34 56 78 gives 0x12345678, and the peek does
    // not advance.
    EXPECT_EQ(s.PeekU32BE(), 0x12345678u);
    EXPECT_EQ(s.PeekU16BE(), 0x1234u);
    EXPECT_EQ(s.ReadU16BE(), 0x1234u);
    EXPECT_EQ(s.ReadU8(), 0x56);
    // Missing bytes read as 0.
    EXPECT_EQ(s.PeekU32BE(), 0x789a0000u);
    EXPECT_EQ(s.ReadU32BE(), 0x789a0000u);
}

TEST(AudioStream, ControlCodesOutsideTheTableAnswerZero)
{
    auto data = Bytes(16);
    CMemoryStream s(data.data(), 16, 0);
    // Every code outside the handled set answers 0, a negative code included; the code is printed
    // on failure.
    for (int code : {5, 6, 7, 8, 35, 41, 45, 48, 52, 100, -1})
        EXPECT_EQ(s.Control(code, 0, 0), 0) << code;
    EXPECT_EQ(s.Control(ASC_LENGTH, 0, 0), 16);
    EXPECT_EQ(s.Control(ASC_END_OF_OUTPUT, 0, 0), 1); // not writable
    // Setting answers -1 here, yet the new value 0x41 is what ASC_FILL_BYTE reports afterwards.
    EXPECT_EQ(s.Control(ASC_SET_FILL_BYTE, 0, 0x41), -1);
    EXPECT_EQ(s.Control(ASC_FILL_BYTE, 0, 0), 0x41);
    // A fill-bits setting of 1 reads back as a whole byte of ones, 0xff.
    EXPECT_EQ(s.Control(ASC_SET_FILL_BITS, 0, 1), 0);
    EXPECT_EQ(s.Control(ASC_FILL_BITS, 0, 0), 0xff);
}

TEST(AudioStream, BufferedRandomAccessReadsWritesAndFlushes)
{
    std::vector<unsigned char> block(64, 0);
    CMemoryStream s(block.data(), 64, MEMORY_STREAM_WRITABLE);
    // Puts a 16-byte buffer in front of the 64-byte writable block.
    EXPECT_EQ(s.Control(ASC_SET_BUFFER_SIZE, 0, 16), 1);
    EXPECT_EQ(s.Control(ASC_BUFFER_SIZE, 0, 0), 16);
    auto src = Bytes(40);
    // 40 bytes go through a 16-byte buffer; the block is compared only after ASC_FLUSH has pushed
    // out what remains.
    EXPECT_EQ(s.Write(src.data(), 40), 40);
    EXPECT_EQ(s.Control(ASC_FLUSH, 0, 0), 1);
    EXPECT_EQ(std::memcmp(block.data(), src.data(), 40), 0);
    s.Seek(3);
    unsigned char out[20];
    EXPECT_EQ(s.Read(out, 20), 20);
    EXPECT_EQ(std::memcmp(out, src.data() + 3, 20), 0);
    // A seek inside the buffered range only moves the cursor.
    s.Seek(20);
    EXPECT_EQ(s.ReadU8(), src[20]);
    // Size 0 removes the buffer; the cursor keeps its place, so the next byte is 21.
    EXPECT_EQ(s.Control(ASC_SET_BUFFER_SIZE, 0, 0), 1);
    EXPECT_EQ(s.ReadU8(), src[21]);
}

TEST(AudioStream, FixedMemoryStreamRefusesWritesPastItsBlock)
{
    std::vector<unsigned char> block(8, 0);
    CMemoryStream s(block.data(), 8, MEMORY_STREAM_WRITABLE);
    auto src = Bytes(12);
    // Only the 8 bytes the block holds are written, so the call reports 8 of 12.
    EXPECT_EQ(s.Write(src.data(), 12), 8);
    // The overflow raised the write-failed flag: clearing answers 1, and afterwards the flag reads
    // 0.
    EXPECT_EQ(s.Control(ASC_WRITE_FAILED_CLEAR, 0, 0), 1);
    EXPECT_EQ(s.Control(ASC_WRITE_FAILED, 0, 0), 0);
    // A full fixed block is at the end of output.
    EXPECT_EQ(s.Control(ASC_END_OF_OUTPUT, 0, 0), 1);
}

TEST(AudioStream, GrowableMemoryStreamGrowsZeroedAndShrinksAtClose)
{
    unsigned char* block = nullptr;
    {
        CMemoryStream s;
        // OpenGrowable sets the caller's pointer to the block it allocates; once the stream no
        // longer frees it, the caller releases it with std::free.
        ASSERT_TRUE(s.OpenGrowable(&block, 100));
        EXPECT_EQ(s.GetMode() & AUDIO_STREAM_GROWABLE, AUDIO_STREAM_GROWABLE);
        auto src = Bytes(30);
        EXPECT_EQ(s.Write(src.data(), 30), 30);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[30], 0); // the growth step beyond the length is zeroed
        s.Seek(50);              // clamped to the length
        EXPECT_EQ(s.GetPosition(), 30);
        EXPECT_EQ(s.Control(ASC_END_OF_OUTPUT, 0, 0), 0); // a growable stream never ends
        // Free-at-close is turned off so the block outlives the stream; the test reads it
        // afterwards and frees it itself.
        EXPECT_EQ(s.Control(ASC_SET_FREE_AT_CLOSE, 0, 0), 0);
        EXPECT_EQ(s.Control(ASC_FREE_AT_CLOSE, 0, 0), 0);
    }
    ASSERT_NE(block, nullptr);
    // Byte 29 keeps its written value, 29*7+3 = 206, after the close.
    EXPECT_EQ(block[29], static_cast<unsigned char>(29 * 7 + 3));
    std::free(block);

    unsigned char* freed = nullptr;
    {
        CMemoryStream s;
        s.OpenGrowable(&freed, 8);
        s.Write("abc", 3);
        // With free-at-close on, closing frees the block and resets the caller's pointer to null,
        // as checked below.
        EXPECT_EQ(s.Control(ASC_SET_FREE_AT_CLOSE, 0, 1), 0);
        EXPECT_EQ(s.Control(ASC_FREE_AT_CLOSE, 0, 0), 1);
    }
    EXPECT_EQ(freed, nullptr);
}

TEST(AudioStream, SubStreamIsAClampedWindow)
{
    auto data = Bytes(100);
    CMemoryStream parent(data.data(), 100, 0);
    CSubStream window(&parent, 90, 50); // clamped to the 10 bytes that remain
    EXPECT_EQ(window.GetLength(), 10);
    EXPECT_EQ(window.GetMode() & AUDIO_STREAM_RANDOM, AUDIO_STREAM_RANDOM);
    unsigned char out[16];
    EXPECT_EQ(window.Read(out, 16), 10);
    EXPECT_EQ(out[0], data[90]);
    // Positions are relative to the window: 4 is parent byte 94, and 99 clamps to the window
    // length 10.
    EXPECT_EQ(window.Seek(4), 4);
    EXPECT_EQ(window.ReadU8(), data[94]);
    EXPECT_EQ(window.Seek(99), 10);

    CSubStream past(&parent, 500, 5); // start clamped to the parent's length
    EXPECT_EQ(past.GetLength(), 0);
    EXPECT_EQ(past.Read(out, 1), 0);
}

TEST(AudioStream, SubStreamOverASequentialParentMustStartWhereItIs)
{
    auto data = Bytes(20);
    CountingSequential parent(data.data(), 20);
    CSubStream early;
    // The parent is sequential and still at 0, so a window starting at 4 cannot open.
    EXPECT_FALSE(early.Open(&parent, 4, 8));
    // After 4 bytes are skipped the parent stands at the window's start, and Open succeeds.
    parent.Read(nullptr, 4);
    CSubStream window;
    ASSERT_TRUE(window.Open(&parent, 4, 8));
    // Over a sequential parent the window is not random-access.
    EXPECT_EQ(window.GetMode(), AUDIO_STREAM_OPEN | AUDIO_STREAM_READ);
    unsigned char out[12];
    // The window stops at its 8 bytes, parent bytes 4 through 11.
    EXPECT_EQ(window.Read(out, 12), 8);
    EXPECT_EQ(out[0], data[4]);
    EXPECT_EQ(out[7], data[11]);
}

TEST(AudioStream, BitsRoundTripInBothOrders)
{
    for (int order = 0; order < 2; ++order) {
        unsigned char* block = nullptr;
        CMemoryStream w;
        w.OpenGrowable(&block, 16);
        w.Control(ASC_SET_WRITE_BIT_ORDER, 0, order);
        // 3 + 13 + 2 = 18 bits, which FlushBits completes to 24 bits, the 3 bytes checked below.
        w.WriteBits(0x5, 3);
        w.WriteBits(0x1234, 13);
        w.WriteBits(0x3, 2);
        w.FlushBits(); // the last byte is completed with fill bits 0
        // Keeps the block after CloseStream; it is freed at the end of the loop body.
        w.Control(ASC_SET_FREE_AT_CLOSE, 0, 0);
        int length = w.GetLength();
        EXPECT_EQ(length, 3);
        w.CloseStream();
        ASSERT_NE(block, nullptr);
        CMemoryStream r(block, length, 0);
        r.Control(ASC_SET_BIT_ORDER, 0, 0); // a random-access stream sets the writing order here
        // The reading order of a random-access stream stays the default (from the top): only
        // order 0 reads back what it wrote.
        if (order == 0) {
            EXPECT_EQ(r.ReadBits(3), 0x5u);
            EXPECT_EQ(r.ReadBits(13), 0x1234u);
            EXPECT_EQ(r.ReadBits(2), 0x3u);
            // The 6 fill bits added by the flush read back as 0.
            EXPECT_EQ(r.ReadBits(6), 0u);
        } else {
            // With write order 1, the first 3-bit value sits in the low bits of the first byte.
            EXPECT_EQ(block[0] & 0x7, 0x5);
        }
        std::free(block);
    }
}

TEST(AudioStream, SkipBitsAndAlign)
{
    const unsigned char data[] = {0xff, 0x0f, 0xa5};
    CMemoryStream s(data, 3, 0);
    // From 0xff, 4 bits are skipped and the next 4 read as 0xf; 2 bits of 0x0f are then skipped.
    s.SkipBits(4);
    EXPECT_EQ(s.ReadBits(4), 0xfu);
    s.SkipBits(2);
    s.AlignToByte(); // the rest of 0x0f is dropped
    EXPECT_EQ(s.ReadBits(8), 0xa5u);
}

TEST(AudioStream, TeeReceivesEveryReadAndSeek)
{
    auto data = Bytes(32);
    CMemoryStream s(data.data(), 32, 0);
    unsigned char* copy = nullptr;
    CMemoryStream tee;
    tee.OpenGrowable(&copy, 32);
    // The tee is passed as a pointer value in the second Control argument and is detached again
    // before the tee closes.
    s.Control(ASC_SET_TEE, reinterpret_cast<std::intptr_t>(&tee), 0);
    unsigned char out[8];
    s.Read(out, 8);
    EXPECT_EQ(tee.GetLength(), 8);
    s.Seek(4);
    // A seek on the source moves the tee's cursor to the same place.
    EXPECT_EQ(tee.GetPosition(), 4);
    s.Read(out, 8); // overwrites bytes 4..11 of the copy with the same bytes
    // Writing 4 through 11 over an 8-byte copy extends it to 12.
    EXPECT_EQ(tee.GetLength(), 12);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, data.data(), 12), 0);
    // A null pointer detaches the tee.
    s.Control(ASC_SET_TEE, 0, 0);
    tee.CloseStream(); // the block stays with its owner
    std::free(copy);
}

TEST(AudioStream, RedirectTakesOverEveryOperation)
{
    auto data = Bytes(16);
    auto* target = new CMemoryStream(data.data(), 16, 0);
    CMemoryStream front;
    // front has no block of its own; with true it takes ownership of the target, and every call
    // below is answered by the target.
    front.SetRedirect(target, true);
    EXPECT_EQ(front.GetLength(), 16);
    EXPECT_EQ(front.Seek(5), 5);
    EXPECT_EQ(front.ReadU8(), data[5]);
    // Reading the byte at 5 leaves the position at 6.
    EXPECT_EQ(front.Control(ASC_POSITION, 0, 0), 6);
    front.CloseStream(); // closes and deletes the owned redirect
    // After the close the mode is empty.
    EXPECT_EQ(front.GetMode(), 0u);
}

TEST(AudioStream, CloseInputDropsReadingOfASequentialStream)
{
    auto data = Bytes(8);
    CountingSequential s(data.data(), 8);
    // Answers 1 and removes AUDIO_STREAM_READ from the mode.
    EXPECT_EQ(s.Control(ASC_CLOSE_INPUT, 0, 0), 1);
    EXPECT_EQ(s.GetMode() & AUDIO_STREAM_READ, 0u);
    // Without read mode a skip reports 0 and the stream reports the end of input.
    EXPECT_EQ(s.Read(nullptr, 4), 0);
    EXPECT_EQ(s.Control(ASC_END_OF_INPUT, 0, 0), 1);
}

} // namespace
