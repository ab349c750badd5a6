#pragma once
// CMultiByteString: the multibyte twin of CCountedString for user-visible text.
//
// Characters of one or two bytes in the current code page (platform/codepage), counted separately from
// bytes. A character code below 256 is one byte; a larger code is two bytes, high byte first. The
// storage rules are those of CCountedString, in bytes; indices count characters.

#include <cstdarg>
#include <cstdint>

class CCountedString;

class CMultiByteString {
public:
    CMultiByteString() noexcept;
    CMultiByteString(const CMultiByteString& other);
    CMultiByteString(CMultiByteString&& other) noexcept;
    explicit CMultiByteString(const CCountedString& other);
    // A null pointer gives the empty string.
    CMultiByteString(const char* text);
    ~CMultiByteString();

    // printf-style with the empty rules of CCountedString; never overflows, grows instead.
    static CMultiByteString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static CMultiByteString FormatV(const char* format, std::va_list args);

    CMultiByteString& operator=(const CMultiByteString& other);
    CMultiByteString& operator=(CMultiByteString&& other) noexcept;
    CMultiByteString& operator=(const CCountedString& other);
    CMultiByteString& operator=(const char* text);

    CMultiByteString& operator+=(const char* text);
    // Appends one character code (one or two bytes).
    CMultiByteString& operator+=(std::uint32_t code);

    const char* c_str() const noexcept { return reinterpret_cast<const char*>(data_); }
    const unsigned char* GetData() const noexcept { return data_; }
    std::uint32_t GetLength() const noexcept { return count_; } // characters
    std::uint32_t GetByteLength() const noexcept { return bytes_; }
    std::uint32_t GetCapacity() const noexcept { return capacity_; } // bytes
    bool IsShared() const noexcept;

    // The character code at a character index; a negative index counts from the end (the first
    // character when it stays negative); 0 at or past the end.
    std::uint32_t CharAt(std::int32_t index) const noexcept;

    void Empty() noexcept;
    void Insert(std::int32_t index, std::uint32_t code);
    void Delete(std::int32_t index, std::int32_t count) noexcept;
    void Truncate(std::int32_t index) noexcept;
    // Index of the first character equal to `code` (letters match in either case), -1 when none.
    std::int32_t Find(std::uint32_t code) const noexcept;

    void swap(CMultiByteString& other) noexcept;

private:
    void AssignText(const unsigned char* text, std::uint32_t bytes);
    void InsertBytes(std::uint32_t at, const unsigned char* text, std::uint32_t n);
    std::uint32_t ByteOffset(std::uint32_t charIndex) const noexcept;
    void FormatFrom(const char* format, std::va_list args);
    void FreeBuffer() noexcept;

    unsigned char* data_;
    std::uint32_t count_;
    std::uint32_t bytes_;
    std::uint32_t capacity_;
};
