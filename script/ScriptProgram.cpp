#include "script/ScriptProgram.h"

#include "script/ScriptCompiler.h"
#include "script/ScriptFiles.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptPreprocessor.h"

namespace {

// Enters a directory for the length of a load or compile and goes back to the saved one.
class CEnterDirectory {
public:
    explicit CEnterDirectory(const CStr& saved) : m_saved(saved) {}
    ~CEnterDirectory() { ScriptFiles::RestoreDirectory(m_saved); }
    CEnterDirectory(const CEnterDirectory&) = delete;
    CEnterDirectory& operator=(const CEnterDirectory&) = delete;

private:
    CStr m_saved;
};

} // namespace

CScriptProgram::CRunScope::CRunScope(CScriptProgram& program) : m_program(program)
{
    if (m_program.m_runDepth++ == 0) {
        m_program.m_stackBase = static_cast<const char*>(__builtin_frame_address(0));
        m_program.m_stepsLeft = m_program.m_stepBudget;
        g_scriptCopyWork = 0;
    }
}

CScriptProgram::CRunScope::~CRunScope()
{
    if (--m_program.m_runDepth == 0)
        m_program.m_stackBase = nullptr;
}

CScriptProgram::CScriptProgram()
{
    ResetTypes();
}

CScriptProgram::~CScriptProgram() = default;

void CScriptProgram::ResetTypes()
{
    m_types.clear();
    m_types.push_back(std::make_unique<CScriptTypeDef>("float", kScriptTypeFloat, 4));
    m_types.push_back(std::make_unique<CScriptTypeDef>("long", kScriptTypeLong, 4));
    m_types.push_back(std::make_unique<CScriptTypeDef>("unsigned", kScriptTypeUnsigned, 4));
    m_types.push_back(std::make_unique<CScriptTypeDef>("char", kScriptTypeChar, 1));
    m_types.push_back(std::make_unique<CScriptTypeDef>("string", kScriptTypeString, 12));
}

void CScriptProgram::Clear()
{
    m_text.clear();
    m_positions.clear();
    m_procedures.clear();
    m_global.body.clear();
    m_global.scope->Clear();
    m_includes.clear();
    m_macros.Clear();
    ResetTypes();
    m_compiled = false;
    m_loaded = false;
}

void CScriptProgram::SetSource(const uint8_t* data, size_t size)
{
    m_positions = ScriptBuildPositions(data, size, 0);
    m_text.assign(data, data + size);
    m_text.push_back(0xFF);
    m_loaded = true;
}

const uint8_t* CScriptProgram::Load(const char* path)
{
    Clear();
    m_savedDirectory = ScriptFiles::GetCurrentDirectory();
    CEnterDirectory restore(m_savedDirectory);
    const std::string full = path ? path : "";
    const size_t slash = full.rfind('\\');
    std::string name = full;
    if (slash != std::string::npos) {
        ScriptFiles::EnterDirectory(full.substr(0, slash + 1).c_str());
        name = full.substr(slash + 1);
    }
    m_scriptDirectory = ScriptFiles::GetCurrentDirectory();
    const std::vector<uint8_t> data = ScriptFiles::ReadFile(name.c_str());
    SetSource(data.data(), data.size());
    return m_text.data();
}

void CScriptProgram::LoadText(const void* data, size_t size)
{
    Clear();
    m_savedDirectory = ScriptFiles::GetCurrentDirectory();
    m_scriptDirectory = m_savedDirectory;
    SetSource(static_cast<const uint8_t*>(data), size);
}

void CScriptProgram::Compile()
{
    if (!m_loaded)
        throw CScriptException(60);
    m_savedDirectory = ScriptFiles::GetCurrentDirectory();
    CEnterDirectory restore(m_savedDirectory);
    ScriptFiles::RestoreDirectory(m_scriptDirectory);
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
    if (!procedure || !procedure->parameters.empty() || procedure->result ||
        procedure->kind == kScriptProcedureExternal)
        return false;
    // The body runs in the procedure's current scope: its locals keep their values between calls.
    CRunScope run(*this);
    return CScriptInterpreter(*this).RunBody(*procedure);
}

bool CScriptProgram::CallProcedureArgs(const CStr& name, const std::vector<void*>& args, void* result)
{
    CScriptProcedure* procedure = FindProcedure(name.c_str());
    if (!procedure || args.size() != procedure->parameters.size())
        return false;
    if (procedure->result && !procedure->result->IsBasicValue())
        return false;
    CRunScope run(*this);
    return CScriptInterpreter(*this).CallProcedureArgs(*procedure, args, result);
}

std::string CScriptProgram::GetPreprocessedText() const
{
    if (m_text.empty())
        return {};
    return std::string(reinterpret_cast<const char*>(m_text.data()), m_text.size() - 1);
}
