// What every game command message does when it executes on the receiving machine (main thread, under
// the session's execution lock). Orders and object commands become the world's own operations with
// issued-locally false, so the world runs them here and does not send them again; on the host a
// received order is also relayed to every player (a clone, destination 0), which is how a client's own
// order reaches every machine, the client included. The host relays moveGroup and stopCommand before
// the order runs and every other kind after; only when the execution found what it needed.
//
// Traces: "execute message - <name>" at the start and "end execute message - <name>" at the end, with
// the session clock, written whether or not anything was found (the exceptions are noted at each kind).
#include <cstdio>

#include "net/GameMessageDispatcher.h"
#include "net/GameMessages.h"
#include "net/MultiplayerGame.h"
#include "net/NetLobby.h"
#include "net/NetSession.h"
#include "net/NetWorldCommands.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"

namespace {

// The id part of an object id (without the pool and queue bits).
constexpr std::uint32_t kObjectIdNumberMask = 0x1FFFFFFF;

CGameMessageDispatcher* Game(CMessageDispatcher& dispatcher)
{
    return dynamic_cast<CGameMessageDispatcher*>(&dispatcher);
}

// The start and end trace lines of an execution.
class ExecutionTrace {
public:
    ExecutionTrace(CGameMessageDispatcher& d, const char* name, bool endLine = true)
        : d_(d), name_(name), endLine_(endLine)
    {
        std::snprintf(text_, sizeof text_, "execute message - %s", name_);
        d_.Trace(text_, d_.Clock());
    }
    ~ExecutionTrace()
    {
        if (!endLine_)
            return;
        std::snprintf(text_, sizeof text_, "end execute message - %s", name_);
        d_.Trace(text_, d_.Clock());
    }

private:
    CGameMessageDispatcher& d_;
    const char* name_;
    bool endLine_;
    char text_[96];
};

// Runs an execution on the game's dispatcher between its start and end trace lines; a message executed
// outside a game (another dispatcher) does nothing.
template <class Body> void InGame(CMessageDispatcher& dispatcher, const char* name, Body body)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr)
        return;
    ExecutionTrace trace(*d, name);
    body(d);
}

bool IsHost(const CGameMessageDispatcher& d) { return d.GetSession() != nullptr && d.GetSession()->IsHost(); }

// The host sends a copy of the executed message to every player.
void Relay(CGameMessageDispatcher& d, const CGameMessage& message)
{
    if (IsHost(d))
        d.GetSession()->Send(message.Clone(), DPID_ALLPLAYERS, false);
}

// The lobby registered with the session, or null.
CNetLobby* Lobby(const CGameMessageDispatcher& d)
{
    return d.GetSession() != nullptr ? d.GetSession()->GetLobby() : nullptr;
}

rts_object_c* FindObject(CGameMessageDispatcher& d, std::uint32_t id)
{
    rts_object_c* object = nullptr;
    FindObjectById(d.GetLevel(), id, object);
    return object;
}

rts_species_c* FindSide(CGameMessageDispatcher& d, std::uint32_t id)
{
    if (d.GetLevel() == nullptr)
        return nullptr;
    for (const auto& side : d.GetLevel()->species())
        if (side->id == id)
            return side.get();
    return nullptr;
}

// The commands that carry only an object id: the object's operation, then the relay.
void ExecuteObjectCommand(CMessageDispatcher& dispatcher, const CObjectMessage& message, ObjectCommand command)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr)
        return;
    ExecutionTrace trace(*d, message.GetKindName());
    if (rts_object_c* object = FindObject(*d, message.GetObjectId())) {
        d->WorldCommands().Command(object, command, false);
        Relay(*d, message);
    }
}

} // namespace

// ---- orders

void CMoveGroupMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (d->GetLevel() == nullptr || group_.empty())
            return;
        // The environment of the first object found is the order's; objects of another one are dropped.
        rts_object_array_t objects;
        rts_environment_c* environment = nullptr;
        for (std::uint32_t id : group_) {
            rts_object_c* object = nullptr;
            rts_environment_c* holder = FindObjectById(d->GetLevel(), id, object);
            if (holder == nullptr)
                continue;
            if (environment == nullptr)
                environment = holder;
            if (holder == environment)
                objects.push_back(object);
        }
        if (objects.empty())
            return;
        Relay(*d, *this);
        environment->move_group(objects, destination_, false, false);
    });
}

void CStopCommandMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        rts_object_array_t objects;
        rts_environment_c* environment = nullptr;
        d->CollectObjects(objects, group_, environment);
        if (environment == nullptr)
            return;
        Relay(*d, *this);
        environment->stop(objects, false);
    });
}

void CAttackGroupToGroupMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (d->GetLevel() == nullptr)
            return;
        rts_object_array_t targets, attackers;
        rts_environment_c* environment = nullptr;
        d->CollectObjects(targets, second_, environment);
        d->CollectObjects(attackers, group_, environment);
        if (targets.empty() || attackers.empty() || environment == nullptr)
            return;
        environment->attack_group_to_group(targets, attackers, attackFlag_ != 0, false);
        Relay(*d, *this);
    });
}

void CHarvestMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (d->GetLevel() == nullptr)
            return;
        rts_object_array_t harvesters, targets;
        rts_environment_c* environment = nullptr;
        d->CollectObjects(harvesters, second_, environment);
        d->CollectObjects(targets, group_, environment);
        if (harvesters.empty() || targets.empty() || environment == nullptr)
            return;
        // The environment names the targets first.
        environment->harvest(targets, harvesters, false);
        Relay(*d, *this);
    });
}

void CTeleportObjectsMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (d->GetLevel() == nullptr || group_.empty() || second_.empty())
            return;
        rts_object_c* portal = nullptr;
        rts_environment_c* environment = FindObjectById(d->GetLevel(), second_.front(), portal);
        if (environment == nullptr)
            return;
        rts_object_array_t objects;
        for (std::uint32_t id : group_) {
            rts_object_c* object = nullptr;
            if (FindObjectById(d->GetLevel(), id, object) == environment)
                objects.push_back(object);
        }
        if (objects.empty())
            return;
        environment->teleport_objects(portal, objects, false);
        Relay(*d, *this);
    });
}

void CDockObjectMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (d->GetLevel() == nullptr)
            return;
        rts_object_array_t objects;
        rts_environment_c* environment = nullptr;
        d->CollectObjects(objects, group_, environment);
        if (environment == nullptr || second_.empty())
            return;
        rts_object_c* dock = FindObject(*d, second_.front());
        if (dock == nullptr)
            return;
        environment->dock_object(dock, objects, false);
        Relay(*d, *this);
    });
}

// ---- object commands

void CSetTacticsMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (rts_object_c* object = FindObject(*d, objectId_)) {
            d->WorldCommands().SetTactics(object, tactics_, false);
            Relay(*d, *this);
        }
    });
}

void CDestroyObjectMessage::Execute(CMessageDispatcher& d) { ExecuteObjectCommand(d, *this, ObjectCommand::kDestroy); }
void CSellObjectMessage::Execute(CMessageDispatcher& d) { ExecuteObjectCommand(d, *this, ObjectCommand::kSell); }
void CRepairObjectMessage::Execute(CMessageDispatcher& d) { ExecuteObjectCommand(d, *this, ObjectCommand::kRepair); }
void CDisrepairObjectMessage::Execute(CMessageDispatcher& d)
{
    ExecuteObjectCommand(d, *this, ObjectCommand::kDisrepair);
}
void CBlastMessage::Execute(CMessageDispatcher& d) { ExecuteObjectCommand(d, *this, ObjectCommand::kBlast); }
void CUnloadMessage::Execute(CMessageDispatcher& d) { ExecuteObjectCommand(d, *this, ObjectCommand::kUnload); }

void CSetRallyPointMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (rts_object_c* object = FindObject(*d, objectId_)) {
            d->WorldCommands().SetRallyPoint(object, point_, false);
            Relay(*d, *this);
        }
    });
}

void CBuildObjectMessage::Execute(CMessageDispatcher& dispatcher)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr)
        return;
    char text[96];
    std::snprintf(text, sizeof text, "execute message - buildObject id: %u", objectId_);
    d->Trace(text, d->Clock());
    rts_object_c* factory = FindObject(*d, factoryId_);
    rts_object_c* prototype = nullptr;
    if (factory != nullptr && factory->side != nullptr)
        prototype = d->WorldCommands().FindPrototype(factory->side, prototypeId_);
    if (prototype != nullptr) {
        if (IsHost(*d)) {
            // The host draws the product's id: the build runs here under a fresh id, and a copy that
            // carries it goes to every player.
            const std::size_t before = factory->get_queue_ids().size();
            d->WorldCommands().BuildObject(factory, prototype, 0, false, name_.c_str());
            if (factory->get_queue_ids().size() > before) {
                auto* copy = static_cast<CBuildObjectMessage*>(Clone());
                copy->SetObjectId(factory->get_queue_ids().back());
                d->GetSession()->Send(copy, DPID_ALLPLAYERS, false);
            }
        } else {
            // The host's id: the counter is raised past it, so ids drawn here later do not meet the
            // host's (as a savegame load does).
            d->WorldCommands().RaiseObjectIds(objectId_ & kObjectIdNumberMask);
            d->WorldCommands().BuildObject(factory, prototype, objectId_, false, name_.c_str());
        }
    }
    d->Trace("end execute message - buildObject", d->Clock());
}

void CCancelBuildObjectMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        rts_object_c* factory = FindObject(*d, factoryId_);
        if (factory == nullptr || factory->side == nullptr)
            return;
        rts_object_c* prototype = d->WorldCommands().FindPrototype(factory->side, objectId_);
        if (IsHost(*d)) {
            if (prototype == nullptr)
                return;
            cancelledId_ = d->WorldCommands().CancelBuild(factory, prototype, false);
            Relay(*d, *this);
            return;
        }
        rts_object_c* cancelled = nullptr;
        rts_environment_c* environment =
            cancelledId_ != 0 ? FindObjectById(d->GetLevel(), cancelledId_, cancelled) : nullptr;
        if (environment != nullptr) {
            // The product exists here already: it leaves the environment (and with it the world) as a
            // removal does, then goes back to its prototype's pool.
            environment->remove_object(cancelled);
            cancelled->release();
        } else if (prototype != nullptr) {
            d->WorldCommands().CancelBuild(factory, prototype, false);
        }
    });
}

void CCancelCommandMessage::Execute(CMessageDispatcher& dispatcher)
{
    if (CGameMessageDispatcher* d = Game(dispatcher))
        ExecutionTrace trace(*d, GetKindName());
}

void CSetTrackObjMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (rts_object_c* object = FindObject(*d, objectId_))
            d->WorldCommands().SetTrack(object, record_);
    });
}

// ---- research

void CStartResearchMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        rts_species_c* side = FindSide(*d, speciesId_);
        rts_invention_c* invention = side ? d->WorldCommands().FindInvention(side, inventionId_) : nullptr;
        if (invention != nullptr) {
            d->WorldCommands().StartResearch(side, invention, false);
            Relay(*d, *this);
        }
    });
}

void CTerminateResearchMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        rts_species_c* side = FindSide(*d, speciesId_);
        rts_invention_c* invention = side ? d->WorldCommands().FindInvention(side, inventionId_) : nullptr;
        if (invention != nullptr) {
            d->WorldCommands().TerminateResearch(side, invention, false);
            Relay(*d, *this);
        }
    });
}

// ---- the start protocol

void CSetHostIdMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (d->GetSession() != nullptr)
            d->GetSession()->SetHostId(objectId_);
    });
}

void CReadyToGameMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        // Only a known player's change to ready counts: a copy, or a player without a record, changes
        // nothing.
        if (!IsHost(*d))
            return;
        for (const CNetSession::ReadyRecord& r : d->GetSession()->ReadyTable()) {
            if (r.playerId != objectId_)
                continue;
            if (!r.ready && d->GetSession()->MarkReady(objectId_))
                ++d->ReadyCount();
            break;
        }
    });
}

void CPingGameMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        CNetSession* session = d->GetSession();
        if (session == nullptr)
            return;
        const DPID sender = d->GetCurrentHeader().sender;
        if (!session->IsHost()) {
            session->Send(Clone(), sender, false);
        } else if (CNetSession::PingRecord* record = session->FindPingEntry(sender)) {
            record->answered = session->ClockSeconds();
        }
    });
}

void CPingInfoMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        const DPID local = d->GetSession() != nullptr ? d->GetSession()->GetLocalId() : 0;
        d->OwnRoundTrip() = 0.0f;
        float largest = 0.0f;
        for (const CPingEntry& e : entries_) {
            if (e.playerId == local)
                d->OwnRoundTrip() = e.roundTrip;
            if (e.roundTrip > largest)
                largest = e.roundTrip;
        }
        d->LargestRoundTrip() = largest;
    });
}

void CTimeSyncMessage::Execute(CMessageDispatcher& dispatcher)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr || d->GetSession() == nullptr)
        return;
    d->StartTimeKnown() = true;
    d->StartTime() = d->GetSession()->ClockSeconds() + (d->LargestRoundTrip() - d->OwnRoundTrip()) * 0.5f;
}

void CStartGameMessage::Execute(CMessageDispatcher& dispatcher)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr)
        return;
    d->Trace("execute message - startGame", -1.0);
    if (CNetLobby* lobby = Lobby(*d))
        lobby->StartGame(values_);
}

// ---- lobby: nothing while no lobby with a table is registered

void CLobbySlotMessage::Execute(CMessageDispatcher& dispatcher)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr)
        return;
    CNetLobby* lobby = Lobby(*d);
    if (lobby == nullptr || !lobby->HasTable())
        return;
    if (!IsHost(*d)) {
        // A colour that indexes no colour image is ignored.
        if (value_ < CNetLobby::kSlotCount)
            lobby->ApplySlotColour(playerId_, static_cast<std::int32_t>(value_));
        return;
    }
    if (kind_ <= 2)
        lobby->OnSlotRequest(playerId_, flag_, kind_);
}

bool IsValidPlayersInfo(const CSetDialogPlayersInfoMessage& info, int mapCount)
{
    const auto& entries = info.GetEntries();
    if (entries.size() > static_cast<std::size_t>(CNetLobby::kSlotCount) || info.GetNames().size() != entries.size())
        return false;
    for (const CPlayerEntry& e : entries)
        if (e.colour < 0 || e.colour > 7 || e.team < 0 || e.team > 7 || e.state < 0 || e.state > 2 || e.side > 1)
            return false;
    const std::uint32_t gameType = info.Options().Word(4);
    const std::uint32_t mapIndex = info.Options().Word(5);
    const std::uint32_t maps = mapCount > 0 ? static_cast<std::uint32_t>(mapCount) : 1u;
    return gameType <= 2 && mapIndex < maps;
}

void CSetDialogPlayersInfoMessage::Execute(CMessageDispatcher& dispatcher)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr)
        return;
    d->Trace("execute msg setDialogPlayersInfo", -1.0);
    CNetLobby* lobby = Lobby(*d);
    if (lobby != nullptr && lobby->HasTable()) {
        if (IsHost(*d)) {
            // The host answers the sender with its current table.
            // A copy of the registered prototype carries the kind's wire id.
            auto* answer = dynamic_cast<CSetDialogPlayersInfoMessage*>(Clone());
            if (answer != nullptr) {
                lobby->FillPlayersInfo(*answer);
                d->GetSession()->Send(answer, d->GetCurrentHeader().sender, false);
            }
        } else if (!entries_.empty() && IsValidPlayersInfo(*this, lobby->MapCount())) {
            lobby->ApplyPlayersInfo(*this);
            char text[64];
            std::snprintf(text, sizeof text, "numer levelu : %u", options_.Word(5));
            d->Trace(text, -1.0);
        }
    }
    d->Trace("end execute msg setDialogPlayersInfo", -1.0);
}

void CPlayerJoinedNotice::Execute(CMessageDispatcher& dispatcher)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr)
        return;
    if (CNetLobby* lobby = Lobby(*d))
        lobby->OnPlayerJoined(player_);
}

void CPlayerLeftNotice::Execute(CMessageDispatcher& dispatcher)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr)
        return;
    CNetLobby* lobby = Lobby(*d);
    if (lobby == nullptr)
        return;
    lobby->OnPlayerGone(player_);
    // The session reports the host's departure through this notice so that the lobby hears of it here,
    // on the main thread, rather than on the receive thread.
    const CNetSession* session = d->GetSession();
    if (session != nullptr && !session->IsHost() && player_.GetId() != 0 && player_.GetId() == session->GetHostId())
        lobby->OnHostLeft();
}

// ---- synchronisation

void CSynchronizeObjectMessage::Execute(CMessageDispatcher& dispatcher)
{
    CGameMessageDispatcher* d = Game(dispatcher);
    if (d == nullptr)
        return;
    char text[96];
    std::snprintf(text, sizeof text, "execute message - synchronizeObject: %u", objectId_);
    d->Trace(text, d->Clock());
    if (rts_object_c* object = FindObject(*d, objectId_))
        d->WorldCommands().ApplyState(object, block_);
}

void CSynchronizeGlobalDataMessage::Execute(CMessageDispatcher& dispatcher)
{
    InGame(dispatcher, GetKindName(), [&](CGameMessageDispatcher* d) {
        if (rts_species_c* side = FindSide(*d, objectId_))
            d->WorldCommands().SetFund(side, static_cast<double>(fund_));
    });
}
