#pragma once
// The object through which the game uses a `.sss` script: load, compile (and run the global code),
// bind program callbacks to the procedures the script declares `external`, and call script
// procedures by name, with or without arguments.
//
// Calling order: construct; Load; then CompileAndRun (menus and loading screens), or Compile, then
// BindExternal for every callback and calls by name. Errors of loading, compiling and running are
// thrown as CScriptException; mismatched calls only answer false.

#include <cstdint>

#include "base/strings/CStr.h"
#include "script/ScriptException.h"
#include "script/ScriptExternal.h"
#include "script/ScriptProgram.h"

class CScriptHost {
public:
    // With a null program the host makes its own and owns it (the flag is then ignored).
    explicit CScriptHost(CScriptProgram* program = nullptr, bool owns = false);
    virtual ~CScriptHost();
    CScriptHost(const CScriptHost&) = delete;
    CScriptHost& operator=(const CScriptHost&) = delete;

    // Reads the script file (a path with backslashes); answers the source text.
    const uint8_t* Load(const char* path);
    // Raises code 60 when nothing is loaded.
    void Compile();
    // Compile, then run the global code; true when it ran to its end.
    bool CompileAndRun();

    // False when the script has no procedure of that name declared `external`; a second binding
    // replaces the first.
    bool BindExternal(ScriptExternalCallback callback, const CStr& name, uintptr_t userWord);
    // Binds the eleven float math functions ("cos", "sin", "tan", "ctan", "atan", "atan2", "exp",
    // "log", "power", "sqrt", "sqr"), each with user word 0; true only when all were bound.
    bool RegisterMathFunctions();

    // Runs a procedure without parameters or result in its current scope; false (nothing run) when
    // the name is unknown, it takes parameters, returns a value, or is external.
    bool CallProcedure(const CStr& name);
    // The general call: one storage pointer per parameter (exactly of the parameter's type: float,
    // int32_t, uint32_t, int8_t or CStr), and the storage of the result (may be null when the result
    // is not wanted). Parameters passed by reference write through their pointers.
    bool CallProcedureArgs(const CStr& name, const std::vector<void*>& args, void* result);
    // Variadic form: the argument pointers follow the result pointer and end with a null pointer.
    static bool RunProcedure(CScriptHost* host, const CStr& name, void* result, ...);
    // The same on this host.
    bool RunProcedure(const CStr& name, void* result, ...);

    // The directory of the loaded script (ending in a backslash).
    CStr GetScriptDirectory() const;

    CScriptProgram* GetProgram() const { return m_program; }

private:
    CScriptProgram* m_program;
    bool m_owns;
};

// The free form used by the level manager.
bool RegisterMathFunctions(CScriptHost* host);
