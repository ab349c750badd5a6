/*
 * Holds one script's text and runs it through load, compile and run. Load and LoadText clear
 * everything, then SetSource builds a position per byte and appends the 0xFF end marker. Compile
 * needs a loaded source: it runs the preprocessor and then the compiler with the script's
 * directory current. Every entry point that runs script code (the global code, a call by name, a
 * call with arguments) holds a CRunScope, so only the outermost run resets the step budget and the
 * stack base, and runs nested through callbacks share them.
 */
#include "script/ScriptProgram.h"

#include <algorithm>

#include "script/ScriptCompiler.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptPreprocessor.h"

#include "base/filesystem/DirectoryScope.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"

CScriptProgram::CRunScope::CRunScope(CScriptProgram& program) : m_program(program)
{
    // Only the run that takes the depth from 0 to 1 starts afresh. The budget is split into a
    // slice counted down now and a reserve. For example, a budget of 200000 gives 65536 steps left
    // and a reserve of 134464; a budget of 0 gives 0 and 0.
    if (m_program.m_runDepth++ == 0) {
        // The frame of this constructor is the base from which the stack guard measures the nested
        // script calls.
        m_program.m_stackBase = static_cast<const char*>(__builtin_frame_address(0));
        m_program.m_stepsLeft = std::min(m_program.m_stepBudget, kScriptStepSlice);
        m_program.m_stepReserve = m_program.m_stepBudget - m_program.m_stepsLeft;
        g_scriptCopyWork = 0;
    }
}

CScriptProgram::CRunScope::~CRunScope()
{
    // Only the end of the outermost run clears the stack base and folds the run's steps into the
    // most taken by any run.
    if (--m_program.m_runDepth == 0) {
        m_program.m_stackBase = nullptr;
        m_program.m_mostSteps = std::max(m_program.m_mostSteps, m_program.StepsOfLastRun());
    }
}

CScriptProgram::CScriptProgram() { ResetTypes(); }

CScriptProgram::~CScriptProgram() = default;

void CScriptProgram::ResetTypes()
{
    // Any type defined by a previous script is dropped, leaving the five built-in types with their
    // storage sizes in bytes.
    m_types.clear();
    m_types.push_back(std::make_unique<CScriptTypeDef>("float", kScriptTypeFloat, 4));
    m_types.push_back(std::make_unique<CScriptTypeDef>("long", kScriptTypeLong, 4));
    m_types.push_back(std::make_unique<CScriptTypeDef>("unsigned", kScriptTypeUnsigned, 4));
    m_types.push_back(std::make_unique<CScriptTypeDef>("char", kScriptTypeChar, 1));
    m_types.push_back(std::make_unique<CScriptTypeDef>("string", kScriptTypeString, 12));
}

// The step budget, the array limit and the script path and directory survive this; Load and
// LoadText set the path and directory again.
void CScriptProgram::Clear()
{
    m_text.clear();
    m_positions.clear();
    m_procedures.clear();
    // m_global is kept as the same object: its body, scope and slot layout are emptied, and its
    // frames are rebuilt from the now empty layout.
    m_global.body.clear();
    m_global.scope->Clear();
    m_global.locals.clear();
    m_global.ResetFrames();
    m_includes.clear();
    m_macros.Clear();
    ResetTypes();
    m_compiled = false;
    m_loaded = false;
}

void CScriptProgram::SetSource(const uint8_t* data, size_t size)
{
    // File 0 is the main script; FileOf answers the Load path for it.
    m_positions = ScriptBuildPositions(data, size, 0);
    m_text.assign(data, data + size);
    m_text.push_back(0xFF);
    m_loaded = true;
}

const uint8_t* CScriptProgram::Load(const char* path)
{
    Clear();
    // A null path is read as an empty one.
    const std::string full = path ? path : "";
    // The script's own directory is current while its file is read and is kept for its includes.
    const CDirectoryScope scope(full.c_str());
    // Only the part after the last backslash is opened, relative to the directory the scope made
    // current. For example, "levels\a.sss" opens "a.sss".
    const size_t slash = full.rfind('\\');
    const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    // The directory is read while the scope is in force, so Compile later makes the same directory
    // current again.
    m_scriptDirectory = FileShell::GetCurrentDirectory().c_str();
    m_scriptPath = CStr(full.c_str());
    const CMemoryFile file(name.c_str());
    SetSource(file.GetData(), file.GetSize());
    return m_text.data();
}

void CScriptProgram::LoadText(const void* data, size_t size)
{
    Clear();
    m_scriptPath = CStr();
    m_scriptDirectory = FileShell::GetCurrentDirectory().c_str();
    SetSource(static_cast<const uint8_t*>(data), size);
}

// An include number with no record falls back to the main script's path, as file 0 does.
const CStr& CScriptProgram::FileOf(const SScriptPosition& position) const
{
    if (position.file != 0)
        for (const SScriptInclude& include : m_includes)
            if (include.file == position.file)
                return include.name;
    return m_scriptPath;
}

void CScriptProgram::Compile()
{
    if (!m_loaded)
        throw CScriptException(60);
    // The script's directory (absolute, ending with a backslash) is current for the compile.
    const CDirectoryScope scope(m_scriptDirectory.c_str());
    // A preprocessor or compiler exception leaves m_compiled false.
    m_compiled = false;
    CScriptPreprocessor(*this).Run();
    CScriptCompiler(*this).CompileProgram();
    m_compiled = true;
}

bool CScriptProgram::CompileAndRun()
{
    Compile();
    return RunGlobalCode();
}

bool CScriptProgram::RunGlobalCode()
{
    CRunScope run(*this);
    return CScriptInterpreter(*this).RunBody(m_global);
}

CScriptProcedure* CScriptProgram::FindProcedure(std::string_view name) const
{
    for (const auto& p : m_procedures)
        if (p->name == name)
            return p.get();
    return nullptr;
}

const CScriptTypeDef* CScriptProgram::FindType(std::string_view name) const
{
    for (const auto& t : m_types)
        if (t->name == name)
            return t.get();
    return nullptr;
}

bool CScriptProgram::BindExternal(ScriptExternalCallback callback, const CStr& name, uintptr_t userWord)
{
    CScriptProcedure* procedure = FindProcedure(name.c_str());
    if (!procedure || procedure->kind != kScriptProcedureExternal)
        return false;
    procedure->callback = callback;
    procedure->userWord = userWord;
    return true;
}

bool CScriptProgram::CallProcedure(const CStr& name)
{
    CScriptProcedure* procedure = FindProcedure(name.c_str());
    // Only a procedure that takes no parameters, gives no result and is not external can run by
    // name.
    if (!procedure || !procedure->parameters.empty() || procedure->result ||
        procedure->kind == kScriptProcedureExternal)
        return false;
    // The body runs in the procedure's current activation: its locals keep their values between calls.
    CRunScope run(*this);
    return CScriptInterpreter(*this).RunBody(*procedure);
}

bool CScriptProgram::CallProcedureArgs(const CStr& name, void* const* args, size_t count, void* result)
{
    CScriptProcedure* procedure = FindProcedure(std::string_view(name.c_str(), static_cast<size_t>(name.GetLength())));
    if (!procedure || count != procedure->parameters.size())
        return false;
    // A procedure whose result is not a basic value is refused before any run starts.
    if (procedure->result && !procedure->result->IsBasicValue())
        return false;
    CRunScope run(*this);
    return CScriptInterpreter(*this).CallProcedureArgs(*procedure, args, count, result);
}

std::string CScriptProgram::GetPreprocessedText() const
{
    if (m_text.empty())
        return {};
    // The size minus one drops the end marker. The text is empty only when nothing is loaded.
    return std::string(reinterpret_cast<const char*>(m_text.data()), m_text.size() - 1);
}
