/*
 * Every string owns an exactly sized NUL-ended buffer or, when empty, points at g_emptyText.
 * Building from text and copy-assigning go through Assign, and Free is where a buffer is deleted
 * and the string goes back to the shared one. Moves hand the pointer over and leave the source
 * empty; concatenation and the substring calls build new strings.
 */
#include "base/strings/CStr.h"

#include <cstring>
#include <utility>

#include "base/strings/StrUtil.h"

namespace {
// The one buffer of every empty CStr; never written, never freed.
char g_emptyText[1] = {'\0'};
} // namespace

CStr::CStr() noexcept : length_(0), buffer_(g_emptyText) {}

// Passing &c with length 1 copies just that character; a NUL gives length 0, which Assign turns
// into the shared empty buffer.
CStr::CStr(char c) : CStr(&c, c ? 1 : 0) {} // a NUL character gives the empty string

CStr::CStr(const char* text) : CStr(text, text ? static_cast<std::int32_t>(std::strlen(text)) : 0) {}

CStr::CStr(const CStr& other) : CStr(other.buffer_, other.length_) {}

CStr::CStr(CStr&& other) noexcept : length_(other.length_), buffer_(other.buffer_)
{
    // The source must not keep the pointer, or both destructors would delete it, so it falls back
    // to the shared buffer.
    other.length_ = 0;
    other.buffer_ = g_emptyText;
}

CStr::CStr(const char* text, std::int32_t length) : length_(0), buffer_(g_emptyText) { Assign(text, length); }

CStr::~CStr() { Free(); }

void CStr::Free() noexcept
{
    if (buffer_ != g_emptyText)
        delete[] buffer_;
    buffer_ = g_emptyText;
    length_ = 0;
}

void CStr::Assign(const char* text, std::int32_t length)
{
    // A zero or negative length empties the string rather than allocating a one-byte buffer.
    if (length <= 0) {
        Free();
        return;
    }
    // A text of the same length goes into the buffer in place (exactly sized still); `text` may lie in it.
    if (length == length_) {
        std::memmove(buffer_, text, static_cast<std::size_t>(length));
        return;
    }
    // Copy before freeing: `text` may lie in our own buffer.
    char* buffer = new char[static_cast<std::size_t>(length) + 1];
    std::memcpy(buffer, text, static_cast<std::size_t>(length));
    buffer[length] = '\0';
    Free();
    buffer_ = buffer;
    length_ = length;
}

CStr& CStr::operator=(const CStr& other)
{
    if (this != &other)
        Assign(other.buffer_, other.length_);
    return *this;
}

CStr& CStr::operator=(const char* text)
{
    Assign(text, text != nullptr ? static_cast<std::int32_t>(std::strlen(text)) : 0);
    return *this;
}

CStr& CStr::operator=(CStr&& other) noexcept
{
    if (this != &other) {
        Free();
        // After Free this string is empty, so the swap leaves `other` empty and holding the shared
        // buffer.
        swap(other);
    }
    return *this;
}

void CStr::swap(CStr& other) noexcept
{
    std::swap(length_, other.length_);
    std::swap(buffer_, other.buffer_);
}

CStr CStr::operator+(const CStr& other) const
{
    // Example: "ab" + "cde" gives length 5 and a 6-byte buffer holding "abcde" and the NUL.
    const std::size_t length = static_cast<std::size_t>(length_) + static_cast<std::size_t>(other.length_);
    CStr result;
    if (length == 0)
        return result;
    char* buffer = new char[length + 1];
    std::memcpy(buffer, buffer_, static_cast<std::size_t>(length_));
    std::memcpy(buffer + length_, other.buffer_, static_cast<std::size_t>(other.length_));
    buffer[length] = '\0';
    // The result starts as the empty string, so overwriting its members leaks nothing; from here
    // it owns the new buffer.
    result.buffer_ = buffer;
    result.length_ = static_cast<std::int32_t>(length);
    return result;
}

CStr& CStr::operator+=(const CStr& other)
{
    *this = *this + other;
    return *this;
}

// strcmp can be used because every buffer, the shared empty one included, ends in a NUL.
bool CStr::operator<(const CStr& other) const { return std::strcmp(buffer_, other.buffer_) < 0; }
bool CStr::operator>(const CStr& other) const { return std::strcmp(buffer_, other.buffer_) > 0; }
bool CStr::operator==(const CStr& other) const { return std::strcmp(buffer_, other.buffer_) == 0; }
bool CStr::operator!=(const CStr& other) const { return !(*this == other); }

bool CStr::EqualsNoCase(const CStr& other) const { return StrCmpNoCase(buffer_, other.buffer_) == 0; }

void CStr::Empty() noexcept { Free(); }

char CStr::GetAt(std::int32_t index) const noexcept { return index >= 0 && index < length_ ? buffer_[index] : '\0'; }

std::int32_t CStr::FindLast(const CStr& sub) const noexcept
{
    if (sub.length_ > length_)
        return -1;
    if (sub.length_ == 0)
        return length_;
    // Scans backwards from the last start where `sub` fits: "abcab".FindLast("ab") starts at 3,
    // matches there and answers 3.
    for (std::int32_t at = length_ - sub.length_; at >= 0; --at)
        if (std::memcmp(buffer_ + at, sub.buffer_, static_cast<std::size_t>(sub.length_)) == 0)
            return at;
    return -1;
}

CStr CStr::Mid(std::int32_t start, std::int32_t count) const
{
    if (start < 0)
        start = 0;
    if (start > length_)
        start = length_;
    const std::int32_t rest = length_ - start;
    // "hello".Mid(1, 3) has start 1, rest 4 and count 3, giving "ell"; Mid(3, 10) cuts the count
    // to the rest, 2, giving "lo".
    if (count <= 0 || count > rest)
        count = rest;
    return CStr(buffer_ + start, count);
}

CStr CStr::Left(std::int32_t count) const { return Mid(0, count); }

CStr CStr::Right(std::int32_t count) const
{
    // Right(2) of "hello" starts at 3 and gives "lo". A count above the length makes start
    // negative, which is clamped to 0. Right(0) starts at the end and gives the empty string.
    const std::int32_t start = length_ - count;
    return Mid(start > 0 ? start : 0, count);
}
