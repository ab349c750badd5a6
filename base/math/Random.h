#pragma once
// The program's one random-number generator: the minimal standard generator of Park and Miller
// (Schrage's factorisation), its state kept masked in one stored word. There is no seeding: every run
// starts from the same word, so runs repeat.

#include <cstdint>

inline constexpr std::int32_t kRandomInitialWord = 123456789;

// A double in (0, 1).
double Random01();
// Random01() x (max - min) + min, so in [min, max).
float RandomRange(float min, float max);

// The stored word, for keeping and restoring the generator's place (a replay, a test).
std::int32_t GetRandomWord();
void SetRandomWord(std::int32_t word);
