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
    virtual void event__buildObject(rts_object_c* prototype, rts_object_c* object, uint32_t id, const char* name) = 0;
    virtual void event__cancelBuildObject(rts_object_c* prototype, rts_object_c* object, uint32_t id) = 0;
};

// The run-here and send tests of every order and command.
inline bool hook_executes_here(CNetCommandFront* hook, bool issuedLocally)
{
    return hook == nullptr || hook->IsExecutedLocally(issuedLocally);
}
inline bool hook_sends(CNetCommandFront* hook, bool issuedLocally) { return hook != nullptr && issuedLocally; }

// Where one order or command goes: both tests above are asked once, when it is given. carry_out runs what
// is done on this machine, then hands the hook to what is sent; an order carried out object by object (a
// dock) runs and sends each object in turn through the one route.
struct hook_route_t {
    hook_route_t(CNetCommandFront* hook, bool issuedLocally)
        : hook(hook), runsHere(hook_executes_here(hook, issuedLocally)), sends(hook_sends(hook, issuedLocally))
    {}

    template <typename RunHere, typename Send> void carry_out(RunHere&& runHere, Send&& send) const
    {
        if (runsHere)
            runHere();
        if (sends)
            send(*hook);
    }

    CNetCommandFront* hook;
    bool runsHere;
    bool sends;
};

// The execute and send sequence of one order or command: `runHere()` when it runs on this machine, then
// `send(hook)` (one of the event__ senders) when it is sent.
template <typename RunHere, typename Send>
void hook_carry_out(CNetCommandFront* hook, bool issuedLocally, RunHere&& runHere, Send&& send)
{
    hook_route_t(hook, issuedLocally).carry_out(runHere, send);
}
