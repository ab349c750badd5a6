#pragma once
// CGameWorldCommands: the world operations that received game commands call, carried out by the world
// model's own classes: the object's commands (tactics, destroy, sell, repair, stop_repair, blast,
// unload, rally point, build and cancel-build), the side's research and fund, the program-wide id
// counter, and the body's state that the synchronisation fills and applies.
//
// Every game dispatcher installs one at construction (its own; CGameMessageDispatcher::SetWorldCommands
// replaces it, a test's table for instance). Main thread only (executions run there).
//
// How the synchronisation's state block maps onto the body (rts_physical_object_c and its controller):
// - word 0: the controller's speed limit, its bits copied raw (the first word of its motion state);
// - destination: the body's goal point; position copy: the controller's copy of that goal, or while
//   the body turns on the spot (mode 2) the target angles it turns to (its mode-2 vector);
// - speed, heading and pitch (angles x and y), position, angular velocity x and y, as they stand;
// - the two motion values: the controller's roll and roll rate;
// - fill amount (capacity x fill fraction) only while the object's state has 0x40000;
// - flags: bit 0 mode 2, bit 1 the controller's arrived flag; energy: the object's energy fraction.
// - goal destination: the position the world simulation reserved for the object's current command (its
//   steering goal; 0 while it has none, and then applying it changes nothing);
// - heading point: the destination of the formation group the object belongs to (0 outside a group);
//   flag bit 2 marks the group's leader, and applying it makes the object its group's leader again.

#include <cstdint>
#include <unordered_map>

#include "net/NetWorldCommands.h"

class CGameWorldCommands : public CNetWorldCommands {
public:
    void SetTactics(rts_object_c* object, std::uint32_t tactics, bool issuedLocally) override;
    void Command(rts_object_c* object, ObjectCommand command, bool issuedLocally) override;
    void SetRallyPoint(rts_object_c* object, const CVector3& point, bool issuedLocally) override;

    // Through the side's object classes in order, each class's prototypes in order.
    rts_object_c* FindPrototype(rts_species_c* side, std::uint32_t prototypeId) override;
    void BuildObject(rts_object_c* factory, rts_object_c* prototype, std::uint32_t id, bool issuedLocally,
                     const char* name) override;
    // The queue id of the entry the factory's cancel_build removed (its last one of that prototype), or
    // 0 when it removed none.
    std::uint32_t CancelBuild(rts_object_c* factory, rts_object_c* prototype, bool issuedLocally) override;
    void RaiseObjectIds(std::uint32_t number) override;

    std::uint32_t InventionId(rts_invention_c* invention) override;
    rts_invention_c* FindInvention(rts_species_c* side, std::uint32_t inventionId) override;
    void StartResearch(rts_species_c* side, rts_invention_c* invention, bool issuedLocally) override;
    void TerminateResearch(rts_species_c* side, rts_invention_c* invention, bool issuedLocally) override;
    double GetFund(rts_species_c* side) override;
    void SetFund(rts_species_c* side, double fund) override;

    bool FillState(rts_object_c* object, CObjectStateBlock& block) override;
    void ApplyState(rts_object_c* object, const CObjectStateBlock& block) override;
    // The object keeps no such time itself: the table keeps it by object id.
    void SetLastSync(rts_object_c* object, float time) override;
    void SetTrack(rts_object_c* object, const CMotionRecord& record) override;

    // The time of the object's last synchronisation; false when it had none.
    bool LastSync(std::uint32_t objectId, float& time) const;

private:
    std::unordered_map<std::uint32_t, float> lastSync_;
};
