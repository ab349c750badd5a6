// The simulation world's running operations word for word, for a savegame: the reserved destinations
// (in list order, so that the groups' and objects' reservations are named by their place), the lone
// movers, the docking objects, the groups with every field and their members' binding, the harvest and
// teleport records, the attachments, the homing shots with their targets, and which objects hold which
// reservation.

#include <vector>

#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ExactState.h"
#include "world/objects/Object.h"

namespace {

void write_list(rts_exact_writer_c& out, const rts_object_list_t& list)
{
    out.u(static_cast<uint32_t>(list.GetCount()));
    for (const rts_object_node_t* n = list.GetHeadNode(); n != list.GetSentinel(); n = n->next)
        out.ref(n->element.Get());
}

// Objects the reader does not find are left out.
void read_list(rts_exact_reader_c& in, rts_object_list_t& list)
{
    list.RemoveAllElements();
    const uint32_t count = in.u();
    for (uint32_t i = 0; i < count && in.good(); ++i)
        if (rts_object_c* o = in.ref())
            list.AddElement(R<rts_object_c>(o));
}

// The place of a reservation node in the goal list; -1 for none.
int32_t goal_index(const rts_goal_list_t& goals, const void* node)
{
    int32_t i = 0;
    for (const auto* n = goals.GetHeadNode(); n != goals.GetSentinel(); n = n->next, ++i)
        if (n == node)
            return i;
    return -1;
}

rts_environment_c* environment_of_id(const rts_environment_c* here, uint32_t id)
{
    if (id == 0 || here == nullptr || here->get_level() == nullptr)
        return nullptr;
    for (const auto& e : here->get_level()->environments())
        if (e->get_id() == id)
            return e.get();
    return nullptr;
}

} // namespace

void rts_simulation_world_c::write_exact(rts_exact_writer_c& out) const
{
    out.d(time_);
    out.u(static_cast<uint32_t>(goals_.GetCount()));
    for (const auto* n = goals_.GetHeadNode(); n != goals_.GetSentinel(); n = n->next) {
        out.v(n->element->position);
        out.f(n->element->radius);
    }
    write_list(out, objects_);
    write_list(out, docking_);
    out.u(static_cast<uint32_t>(groups_.GetCount()));
    for (const auto* n = groups_.GetHeadNode(); n != groups_.GetSentinel(); n = n->next) {
        const rts_group_c& g = *n->element;
        out.s(g.formation.c_str());
        out.ref(g.leader.Get());
        write_list(out, g.members);
        // Each member's binding: 0 none or another group's, 1 bound here.
        for (const rts_object_node_t* m = g.members.GetHeadNode(); m != g.members.GetSentinel(); m = m->next) {
            const rts_behaviour_c* b = m->element ? m->element->get_behaviour() : nullptr;
            out.u(b != nullptr && b->in_group() && b->get_group() == &g ? 1u : 0u);
        }
        write_list(out, g.targets.members);
        out.b(g.targets.dissolved);
        out.v(g.destination);
        for (bool flag :
             {g.moving, g.started, g.attacking, g.attack_flag, g.step_flag, g.ready_flag, g.style_flag, g.dissolved})
            out.b(flag);
        out.f(g.formation_radius);
        out.i(goal_index(goals_, g.step_word));
        for (float e : g.command_orientation.e)
            out.f(e);
        out.ref(static_cast<const rts_object_c*>(g.gun_word));
        out.f(g.slowest_speed);
        out.i(g.attack_style);
        out.i(g.style_state_0);
        out.i(g.style_state_1);
        out.i(g.style_state_2);
    }
    out.u(static_cast<uint32_t>(harvests_.GetCount()));
    for (const auto* n = harvests_.GetHeadNode(); n != harvests_.GetSentinel(); n = n->next) {
        const rts_harvest_operation_c& h = *n->element;
        write_list(out, h.members);
        write_list(out, h.sources.members);
        out.u(h.target_environment != nullptr ? h.target_environment->get_id() : 0u);
        out.b(h.dissolved);
        out.b(h.sources.dissolved);
    }
    out.u(static_cast<uint32_t>(teleports_.GetCount()));
    for (const auto* n = teleports_.GetHeadNode(); n != teleports_.GetSentinel(); n = n->next) {
        const rts_teleport_operation_c& t = *n->element;
        write_list(out, t.members);
        out.u(t.portal_environment != nullptr ? t.portal_environment->get_id() : 0u);
        out.ref(t.portal.Get());
        out.b(t.gate);
        out.b(t.finished);
        out.b(t.dissolved);
    }
    out.u(static_cast<uint32_t>(attachments_.GetCount()));
    for (const auto* n = attachments_.GetHeadNode(); n != attachments_.GetSentinel(); n = n->next) {
        out.ref(n->element->first.Get());
        out.ref(n->element->second.Get());
    }
    out.u(static_cast<uint32_t>(shots_.GetCount()));
    for (const auto* n = shots_.GetHeadNode(); n != shots_.GetSentinel(); n = n->next) {
        out.ref(n->element->get_shot().Get());
        out.ref(n->element->get_target().Get());
    }
    // The objects' reservations.
    uint32_t holders = 0;
    for (const rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (o->get_behaviour() != nullptr && o->get_behaviour()->get_waypoint() != nullptr)
            ++holders;
    out.u(holders);
    for (const rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (o->get_behaviour() != nullptr && o->get_behaviour()->get_waypoint() != nullptr) {
            out.ref(o);
            out.i(goal_index(goals_, o->get_behaviour()->get_waypoint()));
        }
}

bool rts_simulation_world_c::read_exact(rts_exact_reader_c& in)
{
    // What the load left (nothing, as the level was emptied) goes first.
    groups_.RemoveAllElements();
    harvests_.RemoveAllElements();
    teleports_.RemoveAllElements();
    attachments_.RemoveAllElements();
    shots_.RemoveAllElements();
    objects_.RemoveAllElements();
    docking_.RemoveAllElements();
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (rts_behaviour_c* b = o->get_behaviour()) {
            b->set_waypoint(nullptr);
            b->set_group(false, nullptr);
        }
    clear_goals();

    time_ = static_cast<float>(in.d());
    std::vector<CListNode<rts_goal_c>*> goals;
    const uint32_t goal_count = in.u();
    for (uint32_t i = 0; i < goal_count && in.good(); ++i) {
        const CVector3 position = in.v();
        const float radius = in.f();
        goals.push_back(add_goal(position, radius));
    }
    auto goal_at = [&](int32_t index) -> CListNode<rts_goal_c>* {
        return index >= 0 && static_cast<std::size_t>(index) < goals.size() ? goals[static_cast<std::size_t>(index)]
                                                                            : nullptr;
    };
    read_list(in, objects_);
    read_list(in, docking_);
    const uint32_t group_count = in.u();
    for (uint32_t i = 0; i < group_count && in.good(); ++i) {
        R<rts_group_c> g = R<rts_group_c>::Own(new rts_group_c(environment_));
        g->formation = in.s().c_str();
        if (rts_object_c* leader = in.ref())
            g->leader = R<rts_object_c>(leader);
        const uint32_t count = in.u();
        std::vector<rts_object_c*> members;
        for (uint32_t k = 0; k < count && in.good(); ++k)
            members.push_back(in.ref());
        for (rts_object_c* m : members) {
            const bool bound = in.u() != 0;
            if (m == nullptr)
                continue;
            g->members.AddElement(R<rts_object_c>(m));
            if (bound && m->get_behaviour() != nullptr)
                m->get_behaviour()->set_group(true, g.Get());
        }
        read_list(in, g->targets.members);
        g->targets.environment = environment_;
        g->targets.dissolved = in.b();
        g->destination = in.v();
        for (bool* flag : {&g->moving, &g->started, &g->attacking, &g->attack_flag, &g->step_flag, &g->ready_flag,
                           &g->style_flag, &g->dissolved})
            *flag = in.b();
        g->formation_radius = in.f();
        g->step_word = goal_at(in.i());
        for (float& e : g->command_orientation.e)
            e = in.f();
        g->gun_word = in.ref();
        g->slowest_speed = in.f();
        g->attack_style = in.i();
        g->style_state_0 = in.i();
        g->style_state_1 = in.i();
        g->style_state_2 = in.i();
        groups_.AddElement(g);
    }
    const uint32_t harvest_count = in.u();
    for (uint32_t i = 0; i < harvest_count && in.good(); ++i) {
        R<rts_harvest_operation_c> h = R<rts_harvest_operation_c>::Own(new rts_harvest_operation_c(environment_));
        read_list(in, h->members);
        read_list(in, h->sources.members);
        h->target_environment = environment_of_id(environment_, in.u());
        h->dissolved = in.b();
        h->sources.dissolved = in.b();
        harvests_.AddElement(h);
    }
    const uint32_t teleport_count = in.u();
    for (uint32_t i = 0; i < teleport_count && in.good(); ++i) {
        R<rts_teleport_operation_c> t = R<rts_teleport_operation_c>::Own(new rts_teleport_operation_c(environment_));
        read_list(in, t->members);
        t->portal_environment = environment_of_id(environment_, in.u());
        if (rts_object_c* portal = in.ref())
            t->portal = R<rts_object_c>(portal);
        t->gate = in.b();
        t->finished = in.b();
        t->dissolved = in.b();
        teleports_.AddElement(t);
    }
    const uint32_t attachment_count = in.u();
    for (uint32_t i = 0; i < attachment_count && in.good(); ++i) {
        rts_object_c* first = in.ref();
        rts_object_c* second = in.ref();
        if (first == nullptr || second == nullptr)
            continue;
        R<rts_object_pair_c> pair = R<rts_object_pair_c>::Own(new rts_object_pair_c);
        pair->first = R<rts_object_c>(first);
        pair->second = R<rts_object_c>(second);
        attachments_.AddElement(pair);
    }
    const uint32_t shot_count = in.u();
    for (uint32_t i = 0; i < shot_count && in.good(); ++i) {
        rts_object_c* shot = in.ref();
        rts_object_c* target = in.ref();
        if (shot != nullptr)
            shots_.AddElement(R<rts_shot_record_c>::Own(new rts_shot_record_c(
                R<rts_object_c>(shot), target != nullptr ? R<rts_object_c>(target) : R<rts_object_c>())));
    }
    const uint32_t holders = in.u();
    for (uint32_t i = 0; i < holders && in.good(); ++i) {
        rts_object_c* o = in.ref();
        CListNode<rts_goal_c>* node = goal_at(in.i());
        if (o != nullptr && o->get_behaviour() != nullptr)
            o->get_behaviour()->set_waypoint(node);
    }
    mark_all_recorded(); // removal walks the records only for marked objects
    return in.good() && in.done();
}
