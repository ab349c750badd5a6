#pragma once
// rts_world_c: the world simulation state of one environment, as the environment calls it: the six
// order entry points, the removal of an object and the world step of every tick. The environment owns
// it. The simulation library derives the real state from this interface and registers its maker with
// world_simulation::register_world_maker (one call at start-up); without a registration an environment
// gets an idle world that carries out no order.
//
// Object arrays never own their objects. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/math/Matrix3.h"
#include "base/math/Vector3.h"
#include "world/hooks/ObjectArray.h"

class rts_environment_c;

// One running formation group as the world reports it: its formation name, its leader (null while it
// has none) and every member in member order, the leader included.
struct rts_world_group_t {
    std::string formation;
    rts_object_c* leader = nullptr;
    rts_object_array_t members;
    // Where the group is going and whether it moves or attacks (a savegame restores the move).
    CVector3 destination{};
    bool moving = false;
    bool attacking = false;
    // An attacking group's targets in target order, and whether it attacks only (no move).
    rts_object_array_t targets;
    bool attack_only = false;
};

class rts_exact_reader_c;
class rts_exact_writer_c;

class rts_world_c {
public:
    virtual ~rts_world_c() = default;

    // The move order: `flag` is passed as 0 by the environment, `move_only` is the order's option.
    virtual void move_group(const rts_object_array_t& objects, const CVector3& destination,
                            rts_environment_c* environment, int flag, bool move_only) = 0;
    // One docking object per call.
    virtual void dock_object(rts_object_c* object, rts_object_c* target, rts_environment_c* environment) = 0;
    virtual void attack_group_to_group(const rts_object_array_t& attackers, const rts_object_array_t& targets,
                                       rts_environment_c* environment, bool attack_only) = 0;
    virtual void harvest(const rts_object_array_t& harvesters, const rts_object_array_t& targets,
                         rts_environment_c* environment) = 0;
    virtual void teleport_objects(const rts_object_array_t& objects, rts_object_c* portal,
                                  rts_environment_c* environment) = 0;
    virtual void stop_command(const rts_object_array_t& objects, rts_environment_c* environment) = 0;
    // Takes the object out of every group, record and list of the world.
    virtual void remove_object(rts_object_c* object) = 0;
    // The world step (tick time, 0.05 s).
    virtual void update(rts_environment_c* environment, float time, float dt) = 0;

    // Gives the object a steering goal near the point (exactly there with `exact`) and answers the point
    // the world reserved for it; the idle world answers the point itself.
    virtual CVector3 command_object(rts_object_c* /*object*/, const CVector3& point, const CMatrix3& /*orientation*/,
                                    bool /*exact*/)
    {
        return point;
    }
    // Whether a goal of radius `radius` at the point would lie within the margin the world keeps between
    // the goals it reserved (so that a move there would be sent elsewhere); the idle world reserves none.
    virtual bool is_goal_taken(const CVector3& /*point*/, float /*radius*/) const { return false; }
    // The margin kept between two reserved goals (0 in the idle world).
    virtual float get_goal_margin() const { return 0.0f; }
    // What the object's formation group adds to its steering's spacing distance: the group's formation
    // radius less its leader's radius; 0 outside a group with a leader (and in the idle world).
    virtual float get_group_spacing(const rts_object_c* /*object*/) const { return 0.0f; }
    // Whether the object stands in an attack that does not move it and every target of it lies beyond
    // the object's guns: the attack of its own guard search without the attack flag (it only turns to
    // its targets), or any attack of an object that cannot move; false in the idle world.
    virtual bool defends_out_of_reach(const rts_object_c* /*object*/) const { return false; }
    // Appends the targets of the object's attack (its own targets when it attacks them, else its
    // group's) in target order; nothing outside an attack and in the idle world.
    virtual void append_attack_targets(const rts_object_c* /*object*/, rts_object_array_t& /*out*/) const {}

    // The running formation groups in the world's group order (a savegame writes them and restores
    // them through move_group and set_group_leader). A world without groups answers none.
    virtual void list_groups(std::vector<rts_world_group_t>& out) const { out.clear(); }
    // Makes the object the leader of the group it belongs to; nothing when it belongs to none.
    virtual void set_group_leader(rts_object_c* /*object*/) {}
    // The running operations word for word, for a savegame (ExactState.h): reserved destinations, lone
    // movers, docking objects, groups, harvest and teleport records and the objects' reserved
    // destinations. read_exact replaces them all (the level's objects are in place) when every word
    // fits; false, with the world and its units left as they were, when the words do not fit (cut short,
    // one that does not read where it stands or is left over, a goal held twice, an object of another
    // environment or aboard a carrier named). fits_exact reads them on trial, making and binding nothing:
    // `foreign` tells the id of an object that may not be named here. A world that runs nothing writes
    // nothing and reads nothing.
    virtual bool has_exact_state() const { return false; }
    virtual void write_exact(rts_exact_writer_c& /*out*/) const {}
    virtual bool read_exact(rts_exact_reader_c& /*in*/) { return true; }
    virtual bool fits_exact(rts_exact_reader_c& /*in*/, const std::function<bool(uint32_t)>& /*foreign*/) const
    {
        return true;
    }
};

// A world that carries out nothing: the environments' world until the simulation registers its maker.
class rts_idle_world_c : public rts_world_c {
public:
    void move_group(const rts_object_array_t&, const CVector3&, rts_environment_c*, int, bool) override {}
    void dock_object(rts_object_c*, rts_object_c*, rts_environment_c*) override {}
    void attack_group_to_group(const rts_object_array_t&, const rts_object_array_t&, rts_environment_c*, bool) override
    {}
    void harvest(const rts_object_array_t&, const rts_object_array_t&, rts_environment_c*) override {}
    void teleport_objects(const rts_object_array_t&, rts_object_c*, rts_environment_c*) override {}
    void stop_command(const rts_object_array_t&, rts_environment_c*) override {}
    void remove_object(rts_object_c*) override {}
    void update(rts_environment_c*, float, float) override {}
};

using world_maker_fn = rts_world_c* (*)(rts_environment_c* environment);

namespace world_simulation {

// A null maker goes back to the idle world; a second registration replaces the first.
void register_world_maker(world_maker_fn maker);
rts_world_c* make_world(rts_environment_c* environment);

} // namespace world_simulation
