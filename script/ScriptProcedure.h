#pragma once
// A procedure of a compiled script: a script procedure with a body, or one declared `external` and
// bound to a program callback. The global code of a script is held as a procedure without name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptExternal.h"
#include "script/ScriptFrame.h"
#include "script/ScriptNode.h"
#include "script/ScriptTypes.h"

enum EScriptProcedureKind : int32_t {
    kScriptProcedureDeclared = 0, // declared without a body
    kScriptProcedureScript = 1,
    kScriptProcedureExternal = 2,
};

enum EScriptPassing : int32_t {
    kScriptByValue = 1,
    kScriptByReference = 2,
};

struct SScriptParameter {
    CScriptTypeRef type;
    std::string name; // may be empty in a declaration
    int32_t passing = kScriptByValue;
};

class CScriptProcedure {
public:
    CScriptProcedure() : scope(std::make_unique<CScriptScope>()) { ResetFrames(); }

    // The activation a body runs in when it is run without a call (by name, or the global code).
    CScriptFrame& Current() { return *frames[active]; }
    // Drops every activation and makes a fresh one from the slot layout.
    void ResetFrames()
    {
        frames.clear();
        frames.push_back(std::make_unique<CScriptFrame>(locals));
        active = 0;
    }

    const SScriptParameter* FindParameter(std::string_view paramName) const
    {
        for (const SScriptParameter& p : parameters)
            if (p.name == paramName)
                return &p;
        return nullptr;
    }

    std::string name;
    std::vector<SScriptParameter> parameters;
    bool referenceParameters = false;        // some parameter is passed by reference
    std::unique_ptr<CScriptCompound> result; // null for "void"
    std::vector<std::unique_ptr<CScriptNode>> body;
    int32_t kind = kScriptProcedureScript;
    bool hasBody = false; // defined with "{ ... }" (possibly empty)
    // The global variables (of the global code's record only).
    std::unique_ptr<CScriptScope> scope;
    // The slot layout of an activation: the parameters first, then every local variable of every
    // block of the body, each declaration a slot of its own.
    std::vector<CScriptTypeRef> locals;
    // Activations by call depth: frames[active] is the current one; deeper ones are kept for reuse.
    std::vector<std::unique_ptr<CScriptFrame>> frames;
    size_t active = 0;
    ScriptExternalCallback callback = nullptr;
    uintptr_t userWord = 0;
    // The argument list handed to an external's callback, kept from call to call so that a call
    // allocates nothing; in use while the callback runs (a callback that calls its own procedure again
    // hands that call a list of its own).
    CScriptArgumentList arguments;
    bool argumentsInUse = false;
};
