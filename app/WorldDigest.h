#pragma once
// The digest of a running level's world state: a 64-bit hash of what matters for comparing two runs
// tick by tick (every object's id, prototype, side, position and energy rounded to 1/1000, each side's
// funds, the group memberships), and one summary per side (its objects, the sum of their energies, its
// funds). Two runs with the same input give the same digests; the digest lines are printed by the game's
// --digest option:
//   tick T digest H
//   tick T side NAME objects N energy E fund F ordered U harvesting H attacking A lost L refused R
//                                                    (one per side, in the level's order)
//   tick T outcome O                                 (when the level ends)
// Later fields of the world join the hash and go at the end of the side line. R, the build orders of the
// side's computer opponent that the factory refused so far, is the opponent's bookkeeping rather than
// world state (in a session only one machine's opponent thinks), so it stays out of the hash.

#include <cstdint>
#include <string>
#include <vector>

class rts_layout_c;

struct SideDigest {
    std::string name;
    std::uint32_t objects = 0;
    std::int64_t energyMilli = 0; // sum of the energies in thousandths
    std::int64_t fundMilli = 0;   // funds in thousandths
    std::uint32_t ordered = 0;    // living objects its computer opponent named ("Unit" + side name + number)
    std::uint32_t harvesting = 0; // living objects harvesting
    std::uint32_t attacking = 0;  // living objects attacking
    std::uint32_t lost = 0;       // objects that reached the destroyed state so far
    std::uint32_t refused = 0;    // build orders of its computer opponent that the factory refused (no hash)
};

struct WorldDigest {
    std::uint64_t hash = 0;
    std::vector<SideDigest> sides;
};

// Rounds to thousandths (half away from zero); non-finite values count as 0.
std::int64_t RoundToMilli(double value);

// The digest of the level as it stands.
WorldDigest ComputeWorldDigest(const rts_layout_c& level);

// The lines of one digest at tick T, each ending in a newline.
std::string DigestLines(std::int64_t tick, const WorldDigest& digest);
std::string OutcomeLine(std::int64_t tick, int outcome);
// "tick T objective N": the level's mission selected objective N.
std::string ObjectiveLine(std::int64_t tick, std::int32_t objective);
// Thousandths as a decimal with three places ("-1.250").
std::string FormatMilli(std::int64_t milli);
