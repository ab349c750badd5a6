/*
 * Carries out the script's AI_ callbacks on a side's opponent: Of finds the opponent of the side
 * named first, and each operation reads the remaining arguments in script order.
 */
#include "ai/OpponentScript.h"

#include "base/errors/ErrorLog.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

namespace opponent_script {

cAIOpponent& Of(rts_layout_c* level, CScriptArgumentReader& args)
{
    rts_species_c* side = level->find_species(args.Str());
    cAIOpponent* ai = computer_opponent::of(side);
    if (ai == nullptr)
        ErrorLog::Fatal("RTS", side->get_name().c_str(), "The side has no computer opponent!");
    return *ai;
}

void SetSpecies(cAIOpponent& ai, CScriptArgumentReader& args)
{
    const char* other = args.Str();
    // The script counts 0 enemy, 1 neutral, 2 allied; the opponent keeps 2 enemy, 0 neutral, 1 allied.
    int32_t status = 0;
    // The script's code is remapped, e.g. 0 (enemy) becomes 2; any other value is fatal and
    // returns without changing the opponent.
    switch (args.Long()) {
    case 0: status = 2; break;
    case 1: status = 0; break;
    case 2: status = 1; break;
    default: ErrorLog::Fatal("CLevelManager::EXTERNAL_CALLBACK_PROC_TEMP(AI_SetSpecies) default!"); return;
    }
    ai.SetSpecies(other, status);
}

void SetSpeciesPriority(cAIOpponent& ai, CScriptArgumentReader& args)
{
    // The name is read on its own line so that it is always taken before the priority.
    const char* other = args.Str();
    ai.SetSpeciesPriority(other, args.Float());
}

} // namespace opponent_script
