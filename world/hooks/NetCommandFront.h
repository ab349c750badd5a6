#pragma once
// CNetCommandFront: the command hook of a network game, as the world model sees it. Every level,
// environment, side and object of a network game holds it (not owned); in a single-player game it is
// none (null), and every order and command simply runs here.
//
// The multiplayer library derives the game object from this interface. Every order or command to an
// object or side follows one pattern: it runs on this machine when there is no hook or
// IsExecutedLocally(issued locally) answers true, and it is sent (one of the event__ senders) when a hook
// exists and the order was issued locally. Automatic decisions of objects are made only where
// RunsGameLogic holds.
//
// Called on the main thread; received orders reach the world under the multiplayer library's lock.

#include <cstdint>

#include "base/math/Vector3.h"
#include "world/hooks/ObjectArray.h"

class rts_invention_c;
class rts_object_c;
class rts_species_c;

class CNetCommandFront {
public:
    virtual ~CNetCommandFront() = default;

    // True in no session, on the host, and for an order not issued here; false for a client's own order,
    // which the host carries out and sends back.
    virtual bool IsExecutedLocally(bool issuedLocally) = 0;
    // True in no session or on the host.
    virtual bool RunsGameLogic() = 0;

    // Senders of orders (a locally issued order becomes a game command message for the other players).
    virtual void event__Move(const rts_object_array_t& objects, const CVector3& destination) = 0;
    virtual void event__Attack(const rts_object_array_t& attackers, const rts_object_array_t& targets,
                               bool attackOnly) = 0;
    virtual void event__Teleport(const rts_object_array_t& objects, rts_object_c* portal) = 0;
    virtual void event__Harvest(const rts_object_array_t& harvesters, const rts_object_array_t& targets) = 0;
    virtual void event__Dock(rts_object_c* target, rts_object_c* object) = 0;
    virtual void event__Stop(const rts_object_array_t& objects) = 0;

    // Senders of commands to one side or object, in the hook's order after the order senders.
    virtual void event__Research(rts_species_c* side, rts_invention_c* invention) = 0;
    virtual void event__terminateResearch(rts_species_c* side, rts_invention_c* invention) = 0;
    virtual void event__setTactic(rts_object_c* object, int32_t value) = 0;
    virtual void event__destroyObject(rts_object_c* object) = 0;
    virtual void event__sellObject(rts_object_c* object) = 0;
    virtual void event__repairObject(rts_object_c* object) = 0;
    virtual void event__disrepairObject(rts_object_c* object) = 0;
    virtual void event__blast(rts_object_c* object) = 0;
    virtual void event__setRallyPoint(rts_object_c* object, const CVector3& point) = 0;
    virtual void event__unload(rts_object_c* object) = 0;
    // `name`: the name the product takes when it is launched (the prototype's name when empty or null).
    virtual void event__buildObject(rts_object_c* prototype, rts_object_c* object, uint32_t id,
                                    const char* name) = 0;
    virtual void event__cancelBuildObject(rts_object_c* prototype, rts_object_c* object, uint32_t id) = 0;
};

// The run-here and send tests of every order and command.
inline bool hook_executes_here(CNetCommandFront* hook, bool issuedLocally)
{
    return hook == nullptr || hook->IsExecutedLocally(issuedLocally);
}
inline bool hook_sends(CNetCommandFront* hook, bool issuedLocally) { return hook != nullptr && issuedLocally; }
