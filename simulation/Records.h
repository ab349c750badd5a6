#pragma once
// The world's other running records: harvest records, teleport records and shot records. The world
// keeps, starts, stops, splits and withdraws them; the harvest record runs its harvesters' steps, the
// teleport record carries travellers through portals (Teleport.cpp). Main thread only.

#include "simulation/Operation.h"

// A harvest record: `members` are the harvesters, `sources.members` the objects they harvest. Every
// tick each harvester runs its own step over the sources (its behaviour's harvest state machine); a
// harvester whose step has finished goes idle at the end of the tick.
class rts_harvest_operation_c : public rts_operation_c {
public:
    explicit rts_harvest_operation_c(rts_environment_c* environment);
    // A record of the stopped harvesters that takes over the old record's sources (not its target
    // environment).
    rts_harvest_operation_c(R<rts_harvest_operation_c> source, const rts_object_list_t& harvesters);
    // Unless dissolved: finish and clear.
    ~rts_harvest_operation_c() override;

    // A harvester leaves (its source freed); any other object leaves the sources, and the harvesters
    // engaged on it are disengaged. Answers false.
    bool remove_object(R<rts_object_c> object) override;
    // Every harvester disengaged and removed.
    void clear() override;
    // The listed harvesters leave, released and idle. Answers false.
    bool remove_objects(const rts_object_list_t& objects) override;

    // The harvesters start over: mode 3, state 0, not loading; none ready.
    void start(const rts_object_list_t& harvesters, rts_environment_c* target);
    void restart(const rts_object_list_t& harvesters, rts_environment_c* target);
    void finish();
    void stop();
    // The world's set-up before the record enters its harvest list: the targets become the sources and
    // the record's own harvesters start.
    void set_up(const rts_object_list_t& targets, rts_environment_c* record_environment);
    // Nothing left to do: no harvester or nothing to harvest.
    bool is_done() const { return members.IsEmpty() || sources.members.IsEmpty(); }
    bool sources_empty() const { return sources.members.IsEmpty(); }
    void halt() { stop(); }
    // Every harvester of a copy of the list runs its harvest step.
    void advance(float t1, float t2);
    // Every harvester whose harvest state is 5 goes idle.
    void end_step();
    // A source that moves is given up by the first harvester engaged on anything, when that is it.
    void release_moved_sources();

    rts_operation_c sources;
    rts_environment_c* target_environment = nullptr;
};

// A teleport record: `members` are the travellers passing through `portal`, which stands in
// `portal_environment` (the order's environment). Each traveller drives to the portal's docking place
// (teleport state 0), waits until the portal and its partner are free (1), enters (2), and after the
// portal's transfer delay inside its window (3) leaves the environment: the partner portal (the
// portal's link) launches it into the linked environment (while the partner's exit is taken it waits
// inside, kExitWait at most, and is then set down at a free place beside the exit), or without a link
// it is released. Travellers wait for their turn at free places beside the docking place, and enter
// from there. A portal
// serves one traveller at a time, together with its partner. The world steps the record while `gate`
// is set. A traveller inside a running transfer is never cut off: whatever ends the record first hands
// that traveller to a record of its own that completes the transfer.
class rts_teleport_operation_c : public rts_operation_c {
public:
    // How long a traveller due to come out waits inside while its exit stays taken, in seconds.
    static constexpr float kExitWait = 5.0f;

    explicit rts_teleport_operation_c(rts_environment_c* environment);
    // A record for the travellers with the environment, portal environment, portal and gate of another.
    rts_teleport_operation_c(R<rts_teleport_operation_c> source, const rts_object_list_t& travellers);
    // Unless finished: the running transfer is kept, the record closed and cleared.
    ~rts_teleport_operation_c() override;

    // The record's portal or its destination: every traveller is unlinked, the record closed and
    // cleared and the portal dropped. A traveller: removed and unbound from the portal. Answers false.
    bool remove_object(R<rts_object_c> object) override;
    // Every traveller is unbound from the portal.
    void clear() override;
    // Every listed traveller leaves the record; with `release` it is also let go (upright released,
    // idle, no transfer, unbound from the portal).
    virtual void release_members(const rts_object_list_t& objects, bool release);

    // No portal environment, no portal, gate closed.
    void reset();
    // Clears, then starts the travellers toward the portal (partners linked when it has a destination).
    void start(rts_environment_c* portal_environment, R<rts_object_c> portal_object,
               const rts_object_list_t& travellers);
    // One tick: every traveller (of a copy of the list) takes its step.
    void advance(float t);
    // Gate closed, travellers stopped where they come to rest, idle, motion flags released.
    void close();
    // Keeps a running transfer, then closes and clears.
    void stop();
    // Before the listed objects are taken out of this still-running record: a traveller inside a
    // running transfer is taken off the list, so that it stays and completes its transfer.
    void keep_transfer(rts_object_list_t& objects) const;
    // The portal's window holds `t` and its user is one of this record's travellers.
    bool transfer_in_progress(const R<rts_object_c>& portal_object, float t) const;
    bool transfer_in_progress_now() const;
    // The stopped objects that are travellers of this record.
    void hand_back(const rts_object_list_t& stopped, rts_object_list_t& out) const;
    // One traveller's step at tick time t.
    void teleport_step(const R<rts_object_c>& traveller, float t);

    rts_environment_c* portal_environment = nullptr;
    R<rts_object_c> portal;
    bool gate = false;
    bool finished = false; // dropped without clean-up (a duplicate, a selection, the world ending)

private:
    // The running transfer of the portal's user goes on in a record of its own (stop, destructor).
    void hand_over_transfer();
    // A traveller waiting for its turn (approaching or queued) whose place is where the traveller the
    // portal serves is bound (the docking place): it is sent to a free place beside it instead.
    void keep_off_dock(rts_object_c& o) const;
    float world_time() const;
};

// A shot on its way to a target.
class rts_shot_record_c {
public:
    rts_shot_record_c(R<rts_object_c> shot, R<rts_object_c> target);
    const R<rts_object_c>& get_target() const { return target_; }
    const R<rts_object_c>& get_shot() const { return shot_; }
    void clear_target() { target_ = R<rts_object_c>(); }
    // A shot that is not destroyed heads for its target's position.
    void update();
    // Its two handles, written or read by the same list (WorldExact.cpp).
    template <class Record, class Io> static void exchange_exact(Record& record, Io& io);

private:
    R<rts_object_c> shot_;
    R<rts_object_c> target_;
};
