/*
 * Connects the local game to a network session. It builds messages for the local player's orders,
 * runs received packets each frame and holds frames until an agreed start time. On the host it
 * also sends world state at intervals. The constructor links session and dispatcher to each other
 * and gives the dispatcher this game and its start state. Each event__ method makes a message from
 * a registered prototype through Make and hands it to Post: the host keeps it in ownOrders_ for
 * ProcessReceived, and a client sends it to the host. In UpdateStart, clients report ready once;
 * the host then pings everyone, sends ping info and a time sync, and sets the start time FrameGate
 * waits for.
 */
#include "net/MultiplayerGame.h"

#include <cmath>
#include <cstdio>

#include "base/errors/ErrorLog.h"
#include "net/NetWorldCommands.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

void IdListFromObjects(CIdList& ids, const rts_object_array_t& objects)
{
    // The list is cleared first, so one list can be reused for two groups. Null objects are
    // skipped, so it can be shorter than the array.
    ids.clear();
    for (const rts_object_c* o : objects)
        if (o != nullptr)
            ids.push_back(o->id);
}

} // namespace

CMultiplayerGame::CMultiplayerGame()
    : session_(std::make_unique<CNetSession>()), dispatcher_(std::make_unique<CGameMessageDispatcher>())
{
    // Session and dispatcher are linked both ways before Reset runs.
    session_->SetDispatcher(dispatcher_.get());
    dispatcher_->SetSession(session_.get());
    dispatcher_->SetGameObject(this, &state_);
    Reset();
}

CMultiplayerGame::~CMultiplayerGame()
{
    // The session's threads end before the dispatcher they use goes.
    session_.reset();
    dispatcher_.reset();
}

void CMultiplayerGame::Reset()
{
    // Clears the start state, the last sync count and any host orders not yet run.
    state_ = CNetStartState();
    lastSyncCount_ = 0;
    ownOrders_.clear();
}

// True when offline or when this player is the host.
bool CMultiplayerGame::IsHostOrOffline() const { return !session_->IsInSession() || session_->IsHost(); }

// In a session a command issued here answers false, so it runs only through its message; received
// commands and offline ones run directly.
bool CMultiplayerGame::IsExecutedLocally(bool issuedLocally) { return !InSession() || !issuedLocally; }

// The host broadcasts; a client sends only to the host.
DPID CMultiplayerGame::GetSendTarget() const { return session_->IsHost() ? DPID_ALLPLAYERS : session_->GetHostId(); }

// ---- the frame

void CMultiplayerGame::ProcessReceived()
{
    if (!InSession())
        return;
    // received_ is emptied at the start and the end. Records are taken from the session only after
    // the own orders ran, so on the host its own orders run first in each frame.
    received_.RemoveAllElements();
    if (session_->IsHost() && !ownOrders_.empty()) {
        // Executed on the host, a message runs its order here and goes to every player as a relay does.
        std::vector<std::unique_ptr<CGameMessage>> own;
        // Swapping ownOrders_ out puts an order posted while these run into the next frame, not
        // into the vector being walked. The unique_ptrs free the messages when own goes out of
        // scope.
        own.swap(ownOrders_);
        // runningOwn_ is true only while the host runs its own orders.
        runningOwn_ = true;
        for (const auto& message : own)
            session_->ExecuteOwnMessage(*message);
        runningOwn_ = false;
    }
    session_->TakeReceived(received_);
    session_->ExecuteAll(received_);
    received_.RemoveAllElements();
}

bool CMultiplayerGame::FrameGate()
{
    if (!InSession() || state_.started)
        return true;
    // The host waits until every player is ready; AllReady is given its own id.
    if (session_->IsHost() && !session_->AllReady(session_->GetLocalId()))
        return false;
    if (!state_.startTimeKnown)
        return false;
    const float now = session_->ClockSeconds();
    if (now < state_.startTime && state_.startTime - now < kStartWindow)
        return false;
    // started latches: later calls answer true at once.
    state_.started = true;
    return true;
}

void CMultiplayerGame::UpdateStart()
{
    if (!InSession())
        return;
    if (!session_->IsHost()) {
        if (!state_.readySent) {
            // readySent is set before Make, so a failed Make is not tried again.
            state_.readySent = true;
            if (auto* ready = Make<CReadyToGameMessage>(kMsgReadyToGame)) {
                ready->SetObjectId(session_->GetLocalId());
                session_->Send(ready, session_->GetHostId(), false);
            }
        }
        return;
    }
    // The +1 counts the host. With four players and three ready, 4 > 4 is false, so the start goes
    // on.
    if (session_->PlayerCount() > state_.readyCount + 1)
        return;
    if (!state_.pingRoundStarted) {
        // The first pass only starts a ping round; later calls wait for AllAnswered.
        state_.pingRoundStarted = true;
        session_->PingAll();
        return;
    }
    if (state_.startAnnounced || !session_->AllAnswered())
        return;
    // startAnnounced limits the announcement to one.
    state_.startAnnounced = true;
    session_->Send(session_->BuildPingInfo(), DPID_ALLPLAYERS, false);
    if (CGameMessage* sync = dispatcher_->CreatePrototypeCopy(kMsgTimeSync))
        session_->Send(sync, DPID_ALLPLAYERS, false);
    const float largest = session_->LargestRoundTrip();
    state_.startTimeKnown = true;
    // The start is the host clock plus the largest round trip, e.g. 10.0 s + 0.25 s = 10.25 s.
    state_.startTime = session_->ClockSeconds() + largest;
    char number[32];
    std::snprintf(number, sizeof number, "%g", largest);
    // The largest round trip is logged as two warning lines.
    ErrorLog::Warn("oto ping max:");
    ErrorLog::Warn(number);
}

void CMultiplayerGame::SynchronizeWorld(float time)
{
    // Because of fabs, a time earlier than lastSync by the interval also triggers a round. A NaN
    // difference fails the >= test and returns.
    if (!InSession() || !session_->IsHost() || !(std::fabs(time - state_.lastSync) >= kSyncInterval))
        return;
    // lastSync moves even when nothing is sent, either because there is no level or because
    // sending was already off.
    state_.lastSync = time;
    rts_layout_c* level = dispatcher_->GetLevel();
    std::uint32_t count = 0;
    if (level != nullptr && session_->IsSendingEnabled()) {
        // Sending stays off while the round is queued, so the worker sends it as one batch.
        session_->SetSendingEnabled(false);
        // Global data goes first, one message per species, then the state of every object in every
        // environment.
        for (const auto& side : level->species())
            SyncGlobal(side.get());
        for (const auto& environment : level->environments())
            for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
                if (SyncObject(o, time))
                    ++count;
        session_->SetSendingEnabled(true);
    }
    // The count of objects whose state was sent; 0 when the round was skipped.
    lastSyncCount_ = count;
    char text[64];
    std::snprintf(text, sizeof text, "ilosc obj: %u", count);
    // A value of 0 gives the trace line a "t: 0" prefix.
    dispatcher_->Trace(text, 0.0);
}

bool CMultiplayerGame::SyncObject(rts_object_c* object, float time)
{
    auto* message = Make<CSynchronizeObjectMessage>(kMsgSynchronizeObject);
    // When Make fails, the object is left untouched.
    if (message == nullptr)
        return false;
    CNetWorldCommands& world = dispatcher_->WorldCommands();
    if (object == nullptr || !world.FillState(object, message->Block())) {
        // The message was never handed to Send, so it is deleted here.
        delete message;
        return false;
    }
    message->SetObjectId(object->id);
    // The object's last sync time is set only once its state was filled.
    world.SetLastSync(object, time);
    session_->Send(message, DPID_ALLPLAYERS, false);
    return true;
}

void CMultiplayerGame::SyncGlobal(rts_species_c* side)
{
    if (side == nullptr)
        return;
    if (auto* message = Make<CSynchronizeGlobalDataMessage>(kMsgSynchronizeGlobalData)) {
        message->Fill(side->id, dispatcher_->WorldCommands().GetFund(side));
        session_->Send(message, DPID_ALLPLAYERS, false);
    }
}

// ---- the senders

template <class Kind> Kind* CMultiplayerGame::Make(std::uint16_t id)
{
    CGameMessage* made = dispatcher_->CreatePrototypeCopy(id);
    // dynamic_cast accepts only a prototype of Kind or a derived kind; any other copy is deleted.
    // For an unregistered id the copy is null and delete does nothing.
    if (auto* kind = dynamic_cast<Kind*>(made))
        return kind;
    delete made;
    return nullptr;
}

void CMultiplayerGame::Post(const char* trace, CGameMessage* message)
{
    if (message == nullptr)
        return;
    // The trace line carries the session clock.
    dispatcher_->Trace(trace, session_->ClockSeconds());
    if (session_->IsHost())
        ownOrders_.emplace_back(message);
    else
        session_->Send(message, GetSendTarget(), false);
}

void CMultiplayerGame::event__Move(const rts_object_array_t& objects, const CVector3& destination)
{
    if (!InSession() || objects.empty())
        return;
    if (auto* m = Make<CMoveGroupMessage>(kMsgMoveGroup)) {
        CIdList ids;
        IdListFromObjects(ids, objects);
        m->SetGroup(ids);
        m->SetDestination(destination);
        Post("event__Move", m);
    }
}

void CMultiplayerGame::event__Attack(const rts_object_array_t& attackers, const rts_object_array_t& targets,
                                     bool attackOnly)
{
    if (!InSession() || attackers.empty() || targets.empty())
        return;
    if (auto* m = Make<CAttackGroupToGroupMessage>(kMsgAttackGroupToGroup)) {
        CIdList ids;
        IdListFromObjects(ids, attackers);
        m->SetGroup(ids);
        IdListFromObjects(ids, targets);
        m->SetSecondGroup(ids);
        // The flag travels as 1 or 0.
        m->SetAttackFlag(attackOnly ? 1 : 0);
        Post("event__Attack", m);
    }
}

void CMultiplayerGame::event__Teleport(const rts_object_array_t& objects, rts_object_c* portal)
{
    if (!InSession() || objects.empty() || portal == nullptr)
        return;
    if (auto* m = Make<CTeleportObjectsMessage>(kMsgTeleportObjects)) {
        CIdList ids;
        IdListFromObjects(ids, objects);
        m->SetObjects(ids);
        m->SetTarget(portal->id);
        Post("event__Teleport", m);
    }
}

void CMultiplayerGame::event__Harvest(const rts_object_array_t& harvesters, const rts_object_array_t& targets)
{
    if (!InSession() || harvesters.empty() || targets.empty())
        return;
    if (auto* m = Make<CHarvestMessage>(kMsgHarvest)) {
        // The targets travel first, the harvesting objects second.
        CIdList ids;
        IdListFromObjects(ids, targets);
        m->SetFirst(ids);
        IdListFromObjects(ids, harvesters);
        m->SetSecond(ids);
        Post("event__Harvest", m);
    }
}

void CMultiplayerGame::event__Dock(rts_object_c* target, rts_object_c* object)
{
    if (!InSession() || target == nullptr || object == nullptr)
        return;
    if (auto* m = Make<CDockObjectMessage>(kMsgDockObject)) {
        m->SetObject(object->id);
        m->SetTarget(target->id);
        Post("event__Dock", m);
    }
}

void CMultiplayerGame::event__Stop(const rts_object_array_t& objects)
{
    if (!InSession() || objects.empty())
        return;
    if (auto* m = Make<CStopCommandMessage>(kMsgStopCommand)) {
        CIdList ids;
        IdListFromObjects(ids, objects);
        m->SetGroup(ids);
        Post("event__Stop", m);
    }
}

void CMultiplayerGame::event__Research(rts_species_c* side, rts_invention_c* invention)
{
    if (!InSession() || side == nullptr)
        return;
    if (auto* m = Make<CStartResearchMessage>(kMsgStartResearch)) {
        // The invention travels as the id WorldCommands gives it.
        m->SetResearch(side->id, dispatcher_->WorldCommands().InventionId(invention));
        Post("event__Research", m);
    }
}

void CMultiplayerGame::event__terminateResearch(rts_species_c* side, rts_invention_c* invention)
{
    if (!InSession() || side == nullptr)
        return;
    if (auto* m = Make<CTerminateResearchMessage>(kMsgTerminateResearch)) {
        m->SetResearch(side->id, dispatcher_->WorldCommands().InventionId(invention));
        Post("event__terminateResearch", m);
    }
}

void CMultiplayerGame::event__setTactic(rts_object_c* object, int32_t value)
{
    if (!InSession() || object == nullptr)
        return;
    if (auto* m = Make<CSetTacticsMessage>(kMsgSetTactics)) {
        m->SetObjectId(object->id);
        // A negative value wraps: -1 becomes 4294967295.
        m->SetTactics(static_cast<std::uint32_t>(value));
        Post("event__setTactic", m);
    }
}

void CMultiplayerGame::SendObjectCommand(const char* trace, std::uint16_t id, rts_object_c* object)
{
    if (!InSession() || object == nullptr)
        return;
    // Make succeeds for any registered kind that is a CObjectMessage or derived from it, so one
    // helper serves the six single-object commands.
    if (auto* m = Make<CObjectMessage>(id)) {
        m->SetObjectId(object->id);
        Post(trace, m);
    }
}

void CMultiplayerGame::event__destroyObject(rts_object_c* object)
{
    SendObjectCommand("event__destroyObject", kMsgDestroyObject, object);
}
void CMultiplayerGame::event__sellObject(rts_object_c* object)
{
    SendObjectCommand("event__sellObject", kMsgSellObject, object);
}
void CMultiplayerGame::event__repairObject(rts_object_c* object)
{
    SendObjectCommand("event__repairObject", kMsgRepairObject, object);
}
void CMultiplayerGame::event__disrepairObject(rts_object_c* object)
{
    SendObjectCommand("event__disrepairObject", kMsgDisrepairObject, object);
}
void CMultiplayerGame::event__blast(rts_object_c* object) { SendObjectCommand("event__blast", kMsgBlast, object); }
void CMultiplayerGame::event__unload(rts_object_c* object) { SendObjectCommand("event__unload", kMsgUnload, object); }

void CMultiplayerGame::event__setRallyPoint(rts_object_c* object, const CVector3& point)
{
    if (!InSession() || object == nullptr)
        return;
    if (auto* m = Make<CSetRallyPointMessage>(kMsgSetRallyPoint)) {
        m->SetObjectId(object->id);
        m->SetPoint(point);
        Post("event__setRallyPoint", m);
    }
}

void CMultiplayerGame::event__buildObject(rts_object_c* prototype, rts_object_c* object, uint32_t id,
                                         const char* name)
{
    if (!InSession() || prototype == nullptr || object == nullptr)
        return;
    // The id is 0 (the host draws a fresh one when it runs the build and sends it on); the product's
    // name travels with it, so it is launched under one name everywhere.
    if (auto* m = Make<CBuildObjectMessage>(kMsgBuildObject)) {
        m->Set(id, prototype->id, object->id);
        m->Name() = name != nullptr ? name : "";
        char text[96];
        // The object's id is traced as "facid" and the given id as "objid"; snprintf truncates the
        // line to fit text.
        std::snprintf(text, sizeof text, "event__buildObject facid: %u, objid: %u", object->id, id);
        Post(text, m);
    }
}

void CMultiplayerGame::event__cancelBuildObject(rts_object_c* prototype, rts_object_c* object, uint32_t id)
{
    if (!InSession() || prototype == nullptr || object == nullptr)
        return;
    if (auto* m = Make<CCancelBuildObjectMessage>(kMsgCancelBuildObject)) {
        // The order differs from the build message's Set: the object id goes first and the given
        // id last.
        m->Set(object->id, prototype->id, id);
        Post("event__cancelBuildObject", m);
    }
}
