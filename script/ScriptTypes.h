#pragma once
// The data model of the script language: type references, type definitions, variables (compounds)
// with their storage, scopes of variables and the values that evaluating a node yields, one class
// per header.

#include "script/ScriptCompound.h"
#include "script/ScriptScope.h"
#include "script/ScriptTypeDef.h"
#include "script/ScriptTypeRef.h"
#include "script/ScriptValue.h"
