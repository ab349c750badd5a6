#pragma once
// A big-endian bit reader over a buffer that stays readable for at least 8 bytes past any position
// it is asked to read at (the decoder's buffers carry zeroed or stale padding for that).

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mpeg {

class CBitReader {
public:
    CBitReader() = default;
    CBitReader(const std::uint8_t* data, std::size_t bitPosition) : data_(data), position_(bitPosition) {}

    // The next 64 bits of the stream, first bit at the top.
    std::uint64_t Window() const
    {
        std::uint64_t word;
        std::memcpy(&word, data_ + (position_ >> 3), 8);
        return __builtin_bswap64(word) << (position_ & 7);
    }
    // Reads 0..32 bits.
    std::uint32_t Read(int count)
    {
        if (count == 0)
            return 0;
        const std::uint32_t value = static_cast<std::uint32_t>(Window() >> (64 - count));
        position_ += static_cast<std::size_t>(count);
        return value;
    }
    void Skip(std::size_t count) { position_ += count; }
    std::size_t Position() const { return position_; }
    void SetPosition(std::size_t position) { position_ = position; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t position_ = 0;
};

} // namespace mpeg
