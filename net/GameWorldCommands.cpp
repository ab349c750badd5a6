/*
 * Forwards received game commands to the world model's objects and sides, and moves a body's
 * motion state between the world and the synchronisation's state block. FillState reads the
 * controller, the object and its behaviour's steering goal and group into a block, and ApplyState
 * writes the same fields back. SetTrack applies the smaller motion record. SetLastSync stores
 * times in lastSync_ by object id, and LastSync reads them back.
 */
#include "net/GameWorldCommands.h"

#include <bit>

#include "net/GameMessages.h"
#include "simulation/Group.h"
#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"

namespace {

using controller_t = rts_motion_controller_c;

// The object's steering goal: the destination the world reserved for its current command (null while
// it has none).
rts_goal_c* SteeringGoal(const rts_behaviour_c& behaviour)
{
    // The waypoint is taken to be a goal list node, so the goal is its element, and a null
    // waypoint yields a null goal.
    auto* node = static_cast<CListNode<rts_goal_c>*>(behaviour.get_waypoint());
    return node != nullptr ? node->element.Get() : nullptr;
}

// The formation group the object belongs to, or null.
rts_group_c* GroupOf(const rts_behaviour_c& behaviour)
{
    return behaviour.in_group() ? behaviour.get_group() : nullptr;
}

} // namespace

// ---- commands to one object

void CGameWorldCommands::SetTactics(rts_object_c* object, std::uint32_t tactics, bool issuedLocally)
{
    object->set_tactics(tactics, issuedLocally);
}

void CGameWorldCommands::Command(rts_object_c* object, ObjectCommand command, bool issuedLocally)
{
    // There is no default case, so a command value outside these six does nothing.
    switch (command) {
    case ObjectCommand::kDestroy: object->destroy(issuedLocally); break;
    case ObjectCommand::kSell: object->sell(issuedLocally); break;
    case ObjectCommand::kRepair: object->repair(issuedLocally); break;
    case ObjectCommand::kDisrepair: object->disrepair(issuedLocally); break;
    case ObjectCommand::kBlast: object->blast(issuedLocally); break;
    case ObjectCommand::kUnload: object->unload(issuedLocally); break;
    }
}

void CGameWorldCommands::SetRallyPoint(rts_object_c* object, const CVector3& point, bool issuedLocally)
{
    object->set_rally_point(point, issuedLocally);
}

// ---- production

rts_object_c* CGameWorldCommands::FindPrototype(rts_species_c* side, std::uint32_t prototypeId)
{
    // The first match is returned, so if two classes hold the same id, the earlier class wins.
    // Without a match the result is null.
    for (const auto& objectClass : side->object_classes())
        for (rts_object_c* p = objectClass->get_head(); p != nullptr; p = p->get_next())
            if (p->id == prototypeId)
                return p;
    return nullptr;
}

void CGameWorldCommands::BuildObject(rts_object_c* factory, rts_object_c* prototype, std::uint32_t id,
                                     bool issuedLocally, const char* name)
{
    factory->build_object(prototype, name, id, issuedLocally);
}

std::uint32_t CGameWorldCommands::CancelBuild(rts_object_c* factory, rts_object_c* prototype, bool issuedLocally)
{
    // cancel_build removes the last queue entry of the prototype: its id is the one cancelled.
    const auto& prototypes = factory->get_queue_prototypes();
    const std::size_t before = prototypes.size();
    std::uint32_t candidate = 0;
    // Counting down with `i-- > 0` visits i = before-1 down to 0 without unsigned wrap-around. The
    // id must be read before cancel_build, which removes the entry. Example: prototypes [A,B,A]
    // and ids [7,8,9]; cancelling A picks i=2 and candidate 9.
    for (std::size_t i = before; i-- > 0;)
        if (prototypes[i] == prototype) {
            candidate = factory->get_queue_ids()[i];
            break;
        }
    factory->cancel_build(prototype, issuedLocally);
    // In the example the size drops from 3 to 2, so 9 is returned. If cancel_build removed
    // nothing, the size is unchanged and the result is 0, even when a candidate was found.
    return factory->get_queue_prototypes().size() < before ? candidate : 0;
}

void CGameWorldCommands::RaiseObjectIds(std::uint32_t number) { rts_raise_object_ids(number); }

// ---- research and funds

std::uint32_t CGameWorldCommands::InventionId(rts_invention_c* invention)
{
    // A null invention maps to id 0.
    return invention != nullptr ? invention->get_id() : 0;
}

rts_invention_c* CGameWorldCommands::FindInvention(rts_species_c* side, std::uint32_t inventionId)
{
    return side->find_invention_by_id(inventionId);
}

void CGameWorldCommands::StartResearch(rts_species_c* side, rts_invention_c* invention, bool issuedLocally)
{
    side->start_research(invention, issuedLocally);
}

void CGameWorldCommands::TerminateResearch(rts_species_c* side, rts_invention_c* invention, bool issuedLocally)
{
    side->terminate_research(invention, issuedLocally);
}

double CGameWorldCommands::GetFund(rts_species_c* side) { return side->get_fund(); }

void CGameWorldCommands::SetFund(rts_species_c* side, double fund) { side->set_fund(fund); }

// ---- the body's state

bool CGameWorldCommands::FillState(rts_object_c* object, CObjectStateBlock& block)
{
    const rts_physical_object_c* body = object->get_body();
    if (body == nullptr)
        return false;
    const controller_t& c = body->get_controller();
    // Turning selects both the source of positionCopy and flag bit 0.
    const bool turning = c.mode == controller_t::kModeTurn;
    // bit_cast keeps the float's exact bits in the word. ApplyState reverses it, so the limit
    // round-trips unchanged.
    block.motionWord = std::bit_cast<std::uint32_t>(c.speed_limit);
    block.destination = c.goal_point_copy; // the body keeps its goal point and this copy equal
    block.positionCopy = turning ? c.target_angles : c.goal_point_copy;
    block.speed = c.speed;
    block.heading = c.angles.x;
    block.pitch = c.angles.y;
    block.motion1 = c.roll;
    block.position = c.position;
    block.velocityX = c.velocity.x;
    block.velocityY = c.velocity.y;
    block.motion2 = c.roll_rate;
    // The fill amount is written only while the object is filling. Otherwise the block keeps
    // whatever value the caller put there.
    if ((object->state_flags & CObjectStateBlock::kStateFilling) != 0)
        block.fillAmount = object->capacity * object->fill_fraction;
    // Assignment replaces any flags the caller set. The leader bit can only be added afterwards.
    block.flags =
        (turning ? CObjectStateBlock::kFlagMode2 : 0u) | (c.arrived_flag ? CObjectStateBlock::kFlagArrived : 0u);
    // Without a behaviour, goal or group, goalDestination and headingPoint keep the caller's
    // values.
    if (const rts_behaviour_c* behaviour = object->get_behaviour()) {
        if (const rts_goal_c* goal = SteeringGoal(*behaviour))
            block.goalDestination = goal->position;
        if (const rts_group_c* group = GroupOf(*behaviour)) {
            block.headingPoint = group->destination;
            // Leadership is tested by pointer identity with the group's leader.
            if (group->leader.Get() == object)
                block.flags |= CObjectStateBlock::kFlagGroupLeader;
        }
    }
    block.energy = object->energy;
    return true;
}

void CGameWorldCommands::ApplyState(rts_object_c* object, const CObjectStateBlock& block)
{
    rts_physical_object_c* body = object->get_body();
    if (body == nullptr)
        return;
    controller_t& c = body->get_controller();
    // 1. The body's motion.
    body->restore_goal_point(block.destination);
    body->set_position(block.position);
    body->set_speed(block.speed);
    c.speed_limit = std::bit_cast<float>(block.motionWord);
    c.angles.x = block.heading;
    c.angles.y = block.pitch;
    c.roll = block.motion1;
    c.velocity.x = block.velocityX;
    c.velocity.y = block.velocityY;
    c.roll_rate = block.motion2;
    // 2., 3. Energy and the filled amount.
    if (block.energy > 0.0f)
        object->set_energy(block.energy);
    // This tests the receiving object's own state flags, not anything in the block.
    if ((object->state_flags & CObjectStateBlock::kStateFilling) != 0)
        object->set_filled(block.fillAmount);
    // 4. The steering goal and the group's heading; 5. the group's leader.
    if (const rts_behaviour_c* behaviour = object->get_behaviour()) {
        if (rts_goal_c* goal = SteeringGoal(*behaviour))
            goal->position = block.goalDestination;
        if (rts_group_c* group = GroupOf(*behaviour)) {
            group->set_destination(block.headingPoint);
            // A missing leader bit never clears leadership. It only leaves the current leader in
            // place.
            if ((block.flags & CObjectStateBlock::kFlagGroupLeader) != 0)
                group->set_leader(R<rts_object_c>(object));
        }
    }
    // 6. Free movement towards the goal copy, or the turn on the spot at rest.
    if ((block.flags & CObjectStateBlock::kFlagMode2) == 0) {
        body->free_turning();
        c.goal_point_copy = block.positionCopy;
    } else {
        body->turn_to(rts_direction_of_angles(block.positionCopy));
        // This overrides the speed set from the block above, so a turning body is always left at
        // rest.
        body->set_speed(0.0f);
        c.target_angles = block.positionCopy;
    }
    // 7.
    c.arrived_flag = (block.flags & CObjectStateBlock::kFlagArrived) != 0 ? 1 : 0;
}

// operator[] inserts or overwrites the entry, and no shown code erases entries.
void CGameWorldCommands::SetLastSync(rts_object_c* object, float time) { lastSync_[object->id] = time; }

bool CGameWorldCommands::LastSync(std::uint32_t objectId, float& time) const
{
    // On a miss, time is left untouched.
    const auto it = lastSync_.find(objectId);
    if (it == lastSync_.end())
        return false;
    time = it->second;
    return true;
}

void CGameWorldCommands::SetTrack(rts_object_c* object, const CMotionRecord& record)
{
    // With no body the record is ignored.
    rts_physical_object_c* body = object->get_body();
    if (body == nullptr)
        return;
    body->set_speed(record.speed);
    // Velocity and angles get zero z components. The record carries only x and y.
    body->set_velocity(CVector3(record.velocityX, record.velocityY, 0.0f));
    body->set_angles(CVector3(record.heading, record.pitch, 0.0f));
    body->set_position(record.goalPoint);
    body->restore_goal_point(record.destination);
    // Roll and roll rate are written straight into the controller, which has no setter calls for
    // them here.
    rts_motion_controller_c& c = body->get_controller();
    c.roll = record.motion1;
    c.roll_rate = record.motion2;
}
