#pragma once
// The program-wide object-id counter: reset to 0 when a level is made and pre-incremented for every id
// (the level takes 1). Environments, camera motions, objects, sides and inventions draw from it.
// Main thread only.

#include <cstdint>

// Ids of instances taken from a prototype's free pool carry this bit; objects queued for production
// the next one.
constexpr uint32_t OBJECT_ID_FROM_POOL = 0x20000000;
constexpr uint32_t OBJECT_ID_QUEUED = 0x40000000;

void rts_reset_object_ids();
uint32_t rts_next_object_id();
// The last id drawn (or raised to), without drawing one.
uint32_t rts_last_object_id();
// Raises the counter to at least `number`, so that ids drawn later lie above it (an id taken from
// elsewhere, such as another machine's or a savegame's, is never drawn again here). A lower number
// changes nothing.
void rts_raise_object_ids(uint32_t number);
// Sets the counter (a savegame's), so that the ids drawn next are those the saved game would draw.
void rts_set_object_ids(uint32_t last);
