/*
 * Reduces a level's world state to one 64-bit hash and a summary per side, and formats both as
 * text lines. ComputeWorldDigest first makes one summary per side in the level's order. It then
 * walks each environment's object list, hashing every object's identity, side, rounded position,
 * energy and group number while adding to its side's counts. The side summaries are hashed last.
 * Values are rounded to thousandths with RoundToMilli before hashing, and the formatting functions
 * print those thousandths back as decimals.
 */
#include "app/WorldDigest.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameHooks.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

// FNV-1a over 64-bit words, each fed as 8 little-endian bytes, so the hash is the same on every machine.
class DigestHash {
public:
    void Add(std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i) {
            // The word is fed one byte at a time, lowest first, so the machine's byte order never
            // shows in the hash; the constants are the 64-bit FNV offset basis and prime.
            hash_ ^= (value >> (8 * i)) & 0xFFu;
            hash_ *= 0x100000001B3ull;
        }
    }
    void Add(std::int64_t value) { Add(static_cast<std::uint64_t>(value)); }
    void Add(const char* text)
    {
        std::uint64_t length = 0;
        for (const char* c = text; c != nullptr && *c != '\0'; ++c, ++length) {
            hash_ ^= static_cast<unsigned char>(*c);
            hash_ *= 0x100000001B3ull;
        }
        // The length is fed after the bytes so neighbouring strings cannot shift into each other:
        // "ab" then "c" hashes differently from "a" then "bc". A null text counts as zero
        // characters.
        Add(length);
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

std::int64_t EnergyMilli(const rts_object_c& object) { return RoundToMilli(object.get_energy()); }
std::int64_t FundMilli(const rts_species_c& side) { return RoundToMilli(side.get_fund()); }

// The object's group membership: 0 outside a group, else the number of its group among the groups of
// the environment's objects so far, counted from 1 in the order the object list meets them.
std::uint64_t GroupNumber(const rts_object_c& object, std::vector<const void*>& groups)
{
    const rts_behaviour_c* behaviour = object.get_behaviour();
    if (behaviour == nullptr || !behaviour->in_group() || behaviour->get_group() == nullptr)
        return 0;
    const void* group = behaviour->get_group();
    // Linear search of the groups met so far: for objects in groups A, B, A in list order, the
    // numbers are 1, 2, 1.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i] == group)
            return i + 1;
    groups.push_back(group);
    return groups.size();
}

// A name the side's computer opponent gives the units it orders: "Unit", the side's name, a number.
bool NamedByOpponent(const rts_object_c& object, const rts_species_c& side)
{
    const char* name = object.get_name().c_str();
    const char* side_name = side.name.c_str();
    if (std::strncmp(name, "Unit", 4) != 0)
        return false;
    name += 4;
    const std::size_t length = std::strlen(side_name);
    if (std::strncmp(name, side_name, length) != 0)
        return false;
    name += length;
    // A bare "Unit" plus side name is rejected, as is any non-digit after it: for side "Red",
    // "UnitRed12" counts, but "UnitRed" and "UnitRedX" do not.
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

void CountLiving(const rts_object_c& object, SideDigest& side)
{
    if (object.is_destroyed())
        return;
    if (NamedByOpponent(object, *object.side))
        ++side.ordered;
    const rts_behaviour_c* behaviour = object.get_behaviour();
    // An object without a behaviour counts as idle, so it adds to neither harvesting nor
    // attacking.
    const int32_t mode = behaviour != nullptr ? behaviour->get_mode() : rts_behaviour_c::kIdle;
    if (mode == rts_behaviour_c::kHarvesting)
        ++side.harvesting;
    else if (mode == rts_behaviour_c::kAttacking)
        ++side.attacking;
}

int SideIndex(const rts_layout_c& level, const rts_species_c* side)
{
    const auto& sides = level.species();
    for (std::size_t i = 0; i < sides.size(); ++i)
        if (sides[i].get() == side)
            return static_cast<int>(i);
    // Answers -1 when the pointer matches none of the level's sides; such objects still enter the
    // hash but no side's summary.
    return -1;
}

} // namespace

std::int64_t RoundToMilli(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double scaled = value * 1000.0;
    // Bounds just under the int64 range (about 9.22e18) keep llround's result representable;
    // beyond them the value counts as 0. Example: 1.0625 scales to 1062.5 and rounds to 1063.
    if (scaled >= 9.2e18 || scaled <= -9.2e18)
        return 0;
    return static_cast<std::int64_t>(std::llround(scaled));
}

WorldDigest ComputeWorldDigest(const rts_layout_c& level)
{
    WorldDigest digest;
    for (const auto& side : level.species()) {
        SideDigest s;
        s.name = side->name.c_str();
        s.fundMilli = FundMilli(*side);
        s.lost = side->get_lost();
        s.refused = side->get_ai() != nullptr ? side->get_ai()->RefusedOrders() : 0;
        digest.sides.push_back(s);
    }
    DigestHash hash;
    std::vector<const void*> groups; // the environment's groups in the order their first member comes
    for (const auto& environment : level.environments()) {
        hash.Add(std::uint64_t{environment->get_object_count()});
        // Group numbers restart in each environment, so one group met in two environments can get
        // different numbers.
        groups.clear();
        for (const rts_object_c* object = environment->get_head(); object != nullptr; object = object->get_next()) {
            hash.Add(std::uint64_t{object->id});
            hash.Add(std::uint64_t{object->prototype != nullptr ? object->prototype->id : 0});
            hash.Add(std::uint64_t{object->side != nullptr ? object->side->id : 0});
            hash.Add(RoundToMilli(object->position.x));
            hash.Add(RoundToMilli(object->position.y));
            hash.Add(RoundToMilli(object->position.z));
            const std::int64_t energy = EnergyMilli(*object);
            hash.Add(energy);
            hash.Add(std::uint64_t{GroupNumber(*object, groups)});
            // Objects whose side is not found are hashed but counted for no side; CountLiving,
            // which dereferences the side, is only reached once a side is found.
            const int index = SideIndex(level, object->side);
            if (index >= 0) {
                ++digest.sides[static_cast<std::size_t>(index)].objects;
                digest.sides[static_cast<std::size_t>(index)].energyMilli += energy;
                CountLiving(*object, digest.sides[static_cast<std::size_t>(index)]);
            }
        }
    }
    // Object counts and energy sums are left out here, since each object's energy and side were
    // already hashed above.
    for (const SideDigest& side : digest.sides) {
        hash.Add(side.name.c_str());
        hash.Add(side.fundMilli);
        hash.Add(std::uint64_t{side.ordered});
        hash.Add(std::uint64_t{side.harvesting});
        hash.Add(std::uint64_t{side.attacking});
        hash.Add(std::uint64_t{side.lost});
    }
    digest.hash = hash.Value();
    return digest;
}

std::string FormatMilli(std::int64_t milli)
{
    const bool negative = milli < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(milli) : static_cast<std::uint64_t>(milli);
    char text[48];
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%03" PRIu64, negative ? "-" : "", magnitude / 1000,
                  magnitude % 1000);
    return text;
}

std::string DigestLines(std::int64_t tick, const WorldDigest& digest)
{
    char line[128];
    std::snprintf(line, sizeof line, "tick %" PRId64 " digest %016" PRIx64 "\n", tick, digest.hash);
    std::string out = line;
    for (const SideDigest& side : digest.sides) {
        std::snprintf(line, sizeof line, "tick %" PRId64 " side ", tick);
        out += line;
        // The side name is appended as a string rather than through the fixed 128-byte buffer, so
        // a long name is never cut short.
        out += side.name;
        std::snprintf(line, sizeof line, " objects %u energy ", side.objects);
        out += line;
        out += FormatMilli(side.energyMilli);
        out += " fund ";
        out += FormatMilli(side.fundMilli);
        std::snprintf(line, sizeof line, " ordered %u harvesting %u attacking %u lost %u refused %u\n", side.ordered,
                      side.harvesting, side.attacking, side.lost, side.refused);
        out += line;
    }
    return out;
}

std::string OutcomeLine(std::int64_t tick, int outcome)
{
    char line[64];
    std::snprintf(line, sizeof line, "tick %" PRId64 " outcome %d\n", tick, outcome);
    return line;
}

std::string ObjectiveLine(std::int64_t tick, std::int32_t objective)
{
    char line[64];
    std::snprintf(line, sizeof line, "tick %" PRId64 " objective %" PRId32 "\n", tick, objective);
    return line;
}
