#pragma once
// Random numbers: the minimal standard generator of Park and Miller (Schrage's factorisation), its state
// kept masked in one stored word.
//
// The program has two streams of it. The world's stream feeds every draw that changes the game (guns,
// shields and forces, research callbacks): it is seeded at each level start from the level's seed, so a
// level, its seed and the players' orders make the same world on every machine and every screen. The
// effects' stream feeds what is only seen or heard (particle emitters, star balls, speech picks): it may
// run any number of times per frame without touching the world.

#include <cstdint>

inline constexpr std::int32_t kRandomInitialWord = 123456789;

class CRandomStream {
public:
    explicit CRandomStream(std::int32_t word = kRandomInitialWord) : word_(word) {}

    // A double in (0, 1).
    double Next01();
    // Next01() x (max - min) + min, so in [min, max).
    float Range(float min, float max) { return static_cast<float>(Next01() * (max - min) + min); }

    // The stored word, for keeping and restoring the stream's place (a savegame, a test).
    std::int32_t Word() const { return word_; }
    void SetWord(std::int32_t word) { word_ = word; }
    // Places the stream by a seed: seed 0 is the initial word, every other seed a different valid place.
    void Seed(std::uint32_t seed);

private:
    std::int32_t word_;
};

// The world's stream.
CRandomStream& WorldRandom();
// The stream of what is drawn or heard only.
CRandomStream& EffectsRandom();

// Draws of the world's stream.
inline double Random01() { return WorldRandom().Next01(); }
inline float RandomRange(float min, float max) { return WorldRandom().Range(min, max); }
inline std::int32_t GetRandomWord() { return WorldRandom().Word(); }
inline void SetRandomWord(std::int32_t word) { WorldRandom().SetWord(word); }

// Draws of the effects' stream.
inline float EffectsRandomRange(float min, float max) { return EffectsRandom().Range(min, max); }

// A 32-bit mix of a seed and a salt (a bijection of the seed for each salt), for deriving the seeds of
// separate generators from one level seed.
std::uint32_t MixSeed(std::uint32_t seed, std::uint32_t salt);
