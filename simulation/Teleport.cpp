// The teleport record: travellers through a portal, one at a time, into the portal's linked environment.
#include <algorithm>
#include <optional>
#include <vector>

#include "simulation/Records.h"
#include "base/math/ExactMath.h"
#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/MotionController.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"

namespace {

// Arrived and settled.
bool at_rest(rts_object_c& o) { return o.get_body()->has_arrived() && o.get_body()->is_settled(); }

// Steers the traveller to the portal's docking place (an identity frame, exactly).
void steer_to_dock(rts_environment_c* environment, rts_object_c& o, const rts_object_c& portal)
{
    o.get_behaviour()->steer_to(environment, portal.get_docking_place(), CMatrix3::Identity(), true);
}

// Travellers waiting for a portal keep room between them for a body's stop short of its goal on either
// side (a body counts as arrived within kArrivalDistance), and wait within so many rings about its
// docking place; one that waits within the inner kEnterRings enters from where it waits.
constexpr float kQueueGap = 2.0f * rts_motion_controller_c::kArrivalDistance;
constexpr int kQueueRings = 8;
constexpr int kEnterRings = 3;
constexpr float kFullTurn = 6.2831855f;

// The step between the rings of the places about the docking place where the traveller waits: a hair
// over its diameter and the gap, so that places side by side never meet by a rounding.
float queue_step(const rts_object_c& o) { return 1.001f * (2.0f * o.radius + kQueueGap); }

// Nothing that moves but the traveller stands, or is bound, within both radii and the gap of the spot,
// and the spot lies outside the portal's own body.
bool queue_spot_free(const rts_environment_c* environment, const rts_object_c& o, const rts_object_c& portal,
                     const CVector3& spot)
{
    const CVector3 from_portal(spot.x - portal.position.x, 0.0f, spot.z - portal.position.z);
    if (from_portal.Length() < portal.radius + o.radius)
        return false;
    for (const rts_object_c* other = environment->get_head(); other != nullptr; other = other->get_next()) {
        if (other == &o || other == &portal || other->is_projectile() || other->is_finished() || other->cannot_move())
            continue;
        const float reach = other->radius + o.radius + kQueueGap;
        if ((other->position - spot).Length() < reach)
            return false;
        const rts_physical_object_c* body = other->get_body();
        if (body != nullptr && !body->has_arrived() && (body->get_goal_point() - spot).Length() < reach)
            return false;
    }
    return true;
}

// Where the traveller waits its turn: the portal's docking place when it is free, else, of rings about
// it in the ground plane (the k-th at k steps, queue_step, with 6k places from the side away from the
// portal round clockwise seen from above), the free place of the innermost ring with one that lies
// nearest the traveller (the first of equally near ones); with none free, the docking place.
CVector3 queue_place(const rts_environment_c* environment, const rts_object_c& o, const rts_object_c& portal)
{
    const CVector3 dock = portal.get_docking_place();
    if (environment == nullptr || queue_spot_free(environment, o, portal, dock))
        return dock;
    CVector3 out(dock.x - portal.position.x, 0.0f, dock.z - portal.position.z);
    const float length = out.Length();
    out = length > 0.0f ? out * (1.0f / length) : CVector3(0.0f, 0.0f, 1.0f);
    const CVector3 right(out.z, 0.0f, -out.x);
    const float step = queue_step(o);
    for (int ring = 1; ring <= kQueueRings; ++ring) {
        const int count = 6 * ring;
        std::optional<CVector3> nearest;
        for (int j = 0; j < count; ++j) {
            const float angle = kFullTurn * static_cast<float>(j) / static_cast<float>(count);
            const CVector3 candidate = dock + (out * exactmath::Cos(angle) + right * exactmath::Sin(angle)) *
                                                  (step * static_cast<float>(ring));
            if ((!nearest || (candidate - o.position).Length() < (*nearest - o.position).Length()) &&
                queue_spot_free(environment, o, portal, candidate))
                nearest = candidate;
        }
        if (nearest)
            return *nearest;
    }
    return dock;
}

// Steers the traveller exactly to where it waits its turn (queue_place).
void steer_to_queue(rts_environment_c* environment, rts_object_c& o, const rts_object_c& portal)
{
    o.get_behaviour()->steer_to(environment, queue_place(environment, o, portal), CMatrix3::Identity(), true);
}

// The traveller waits at rest beside the docking place (within kEnterRings rings of queue_place's): it
// enters from there.
bool waits_beside_dock(rts_object_c& o, const rts_object_c& portal)
{
    return at_rest(o) &&
           (o.position - portal.get_docking_place()).Length() <=
               queue_step(o) * static_cast<float>(kEnterRings) + rts_motion_controller_c::kArrivalDistance;
}

bool holds(const rts_object_list_t& list, const rts_object_c* o) { return o != nullptr && list.FindNode(o) != nullptr; }

void remove_from(rts_object_list_t& list, const rts_object_c* o)
{
    if (rts_object_node_t* node = list.FindNode(o))
        list.RemoveElement(node);
}

} // namespace

rts_teleport_operation_c::rts_teleport_operation_c(rts_environment_c* record_environment)
{
    environment = record_environment;
    reset();
}

rts_teleport_operation_c::rts_teleport_operation_c(R<rts_teleport_operation_c> source,
                                                   const rts_object_list_t& travellers)
{
    members = travellers;
    environment = source->environment;
    portal_environment = source->portal_environment;
    portal = source->portal;
    gate = source->gate;
    source.Release();
}

rts_teleport_operation_c::~rts_teleport_operation_c()
{
    if (!finished && !dissolved) {
        hand_over_transfer();
        close();
        clear();
    }
    portal.Release();
    members.RemoveAllElements();
}

void rts_teleport_operation_c::reset()
{
    portal_environment = nullptr;
    portal = R<rts_object_c>();
    portal.SetOwner(true);
    gate = false;
}

float rts_teleport_operation_c::world_time() const
{
    const rts_simulation_world_c* world = get_world();
    return world != nullptr ? world->get_time() : 0.0f;
}

bool rts_teleport_operation_c::transfer_in_progress(const R<rts_object_c>& portal_object, float t) const
{
    if (!portal_object)
        return false;
    const rts_behaviour_c& b = *portal_object->get_behaviour();
    return b.in_time_window(t) && holds(members, b.get_portal_user().Get());
}

bool rts_teleport_operation_c::transfer_in_progress_now() const { return transfer_in_progress(portal, world_time()); }

void rts_teleport_operation_c::hand_over_transfer()
{
    if (!transfer_in_progress_now())
        return;
    rts_simulation_world_c* world = get_world();
    if (world == nullptr)
        return;
    const rts_object_list_t user = rts_make_object_list(portal->get_behaviour()->get_portal_user());
    release_members(user, false);
    rts_teleport_list_t made;
    made.AddElement(
        R<rts_teleport_operation_c>::Own(new rts_teleport_operation_c(R<rts_teleport_operation_c>(this), user)));
    world->append_teleport_records(made);
}

void rts_teleport_operation_c::keep_transfer(rts_object_list_t& objects) const
{
    if (transfer_in_progress_now())
        remove_from(objects, portal->get_behaviour()->get_portal_user().Get());
}

void rts_teleport_operation_c::start(rts_environment_c* environment_of_portal, R<rts_object_c> portal_object,
                                     const rts_object_list_t& travellers)
{
    clear();
    // 1.
    portal_environment = environment_of_portal;
    portal = portal_object;
    gate = true;
    // 2.
    members = travellers;
    // 3. A linked portal and its destination become partners while the teleport runs.
    rts_behaviour_c& gate_state = *portal->get_behaviour();
    if (rts_object_c* destination = gate_state.get_portal_link()) {
        gate_state.set_portal_partner(R<rts_object_c>(destination));
        destination->get_behaviour()->set_portal_partner(R<rts_object_c>(portal.Get()));
    }
    // 4.
    set_ready_all(false);
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
        rts_behaviour_c& b = *node->element->get_behaviour();
        b.set_mode(rts_behaviour_c::kTeleporting);
        b.set_teleport_state(0);
    }
    // 5. To the docking place, or a free place about it: the traveller nearest the docking place first,
    // so that each goes about as far as to the docking place itself, and they come in as they would there.
    std::vector<rts_object_c*> nearest_first;
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        nearest_first.push_back(node->element.Get());
    const CVector3 dock = portal->get_docking_place();
    std::stable_sort(nearest_first.begin(), nearest_first.end(), [&](const rts_object_c* a, const rts_object_c* b) {
        return (a->position - dock).Length() < (b->position - dock).Length();
    });
    for (rts_object_c* o : nearest_first)
        steer_to_queue(environment, *o, *portal);
}

void rts_teleport_operation_c::advance(float t)
{
    const rts_object_list_t travellers(members);
    for (const rts_object_node_t* node = travellers.GetHeadNode(); node != travellers.GetSentinel(); node = node->next)
        teleport_step(node->element, t);
}

void rts_teleport_operation_c::teleport_step(const R<rts_object_c>& traveller, float t)
{
    rts_object_c& o = *traveller;
    rts_behaviour_c& b = *o.get_behaviour();
    switch (b.get_teleport_state()) {
    case 0: // approach
        keep_off_dock(o);
        if (at_rest(o))
            b.set_teleport_state(1);
        break;
    case 1: // queue: one traveller at a time per portal and partner, none inside either window
        if (portal && portal->get_behaviour()->is_free(t)) {
            // Its turn: it enters from where it waits beside the docking place, as quickly as from the
            // docking place itself, so that the portal passes a queue at the pace it passed travellers
            // that all waited on the docking place; from farther out it goes to the docking place first.
            b.bind(portal);
            if (!waits_beside_dock(o, *b.get_teleport_portal()))
                steer_to_dock(portal_environment, o, *b.get_teleport_portal());
            b.hold_motion_flag(false);
            b.set_teleport_state(2);
        } else {
            keep_off_dock(o);
        }
        break;
    case 2: { // enter
        if (!at_rest(o))
            break;
        rts_object_c& gate_object = *b.get_teleport_portal();
        rts_behaviour_c& g = *gate_object.get_behaviour();
        g.open_window(t, gate_object.get_clamped_range());
        b.release_motion_flag();
        g.set_transfer_lock(false);
        g.set_transfer_started(true);
        b.set_teleport_state(3);
        break;
    }
    case 3: { // transfer
        const R<rts_object_c> through = b.get_teleport_portal();
        if (!through)
            break;
        rts_behaviour_c& g = *through->get_behaviour();
        g.set_transfer_started(false);
        // Due on the first tick at or after the delay: a delay a hair short of the window's end is first
        // reached by a tick just past it, and the traveller still comes out then. A delay beyond the window
        // (a portal class whose TeleportingDuration outlasts its interval) is due at the window's end, where
        // the traveller would otherwise stay inside for good and the portal stay busy for every later one.
        const float due = std::min(g.get_transfer_delay(), g.get_window_length());
        const float d = t - g.get_window_start();
        if (t < g.get_window_start() || d < due || g.get_transfer_lock())
            break;
        const R<rts_object_c> partner = g.get_portal_partner();
        rts_environment_c* destination = g.get_portal_link_environment();
        // Where a traveller held too long is set down instead of the taken exit.
        std::optional<CVector3> aside;
        if (partner && destination != nullptr && !partner->can_launch(destination, o)) {
            // Somebody stands where the traveller would come out: it stays inside (a unit of its own side
            // that is idle, or busy only aiming at enemies beyond its guns, is sent off the exit), and the
            // window is held open at its due time, so that the transfer is due again on the next tick and
            // on every tick until the exit frees. One that stays taken (by another side, by a unit at
            // work) holds it kExitWait at most: then the traveller is set down at the first free place of
            // the exit's search for it, as a turret is, rather than shut the portal for every side until
            // the blocker leaves; where none is free it waits on.
            partner->send_off_launch_point(destination, o);
            if (!g.is_exit_held())
                g.hold_exit(t);
            CVector3 place;
            if (t - g.get_exit_held_since() < kExitWait || !partner->find_unit_place(destination, o, place)) {
                g.open_window(t - due, g.get_window_length());
                break;
            }
            aside = place;
        }
        g.set_transfer_lock(true);
        // Leaving the environment takes the traveller out of the world and of this record.
        portal_environment->remove_object(&o);
        if (partner && destination != nullptr) {
            if (aside)
                partner->put_out(destination, &o, *aside, *aside);
            else
                partner->launch_product(destination, &o);
            g.set_transfer_lock(false);
        } else {
            g.set_transfer_lock(false);
            o.release();
        }
        break;
    }
    default: break;
    }
}

void rts_teleport_operation_c::keep_off_dock(rts_object_c& o) const
{
    if (!portal)
        return;
    const rts_behaviour_c& g = *portal->get_behaviour();
    const R<rts_object_c> user = g.get_portal_user();
    if (!g.is_portal_busy() || !user || user.Get() == &o ||
        user->get_behaviour()->get_teleport_portal().Get() != portal.Get())
        return;
    if ((o.get_body()->get_goal_point() - user->get_body()->get_goal_point()).Length() <
        o.radius + user->radius + kQueueGap)
        steer_to_queue(portal_environment, o, *portal);
}

void rts_teleport_operation_c::close()
{
    gate = false;
    step();
    clear_modes();
    release_motion_flags();
    for (rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        node->element->get_behaviour()->set_transfer_started(false);
}

void rts_teleport_operation_c::stop()
{
    hand_over_transfer();
    close();
    clear();
}

void rts_teleport_operation_c::clear()
{
    if (!portal)
        return;
    rts_behaviour_c& g = *portal->get_behaviour();
    for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next)
        g.unbind(node->element.Get());
}

void rts_teleport_operation_c::release_members(const rts_object_list_t& objects, bool release)
{
    for (const rts_object_node_t* node = objects.GetHeadNode(); node != objects.GetSentinel(); node = node->next) {
        rts_object_c* o = node->element.Get();
        rts_object_node_t* member = members.FindNode(o);
        if (member == nullptr)
            continue;
        const R<rts_object_c> keep = member->element;
        members.RemoveElement(member);
        if (!release)
            continue;
        rts_behaviour_c& b = *o->get_behaviour();
        b.release_upright();
        b.set_mode(rts_behaviour_c::kIdle);
        b.set_transfer_started(false);
        if (portal)
            portal->get_behaviour()->unbind(o);
    }
}

bool rts_teleport_operation_c::remove_object(R<rts_object_c> object)
{
    rts_object_c* o = object.Get();
    if (o == nullptr)
        return false;
    if (portal && (o == portal.Get() || o == portal->get_behaviour()->get_portal_link())) {
        // The gate or its destination leaves: the partners are parted and every traveller let go.
        for (const rts_object_node_t* node = members.GetHeadNode(); node != members.GetSentinel(); node = node->next) {
            rts_behaviour_c& b = *node->element->get_behaviour();
            if (const R<rts_object_c> through = b.get_teleport_portal()) {
                rts_behaviour_c& g = *through->get_behaviour();
                if (const R<rts_object_c> partner = g.get_portal_partner())
                    partner->get_behaviour()->set_portal_partner(R<rts_object_c>());
                g.set_portal_partner(R<rts_object_c>());
            }
            b.set_teleport_portal(R<rts_object_c>());
        }
        close();
        clear();
        portal = R<rts_object_c>();
        portal.SetOwner(true);
        return false;
    }
    if (rts_object_node_t* node = members.FindNode(o)) {
        members.RemoveElement(node);
        o->get_behaviour()->set_mode(rts_behaviour_c::kIdle);
        if (portal)
            portal->get_behaviour()->unbind(o);
    }
    return false;
}

void rts_teleport_operation_c::hand_back(const rts_object_list_t& stopped, rts_object_list_t& out) const
{
    for (const rts_object_node_t* node = stopped.GetHeadNode(); node != stopped.GetSentinel(); node = node->next)
        if (members.FindNode(node->element.Get()) != nullptr)
            out.AddElement(node->element);
}
