/*
 * Implements the buffered byte stream over a concrete stream's raw operations. Each public
 * operation first follows the redirect chain and works on its last stream. A sequential stream
 * reads through the primary read-ahead buffer and writes through the separate output buffer; a
 * random-access one uses the primary buffer alone as a write-back cache whose offset 0 sits at
 * primaryStart_. Bits are read and written through ReadU8 and WriteByte, so they share the byte
 * buffers.
 */
#include "audio/AudioStream.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kSkipPiece = 256; // a null-destination read skips in pieces of this size
} // namespace

CAudioStream::CAudioStream() { ResetFields(); }

CAudioStream::~CAudioStream()
{
    // Concrete streams close themselves; only the buffers and an owned redirect are left here.
    if (ownsRedirect_)
        delete redirect_;
    ReleaseBuffers();
}

// The loop stops only at a stream with no redirect, so the links must end somewhere.
CAudioStream* CAudioStream::Target()
{
    CAudioStream* s = this;
    while (s->redirect_)
        s = s->redirect_;
    return s;
}

const CAudioStream* CAudioStream::Target() const
{
    const CAudioStream* s = this;
    while (s->redirect_)
        s = s->redirect_;
    return s;
}

// The old redirect is deleted only when owned and replaced by a different stream, so setting the
// same one again keeps it alive; ownership is never recorded for null.
void CAudioStream::SetRedirect(CAudioStream* other, bool owned)
{
    if (ownsRedirect_ && redirect_ != other)
        delete redirect_;
    redirect_ = other;
    ownsRedirect_ = other && owned;
}

// Inline arrays belong to the object; only heap buffers are deleted.
void CAudioStream::ReleaseBuffers()
{
    if (primary_ && primary_ != primaryInline_)
        delete[] primary_;
    if (output_ && output_ != outputInline_)
        delete[] output_;
    primary_ = nullptr;
    output_ = nullptr;
    primarySize_ = primaryValid_ = primaryCursor_ = primaryStart_ = 0;
    primaryDirty_ = false;
    outputSize_ = outputFill_ = 0;
}

void CAudioStream::ResetFields()
{
    // Runs while the pointers still tell heap buffers from inline ones; an owned redirect is not
    // deleted here, which is why CloseStream deletes it first.
    ReleaseBuffers();
    std::memset(primaryInline_, 0, sizeof primaryInline_);
    std::memset(outputInline_, 0, sizeof outputInline_);
    writeBitOrder_ = readBitOrder_ = false;
    bitOffset_ = 0;
    currentByte_ = 0;
    pendingBitCount_ = 0;
    pendingBits_ = 0;
    fillBits_ = 0;
    fillByte_ = -1;
    shortRead_ = writeFailed_ = false;
    position_ = written_ = length_ = 0;
    redirect_ = nullptr;
    ownsRedirect_ = false;
    tee_ = nullptr;
    mode_ = 0;
}

void CAudioStream::CloseStream()
{
    // The redirect is closed first, so its own bits and buffers are flushed before this stream's.
    if (redirect_) {
        redirect_->CloseStream();
        if (ownsRedirect_)
            delete redirect_;
        redirect_ = nullptr;
        ownsRedirect_ = false;
    }
    if (mode_ & AUDIO_STREAM_OPEN) {
        // Whatever is still buffered for output reaches the stream before it closes.
        if (IsWritable()) {
            FlushBits();
            if (IsRandom())
                FlushPrimary(ASC_FLUSH);
            else
                FlushOutput(ASC_FLUSH_OUTPUT);
        }
        Close();
    }
    ResetFields();
}

// With these defaults every raw call moves nothing and answers 0, so reads deliver no bytes and
// writes end short.
int CAudioStream::Close() { return 0; }
int CAudioStream::RawRead(void*, int) { return 0; }
int CAudioStream::RawPeek(void*, int) { return 0; }
int CAudioStream::RawWrite(const void*, int) { return 0; }
int CAudioStream::RawSeek(int) { return 0; }

// ---- reading ------------------------------------------------------------------------------------

void CAudioStream::ShortFill(unsigned char* destination, int got, int n)
{
    // Only a fill byte of 0..255 pads: e.g. got 3 of 8 sets bytes 3..7 to it. The short-read flag
    // is set either way.
    if (fillByte_ >= 0)
        std::memset(destination + got, fillByte_, static_cast<std::size_t>(n - got));
    shortRead_ = true;
}

bool CAudioStream::RefillPrimary()
{
    // A dirty cache is written back first, keeping unwritten bytes; if that fails nothing is
    // reloaded. Otherwise the cache refills from position_, which becomes primaryStart_.
    if (IsRandom()) {
        if (primaryDirty_ && !FlushPrimary(ASC_FLUSH_KEEP))
            return false;
        primaryStart_ = position_;
        RawSeek(position_);
        primaryCursor_ = 0;
        primaryValid_ = std::max(0, RawRead(primary_, primarySize_));
        return primaryValid_ > 0;
    }
    // Sequential: unread bytes move to the front, the rest is read ahead.
    int unread = primaryValid_ - primaryCursor_;
    // E.g. size 16, 10 valid, cursor 7: bytes 7..9 move to 0..2 and up to 13 more are read after
    // them. Answers true only when new bytes arrived.
    if (unread > 0 && primaryCursor_ > 0)
        std::memmove(primary_, primary_ + primaryCursor_, static_cast<std::size_t>(unread));
    primaryCursor_ = 0;
    primaryValid_ = unread;
    int got = RawRead(primary_ + unread, primarySize_ - unread);
    if (got > 0)
        primaryValid_ += got;
    return got > 0;
}

int CAudioStream::ReadSome(unsigned char* destination, int n)
{
    // Unbuffered streams read raw straight into the destination; otherwise the loop copies from
    // the buffer, refilling when empty, until n bytes arrive or a refill brings none.
    if (primarySize_ == 0) {
        int got = std::max(0, RawRead(destination, n));
        position_ += got;
        return got;
    }
    int total = 0;
    while (total < n) {
        int available = primaryValid_ - primaryCursor_;
        if (available <= 0) {
            if (!RefillPrimary())
                break;
            continue;
        }
        int piece = std::min(available, n - total);
        std::memcpy(destination + total, primary_ + primaryCursor_, static_cast<std::size_t>(piece));
        primaryCursor_ += piece;
        position_ += piece;
        total += piece;
    }
    return total;
}

int CAudioStream::Read(void* destination, int n)
{
    CAudioStream* s = Target();
    if (s != this)
        return s->Read(destination, n);
    if (!IsReadable() || n < 1)
        return 0;
    // A skip reads into scratch in pieces and stops at the first short one, e.g. n 600 reads 256,
    // 256, 88. Each piece goes through Read, so the tee sees skipped bytes too.
    if (!destination) {
        unsigned char scratch[kSkipPiece];
        int total = 0;
        while (total < n) {
            int piece = std::min(kSkipPiece, n - total);
            int got = Read(scratch, piece);
            total += got;
            if (got < piece)
                break;
        }
        return total;
    }
    auto* out = static_cast<unsigned char*>(destination);
    int got = ReadSome(out, n);
    // Only sequential streams pad a short read and set the short-read flag; a random one just
    // answers fewer bytes.
    if (got < n && !IsRandom())
        ShortFill(out, got, n);
    if (tee_ && got > 0)
        tee_->Write(out, got);
    return got;
}

int CAudioStream::Peek(void* destination, int n)
{
    CAudioStream* s = Target();
    if (s != this)
        return s->Peek(destination, n);
    if (!IsReadable() || n < 1 || !destination)
        return 0;
    auto* out = static_cast<unsigned char*>(destination);
    // A random stream really reads, with the tee detached, then seeks back to where it started;
    // that seek reaches the tee once it is reattached.
    if (IsRandom()) {
        int at = position_;
        CAudioStream* tee = tee_;
        tee_ = nullptr; // a peek is not a read the tee should see
        int got = ReadSome(out, n);
        tee_ = tee;
        Seek(at);
        return got;
    }
    int got;
    if (primarySize_ == 0) {
        got = std::max(0, RawPeek(out, n));
    } else {
        // Refills only when fewer than n bytes are unread and never moves the cursor, so a peek
        // longer than the buffer answers at most primarySize_ bytes.
        if (primaryValid_ - primaryCursor_ < n)
            RefillPrimary();
        got = std::min(n, primaryValid_ - primaryCursor_);
        if (got > 0)
            std::memcpy(out, primary_ + primaryCursor_, static_cast<std::size_t>(got));
        got = std::max(got, 0);
    }
    if (got < n)
        ShortFill(out, got, n);
    return got;
}

int CAudioStream::ReadU8()
{
    unsigned char b = 0;
    // A failed read answers 0, the same as a 0 byte; the short-read flag tells them apart on
    // sequential streams.
    return Read(&b, 1) == 1 ? b : 0;
}

unsigned CAudioStream::ReadU16BE()
{
    unsigned char b[2] = {0, 0};
    int got = Read(b, 2);
    // Bytes not delivered are cleared again, since a sequential short read may have padded them
    // with the fill byte; e.g. only 0x12 arriving gives 0x1200.
    for (int i = std::max(got, 0); i < 2; ++i)
        b[i] = 0;
    return (unsigned(b[0]) << 8) | b[1];
}

std::uint32_t CAudioStream::ReadU32BE()
{
    unsigned char b[4] = {0, 0, 0, 0};
    int got = Read(b, 4);
    for (int i = std::max(got, 0); i < 4; ++i)
        b[i] = 0;
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

unsigned CAudioStream::PeekU16BE()
{
    unsigned char b[2] = {0, 0};
    int got = Peek(b, 2);
    for (int i = std::max(got, 0); i < 2; ++i)
        b[i] = 0;
    return (unsigned(b[0]) << 8) | b[1];
}

std::uint32_t CAudioStream::PeekU32BE()
{
    unsigned char b[4] = {0, 0, 0, 0};
    int got = Peek(b, 4);
    for (int i = std::max(got, 0); i < 4; ++i)
        b[i] = 0;
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

// ---- bits ---------------------------------------------------------------------------------------

std::uint32_t CAudioStream::ReadBits(int count)
{
    CAudioStream* s = Target();
    if (s != this)
        return s->ReadBits(count);
    std::uint32_t value = 0;
    // A new byte is fetched whenever the offset wraps to 0. In the default order bits come from
    // the top of the byte and shift in, so the first read ends highest; with readBitOrder_ set
    // they come from the bottom and the i-th lands at bit i. E.g. byte 0xA0, count 3: default
    // gives 5, the other order 0.
    for (int i = 0; i < count; ++i) {
        if (bitOffset_ == 0)
            currentByte_ = static_cast<unsigned>(ReadU8());
        unsigned bit = readBitOrder_ ? (currentByte_ >> bitOffset_) & 1u : (currentByte_ >> (7 - bitOffset_)) & 1u;
        bitOffset_ = (bitOffset_ + 1) & 7;
        if (readBitOrder_)
            value |= std::uint32_t(bit) << (i & 31);
        else
            value = (value << 1) | bit;
    }
    return value;
}

void CAudioStream::SkipBits(int count)
{
    while (count > 0) {
        int piece = std::min(count, 32);
        ReadBits(piece);
        count -= piece;
    }
}

void CAudioStream::AlignToByte()
{
    CAudioStream* s = Target();
    // Byte reads never touch bitOffset_, so clearing it is what makes the next ReadBits fetch a
    // fresh byte, dropping the rest of the current one.
    s->bitOffset_ = 0;
}

void CAudioStream::WriteBits(std::uint32_t value, int count)
{
    CAudioStream* s = Target();
    if (s != this)
        return s->WriteBits(value, count);
    // Default order takes value's bits from bit count-1 down and fills each byte from its top;
    // writeBitOrder_ takes them from bit 0 up and fills from the bottom. E.g. value 5, count 3,
    // default: pendingBits_ 0xA0 with 3 bits pending.
    for (int i = 0; i < count; ++i) {
        unsigned bit = writeBitOrder_ ? (value >> (i & 31)) & 1u : (value >> ((count - 1 - i) & 31)) & 1u;
        if (writeBitOrder_)
            pendingBits_ |= bit << pendingBitCount_;
        else
            pendingBits_ |= bit << (7 - pendingBitCount_);
        if (++pendingBitCount_ == 8) {
            WriteByte(static_cast<unsigned char>(pendingBits_));
            pendingBits_ = 0;
            pendingBitCount_ = 0;
        }
    }
}

void CAudioStream::FlushBits()
{
    CAudioStream* s = Target();
    if (s != this)
        return s->FlushBits();
    if (pendingBitCount_ == 0)
        return;
    unsigned rest = (1u << (8 - pendingBitCount_)) - 1u; // the unwritten bits of the byte
    // E.g. 3 pending bits 0xA0, default order: rest is 0x1F, so fill bits 0xff give the byte 0xBF
    // and fill bits 0 give 0xA0; the other order shifts the fill above the pending bits.
    unsigned fill = writeBitOrder_ ? (fillBits_ & rest) << pendingBitCount_ : (fillBits_ & rest);
    WriteByte(static_cast<unsigned char>(pendingBits_ | fill));
    pendingBits_ = 0;
    pendingBitCount_ = 0;
}

int CAudioStream::WriteByte(unsigned char value) { return Write(&value, 1); }

// ---- writing ------------------------------------------------------------------------------------

int CAudioStream::Write(const void* source, int n)
{
    CAudioStream* s = Target();
    if (s != this)
        return s->Write(source, n);
    if (!IsWritable() || n < 1 || !source)
        return 0;
    const auto* in = static_cast<const unsigned char*>(source);
    int done = 0;
    // A random stream writes into its shared cache, or raw at the cursor when unbuffered.
    if (IsRandom()) {
        if (primarySize_ == 0) {
            done = std::max(0, RawWrite(in, n));
            position_ += done;
        } else {
            while (done < n) {
                // A full cache is written back first, keeping any unwritten bytes.
                if (primaryCursor_ >= primarySize_) {
                    if (!FlushPrimary(ASC_FLUSH_KEEP))
                        break;
                    if (primaryValid_ > 0)
                        break; // the buffer could not be written back: nothing more fits
                }
                // An empty cache is rebased so buffer offset 0 maps to position_.
                if (primaryValid_ == 0) {
                    primaryStart_ = position_;
                    primaryCursor_ = 0;
                }
                int piece = std::min(n - done, primarySize_ - primaryCursor_);
                std::memcpy(primary_ + primaryCursor_, in + done, static_cast<std::size_t>(piece));
                primaryCursor_ += piece;
                // The valid extent grows only when writing past it; overwriting earlier data keeps
                // the bytes after the cursor.
                primaryValid_ = std::max(primaryValid_, primaryCursor_);
                primaryDirty_ = true;
                position_ += piece;
                done += piece;
            }
        }
    } else {
        if (outputSize_ == 0) {
            done = std::max(0, RawWrite(in, n));
        } else {
            while (done < n) {
                // A full output buffer is flushed keeping leftovers; if it is still full the raw
                // write took nothing and the loop stops short.
                if (outputFill_ >= outputSize_) {
                    FlushOutput(ASC_FLUSH_OUTPUT_KEEP);
                    if (outputFill_ >= outputSize_)
                        break;
                }
                int piece = std::min(n - done, outputSize_ - outputFill_);
                std::memcpy(output_ + outputFill_, in + done, static_cast<std::size_t>(piece));
                outputFill_ += piece;
                done += piece;
            }
        }
        written_ += done;
        position_ += done;
    }
    if (position_ > length_)
        length_ = position_;
    if (done < n)
        writeFailed_ = true;
    return done;
}

int CAudioStream::FlushPrimary(int code)
{
    // A sequential stream holds only read-ahead here: nothing is written, DISCARD drops it, and
    // the answer is 1 only when no unread bytes were left.
    if (!IsRandom()) {
        bool empty = primaryValid_ - primaryCursor_ <= 0;
        if (code == ASC_FLUSH_DISCARD)
            primaryValid_ = primaryCursor_ = 0;
        return empty ? 1 : 0;
    }
    bool complete = true;
    bool wrote = false;
    // On a short write-back KEEP retains the rest and answers 0; any other code sets writeFailed_,
    // cuts the length to what reached the stream and empties the cache anyway.
    if (primaryDirty_ && primaryValid_ > 0) {
        wrote = true;
        RawSeek(primaryStart_);
        int done = std::max(0, RawWrite(primary_, primaryValid_));
        if (done < primaryValid_) {
            complete = false;
            if (code == ASC_FLUSH_KEEP) {
                // The unwritten bytes stay buffered for a later attempt.
                int rest = primaryValid_ - done;
                // E.g. 100 valid at start 1000, 60 written: 40 bytes move to the front, the start
                // becomes 1060 and a cursor of 100 becomes 40.
                std::memmove(primary_, primary_ + done, static_cast<std::size_t>(rest));
                primaryStart_ += done;
                primaryValid_ = rest;
                primaryCursor_ = std::max(0, primaryCursor_ - done);
                RawSeek(position_);
                return 0;
            }
            writeFailed_ = true;
            length_ = std::min(length_, primaryStart_ + done);
            position_ = std::min(position_, length_);
        }
    }
    primaryDirty_ = false;
    primaryValid_ = 0;
    primaryCursor_ = 0;
    primaryStart_ = position_;
    // The raw cursor goes back to the position after a write-back, for unbuffered writes that
    // follow; a buffer that was only read leaves it alone (a raw seek may be costly, as in a
    // decoder).
    if (wrote)
        RawSeek(position_);
    return complete ? 1 : 0;
}

int CAudioStream::FlushOutput(int code)
{
    // A random stream has no output buffer: the code maps to the primary one by a fixed offset of
    // 3, 32 to 29, 33 to 30, 34 to 31.
    if (IsRandom())
        return FlushPrimary(code - (ASC_FLUSH_OUTPUT_KEEP - ASC_FLUSH_KEEP));
    if (outputFill_ == 0)
        return 1;
    if (code == ASC_FLUSH_OUTPUT_DROP) {
        outputFill_ = 0;
        return 0;
    }
    int wrote = std::max(0, RawWrite(output_, outputFill_));
    bool all = wrote >= outputFill_;
    // KEEP moves the unwritten tail to the front for a later attempt; other codes drop it. Either
    // way a short write sets writeFailed_.
    if (!all && code == ASC_FLUSH_OUTPUT_KEEP) {
        std::memmove(output_, output_ + wrote, static_cast<std::size_t>(outputFill_ - wrote));
        outputFill_ -= wrote;
    } else {
        outputFill_ = 0;
    }
    if (!all)
        writeFailed_ = true;
    return all ? 1 : 0;
}

bool CAudioStream::SetBufferSize(bool output, int size)
{
    // Resizing is refused while data could be lost: output that would not flush, unread
    // read-ahead, or cached bytes that could not be written back. Size 0 means unbuffered, 1..8
    // uses the inline array, larger sizes go on the heap. A random stream always resizes its
    // primary buffer, even when output is asked for.
    if (size < 0)
        return false;
    bool useOutput = output && !IsRandom();
    if (useOutput) {
        FlushOutput(ASC_FLUSH_OUTPUT_KEEP);
        if (outputFill_ > 0)
            return false;
        if (output_ && output_ != outputInline_)
            delete[] output_;
        output_ = size == 0 ? nullptr : size <= 8 ? outputInline_ : new unsigned char[static_cast<std::size_t>(size)];
        outputSize_ = size;
        return true;
    }
    FlushPrimary(ASC_FLUSH_KEEP);
    if (primaryValid_ - primaryCursor_ > 0 || (IsRandom() && primaryValid_ > 0))
        return false;
    if (primary_ && primary_ != primaryInline_)
        delete[] primary_;
    primary_ = size == 0 ? nullptr : size <= 8 ? primaryInline_ : new unsigned char[static_cast<std::size_t>(size)];
    bool wasBuffered = primarySize_ > 0;
    primarySize_ = size;
    primaryValid_ = primaryCursor_ = 0;
    primaryStart_ = position_;
    // Unbuffered access reads and writes at the raw cursor, which buffered reads left elsewhere.
    if (IsRandom() && wasBuffered && size == 0)
        RawSeek(position_);
    return true;
}

// ---- seeking ------------------------------------------------------------------------------------

int CAudioStream::Seek(int position)
{
    CAudioStream* s = Target();
    if (s != this)
        return s->Seek(position);
    // Within the cached range, end included, a random stream only moves the cursor: e.g. start
    // 1000, 100 valid, seek 1050 sets the cursor to 50 with no raw call and keeps the bit offset.
    if (IsRandom()) {
        if (position < 0)
            position = 0;
        if (primaryValid_ > 0 && position >= primaryStart_ && position <= primaryStart_ + primaryValid_) {
            primaryCursor_ = position - primaryStart_;
            position_ = position;
            if (tee_)
                tee_->Seek(position);
            return position_;
        }
    }
    // Otherwise pending output is flushed and the target clamped to 0..length_, so a seek never
    // passes the known end.
    FlushOutput(ASC_FLUSH_OUTPUT_KEEP);
    if (position > length_)
        position = length_;
    if (position < 0)
        position = 0;
    if (IsRandom()) {
        FlushPrimary(ASC_FLUSH);
    } else {
        primaryValid_ = primaryCursor_ = 0; // the read-ahead no longer follows the position
    }
    // position_ takes RawSeek's answer, so it is wherever the concrete stream actually landed.
    position_ = RawSeek(position);
    primaryStart_ = position_;
    bitOffset_ = 0;
    if (tee_)
        tee_->Seek(position);
    return position_;
}

// Both compute from the chain end's position or length and let Seek clamp, e.g. SeekFromEnd(-4) on
// length 100 asks Seek for 96.
int CAudioStream::SeekRelative(int delta) { return Seek(GetPosition() + delta); }

int CAudioStream::SeekFromEnd(int delta) { return Seek(GetLength() + delta); }

// ---- control ------------------------------------------------------------------------------------

int CAudioStream::Control(int code, std::intptr_t a, int b)
{
    if (redirect_)
        return redirect_->Control(code, a, b);
    if (code > ASC_SET_TEE || code < 0)
        return 0;
    switch (code) {
    case ASC_POSITION: return position_;
    case ASC_TELL: return IsRandom() ? position_ : written_;
    // 1 for a non-readable stream; otherwise 0 while read-ahead is unread, then whether position_
    // has reached length_.
    case ASC_END_OF_INPUT:
        if (!IsReadable())
            return 1;
        if (Control(ASC_BUFFERED_UNREAD, 0, 0) != 0)
            return 0;
        return Control(ASC_AT_END, 0, 0);
    // Sequential streams ask ASC_OUTPUT_AT_END, which answers 0 here; a random one is at end only
    // at its length and only if it cannot grow.
    case ASC_END_OF_OUTPUT:
        if (!IsWritable())
            return 1;
        if (!IsRandom())
            return Control(ASC_OUTPUT_AT_END, 0, 0);
        if (position_ != length_)
            return 0;
        return (mode_ & AUDIO_STREAM_GROWABLE) ? 0 : 1;
    case ASC_LENGTH: return length_;
    case ASC_SHORT_READ: return shortRead_ ? 1 : 0;
    case ASC_SHORT_READ_CLEAR: {
        int old = shortRead_ ? 1 : 0;
        shortRead_ = false;
        return old;
    }
    case ASC_WRITE_FAILED: return writeFailed_ ? 1 : 0;
    case ASC_WRITE_FAILED_CLEAR: {
        int old = writeFailed_ ? 1 : 0;
        writeFailed_ = false;
        return old;
    }
    case ASC_REMAINING:
    case ASC_REMAINING2: return length_ - position_;
    case ASC_SET_BUFFER_SIZE: return SetBufferSize(false, b) ? 1 : 0;
    case ASC_BUFFER_SIZE: return primarySize_;
    case ASC_BUFFERED_UNREAD: return std::max(0, primaryValid_ - primaryCursor_);
    case ASC_SET_OUTPUT_BUFFER_SIZE: return SetBufferSize(true, b) ? 1 : 0;
    case ASC_OUTPUT_BUFFER_SIZE: return IsRandom() ? primarySize_ : outputSize_;
    case ASC_BUFFER_CURSOR: return primaryCursor_;
    case ASC_SET_FILL_BYTE: {
        int old = fillByte_;
        // Negative turns padding off as -1; any other value keeps its low byte, e.g. 0x1FF becomes
        // 0xFF.
        fillByte_ = b < 0 ? -1 : (b & 0xff);
        return old;
    }
    case ASC_FILL_BYTE: return fillByte_;
    case ASC_SET_WRITE_BIT_ORDER: {
        int old = writeBitOrder_ ? 1 : 0;
        writeBitOrder_ = b != 0;
        return old;
    }
    case ASC_WRITE_BIT_ORDER: return writeBitOrder_ ? 1 : 0;
    case ASC_SET_BIT_ORDER: {
        // A random stream keeps one bit order for both directions, the write order; a sequential
        // one sets its read order here.
        bool& order = IsRandom() ? writeBitOrder_ : readBitOrder_;
        int old = order ? 1 : 0;
        order = b != 0;
        return old;
    }
    case ASC_BIT_ORDER: return (IsRandom() ? writeBitOrder_ : readBitOrder_) ? 1 : 0;
    case ASC_SET_FILL_BITS: {
        int old = static_cast<int>(fillBits_);
        fillBits_ = b != 0 ? 0xffu : 0u;
        return old;
    }
    case ASC_FILL_BITS: return static_cast<int>(fillBits_);
    case ASC_FLUSH_KEEP:
    case ASC_FLUSH:
    case ASC_FLUSH_DISCARD: return FlushPrimary(code);
    case ASC_FLUSH_OUTPUT_KEEP:
    case ASC_FLUSH_OUTPUT:
    case ASC_FLUSH_OUTPUT_DROP: return FlushOutput(code);
    // Discards read-ahead and the partial byte; only a sequential stream loses its read flag.
    case ASC_CLOSE_INPUT:
        AlignToByte();
        FlushPrimary(ASC_FLUSH_DISCARD);
        if (!IsRandom())
            mode_ &= ~AUDIO_STREAM_READ;
        return 1;
    // Pads the last byte, flushes keeping leftovers, and clears the write flag even if some output
    // could not be written.
    case ASC_CLOSE_OUTPUT:
        FlushBits();
        FlushOutput(ASC_FLUSH_OUTPUT_KEEP);
        mode_ &= ~AUDIO_STREAM_WRITE;
        return 1;
    case ASC_FLUSH_ALL:
        FlushBits();
        FlushOutput(ASC_FLUSH_OUTPUT);
        return 1;
    case ASC_AT_END: return position_ == length_ ? 1 : 0;
    case ASC_OUTPUT_AT_END: return 0;
    case ASC_SET_TEE: tee_ = reinterpret_cast<CAudioStream*>(a); return 0;
    default: return 0; // 5 to 8, 35 to 41, 45 to 48
    }
}
