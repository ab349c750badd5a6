/*
 * Builds a fixed table that ties each procedure name a script can declare to an engine callback,
 * and decides whether a script's own declaration of that procedure fits the callback. Every row
 * holds the name, the function, a signature string and whether the callback reaches only the view
 * or the world. A signature has one letter per parameter before the colon and one result letter
 * after it, and upper-case letters mark values the callback writes back. ScriptDeclarationMatches
 * checks a procedure's parameters against those letters through TypeMatches and then checks the
 * result, so a declaration with the wrong kinds of arguments can be refused before any call reads
 * them.
 */
#include "levelmanager/ScriptCallbacks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "ai/ComputerOpponent.h"
#include "ai/OpponentScript.h"
#include "base/errors/ErrorLog.h"
#include "base/math/Angles.h"
#include "base/strings/CStr.h"
#include "base/strings/StrUtil.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "levelmanager/LevelManager.h"
#include "levelmanager/ObjectPlacement.h"
#include "script/ScriptCompound.h"
#include "script/ScriptException.h"
#include "script/ScriptProcedure.h"
#include "script/ScriptTypeDef.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

namespace {

using script_callbacks::CArgs;
using script_callbacks::Manager;

// A row of the computer opponent's callbacks: the opponent of the side the first argument names, then
// the operation, which reads the rest.
template <opponent_script::operation_fn Operation> void Opponent(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    // One CArgs serves both steps: Of reads the side name as the first argument, and the operation
    // then goes on from the second argument with the same reader.
    CArgs args(list);
    // Of runs before the operation's body starts, so the side is always taken first; for
    // AI_SetSpeciesPriority with "ssf:v", that leaves the second string and the float to
    // SetSpeciesPriority.
    Operation(opponent_script::Of(Manager(userWord).GetLevel(), args), args);
}

// The opponent's rows: a side, an environment and a block of words, or a side and a name.
using opponent_script::Call;
using opponent_script::Name;
using opponent_script::SetSpecies;
using opponent_script::SetSpeciesPriority;
using opponent_script::Words;
// This is the count handed to Words for each reaction row, and kReaction declares six 'w' slots
// after the side and environment, so the count and the mask line up only while both stay equal.
constexpr int kReactionCount = cAIParams::kReactionCount;
// The four masks: a side, an environment and a word for each of the opponent's types.
constexpr const char* kMask = "sslllllllllllllllllllllllllllllllllllllllllllllllll:v";
// kMask is spelled out letter by letter, so this assert ties the opponent's type count to the 49
// words the mask declares; if the count changes, the build stops instead of the mask and Words
// disagreeing in length.
static_assert(kAITypeCount == 49);
// The six reaction settings of one fighting type.
constexpr const char* kReaction = "sswwwwww:v";

// ---- the table: one row per callback in binding order (scripts bind by position), each marked with
// what it reaches

#define BRK_VIEW(name, signature)                                                                                      \
    {                                                                                                                  \
#name, &script_callbacks::name, signature, ScriptCallbackReach::kView                                          \
    }
// Same shape as BRK_VIEW but marked kWorld. In both macros, #name makes the row's string from the
// callback's identifier, so the name a script declares is exactly the C++ function name, odd
// spellings included.
#define BRK_WORLD(name, signature)                                                                                     \
    {                                                                                                                  \
#name, &script_callbacks::name, signature, ScriptCallbackReach::kWorld                                         \
    }
// A row over an operation of ai/OpponentScript.h.
#define BRK_OPPONENT(name, signature, ...)                                                                             \
    {                                                                                                                  \
#name, &Opponent < __VA_ARGS__>, signature, ScriptCallbackReach::kWorld                                        \
    }

// GetMultiplayerInfo writes 49 longs.
constexpr const char* kMultiplayerInfo = "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL:v";

// Rows fill the array in order: fewer rows than kScriptCallbackCount would leave the rest
// value-initialized as null entries, and more rows would not compile. Some signatures as examples:
// GetCameraPosition's "FFF:v" asks for three floats by reference and no result; MulIvCamMatrix's
// "fffFFF:v" reads a point by value and writes one back; GetMultiplayerInfo needs all 49 longs by
// reference.
const SScriptCallback kCallbacks[kScriptCallbackCount] = {
    BRK_WORLD(CanEndTeamPlay, ":l"),                                                                              // 1
    BRK_WORLD(CanEndDeathMath, ":l"),                                                                             // 2
    BRK_VIEW(HiglightOff, ":v"),                                                                                  // 3
    BRK_WORLD(ErrorLog, "s:v"),                                                                                   // 4
    BRK_VIEW(GetCameraDirection, "FFF:v"),                                                                        // 5
    BRK_VIEW(GetTargetPosition, "FFF:v"),                                                                         // 6
    BRK_WORLD(GetSpeciesFund2, "s:f"),                                                                            // 7
    BRK_WORLD(CountObjectsAlliesInAllEnv, "s:l"),                                                                 // 8
    BRK_WORLD(CountObjectsNOTAlliesInAllEnv, "s:l"),                                                              // 9
    BRK_WORLD(SetTeams, ":v"),                                                                                    // 10
    BRK_VIEW(GetFirstS3Postion, "FFF:v"),                                                                         // 11
    BRK_VIEW(UnselectAll, ":v"),                                                                                  // 12
    BRK_VIEW(IsHiglight, ":l"),                                                                                   // 13
    BRK_VIEW(IsAnyInv, ":l"),                                                                                     // 14
    BRK_VIEW(GetSpeciesFund, ":f"),                                                                               // 15
    BRK_VIEW(IsS5Tema1, ":l"),                                                                                    // 16
    BRK_VIEW(CountMovingUnitType, "s:l"),                                                                         // 17
    BRK_VIEW(CountSelectedUnitsByType, "s:l"),                                                                    // 18
    BRK_VIEW(SelectObjective, "l:v"),                                                                             // 19
    BRK_WORLD(BlockSell, ":v"),                                                                                   // 20
    BRK_WORLD(BlockRepair, ":v"),                                                                                 // 21
    BRK_WORLD(GetMultiplayerInfo, kMultiplayerInfo),                                                              // 22
    BRK_VIEW(GetCurPlayerID, ":l"),                                                                               // 23
    BRK_VIEW(GetSelectedUnitsNo, ":l"),                                                                           // 24
    BRK_VIEW(GetCursorDistance, ":f"),                                                                            // 25
    BRK_VIEW(GetCameraPosition, "FFF:v"),                                                                         // 26
    BRK_VIEW(GetObjectUnderCursorName, ":s"),                                                                     // 27
    BRK_VIEW(MulIvCamMatrix, "fffFFF:v"),                                                                         // 28
    BRK_VIEW(GetObjDistanceFromCammera, "s:f"),                                                                   // 29
    BRK_WORLD(SetResearchTree, "slllllllllllllll:v"),                                                             // 30
    BRK_WORLD(EndureUnit, "s:v"),                                                                                 // 31
    BRK_WORLD(LocustAttack, "ss:v"),                                                                              // 32
    BRK_WORLD(DesertUnit, "s:v"),                                                                                 // 33
    BRK_WORLD(EnlistUnit, "s:v"),                                                                                 // 34
    BRK_WORLD(SetEnergy, "ssf:v"),                                                                                // 35
    BRK_WORLD(Operate, "ss:v"),                                                                                   // 36
    BRK_WORLD(AttackInEnv, "sss:v"),                                                                              // 37
    BRK_WORLD(SetSpeciesFund, "sl:v"),                                                                            // 38
    BRK_WORLD(AttackObjByType, "sss:v"),                                                                          // 39
    BRK_WORLD(AddObject, "sssssfffffffffffff:v"),                                                                 // 40
    BRK_WORLD(MoveObject, "ssfff:v"),                                                                             // 41
    BRK_WORLD(RemoveObject, "ss:v"),                                                                              // 42
    BRK_WORLD(GetObjectInfo, "lSSSSSFFFFFFFFFFFFFF:l"),                                                           // 43
    BRK_WORLD(Attack, "ss:v"),                                                                                    // 44
    BRK_WORLD(SendAnnouncement, "sss:v"),                                                                         // 45
    BRK_WORLD(ErrorExit, "s:v"),                                                                                  // 46
    BRK_WORLD(itoa, "l:s"),                                                                                       // 47
    BRK_WORLD(AttackForEnvironment, "ssss:v"),                                                                    // 48
    BRK_WORLD(ExistObject, "s:l"),                                                                                // 49
    BRK_WORLD(TeleportToEnvirnoment, "ssss:v"),                                                                   // 50
    BRK_WORLD(SearchObjectType, "ssss:l"),                                                                        // 51
    BRK_WORLD(IsDestroyedObjectType, "sss:l"),                                                                    // 52
    BRK_WORLD(BuidObjectExt, "sssss:v"),                                                                          // 53
    BRK_VIEW(PlayCutScene, "s:v"),                                                                                // 54
    BRK_WORLD(AlphaToDir, "FFF:v"),                                                                               // 55
    BRK_WORLD(DirToAlpha, "FFF:v"),                                                                               // 56
    BRK_VIEW(ActivateEnv, "s:v"),                                                                                 // 57
    BRK_VIEW(PlayMotion, "ss:v"),                                                                                 // 58
    BRK_VIEW(StopMotion, "s:v"),                                                                                  // 59
    BRK_VIEW(StopCutScene, ":v"),                                                                                 // 60
    BRK_WORLD(SearchForResource, "s:l"),                                                                          // 61
    BRK_WORLD(CountObjectsSpeciesInAllEnv, "s:l"),                                                                // 62
    BRK_WORLD(CountObjectsType, "ssss:l"),                                                                        // 63
    BRK_WORLD(GetObjectInfoByName, "sSSSSFFFFFFFFFFFFFF:l"),                                                      // 64
    BRK_WORLD(addNeutralObject, "sssfffffffffffff:v"),                                                            // 65
    BRK_WORLD(addDriftyObject, "sssff:v"),                                                                        // 66
    BRK_WORLD(CalculateEndPoint, "fffffffFFF:v"),                                                                 // 67
    BRK_WORLD(Random, "ff:f"),                                                                                    // 68
    BRK_WORLD(RemoveObjectsOutOfSphere, "ssf:v"),                                                                 // 69
    BRK_WORLD(HasStoped, "ss:l"),                                                                                 // 70
    BRK_WORLD(MovObjectsInFormation, "sssfff:v"),                                                                 // 71
    BRK_WORLD(GetObjectsDistance, "sss:f"),                                                                       // 72
    BRK_WORLD(MoveObjectToOther, "sssf:v"),                                                                       // 73
    BRK_WORLD(MoveObjectsMinMax, "ssllfff:v"),                                                                    // 74
    BRK_WORLD(SetObjectsMinMaxNewTarget, "ssllf:v"),                                                              // 75
    BRK_WORLD(CountObjectsSpecies, "ss:l"),                                                                       // 76
    BRK_WORLD(SetObjectTactics, "ssl:v"),                                                                         // 77
    BRK_WORLD(GetSpeciesEnergy, "s:f"),                                                                           // 78
    BRK_WORLD(FindClosestAsteroid, "ss?FFF:v"),                                                                   // 79
    BRK_WORLD(MoveObjectToPointOnSphere, "ssffff:v"),                                                             // 80
    BRK_WORLD(IsResourceInRange, "ssf:l"),                                                                        // 81
    BRK_WORLD(CalculatePointOnSphere, "ffffffffffFFF:v"),                                                         // 82
    BRK_WORLD(GetObjectInfoByNameFromGroup, "sSSSSFFFFFFFFFFFFFF:l"),                                             // 83
    BRK_WORLD(IsBuilding, "ss:l"),                                                                                // 84
    BRK_WORLD(CountObjectsPrefixName, "ss:l"),                                                                    // 85
    BRK_WORLD(GuardUnitsByPrefix, "sss:v"),                                                                       // 86
    BRK_WORLD(getCurrPlaySpeech, "SSS:l"),                                                                        // 87
    BRK_WORLD(AttackMinImportantObjectFromSpecies, "ss:v"),                                                       // 88
    BRK_WORLD(AttackObjectsMinMax, "ssllss:v"),                                                                   // 89
    BRK_WORLD(SpecifyProducts, "ssss:v"),                                                                         // 90
    BRK_VIEW(ActivateSpecies, "s:v"),                                                                             // 91
    BRK_WORLD(LinkPortals, "ssss:v"),                                                                             // 92
    BRK_WORLD(UpdateBuildHierarchy, ":v"),                                                                        // 93
    BRK_WORLD(CalculateBuildHierarchy, "s:v"),                                                                    // 94
    BRK_WORLD(CalculateBuildHierarchyMultiplayer, "s:v"),                                                         // 95
    BRK_OPPONENT(AI_CreateEnvData, "s:v", Call<&cAIOpponent::CreateEnvData>),                                     // 96
    BRK_OPPONENT(AI_Init, "s:v", Call<&cAIOpponent::Init>),                                                       // 97
    BRK_OPPONENT(AI_DeInit, "s:v", Call<&cAIOpponent::DeInit>),                                                   // 98
    BRK_OPPONENT(AI_SetBuildMask, kMask, Words<kAITypeCount, &cAIOpponent::SetBuildMask>),                        // 99
    BRK_OPPONENT(AI_SetBuildLimitMask, kMask, Words<kAITypeCount, &cAIOpponent::SetBuildLimitMask>),              // 100
    BRK_OPPONENT(AI_SetRepairMask, kMask, Words<kAITypeCount, &cAIOpponent::SetRepairMask>),                      // 101
    BRK_OPPONENT(AI_SetSellMask, kMask, Words<kAITypeCount, &cAIOpponent::SetSellMask>),                          // 102
    BRK_OPPONENT(AI_SetSettings, "sslllllllll:v", Words<cAIParams::kSettingsCount, &cAIOpponent::SetSettings>),   // 103
    BRK_OPPONENT(AI_SetHVSettings, "sswwwww:v", Words<cAIParams::kHVSettingsCount, &cAIOpponent::SetHVSettings>), // 104
    BRK_OPPONENT(AI_SetHeavyDestroyersReactionBuildSettings, kReaction,
                 Words<kReactionCount,
                       &cAIOpponent::SetHeavyDestroyersReactionBuildSettings>), // 105
    BRK_OPPONENT(AI_SetLightDestroyersReactionBuildSettings, kReaction,
                 Words<kReactionCount,
                       &cAIOpponent::SetLightDestroyersReactionBuildSettings>), // 106
    BRK_OPPONENT(AI_SetHeavyFightersReactionBuildSettings, kReaction,
                 Words<kReactionCount, &cAIOpponent::SetHeavyFightersReactionBuildSettings>), // 107
    BRK_OPPONENT(AI_SetLightFightersReactionBuildSettings, kReaction,
                 Words<kReactionCount, &cAIOpponent::SetLightFightersReactionBuildSettings>), // 108
    BRK_OPPONENT(AI_SetDefendersReactionBuildSettings, kReaction,
                 Words<kReactionCount, &cAIOpponent::SetDefendersReactionBuildSettings>), // 109
    BRK_OPPONENT(AI_SetKamikazeReactionBuildSettings, kReaction,
                 Words<kReactionCount, &cAIOpponent::SetKamikazeReactionBuildSettings>), // 110
    BRK_OPPONENT(AI_SetBuildSettings, "ssllllll:v",
                 Words<cAIParams::kBuildSettingsCount, &cAIOpponent::SetBuildSettings>), // 111
    BRK_OPPONENT(AI_SetSpecies, "ssl:v", SetSpecies),                                    // 112
    BRK_OPPONENT(AI_SetSpeciesPriority, "ssf:v", SetSpeciesPriority),                    // 113
    BRK_OPPONENT(AI_SetLeaveAloneStatusByName, "sss:v",
                 Name<&cAIOpponent::SetLeaveAloneStatusByName>), // 114
    BRK_OPPONENT(AI_SetLeaveAloneStatusByClass, "sss:v",
                 Name<&cAIOpponent::SetLeaveAloneStatusByClass>), // 115
    BRK_OPPONENT(AI_SetLeaveAloneStatusByType, "sss:v",
                 Name<&cAIOpponent::SetLeaveAloneStatusByType>), // 116
    BRK_OPPONENT(AI_SetObjectsToDefendByName, "sss:v",
                 Name<&cAIOpponent::SetObjectsToDefendByName>), // 117
    BRK_OPPONENT(AI_SetObjectsToDefendByType, "sss:v",
                 Name<&cAIOpponent::SetObjectsToDefendByType>), // 118
    BRK_VIEW(CountInterfaceUses, "s:l"),                        // 119
};

#undef BRK_VIEW
#undef BRK_WORLD
#undef BRK_OPPONENT

// The declared type matches the letter (any case) as a plain value.
bool TypeMatches(const CScriptTypeRef& type, char letter)
{
    // Only a plain value of a basic type can match. A missing definition, a definition that is not
    // basic, or any other form fails for every letter, '?' included.
    if (type.form != kScriptFormPlain || type.def == nullptr || !type.def->IsBasic())
        return false;
    // Each letter is paired with its upper-case twin here; the case matters only to
    // ScriptDeclarationMatches, which requires upper-case parameters to be passed by reference.
    switch (letter) {
    case 's':
    // Strings match only the string type, so a long declared where 's' stands fails.
    case 'S': return type.def->id == kScriptTypeString;
    case 'f':
    // 'f' does not widen to longs; only 'w' accepts both a number type and float.
    case 'F': return type.def->id == kScriptTypeFloat;
    case 'l':
    // 'l' takes signed and unsigned longs alike, so a script may declare either one for any 'l'
    // slot, such as the fifteen switches of SetResearchTree.
    case 'L': return type.def->id == kScriptTypeLong || type.def->id == kScriptTypeUnsigned;
    // '?' accepts any basic plain type, as in FindClosestAsteroid's third parameter. It has no
    // upper-case form, so it never requires by-reference passing.
    case '?': return true;
    // 'w' exists only in lower case and widens 'l' with float, so each reaction or HV setting may
    // be declared as a whole number or a float. An upper-case 'W' falls through to the default
    // case.
    case 'w':
        return type.def->id == kScriptTypeLong || type.def->id == kScriptTypeUnsigned ||
               type.def->id == kScriptTypeFloat;
    // Any other letter fails, including 'v', which has meaning only as a result letter, and the
    // terminator read when a signature ends at its colon.
    default: return false;
    }
}

} // namespace

// Hands out the first of kScriptCallbackCount rows. The table has static storage, so the pointer
// stays valid for the whole run.
const SScriptCallback* ScriptCallbackTable() { return kCallbacks; }

// Worked through SetEnergy's "ssf:v": the colon sits at index 3, so the procedure needs exactly
// three parameters, a string, a string and a float, each by value or by reference, and must
// declare no result. A procedure that returns a value or takes a fourth parameter fails.
bool ScriptDeclarationMatches(const CScriptProcedure& procedure, const char* signature)
{
    // The first colon splits the parameters from the result; a signature without a colon matches
    // no declaration.
    const char* colon = std::strchr(signature, ':');
    if (colon == nullptr)
        return false;
    // The colon's offset is the number of parameter letters, for example 3 for "sss:f".
    const std::size_t count = static_cast<std::size_t>(colon - signature);
    // The count must be exact, so a declaration with more or fewer parameters is refused before
    // any letter is looked at.
    if (procedure.parameters.size() != count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        // Lower-case letters set no rule on passing, so a by-reference parameter may stand where
        // the callback only reads.
        const char letter = signature[i];
        const SScriptParameter& parameter = procedure.parameters[i];
        // The type is checked first: for 'F', a long parameter fails here even when it is passed
        // by reference.
        if (!TypeMatches(parameter.type, letter))
            return false;
        // What the callback writes must reach the caller's variable.
        if (letter >= 'A' && letter <= 'Z' && parameter.passing != kScriptByReference)
            return false;
    }
    // This is the letter right after the colon, and any later characters are ignored. A signature
    // ending at the colon yields the terminator, which both the 'v' test and TypeMatches reject.
    const char result = colon[1];
    // 'v' means the declaration must have no result at all.
    if (result == 'v')
        return procedure.result == nullptr;
    // Otherwise a result must be declared and must match the letter. Passing is not checked for
    // results, so ":s" and ":S" accept the same declaration.
    return procedure.result != nullptr && TypeMatches(procedure.result->type, result);
}
