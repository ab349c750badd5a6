// The lobby's table of eight seats: the rules, the network changes and the mirroring into the row
// controls.
#include "frontend/LobbyState.h"

#include <algorithm>

#include "frontend/MenuEditBox.h"

namespace {

// Controls that are null or not yet created are skipped, so the table can be changed before the
// dialog builds its windows.
void Repaint(plat::ui::Window* w)
{
    if (w != nullptr && w->IsCreated()) {
        w->Invalidate();
        w->UpdateWindow();
    }
}

void Enable(plat::ui::Window* w, bool on)
{
    if (w != nullptr && w->IsCreated())
        w->EnableWindow(on);
}

} // namespace

// Every seat starts human and empty with colour equal to its index (seat 3 gets colour 3), team 0
// and side 0; on the host seat 0 takes the local player with side 1.
CLobbyState::CLobbyState(CLobbyContext& lobby) : lobby_(lobby)
{
    for (int k = 0; k < kSlots; ++k) {
        CLobbySlot& s = Slot(k);
        s.colour = k;
        s.team = 0;
        s.state = CLobbySlot::kHuman;
        s.side = 0;
    }
    if (lobby_.IsHost()) {
        static_cast<CPlayerInfo&>(Slot(0)) = lobby_.LocalPlayer();
        Slot(0).side = 1;
    }
}

// Returns count lines, line k being the text after the k-th carriage return up to the next CR or
// LF, or "" when there are fewer; for "A\r\nB\r\n" and count 3 the lines are "A", "B" and "".
std::vector<CStr> CLobbyState::ReadLines(std::string_view text, int count)
{
    std::vector<CStr> lines;
    for (int k = 0; k < count; ++k) {
        // Line k follows the k-th carriage return; the line feed after each is skipped with it.
        std::size_t pos = 0;
        bool found = true;
        for (int skip = 0; skip < k && found; ++skip) {
            const std::size_t cr = text.find('\r', pos);
            if (cr == std::string_view::npos)
                found = false;
            else
                pos = std::min(text.size(), cr + 2);
        }
        if (!found) {
            lines.emplace_back("");
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.emplace_back(std::string(text.substr(pos, end - pos)).c_str());
    }
    return lines;
}

void CLobbyState::SetTexts(std::string_view text)
{
    // The first three lines name the seat states by state value, the next three the game types
    // 0..2.
    const std::vector<CStr> lines = ReadLines(text, 6);
    for (std::size_t i = 0; i < 3; ++i) {
        stateNames_[i] = lines[i];
        gameTypeNames_[i] = lines[i + 3];
    }
}

void CLobbyState::SetImages(const std::array<CMenuBitmap, 8>& colours, const std::array<CMenuBitmap, 8>& teams,
                            const std::array<CMenuBitmap, 8>& teamMasks)
{
    colourImages_ = colours;
    teamImages_ = teams;
    teamMasks_ = teamMasks;
}

// ---- queries

CStr CLobbyState::GetSlotName(int k) const
{
    // An occupied human seat shows its player's name; any other seat, including an empty human
    // one, shows its state name, and a state outside 0..2 shows nothing.
    const CLobbySlot& s = slots_[static_cast<std::size_t>(k)];
    if (s.state == CLobbySlot::kHuman && s.GetId() != 0)
        return CStr(s.GetName());
    if (s.state < 0 || s.state > 2)
        return CStr("");
    return stateNames_[static_cast<std::size_t>(s.state)];
}

// Returns the player's own human seat, failing that the first open seat, or -1 with neither, so a
// newcomer lands in the first open seat.
int CLobbyState::FindSlotOfPlayer(DPID id) const
{
    for (int k = 0; k < kSlots; ++k)
        if (slots_[k].state == CLobbySlot::kHuman && slots_[k].GetId() == id)
            return k;
    for (int k = 0; k < kSlots; ++k)
        if (slots_[k].IsOpenSeat())
            return k;
    return -1;
}

bool CLobbyState::IsColourUsed(int colour) const
{
    for (const CLobbySlot& s : slots_)
        if (s.colour == colour && s.HoldsColour())
            return true;
    return false;
}

int CLobbyState::FirstFreeColour() const
{
    for (int c = 0; c < 8; ++c)
        if (!IsColourUsed(c))
            return c;
    return -1;
}

int CLobbyState::PrevFreeColour(int k) const
{
    const int c = slots_[static_cast<std::size_t>(k)].colour;
    // Walks down to the nearest unused colour, keeping the current one when none is free below;
    // with 0 and 1 taken and 2 free, a seat at 3 moves to 2.
    for (int x = c - 1; x >= 0; --x)
        if (!IsColourUsed(x))
            return x;
    return c;
}

int CLobbyState::NextFreeColour(int k) const
{
    const int c = slots_[static_cast<std::size_t>(k)].colour;
    // Colour 7 has nothing above it and is kept, as is an out-of-range value.
    if (c < 0 || c > 6)
        return c;
    for (int x = c + 1; x <= 7; ++x)
        if (!IsColourUsed(x))
            return x;
    return c;
}

int CLobbyState::FreshColourFor(int k)
{
    CLobbySlot& s = Slot(k);
    const std::int32_t state = s.state;
    // The state is set to closed only for the search and then restored, so the free colour is
    // chosen as if this seat were closed.
    s.state = CLobbySlot::kClosed;
    const int c = FirstFreeColour();
    s.state = state;
    // When no colour is free the seat keeps its old one.
    if (c >= 0)
        s.colour = c;
    return s.colour;
}

bool CLobbyState::FindUnseatedPlayer(CPlayerInfo& out)
{
    // Takes the first session player, in SessionPlayers order, with a non-zero id that no seat
    // holds.
    for (const CPlayerInfo& p : lobby_.SessionPlayers()) {
        bool seated = false;
        for (const CLobbySlot& s : slots_)
            seated = seated || s.GetId() == p.GetId();
        if (!seated && p.GetId() != 0) {
            out = p;
            return true;
        }
    }
    return false;
}

// ---- row commands

void CLobbyState::OnStateLeft(int k)
{
    // Only the host changes seat states; on a client the arrows do nothing.
    if (!lobby_.IsHost())
        return;
    CLobbySlot& s = Slot(k);
    if (s.state > 0)
        --s.state;
    // Seat 0 may take any state; on other seats game type 2 turns a human result into computer,
    // and other types turn a computer result into closed stepping left or human stepping right.
    if (k != 0) {
        if (lobby_.GameType() == 2 && s.state == CLobbySlot::kHuman)
            s.state = CLobbySlot::kComputer;
        else if (lobby_.GameType() != 2 && s.state == CLobbySlot::kComputer)
            s.state = CLobbySlot::kClosed;
    }
    // An opened seat gets the lowest colour not held by the other seats, which may be its own.
    if (s.state != CLobbySlot::kClosed)
        FreshColourFor(k);
    RefreshAll();
    lobby_.Broadcast();
}

void CLobbyState::OnStateRight(int k)
{
    if (!lobby_.IsHost())
        return;
    CLobbySlot& s = Slot(k);
    if (s.state < 2)
        ++s.state;
    if (k != 0) {
        if (lobby_.GameType() == 2 && s.state == CLobbySlot::kHuman)
            s.state = CLobbySlot::kComputer;
        else if (lobby_.GameType() != 2 && s.state == CLobbySlot::kComputer)
            s.state = CLobbySlot::kHuman;
    }
    if (s.state != CLobbySlot::kClosed)
        FreshColourFor(k);
    CPlayerInfo waiting;
    // An empty human seat is filled at once with a waiting session player, if there is one.
    if (s.state == CLobbySlot::kHuman && s.GetId() == 0 && FindUnseatedPlayer(waiting))
        static_cast<CPlayerInfo&>(s) = waiting;
    RefreshAll();
    lobby_.Broadcast();
}

void CLobbyState::OnColourLeft(int k)
{
    // A client only sends a request: flag gives the direction (0 left, 1 right) and kind the field
    // (0 colour, 1 side, 2 team); the host finds the sender's seat from its id, so k is not sent.
    if (!lobby_.IsHost()) {
        lobby_.SendSlotRequest(0, 0);
        return;
    }
    Slot(k).colour = PrevFreeColour(k);
    UpdateColourButton(k);
    lobby_.Broadcast();
}

void CLobbyState::OnColourRight(int k)
{
    if (!lobby_.IsHost()) {
        lobby_.SendSlotRequest(1, 0);
        return;
    }
    Slot(k).colour = NextFreeColour(k);
    UpdateColourButton(k);
    lobby_.Broadcast();
}

void CLobbyState::OnTeamLeft(int k)
{
    if (!lobby_.IsHost()) {
        lobby_.SendSlotRequest(0, 2);
        return;
    }
    // Teams stay within 0..7; at either end nothing changes and nothing is broadcast.
    if (Slot(k).team > 0) {
        --Slot(k).team;
        UpdateTeamButton(k);
        lobby_.Broadcast();
    }
}

void CLobbyState::OnTeamRight(int k)
{
    if (!lobby_.IsHost()) {
        lobby_.SendSlotRequest(1, 2);
        return;
    }
    if (Slot(k).team < 7) {
        ++Slot(k).team;
        UpdateTeamButton(k);
        lobby_.Broadcast();
    }
}

void CLobbyState::OnSideVav(int k)
{
    if (!lobby_.IsHost()) {
        lobby_.SendSlotRequest(0, 1);
        return;
    }
    Slot(k).side = 1;
    UpdateSideRadios(k);
    lobby_.Broadcast();
}

void CLobbyState::OnSideDem(int k)
{
    if (!lobby_.IsHost()) {
        lobby_.SendSlotRequest(1, 1);
        return;
    }
    Slot(k).side = 0;
    UpdateSideRadios(k);
    lobby_.Broadcast();
}

namespace {

void AdjustToGameType(std::array<CLobbySlot, 8>& slots, int gameType)
{
    // Seat 0 is left alone; closed seats are never touched.
    for (std::size_t k = 1; k < slots.size(); ++k) {
        if (gameType == 2 && slots[k].state == CLobbySlot::kHuman)
            slots[k].state = CLobbySlot::kComputer;
        else if (gameType != 2 && slots[k].state == CLobbySlot::kComputer)
            slots[k].state = CLobbySlot::kHuman;
    }
}

} // namespace

void CLobbyState::OnGameTypeLeft()
{
    if (!lobby_.IsHost())
        return;
    // The game type is clamped to 0..2, so an arrow at the end still refreshes and broadcasts.
    lobby_.SetGameType(std::max(0, lobby_.GameType() - 1));
    AdjustToGameType(slots_, lobby_.GameType());
    RefreshAll();
    lobby_.Broadcast();
}

void CLobbyState::OnGameTypeRight()
{
    if (!lobby_.IsHost())
        return;
    lobby_.SetGameType(std::min(2, lobby_.GameType() + 1));
    AdjustToGameType(slots_, lobby_.GameType());
    RefreshAll();
    lobby_.Broadcast();
}

void CLobbyState::OnMapLeft()
{
    if (!lobby_.IsHost())
        return;
    lobby_.SetMap(std::max(0, lobby_.MapIndex() - 1));
    lobby_.Broadcast();
    RefreshAll();
}

void CLobbyState::OnMapRight()
{
    if (!lobby_.IsHost())
        return;
    // The upper bound is MapCount() - 1 but never below 0, so with no maps the index stays 0.
    lobby_.SetMap(std::min(lobby_.MapIndex() + 1, std::max(0, lobby_.MapCount() - 1)));
    lobby_.Broadcast();
    RefreshAll();
}

// ---- changes from the network

void CLobbyState::SeatPlayer(const CPlayerInfo& player)
{
    const int row = FindSlotOfPlayer(player.GetId());
    // With no own seat and no open seat the player is not seated.
    if (row < 0)
        return;
    CLobbySlot& s = Slot(row);
    static_cast<CPlayerInfo&>(s) = player;
    // Closed only while checking, so the seat's own colour does not count; if another seat holds
    // it, the first free colour is taken.
    s.state = CLobbySlot::kClosed;
    if (IsColourUsed(s.colour))
        s.colour = FirstFreeColour();
    s.state = CLobbySlot::kHuman;
    UpdateSlotControls(row);
}

void CLobbyState::UnseatPlayer(DPID id)
{
    // Every seat with that id is emptied but keeps its state.
    for (CLobbySlot& s : slots_)
        if (s.GetId() == id) {
            s.SetId(0);
            s.SetName("");
        }
    RefreshAll();
}

void CLobbyState::SeatWaitingPlayers()
{
    CPlayerInfo waiting;
    // Seats at most kSlots players, stopping once nobody waits or the waiting player finds no
    // seat.
    for (int k = 0; k < kSlots && FindUnseatedPlayer(waiting) && FindSlotOfPlayer(waiting.GetId()) >= 0; ++k)
        SeatPlayer(waiting);
}

int CLobbyState::NewColourForPlayer(DPID id, bool up)
{
    const int row = FindSlotOfPlayer(id);
    // -1 makes SetPlayerColour ignore the request.
    if (row < 0)
        return -1;
    return up ? NextFreeColour(row) : PrevFreeColour(row);
}

void CLobbyState::SetPlayerColour(DPID id, int colour)
{
    // Id 0 and colours outside 0..7 are ignored.
    if (id == 0 || colour < 0 || colour > 7)
        return;
    for (int k = 0; k < kSlots; ++k)
        if (slots_[k].GetId() == id) {
            slots_[k].colour = colour;
            return;
        }
}

void CLobbyState::OnSlotRequest(DPID id, std::uint8_t flag, std::uint32_t kind)
{
    // Colour requests are applied here directly; side and team requests go through the host's own
    // row handlers, which redraw and broadcast themselves.
    if (kind == 0) {
        SetPlayerColour(id, NewColourForPlayer(id, flag != 0));
        RefreshAll();
        lobby_.Broadcast();
        return;
    }
    const int row = FindSlotOfPlayer(id);
    if (row < 0 || row >= kSlots)
        return;
    if (kind == 1) {
        if (flag == 0)
            OnSideVav(row);
        else
            OnSideDem(row);
    } else if (kind == 2) {
        if (flag == 0)
            OnTeamLeft(row);
        else
            OnTeamRight(row);
    }
}

// ---- display

void CLobbyState::UpdateColourButton(int k)
{
    CMenuButton* b = controls_.colourButton[static_cast<std::size_t>(k)];
    const int c = Slot(k).colour;
    if (b == nullptr || c < 0 || c > 7)
        return;
    // The colour is shown as the button's disabled image.
    b->SetDisabledImage(colourImages_[static_cast<std::size_t>(c)]);
    Repaint(b);
}

void CLobbyState::UpdateTeamButton(int k)
{
    CMenuButton* b = controls_.teamButton[static_cast<std::size_t>(k)];
    const int t = Slot(k).team;
    if (b != nullptr && t >= 0 && t <= 7) {
        b->SetDisabledImage(teamImages_[static_cast<std::size_t>(t)]);
        b->SetDisabledMask(teamMasks_[static_cast<std::size_t>(t)]);
        Repaint(b);
    }
    // The start button is rechecked after every team change, even without a button, since CanStart
    // compares teams in game type 1.
    lobby_.UpdateStartButton();
}

void CLobbyState::UpdateNameEdit(int k)
{
    CMenuEditBox* e = controls_.name[static_cast<std::size_t>(k)];
    if (e == nullptr || !e->IsCreated())
        return;
    e->SetWindowText(GetSlotName(k).c_str());
    Repaint(e);
}

void CLobbyState::UpdateSideRadios(int k)
{
    CMenuToggleButton* vav = controls_.vav[static_cast<std::size_t>(k)];
    CMenuToggleButton* dem = controls_.dem[static_cast<std::size_t>(k)];
    if (vav != nullptr) {
        vav->SetCheck(Slot(k).side == 1 ? 1 : 0);
        Repaint(vav);
    }
    if (dem != nullptr) {
        dem->SetCheck(Slot(k).side == 0 ? 1 : 0);
        Repaint(dem);
    }
}

void CLobbyState::UpdateSlotControls(int k)
{
    UpdateColourButton(k);
    UpdateTeamButton(k);
    UpdateNameEdit(k);
    UpdateSideRadios(k);
}

void CLobbyState::ShowGameTypeName()
{
    const int t = lobby_.GameType();
    if (controls_.gameTypeName != nullptr && controls_.gameTypeName->IsCreated() && t >= 0 && t <= 2) {
        controls_.gameTypeName->SetWindowText(gameTypeNames_[static_cast<std::size_t>(t)].c_str());
        Repaint(controls_.gameTypeName);
    }
}

void CLobbyState::RefreshAll()
{
    // Seats at or past PlayerCount are forced closed before any row is redrawn.
    for (int k = 0; k < kSlots; ++k)
        if (k >= lobby_.PlayerCount())
            Slot(k).state = CLobbySlot::kClosed;
    for (int k = 0; k < kSlots; ++k)
        UpdateSlotControls(k);
    lobby_.SetMap(lobby_.MapIndex());
    if (lobby_.IsHost())
        UpdateHostControls();
    else
        UpdateClientControls();
    ShowGameTypeName();
    lobby_.UpdateStartButton();
}

CLobbyRowEnabling CLobbyState::HostRowEnabling(int k) const
{
    // The team arrows depend only on the game type: enabled on every row in game type 1, nowhere
    // else.
    const bool teams = lobby_.GameType() == 1;
    const CLobbySlot& s = slots_[static_cast<std::size_t>(k)];
    // Three cases for the host: seats past PlayerCount, the host's own seat, and the rest, where
    // two of the fields follow whether the seat is a computer.
    if (k >= lobby_.PlayerCount())
        return {false, false, false, teams};
    if (s.GetId() == lobby_.LocalId())
        return {false, true, true, teams};
    const bool computer = s.state == CLobbySlot::kComputer;
    return {true, computer, computer, teams};
}

CLobbyRowEnabling CLobbyState::ClientRowEnabling(int k) const
{
    const bool teams = lobby_.GameType() == 1;
    const CLobbySlot& s = slots_[static_cast<std::size_t>(k)];
    // A client may edit only its own occupied human seat within PlayerCount; every other row gets
    // a default CLobbyRowEnabling.
    if (s.state == CLobbySlot::kHuman && s.GetId() == lobby_.LocalId() && s.GetId() != 0 && k < lobby_.PlayerCount())
        return {false, true, true, teams};
    return {};
}

void CLobbyState::ApplyRowEnabling(int k, const CLobbyRowEnabling& e)
{
    const auto i = static_cast<std::size_t>(k);
    Enable(controls_.stateLeft[i], e.stateArrows);
    Enable(controls_.stateRight[i], e.stateArrows);
    Enable(controls_.colourLeft[i], e.colourArrows);
    Enable(controls_.colourRight[i], e.colourArrows);
    Enable(controls_.vav[i], e.sideRadios);
    Enable(controls_.dem[i], e.sideRadios);
    Enable(controls_.teamLeft[i], e.teamArrows);
    Enable(controls_.teamRight[i], e.teamArrows);
}

void CLobbyState::UpdateHostControls()
{
    for (int k = 0; k < kSlots; ++k)
        ApplyRowEnabling(k, HostRowEnabling(k));
    // The game-type and map arrows are enabled only on the host.
    for (CMenuButton* b : controls_.gameTypeAndMapArrows)
        Enable(b, true);
}

void CLobbyState::UpdateClientControls()
{
    for (int k = 0; k < kSlots; ++k)
        ApplyRowEnabling(k, ClientRowEnabling(k));
    for (CMenuButton* b : controls_.gameTypeAndMapArrows)
        Enable(b, false);
}

bool CLobbyState::CanStart() const
{
    if (!lobby_.IsHost())
        return false;
    const int gameType = lobby_.GameType();
    int humans = 0;
    int computers = 0;
    int firstTeam = -1;
    bool teamsDiffer = false;
    bool openSeat = false;
    for (const CLobbySlot& s : slots_) {
        // Outside game type 2 the first open seat ends the count and blocks the start.
        if (s.IsOpenSeat()) {
            openSeat = true;
            // Against the computer an open seat before a computer slot does not matter.
            if (gameType != 2)
                break;
            continue;
        }
        if (s.state == CLobbySlot::kHuman) {
            ++humans;
            if (firstTeam < 0)
                firstTeam = s.team;
            else if (s.team != firstTeam)
                teamsDiffer = true;
        } else if (s.state == CLobbySlot::kComputer) {
            ++computers;
        }
    }
    // Game type 2 needs at least one computer seat, whatever the humans do; otherwise no open
    // seat, at least two humans and, in game type 1, two different teams among them: teams 0, 0, 1
    // can start, 0, 0, 0 cannot.
    if (gameType == 2)
        return computers > 0;
    return !openSeat && humans > 1 && (gameType != 1 || teamsDiffer);
}
