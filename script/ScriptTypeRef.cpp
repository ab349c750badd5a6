/*
 * Computes an array's element count as the product of its dimensions, and the variables one
 * instance occupies.
 */
#include "script/ScriptTypeRef.h"

#include "script/ScriptTypeDef.h"

int64_t CScriptTypeRef::ElementCount() const
{
    int64_t count = 1;
    for (int32_t d : dims)
        count *= d;
    return count;
}

int64_t CScriptTypeRef::Cells() const
{
    const int64_t one = def->cells;
    return form == kScriptFormArray ? 1 + ElementCount() * one : one;
}
