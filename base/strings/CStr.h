#pragma once
// CStr: the general string of the game code and the script language.
//
// A length and an exactly sized heap buffer that always ends with a NUL; comparison is byte-wise and
// case-sensitive. Every empty string (a default one, or one moved from) shares one static buffer that
// holds a single NUL and is never written, so making and moving empty strings allocates nothing; a
// non-empty string owns a buffer of exactly length + 1 bytes.

#include <cstdint>

class CStr {
public:
    CStr() noexcept;
    explicit CStr(char c);
    // A null pointer gives the empty string.
    CStr(const char* text);
    CStr(const CStr& other);
    CStr(CStr&& other) noexcept;
    virtual ~CStr();

    CStr& operator=(const CStr& other);
    CStr& operator=(CStr&& other) noexcept;
    // The text (null: the empty string) in place of this one's, as the copy assignment does: a text of
    // the same length reuses the buffer.
    CStr& operator=(const char* text);

    // A new string: this followed by the other.
    CStr operator+(const CStr& other) const;
    CStr& operator+=(const CStr& other);

    // Byte-wise comparison of unsigned bytes, case-sensitive.
    bool operator<(const CStr& other) const;
    bool operator>(const CStr& other) const;
    bool operator==(const CStr& other) const;
    bool operator!=(const CStr& other) const;
    // Equality ignoring the case of ASCII letters (the name lookups of the game world).
    bool EqualsNoCase(const CStr& other) const;

    const char* c_str() const noexcept { return buffer_; }
    std::int32_t GetLength() const noexcept { return length_; }
    bool IsEmpty() const noexcept { return length_ == 0; }
    // Back to the empty string (frees the buffer).
    void Empty() noexcept;

    // The character at `index`; NUL for an index outside [0, length).
    char GetAt(std::int32_t index) const noexcept;
    // Index of the last occurrence of `sub`, -1 when none or when `sub` is longer; an empty `sub`
    // answers the length.
    std::int32_t FindLast(const CStr& sub) const noexcept;
    // `count` characters from `start` (start clamped to [0, length]); a count of 0 or less, or one that
    // reaches past the end, takes the rest of the string.
    CStr Mid(std::int32_t start, std::int32_t count) const;
    // Mid(0, count): so Left(0) is the whole string.
    CStr Left(std::int32_t count) const;
    // The last `count` characters, the whole string when count exceeds the length.
    CStr Right(std::int32_t count) const;

    void swap(CStr& other) noexcept;

private:
    CStr(const char* text, std::int32_t length); // copies exactly `length` bytes
    void Assign(const char* text, std::int32_t length);
    void Free() noexcept;

    std::int32_t length_;
    char* buffer_;
};
