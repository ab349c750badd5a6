// The simulation world's running operations word for word, for a savegame: the reserved destinations
// (in list order, so that the groups' and objects' reservations are named by their place), the lone
// movers, the docking objects, the groups with every field and their members' binding, the harvest and
// teleport records, the attachments, the homing shots with their targets, and which objects hold which
// reservation.
//
// One list of fields (exchange_exact) serves both ways: a writer (world_exact_out) and a reader
// (world_exact_in) take each kind of field by the same name, the writer's form and the reader's side by
// side below. The reader leaves out the objects it does not find, and makes each record before it reads
// the record's fields.
//
// A line is read whole or not at all. fits_exact reads it on trial into a world of its own that binds no
// unit: every word must fit (none missing, none left over, each goal held by one group or unit, no object
// of another environment or aboard a carrier named: no world but its own would ever take it out of a
// record, nor release a goal it holds; no harvest or teleport record of an environment but the world's
// own). The savegame's first pass leaves a line that does not fit out of
// the load (the load then goes as for a text without it), and read_exact reads it on trial again before
// it replaces anything.

#include <functional>
#include <unordered_set>
#include <vector>

#include "simulation/World.h"
#include "simulation/WorldWalks.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/objects/ExactState.h"
#include "world/objects/Object.h"

using simulation::for_each_node;

namespace {

// The place of a reservation node in the goal list; -1 for none.
int32_t goal_index(const rts_goal_list_t& goals, const void* node)
{
    int32_t i = 0;
    for (const auto* n = goals.GetHeadNode(); n != goals.GetSentinel(); n = n->next, ++i)
        if (n == node)
            return i;
    return -1;
}

class world_exact_out {
public:
    world_exact_out(rts_exact_writer_c& out, const rts_goal_list_t& goals) : out_(out), goals_(goals) {}

    void word(float value) { out_.f(value); }
    void word(bool value) { out_.b(value); }
    void word(int32_t value) { out_.i(value); }
    void word(const CVector3& value) { out_.v(value); }
    // A float kept as a double word.
    void wide(float value) { out_.d(value); }
    void name(const CCountedString& value) { out_.s(value.c_str()); }
    void object(const rts_object_c* object) { out_.ref(object); }
    void object(const R<rts_object_c>& handle) { out_.ref(handle.Get()); }
    // A count and the objects.
    void objects(const rts_object_list_t& list)
    {
        out_.u(static_cast<uint32_t>(list.GetCount()));
        for (const rts_object_node_t* n = list.GetHeadNode(); n != list.GetSentinel(); n = n->next)
            out_.ref(n->element.Get());
    }
    void environment(const rts_environment_c* environment)
    {
        out_.u(environment != nullptr ? environment->get_id() : 0u);
    }
    // A reservation by its place in the goal list.
    void goal(const CListNode<rts_goal_c>* node) { out_.i(goal_index(goals_, node)); }
    // A count and each record's fields.
    template <class T, class Fields> void records(const CList<R<T>>& list, Fields&& fields)
    {
        out_.u(static_cast<uint32_t>(list.GetCount()));
        for (const CListNode<T>* n = list.GetHeadNode(); n != list.GetSentinel(); n = n->next)
            fields(static_cast<const T&>(*n->element));
    }
    // The group's members and then each one's binding: 0 none or another group's, 1 bound here.
    void members(const rts_group_c& group)
    {
        objects(group.members);
        for (const rts_object_node_t* m = group.members.GetHeadNode(); m != group.members.GetSentinel(); m = m->next) {
            const rts_behaviour_c* b = m->element ? m->element->get_behaviour() : nullptr;
            out_.u(b != nullptr && b->in_group() && b->get_group() == &group ? 1u : 0u);
        }
    }
    // A count and each object of the environment that holds a reservation, with its reservation.
    void waypoints(const rts_environment_c* environment)
    {
        uint32_t holders = 0;
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->get_behaviour() != nullptr && o->get_behaviour()->get_waypoint() != nullptr)
                ++holders;
        out_.u(holders);
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->get_behaviour() != nullptr && o->get_behaviour()->get_waypoint() != nullptr) {
                out_.ref(o);
                out_.i(goal_index(goals_, o->get_behaviour()->get_waypoint()));
            }
    }

private:
    rts_exact_writer_c& out_;
    const rts_goal_list_t& goals_;
};

class world_exact_in {
public:
    // `binds`: the units are bound to the groups and goals read (false: only checked). `foreign` tells
    // the id of an object that may not be named here.
    world_exact_in(rts_exact_reader_c& in, rts_environment_c* environment, bool binds,
                   const std::function<bool(uint32_t)>& foreign)
        : in_(in), environment_(environment), binds_(binds), foreign_(foreign)
    {}

    void word(float& value) { value = in_.f(); }
    void word(bool& value) { value = in_.b(); }
    void word(int32_t& value) { value = in_.i(); }
    void word(CVector3& value) { value = in_.v(); }
    void wide(float& value) { value = static_cast<float>(in_.d()); }
    void name(CCountedString& value) { value = in_.s().c_str(); }
    void object(rts_object_c*& object) { object = find(in_.u()); }
    void object(R<rts_object_c>& handle)
    {
        rts_object_c* object = find(in_.u());
        handle = object != nullptr ? R<rts_object_c>(object) : R<rts_object_c>();
    }
    void objects(rts_object_list_t& list)
    {
        list.RemoveAllElements();
        const uint32_t count = in_.u();
        for (uint32_t i = 0; i < count && in_.good(); ++i)
            if (rts_object_c* o = find(in_.u()))
                list.AddElement(R<rts_object_c>(o));
    }
    // A harvest's or a teleport's environment: the world's own, the only one whose lists its records
    // walk (a record of any other, or of none, would take its objects out of a list that does not hold
    // them). Any other id does not fit.
    void environment(rts_environment_c*& environment)
    {
        environment = environment_;
        if (environment_ == nullptr || in_.u() != environment_->get_id())
            in_.fail();
    }
    // A goal by its place, -1 for none; a place beyond the goals read, or a goal that a group or a unit
    // already holds, does not fit (two holders would each release it).
    void goal(CListNode<rts_goal_c>*& node)
    {
        node = nullptr;
        const int32_t index = in_.i();
        if (index == -1 || !in_.good())
            return;
        const auto at = static_cast<std::size_t>(index);
        if (index < -1 || at >= goals_.size() || held_[at]) {
            in_.fail();
            return;
        }
        held_[at] = true;
        node = goals_[at];
    }
    template <class T, class Fields> void records(CList<R<T>>& list, Fields&& fields)
    {
        const uint32_t count = in_.u();
        for (uint32_t i = 0; i < count && in_.good(); ++i) {
            R<T> record = make(static_cast<T*>(nullptr));
            fields(*record);
            if (keeps(*record))
                added(list.AddElement(record));
        }
    }
    void members(rts_group_c& group)
    {
        const uint32_t count = in_.u();
        std::vector<uint32_t> members;
        for (uint32_t k = 0; k < count && in_.good(); ++k)
            members.push_back(in_.u());
        for (const uint32_t id : members) {
            const bool bound = in_.u() != 0;
            rts_object_c* m = find(id);
            if (m == nullptr)
                continue;
            group.members.AddElement(R<rts_object_c>(m));
            if (bound && binds_ && m->get_behaviour() != nullptr)
                m->get_behaviour()->set_group(true, &group);
        }
    }
    void waypoints(rts_environment_c*)
    {
        const uint32_t holders = in_.u();
        for (uint32_t i = 0; i < holders && in_.good(); ++i) {
            rts_object_c* o = find(in_.u());
            CListNode<rts_goal_c>* node = nullptr;
            goal(node);
            if (binds_ && o != nullptr && o->get_behaviour() != nullptr)
                o->get_behaviour()->set_waypoint(node);
        }
    }

private:
    // The empty record of each kind, made before its fields are read.
    R<rts_goal_c> make(rts_goal_c*) { return R<rts_goal_c>::Own(new rts_goal_c{}); }
    R<rts_group_c> make(rts_group_c*)
    {
        R<rts_group_c> group = R<rts_group_c>::Own(new rts_group_c(environment_));
        group->targets.environment = environment_;
        return group;
    }
    R<rts_harvest_operation_c> make(rts_harvest_operation_c*)
    {
        return R<rts_harvest_operation_c>::Own(new rts_harvest_operation_c(environment_));
    }
    R<rts_teleport_operation_c> make(rts_teleport_operation_c*)
    {
        return R<rts_teleport_operation_c>::Own(new rts_teleport_operation_c(environment_));
    }
    R<rts_object_pair_c> make(rts_object_pair_c*) { return R<rts_object_pair_c>::Own(new rts_object_pair_c); }
    R<rts_shot_record_c> make(rts_shot_record_c*)
    {
        return R<rts_shot_record_c>::Own(new rts_shot_record_c(R<rts_object_c>(), R<rts_object_c>()));
    }
    // Whether a record read goes into its list: an attachment of two objects found, a shot found.
    template <class T> static bool keeps(const T&) { return true; }
    static bool keeps(const rts_object_pair_c& pair) { return pair.first && pair.second; }
    static bool keeps(const rts_shot_record_c& shot) { return static_cast<bool>(shot.get_shot()); }
    // The reservations are named by their place in the goal list.
    template <class T> void added(CListNode<T>*) {}
    void added(CListNode<rts_goal_c>* node)
    {
        goals_.push_back(node);
        held_.push_back(false);
    }
    // The object of an id read (null for 0 or one not found); one that may not be named here makes the
    // words not fit.
    rts_object_c* find(uint32_t id)
    {
        if (foreign_(id))
            in_.fail();
        return in_.object_of(id);
    }

    rts_exact_reader_c& in_;
    rts_environment_c* environment_;
    bool binds_;
    const std::function<bool(uint32_t)>& foreign_;
    std::vector<CListNode<rts_goal_c>*> goals_;
    std::vector<bool> held_; // by place: a group or a unit holds the goal
};

} // namespace

template <class Record, class Io> void rts_shot_record_c::exchange_exact(Record& record, Io& io)
{
    io.object(record.shot_);
    io.object(record.target_);
}

template <class World, class Io> void rts_simulation_world_c::exchange_exact(World& world, Io& io)
{
    io.wide(world.time_);
    io.records(world.goals_, [&](auto& goal) {
        io.word(goal.position);
        io.word(goal.radius);
    });
    io.objects(world.objects_);
    io.objects(world.docking_);
    io.records(world.groups_, [&](auto& g) {
        io.name(g.formation);
        io.object(g.leader);
        io.members(g);
        io.objects(g.targets.members);
        io.word(g.targets.dissolved);
        io.word(g.destination);
        for (auto* flag : {&g.moving, &g.started, &g.attacking, &g.attack_flag, &g.step_flag, &g.ready_flag,
                           &g.style_flag, &g.dissolved})
            io.word(*flag);
        io.word(g.formation_radius);
        io.goal(g.step_word);
        for (auto& e : g.command_orientation.e)
            io.word(e);
        io.object(g.gun_word);
        io.word(g.slowest_speed);
        io.word(g.attack_style);
        io.word(g.style_state_0);
        io.word(g.style_state_1);
        io.word(g.style_state_2);
    });
    io.records(world.harvests_, [&](auto& h) {
        io.objects(h.members);
        io.objects(h.sources.members);
        io.environment(h.target_environment);
        io.word(h.dissolved);
        io.word(h.sources.dissolved);
    });
    io.records(world.teleports_, [&](auto& t) {
        io.objects(t.members);
        io.environment(t.portal_environment);
        io.object(t.portal);
        io.word(t.gate);
        io.word(t.finished);
        io.word(t.dissolved);
    });
    io.records(world.attachments_, [&](auto& pair) {
        io.object(pair.first);
        io.object(pair.second);
    });
    io.records(world.shots_, [&](auto& shot) { rts_shot_record_c::exchange_exact(shot, io); });
    io.waypoints(world.environment_);
}

void rts_simulation_world_c::write_exact(rts_exact_writer_c& out) const
{
    world_exact_out io(out, goals_);
    exchange_exact(*this, io);
}

bool rts_simulation_world_c::fits_exact(rts_exact_reader_c& in, const std::function<bool(uint32_t)>& foreign) const
{
    // The records go without their removal steps: they never ran.
    rts_simulation_world_c scratch(environment_);
    world_exact_in io(in, environment_, false, foreign);
    exchange_exact(scratch, io);
    scratch.drop_unrun_records();
    return in.good() && in.done();
}

bool rts_simulation_world_c::read_exact(rts_exact_reader_c& in)
{
    // An object found that is not in this environment's list (another environment's, or one aboard a
    // carrier) may not be named here.
    std::unordered_set<const rts_object_c*> own;
    for (const rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        own.insert(o);
    const std::function<bool(uint32_t)> foreign = [&](uint32_t id) {
        const rts_object_c* o = in.object_of(id);
        return o != nullptr && own.count(o) == 0;
    };
    if (rts_exact_reader_c trial = in; !fits_exact(trial, foreign))
        return false;
    // What the load left (nothing, as the level was emptied) goes first.
    empty_record_lists();
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (rts_behaviour_c* b = o->get_behaviour()) {
            b->set_waypoint(nullptr);
            b->set_group(false, nullptr);
        }
    clear_goals();

    world_exact_in io(in, environment_, true, foreign);
    exchange_exact(*this, io);
    index_goals();       // the goals read are placed in the grid once their places are known
    mark_all_recorded(); // removal walks the records only for marked objects
    return in.good() && in.done();
}

void rts_simulation_world_c::drop_unrun_records()
{
    for_each_node(groups_, [](group_node_t* node) { node->element->dissolved = true; });
    for_each_node(harvests_, [](harvest_node_t* node) { node->element->dissolved = true; });
    for_each_node(teleports_, [](teleport_node_t* node) { node->element->dissolved = true; });
    empty_record_lists();
    clear_goals();
}

void rts_simulation_world_c::empty_record_lists()
{
    groups_.RemoveAllElements();
    harvests_.RemoveAllElements();
    teleports_.RemoveAllElements();
    attachments_.RemoveAllElements();
    shots_.RemoveAllElements();
    objects_.RemoveAllElements();
    docking_.RemoveAllElements();
}
