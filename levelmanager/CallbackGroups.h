#pragma once
// Script callbacks kept in files of their own, by what they serve; ScriptCallbacks.cpp binds them in
// its table. Each follows the table's calling convention: the argument list in script order, the
// result storage (null for void) and the calling level manager as user word.
//
// Interface and camera (InterfaceCallbacks.cpp): what the player sees and does in the active
// environment. Before the script makes an environment or a side active there may be none: the
// callbacks then answer 0, 0.0, "Null" or 1000000.0 and write none of their outs.
//
// Research and allegiance (ResearchCallbacks.cpp): a side's research tree, indestructible and deserted
// units, the swarm attack.
//
// Build hierarchy (BuildHierarchy.cpp): reading the script's trees and applying them to builders.
//
// Multiplayer (MultiplayerCallbacks.cpp): teams from the lobby's seats, the game options and seats, the
// local player's id, the end tests of a team game and a death match. Without a game-setup record there
// are no seats and the options are their defaults.
//
// Main thread only.

#include <cstdint>

#include "script/ScriptExternal.h"

namespace script_callbacks {

// ---- interface and camera
void HiglightOff(CScriptArgumentList& list, void* result, uintptr_t userWord);
void ErrorLog(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetCameraDirection(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetTargetPosition(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetFirstS3Postion(CScriptArgumentList& list, void* result, uintptr_t userWord);
void UnselectAll(CScriptArgumentList& list, void* result, uintptr_t userWord);
void IsHiglight(CScriptArgumentList& list, void* result, uintptr_t userWord);
void IsAnyInv(CScriptArgumentList& list, void* result, uintptr_t userWord);
void IsS5Tema1(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CountMovingUnitType(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CountSelectedUnitsByType(CScriptArgumentList& list, void* result, uintptr_t userWord);
void SelectObjective(CScriptArgumentList& list, void* result, uintptr_t userWord);
void BlockSell(CScriptArgumentList& list, void* result, uintptr_t userWord);
void BlockRepair(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetSelectedUnitsNo(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetCursorDistance(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetCameraPosition(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetObjectUnderCursorName(CScriptArgumentList& list, void* result, uintptr_t userWord);
void MulIvCamMatrix(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetObjDistanceFromCammera(CScriptArgumentList& list, void* result, uintptr_t userWord);

// ---- research and allegiance
void SetResearchTree(CScriptArgumentList& list, void* result, uintptr_t userWord);
void EndureUnit(CScriptArgumentList& list, void* result, uintptr_t userWord);
void LocustAttack(CScriptArgumentList& list, void* result, uintptr_t userWord);
void DesertUnit(CScriptArgumentList& list, void* result, uintptr_t userWord);
void EnlistUnit(CScriptArgumentList& list, void* result, uintptr_t userWord);

// ---- build hierarchy
void UpdateBuildHierarchy(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CalculateBuildHierarchy(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CalculateBuildHierarchyMultiplayer(CScriptArgumentList& list, void* result, uintptr_t userWord);

// ---- multiplayer
void CanEndTeamPlay(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CanEndDeathMath(CScriptArgumentList& list, void* result, uintptr_t userWord);
void SetTeams(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetMultiplayerInfo(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetCurPlayerID(CScriptArgumentList& list, void* result, uintptr_t userWord);

} // namespace script_callbacks
