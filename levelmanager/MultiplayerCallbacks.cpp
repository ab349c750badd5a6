// The callbacks of a multiplayer map's script: the players' teams from the lobby's seats, the game
// options and seats the players chose, the local player's id, and the two tests of whether a team game
// or a death match is over.
//
// A seat's slot is its colour (0 to 7), which names the side it plays: "MP_VAV1" to "MP_VAV8" for the
// VAV side, "MP_Stone1" to "MP_Stone8" for the other. Its kind is its state (2 a human player).
//
// Every machine of a network game runs the script; these callbacks answer the same on each (but for
// the host flag and the local player's id) and give no orders.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/hooks/NetCommandFront.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

namespace script_callbacks {

namespace {

using Seat = CSavegameCatalogue::lobby_seat_t;

constexpr int kSlots = 8;
constexpr int kTeams = 8;
// GetMultiplayerInfo's values: nine of the options, then five per seat.
constexpr int kInfoValues = 49;
constexpr int kOptionValues = 9;
constexpr int kSeatValues = 5;
// The kind written for a seat the list lacks.
constexpr int32_t kNoSeat = 66;
constexpr int32_t kHumanSeat = 2;
static_assert(kOptionValues + kSlots * kSeatValues == kInfoValues);

const std::vector<Seat>& Seats(const CScriptLevelManager& manager)
{
    static const std::vector<Seat> kNone;
    const CSavegameCatalogue* setup = manager.GetSetup();
    return setup != nullptr ? setup->multiplayer_game.seats : kNone;
}

// The side a seat plays; a slot outside 0 to 7 is fatal, as is a side the layout lacks.
rts_species_c* SeatSide(rts_layout_c* level, const Seat& seat)
{
    const bool vav = seat.side == 1;
    if (seat.colour < 0 || seat.colour >= kSlots)
        ErrorLog::Fatal(vav ? "Kiszka - nie ma takiej rasy VAV" : "Kiszka - nie ma takiej rasy Stones");
    return level->find_species(CSavegameCatalogue::seat_side_name(seat).c_str());
}

// The index (0 to 15) of one of the sixteen multiplayer sides by name, any letter case; -1 for another.
int MultiplayerSideIndex(const char* name)
{
    static const std::string_view kPrefixes[] = {"MP_VAV", "MP_Stone"};
    const std::string_view whole(name);
    for (int p = 0; p < 2; ++p) {
        const std::size_t n = kPrefixes[p].size();
        if (whole.size() == n + 1 && whole[n] >= '1' && whole[n] <= '8' &&
            StrEqualNoCase(whole.substr(0, n), kPrefixes[p]))
            return p * kSlots + (whole[n] - '1');
    }
    return -1;
}

// 1 while the objects of every environment carry at most one of the marks `mark` gives them (a mark
// from 0 to 31; -1 for an object that does not count), else 0. In both tests every object of a side
// counts for it (harvesters, power stations, laboratories and depots too), but shots in flight and
// objects destroyed or being sold: those would keep a beaten side in the battle for good.
template <class Mark> int32_t AtMostOne(const rts_layout_c* level, Mark mark)
{
    uint32_t seen = 0;
    for (const auto& environment : level->environments())
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            const int m = mark(o);
            if (m < 0)
                continue;
            seen |= 1u << m;
            if ((seen & (seen - 1)) != 0)
                return 0;
        }
    return 1;
}

// The start cash as the script's long: truncated towards zero, held within the long's range (the value
// comes from another machine), and 0 for a value that is not a number.
int32_t StartCash(float cash)
{
    if (std::isnan(cash))
        return 0;
    const double value = static_cast<double>(cash);
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace

void SetTeams(CScriptArgumentList&, void*, uintptr_t userWord)
{
    CScriptLevelManager& manager = Manager(userWord);
    rts_layout_c* level = manager.GetLevel();
    const std::vector<Seat>& seats = Seats(manager);
    std::vector<rts_species_c*> team;
    team.reserve(seats.size());
    for (const Seat& p : seats) {
        team.clear();
        for (const Seat& q : seats)
            if (q.team == p.team)
                team.push_back(SeatSide(level, q));
        SeatSide(level, p)->collect_allies(team);
    }
    for (const Seat& p : seats)
        SeatSide(level, p)->team = static_cast<int32_t>(static_cast<uint32_t>(p.team) + 1u); // no overflow
}

void CanEndTeamPlay(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    *static_cast<int32_t*>(result) = AtMostOne(Manager(userWord).GetLevel(), [](const rts_object_c* o) {
        if (o->side == nullptr || o->side->team < 1 || o->side->team > kTeams || !o->is_standing())
            return -1;
        return o->side->team - 1;
    });
}

void CanEndDeathMath(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    // Objects of one side stand together in the lists: the side's name is looked at once per run.
    const rts_species_c* last = nullptr;
    int lastIndex = -1;
    *static_cast<int32_t*>(result) = AtMostOne(Manager(userWord).GetLevel(), [&](const rts_object_c* o) {
        if (o->side == nullptr || !o->is_standing())
            return -1;
        if (o->side != last) {
            last = o->side;
            lastIndex = MultiplayerSideIndex(o->side->get_name().c_str());
        }
        return lastIndex;
    });
}

void GetCurPlayerID(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    const CSavegameCatalogue* setup = Manager(userWord).GetSetup();
    *static_cast<int32_t*>(result) = setup != nullptr ? setup->local_player_id : 0;
}

void GetMultiplayerInfo(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CScriptLevelManager& manager = Manager(userWord);
    int32_t* out[kInfoValues];
    CArgs args(list);
    for (int32_t*& value : out)
        value = static_cast<int32_t*>(args.Next());

    static const CGameOptions kDefaults;
    const CSavegameCatalogue* setup = manager.GetSetup();
    const CGameOptions& options = setup != nullptr ? setup->game_options : kDefaults;
    CNetCommandFront* net = manager.GetNet();
    *out[0] = options.game_type;
    *out[1] = net == nullptr || net->RunsGameLogic() ? 1 : 0;
    *out[2] = options.research;
    *out[3] = options.repair;
    *out[4] = options.sell;
    *out[5] = options.no_harvest;
    *out[6] = options.size;
    *out[7] = StartCash(options.start_cash);
    *out[8] = options.computer_strength;
    for (int k = 0; k < kSlots; ++k)
        *out[kOptionValues + kSeatValues * k] = kNoSeat;
    const std::vector<Seat>& seats = Seats(manager);
    for (std::size_t k = 0; k < seats.size() && k < static_cast<std::size_t>(kSlots); ++k) {
        const Seat& seat = seats[k];
        int32_t** at = out + kOptionValues + kSeatValues * k;
        *at[0] = seat.state;
        *at[1] = seat.side;
        *at[2] = seat.colour;
        *at[3] = seat.team;
        *at[4] = seat.state == kHumanSeat ? static_cast<int32_t>(seat.player_id) : 0;
    }
}

} // namespace script_callbacks
