#pragma once
// What CCountedString and CMultiByteString share: the rules of their buffers and bounded
// printf-style formatting.

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>

namespace string_storage {

// A length that fits the 32-bit fields with room for the terminator; throws std::bad_alloc otherwise.
std::uint32_t CheckedLength(std::size_t length);

// The capacity after appending or inserting into a full buffer: twice the old one, or the needed
// length when doubling is not larger.
std::uint32_t GrownCapacity(std::uint32_t capacity, std::uint32_t needed);

// A string's buffer `data` holds `length` one-byte units of text and a terminator, with room for
// `capacity` units. A string that has never held text points at its class's one-unit `shared` empty
// buffer, which is never written and never freed.
template <class Unit> void FreeBuffer(Unit* data, const Unit* shared) noexcept
{
    static_assert(sizeof(Unit) == 1);
    if (data != shared)
        delete[] data;
}

// Replaces the text with `n` units of `text`, which may lie in the buffer itself. A buffer smaller than
// max(n, length) is replaced by one of exactly that size; otherwise the text is written in place.
template <class Unit>
void AssignUnits(Unit*& data, std::uint32_t& length, std::uint32_t& capacity, const Unit* shared, const Unit* text,
                 std::uint32_t n)
{
    const std::uint32_t needed = n > length ? n : length;
    if (needed > capacity) {
        // Copy before freeing: `text` may lie in our own buffer.
        Unit* fresh = new Unit[static_cast<std::size_t>(needed) + 1];
        std::memcpy(fresh, text, n);
        FreeBuffer(data, shared);
        data = fresh;
        capacity = needed;
    } else if (n > 0) {
        std::memmove(data, text, n);
    } else if (data == shared) {
        return; // nothing to write into the shared buffer
    }
    data[n] = 0;
    length = n;
}

// Inserts `n` units of `text` at unit `at` (at most `length`); a buffer without room grows by
// GrownCapacity. Appending is inserting at `length`.
template <class Unit>
void InsertUnits(Unit*& data, std::uint32_t& length, std::uint32_t& capacity, const Unit* shared, std::uint32_t at,
                 const Unit* text, std::uint32_t n)
{
    if (n == 0)
        return;
    const std::uint32_t needed = CheckedLength(static_cast<std::size_t>(length) + n);
    if (needed > capacity) {
        const std::uint32_t grown = GrownCapacity(capacity, needed);
        Unit* fresh = new Unit[static_cast<std::size_t>(grown) + 1];
        std::memcpy(fresh, data, at);
        std::memcpy(fresh + at, text, n); // before freeing: `text` may lie in our own buffer
        std::memcpy(fresh + at + n, data + at, length - at);
        FreeBuffer(data, shared);
        data = fresh;
        capacity = grown;
    } else {
        std::memmove(data + at + n, data + at, length - at);
        std::memmove(data + at, text, n);
    }
    length = needed;
    data[length] = 0;
}

// printf-style formatting into a 1024-byte first buffer, formatted again into a block of the result's
// size when it does not fit: never overflows, never cuts. A null or empty format, or a failed
// formatting, gives length 0.
class FormatResult {
public:
    FormatResult(const char* format, std::va_list args);
    const char* Text() const noexcept { return heap_ ? heap_.get() : local_; }
    std::uint32_t Length() const noexcept { return length_; }

private:
    static constexpr std::size_t kFirstBufferSize = 1024;
    char local_[kFirstBufferSize];
    std::unique_ptr<char[]> heap_;
    std::uint32_t length_ = 0;
};

} // namespace string_storage
