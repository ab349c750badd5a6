#pragma once
// The seed of the world. Every level start seeds the world's random streams from one seed, so that a
// level, its seed and the players' orders make the same game on every machine and in every run; the
// effects' stream (what is only drawn or heard) is left alone.
//
// The seed comes from the program's setting: `--seed N`, 0 for runs with a fixed frame step, or in a
// multiplayer game the seed the host puts into the session. Without a setting each level start takes a
// seed from the clock and writes it to the log, so the game can be played again.

#include <cstdint>
#include <optional>

// The program's seed setting (0 at start); none means a seed from the clock at each level start.
void set_world_seed(std::optional<std::uint32_t> seed);
std::optional<std::uint32_t> get_world_seed();

// The seed a level started now would take: the setting's, or a fresh one from the clock (written to
// the log) when there is none. The host of a network game chooses the session's seed so.
std::uint32_t choose_world_seed();

// Seeds the world's streams for a level starting now (the world's Park-Miller stream and the motion
// generator) and answers the seed used.
std::uint32_t start_level_streams();

// The seed the current level started with.
std::uint32_t level_seed();
// Sets the current level's seed (a savegame's), without seeding any stream.
void set_level_seed(std::uint32_t seed);

// The seed of one of the level's own generators (a computer opponent's, a script's), derived from the
// level's seed and a name, so that it does not depend on what else was made before it.
std::uint32_t level_seed_for(const char* name);

// Sets the seed setting for a while (a test's levels) and puts the earlier one back at the end.
class world_seed_scope_c {
public:
    explicit world_seed_scope_c(std::optional<std::uint32_t> seed) : saved_(get_world_seed()) { set_world_seed(seed); }
    ~world_seed_scope_c() { set_world_seed(saved_); }
    world_seed_scope_c(const world_seed_scope_c&) = delete;
    world_seed_scope_c& operator=(const world_seed_scope_c&) = delete;

private:
    std::optional<std::uint32_t> saved_;
};

// Keeps the world's streams of the process (the world's Park-Miller stream, the motion generator, the
// object-id counter and the level's seed) for a while and puts them back at the end: the teardown of a
// level hands its objects back to their prototypes, which draws ids and numbers, and the streams belong
// to the level that goes on (another live level, or the next one made before the old one goes).
class world_streams_scope_c {
public:
    world_streams_scope_c();
    ~world_streams_scope_c();
    world_streams_scope_c(const world_streams_scope_c&) = delete;
    world_streams_scope_c& operator=(const world_streams_scope_c&) = delete;

private:
    std::int32_t word_;
    std::uint32_t motion_[2];
    std::uint32_t last_id_;
    std::uint32_t level_seed_;
};
