/*
 * Keeps one id counter at file scope. Each new id pre-increments it, and raising the counter never
 * lowers it.
 */
#include "world/objects/ObjectId.h"

namespace {
uint32_t g_last_id = 0;
}

void rts_reset_object_ids() { g_last_id = 0; }

uint32_t rts_next_object_id() { return ++g_last_id; }

uint32_t rts_last_object_id() { return g_last_id; }

void rts_set_object_ids(uint32_t last) { g_last_id = last; }

void rts_raise_object_ids(uint32_t number)
{
    if (number > g_last_id)
        g_last_id = number;
}
