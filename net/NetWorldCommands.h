#pragma once
// CNetWorldCommands: the world operations that received game commands call through a table: the
// commands to one object (tactics, destroy, sell, repair, blast, unload, rally point, production),
// research, a side's fund, the body's state for the synchronisation, and raising the program-wide id
// counter. The orders (move, dock, attack, harvest, teleport, stop) go straight to the environment's own
// order operations and the cancelled product's removal to the environment and the object.
//
// The world model's table is CGameWorldCommands (GameWorldCommands.h), which every game dispatcher
// installs for itself. This base answers "nothing found" and does nothing (such a command executes no
// operation and is not relayed); tests derive their logging tables from it and set them with
// CGameMessageDispatcher::SetWorldCommands (not owned). Main thread only (executions run there).

#include <cstdint>

#include "base/math/Vector3.h"

class rts_invention_c;
class rts_object_c;
class rts_species_c;
struct CMotionRecord;
struct CObjectStateBlock;
enum class ObjectCommand;

class CNetWorldCommands {
public:
    virtual ~CNetWorldCommands() = default;

    // ---- commands to one object; issuedLocally as the world's own operations take it
    virtual void SetTactics(rts_object_c* object, std::uint32_t tactics, bool issuedLocally) {}
    // destroy, sell, repair, stop_repair, blast, unload
    virtual void Command(rts_object_c* object, ObjectCommand command, bool issuedLocally) {}
    virtual void SetRallyPoint(rts_object_c* object, const CVector3& point, bool issuedLocally) {}

    // ---- production
    // The side's prototype of that id (the first match in its prototype lists), or null.
    virtual rts_object_c* FindPrototype(rts_species_c* side, std::uint32_t prototypeId) { return nullptr; }
    // The factory's build_object(prototype, no name, id, issuedLocally); id 0 draws a fresh one.
    // `name`: the product's name (the prototype's when empty).
    virtual void BuildObject(rts_object_c* factory, rts_object_c* prototype, std::uint32_t id, bool issuedLocally,
                             const char* name) {}
    // The factory's cancel_build: the id of the cancelled object (0 for none).
    virtual std::uint32_t CancelBuild(rts_object_c* factory, rts_object_c* prototype, bool issuedLocally) { return 0; }
    // Raises the program-wide object-id counter to at least `number` (ids drawn later are above it).
    virtual void RaiseObjectIds(std::uint32_t number) {}

    // ---- research and funds
    // The id an invention travels by (0 for none).
    virtual std::uint32_t InventionId(rts_invention_c* invention) { return 0; }
    // The side's invention of that id, or null.
    virtual rts_invention_c* FindInvention(rts_species_c* side, std::uint32_t inventionId) { return nullptr; }
    virtual void StartResearch(rts_species_c* side, rts_invention_c* invention, bool issuedLocally) {}
    virtual void TerminateResearch(rts_species_c* side, rts_invention_c* invention, bool issuedLocally) {}
    virtual double GetFund(rts_species_c* side) { return 0.0; }
    virtual void SetFund(rts_species_c* side, double fund) {}

    // ---- the body's state
    // Fills the state block from the object and its body; false when the object has no body.
    virtual bool FillState(rts_object_c* object, CObjectStateBlock& block) { return false; }
    // The synchronisation's Apply steps on the object and its body.
    virtual void ApplyState(rts_object_c* object, const CObjectStateBlock& block) {}
    // Stores the time of the object's last synchronisation.
    virtual void SetLastSync(rts_object_c* object, float time) {}
    // Hands the body the setTrackObj record.
    virtual void SetTrack(rts_object_c* object, const CMotionRecord& record) {}
};
