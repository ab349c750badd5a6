#include "levelmanager/LevelManager.h"

#include <bit>
#include <cstdio>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "levelmanager/ScriptCallbacks.h"
#include "script/ScriptCell.h"
#include "script/ScriptCompound.h"
#include "script/ScriptScope.h"
#include "world/objects/ExactState.h"
#include "script/ScriptProcedure.h"
#include "script/ScriptTypeDef.h"
#include "world/environment/Environment.h"
#include "world/level/LevelParameters.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"

// The savegame writes the float words of the parameters as numbers and the rest as raw words.
static_assert(CScriptLevelManager::kFloatParameters == static_cast<int>(level_parameters::kFloatWords));

namespace {

// The script language's error code "Zla wartosc" (a bad value).
constexpr int32_t kBadValue = 32;

// The declared type is a plain 32-bit number (float, long or unsigned): storage a word can stand in.
bool IsWord(const CScriptTypeRef& type)
{
    return type.form == kScriptFormPlain && type.def != nullptr && type.def->IsBasic() &&
           (type.def->id == kScriptTypeFloat || type.def->id == kScriptTypeLong || type.def->id == kScriptTypeUnsigned);
}

// The script's procedure of that name takes `count` words (any passing); null when it does not.
const CScriptProcedure* WordProcedure(CScriptHost& script, const char* name, std::size_t count)
{
    const CScriptProcedure* procedure = script.GetProgram()->FindProcedure(name);
    if (procedure == nullptr || procedure->kind != kScriptProcedureScript || procedure->parameters.size() != count)
        return nullptr;
    for (const SScriptParameter& parameter : procedure->parameters)
        if (!IsWord(parameter.type))
            return nullptr;
    return procedure;
}

CLevelManager* MakeLevelManager(rts_layout_c* level, const char* script_path, CNetCommandFront* net,
                                CSavegameCatalogue* setup)
{
    return new CScriptLevelManager(level, script_path, net, setup);
}

} // namespace

CScriptLevelManager::CScriptLevelManager(rts_layout_c* level, const char* script_path, CNetCommandFront* net,
                                         CSavegameCatalogue* setup)
    : level_(level), net_(net), setup_(setup), script_(nullptr), scriptPath_(script_path != nullptr ? script_path : "")
{
    randomState[0] = level_seed() * 0x27D4EB2Fu;
    randomState[1] = level_seed() * 0x165667B1u;
    // A call that never returns (a modder's endless loop) ends as a script error rather than hanging
    // the game.
    script_.GetProgram()->SetStepBudget(kScriptGameStepBudget);
    try {
        script_.Load(scriptPath_.c_str());
        script_.Compile();
        RegisterScriptCallbacks();
        // The global code gives the globals their initial values before "Init" runs; a savegame's
        // "Load" comes after it and so restores what the save holds.
        script_.GetProgram()->RunGlobalCode();
    } catch (const CScriptException& error) {
        ErrorLog::Fatal("RTS", FileOf(error), error.GetText().c_str());
    }
}

CScriptLevelManager::~CScriptLevelManager() = default;

void CScriptLevelManager::RegisterScriptCallbacks()
{
    const SScriptCallback* table = ScriptCallbackTable();
    const auto context = reinterpret_cast<uintptr_t>(this);
    for (std::size_t i = 0; i < kScriptCallbackCount; ++i) {
        if (i == kMathFunctionsAfter)
            RegisterMathFunctions(&script_);
        const SScriptCallback& entry = table[i];
        if (entry.callback == nullptr || !script_.BindExternal(entry.callback, CStr(entry.name), context))
            continue;
        const CScriptProcedure* procedure = script_.GetProgram()->FindProcedure(entry.name);
        if (procedure == nullptr || !ScriptDeclarationMatches(*procedure, entry.signature)) {
            char message[160];
            std::snprintf(message, sizeof message, "Wrong declaration of the external procedure %s!", entry.name);
            ErrorLog::Fatal("RTS", scriptPath_.c_str(), message);
        }
    }
}

const char* CScriptLevelManager::FileOf(const CScriptException& error) const
{
    const SScriptPosition* position = error.GetPosition();
    const CScriptProgram* program = script_.GetProgram();
    if (position != nullptr && position->file != 0 && program != nullptr)
        return program->FileOf(*position).c_str();
    return scriptPath_.c_str();
}

void CScriptLevelManager::ReportScriptError(const CScriptException& error) const
{
    ErrorLog::Fatal("RTS", FileOf(error), error.GetPlacedText().c_str());
}

void CScriptLevelManager::Init()
{
    // A script without any of the procedures the level calls (an empty or cut file) would play as a
    // level without a mission that never ends: it is refused, named, as its level or cut scene starts.
    bool called = false;
    for (const char* name : {"Init", "Done", "Idle", "Load", "Save"}) {
        const CScriptProcedure* procedure = script_.GetProgram()->FindProcedure(name);
        called = called || (procedure != nullptr && procedure->kind == kScriptProcedureScript);
    }
    if (!called)
        ErrorLog::Fatal("RTS", scriptPath_.c_str(), "The script defines none of Init, Done, Idle, Load and Save!");
    createdObjects_.clear();
    try {
        script_.CallProcedure("Init");
    } catch (const CScriptException& error) {
        ReportScriptError(error);
    }
}

void CScriptLevelManager::Done()
{
    try {
        script_.CallProcedure("Done");
    } catch (const CScriptException& error) {
        ReportScriptError(error);
    }
}

int32_t CScriptLevelManager::Idle(float time, float)
{
    const CScriptProcedure* procedure = WordProcedure(script_, "Idle", 1);
    if (procedure == nullptr || procedure->parameters[0].type.def->id != kScriptTypeFloat ||
        procedure->result == nullptr || !IsWord(procedure->result->type))
        return 0;
    const bool floatResult = procedure->result->TypeId() == kScriptTypeFloat;
    uint32_t result = floatResult ? std::bit_cast<uint32_t>(0.0f) : 0u;
    float argument = time;
    try {
        if (!script_.CallProcedureArgs("Idle", {&argument}, &result))
            return 0;
    } catch (const CScriptException& error) {
        ReportScriptError(error);
        return 0;
    }
    if (!floatResult)
        return static_cast<int32_t>(result);
    // The outcome is a 32-bit number: a float answer that is no number or lies outside that range has no
    // outcome to give and is the script's error (converting it would be undefined).
    const float answer = std::bit_cast<float>(result);
    if (!(answer > -2147483904.0f && answer < 2147483648.0f)) {
        CScriptException error(kBadValue);
        error.SetDetail("Idle");
        ReportScriptError(error);
        return 0;
    }
    return static_cast<int32_t>(answer);
}

void CScriptLevelManager::Save(std::vector<float>& values)
{
    if (WordProcedure(script_, "Save", kParameterCount) == nullptr)
        return;
    uint32_t words[kParameterCount] = {};
    std::vector<void*> arguments;
    arguments.reserve(kParameterCount);
    for (uint32_t& word : words)
        arguments.push_back(&word);
    try {
        if (!script_.CallProcedureArgs("Save", arguments, nullptr))
            return;
    } catch (const CScriptException& error) {
        ReportScriptError(error);
        return;
    }
    values.clear();
    for (uint32_t word : words)
        values.push_back(std::bit_cast<float>(word));
}

void CScriptLevelManager::Load(const std::vector<float>& values)
{
    if (WordProcedure(script_, "Load", kParameterCount) == nullptr)
        return;
    uint32_t words[kParameterCount] = {};
    for (std::size_t i = 0; i < values.size() && i < static_cast<std::size_t>(kParameterCount); ++i)
        words[i] = std::bit_cast<uint32_t>(values[i]);
    std::vector<void*> arguments;
    arguments.reserve(kParameterCount);
    for (uint32_t& word : words)
        arguments.push_back(&word);
    try {
        script_.CallProcedureArgs("Load", arguments, nullptr);
    } catch (const CScriptException& error) {
        ReportScriptError(error);
    }
}

rts_environment_c* FindEnvironment(const rts_layout_c* level, const char* name)
{
    for (const auto& environment : level->environments())
        if (StrCmpNoCase(environment->get_name().c_str(), name) == 0)
            return environment.get();
    return nullptr;
}

rts_environment_c* FindObject(const rts_layout_c* level, const char* name, rts_object_c*& object)
{
    for (const auto& environment : level->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (StrCmpNoCase(o->get_name().c_str(), name) == 0) {
                object = o;
                return environment.get();
            }
    return nullptr;
}

namespace level_manager {

void register_maker() { world_hooks::register_level_manager_maker(&MakeLevelManager); }

} // namespace level_manager

// ---- the script's globals in a savegame

void CScriptLevelManager::SaveGlobals(rts_exact_writer_c& out) const
{
    const CScriptProgram* program = const_cast<CScriptHost&>(script_).GetProgram();
    if (program == nullptr)
        return;
    const CScriptScope& globals = program->GlobalScope();
    for (size_t i = 0; i < globals.Count(); ++i) {
        const CScriptCompound* var = globals.At(i);
        if (var == nullptr || !var->IsBasicValue() || var->Storage() == nullptr)
            continue;
        out.s(var->name);
        const int32_t type = var->TypeId();
        out.i(type);
        if (type == kScriptTypeString) {
            out.s(static_cast<const CStr*>(var->Storage())->c_str());
            continue;
        }
        const UScriptCell cell = ScriptReadCell(var->Storage(), static_cast<uint8_t>(type));
        switch (type) {
        case kScriptTypeFloat: out.f(cell.f); break;
        case kScriptTypeLong: out.i(cell.l); break;
        case kScriptTypeChar: out.i(cell.c); break;
        default: out.u(cell.u); break;
        }
    }
}

namespace {

// One global of the saved words: its name, its type and its value in that type; false for a type that
// is no plain value's.
struct saved_global_t {
    std::string name;
    int32_t type = 0;
    UScriptCell cell{};
    std::string text;
};

bool read_global(rts_exact_reader_c& in, saved_global_t& global)
{
    global.name = in.s();
    global.type = in.i();
    switch (global.type) {
    case kScriptTypeString: global.text = in.s(); break;
    case kScriptTypeFloat: global.cell.f = in.f(); break;
    case kScriptTypeLong: global.cell.l = in.i(); break;
    case kScriptTypeChar: global.cell.c = static_cast<int8_t>(in.i()); break;
    case kScriptTypeUnsigned: global.cell.u = in.u(); break;
    default: return false;
    }
    return true;
}

} // namespace

bool CScriptLevelManager::LoadGlobals(rts_exact_reader_c& in)
{
    CScriptProgram* program = script_.GetProgram();
    saved_global_t global;
    while (in.good() && !in.done()) {
        if (!read_global(in, global))
            return false;
        CScriptCompound* var = program != nullptr ? program->FindGlobal(global.name) : nullptr;
        if (!in.good() || var == nullptr || !var->IsBasicValue() || var->TypeId() != global.type ||
            var->Storage() == nullptr)
            continue;
        if (global.type == kScriptTypeString)
            *static_cast<CStr*>(var->Storage()) = global.text.c_str();
        else
            ScriptStoreCell(var->Storage(), global.cell, static_cast<uint8_t>(global.type));
    }
    return in.good();
}

bool CScriptLevelManager::GlobalsFit(const std::vector<std::string>& words) const
{
    rts_exact_reader_c in(words, nullptr);
    saved_global_t global;
    while (in.good() && !in.done())
        if (!read_global(in, global))
            return false;
    return in.good();
}
