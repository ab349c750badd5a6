#pragma once
// The version of the game's protocol: what travels between machines and the world they simulate alike.
// Machines of two versions would not play one world, so a host refuses a joiner of another version.
// Raise it whenever a message's fields or the simulation change, and add a row to the history below:
// the test of the reference run (tests/campaign/OneWorldTest.cpp) fails while the world's digest and
// the version's row disagree.

#include <cstdint>

constexpr std::uint32_t kProtocolVersion = 3;

// The digest of one reference run of each version: `brandelkorum --headless --level ai_soak --ticks
// 2000 --dt 0.05 --seed 1 --digest --draw-every 0`, its line "tick 2000 digest H".
struct ProtocolVersionDigest {
    std::uint32_t version;
    std::uint64_t referenceDigest;
};

inline constexpr ProtocolVersionDigest kProtocolHistory[] = {
    // 1: startGame carries the world's seed; the host checks who sends what.
    {1, 0x08317de534a883c2ull},
    // 2: the world's arithmetic is the same bits on every processor and build (its own reciprocals,
    //    trigonometry and powers; no contracted multiply-adds).
    {2, 0x1791685231929e73ull},
    // 3: the opponents' turrets fire, finished groups let their members go, launches go exactly, the
    //    opponents take portals.
    {3, 0xb76e471827619aa5ull},
};
