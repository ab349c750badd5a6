#include "world/level/LevelSeed.h"

#include <chrono>
#include <cstdio>

#include "base/math/Random.h"
#include "world/body/BodyMath.h"
#include "world/objects/ObjectId.h"

namespace {

// Seed 0 until the program entry says otherwise, so that levels made in tests repeat.
std::optional<std::uint32_t> g_setting = 0u;
std::uint32_t g_level_seed = 0;

std::uint32_t clock_seed()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return static_cast<std::uint32_t>(micro) ^ static_cast<std::uint32_t>(micro >> 32);
}

} // namespace

void set_world_seed(std::optional<std::uint32_t> seed) { g_setting = seed; }

std::optional<std::uint32_t> get_world_seed() { return g_setting; }

std::uint32_t choose_world_seed()
{
    if (g_setting)
        return *g_setting;
    const std::uint32_t seed = clock_seed();
    std::fprintf(stderr, "brandelkorum: the world's seed is %u\n", seed);
    return seed;
}

std::uint32_t start_level_streams()
{
    if (g_setting) {
        g_level_seed = *g_setting;
    } else {
        g_level_seed = clock_seed();
        std::fprintf(stderr, "brandelkorum: the world's seed is %u\n", g_level_seed);
    }
    WorldRandom().Seed(g_level_seed);
    rts_seed_random(g_level_seed);
    // What is only drawn or heard starts over too: a level draws the same whatever was drawn before it.
    EffectsRandom().SetWord(kRandomInitialWord);
    return g_level_seed;
}

std::uint32_t level_seed() { return g_level_seed; }

void set_level_seed(std::uint32_t seed) { g_level_seed = seed; }

std::uint32_t level_seed_for(const char* name)
{
    // FNV-1a of the name, mixed with the level's seed.
    std::uint32_t h = 2166136261u;
    for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 16777619u;
    }
    return MixSeed(g_level_seed, h);
}

world_streams_scope_c::world_streams_scope_c()
    : word_(WorldRandom().Word()), motion_{rts_get_random_state().s1, rts_get_random_state().s2},
      last_id_(rts_last_object_id()), level_seed_(g_level_seed)
{}

world_streams_scope_c::~world_streams_scope_c()
{
    WorldRandom().SetWord(word_);
    rts_set_random_state(rts_random_state_t{motion_[0], motion_[1]});
    rts_set_object_ids(last_id_);
    g_level_seed = level_seed_;
}
