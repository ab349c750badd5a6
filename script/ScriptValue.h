/*
 * Holds what evaluating a node yields: a kind tag, a compound pointer, and an element index and
 * flag. Only kTemporary and kCopy values own their compound; it is deleted on Clear, on
 * reassignment and on destruction. Copying is deleted, so each owned compound has one holder.
 */
#pragma once
// What evaluating a node yields in the general evaluator.

#include <cstdint>

#include "script/ScriptCompound.h"

// What evaluating a node yields.
class CScriptValue {
public:
    enum : int32_t { kNone = 0, kConstant = 1, kTemporary = 2, kCopy = 3, kReference = 4 };

    CScriptValue() = default;
    CScriptValue(const CScriptValue&) = delete;
    CScriptValue& operator=(const CScriptValue&) = delete;
    CScriptValue(CScriptValue&& other) noexcept { Take(other); }
    CScriptValue& operator=(CScriptValue&& other) noexcept
    {
        // The self-check matters: clearing first would delete a compound owned by the source, and
        // then take that same pointer.
        if (this != &other) {
            Clear();
            Take(other);
        }
        return *this;
    }
    ~CScriptValue() { Clear(); }

    void Clear()
    {
        if (kind == kTemporary || kind == kCopy)
            delete var;
        kind = kNone;
        var = nullptr;
        elementIndex = 0;
        elementFlag = 0;
    }
    // Both setters store the pointer the same way. Ownership follows k alone, so Clear later
    // deletes v only when k is kTemporary or kCopy.
    void SetOwned(int32_t k, CScriptCompound* v)
    {
        Clear();
        kind = k;
        var = v;
    }
    void SetBorrowed(int32_t k, CScriptCompound* v)
    {
        Clear();
        kind = k;
        var = v;
    }

    int32_t kind = kNone;
    CScriptCompound* var = nullptr;
    uint32_t elementIndex = 0;
    uint8_t elementFlag = 0;

private:
    void Take(CScriptValue& other)
    {
        kind = other.kind;
        var = other.var;
        elementIndex = other.elementIndex;
        elementFlag = other.elementFlag;
        // Leaving the source kNone and null keeps its destructor from deleting the compound that
        // now belongs here.
        other.kind = kNone;
        other.var = nullptr;
    }
};
