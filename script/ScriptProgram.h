#pragma once
// A `.sss` script: its source with a position per byte, the preprocessor state, the type table, the
// procedures, the compiled global code and the global variables; loading, preprocessing, compiling
// and running.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/strings/CStr.h"
#include "script/ScriptCell.h"
#include "script/ScriptException.h"
#include "script/ScriptMacros.h"
#include "script/ScriptNode.h"
#include "script/ScriptPosition.h"
#include "script/ScriptProcedure.h"
#include "script/ScriptTypes.h"
#include "script/ScriptValue.h"

// The steps a run under a budget counts down between two reads of the process's stop flag (a small
// part of a millisecond of script).
inline constexpr uint64_t kScriptStepSlice = uint64_t{1} << 16;
// The step budget of every call the game makes into a script (a level's or cut scene's, a menu's, a
// loading screen's): a few seconds of script, where no shipped script comes within a tenth.
inline constexpr uint64_t kScriptGameStepBudget = 400'000'000;

// A position in the normalised text: the byte pointer and its position record move together.
struct SScriptCursor {
    const uint8_t* p;
    const SScriptPosition* pos;
    const uint8_t* end; // the end marker

    bool AtEnd() const { return p >= end; }
    // The byte k ahead, or -1 at or beyond the end marker.
    int Peek(size_t k = 0) const { return p + k < end ? p[k] : -1; }
    void Advance(size_t n = 1)
    {
        if (p + n > end)
            n = static_cast<size_t>(end - p);
        p += n;
        pos += n;
    }
    // The position of the byte at the cursor (the end marker has one too).
    const SScriptPosition& Position() const { return *pos; }
};

// A call of a script procedure while it runs: where it was made and the call it was made in, the
// calls of runs nested through a callback included. Each lives on the native stack of its call, so that
// a report raised inside the program's callbacks can name the calls that led there.
struct SScriptCallSite {
    const SScriptPosition* position;
    const SScriptCallSite* caller;
};

// One file brought in by "#include".
struct SScriptInclude {
    CStr name;      // as written in the directive
    CStr directory; // the current directory while the file was read
    uint16_t file;
    uint16_t parentFile;
    SScriptPosition directive;
};

// Escape status: how a return, break or continue leaves the running blocks.
struct SScriptEscape {
    enum : int32_t { kNone = 0, kReturn = 1, kBreak = 2, kContinue = 3 };
    int32_t code = kNone;
    SScriptPosition position;
};

class CScriptProgram {
public:
    // Includes nested deeper than this are code 8.
    static constexpr int kMaxIncludeDepth = 128;
    // Script calls nested deeper than this are code 24 naming the procedure.
    static constexpr int kMaxCallDepth = 1000;
    // Expressions and statement blocks nested deeper than this are code 24.
    static constexpr int kMaxNesting = 200;
    // Preprocessed sources beyond this size are code 3 (out of memory).
    static constexpr size_t kMaxSourceSize = 16u << 20;
    // More includes than this in one script are code 8, as includes nested too deep: a file included
    // twice by itself would otherwise multiply without end.
    static constexpr size_t kMaxIncludes = 1024;
    // The default largest number of variables of one declared variable.
    static constexpr int64_t kDefaultMaxArrayElements = 1 << 20;

    CScriptProgram();
    ~CScriptProgram();
    CScriptProgram(const CScriptProgram&) = delete;
    CScriptProgram& operator=(const CScriptProgram&) = delete;

    // Clears the program and reads the script file (a path with backslashes, resolved by the file
    // system against its current directory). Answers the source text.
    const uint8_t* Load(const char* path);
    // Loads a script from memory, as Load does from a file (for tools and tests); the script
    // directory is the current directory.
    void LoadText(const void* data, size_t size);
    void Compile();
    bool CompileAndRun();
    // Runs the global code of the compiled program: true when it ran to its end.
    bool RunGlobalCode();

    bool BindExternal(ScriptExternalCallback callback, const CStr& name, uintptr_t userWord);
    bool CallProcedure(const CStr& name);
    bool CallProcedureArgs(const CStr& name, const std::vector<void*>& args, void* result)
    {
        return CallProcedureArgs(name, args.data(), args.size(), result);
    }
    // The same with the argument pointers as an array of `count`.
    bool CallProcedureArgs(const CStr& name, void* const* args, size_t count, void* result);
    CStr GetDirectory() const { return m_scriptDirectory; }
    // The file a place of the source lies in: the name an include gives it, else the path given to
    // Load (empty for a script loaded from memory).
    const CStr& FileOf(const SScriptPosition& position) const;

    // Limits: the number of evaluation steps of one top-level run (0 = none) and the largest number
    // of variables one declared variable may be made of (array elements and members; 0 = the
    // default). Exceeding either is a script error (codes 24 and 54). Under a budget the run also
    // reads the stop flag of the process every slice of steps, and ends the process when it is set.
    void SetStepBudget(uint64_t steps) { m_stepBudget = steps; }
    uint64_t StepBudget() const { return m_stepBudget; }
    // The steps the last top-level run took, and the most any top-level run took (counted only under
    // a budget).
    uint64_t StepsOfLastRun() const { return m_stepBudget - m_stepsLeft - m_stepReserve; }
    uint64_t MostStepsOfARun() const { return m_mostSteps; }
    void SetMaxArrayElements(int64_t count) { m_maxArrayElements = count > 0 ? count : kDefaultMaxArrayElements; }
    int64_t MaxArrayElements() const { return m_maxArrayElements; }

    // Lookups.
    CScriptProcedure* FindProcedure(std::string_view name) const;
    // The procedures in the order they were declared; null past the last.
    const CScriptProcedure* ProcedureAt(size_t index) const
    {
        return index < m_procedures.size() ? m_procedures[index].get() : nullptr;
    }
    const CScriptTypeDef* FindType(std::string_view name) const;
    CScriptCompound* FindGlobal(std::string_view name) const { return m_global.scope->Find(name); }
    // The global variables in declaration order.
    const CScriptScope& GlobalScope() const { return *m_global.scope; }
    CScriptCompound* FindGlobal(std::string_view name, uint32_t hash) const { return m_global.scope->Find(name, hash); }
    bool IsCompiled() const { return m_compiled; }

    // The preprocessed text (for tests): without the end marker.
    std::string GetPreprocessedText() const;
    const std::vector<SScriptInclude>& GetIncludes() const { return m_includes; }

private:
    friend class CScriptPreprocessor;
    friend class CScriptCompiler;
    friend class CScriptInterpreter;
    friend class CScriptSpecialiser;
    friend class CScriptCallScratch;

    // Marks the outermost run of the program (global code, a call by name, a constant evaluated
    // while compiling): the step budget starts afresh and the stack guard measures from here. Runs
    // nested through callbacks share the outer run's limits.
    class CRunScope {
    public:
        explicit CRunScope(CScriptProgram& program);
        ~CRunScope();
        CRunScope(const CRunScope&) = delete;
        CRunScope& operator=(const CRunScope&) = delete;

    private:
        CScriptProgram& m_program;
    };

    void Clear();
    void ResetTypes();
    void SetSource(const uint8_t* data, size_t size);

    bool m_compiled = false;
    bool m_loaded = false;
    std::vector<uint8_t> m_text;              // ends with the end marker 0xFF
    std::vector<SScriptPosition> m_positions; // one per byte of m_text
    CScriptProcedure m_global;                // the global code and the global scope
    std::vector<SScriptInclude> m_includes;
    CScriptMacroTable m_macros;
    std::vector<std::unique_ptr<CScriptTypeDef>> m_types;
    std::vector<std::unique_ptr<CScriptProcedure>> m_procedures;
    CStr m_scriptDirectory;
    CStr m_scriptPath; // as given to Load

    uint64_t m_stepBudget = 0;
    uint64_t m_stepsLeft = 0;   // of the slice counted down before the next check
    uint64_t m_stepReserve = 0; // of the budget beyond the slice
    uint64_t m_mostSteps = 0;
    int64_t m_maxArrayElements = kDefaultMaxArrayElements;
    const char* m_stackBase = nullptr; // the frame of the outermost run, for the stack guard
    int m_callDepth = 0;
    // The innermost call of a script procedure being run (see SScriptCallSite), or null.
    const SScriptCallSite* m_callSites = nullptr;
    int m_runDepth = 0; // nesting of top-level runs (a callback may call back into the script)

    // The argument values of the calls being prepared, one entry per call (an argument may call
    // further procedures before its own call is entered), kept for reuse so that a call allocates
    // nothing once the entries have grown to its size.
    struct SCallScratch {
        std::vector<UScriptCell> cells;
        std::vector<CScriptValue> values;
    };
    std::vector<std::unique_ptr<SCallScratch>> m_callScratch;
    size_t m_callScratchTop = 0;
};
