#pragma once
// rts_species_c: a side of the level, as far as the world model's order tests read it so far: its name,
// the sides it counts as enemies and the value it gives each resource kind. The side proper (funds,
// research, power, classes, characters, computer opponent) builds on this class.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "base/strings/CCountedString.h"

class rts_species_c {
public:
    explicit rts_species_c(const char* side_name) : name(side_name) {}
    virtual ~rts_species_c() = default;
    rts_species_c(const rts_species_c&) = delete;
    rts_species_c& operator=(const rts_species_c&) = delete;

    bool is_enemy(const rts_species_c* other) const
    {
        for (const rts_species_c* e : enemies)
            if (e == other)
                return true;
        return false;
    }
    // The value of a resource kind (0 to 3; 0 for kinds out of range).
    float get_resource_quality(int32_t kind) const { return kind >= 0 && kind < 4 ? resource_quality[kind] : 0.0f; }

    CCountedString name;
    uint32_t id = 0;
    bool active = false; // the level's current side
    std::vector<const rts_species_c*> enemies;
    float resource_quality[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
