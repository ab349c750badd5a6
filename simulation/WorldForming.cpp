// Forming the groups of an order: the ordered objects of one shaped formation and one kind make a group,
// each armed object without a formation a group of one, and the "Sphere" leaders share out the escorts.

#include <cmath>

#include "base/strings/StrUtil.h"
#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/Object.h"

namespace {

// Case-insensitive, so "claw" matches "Claw".
bool formation_named(const CStr& formation, const char* name) { return StrCmpNoCase(formation.c_str(), name) == 0; }
// Accepts exactly the names in kShapes in form_groups, so the index search there always ends
// inside that table.
bool shaped(const CStr& f)
{
    return formation_named(f, "Claw") || formation_named(f, "X") || formation_named(f, "Delta") ||
           formation_named(f, "Wall");
}
// Only these objects get a "Single" group when they have no formation.
bool armed(const rts_object_c& o) { return o.get_gun_count() > 0 || o.has_class(OBJECT_KAMIKAZE); }

// Expects the object to have a behaviour; returns null when that behaviour is not in a group.
rts_group_c* group_of(const rts_object_c& o)
{
    const rts_behaviour_c& b = *o.get_behaviour();
    return b.in_group() ? b.get_group() : nullptr;
}

} // namespace

// Members are gathered apart and appended only after the walk, so the walk covers just the objects
// passed in, and checking both lists adds each member once.
void rts_simulation_world_c::complete_sphere_groups(rts_object_list_t& objects) const
{
    rts_object_list_t added;
    for (rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        rts_object_c* o = node->element.Get();
        rts_group_c* g = group_of(*o);
        // Only a "Sphere" leader that is not itself an escort brings its members along.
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
    // One group per shape and prototype, with prototypes compared by pointer.
    struct entry_t {
        R<rts_group_c> group;
        const rts_object_c* prototype;
    };
    // Table order fixes output order: the "Single" groups added during the walk come first, then
    // all Claw, X, Delta and Wall groups, then the "Sphere" groups.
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
                // The table's spelling is stored, so an object ordered into "claw" yields a group
                // whose formation is "Claw".
                g->formation = kShapes[t];
                g->dissolved = dissolved;
                tables[t].push_back({R<rts_group_c>::Own(g), o->get_prototype()});
                found = &tables[t].back();
            }
            found->group->members.AddElement(node->element);
        } else if (formation_named(o->formation, "Sphere")) {
            (o->has_class(OBJECT_ESCORT) ? escorts : leaders).AddElement(node->element);
        } else if (o->formation.IsEmpty() && armed(*o)) {
            // Unarmed objects without formation, and objects with any other formation name, get no
            // group.
            auto* g = new rts_group_c("Single", rts_make_object_list(node->element), environment);
            g->dissolved = dissolved;
            out.AddElement(R<rts_group_c>::Own(g));
        }
    }
    for (auto& table : tables)
        for (entry_t& e : table)
            out.AddElement(e.group);
    // The "Sphere" objects were split into leaders and escorts by the escort class.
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
    // For these non-negative counts this is integer division: 7 escorts and 3 leaders give share 2
    // and remainder 1.
    const int share = static_cast<int>(std::floor(static_cast<double>(e) / static_cast<double>(l)));
    const int remainder = e - share * l;
    // Picks are removed from this copy, so no escort joins two leaders and earlier leaders choose
    // first.
    rts_object_list_t candidates(escorts);
    rts_group_list_t made;
    for (const rts_object_node_t* node = leaders.GetHeadNode(); node != leaders.GetSentinel(); node = node->next) {
        R<rts_group_c> g = make(node->element);
        made.AddElement(g);
        rts_object_list_t picked;
        pick_escorts(candidates, share, *node->element, picked);
        g->members += picked;
    }
    // The leftover escorts go one each to the first groups made: with 7 escorts and 3 leaders, the
    // first leader ends with 3 and the others with 2.
    int i = 0;
    for (CListNode<rts_group_c>* node = made.GetHeadNode(); node != made.GetSentinel() && i < remainder;
         node = node->next, ++i) {
        rts_object_list_t picked;
        // The head member is the leader, since make put it first and picks are appended after it.
        pick_escorts(candidates, 1, *node->element->members.GetHeadElement(), picked);
        node->element->members += picked;
    }
}

// Scores each candidate against the leader, with the farthest candidate's distance as reference,
// and takes up to n from the head of the ranked list; with fewer candidates than n, all of them
// are taken.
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

// Expects attackers to be non-empty; escort is written only when the swap happens.
void rts_simulation_world_c::find_lone_sphere_group(rts_object_list_t& attackers, bool attack_only, bool& escort_flag,
                                                    bool& leader_flag, R<rts_object_c>& escort) const
{
    R<rts_object_c> head = attackers.GetHeadElement();
    rts_group_c* g = group_of(*head);
    escort_flag = false;
    // A lone escort of a "Sphere" group that has a leader is swapped for its leader, unless the
    // order is attack-only. The leader is tested separately because a null leader would also pass
    // the differs-from-head test.
    if (attackers.GetCount() == 1 && g != nullptr && !attack_only && g->is_sphere() && g->leader.Get() != head.Get() &&
        g->leader) {
        escort_flag = true;
        attackers.RemoveAllElements();
        attackers.AddElement(g->leader);
        escort = head;
    }
    // Uses the original head and group, so after a swap leader_flag is false; it holds only when
    // the lone attacker leads its own "Sphere" group.
    leader_flag = attackers.GetCount() == 1 && g != nullptr && g->is_sphere() && g->leader.Get() == head.Get();
}
