#pragma once
// The world's other running records: harvest records, teleport records and shot records. The world
// keeps, starts, stops, splits and withdraws them; their steps proper (harvesting, passing a portal, a
// shot following its target) come with the economy and the guns, and until then do nothing here beyond
// the bookkeeping the world relies on. Main thread only.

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

// A teleport record: `members` are the objects passing through `portal`.
class rts_teleport_operation_c : public rts_operation_c {
public:
    explicit rts_teleport_operation_c(rts_environment_c* environment);
    rts_teleport_operation_c(R<rts_teleport_operation_c> source, const rts_object_list_t& objects);
    ~rts_teleport_operation_c() override;

    bool remove_object(R<rts_object_c> object) override;
    void set_up(R<rts_object_c> portal_object);
    void halt();
    void advance(float time);
    // The stopped objects that the record hands back (those not yet passing).
    void hand_back(const rts_object_list_t& stopped, rts_object_list_t& out) const;
    void remove_objects_flagged(const rts_object_list_t& objects, bool flag);
    // A transfer through the portal runs at the time.
    bool is_transfer_running(float time) const;

    R<rts_object_c> portal;
    bool active = false;
    bool finished = false;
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

private:
    R<rts_object_c> shot_;
    R<rts_object_c> target_;
};
