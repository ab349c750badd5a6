#pragma once
// The version of the game's protocol: what travels between machines and the world they simulate alike.
// Machines of two versions would not play one world, so a host refuses a joiner of another version.
// Raise it whenever a message's fields or the simulation change, and add a row to the history below:
// the test of the reference run (tests/campaign/OneWorldTest.cpp) fails while the world's digest and
// the version's row disagree.

#include <cstdint>

constexpr std::uint32_t kProtocolVersion = 9;

// The digests of the reference runs of each version: `brandelkorum --headless --level ai_soak --ticks
// 2000 --dt 0.05 --seed 1 --digest --draw-every 0`, its line "tick 2000 digest H", and the same run of
// the row's multiplayer map (0 where a version did not record it). The soak level alone does not see
// what only the maps play (their endings, the seats' scripts), so two versions differ in either. The
// map is DEBRIS (vav_mp_01) up to version 8 and KARABIS (vav_mp_04) from 9 on: its four seats also play
// what the computers do among several seats, which two seats never show. From version 9 on a row also
// holds the same run of the two-seat map DEBRIS (vav_mp_01; 0 before), as what only a duel plays (the
// local seat against one computer) changes neither of the other two runs.
struct ProtocolVersionDigest {
    std::uint32_t version;
    std::uint64_t referenceDigest;
    std::uint64_t mapDigest;
    const char* map = "vav_mp_01";
    std::uint64_t duelDigest = 0;
    const char* duel = "vav_mp_01";
};

inline constexpr ProtocolVersionDigest kProtocolHistory[] = {
    // 1: startGame carries the world's seed; the host checks who sends what.
    {1, 0x08317de534a883c2ull, 0},
    // 2: the world's arithmetic is the same bits on every processor and build (its own reciprocals,
    //    trigonometry and powers; no contracted multiply-adds).
    {2, 0x1791685231929e73ull, 0},
    // 3: the opponents' turrets fire, finished groups let their members go, launches go exactly, the
    //    opponents take portals.
    {3, 0xb76e471827619aa5ull, 0},
    // 4: every object of a side but shots and finished ones keeps it in a multiplayer battle.
    {4, 0xb76e471827619aa5ull, 0x254d275a38e5b042ull},
    // 5: a unit aiming beyond its guns answers an enemy within them.
    {5, 0x88767b5e67e4d078ull, 0xded9c6f38af4eb67ull},
    // 6: the levels place their objects at the headings they mean, in radians; idle units gathered by a
    //    launch point are all sent off it, each standing in the way out of the others.
    {6, 0x88767b5e67e4d078ull, 0x38c47a6ba8216339ull},
    // 7: a launch with no free place waits rather than sending its unit onto another; a unit aiming
    //    beyond its guns is sent off a launch point; a unit at rest takes its place in the search for a
    //    free destination; the opponent's carrier and home groups go beside their base, not into it; a
    //    turret in an attack holds where it stands and answers an enemy within its guns whatever the
    //    attack's flag; a portal's delay beyond its window is due at the window's end.
    {7, 0x58b094fcac2d8a8cull, 0x38c47a6ba8216339ull},
    // 8: a portal's traveller held by a taken exit comes out beside it after five seconds, and those
    //    waiting for a portal stand apart about its docking place; a turret moved off its launch's
    //    destination keeps out of the enemy's guns and base; the headquarters and the Collapsar carry no
    //    gun; the opponent's home place keeps off every launch point and portal exit.
    {8, 0x257c4a7abb47fce3ull, 0xbd1ef5af86b42773ull},
    // 9: the maps' computers, of seats equally weak, go for a computer's seat before a player's.
    {9, 0x257c4a7abb47fce3ull, 0xc37bbcd2ad830a46ull, "vav_mp_04", 0xbd1ef5af86b42773ull},
};
