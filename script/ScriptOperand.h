#pragma once
// How a typed node of the compiled tree reads one of its operands.

#include <cstdint>

#include "script/ScriptCell.h"

class CScriptNode;

// An operand of a typed node as the node reads it: a constant already converted, a variable read in
// place (a global's storage, a local's slot), or a node to evaluate; then converted from its type to
// the type the node works in.
struct SScriptOperand {
    enum : uint8_t { kNode, kConstant, kGlobal, kGlobalChar, kLocal, kLocalChar };
    const CScriptNode* node = nullptr;
    const void* storage = nullptr; // of a global
    UScriptCell constant{};
    int32_t slot = -1;
    uint8_t kind = kNode;
    uint8_t from = 0; // the operand's type
    uint8_t to = 0;   // the type the node reads it as
};
