#pragma once
// A plain value of a basic type other than "string", as the typed evaluator carries it: the 4 bytes of
// a float, long or unsigned, or the byte of a char; and the conversions between them, which are the
// language's conversions of a value read as another type and of an assignment.

#include <cstdint>
#include <cstring>

#include "script/ScriptConvert.h"
#include "script/ScriptTypes.h"

// The typed evaluator's small helpers are always inlined: each runs for every node.
#define SCRIPT_ALWAYS_INLINE inline __attribute__((always_inline))

union UScriptCell {
    float f;
    int32_t l;
    uint32_t u;
    int8_t c;
};

// Reads the value of a plain variable of basic type `type` (not "string") from its storage.
SCRIPT_ALWAYS_INLINE UScriptCell ScriptReadCell(const void* storage, uint8_t type)
{
    UScriptCell cell;
    if (type == kScriptTypeChar)
        cell.c = *static_cast<const int8_t*>(storage);
    else
        std::memcpy(&cell, storage, 4);
    return cell;
}

SCRIPT_ALWAYS_INLINE void ScriptStoreCell(void* storage, UScriptCell cell, uint8_t type)
{
    if (type == kScriptTypeChar)
        *static_cast<int8_t*>(storage) = cell.c;
    else
        std::memcpy(storage, &cell, 4);
}

// Whether a value of type `from` may be assigned to a variable of type `to` (both basic): there is no
// conversion between numbers and text, and a float does not become a char.
inline bool ScriptCanAssign(uint8_t to, uint8_t from)
{
    if (to == kScriptTypeString)
        return from == kScriptTypeString || from == kScriptTypeChar;
    if (from == kScriptTypeString)
        return false;
    return to != kScriptTypeChar || from != kScriptTypeFloat;
}

// Converts a value between the number types as an assignment does (and as a value is read as a float
// or a long): a float truncates toward zero, a char is a signed byte, a char keeps the low 8 bits.
SCRIPT_ALWAYS_INLINE UScriptCell ScriptConvertCell(UScriptCell cell, uint8_t from, uint8_t to)
{
    if (from == to)
        return cell;
    UScriptCell out;
    switch (to) {
    case kScriptTypeFloat:
        out.f = from == kScriptTypeLong       ? static_cast<float>(cell.l)
                : from == kScriptTypeUnsigned ? static_cast<float>(cell.u)
                                              : static_cast<float>(cell.c);
        break;
    case kScriptTypeChar: out.c = static_cast<int8_t>(cell.u & 0xFF); break;
    default: // long and unsigned: the same 32 bits
        out.u = from == kScriptTypeFloat  ? ScriptFloatToBits(cell.f)
                : from == kScriptTypeChar ? static_cast<uint32_t>(static_cast<int32_t>(cell.c))
                                          : cell.u;
        break;
    }
    return out;
}
