#pragma once
// One activation of a procedure (or of the global code): a slot per parameter and per local
// variable, resolved by the compiler, so that a running body reaches its variables by index.

#include <memory>
#include <vector>

#include "script/ScriptTypes.h"

class CScriptFrame {
public:
    // Creates the frame's own variables, one per slot of the layout, each zero as declared.
    explicit CScriptFrame(const std::vector<CScriptTypeRef>& layout)
    {
        own.reserve(layout.size());
        slots.reserve(layout.size());
        for (const CScriptTypeRef& type : layout) {
            own.push_back(std::make_unique<CScriptCompound>(type, type.name));
            slots.push_back(own.back().get());
        }
    }

    // The frame's own variables, in slot order.
    std::vector<std::unique_ptr<CScriptCompound>> own;
    // The variable each slot stands for: the frame's own, or the caller's variable bound to a
    // parameter passed by reference while a call lasts.
    std::vector<CScriptCompound*> slots;
};
