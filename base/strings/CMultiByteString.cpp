/*
 * Implements a string of one- or two-byte characters that tracks bytes_ (stored bytes), count_
 * (characters) and capacity_, using the same string_storage helpers as CCountedString and its own
 * static empty buffer. Every change to the bytes must leave count_ correct. Assignment recounts
 * the whole text with cp::CharCount. Appends count only the new bytes when the old end cannot pair
 * with them. Edits by index first turn character indices into byte offsets through ByteOffset and
 * cp::Advance.
 */
#include "base/strings/CMultiByteString.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/strings/CCountedString.h"
#include "base/strings/StringStorage.h"
#include "platform/codepage/CodePage.h"

namespace cp = plat::codepage;

using string_storage::CheckedLength;

namespace {

// The buffer of every multibyte string that has never held text; never written, never freed.
unsigned char g_sharedEmptyBytes[1] = {0};

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

} // namespace

CMultiByteString::CMultiByteString() noexcept : data_(g_sharedEmptyBytes), count_(0), bytes_(0), capacity_(0) {}

// Starts from the empty state so that operator= assigns onto a valid object.
CMultiByteString::CMultiByteString(const CMultiByteString& other) : CMultiByteString() { *this = other; }

CMultiByteString::CMultiByteString(CMultiByteString&& other) noexcept
    : data_(other.data_), count_(other.count_), bytes_(other.bytes_), capacity_(other.capacity_)
{
    // other is left on the shared empty buffer with all counts 0, owning nothing.
    other.data_ = g_sharedEmptyBytes;
    other.count_ = other.bytes_ = other.capacity_ = 0;
}

CMultiByteString::CMultiByteString(const CCountedString& other) : CMultiByteString() { *this = other; }

CMultiByteString::CMultiByteString(const char* text) : CMultiByteString() { *this = text; }

CMultiByteString::~CMultiByteString() { FreeBuffer(); }

void CMultiByteString::FreeBuffer() noexcept { string_storage::FreeBuffer(data_, g_sharedEmptyBytes); }

bool CMultiByteString::IsShared() const noexcept { return data_ == g_sharedEmptyBytes; }

CMultiByteString CMultiByteString::Format(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    CMultiByteString result = FormatV(format, args);
    va_end(args);
    return result;
}

CMultiByteString CMultiByteString::FormatV(const char* format, std::va_list args)
{
    CMultiByteString result;
    result.FormatFrom(format, args);
    return result;
}

void CMultiByteString::FormatFrom(const char* format, std::va_list args)
{
    const string_storage::FormatResult result(format, args);
    // The formatted text is stored as bytes and then counted as characters by AssignText.
    AssignText(Bytes(result.Text()), result.Length());
}

void CMultiByteString::AssignText(const unsigned char* text, std::uint32_t n)
{
    string_storage::AssignUnits(data_, bytes_, capacity_, g_sharedEmptyBytes, text, n);
    // The character count is rebuilt from the whole new text after every assignment.
    count_ = static_cast<std::uint32_t>(cp::CharCount(data_));
}

void CMultiByteString::InsertBytes(std::uint32_t at, const unsigned char* text, std::uint32_t n)
{
    string_storage::InsertUnits(data_, bytes_, capacity_, g_sharedEmptyBytes, at, text, n);
}

std::uint32_t CMultiByteString::ByteOffset(std::uint32_t charIndex) const noexcept
{
    // As many characters as bytes: every character is one byte.
    if (count_ == bytes_)
        return charIndex < bytes_ ? charIndex : bytes_;
    // Otherwise cp::Advance walks charIndex characters from the start, so the cost grows with the
    // index.
    return static_cast<std::uint32_t>(cp::Advance(data_, charIndex) - data_);
}

CMultiByteString& CMultiByteString::operator=(const CMultiByteString& other)
{
    if (this != &other)
        AssignText(other.data_, other.bytes_);
    return *this;
}

CMultiByteString& CMultiByteString::operator=(CMultiByteString&& other) noexcept
{
    if (this != &other) {
        // Frees its own buffer and resets before the swap, so other ends up empty and owning
        // nothing.
        FreeBuffer();
        data_ = g_sharedEmptyBytes;
        count_ = bytes_ = capacity_ = 0;
        swap(other);
    }
    return *this;
}

CMultiByteString& CMultiByteString::operator=(const CCountedString& other)
{
    AssignText(Bytes(other.c_str()), other.GetLength());
    return *this;
}

CMultiByteString& CMultiByteString::operator=(const char* text)
{
    if (!text)
        text = "";
    AssignText(Bytes(text), CheckedLength(std::strlen(text)));
    return *this;
}

CMultiByteString& CMultiByteString::operator+=(const char* text)
{
    if (!text || !*text)
        return *this;
    const std::uint32_t n = CheckedLength(std::strlen(text));
    // A lead byte at the end stood alone until now and pairs with the first new byte: count again.
    const bool recount = bytes_ > 0 && cp::IsLeadByte(data_[bytes_ - 1]);
    // Without a recount, only the new bytes are counted and added, e.g. 5 characters plus an
    // appended "ab" gives 7.
    const std::uint32_t added = recount ? 0 : static_cast<std::uint32_t>(cp::CharCount(Bytes(text), n));
    InsertBytes(bytes_, Bytes(text), n);
    count_ = recount ? static_cast<std::uint32_t>(cp::CharCount(data_)) : count_ + added;
    return *this;
}

// A two-byte code whose low byte is 0, such as 0x4100, is rejected because its second byte would
// be a NUL that ends the text.
CMultiByteString& CMultiByteString::operator+=(std::uint32_t code)
{
    // A NUL byte would end the text: such codes are not characters.
    if (code == 0 || code > 0xFFFF || (code >= 0x100 && (code & 0xFF) == 0))
        return *this;
    // bytes starts zeroed, so the bytes from PutChar are followed by a terminator and can be
    // appended as C text through operator+=(const char*), which keeps count_ correct.
    char bytes[3] = {};
    cp::PutChar(reinterpret_cast<unsigned char*>(bytes), code);
    return *this += bytes;
}

std::uint32_t CMultiByteString::CharAt(std::int32_t index) const noexcept
{
    // A negative index counts from the end and clamps to the first character: with 4 characters,
    // -1 reads index 3 and -6 reads index 0, while 4 or more gives 0.
    std::int64_t at = index;
    if (at < 0) {
        at += count_;
        if (at < 0)
            at = 0;
    }
    if (at >= count_)
        return 0;
    return cp::NextChar(data_ + ByteOffset(static_cast<std::uint32_t>(at)));
}

void CMultiByteString::Empty() noexcept
{
    count_ = bytes_ = 0;
    if (!IsShared())
        data_[0] = 0;
}

void CMultiByteString::Insert(std::int32_t index, std::uint32_t code)
{
    // Same rejection as operator+=(code): a code that would store a NUL byte is ignored.
    if (code == 0 || code > 0xFFFF || (code >= 0x100 && (code & 0xFF) == 0))
        return;
    std::int64_t at = index;
    if (at < 0)
        at += count_;
    if (at < 0)
        at = 0;
    if (at > count_)
        at = count_;
    unsigned char bytes[2];
    // The count returned by PutChar is the number of bytes inserted. The byte offset is computed
    // before the insert, while it still matches the old text.
    const std::size_t n = cp::PutChar(bytes, code);
    InsertBytes(ByteOffset(static_cast<std::uint32_t>(at)), bytes, static_cast<std::uint32_t>(n));
    // A new lead byte may pair with the byte after it: count the whole text again.
    count_ = static_cast<std::uint32_t>(cp::CharCount(data_));
}

void CMultiByteString::Delete(std::int32_t index, std::int32_t count) noexcept
{
    if (count <= 0)
        return;
    std::int64_t at = index;
    if (at < 0)
        at += count_;
    if (at < 0 || at >= count_)
        return;
    const std::uint32_t first = static_cast<std::uint32_t>(at);
    std::uint32_t n = static_cast<std::uint32_t>(count);
    if (n > count_ - first)
        n = count_ - first;
    // The character range becomes a byte range: from is the offset of the first deleted character
    // and to lies n characters further on. The move carries the tail and its terminator, and each
    // count drops by its own amount.
    const std::uint32_t from = ByteOffset(first);
    const std::uint32_t to = static_cast<std::uint32_t>(cp::Advance(data_ + from, n) - data_);
    std::memmove(data_ + from, data_ + to, bytes_ - to + 1);
    bytes_ -= to - from;
    count_ -= n;
}

void CMultiByteString::Truncate(std::int32_t index) noexcept
{
    std::int64_t at = index;
    if (at < 0)
        at += count_;
    if (at < 0 || at >= count_)
        return;
    // ByteOffset puts the cut on a character boundary; count_ becomes the index itself, since
    // exactly that many characters remain before it.
    const std::uint32_t cut = ByteOffset(static_cast<std::uint32_t>(at));
    data_[cut] = 0;
    bytes_ = cut;
    count_ = static_cast<std::uint32_t>(at);
}

std::int32_t CMultiByteString::Find(std::uint32_t code) const noexcept
{
    std::uint32_t a = code, b = code;
    // For letters, both case forms from the code page match; other codes match only themselves.
    if (cp::IsAlpha(code)) {
        a = cp::ToLower(code);
        b = cp::ToUpper(code);
    }
    std::int32_t index = 0;
    // The walk steps by cp::CharSize until the terminator, counting characters in index, and does
    // not rely on count_.
    for (const unsigned char* p = data_; *p; p += cp::CharSize(p), ++index) {
        const std::uint32_t c = cp::NextChar(p);
        if (c == a || c == b)
            return index;
    }
    return -1;
}

void CMultiByteString::swap(CMultiByteString& other) noexcept
{
    // Exchanges all four fields without copying any bytes.
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
    std::swap(bytes_, other.bytes_);
    std::swap(capacity_, other.capacity_);
}
