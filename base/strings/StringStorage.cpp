/*
 * Length checks, capacity growth and the two-pass formatting shared by the string buffers.
 */
#include "base/strings/StringStorage.h"

#include <cstdio>
#include <limits>
#include <new>

namespace string_storage {

std::uint32_t CheckedLength(std::size_t length)
{
    // The maximum itself is refused as well, so length + 1 for the terminator still fits in 32
    // bits.
    if (length >= std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    return static_cast<std::uint32_t>(length);
}

std::uint32_t GrownCapacity(std::uint32_t capacity, std::uint32_t needed)
{
    const std::size_t doubled = static_cast<std::size_t>(capacity) * 2;
    // Capacity 10 with needed 12 gives 20; capacity 0 with needed 5 gives 5, since doubling zero
    // is not larger.
    return doubled > needed ? CheckedLength(doubled) : needed;
}

FormatResult::FormatResult(const char* format, std::va_list args)
{
    local_[0] = '\0';
    if (!format || !*format)
        return;
    std::va_list first;
    // args is read twice, so each pass formats from its own copy.
    va_copy(first, args);
    const int n = std::vsnprintf(local_, sizeof local_, format, first);
    va_end(first);
    if (n < 1) {
        local_[0] = '\0';
        return;
    }
    length_ = CheckedLength(static_cast<std::size_t>(n));
    // n counts no NUL, so n = 1023 fits the 1024 bytes, while n = 1024 takes a second pass into a
    // 1025-byte block.
    if (length_ < sizeof local_)
        return;
    heap_ = std::make_unique<char[]>(static_cast<std::size_t>(length_) + 1);
    std::va_list second;
    va_copy(second, args);
    std::vsnprintf(heap_.get(), static_cast<std::size_t>(length_) + 1, format, second);
    va_end(second);
}

} // namespace string_storage
