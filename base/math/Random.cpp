#include "base/math/Random.h"

namespace {

constexpr std::int32_t kMask = 0x075BD924;
constexpr std::int32_t kModulus = 2147483647; // 2^31 - 1
constexpr std::int32_t kMultiplier = 16807;
constexpr std::int32_t kQuotient = 127773; // kModulus / kMultiplier
constexpr std::int32_t kRemainder = 2836;  // kModulus % kMultiplier

std::int32_t g_word = kRandomInitialWord;

} // namespace

double Random01()
{
    std::int32_t s = g_word ^ kMask;
    std::int32_t k = s / kQuotient;
    s = kMultiplier * (s - k * kQuotient) - kRemainder * k;
    if (s < 0)
        s += kModulus;
    g_word = s ^ kMask;
    return s * (1.0 / kModulus);
}

float RandomRange(float min, float max) { return static_cast<float>(Random01() * (max - min) + min); }

std::int32_t GetRandomWord() { return g_word; }

void SetRandomWord(std::int32_t word) { g_word = word; }
