/*
 * Builds the game's dispatcher and decides which received messages run. SetLevel turns the level's
 * game-setup seats into pairs of player and side id, and AssignSeatSide and ReleaseSeat add and
 * remove pairs. Admits checks a message's ordered objects and named side against those pairs.
 * ExecuteMessage asks Admits about the current header's sender, hands admitted messages to the
 * base dispatcher, and counts, traces and warns about the rest. FindObjectById is the lookup
 * shared by CollectObjects, Admits and the executions.
 */
#include "net/GameMessageDispatcher.h"

#include "net/NetSession.h"
#include "net/GameWorldCommands.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/hooks/GameSetup.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

#include <algorithm>
#include <cstdio>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"

CGameMessageDispatcher::CGameMessageDispatcher()
    : ownCommands_(std::make_unique<CGameWorldCommands>()), commands_(ownCommands_.get())
{
    RegisterGameMessages(*this);
}

CGameMessageDispatcher::~CGameMessageDispatcher() = default;

void CGameMessageDispatcher::SetGameObject(CMultiplayerGame* game, CNetStartState* state)
{
    game_ = game;
    // A null state falls back to the dispatcher's own, so the start-state accessors always have a
    // record to use.
    state_ = state != nullptr ? state : &ownState_;
}

void CGameMessageDispatcher::SetWorldCommands(CNetWorldCommands* commands)
{
    commands_ = commands != nullptr ? commands : ownCommands_.get();
}

double CGameMessageDispatcher::Clock() const { return session_ != nullptr ? session_->ClockSeconds() : -1.0; }

rts_environment_c* FindObjectById(const rts_layout_c* level, std::uint32_t id, rts_object_c*& object)
{
    // The object is cleared first, so a caller sees null in it whenever no environment is
    // returned.
    object = nullptr;
    if (level == nullptr)
        return nullptr;
    for (const auto& environment : level->environments()) {
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            if (o->id == id) {
                object = o;
                return environment.get();
            }
        }
    }
    return nullptr;
}

std::uint32_t CGameMessageDispatcher::CollectObjects(rts_object_array_t& objects, const CIdList& ids,
                                                     rts_environment_c*& environment) const
{
    environment = nullptr;
    // Without a level nothing is appended, and the answer is the count the array already held.
    if (level_ == nullptr)
        return static_cast<std::uint32_t>(objects.size());
    for (std::uint32_t id : ids) {
        rts_object_c* object = nullptr;
        rts_environment_c* holder = FindObjectById(level_, id, object);
        if (holder != nullptr) {
            objects.push_back(object);
            // Each hit overwrites the environment, so it names the holder of the last id found:
            // ids {5, 9} held by environments A and B give both objects and B.
            environment = holder;
        }
    }
    return static_cast<std::uint32_t>(objects.size());
}

void CGameMessageDispatcher::SetLevel(rts_layout_c* level)
{
    level_ = level;
    // The seats are cleared before the null checks, so a null level or a level without setup keeps
    // no pairs from the level before.
    seatSides_.clear();
    const CSavegameCatalogue* setup = level != nullptr ? level->get_setup() : nullptr;
    if (setup == nullptr)
        return;
    for (const CSavegameCatalogue::lobby_seat_t& seat : setup->multiplayer_game.seats) {
        // Seats with player id 0 hold no player and get no side.
        if (seat.player_id == 0)
            continue;
        // A seat beyond the map's starts plays no side of this level.
        const CStr name = CSavegameCatalogue::seat_side_name(seat);
        // Names compare without case, and every matching side is assigned, so one seat may yield
        // several pairs.
        for (const auto& side : level->species())
            if (StrCmpNoCase(side->name.c_str(), name.c_str()) == 0)
                AssignSeatSide(seat.player_id, side->id);
    }
}

void CGameMessageDispatcher::AssignSeatSide(DPID player, std::uint32_t sideId)
{
    // Duplicates are not filtered; ReleaseSeat removes every pair of the player.
    seatSides_.emplace_back(player, sideId);
}

void CGameMessageDispatcher::ReleaseSeat(DPID player)
{
    seatSides_.erase(std::remove_if(seatSides_.begin(), seatSides_.end(),
                                    [&](const std::pair<DPID, std::uint32_t>& s) { return s.first == player; }),
                     seatSides_.end());
}

bool CGameMessageDispatcher::Admits(const CGameMessage& message, DPID sender) const
{
    // Without a session every message passes, as do system notices and this machine's own
    // messages.
    if (session_ == nullptr || sender == DPID_SYSMSG || sender == session_->GetLocalId())
        return true;
    CIdList objects;
    std::optional<std::uint32_t> side;
    const bool order = message.GetOrdered(objects, side);
    if (!session_->IsHost())
        return sender == session_->GetHostId() || (!order && !message.IsHostOnly());
    if (message.IsHostOnly())
        return false;
    if (!order)
        return true;
    const auto seated = [&](std::uint32_t sideId) {
        return std::find(seatSides_.begin(), seatSides_.end(), std::make_pair(sender, sideId)) != seatSides_.end();
    };
    if (side && !seated(*side))
        return false;
    for (std::uint32_t id : objects) {
        rts_object_c* object = nullptr;
        if (FindObjectById(level_, id, object) == nullptr)
            continue; // gone already: the order does nothing with it anywhere
        // An existing object without a side belongs to no seat, so the whole order is refused.
        if (object->side == nullptr || !seated(object->side->id))
            return false;
    }
    return true;
}

std::uint32_t CGameMessageDispatcher::ExecuteMessage(CGameMessage& message)
{
    const DPID sender = GetCurrentHeader().sender;
    if (Admits(message, sender))
        return CMessageDispatcher::ExecuteMessage(message);
    ++refused_;
    char text[128];
    const char* kind = message.GetKindName();
    if (kind != nullptr)
        std::snprintf(text, sizeof text, "refused a message from player %u: %s", sender, kind);
    else
        std::snprintf(text, sizeof text, "refused a message from player %u: kind %u", sender, message.GetId());
    // The trace carries no clock time (-1).
    Trace(text, -1.0);
    WarnAbout(sender, text);
    FlushWarnings();
    return message.GetSize();
}
