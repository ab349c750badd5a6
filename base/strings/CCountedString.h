#pragma once
// CCountedString: the string of the library layer (paths, formatted messages, data-file texts).
//
// Data, length and capacity. Every string that has never held text points at one shared static
// empty buffer (capacity 0) that is never freed or written. Storage rules:
//  - assigning n characters makes the buffer hold at least max(length, n) characters (assignment never
//    shrinks the buffer);
//  - appending or inserting grows the capacity to 2 x capacity, or to the needed length when doubling
//    is not enough;
//  - indices below 0 count from the end.
// Comparison ignores the case of ASCII letters. The length is always strlen(data): a NUL character
// given to a constructor, an append or an insert adds nothing.

#include <cstdarg>
#include <cstdint>
#include <iosfwd>

class CCountedString {
public:
    CCountedString() noexcept;
    CCountedString(const CCountedString& other);
    CCountedString(CCountedString&& other) noexcept;
    // A null pointer gives the empty string.
    CCountedString(const char* text);
    explicit CCountedString(char c);
    explicit CCountedString(std::int32_t value);  // "%d"
    explicit CCountedString(std::uint32_t value); // "%u"
    explicit CCountedString(double value);        // "%g"
    ~CCountedString();

    // printf-style formatting into a new string: a null or empty format, or an empty result, gives the
    // empty string. The result may be of any length (formatting is bounded: it grows past the 1024-byte
    // first buffer instead of overflowing it).
    static CCountedString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static CCountedString FormatV(const char* format, std::va_list args);

    CCountedString& operator=(const CCountedString& other);
    CCountedString& operator=(CCountedString&& other) noexcept;
    CCountedString& operator=(const char* text); // null gives empty
    CCountedString& operator=(double value);     // "%g"

    CCountedString& operator+=(const CCountedString& other);
    CCountedString& operator+=(const char* text); // null appends nothing
    CCountedString& operator+=(char c);
    CCountedString& operator+=(std::int32_t value);  // "%d"
    CCountedString& operator+=(std::uint32_t value); // "%u"
    CCountedString& operator+=(std::int64_t value);  // decimal (sizes and counts of other types)
    CCountedString& operator+=(std::uint64_t value); // decimal

    friend CCountedString operator+(const CCountedString& a, const CCountedString& b);
    friend CCountedString operator+(const CCountedString& a, const char* b);
    friend CCountedString operator+(const char* a, const CCountedString& b);
    friend CCountedString operator+(const CCountedString& a, char b);
    friend CCountedString operator+(char a, const CCountedString& b);
    friend CCountedString operator+(const CCountedString& a, std::int32_t b);
    friend CCountedString operator+(const CCountedString& a, std::uint32_t b);
    friend CCountedString operator+(const CCountedString& a, std::int64_t b);
    friend CCountedString operator+(const CCountedString& a, std::uint64_t b);

    // Equality ignoring the case of ASCII letters; a null pointer counts as the empty string.
    bool operator==(const CCountedString& other) const noexcept;
    bool operator==(const char* text) const noexcept;
    bool operator!=(const CCountedString& other) const noexcept { return !(*this == other); }
    bool operator!=(const char* text) const noexcept { return !(*this == text); }

    const char* c_str() const noexcept { return data_; }
    operator const char*() const noexcept { return data_; }
    std::uint32_t GetLength() const noexcept { return length_; }
    std::uint32_t GetCapacity() const noexcept { return capacity_; }
    bool IsEmpty() const noexcept { return length_ == 0; }
    // True while the string uses the shared empty buffer.
    bool IsShared() const noexcept;

    // index >= 0: data + min(index, length); index < 0: data + index + length, or data when that is
    // still negative.
    const char* GetPointerAt(std::int32_t index) const noexcept;
    char* GetPointerAt(std::int32_t index) noexcept;

    // Length 0, keeping the buffer.
    void Empty() noexcept;
    // Inserts one character at the index (negative counts from the end; clamped to [0, length]).
    void Insert(std::int32_t index, char c);
    // Removes up to `count` characters from `index` (negative counts from the end). Nothing happens
    // for a count of 0 or less, or an index that stays negative or is at or past the length.
    void Delete(std::int32_t index, std::int32_t count) noexcept;
    // Cuts the string at `index` (negative counts from the end); nothing when the index stays negative
    // or is at or past the length.
    void Truncate(std::int32_t index) noexcept;
    // Index of the first occurrence of `c` (letters match in either case), -1 when none.
    std::int32_t Find(char c) const noexcept;
    // start >= 0: forward from min(start, length). start < 0: backward from start + length (clamped to
    // [0, length]) down to 0. Letters match in either case. -1 when nothing matches.
    std::int32_t FindFrom(char c, std::int32_t start) const noexcept;

    void swap(CCountedString& other) noexcept;

private:
    // A new string holding a then b, with room for exactly both.
    static CCountedString Concat(const char* a, std::uint32_t na, const char* b, std::uint32_t nb);
    void AssignText(const char* text, std::uint32_t n);
    void AppendText(const char* text, std::uint32_t n);
    void FormatFrom(const char* format, std::va_list args);
    void FreeBuffer() noexcept;

    char* data_;
    std::uint32_t length_;
    std::uint32_t capacity_;
};

std::ostream& operator<<(std::ostream& out, const CCountedString& s);
