#pragma once
// The computer opponent's part of the mission script: what each of the script's `AI_` callbacks does to
// a side's opponent. The callback names the side first; the level manager's table finds the side's
// opponent (`Of`) and hands it one operation below, which reads the arguments after the side's name.
// The table binds one row per callback (levelmanager/ScriptCallbacks.cpp).
//
// Main thread only (inside the level manager's calls into the script).

#include <cstdint>
#include <cstring>

#include "ai/ComputerOpponent.h"
#include "script/ScriptExternal.h"

class rts_layout_c;

namespace opponent_script {

// An operation on the side's opponent, reading the arguments after the side's name.
using operation_fn = void (*)(cAIOpponent& ai, CScriptArgumentReader& args);

// The opponent of the side the next argument names: fatal for a name no side has, and for a side
// without a computer opponent.
cAIOpponent& Of(rts_layout_c* level, CScriptArgumentReader& args);

// The operations without arguments (CreateEnvData, Init, DeInit).
template <void (cAIOpponent::*Operation)()> void Call(cAIOpponent& ai, CScriptArgumentReader&) { (ai.*Operation)(); }

// The other side's name and its status: the script counts 0 enemy, 1 neutral, 2 allied (any other value
// is fatal).
void SetSpecies(cAIOpponent& ai, CScriptArgumentReader& args);
// The other side's name and its priority.
void SetSpeciesPriority(cAIOpponent& ai, CScriptArgumentReader& args);

// An environment's name and N 32-bit words, each as the script passed it (long or float, unchanged).
template <int N, void (cAIOpponent::*Operation)(const char*, const int32_t*)>
void Words(cAIOpponent& ai, CScriptArgumentReader& args)
{
    const char* environment = args.Str();
    int32_t values[N];
    for (int32_t& v : values)
        std::memcpy(&v, args.Next(), sizeof v);
    (ai.*Operation)(environment, values);
}

// An environment's name and a name.
template <void (cAIOpponent::*Operation)(const char*, const char*)>
void Name(cAIOpponent& ai, CScriptArgumentReader& args)
{
    const char* environment = args.Str();
    (ai.*Operation)(environment, args.Str());
}

} // namespace opponent_script
