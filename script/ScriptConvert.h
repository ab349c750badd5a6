#pragma once
// Number conversions of the script language with every input defined: a float becomes an integer by
// truncation toward zero through a 64-bit integer, keeping the low 32 bits; NaN, infinities and values
// beyond the 64-bit range give 0 (the low bits of the processor's "integer indefinite" answer).

#include <cmath>
#include <cstdint>

inline uint32_t ScriptFloatToBits(double value)
{
    if (!(std::fabs(value) < 9.2233720368547758e18))
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// Integer arithmetic that wraps modulo 2^32 instead of overflowing.
inline int32_t ScriptWrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t ScriptWrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t ScriptWrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
