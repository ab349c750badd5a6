#pragma once
// Arrays of records that each own one object copy (a trail's segments, an emitter's particles):
// zeroed on allocation, cloned record by record, and filled with copies of one object under the
// copy budget of the effect readers. `Record` has a member `object` (an owned object pointer).

#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include "base/errors/ErrorLog.h"
#include "engine/mesh/ZeroedArray.h"
#include "engine/sprite/KeywordCommands.h"

namespace owned_records {

// `count` records, none in use: their time member holds FLT_MAX. Null when count is 0.
template <class Record> Record* alloc_unused(uint32_t count, float Record::*time, const char* owner)
{
    Record* records = alloc_zeroed<Record>(count, owner);
    if (records != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            records[i].*time = FLT_MAX;
    return records;
}

// A field-for-field copy of `count` records, each object cloned.
template <class Record> Record* clone_all(const Record* from, uint32_t count, const char* owner)
{
    Record* records = alloc_zeroed<Record>(count, owner);
    if (records == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        records[i] = from[i];
        records[i].object = from[i].object ? from[i].object->clone() : nullptr;
    }
    return records;
}

// Deletes every record's object and the array; leaves the array null and the count 0.
template <class Record> void free_all(Record*& records, uint32_t& count)
{
    if (records)
        for (uint32_t i = 0; i < count; ++i)
            delete records[i].object;
    std::free(records);
    records = nullptr;
    count = 0;
}

// Record 0 takes `object`, the others clones of it; the old objects are deleted first. Without
// records the object is deleted; copies over the budget are the fatal "Out of memory!".
template <class Record, class Object>
void give_copies(Record* records, uint32_t count, Object* object, const char* owner)
{
    if (records == nullptr) {
        delete object;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        delete records[i].object;
        records[i].object = nullptr;
    }
    if (object == nullptr)
        return;
    if (object->get_memory_size() > keyword_commands::kMaxCopyBytes / count) {
        delete object;
        ErrorLog::Fatal("Q5K", owner, "Out of memory!");
        return;
    }
    records[0].object = object;
    for (uint32_t i = 1; i < count; ++i)
        records[i].object = object->clone();
}

} // namespace owned_records
