// The world simulation of one environment: its making and ending, the environment's interface (arrays
// of objects turned into handle lists for the order entry points, WorldOrders.cpp), the world step with
// its five phases in their order, and what the world tells of its groups. The order entry points, each
// record kind and each phase have files of their own (World*.cpp).

#include "simulation/World.h"

#include "simulation/WorldWalks.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"

using simulation::for_each_node;

namespace {

rts_object_list_t from_array(const rts_object_array_t& objects)
{
    rts_object_list_t list;
    for (rts_object_c* o : objects)
        if (o != nullptr)
            list.AddElement(R<rts_object_c>(o));
    return list;
}

} // namespace

rts_simulation_world_c* rts_simulation_world_of(rts_environment_c* environment)
{
    return environment != nullptr ? dynamic_cast<rts_simulation_world_c*>(environment->get_world()) : nullptr;
}

rts_simulation_world_c* rts_operation_c::get_world() const { return rts_simulation_world_of(environment); }
namespace simulation {

void register_world_maker()
{
    world_simulation::register_world_maker(
        [](rts_environment_c* environment) -> rts_world_c* { return new rts_simulation_world_c(environment); });
    // A homing shot is kept on its target by the world of its environment.
    rts_register_homing_shot([](rts_environment_c* environment, rts_object_c* shot, rts_object_c* target) {
        rts_simulation_world_c* world = rts_simulation_world_of(environment);
        if (world == nullptr)
            return;
        rts_shot_list_t records;
        records.AddElement(
            R<rts_shot_record_c>::Own(new rts_shot_record_c(R<rts_object_c>(shot), R<rts_object_c>(target))));
        world->add_shot_records(records);
    });
}

} // namespace simulation

rts_simulation_world_c::rts_simulation_world_c(rts_environment_c* environment) : environment_(environment) {}

rts_simulation_world_c::~rts_simulation_world_c()
{
    // The groups and records first: their destructors read the objects, which outlive the world. The
    // harvest records go without steering their harvesters through this dying world.
    groups_.RemoveAllElements();
    for (harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next)
        node->element->dissolved = true;
    harvests_.RemoveAllElements();
    // Records dropped with the world hand nothing over to it.
    for_each_node(teleports_, [](teleport_node_t* node) { node->element->finished = true; });
    teleports_.RemoveAllElements();
    docking_.RemoveAllElements();
    objects_.RemoveAllElements();
    attachments_.RemoveAllElements();
    shots_.RemoveAllElements();
    clear_goals();
}

// ---- the environment's interface

void rts_simulation_world_c::move_group(const rts_object_array_t& objects, const CVector3& destination,
                                        rts_environment_c* environment, int flag, bool move_only)
{
    move_group(from_array(objects), destination, environment, flag, move_only);
}

void rts_simulation_world_c::dock_object(rts_object_c* object, rts_object_c* target, rts_environment_c* environment)
{
    if (object != nullptr && target != nullptr)
        dock_object(R<rts_object_c>(object), R<rts_object_c>(target), environment);
}

void rts_simulation_world_c::attack_group_to_group(const rts_object_array_t& attackers,
                                                   const rts_object_array_t& targets, rts_environment_c* environment,
                                                   bool attack_only)
{
    if (!attackers.empty())
        attack_group_to_group(from_array(attackers), from_array(targets), environment, attack_only);
}

void rts_simulation_world_c::harvest(const rts_object_array_t& harvesters, const rts_object_array_t& targets,
                                     rts_environment_c* environment)
{
    harvest(from_array(harvesters), from_array(targets), environment);
}

void rts_simulation_world_c::teleport_objects(const rts_object_array_t& objects, rts_object_c* portal,
                                              rts_environment_c* environment)
{
    if (portal != nullptr)
        teleport_objects(from_array(objects), R<rts_object_c>(portal), environment);
}

void rts_simulation_world_c::stop_command(const rts_object_array_t& objects, rts_environment_c* environment)
{
    stop_command(from_array(objects), environment);
}

void rts_simulation_world_c::remove_object(rts_object_c* object)
{
    if (object != nullptr)
        remove_object(R<rts_object_c>(object), environment_);
}

void rts_simulation_world_c::update(rts_environment_c* environment, float time, float dt)
{
    time_ = time;
    update_docking(environment);
    update_teleports(time);
    update_harvesting(time, dt);
    update_groups(environment, time, dt);
    move_groups(time, environment);
}

void rts_simulation_world_c::list_groups(std::vector<rts_world_group_t>& out) const
{
    out.clear();
    for (const group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        const rts_group_c& g = *node->element;
        rts_world_group_t& entry = out.emplace_back();
        entry.formation = g.formation.c_str();
        entry.leader = g.leader.Get();
        entry.destination = g.destination;
        entry.moving = g.moving;
        entry.attacking = g.attacking;
        entry.attack_only = g.attack_flag;
        for (const rts_object_node_t* t = g.targets.members.GetHeadNode(); t != g.targets.members.GetSentinel();
             t = t->next)
            entry.targets.push_back(t->element.Get());
        for (const rts_object_node_t* m = g.members.GetHeadNode(); m != g.members.GetSentinel(); m = m->next)
            entry.members.push_back(m->element.Get());
    }
}

float rts_simulation_world_c::get_group_spacing(const rts_object_c* object) const
{
    if (object == nullptr || object->get_behaviour() == nullptr)
        return 0.0f;
    const rts_behaviour_c& b = *object->get_behaviour();
    const rts_group_c* g = b.in_group() ? b.get_group() : nullptr;
    if (g == nullptr || !g->leader)
        return 0.0f;
    return g->get_formation_radius() - g->leader->radius;
}

namespace {

// The attacking group of the object, or null.
const rts_group_c* attack_of(const rts_object_c* object)
{
    const rts_behaviour_c* b = object != nullptr ? object->get_behaviour() : nullptr;
    const rts_group_c* g = b != nullptr && b->in_group() ? b->get_group() : nullptr;
    return g != nullptr && g->attacking ? g : nullptr;
}

// Calls `f` with every target of the object's attack in target order: its own targets when it attacks
// them, else its group's.
template <class F> void for_attack_targets(const rts_object_c& object, const rts_group_c& g, F&& f)
{
    const rts_behaviour_c& b = *object.get_behaviour();
    if (b.attacks_own_targets()) {
        for (const R<rts_object_c>& t : b.own_targets())
            if (t)
                f(t.Get());
        return;
    }
    for (const rts_object_node_t* t = g.targets.members.GetHeadNode(); t != g.targets.members.GetSentinel();
         t = t->next)
        f(t->element.Get());
}

} // namespace

bool rts_simulation_world_c::defends_out_of_reach(const rts_object_c* object) const
{
    const rts_group_c* g = attack_of(object);
    if (g == nullptr)
        return false;
    // A unit that can move stands only in the attack of its own guard search without the attack flag;
    // every other attack moves its group toward its targets (the player's, the scripts', the
    // opponent's). An object that cannot move stands in every attack, whatever the flag and the group.
    if (!object->cannot_move() && (g->attack_flag || g->members.GetCount() != 1 || g->leader.Get() != object))
        return false;
    bool beyond = true;
    for_attack_targets(*object, *g, [&](const rts_object_c* t) { beyond = beyond && !object->within_guns(*t); });
    return beyond;
}

void rts_simulation_world_c::append_attack_targets(const rts_object_c* object, rts_object_array_t& out) const
{
    if (const rts_group_c* g = attack_of(object))
        for_attack_targets(*object, *g, [&](rts_object_c* t) { out.push_back(t); });
}

void rts_simulation_world_c::set_group_leader(rts_object_c* object)
{
    if (object == nullptr)
        return;
    const rts_behaviour_c& behaviour = *object->get_behaviour();
    if (behaviour.in_group() && behaviour.get_group() != nullptr)
        behaviour.get_group()->set_leader(R<rts_object_c>(object));
}
