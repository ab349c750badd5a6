// The objects that move alone (without a formation, unarmed): collected from an order, withdrawn,
// started toward their reserved destinations and stopped; at the end of the move phase one that has
// arrived goes idle.

#include <cmath>

#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

namespace {

// Absolute tolerance used on each axis by same_spot.
constexpr float kSameSpot = 1.1920928955078125e-07f;

// A harvester is not excluded, so an unarmed harvester outside a formation can be both a lone
// mover and a harvest member.
bool individual_mover(const rts_object_c& o)
{
    return o.formation.IsEmpty() && o.get_gun_count() == 0 && !o.has_class(OBJECT_KAMIKAZE);
}
bool same_spot(const CVector3& a, const CVector3& b)
{
    // For example, with a = (1, 2, 3) and b = (1, 2, 3.0000001), each axis differs by less than
    // kSameSpot, so the two points count as the same spot.
    return std::fabs(a.x - b.x) < kSameSpot && std::fabs(a.y - b.y) < kSameSpot && std::fabs(a.z - b.z) < kSameSpot;
}

} // namespace

void rts_simulation_world_c::collect_individual_movers(const rts_object_list_t& objects, rts_object_list_t& out)
{
    // Matches are appended in list order, and `out` is not cleared first.
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next)
        if (individual_mover(*node->element))
            out.AddElement(node->element);
}

void rts_simulation_world_c::withdraw_from_individual_moves(const rts_object_set_t& set)
{
    // Each node whose object is in the set is set idle and removed, so duplicates go too. The next
    // node is saved first because removal unlinks the current one.
    for (rts_object_node_t* node = objects_.GetHeadNode(); node != objects_.GetSentinel();) {
        rts_object_node_t* next = node->next;
        if (in_set(set, node->element.Get())) {
            node->element->get_behaviour()->set_mode(rts_behaviour_c::kIdle);
            objects_.RemoveElement(node);
        }
        node = next;
    }
}

void rts_simulation_world_c::start_individual_moves(const rts_object_list_t& objects, const CVector3& destination,
                                                    int exact, bool move_only)
{
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        rts_object_c* o = node->element.Get();
        rts_physical_object_c* body = o->get_body();
        // An object that has already arrived and is asked to go to the spot it stands on is placed
        // exactly. Otherwise exact placement is requested only through `exact`.
        const bool here = body->has_arrived() && same_spot(destination, o->position);
        const CVector3 point = command_object(node->element, destination, CMatrix3::Identity(), here || exact != 0);
        body->free_turning();
        body->set_goal_point(point);
        o->get_behaviour()->set_mode(rts_behaviour_c::kMoving);
        o->get_behaviour()->set_ready(move_only);
        // The object is appended without a check for an existing entry. Callers withdraw lone
        // moves first, which is why the kMoveAlone row begins with kIndividualMoves.
        objects_.AddElement(node->element);
    }
}

void rts_simulation_world_c::stop_individual_moves(const rts_object_set_t& set, rts_environment_c*)
{
    // The objects stay in objects_; they are only stopped where they stand.
    for (rts_object_node_t* node = objects_.GetHeadNode(); node != objects_.GetSentinel(); node = node->next)
        if (in_set(set, node->element.Get()))
            stop_in_place(node->element.Get());
}

void rts_simulation_world_c::settle_individual_moves()
{
    for (rts_object_node_t* node = objects_.GetHeadNode(); node != objects_.GetSentinel(); node = node->next) {
        rts_behaviour_c& b = *node->element->get_behaviour();
        // Only moving objects whose bodies would settle go idle; they remain in objects_.
        if (b.get_mode() == rts_behaviour_c::kMoving && node->element->get_body()->would_settle())
            b.set_mode(rts_behaviour_c::kIdle);
    }
}
