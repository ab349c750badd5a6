/*
 * Implements a byte string that keeps its length and buffer capacity beside the text, with every
 * never-filled string pointing at one static empty buffer. Constructors, assignments and appends
 * turn their input (text, a character, or a number printed with snprintf) into a pointer and a
 * count. They hand that to AssignText, AppendText or Concat, which use the string_storage helpers
 * or allocate an exact-size buffer. Editing and search methods work in place on data_, keep
 * data_[length_] as the terminator, and resolve negative indices from the end in 64-bit
 * arithmetic. Find and FindFrom fold the case of ASCII letters.
 */
#include "base/strings/CCountedString.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <utility>

#include "base/strings/StrUtil.h"
#include "base/strings/StringStorage.h"

using string_storage::CheckedLength;

namespace {

// The buffer of every string that has never held text; never written, never freed.
char g_sharedEmpty[1] = {'\0'};

// Null counts as length 0; otherwise strlen passes through CheckedLength before it is narrowed to
// 32 bits.
std::uint32_t TextLength(const char* text) { return text ? CheckedLength(std::strlen(text)) : 0; }

// An integer written in decimal.
struct Decimal {
    // 24 bytes hold any long long in decimal: the widest value, the minimum, is 20 characters with
    // its sign, plus the terminator. length is snprintf's count without the terminator.
    explicit Decimal(long long value)
        : length(static_cast<std::uint32_t>(std::snprintf(text, sizeof text, "%lld", value)))
    {}
    explicit Decimal(unsigned long long value)
        : length(static_cast<std::uint32_t>(std::snprintf(text, sizeof text, "%llu", value)))
    {}
    char text[24];
    std::uint32_t length;
};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether `c` matches `wanted`, letters in either case.
struct CharMatcher {
    // For an ASCII letter, setting bit 0x20 gives the lower case and clearing it gives the upper
    // case, e.g. 'Q' gives a = 'q', b = 'Q'. Other characters keep a == b == wanted, because
    // flipping that bit in '@' would give '`' and match a different character.
    explicit CharMatcher(char wanted) : a(wanted), b(wanted)
    {
        if (IsAsciiLetter(wanted)) {
            a = static_cast<char>(wanted | 0x20);
            b = static_cast<char>(wanted & ~0x20);
        }
    }
    bool operator()(char c) const { return c == a || c == b; }
    char a, b;
};

} // namespace

// The state every other constructor starts from: shared empty buffer, length and capacity 0, so
// AssignText always meets a valid string.
CCountedString::CCountedString() noexcept : data_(g_sharedEmpty), length_(0), capacity_(0) {}

CCountedString::CCountedString(const CCountedString& other) : CCountedString()
{
    AssignText(other.data_, other.length_);
}

// Takes the buffer as is and leaves other as a never-filled string on the shared buffer, so only
// one object owns the memory.
CCountedString::CCountedString(CCountedString&& other) noexcept
    : data_(other.data_), length_(other.length_), capacity_(other.capacity_)
{
    other.data_ = g_sharedEmpty;
    other.length_ = other.capacity_ = 0;
}

CCountedString::CCountedString(const char* text) : CCountedString() { AssignText(text, TextLength(text)); }

// A NUL character would break length == strlen(data): such characters add nothing.
CCountedString::CCountedString(char c) : CCountedString() { AssignText(&c, c ? 1 : 0); }

CCountedString::CCountedString(std::int32_t value) : CCountedString()
{
    const Decimal d(static_cast<long long>(value));
    AssignText(d.text, d.length);
}

CCountedString::CCountedString(std::uint32_t value) : CCountedString()
{
    const Decimal d(static_cast<unsigned long long>(value));
    AssignText(d.text, d.length);
}

// Goes through operator=(double) so that both use the same "%g" conversion.
CCountedString::CCountedString(double value) : CCountedString() { *this = value; }

CCountedString::~CCountedString() { FreeBuffer(); }

void CCountedString::FreeBuffer() noexcept { string_storage::FreeBuffer(data_, g_sharedEmpty); }

bool CCountedString::IsShared() const noexcept { return data_ == g_sharedEmpty; }

CCountedString CCountedString::Format(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    CCountedString result = FormatV(format, args);
    va_end(args);
    return result;
}

CCountedString CCountedString::FormatV(const char* format, std::va_list args)
{
    CCountedString result;
    result.FormatFrom(format, args);
    return result;
}

void CCountedString::FormatFrom(const char* format, std::va_list args)
{
    const string_storage::FormatResult result(format, args);
    AssignText(result.Text(), result.Length());
}

void CCountedString::AssignText(const char* text, std::uint32_t n)
{
    string_storage::AssignUnits(data_, length_, capacity_, g_sharedEmpty, text, n);
}

void CCountedString::AppendText(const char* text, std::uint32_t n)
{
    string_storage::InsertUnits(data_, length_, capacity_, g_sharedEmpty, length_, text, n);
}

CCountedString CCountedString::Concat(const char* a, std::uint32_t na, const char* b, std::uint32_t nb)
{
    CCountedString result;
    // The sum is taken in size_t so two 32-bit lengths cannot wrap before CheckedLength sees them.
    // An empty result keeps the shared buffer and allocates nothing.
    const std::uint32_t length = CheckedLength(static_cast<std::size_t>(na) + nb);
    if (length == 0)
        return result;
    // Capacity equals length exactly, e.g. "ab" + "cde" allocates 6 bytes, with length and
    // capacity 5.
    result.data_ = new char[static_cast<std::size_t>(length) + 1];
    std::memcpy(result.data_, a, na);
    std::memcpy(result.data_ + na, b, nb);
    result.data_[length] = '\0';
    result.length_ = result.capacity_ = length;
    return result;
}

CCountedString& CCountedString::operator=(const CCountedString& other)
{
    if (this != &other)
        AssignText(other.data_, other.length_);
    return *this;
}

CCountedString& CCountedString::operator=(CCountedString&& other) noexcept
{
    if (this != &other) {
        // Releases its own buffer and resets to the empty state first, so the swap hands other a
        // string that owns nothing. The self test keeps a self-move from freeing the text it would
        // then take back.
        FreeBuffer();
        data_ = g_sharedEmpty;
        length_ = capacity_ = 0;
        swap(other);
    }
    return *this;
}

CCountedString& CCountedString::operator=(const char* text)
{
    // Null becomes "" so AssignText never reads through a null pointer, and TextLength gives 0.
    AssignText(text ? text : "", TextLength(text));
    return *this;
}

CCountedString& CCountedString::operator=(double value)
{
    // "%g" keeps at most six significant digits plus an exponent, so its output stays well under
    // 48 bytes, e.g. 1.0/3 gives "0.333333" and 1e300 gives "1e+300".
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, "%g", value);
    AssignText(buffer, static_cast<std::uint32_t>(n));
    return *this;
}

CCountedString& CCountedString::operator+=(const CCountedString& other)
{
    AppendText(other.data_, other.length_);
    return *this;
}

CCountedString& CCountedString::operator+=(const char* text)
{
    if (text)
        AppendText(text, TextLength(text));
    return *this;
}

CCountedString& CCountedString::operator+=(char c)
{
    // A NUL character is passed with a count of 0, so length_ stays equal to strlen.
    AppendText(&c, c ? 1 : 0);
    return *this;
}

CCountedString& CCountedString::operator+=(std::int32_t value)
{
    const Decimal d(static_cast<long long>(value));
    AppendText(d.text, d.length);
    return *this;
}

CCountedString& CCountedString::operator+=(std::uint32_t value)
{
    const Decimal d(static_cast<unsigned long long>(value));
    AppendText(d.text, d.length);
    return *this;
}

CCountedString& CCountedString::operator+=(std::int64_t value)
{
    const Decimal d(static_cast<long long>(value));
    AppendText(d.text, d.length);
    return *this;
}

CCountedString& CCountedString::operator+=(std::uint64_t value)
{
    const Decimal d(static_cast<unsigned long long>(value));
    AppendText(d.text, d.length);
    return *this;
}

CCountedString operator+(const CCountedString& a, const CCountedString& b)
{
    // Each operator+ builds a new string through Concat and leaves the operands unchanged; null C
    // strings count as empty.
    return CCountedString::Concat(a.data_, a.length_, b.data_, b.length_);
}

CCountedString operator+(const CCountedString& a, const char* b)
{
    return CCountedString::Concat(a.data_, a.length_, b ? b : "", TextLength(b));
}

CCountedString operator+(const char* a, const CCountedString& b)
{
    return CCountedString::Concat(a ? a : "", TextLength(a), b.data_, b.length_);
}

CCountedString operator+(const CCountedString& a, char b)
{
    return CCountedString::Concat(a.data_, a.length_, &b, b ? 1 : 0);
}

CCountedString operator+(char a, const CCountedString& b)
{
    return CCountedString::Concat(&a, a ? 1 : 0, b.data_, b.length_);
}

CCountedString operator+(const CCountedString& a, std::int32_t b)
{
    const Decimal d(static_cast<long long>(b));
    return CCountedString::Concat(a.data_, a.length_, d.text, d.length);
}

CCountedString operator+(const CCountedString& a, std::uint32_t b)
{
    const Decimal d(static_cast<unsigned long long>(b));
    return CCountedString::Concat(a.data_, a.length_, d.text, d.length);
}

CCountedString operator+(const CCountedString& a, std::int64_t b)
{
    const Decimal d(static_cast<long long>(b));
    return CCountedString::Concat(a.data_, a.length_, d.text, d.length);
}

CCountedString operator+(const CCountedString& a, std::uint64_t b)
{
    const Decimal d(static_cast<unsigned long long>(b));
    return CCountedString::Concat(a.data_, a.length_, d.text, d.length);
}

bool CCountedString::operator==(const CCountedString& other) const noexcept
{
    // Equality goes to StrCmpNoCase over the two terminated buffers, so the stored lengths play no
    // part.
    return StrCmpNoCase(data_, other.data_) == 0;
}

bool CCountedString::operator==(const char* text) const noexcept { return StrCmpNoCase(data_, text) == 0; }

const char* CCountedString::GetPointerAt(std::int32_t index) const noexcept
{
    // The const overload reuses the non-const one, which only computes a pointer and writes
    // nothing.
    return const_cast<CCountedString*>(this)->GetPointerAt(index);
}

char* CCountedString::GetPointerAt(std::int32_t index) noexcept
{
    // Computed in 64 bits so that index + length cannot overflow. With length 5: index 7 gives
    // data + 5 (the terminator), -2 gives data + 3, and -9 gives data.
    const std::int64_t length = length_;
    std::int64_t at = index;
    if (at >= 0)
        return data_ + (at < length ? at : length);
    at += length;
    return at < 0 ? data_ : data_ + at;
}

void CCountedString::Empty() noexcept
{
    length_ = 0;
    // The shared buffer is never written; an owned buffer gets its terminator and keeps its
    // capacity.
    if (!IsShared())
        data_[0] = '\0';
}

void CCountedString::Insert(std::int32_t index, char c)
{
    if (c == '\0')
        return;
    std::int64_t at = index;
    if (at < 0)
        at += length_;
    if (at < 0)
        at = 0;
    if (at > length_)
        at = length_;
    const std::uint32_t position = static_cast<std::uint32_t>(at);
    // tail is taken before AppendText, which raises length_ and may move data_.
    const std::uint32_t tail = length_ - position;
    AppendText(&c, 1); // grows by the append rule and writes the terminator
    // Trace for "abc" with 'X' at 1: the append gives "abcX", the move shifts "bc" one place right
    // to give "abbc", and the store gives "aXbc". The terminator written by the append stays at
    // the new end.
    std::memmove(data_ + position + 1, data_ + position, tail);
    data_[position] = c;
}

void CCountedString::Delete(std::int32_t index, std::int32_t count) noexcept
{
    if (count <= 0)
        return;
    std::int64_t at = index;
    if (at < 0)
        at += length_;
    if (at < 0 || at >= length_)
        return;
    const std::uint32_t position = static_cast<std::uint32_t>(at);
    std::uint32_t n = static_cast<std::uint32_t>(count);
    if (n > length_ - position)
        n = length_ - position;
    // The +1 moves the terminator too. For "abcdef", Delete(-4, 10) gives at = 2, the count clamps
    // to 4, only the terminator moves, and "ab" is left.
    std::memmove(data_ + position, data_ + position + n, length_ - position - n + 1);
    length_ -= n;
}

void CCountedString::Truncate(std::int32_t index) noexcept
{
    std::int64_t at = index;
    if (at < 0)
        at += length_;
    // An index at or past the end leaves the string as it is; the shared empty buffer has length
    // 0, so it is never written here. For "hello", -2 cuts at 3 to give "hel".
    if (at < 0 || at >= length_)
        return;
    length_ = static_cast<std::uint32_t>(at);
    data_[length_] = '\0';
}

std::int32_t CCountedString::Find(char c) const noexcept
{
    const CharMatcher matches(c);
    for (std::uint32_t i = 0; i < length_; ++i)
        if (matches(data_[i]))
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t CCountedString::FindFrom(char c, std::int32_t start) const noexcept
{
    // An empty string has nothing to match.
    if (length_ == 0)
        return -1;
    const CharMatcher matches(c);
    const std::int64_t length = length_;
    if (start >= 0) {
        // A start at or past the end begins at length, so the loop runs zero times and the result
        // is -1.
        for (std::int64_t i = start < length ? start : length; i < length; ++i)
            if (matches(data_[i]))
                return static_cast<std::int32_t>(i);
        return -1;
    }
    // Backward search: for "abcab", FindFrom('a', -1) starts at 4 and returns 3. A start below
    // -length begins at 0.
    std::int64_t from = start + length;
    if (from < 0)
        from = 0;
    if (from > length - 1)
        from = length - 1; // the terminator is never a match
    for (std::int64_t i = from; i >= 0; --i)
        if (matches(data_[i]))
            return static_cast<std::int32_t>(i);
    return -1;
}

void CCountedString::swap(CCountedString& other) noexcept
{
    // Exchanges all three fields; no buffer is copied or freed.
    std::swap(data_, other.data_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
}

// Writes through c_str, whose text ends at the terminator at length_.
std::ostream& operator<<(std::ostream& out, const CCountedString& s) { return out << s.c_str(); }
