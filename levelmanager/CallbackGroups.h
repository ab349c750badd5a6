#pragma once
// The script callbacks, in files by what they serve; ScriptCallbacks.cpp binds them in its one
// positional table, where each row is marked as reading the view or acting on the world. Each follows
// the table's calling convention: the argument list in script order, the result storage (null for void)
// and the calling level manager as user word. The computer opponent's `AI_` callbacks are rows of that
// table over the operations of ai/OpponentScript.h.
//
// Sides (SideCallbacks.cpp): funds, power, the active side, allies and enemies, the products a side's
// builders offer, the speeches of its characters.
//
// Objects (ObjectCallbacks.cpp, ObjectQueryCallbacks.cpp): objects made, removed and changed; objects
// read (existence, counts, info blocks, distances, resources).
//
// Orders (OrderCallbacks.cpp): moves, attacks, teleports, guards and tactics, through the environment's
// order operations.
//
// Geometry and numbers (GeometryCallbacks.cpp): points on spheres, angles and directions, the script's
// random numbers, number texts.
//
// Presentation (PresentationCallbacks.cpp): what the player sees and does in the active environment.
// Before the script makes an environment or a side active there may be none: the callbacks then answer
// 0, 0.0, "Null" or 1000000.0 and write none of their outs. Also the active environment, camera motions,
// cut scenes and the script's log and exit.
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

// ---- sides
void GetSpeciesFund(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetSpeciesFund2(CScriptArgumentList& list, void* result, uintptr_t userWord);
void SetSpeciesFund(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetSpeciesEnergy(CScriptArgumentList& list, void* result, uintptr_t userWord);
void ActivateSpecies(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CountObjectsAlliesInAllEnv(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CountObjectsNOTAlliesInAllEnv(CScriptArgumentList& list, void* result, uintptr_t userWord);
void SpecifyProducts(CScriptArgumentList& list, void* result, uintptr_t userWord);
void SendAnnouncement(CScriptArgumentList& list, void* result, uintptr_t userWord);
void getCurrPlaySpeech(CScriptArgumentList& list, void* result, uintptr_t userWord);

// ---- objects made, removed and changed
void BuidObjectExt(CScriptArgumentList& list, void* result, uintptr_t userWord);
void AddObject(CScriptArgumentList& list, void* result, uintptr_t userWord);
void addNeutralObject(CScriptArgumentList& list, void* result, uintptr_t userWord);
void addDriftyObject(CScriptArgumentList& list, void* result, uintptr_t userWord);
void RemoveObject(CScriptArgumentList& list, void* result, uintptr_t userWord);
void RemoveObjectsOutOfSphere(CScriptArgumentList& list, void* result, uintptr_t userWord);
void LinkPortals(CScriptArgumentList& list, void* result, uintptr_t userWord);
void SetEnergy(CScriptArgumentList& list, void* result, uintptr_t userWord);
void Operate(CScriptArgumentList& list, void* result, uintptr_t userWord);

// ---- objects read
void ExistObject(CScriptArgumentList& list, void* result, uintptr_t userWord);
void IsDestroyedObjectType(CScriptArgumentList& list, void* result, uintptr_t userWord);
void SearchObjectType(CScriptArgumentList& list, void* result, uintptr_t userWord);
void HasStoped(CScriptArgumentList& list, void* result, uintptr_t userWord);
void IsBuilding(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CountObjectsSpeciesInAllEnv(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CountObjectsSpecies(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CountObjectsType(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CountObjectsPrefixName(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetObjectInfo(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetObjectInfoByName(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetObjectInfoByNameFromGroup(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetObjectsDistance(CScriptArgumentList& list, void* result, uintptr_t userWord);
void SearchForResource(CScriptArgumentList& list, void* result, uintptr_t userWord);
void FindClosestAsteroid(CScriptArgumentList& list, void* result, uintptr_t userWord);
void IsResourceInRange(CScriptArgumentList& list, void* result, uintptr_t userWord);

// ---- orders
void SetObjectTactics(CScriptArgumentList& list, void* result, uintptr_t userWord);
void MoveObject(CScriptArgumentList& list, void* result, uintptr_t userWord);
void MoveObjectToPointOnSphere(CScriptArgumentList& list, void* result, uintptr_t userWord);
void MoveObjectToOther(CScriptArgumentList& list, void* result, uintptr_t userWord);
void AttackForEnvironment(CScriptArgumentList& list, void* result, uintptr_t userWord);
void TeleportToEnvirnoment(CScriptArgumentList& list, void* result, uintptr_t userWord);
void SetObjectsMinMaxNewTarget(CScriptArgumentList& list, void* result, uintptr_t userWord);
void MoveObjectsMinMax(CScriptArgumentList& list, void* result, uintptr_t userWord);
void AttackObjectsMinMax(CScriptArgumentList& list, void* result, uintptr_t userWord);
void MovObjectsInFormation(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GuardUnitsByPrefix(CScriptArgumentList& list, void* result, uintptr_t userWord);
void AttackInEnv(CScriptArgumentList& list, void* result, uintptr_t userWord);
void Attack(CScriptArgumentList& list, void* result, uintptr_t userWord);
void AttackMinImportantObjectFromSpecies(CScriptArgumentList& list, void* result, uintptr_t userWord);
void AttackObjByType(CScriptArgumentList& list, void* result, uintptr_t userWord);

// ---- geometry and numbers
void CalculatePointOnSphere(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CalculateEndPoint(CScriptArgumentList& list, void* result, uintptr_t userWord);
void DirToAlpha(CScriptArgumentList& list, void* result, uintptr_t userWord);
void AlphaToDir(CScriptArgumentList& list, void* result, uintptr_t userWord);
void Random(CScriptArgumentList& list, void* result, uintptr_t userWord);
void itoa(CScriptArgumentList& list, void* result, uintptr_t userWord);

// ---- presentation
void HiglightOff(CScriptArgumentList& list, void* result, uintptr_t userWord);
void ErrorLog(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetCameraDirection(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetTargetPosition(CScriptArgumentList& list, void* result, uintptr_t userWord);
void GetFirstS3Postion(CScriptArgumentList& list, void* result, uintptr_t userWord);
void UnselectAll(CScriptArgumentList& list, void* result, uintptr_t userWord);
void IsHiglight(CScriptArgumentList& list, void* result, uintptr_t userWord);
void CountInterfaceUses(CScriptArgumentList& list, void* result, uintptr_t userWord);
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
void ActivateEnv(CScriptArgumentList& list, void* result, uintptr_t userWord);
void PlayMotion(CScriptArgumentList& list, void* result, uintptr_t userWord);
void StopMotion(CScriptArgumentList& list, void* result, uintptr_t userWord);
void PlayCutScene(CScriptArgumentList& list, void* result, uintptr_t userWord);
void StopCutScene(CScriptArgumentList& list, void* result, uintptr_t userWord);
void ErrorExit(CScriptArgumentList& list, void* result, uintptr_t userWord);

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
