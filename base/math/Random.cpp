#include "base/math/Random.h"

namespace {

constexpr std::int32_t kMask = 0x075BD924;
constexpr std::int32_t kModulus = 2147483647; // 2^31 - 1
constexpr std::int32_t kMultiplier = 16807;
constexpr std::int32_t kQuotient = 127773; // kModulus / kMultiplier
constexpr std::int32_t kRemainder = 2836;  // kModulus % kMultiplier

} // namespace

double CRandomStream::Next01()
{
    std::int32_t s = word_ ^ kMask;
    std::int32_t k = s / kQuotient;
    s = kMultiplier * (s - k * kQuotient) - kRemainder * k;
    if (s < 0)
        s += kModulus;
    word_ = s ^ kMask;
    return s * (1.0 / kModulus);
}

void CRandomStream::Seed(std::uint32_t seed)
{
    // The generator's state must lie in [1, 2^31 - 2]. The mixed seed moves the initial state along that
    // range (seed 0 keeps it); mixing first keeps seeds that differ by the range's length apart.
    const std::uint64_t start = static_cast<std::uint64_t>(kRandomInitialWord ^ kMask) - 1u;
    const std::uint64_t span = static_cast<std::uint64_t>(kModulus) - 1u;
    const std::uint64_t state = (start + MixSeed(seed, 0)) % span + 1u;
    word_ = static_cast<std::int32_t>(state) ^ kMask;
}

CRandomStream& WorldRandom()
{
    static CRandomStream stream;
    return stream;
}

CRandomStream& EffectsRandom()
{
    static CRandomStream stream;
    return stream;
}

std::uint32_t MixSeed(std::uint32_t seed, std::uint32_t salt)
{
    // Multiplication by an odd constant and xor-shifts are each invertible, so every salt maps the seeds
    // one to one; seed 0 with salt 0 stays 0.
    std::uint32_t x = seed ^ (salt * 0x9E3779B9u);
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}
