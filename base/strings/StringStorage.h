#pragma once
// What CCountedString and CMultiByteString share: the growth rule of their buffers and bounded
// printf-style formatting.

#include <cstdarg>
#include <cstdint>
#include <memory>

namespace string_storage {

// A length that fits the 32-bit fields with room for the terminator; throws std::bad_alloc otherwise.
std::uint32_t CheckedLength(std::size_t length);

// The capacity after appending or inserting into a full buffer: twice the old one, or the needed
// length when doubling is not larger.
std::uint32_t GrownCapacity(std::uint32_t capacity, std::uint32_t needed);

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
