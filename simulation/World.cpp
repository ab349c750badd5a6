#include "simulation/World.h"

#include <cmath>
#include <cstring>

#include "base/strings/StrUtil.h"
#include "simulation/Formation.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/volume/SpatialGrid.h"

namespace {

constexpr float kSameSpot = 1.1920928955078125e-07f;
constexpr float kDiagonal = 0.5773503f;

// The directions of the ring search, in the order they are tried.
const CVector3 kRingDirections[rts_simulation_world_c::kGoalDirections] = {
    {0, 0, -1},
    {-1, 0, 0},
    {1, 0, 0},
    {0, 1, 0},
    {0, -1, 0},
    {0, 0, 1},
    {kDiagonal, kDiagonal, -kDiagonal},
    {-kDiagonal, -kDiagonal, kDiagonal},
    {-kDiagonal, kDiagonal, -kDiagonal},
    {kDiagonal, -kDiagonal, kDiagonal},
    {kDiagonal, kDiagonal, kDiagonal},
    {-kDiagonal, -kDiagonal, -kDiagonal},
    {-kDiagonal, kDiagonal, kDiagonal},
    {kDiagonal, -kDiagonal, -kDiagonal},
};

bool formation_named(const CStr& formation, const char* name) { return StrCmpNoCase(formation.c_str(), name) == 0; }
bool shaped(const CStr& f)
{
    return formation_named(f, "Claw") || formation_named(f, "X") || formation_named(f, "Delta") ||
           formation_named(f, "Wall");
}
bool armed(const rts_object_c& o) { return o.get_gun_count() > 0 || o.has_class(OBJECT_KAMIKAZE); }
bool individual_mover(const rts_object_c& o)
{
    return o.formation.IsEmpty() && o.get_gun_count() == 0 && !o.has_class(OBJECT_KAMIKAZE);
}
bool harvester(const rts_object_c& o)
{
    return o.has_class(OBJECT_HARVESTER) && o.formation.IsEmpty() && o.get_gun_count() == 0;
}
bool same_spot(const CVector3& a, const CVector3& b)
{
    return std::fabs(a.x - b.x) < kSameSpot && std::fabs(a.y - b.y) < kSameSpot && std::fabs(a.z - b.z) < kSameSpot;
}

rts_object_list_t from_array(const rts_object_array_t& objects)
{
    rts_object_list_t list;
    for (rts_object_c* o : objects)
        if (o != nullptr)
            list.AddElement(R<rts_object_c>(o));
    return list;
}

template <class T, class F> void for_each_node(CList<R<T>>& list, F&& f)
{
    for (CListNode<T>* node = list.GetHeadNode(); node != list.GetSentinel(); node = node->next)
        f(node);
}

// A copy of a world list, walked while the steps change the list itself. The copies of one element type
// share a stack that grows to the deepest nesting of such walks and is then reused, so that taking one
// allocates nothing; each step gets its own handle, since a nested walk may move the stack. The handles
// are released in list order when the walk ends, as a copied list would release them.
template <class T, class F> void for_each_in_snapshot(const CList<R<T>>& list, F&& f)
{
    static std::vector<R<T>>& stack = *new std::vector<R<T>>; // never destroyed: walks may run at exit
    struct scope_t {
        std::size_t base;
        ~scope_t() { stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end()); }
    } scope{stack.size()};
    for (const CListNode<T>* node = list.GetHeadNode(); node != list.GetSentinel(); node = node->next)
        stack.push_back(node->element);
    const std::size_t end = stack.size();
    for (std::size_t i = scope.base; i < end; ++i) {
        const R<T> element = stack[i];
        f(element);
    }
}

template <class T> void unlink_nodes(CList<R<T>>& list, std::vector<CListNode<T>*>& nodes)
{
    for (CListNode<T>* node : nodes)
        list.RemoveElement(node);
    nodes.clear();
}

rts_group_c* group_of(const rts_object_c& o)
{
    const rts_behaviour_c& b = *o.get_behaviour();
    return b.in_group() ? b.get_group() : nullptr;
}

void store_orientation(rts_behaviour_c& b, const CMatrix3& m)
{
    uint32_t words[9];
    std::memcpy(words, m.e, sizeof words);
    b.set_command_orientation(words);
}

} // namespace

rts_simulation_world_c* rts_simulation_world_of(rts_environment_c* environment)
{
    return environment != nullptr ? dynamic_cast<rts_simulation_world_c*>(environment->get_world()) : nullptr;
}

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

void rts_simulation_world_c::set_group_leader(rts_object_c* object)
{
    if (object == nullptr)
        return;
    const rts_behaviour_c& behaviour = *object->get_behaviour();
    if (behaviour.in_group() && behaviour.get_group() != nullptr)
        behaviour.get_group()->set_leader(R<rts_object_c>(object));
}

// ---- the order entry points

void rts_simulation_world_c::move_group(const rts_object_list_t& ordered, const CVector3& destination,
                                        rts_environment_c* environment, int exact, bool move_only)
{
    mark_recorded(ordered);
    rts_object_list_t objects(ordered);
    complete_sphere_groups(objects);                              // 1.
    rts_group_list_t new_groups;                                  //
    form_groups(objects, new_groups, environment, false);         // 2.
    rts_object_set_t a;                                           //
    collect_group_members(new_groups, a);                         // 3.
    withdraw_all_groups(a);                                       // 4.
    rts_object_list_t handed_back;                                //
    withdraw_all_teleports(a, handed_back);                       // 5.
    withdraw_from_docking(a);                                     // 6.
    drop_handed_back_from_groups(new_groups, handed_back);        // 7.
    start_group_moves(new_groups, destination, exact, move_only); // 8.
    rts_object_list_t movers;
    collect_individual_movers(objects, movers); // 9.
    rts_object_set_t b;
    collect_objects(movers, b);
    withdraw_from_individual_moves(b); // 10.
    withdraw_all_harvesting(b);
    withdraw_all_teleports(b, handed_back);
    withdraw_from_docking(b);
    drop_handed_back_from_objects(movers, handed_back);            // 11.
    start_individual_moves(movers, destination, exact, move_only); // 12.
}

void rts_simulation_world_c::attack_group_to_group(const rts_object_list_t& ordered, const rts_object_list_t& targets,
                                                   rts_environment_c* environment, bool attack_only)
{
    mark_recorded(ordered);
    mark_recorded(targets);
    rts_object_list_t attackers(ordered);
    bool escort_flag = false;
    bool leader_flag = false;
    R<rts_object_c> escort;
    find_lone_sphere_group(attackers, attack_only, escort_flag, leader_flag, escort); // 1.
    complete_sphere_groups(attackers);                                                // 2.
    rts_group_list_t new_groups;
    form_groups(attackers, new_groups, environment, false);         // 3.
    drop_duplicate_attack_groups(new_groups, targets, attack_only); // 4.
    rts_object_set_t a;
    collect_group_members(new_groups, a); // 5.
    withdraw_all_groups(a);               // 6.
    rts_object_list_t handed_back;
    withdraw_all_teleports(a, handed_back);                // 7.
    withdraw_from_docking(a);                              // 8.
    drop_handed_back_from_groups(new_groups, handed_back); // 9.
    // An escort's own attack (not attack-only) is carried out by its whole group under the leader: the
    // group's targets, the leader's steering and every member firing. Handing the targets to the escort
    // alone would leave them where the "Sphere" weapon step never looks, and the group frozen.
    if (escort_flag) {
        escort_flag = false;
        escort = R<rts_object_c>();
    }
    start_group_attacks(new_groups, targets, attack_only, escort_flag, leader_flag, escort); // 10.
}

void rts_simulation_world_c::harvest(const rts_object_list_t& harvesters, const rts_object_list_t& targets,
                                     rts_environment_c* environment)
{
    mark_recorded(harvesters);
    mark_recorded(targets);
    rts_harvest_list_t records;
    build_harvest_record(harvesters, records, environment, false); // 1.
    drop_duplicate_harvest_records(records, targets);              // 2.
    rts_object_set_t a;
    collect_harvester_lists(records, a); // 3.
    withdraw_all_harvesting(a);          // 4.
    withdraw_from_individual_moves(a);
    rts_object_list_t handed_back;
    withdraw_all_teleports(a, handed_back);
    withdraw_from_docking(a);
    drop_handed_back_from_harvest_records(records, handed_back); // 5.
    start_harvest_records(records, targets, environment);        // 6.
}

void rts_simulation_world_c::teleport_objects(const rts_object_list_t& objects, R<rts_object_c> portal,
                                              rts_environment_c* environment)
{
    mark_recorded(objects);
    mark_recorded(portal.Get());
    rts_teleport_list_t records;
    build_teleport_record(objects, records, environment, false);   // 1.
    drop_duplicate_teleport_records(records, portal, environment); // 2.
    rts_object_set_t a;
    collect_teleport_lists(records, a); // 3.
    rts_object_list_t handed_back;
    withdraw_all_teleports(a, handed_back); // 4.
    withdraw_from_individual_moves(a);
    withdraw_all_groups(a);
    withdraw_all_harvesting(a);
    withdraw_from_docking(a);
    start_teleport_records(records, portal); // 5.
}

void rts_simulation_world_c::dock_object(R<rts_object_c> object, R<rts_object_c> target, rts_environment_c*)
{
    mark_recorded(object.Get());
    mark_recorded(target.Get());
    rts_object_list_t d = rts_make_object_list(object); // 1.
    remove_objects_docking_at(d, target.Get());         // 2.
    rts_object_set_t a;
    collect_objects(d, a);
    withdraw_from_docking(a); // 3.
    withdraw_from_individual_moves(a);
    withdraw_all_groups(a);
    withdraw_all_harvesting(a);
    rts_object_list_t handed_back;
    withdraw_all_teleports(a, handed_back);
    drop_handed_back_from_objects(d, handed_back); // 4.
    start_docking(d, target);                      // 5.
}

void rts_simulation_world_c::stop_command(const rts_object_list_t& ordered, rts_environment_c* environment)
{
    rts_object_list_t objects(ordered);
    {
        // 1. Groups (the groups built here only select the objects; they are dropped dissolved).
        complete_sphere_groups(objects);
        rts_group_list_t groups;
        form_groups(objects, groups, environment, true);
        rts_object_set_t set;
        collect_group_members(groups, set);
        stop_groups(set, environment);
    }
    {
        // 2. Objects that move alone.
        rts_object_list_t movers;
        collect_individual_movers(objects, movers);
        rts_object_set_t set;
        collect_objects(movers, set);
        stop_individual_moves(set, environment);
    }
    {
        // 3. Harvesting.
        rts_harvest_list_t records;
        build_harvest_record(objects, records, environment, true);
        rts_object_set_t set;
        collect_harvester_lists(records, set);
        stop_harvesting(set, environment);
    }
    {
        // 4. Teleports.
        rts_teleport_list_t records;
        build_teleport_record(objects, records, environment, true);
        rts_object_set_t set;
        collect_teleport_lists(records, set);
        stop_teleports(set, environment);
    }
    {
        // 5. Docking.
        rts_object_set_t set;
        collect_objects(objects, set);
        stop_docking(set, environment);
    }
}

// ---- forming groups

void rts_simulation_world_c::complete_sphere_groups(rts_object_list_t& objects) const
{
    rts_object_list_t added;
    for (rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        rts_object_c* o = node->element.Get();
        rts_group_c* g = group_of(*o);
        if (g == nullptr || !g->is_sphere() || g->leader.Get() != o || o->has_class(OBJECT_ESCORT))
            continue;
        for (rts_object_node_t* m = g->members.GetHeadNode(); m != g->members.GetSentinel(); m = m->next)
            if (!rts_list_contains(objects, m->element.Get()) && !rts_list_contains(added, m->element.Get()))
                added.AddElement(m->element);
    }
    for (rts_object_node_t* node = added.GetHeadNode(); node != added.GetSentinel(); node = node->next)
        objects.AddElement(node->element);
}

void rts_simulation_world_c::form_groups(const rts_object_list_t& objects, rts_group_list_t& out,
                                         rts_environment_c* environment, bool dissolved) const
{
    struct entry_t {
        R<rts_group_c> group;
        const rts_object_c* prototype;
    };
    static const char* const kShapes[4] = {"Claw", "X", "Delta", "Wall"};
    std::vector<entry_t> tables[4];
    rts_object_list_t leaders;
    rts_object_list_t escorts;
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        rts_object_c* o = node->element.Get();
        if (shaped(o->formation)) {
            int t = 0;
            while (!formation_named(o->formation, kShapes[t]))
                ++t;
            entry_t* found = nullptr;
            for (entry_t& e : tables[t])
                if (e.prototype == o->get_prototype()) {
                    found = &e;
                    break;
                }
            if (found == nullptr) {
                auto* g = new rts_group_c(environment);
                g->formation = kShapes[t];
                g->dissolved = dissolved;
                tables[t].push_back({R<rts_group_c>::Own(g), o->get_prototype()});
                found = &tables[t].back();
            }
            found->group->members.AddElement(node->element);
        } else if (formation_named(o->formation, "Sphere")) {
            (o->has_class(OBJECT_ESCORT) ? escorts : leaders).AddElement(node->element);
        } else if (o->formation.IsEmpty() && armed(*o)) {
            auto* g = new rts_group_c("Single", rts_make_object_list(node->element), environment);
            g->dissolved = dissolved;
            out.AddElement(R<rts_group_c>::Own(g));
        }
    }
    for (auto& table : tables)
        for (entry_t& e : table)
            out.AddElement(e.group);
    form_sphere_groups(leaders, escorts, environment, dissolved, out);
}

void rts_simulation_world_c::form_sphere_groups(const rts_object_list_t& leaders, const rts_object_list_t& escorts,
                                                rts_environment_c* environment, bool dissolved,
                                                rts_group_list_t& out) const
{
    auto make = [&](const R<rts_object_c>& first) {
        auto* g = new rts_group_c("Sphere", rts_make_object_list(first), environment);
        g->dissolved = dissolved;
        R<rts_group_c> handle = R<rts_group_c>::Own(g);
        out.AddElement(handle);
        return handle;
    };
    if (leaders.IsEmpty()) {
        for (const rts_object_node_t* node = escorts.GetHeadNode(); node != escorts.GetSentinel(); node = node->next)
            make(node->element);
        return;
    }
    const int l = leaders.GetCount();
    const int e = escorts.GetCount();
    const int share = static_cast<int>(std::floor(static_cast<double>(e) / static_cast<double>(l)));
    const int remainder = e - share * l;
    rts_object_list_t candidates(escorts);
    rts_group_list_t made;
    for (const rts_object_node_t* node = leaders.GetHeadNode(); node != leaders.GetSentinel(); node = node->next) {
        R<rts_group_c> g = make(node->element);
        made.AddElement(g);
        rts_object_list_t picked;
        pick_escorts(candidates, share, *node->element, picked);
        g->members += picked;
    }
    int i = 0;
    for (CListNode<rts_group_c>* node = made.GetHeadNode(); node != made.GetSentinel() && i < remainder;
         node = node->next, ++i) {
        rts_object_list_t picked;
        pick_escorts(candidates, 1, *node->element->members.GetHeadElement(), picked);
        node->element->members += picked;
    }
}

void rts_simulation_world_c::pick_escorts(rts_object_list_t& candidates, int n, const rts_object_c& leader,
                                          rts_object_list_t& out)
{
    out.RemoveAllElements();
    const float farthest = rts_math_farthest_distance(leader.position, candidates);
    rts_ranked_list_t ranked;
    for (rts_object_node_t* node = candidates.GetHeadNode(); node != candidates.GetSentinel(); node = node->next)
        ranked.AddElement(R<rts_ranked_object_c>::Own(
            new rts_ranked_object_c{node->element, rts_math_attack_score(leader.position, *node->element, farthest)}));
    int taken = 0;
    for (CListNode<rts_ranked_object_c>* node = ranked.GetHeadNode(); node != ranked.GetSentinel() && taken < n;
         node = node->next, ++taken) {
        out.AddElement(node->element->object);
        candidates.RemoveElement(candidates.FindNode(node->element->object.Get()));
    }
}

void rts_simulation_world_c::find_lone_sphere_group(rts_object_list_t& attackers, bool attack_only, bool& escort_flag,
                                                    bool& leader_flag, R<rts_object_c>& escort) const
{
    R<rts_object_c> head = attackers.GetHeadElement();
    rts_group_c* g = group_of(*head);
    escort_flag = false;
    if (attackers.GetCount() == 1 && g != nullptr && !attack_only && g->is_sphere() && g->leader.Get() != head.Get() &&
        g->leader) {
        escort_flag = true;
        attackers.RemoveAllElements();
        attackers.AddElement(g->leader);
        escort = head;
    }
    leader_flag = attackers.GetCount() == 1 && g != nullptr && g->is_sphere() && g->leader.Get() == head.Get();
}

// ---- builders

void rts_simulation_world_c::collect_individual_movers(const rts_object_list_t& objects, rts_object_list_t& out)
{
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        if (individual_mover(*node->element))
            out.AddElement(node->element);
}

void rts_simulation_world_c::build_harvest_record(const rts_object_list_t& objects, rts_harvest_list_t& out,
                                                  rts_environment_c* environment, bool finished) const
{
    auto* record = new rts_harvest_operation_c(environment);
    record->dissolved = finished;
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        if (harvester(*node->element))
            record->members.AddElement(node->element);
    if (record->members.IsEmpty())
        delete record;
    else
        out.AddElement(R<rts_harvest_operation_c>::Own(record));
}

void rts_simulation_world_c::build_teleport_record(const rts_object_list_t& objects, rts_teleport_list_t& out,
                                                   rts_environment_c* environment, bool finished) const
{
    auto* record = new rts_teleport_operation_c(environment);
    record->finished = finished;
    record->members = objects;
    if (record->members.IsEmpty())
        delete record;
    else
        out.AddElement(R<rts_teleport_operation_c>::Own(record));
}

void rts_simulation_world_c::collect_group_members(const rts_group_list_t& groups, rts_object_set_t& set)
{
    for (const group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel(); node = node->next)
        set.AddElement(R<rts_object_list_t>::Own(new rts_object_list_t(node->element->members)));
}

void rts_simulation_world_c::collect_harvester_lists(const rts_harvest_list_t& records, rts_object_set_t& set)
{
    for (const harvest_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next)
        set.AddElement(R<rts_object_list_t>::Own(new rts_object_list_t(node->element->members)));
}

void rts_simulation_world_c::collect_teleport_lists(const rts_teleport_list_t& records, rts_object_set_t& set)
{
    for (const teleport_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next)
        set.AddElement(R<rts_object_list_t>::Own(new rts_object_list_t(node->element->members)));
}

void rts_simulation_world_c::collect_objects(const rts_object_list_t& objects, rts_object_set_t& set)
{
    if (!objects.IsEmpty())
        set.AddElement(R<rts_object_list_t>::Own(new rts_object_list_t(objects)));
}

bool rts_simulation_world_c::in_set(const rts_object_set_t& set, const rts_object_c* object)
{
    for (const CListNode<rts_object_list_t>* node = set.GetHeadNode(); node != set.GetSentinel(); node = node->next)
        if (node->element->FindNode(object) != nullptr)
            return true;
    return false;
}

void rts_simulation_world_c::ordered_members(const rts_object_list_t& members, const rts_object_set_t& set,
                                             rts_object_list_t& out)
{
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        if (in_set(set, node->element.Get()))
            out.AddElement(node->element);
}

// ---- duplicate checks

void rts_simulation_world_c::drop_duplicate_attack_groups(rts_group_list_t& groups, const rts_object_list_t& targets,
                                                          bool attack_only)
{
    for (group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel();) {
        group_node_t* next = node->next;
        rts_group_c& n = *node->element;
        for (const group_node_t* e = groups_.GetHeadNode(); e != groups_.GetSentinel(); e = e->next) {
            const rts_group_c& existing = *e->element;
            if (existing.attacking && existing.attack_flag == attack_only && existing.members == n.members &&
                existing.targets.members == targets) {
                n.dissolved = true;
                groups.RemoveElement(node);
                break;
            }
        }
        node = next;
    }
}

void rts_simulation_world_c::drop_duplicate_harvest_records(rts_harvest_list_t& records,
                                                            const rts_object_list_t& targets)
{
    for (harvest_node_t* node = records.GetHeadNode(); node != records.GetSentinel();) {
        harvest_node_t* next = node->next;
        for (const harvest_node_t* e = harvests_.GetHeadNode(); e != harvests_.GetSentinel(); e = e->next)
            if (e->element->members == node->element->members && e->element->sources.members == targets) {
                node->element->dissolved = true;
                records.RemoveElement(node);
                break;
            }
        node = next;
    }
}

namespace {

// The two lists hold the same objects, in any order (neither holds one twice).
bool same_objects(const rts_object_list_t& a, const rts_object_list_t& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (const rts_object_node_t* n = a.GetHeadNode(); n != a.GetSentinel(); n = n->next)
        if (b.FindNode(n->element.Get()) == nullptr)
            return false;
    return true;
}

// A traveller past its approach: waiting for the portal, entering it or inside its window.
bool keeps_place(const rts_object_c& o)
{
    const int32_t state = o.get_behaviour()->get_teleport_state();
    return o.get_behaviour()->get_mode() == rts_behaviour_c::kTeleporting && state >= 1 && state <= 3;
}

} // namespace

void rts_simulation_world_c::drop_duplicate_teleport_records(rts_teleport_list_t& records,
                                                             const R<rts_object_c>& portal,
                                                             rts_environment_c* environment)
{
    // A traveller already on its way through this portal keeps its place (approach, queue or window):
    // a repeated order would put it back to the start of its approach, and orders repeated faster than
    // a queue drains would let nobody through. A record left with nobody new is dropped.
    for (teleport_node_t* node = records.GetHeadNode(); node != records.GetSentinel();) {
        teleport_node_t* next = node->next;
        rts_object_list_t& members = node->element->members;
        // The same travellers through the same portal, in whatever order: the running record goes on
        // untouched, every traveller keeping its state and its goal.
        for (const teleport_node_t* e = teleports_.GetHeadNode(); e != teleports_.GetSentinel(); e = e->next)
            if (e->element->gate && e->element->environment == environment &&
                e->element->portal.Get() == portal.Get() && same_objects(e->element->members, members)) {
                members.RemoveAllElements();
                break;
            }
        for (rts_object_node_t* m = members.GetHeadNode(); m != members.GetSentinel();) {
            rts_object_node_t* following = m->next;
            for (const teleport_node_t* e = teleports_.GetHeadNode(); e != teleports_.GetSentinel(); e = e->next)
                if (e->element->gate && e->element->environment == environment &&
                    e->element->portal.Get() == portal.Get() && e->element->members.FindNode(m->element.Get()) &&
                    keeps_place(*m->element)) {
                    members.RemoveElement(m);
                    break;
                }
            m = following;
        }
        if (members.IsEmpty()) {
            node->element->finished = true;
            records.RemoveElement(node);
        }
        node = next;
    }
}

// ---- withdrawals

void rts_simulation_world_c::withdraw_from_groups(const rts_object_set_t& set, std::vector<group_node_t*>& nodes)
{
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        R<rts_group_c> g = node->element;
        rts_object_list_t ordered;
        ordered_members(g->members, set, ordered);
        if (ordered.IsEmpty())
            continue;
        if (ordered.GetCount() == g->members.GetCount()) {
            nodes.push_back(node);
        } else {
            g->remove_objects(ordered);
            if (reform_if_leaderless(g, pieces_))
                nodes.push_back(node);
        }
    }
}

void rts_simulation_world_c::withdraw_from_harvesting(const rts_object_set_t& set, std::vector<harvest_node_t*>& nodes)
{
    for (harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next) {
        R<rts_harvest_operation_c> r = node->element;
        rts_object_list_t ordered;
        ordered_members(r->members, set, ordered);
        if (ordered.IsEmpty())
            continue;
        if (ordered.GetCount() == r->members.GetCount())
            nodes.push_back(node);
        else
            r->remove_objects(ordered);
    }
}

void rts_simulation_world_c::withdraw_from_teleports(const rts_object_set_t& set, std::vector<teleport_node_t*>& nodes,
                                                     rts_object_list_t& handed_back)
{
    for (teleport_node_t* node = teleports_.GetHeadNode(); node != teleports_.GetSentinel(); node = node->next) {
        R<rts_teleport_operation_c> r = node->element;
        rts_object_list_t ordered;
        ordered_members(r->members, set, ordered);
        if (ordered.IsEmpty())
            continue;
        if (ordered.GetCount() == r->members.GetCount()) {
            // The traveller inside a running transfer completes it (the record's end hands it over).
            if (r->transfer_in_progress(r->portal, time_)) {
                R<rts_object_c> user = r->portal->get_behaviour()->get_portal_user();
                if (user)
                    handed_back.AddElement(user);
            }
            nodes.push_back(node);
        } else {
            // The record goes on: a traveller inside a running transfer stays in it.
            const auto before = ordered.GetCount();
            r->keep_transfer(ordered);
            if (ordered.GetCount() != before)
                handed_back.AddElement(r->portal->get_behaviour()->get_portal_user());
            r->release_members(ordered, true);
        }
    }
}

void rts_simulation_world_c::withdraw_from_individual_moves(const rts_object_set_t& set)
{
    for (rts_object_node_t* node = objects_.GetHeadNode(); node != objects_.GetSentinel();) {
        rts_object_node_t* next = node->next;
        if (in_set(set, node->element.Get())) {
            node->element->get_behaviour()->set_mode(rts_behaviour_c::kIdle);
            objects_.RemoveElement(node);
        }
        node = next;
    }
}

void rts_simulation_world_c::withdraw_from_docking(const rts_object_set_t& set)
{
    for (rts_object_node_t* node = docking_.GetHeadNode(); node != docking_.GetSentinel();) {
        rts_object_node_t* next = node->next;
        if (in_set(set, node->element.Get())) {
            rts_behaviour_c& b = *node->element->get_behaviour();
            b.abort_docking();
            b.set_mode(rts_behaviour_c::kIdle);
            docking_.RemoveElement(node);
        }
        node = next;
    }
}

void rts_simulation_world_c::unlink_group_nodes(std::vector<group_node_t*>& nodes)
{
    for (group_node_t* node : nodes) {
        rts_group_c& g = *node->element;
        if (g.get_step_word() != nullptr) {
            unlink_goal(g.get_step_word());
            g.set_step_word(nullptr);
        }
        groups_.RemoveElement(node);
    }
    nodes.clear();
}

void rts_simulation_world_c::unlink_harvest_nodes(std::vector<harvest_node_t*>& nodes)
{
    unlink_nodes(harvests_, nodes);
}

void rts_simulation_world_c::unlink_teleport_nodes(std::vector<teleport_node_t*>& nodes)
{
    unlink_nodes(teleports_, nodes);
}

void rts_simulation_world_c::remove_objects_docking_at(rts_object_list_t& objects, const rts_object_c* dock) const
{
    for (const rts_object_node_t* node = docking_.GetHeadNode(); node != docking_.GetSentinel(); node = node->next)
        if (node->element->get_behaviour()->get_dock().Get() == dock)
            if (rts_object_node_t* found = objects.FindNode(node->element.Get()))
                objects.RemoveElement(found);
}

void rts_simulation_world_c::withdraw_all_groups(const rts_object_set_t& set)
{
    std::vector<group_node_t*> nodes;
    withdraw_from_groups(set, nodes);
    unlink_group_nodes(nodes);
    adopt_pieces(pieces_); // after the old groups' goals are free
}

void rts_simulation_world_c::withdraw_all_harvesting(const rts_object_set_t& set)
{
    std::vector<harvest_node_t*> nodes;
    withdraw_from_harvesting(set, nodes);
    unlink_harvest_nodes(nodes);
}

void rts_simulation_world_c::withdraw_all_teleports(const rts_object_set_t& set, rts_object_list_t& handed_back)
{
    std::vector<teleport_node_t*> nodes;
    withdraw_from_teleports(set, nodes, handed_back);
    unlink_teleport_nodes(nodes);
}

// ---- hand-back removals

void rts_simulation_world_c::drop_handed_back_from_groups(rts_group_list_t& groups,
                                                          const rts_object_list_t& handed_back)
{
    for (const rts_object_node_t* h = handed_back.GetHeadNode(); h != handed_back.GetSentinel(); h = h->next) {
        const rts_object_list_t one = rts_make_object_list(h->element);
        for (group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel(); node = node->next) {
            node->element->remove_objects(one);
            if (node->element->is_empty()) {
                groups.RemoveElement(node);
                break;
            }
        }
    }
}

void rts_simulation_world_c::drop_handed_back_from_objects(rts_object_list_t& objects,
                                                           const rts_object_list_t& handed_back)
{
    for (const rts_object_node_t* h = handed_back.GetHeadNode(); h != handed_back.GetSentinel(); h = h->next)
        objects -= h->element;
}

void rts_simulation_world_c::drop_handed_back_from_harvest_records(rts_harvest_list_t& records,
                                                                   const rts_object_list_t& handed_back)
{
    for (const rts_object_node_t* h = handed_back.GetHeadNode(); h != handed_back.GetSentinel(); h = h->next) {
        const rts_object_list_t one = rts_make_object_list(h->element);
        for (harvest_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next) {
            node->element->remove_objects(one);
            if (node->element->is_empty()) {
                records.RemoveElement(node);
                break;
            }
        }
    }
}

// ---- starters

void rts_simulation_world_c::start_group_moves(rts_group_list_t& groups, const CVector3& destination, int exact,
                                               bool move_only)
{
    const rts_object_list_t none;
    for (group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        g.set_membership(true);
        ArrangeFormation(g, true, false, destination, none);
        g.retarget_and_move(destination, exact != 0, move_only);
        g.update_slowest_speed();
        groups_.AddElement(node->element);
    }
}

void rts_simulation_world_c::start_group_attacks(rts_group_list_t& groups, const rts_object_list_t& targets,
                                                 bool attack_only, bool escort_flag, bool leader_flag,
                                                 const R<rts_object_c>& escort)
{
    for (group_node_t* node = groups.GetHeadNode(); node != groups.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        g.set_membership(true);
        ArrangeFormation(g, false, true, CVector3{}, targets);
        g.start_attack_with(targets, attack_only, escort_flag, leader_flag, escort);
        g.update_slowest_speed();
        groups_.AddElement(node->element);
    }
}

void rts_simulation_world_c::start_individual_moves(const rts_object_list_t& objects, const CVector3& destination,
                                                    int exact, bool move_only)
{
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        rts_object_c* o = node->element.Get();
        rts_physical_object_c* body = o->get_body();
        const bool here = body->has_arrived() && same_spot(destination, o->position);
        const CVector3 point = command_object(node->element, destination, CMatrix3::Identity(), here || exact != 0);
        body->free_turning();
        body->set_goal_point(point);
        o->get_behaviour()->set_mode(rts_behaviour_c::kMoving);
        o->get_behaviour()->set_ready(move_only);
        objects_.AddElement(node->element);
    }
}

void rts_simulation_world_c::start_harvest_records(rts_harvest_list_t& records, const rts_object_list_t& targets,
                                                   rts_environment_c* environment)
{
    for (harvest_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next) {
        node->element->set_up(targets, environment);
        harvests_.AddElement(node->element);
    }
}

void rts_simulation_world_c::start_teleport_records(rts_teleport_list_t& records, const R<rts_object_c>& portal)
{
    for (teleport_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next) {
        const rts_object_list_t travellers(node->element->members);
        node->element->start(node->element->environment, portal, travellers);
        teleports_.AddElement(node->element);
    }
}

void rts_simulation_world_c::start_docking(const rts_object_list_t& objects, const R<rts_object_c>& target)
{
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        node->element->get_behaviour()->begin_docking(target);
        docking_.AddElement(node->element);
    }
}

// ---- stop workers

void rts_simulation_world_c::stop_groups(const rts_object_set_t& set, rts_environment_c*)
{
    rts_group_list_t made;
    rts_group_list_t pieces;
    std::vector<group_node_t*> ended;
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        R<rts_group_c> g = node->element;
        rts_object_list_t stopped;
        ordered_members(g->members, set, stopped);
        if (stopped.IsEmpty())
            continue;
        if (stopped.GetCount() == g->members.GetCount()) {
            g->stop();
            continue;
        }
        g->remove_objects(stopped);
        if (reform_if_leaderless(g, pieces))
            ended.push_back(node);
        auto* split = new rts_group_c(g, stopped);
        R<rts_group_c> handle = R<rts_group_c>::Own(split);
        ArrangeFormation(*split, split->moving, split->attacking, split->destination, split->targets.members);
        split->update_slowest_speed();
        split->stop();
        made.AddElement(handle);
    }
    unlink_group_nodes(ended);
    for (group_node_t* node = made.GetHeadNode(); node != made.GetSentinel(); node = node->next)
        groups_.AddElement(node->element);
    adopt_pieces(pieces);
}

void rts_simulation_world_c::stop_individual_moves(const rts_object_set_t& set, rts_environment_c*)
{
    for (rts_object_node_t* node = objects_.GetHeadNode(); node != objects_.GetSentinel(); node = node->next)
        if (in_set(set, node->element.Get()))
            stop_in_place(node->element.Get());
}

void rts_simulation_world_c::stop_harvesting(const rts_object_set_t& set, rts_environment_c*)
{
    // A halted record lets its harvesters go (they stop where they come to rest); one left without
    // harvesters has nothing more to do and leaves the list.
    rts_harvest_list_t made;
    std::vector<harvest_node_t*> emptied;
    for (harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next) {
        R<rts_harvest_operation_c> r = node->element;
        rts_object_list_t stopped;
        ordered_members(r->members, set, stopped);
        if (stopped.IsEmpty())
            continue;
        if (stopped.GetCount() == r->members.GetCount()) {
            r->halt();
            if (r->is_empty())
                emptied.push_back(node);
            continue;
        }
        r->remove_objects(stopped);
        auto* split = new rts_harvest_operation_c(r, stopped);
        R<rts_harvest_operation_c> handle = R<rts_harvest_operation_c>::Own(split);
        split->halt();
        if (!split->is_empty())
            made.AddElement(handle);
    }
    unlink_nodes(harvests_, emptied);
    for (harvest_node_t* node = made.GetHeadNode(); node != made.GetSentinel(); node = node->next)
        harvests_.AddElement(node->element);
}

void rts_simulation_world_c::stop_teleports(const rts_object_set_t& set, rts_environment_c*)
{
    rts_teleport_list_t made;
    for_each_in_snapshot(teleports_, [&](const R<rts_teleport_operation_c>& r) {
        rts_object_list_t stopped;
        ordered_members(r->members, set, stopped);
        if (stopped.IsEmpty())
            return;
        if (stopped.GetCount() == r->members.GetCount()) {
            r->stop();
            return;
        }
        // The record goes on without the stopped travellers, but keeps one inside a running transfer.
        r->keep_transfer(stopped);
        rts_object_list_t handed_back;
        r->hand_back(stopped, handed_back);
        r->release_members(stopped, true);
        if (!handed_back.IsEmpty()) {
            auto* split = new rts_teleport_operation_c(r, handed_back);
            R<rts_teleport_operation_c> handle = R<rts_teleport_operation_c>::Own(split);
            split->stop();
            made.AddElement(handle);
        }
    });
    append_teleport_records(made);
}

void rts_simulation_world_c::stop_docking(const rts_object_set_t& set, rts_environment_c* environment)
{
    std::vector<rts_object_node_t*> nodes;
    for (rts_object_node_t* node = docking_.GetHeadNode(); node != docking_.GetSentinel(); node = node->next)
        if (in_set(set, node->element.Get())) {
            stop_in_place(node->element.Get());
            abort_docking(node->element, environment);
            nodes.push_back(node);
        }
    unlink_nodes(docking_, nodes);
}

void rts_simulation_world_c::abort_docking(R<rts_object_c> object, rts_environment_c*)
{
    rts_behaviour_c& b = *object->get_behaviour();
    b.abort_docking();
    b.set_mode(rts_behaviour_c::kIdle);
    stop_in_place(object.Get());
}

void rts_simulation_world_c::stop_in_place(rts_object_c* object)
{
    rts_physical_object_c* body = object->get_body();
    if (body->would_settle())
        return;
    body->free_turning();
    body->set_goal_point(command_object(R<rts_object_c>(object), body->get_level_point(), CMatrix3::Identity(), false));
}

// ---- goals

void rts_simulation_world_c::unlink_goal(CListNode<rts_goal_c>* node)
{
    goal_grid_.erase(node->element.Get());
    goals_.RemoveElement(node);
}

CListNode<rts_goal_c>* rts_simulation_world_c::add_goal(const CVector3& position, float radius)
{
    CListNode<rts_goal_c>* node = goals_.AddElement(R<rts_goal_c>::Own(new rts_goal_c{position, radius}));
    goal_grid_.insert(node->element.Get());
    return node;
}

void rts_simulation_world_c::clear_goals()
{
    goal_grid_.clear();
    goals_.RemoveAllElements();
}

CVector3 rts_simulation_world_c::command_object(R<rts_object_c> object, const CVector3& destination,
                                                const CMatrix3& orientation, bool exact)
{
    rts_behaviour_c& b = *object->get_behaviour();
    if (!b.accepts_commands())
        return destination;
    b.set_command_flag(exact);
    store_orientation(b, orientation);
    if (b.get_waypoint() != nullptr) {
        unlink_goal(static_cast<CListNode<rts_goal_c>*>(b.get_waypoint()));
        b.set_waypoint(nullptr);
    }
    const float radius = object->radius;
    const CVector3 position = exact ? destination : find_free_destination(destination, radius, orientation);
    b.set_waypoint(add_goal(position, radius));
    return position;
}

CVector3 rts_simulation_world_c::command_object(rts_object_c* object, const CVector3& destination,
                                                const CMatrix3& orientation, bool exact)
{
    return object != nullptr ? command_object(R<rts_object_c>(object), destination, orientation, exact) : destination;
}

CVector3 rts_simulation_world_c::command_object_in_group(R<rts_group_c> group, const CVector3& destination,
                                                         const CMatrix3& orientation, bool exact)
{
    rts_group_c& g = *group;
    g.set_step_flag(exact);
    g.set_command_orientation(orientation);
    if (g.get_step_word() != nullptr) {
        unlink_goal(g.get_step_word());
        g.set_step_word(nullptr);
    }
    const float radius = g.get_formation_radius();
    const CVector3 position = exact ? destination : find_free_destination(destination, radius, orientation);
    g.set_step_word(add_goal(position, radius));
    return position;
}

CVector3 rts_simulation_world_c::find_free_destination(const CVector3& destination, float radius,
                                                       const CMatrix3& orientation) const
{
    float clearance = 0.0f;
    if (!is_destination_taken(destination, radius, &clearance, true))
        return destination;
    CVector3 candidate = destination;
    for (int ring = 0; ring < kGoalRings; ++ring) {
        const float rho = static_cast<float>(ring) * radius + clearance;
        for (const CVector3& direction : kRingDirections) {
            candidate = destination + orientation.RotateVector(direction) * rho;
            if (!is_destination_taken(candidate, radius, nullptr, false))
                return candidate;
        }
    }
    return candidate;
}

bool rts_simulation_world_c::is_destination_taken(const CVector3& point, float radius, float* clearance,
                                                  bool want_clearance) const
{
    // Whether the point is taken and the clearance the goals ask (the largest) do not depend on the
    // order the goals are met in: the grid hands on only those near enough to count, with room for the
    // rounding of the test. The walk over every goal answers when the search cannot be bounded, and
    // with the spatial index switched off; the checked mode runs both.
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    const float reach = radius + kGoalMargin;
    const float padded = reach + (std::fabs(radius) + kGoalMargin) * 1e-4f + 1e-2f;
    float grid_clearance = 0.0f;
    bool grid_taken = false;
    bool bounded = false;
    if (mode != kSpatialIndexOff) {
        bounded = goal_grid_.visit(point, padded, [&](const rts_goal_c& goal) {
            if (!grid_taken || want_clearance)
                meet_goal(point, radius, goal, grid_taken, grid_clearance);
        });
        if (bounded && mode == kSpatialIndexOn) {
            if (clearance != nullptr)
                *clearance = want_clearance ? grid_clearance : 0.0f;
            return grid_taken;
        }
    }
    float walk_clearance = 0.0f;
    bool taken = false;
    for (const CListNode<rts_goal_c>* node = goals_.GetHeadNode(); node != goals_.GetSentinel(); node = node->next) {
        meet_goal(point, radius, *node->element, taken, walk_clearance);
        if (taken && !want_clearance)
            break;
    }
    if (bounded &&
        (taken != grid_taken || (want_clearance && std::memcmp(&walk_clearance, &grid_clearance, sizeof(float)) != 0)))
        rts_spatial_index_differs("goals");
    if (clearance != nullptr)
        *clearance = want_clearance ? walk_clearance : 0.0f;
    return taken;
}

void rts_simulation_world_c::meet_goal(const CVector3& point, float radius, const rts_goal_c& goal, bool& taken,
                                       float& clearance)
{
    if ((point - goal.position).Length() - radius - goal.radius - kGoalMargin < 0.0f) {
        taken = true;
        const float c = goal.radius + kGoalMargin + radius;
        if (c > clearance)
            clearance = c;
    }
}

void rts_simulation_world_c::release_goal(rts_object_c* object)
{
    rts_behaviour_c& b = *object->get_behaviour();
    if (b.get_waypoint() == nullptr)
        return;
    unlink_goal(static_cast<CListNode<rts_goal_c>*>(b.get_waypoint()));
    b.set_waypoint(nullptr);
}

// ---- the phases

void rts_simulation_world_c::update_docking(rts_environment_c* environment)
{
    // An object may leave the list (taken aboard) during its own step.
    for_each_in_snapshot(docking_, [&](const R<rts_object_c>& o) {
        if (docking_.FindNode(o.Get()) != nullptr)
            o->get_behaviour()->step_sequence(environment);
    });
}

void rts_simulation_world_c::update_teleports(float time)
{
    for_each_in_snapshot(teleports_, [&](const R<rts_teleport_operation_c>& r) {
        if (r->gate)
            r->advance(time);
    });
}

void rts_simulation_world_c::update_harvesting(float time, float dt)
{
    for (harvest_node_t* node = harvests_.GetHeadNode(); node != harvests_.GetSentinel(); node = node->next)
        node->element->release_moved_sources();
    for_each_in_snapshot(harvests_, [&](const R<rts_harvest_operation_c>& r) {
        r->advance(time, dt);
        r->end_step();
    });
}

void rts_simulation_world_c::update_groups(rts_environment_c* environment, float time, float dt)
{
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        if (!g.attacking || !g.leader) // a group without a leader is being broken up
            continue;
        const bool exhausted = g.targets_exhausted();
        if (!exhausted) {
            g.attack_step(environment, time, dt);
        } else {
            g.cease_fire();
            if (!g.started) {
                g.started = true;
                g.release_steering();
                g.replan();
            }
        }
        for_each_node(g.members, [](rts_object_node_t* m) {
            rts_behaviour_c& b = *m->element->get_behaviour();
            if (b.attacks_own_targets() && b.own_targets().empty()) {
                rts_cease_fire_all(m->element.Get());
                b.release_upright();
                b.clear_mode();
                b.release_motion_flag();
            }
        });
        if (exhausted && g.all_settled()) {
            g.cease_fire();
            g.attacking = false;
            g.clear_modes();
            g.release_motion_flags();
        }
    }
    update_attachments();
    for (CListNode<rts_shot_record_c>* node = shots_.GetHeadNode(); node != shots_.GetSentinel(); node = node->next)
        node->element->update();
}

void rts_simulation_world_c::move_groups(float time, rts_environment_c* environment)
{
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        if ((!g.moving && !g.attacking) || !g.leader)
            continue;
        g.steer_formation(time, environment);
        if (!g.attacking && g.all_settled()) {
            g.moving = false;
            g.release_motion_flags();
            g.clear_modes();
        }
    }
    end_finished_groups();
    for (rts_object_node_t* node = objects_.GetHeadNode(); node != objects_.GetSentinel(); node = node->next) {
        rts_behaviour_c& b = *node->element->get_behaviour();
        if (b.get_mode() == rts_behaviour_c::kMoving && node->element->get_body()->would_settle())
            b.set_mode(rts_behaviour_c::kIdle);
    }
}

void rts_simulation_world_c::end_finished_groups()
{
    // A group whose order is over (its targets gone, or its members at rest at their goals) would
    // otherwise stay listed for good: its members marked as grouped, so that the scripts' orders by name
    // pass over them, and its goal and theirs reserved, moving later orders aside. It lets them go.
    std::vector<group_node_t*>& finished = finished_groups_;
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        const rts_group_c& g = *node->element;
        if (g.moving || g.attacking || !g.leader) // running, or being broken up
            continue;
        finished.push_back(node);
        for_each_node(node->element->members, [this](rts_object_node_t* m) { release_goal(m->element.Get()); });
    }
    unlink_group_nodes(finished);
}

void rts_simulation_world_c::update_attachments()
{
    for (CListNode<rts_object_pair_c>* node = attachments_.GetHeadNode(); node != attachments_.GetSentinel();
         node = node->next) {
        rts_object_pair_c& pair = *node->element;
        if (!pair.second || !pair.first || pair.first->is_destroyed())
            continue;
        pair.first->get_body()->free_turning();
        pair.first->get_body()->set_goal_point(pair.second->position);
    }
}

// ---- record upkeep

void rts_simulation_world_c::remove_group(R<rts_group_c> group)
{
    group_node_t* node = groups_.FindNode(group.Get());
    if (node == nullptr)
        return;
    if (group->get_step_word() != nullptr) {
        unlink_goal(group->get_step_word());
        group->set_step_word(nullptr);
    }
    group.Release();
    groups_.RemoveElement(node);
}

void rts_simulation_world_c::remove_harvest_record(R<rts_harvest_operation_c> record)
{
    if (harvest_node_t* node = harvests_.FindNode(record.Get())) {
        record.Release();
        harvests_.RemoveElement(node);
    }
}

void rts_simulation_world_c::remove_teleport_record(R<rts_teleport_operation_c> record)
{
    if (teleport_node_t* node = teleports_.FindNode(record.Get())) {
        record.Release();
        teleports_.RemoveElement(node);
    }
}

void rts_simulation_world_c::append_attachments(const rts_attachment_list_t& records)
{
    for (const CListNode<rts_object_pair_c>* node = records.GetHeadNode(); node != records.GetSentinel();
         node = node->next) {
        mark_recorded(node->element->first.Get());
        mark_recorded(node->element->second.Get());
        attachments_.AddElement(node->element);
    }
}

void rts_simulation_world_c::append_teleport_records(const rts_teleport_list_t& records)
{
    for (const teleport_node_t* node = records.GetHeadNode(); node != records.GetSentinel(); node = node->next) {
        mark_recorded(node->element->members);
        mark_recorded(node->element->portal.Get());
        teleports_.AddElement(node->element);
    }
}

void rts_simulation_world_c::add_shot_records(const rts_shot_list_t& records)
{
    for (const CListNode<rts_shot_record_c>* node = records.GetHeadNode(); node != records.GetSentinel();
         node = node->next) {
        mark_recorded(node->element->get_shot().Get());
        mark_recorded(node->element->get_target().Get());
        shots_.AddElement(node->element);
    }
}

void rts_simulation_world_c::remove_portal_from_teleports(R<rts_object_c> portal)
{
    for_each_in_snapshot(teleports_, [&](const R<rts_teleport_operation_c>& r) { r->remove_object(portal); });
}

// ---- removal

void rts_simulation_world_c::remove_object(R<rts_object_c> object, rts_environment_c* environment)
{
    if (!object)
        return;
    remove_from_records(object, environment);
    release_goal(object.Get());
    remove_from_docking(object.Get(), environment);
}

void rts_simulation_world_c::remove_from_records(const R<rts_object_c>& object, rts_environment_c* environment)
{
    rts_object_c* o = object.Get();
    // Only an object marked as recorded can be held by the groups, the lone moves, docking, attachments
    // and shot records: the removal of any other (a shot, most often) skips their walks.
    const bool held = may_hold(o);
    // 1. Groups: a "Sphere" group that loses a member falls apart into groups of one. An object no group
    // holds only sweeps out the empty groups (unless it is a projectile).
    rts_group_list_t reformed;
    if (held)
        for_each_in_snapshot(groups_, [&](const R<rts_group_c>& g) {
            const bool member = g->members.FindNode(o) != nullptr;
            g->remove_object(object);
            if (member && g->is_sphere() && !g->is_empty())
                reform_group(g, reformed);
            if (g->is_empty() && !o->is_projectile())
                remove_group(g);
        });
    else if (!o->is_projectile())
        for_each_in_snapshot(groups_, [&](const R<rts_group_c>& g) {
            if (g->is_empty())
                remove_group(g);
        });
    adopt_pieces(reformed);
    // 2. Harvest records.
    for_each_in_snapshot(harvests_, [&](const R<rts_harvest_operation_c>& r) {
        r->remove_object(object);
        if (r->is_empty() || r->is_done())
            remove_harvest_record(r);
    });
    // 3. The portal link.
    unlink_portal(o);
    // 4. Teleport records.
    for_each_in_snapshot(teleports_, [&](const R<rts_teleport_operation_c>& r) {
        r->remove_object(object);
        if (r->is_empty())
            remove_teleport_record(r);
    });
    // 5. Its own docking, the attachments that name it and its own move alone.
    if (held) {
        if (rts_object_node_t* node = docking_.FindNode(o)) {
            abort_docking(node->element, environment);
            docking_.RemoveElement(node);
        }
        for (CListNode<rts_object_pair_c>* node = attachments_.GetHeadNode(); node != attachments_.GetSentinel();) {
            CListNode<rts_object_pair_c>* next = node->next;
            if (node->element->first.Get() == o || node->element->second.Get() == o)
                attachments_.RemoveElement(node);
            node = next;
        }
        while (rts_object_node_t* node = objects_.FindNode(o))
            objects_.RemoveElement(node);
    }
    // 6. What other objects hold of it: targets of objects and shots, and the groups' target lists.
    // (No object's target handle names it: no walk can find one.)
    if (environment != nullptr && rts_behaviour_c::is_anyones_target(o))
        for (rts_object_c* other = environment->get_head(); other != nullptr; other = other->get_next())
            if (other != o && other->get_behaviour()->get_target().Get() == o)
                other->get_behaviour()->clear_target();
    if (!held) // no shot record and no group names it
        return;
    for (CListNode<rts_shot_record_c>* node = shots_.GetHeadNode(); node != shots_.GetSentinel();) {
        CListNode<rts_shot_record_c>* next = node->next;
        if (node->element->get_shot().Get() == o)
            shots_.RemoveElement(node);
        else if (node->element->get_target().Get() == o)
            node->element->clear_target();
        node = next;
    }
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        while (rts_object_node_t* t = g.targets.members.FindNode(o))
            g.targets.members.RemoveElement(t);
        for_each_node(g.members, [&](rts_object_node_t* m) {
            auto& own = m->element->get_behaviour()->own_targets();
            for (std::size_t i = 0; i < own.size();)
                if (own[i].Get() == o)
                    own.erase(own.begin() + static_cast<std::ptrdiff_t>(i));
                else
                    ++i;
        });
    }
}

bool rts_simulation_world_c::reform_if_leaderless(const R<rts_group_c>& group, rts_group_list_t& out)
{
    // A "Sphere" group whose leader left keeps its followers bound to nobody: the phases pass over a
    // group without a leader, so they would stay busy for good and its goal stay reserved. It falls
    // apart into groups of one as on a removal, each going on with the old group's order.
    if (group->leader || group->is_empty())
        return false;
    reform_group(group, out);
    return true;
}

void rts_simulation_world_c::adopt_pieces(rts_group_list_t& pieces)
{
    for (group_node_t* node = pieces.GetHeadNode(); node != pieces.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        if (g.leader)
            g.destination = command_object_in_group(node->element, g.leader->get_body()->get_goal_point(),
                                                    CMatrix3::Identity(), false);
        groups_.AddElement(node->element);
    }
    pieces.RemoveAllElements();
}

void rts_simulation_world_c::reform_group(const R<rts_group_c>& group, rts_group_list_t& out)
{
    const rts_object_list_t remaining(group->members);
    for (const rts_object_node_t* node = remaining.GetHeadNode(); node != remaining.GetSentinel(); node = node->next) {
        const rts_object_list_t one = rts_make_object_list(node->element);
        group->remove_objects(one);
        auto* g = new rts_group_c(group, one);
        R<rts_group_c> handle = R<rts_group_c>::Own(g);
        // Its member goes on with the old group's order (leaving the old group set it idle).
        if (g->attacking || g->moving)
            node->element->get_behaviour()->set_mode(g->attacking ? rts_behaviour_c::kAttacking
                                                                  : rts_behaviour_c::kMoving);
        ArrangeFormation(*g, g->moving, g->attacking, g->destination, g->targets.members);
        g->update_slowest_speed();
        out.AddElement(handle);
    }
}

void rts_simulation_world_c::unlink_portal(rts_object_c* object)
{
    if (!object->has_class(OBJECT_PORTAL))
        return;
    rts_behaviour_c& b = *object->get_behaviour();
    rts_object_c* partner = b.get_portal_link();
    if (partner != nullptr) {
        rts_environment_c* partner_environment = b.get_portal_link_environment();
        if (rts_simulation_world_c* world = rts_simulation_world_of(partner_environment))
            world->remove_portal_from_teleports(R<rts_object_c>(object));
        rts_behaviour_c& other = *partner->get_behaviour();
        other.set_portal_link(nullptr, nullptr);
        if (other.get_portal_partner().Get() == object)
            other.set_portal_partner(R<rts_object_c>());
    }
    b.set_portal_link(nullptr, nullptr);
    b.set_portal_partner(R<rts_object_c>());
}

void rts_simulation_world_c::remove_from_docking(const rts_object_c* object, rts_environment_c* environment)
{
    std::vector<rts_object_node_t*> nodes;
    for (rts_object_node_t* node = docking_.GetHeadNode(); node != docking_.GetSentinel(); node = node->next)
        if (node->element->get_behaviour()->get_dock().Get() == object) {
            abort_docking(node->element, environment);
            nodes.push_back(node);
        }
    unlink_nodes(docking_, nodes);
}
