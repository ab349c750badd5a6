// The lobby table's rules over a bare table (no controls): colours, state steps per game type, game
// type switches, the map's player count, seat lookups, seating and unseating, the start conditions, the
// enabling of host and client rows, the localised lines, and what a client's commands send.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/LobbyState.h"

namespace {

// Stands in for the lobby around the table. Every query reads a public field the test sets, and
// the effects are only recorded: Broadcast counts calls, SendSlotRequest appends "flag/kind", and
// UpdateStartButton does nothing.
class FakeLobby final : public CLobbyContext {
public:
    bool IsHost() const override { return host; }
    DPID LocalId() const override { return local; }
    CPlayerInfo LocalPlayer() const override { return Player(local, "me"); }
    std::int32_t GameType() const override { return gameType; }
    void SetGameType(std::int32_t type) override { gameType = type; }
    std::int32_t MapIndex() const override { return mapIndex; }
    std::int32_t PlayerCount() const override { return playerCount; }
    std::int32_t MapCount() const override { return static_cast<std::int32_t>(mapPlayers.size()); }
    // An index in range takes its player count from mapPlayers, so k = 1 gives 4. Any other index
    // falls back to map 0 with 2 players, not map 0's own count.
    void SetMap(std::int32_t k) override
    {
        if (k >= 0 && k < MapCount()) {
            mapIndex = k;
            playerCount = mapPlayers[static_cast<std::size_t>(k)];
        } else {
            mapIndex = 0;
            playerCount = 2;
        }
    }
    std::vector<CPlayerInfo> SessionPlayers() override { return session; }
    void Broadcast() override { ++broadcasts; }
    void UpdateStartButton() override {}
    void SendSlotRequest(std::uint8_t flag, std::uint32_t kind) override
    {
        requests.push_back(std::to_string(flag) + "/" + std::to_string(kind));
    }

    static CPlayerInfo Player(DPID id, const char* name)
    {
        CPlayerInfo p;
        p.SetId(id);
        p.SetName(name);
        return p;
    }

    // Defaults are a host with local id 100 in game type 0, on map 0 of two maps that seat 8 and 4
    // players.
    bool host = true;
    DPID local = 100;
    int gameType = 0;
    int mapIndex = 0;
    int playerCount = 8;
    std::vector<int> mapPlayers{8, 4};
    std::vector<CPlayerInfo> session;
    int broadcasts = 0;
    std::vector<std::string> requests;
};

// The table's seats as "state:id:colour" words, for whole-table comparisons.
std::string Seats(const CLobbyState& t)
{
    std::string out;
    for (const CLobbySlot& s : t.Slots())
        out += std::to_string(s.state) + ":" + std::to_string(s.GetId()) + ":" + std::to_string(s.colour) + " ";
    return out;
}

// lobby_ must stay declared before table_, because members are built in declaration order and
// table_ reads lobby_ when it is constructed.
class LobbyTable : public ::testing::Test {
protected:
    // Writes a human seat directly, without the table's rules, naming it "p" followed by the id.
    // This lets a test set up colour clashes on purpose.
    void Seat(int k, DPID id, int colour)
    {
        CLobbySlot& s = table_.Slot(k);
        s.SetId(id);
        s.SetName(("p" + std::to_string(id)).c_str());
        s.state = CLobbySlot::kHuman;
        s.colour = colour;
    }
    // Closes seats k through 7, the last of the table's eight seats.
    void CloseFrom(int k)
    {
        for (; k < 8; ++k)
            table_.Slot(k).state = CLobbySlot::kClosed;
    }

    FakeLobby lobby_;
    CLobbyState table_{lobby_};
};

// On a fresh table every seat is state 2 with colour equal to its index. Only the host's table
// puts the local player (id 100, "me") in seat 0 and gives that seat side 1; a client's table
// leaves seat 0 empty on side 0.
TEST_F(LobbyTable, FreshTableOnHostAndClient)
{
    EXPECT_EQ(Seats(table_), "2:100:0 2:0:1 2:0:2 2:0:3 2:0:4 2:0:5 2:0:6 2:0:7 ");
    EXPECT_EQ(table_.Slot(0).side, 1);
    EXPECT_STREQ(table_.Slot(0).GetName(), "me");
    FakeLobby client;
    client.host = false;
    CLobbyState t(client);
    EXPECT_EQ(Seats(t), "2:0:0 2:0:1 2:0:2 2:0:3 2:0:4 2:0:5 2:0:6 2:0:7 ");
    EXPECT_EQ(t.Slot(0).side, 0);
}

TEST_F(LobbyTable, ColourStepsSkipTakenColoursAndStopAtTheEnds)
{
    Seat(1, 101, 1);
    Seat(2, 102, 2);
    CloseFrom(3);
    table_.OnColourRight(0); // 1 and 2 taken
    EXPECT_EQ(table_.Slot(0).colour, 3);
    table_.OnColourLeft(2); // 0 and 1 taken... 0 is free now
    EXPECT_EQ(table_.Slot(2).colour, 0);
    table_.OnColourLeft(2);
    EXPECT_EQ(table_.Slot(2).colour, 0);
    table_.Slot(1).colour = 7;
    table_.OnColourRight(1);
    EXPECT_EQ(table_.Slot(1).colour, 7);
    // Four steps give four broadcasts, even though the second left step and the right step at
    // colour 7 left their colours unchanged.
    EXPECT_EQ(lobby_.broadcasts, 4);

    // Three players on 0, 1, 2: left on 2 keeps 2.
    Seat(0, 100, 0);
    // After re-seating, colours 0, 1 and 2 are all held, so a left step from 2 finds nothing free
    // below it and stays at 2.
    Seat(1, 101, 1);
    Seat(2, 102, 2);
    table_.OnColourLeft(2);
    EXPECT_EQ(table_.Slot(2).colour, 2);
    // Open and closed seats hold no colour.
    EXPECT_FALSE(table_.IsColourUsed(5));
    // Seats 3 to 7 are closed, so 3 is the lowest colour no seat holds.
    EXPECT_EQ(table_.FirstFreeColour(), 3);
}

TEST_F(LobbyTable, AFreshColourNeverCollides)
{
    // Seven seats hold colours 0..6; turning the closed seat 7 (colour 0) into a computer gives it 7.
    lobby_.gameType = 2;
    // Seat 0 is the host on colour 0 and seats 1 to 6 are computers on colours 1 to 6, so 7 is the
    // only colour left.
    for (int k = 1; k < 7; ++k) {
        table_.Slot(k).state = CLobbySlot::kComputer;
        table_.Slot(k).colour = k;
    }
    table_.Slot(7).state = CLobbySlot::kClosed;
    table_.Slot(7).colour = 0;
    table_.OnStateRight(7);
    EXPECT_EQ(table_.Slot(7).state, CLobbySlot::kComputer);
    EXPECT_EQ(table_.Slot(7).colour, 7);
    // A seat that asks again keeps its own colour (it is left out of the search).
    table_.OnStateLeft(7);
    table_.OnStateRight(7);
    EXPECT_EQ(table_.Slot(7).colour, 7);
}

TEST_F(LobbyTable, StateStepsPerGameType)
{
    struct Case {
        int gameType;
        int from;
        bool right;
        int to;
    };
    // In game types 0 and 1, state steps jump between 0 and 2, skipping 1; in game type 2 they
    // move between 0 and 1, and 2 steps left to 1. At the ends a step does nothing: 0 left stays
    // 0, 2 right stays 2 in type 0, and 1 right stays 1 in type 2.
    const Case cases[] = {
        {0, 0, true, 2},  {0, 2, false, 0}, {0, 2, true, 2}, {0, 0, false, 0}, {1, 0, true, 2},
        {1, 2, false, 0}, {2, 0, true, 1},  {2, 1, true, 1}, {2, 1, false, 0}, {2, 2, false, 1},
    };
    for (const Case& c : cases) {
        lobby_.gameType = c.gameType;
        table_.Slot(3).state = c.from;
        if (c.right)
            table_.OnStateRight(3);
        else
            table_.OnStateLeft(3);
        EXPECT_EQ(table_.Slot(3).state, c.to) << c.gameType << " " << c.from << " " << c.right;
    }
}

TEST_F(LobbyTable, OpeningASeatSeatsAWaitingPlayer)
{
    lobby_.session = {FakeLobby::Player(101, "ann"), FakeLobby::Player(102, "bob")};
    Seat(1, 101, 1);
    table_.Slot(3).state = CLobbySlot::kClosed;
    // Ann is seated already, so opening seat 3 seats bob, the session's one unseated player.
    table_.OnStateRight(3);
    EXPECT_EQ(table_.Slot(3).GetId(), 102u);
    EXPECT_EQ(table_.GetSlotName(3), CStr("bob"));
    // A player whose seat is closed keeps his record in it.
    table_.OnStateLeft(3);
    EXPECT_EQ(table_.Slot(3).state, CLobbySlot::kClosed);
    EXPECT_EQ(table_.Slot(3).GetId(), 102u);
}

TEST_F(LobbyTable, GameTypeSwitchesTurnComputersIntoOpenSeatsAndBack)
{
    Seat(1, 101, 1);
    table_.Slot(2).state = CLobbySlot::kClosed;
    table_.OnGameTypeRight();
    table_.OnGameTypeRight();
    EXPECT_EQ(lobby_.gameType, 2);
    // Entering type 2 turns each other state-2 seat into state 1, including ann's, which keeps id
    // 101; the closed seat 2 stays 0. A third right step stays at 2, and three left steps bring
    // the state-1 seats back to 2, stopping at type 0.
    EXPECT_EQ(Seats(table_), "2:100:0 1:101:1 0:0:2 1:0:3 1:0:4 1:0:5 1:0:6 1:0:7 ");
    EXPECT_TRUE(table_.CanStart());
    table_.OnGameTypeRight();
    EXPECT_EQ(lobby_.gameType, 2);
    table_.OnGameTypeLeft();
    table_.OnGameTypeLeft();
    table_.OnGameTypeLeft();
    EXPECT_EQ(lobby_.gameType, 0);
    EXPECT_EQ(Seats(table_), "2:100:0 2:101:1 0:0:2 2:0:3 2:0:4 2:0:5 2:0:6 2:0:7 ");
    // The open seats block the start until closed.
    EXPECT_FALSE(table_.CanStart());
    CloseFrom(3);
    EXPECT_TRUE(table_.CanStart());
}

TEST_F(LobbyTable, AMapsPlayerCountClosesRows)
{
    // Map 1 seats four, so seats 4 to 7 become closed. The map index stops at the last map going
    // right and at 0 going left.
    table_.OnMapRight();
    EXPECT_EQ(lobby_.mapIndex, 1);
    EXPECT_EQ(Seats(table_), "2:100:0 2:0:1 2:0:2 2:0:3 0:0:4 0:0:5 0:0:6 0:0:7 ");
    table_.OnMapRight();
    EXPECT_EQ(lobby_.mapIndex, 1);
    table_.OnMapLeft();
    table_.OnMapLeft();
    EXPECT_EQ(lobby_.mapIndex, 0);
}

TEST_F(LobbyTable, FindSlotOfPlayerFallsBackToTheFirstOpenSeat)
{
    Seat(1, 101, 1);
    table_.Slot(2).state = CLobbySlot::kClosed;
    table_.Slot(2).SetId(102);
    // The lookup first takes a seat that holds the id and is not closed. Otherwise it takes the
    // first open seat, state 2 with id 0, which is seat 3 here, and returns -1 once none is open.
    EXPECT_EQ(table_.FindSlotOfPlayer(101), 1);
    EXPECT_EQ(table_.FindSlotOfPlayer(102), 3); // a closed seat does not count
    EXPECT_EQ(table_.FindSlotOfPlayer(555), 3);
    CloseFrom(3);
    EXPECT_EQ(table_.FindSlotOfPlayer(555), -1);
}

TEST_F(LobbyTable, SeatAndUnseat)
{
    Seat(1, 101, 2); // takes seat 2's colour
    table_.SeatPlayer(FakeLobby::Player(102, "cid"));
    EXPECT_EQ(table_.Slot(2).GetId(), 102u);
    // Colours 0 (host) and 2 (seat 1) are held, so cid gets 1; dan then gets 3, the lowest left
    // after 0, 1 and 2. Unseating clears the id and name but leaves the seat open.
    EXPECT_EQ(table_.Slot(2).colour, 1); // 2 was taken: the first free one
    table_.SeatPlayer(FakeLobby::Player(103, "dan"));
    EXPECT_EQ(table_.Slot(3).colour, 3);
    table_.UnseatPlayer(102);
    EXPECT_EQ(table_.Slot(2).GetId(), 0u);
    EXPECT_STREQ(table_.Slot(2).GetName(), "");
    EXPECT_EQ(table_.Slot(2).state, CLobbySlot::kHuman);
    // Nowhere to sit: nothing changes.
    CloseFrom(2);
    const std::string before = Seats(table_);
    table_.SeatPlayer(FakeLobby::Player(104, "eve"));
    EXPECT_EQ(Seats(table_), before);
}

TEST_F(LobbyTable, StartConditionsPerGameType)
{
    // Game type 0: more than one human and no open seat before the end of the scan.
    EXPECT_FALSE(table_.CanStart());
    CloseFrom(1);
    EXPECT_FALSE(table_.CanStart());
    Seat(1, 101, 1);
    EXPECT_TRUE(table_.CanStart());
    table_.Slot(4).state = CLobbySlot::kHuman; // open
    EXPECT_FALSE(table_.CanStart());
    table_.Slot(4).state = CLobbySlot::kClosed;
    // Game type 1: the teams must differ.
    lobby_.gameType = 1;
    EXPECT_FALSE(table_.CanStart());
    // The host's seat keeps team 0 while seat 1 moves to team 1, so the teams now differ.
    table_.OnTeamRight(1);
    EXPECT_TRUE(table_.CanStart());
    // Game type 2: a computer seat is enough, open seats do not matter.
    lobby_.gameType = 2;
    // Seats 2 to 7 are still closed and there is no computer yet, so type 2 cannot start until
    // seat 5 becomes one.
    EXPECT_FALSE(table_.CanStart());
    table_.Slot(2).state = CLobbySlot::kHuman;
    table_.Slot(5).state = CLobbySlot::kComputer;
    EXPECT_TRUE(table_.CanStart());
    // A client never starts.
    lobby_.host = false;
    EXPECT_FALSE(table_.CanStart());
}

TEST_F(LobbyTable, EnablingOfHostAndClientRows)
{
    using E = CLobbyRowEnabling;
    lobby_.playerCount = 4;
    Seat(1, 101, 1);
    table_.Slot(2).state = CLobbySlot::kComputer;
    // In every row the fourth flag follows game type 1 alone. The host's own row, another human's
    // row, a computer row and a row past the map's four players each get a fixed pattern of the
    // other three flags, and the last of these is all false.
    for (int gameType : {0, 1, 2}) {
        lobby_.gameType = gameType;
        const bool t = gameType == 1;
        EXPECT_EQ(table_.HostRowEnabling(0), (E{false, true, true, t}));
        EXPECT_EQ(table_.HostRowEnabling(1), (E{true, false, false, t}));
        EXPECT_EQ(table_.HostRowEnabling(2), (E{true, true, true, t}));
        EXPECT_EQ(table_.HostRowEnabling(4), (E{false, false, false, t}));
    }
    lobby_.host = false;
    lobby_.local = 101;
    lobby_.gameType = 1;
    // A client controls only its own row, and only while that row lies within the map's player
    // count; with playerCount 1, row 1 is outside and everything is disabled.
    EXPECT_EQ(table_.ClientRowEnabling(1), (E{false, true, true, true}));
    EXPECT_EQ(table_.ClientRowEnabling(0), E{});
    EXPECT_EQ(table_.ClientRowEnabling(2), E{});
    lobby_.playerCount = 1;
    EXPECT_EQ(table_.ClientRowEnabling(1), E{});
}

TEST_F(LobbyTable, AClientsCommandsOnlyAsk)
{
    lobby_.host = false;
    const std::string before = Seats(table_);
    table_.OnColourLeft(0);
    table_.OnColourRight(0);
    table_.OnSideVav(0);
    table_.OnSideDem(0);
    table_.OnTeamLeft(0);
    table_.OnTeamRight(0);
    table_.OnStateRight(1);
    table_.OnGameTypeRight();
    table_.OnMapRight();
    // Kinds 0, 1 and 2 are colour, side and team; flag 0 is left or VAV and flag 1 is right or
    // DEM. The state, game type and map commands send nothing.
    EXPECT_EQ(lobby_.requests, (std::vector<std::string>{"0/0", "1/0", "0/1", "1/1", "0/2", "1/2"}));
    EXPECT_EQ(Seats(table_), before);
    EXPECT_EQ(lobby_.gameType, 0);
    EXPECT_EQ(lobby_.broadcasts, 0);
}

TEST_F(LobbyTable, AClientsRequestsOnTheHost)
{
    Seat(1, 101, 1);
    Seat(2, 102, 2);
    CloseFrom(3);
    // From colour 1, a right step skips the held 2 to reach 3, and a left step from 3 skips 2 back
    // to 1. Kind 1 with flag 0 sets side 1, with flag 1 side 0; kind 2 with flag 1 moves the team
    // to 1.
    table_.OnSlotRequest(101, 1, 0);
    EXPECT_EQ(table_.Slot(1).colour, 3);
    table_.OnSlotRequest(101, 0, 0);
    EXPECT_EQ(table_.Slot(1).colour, 1);
    table_.OnSlotRequest(102, 0, 1);
    EXPECT_EQ(table_.Slot(2).side, 1);
    table_.OnSlotRequest(102, 1, 1);
    EXPECT_EQ(table_.Slot(2).side, 0);
    table_.OnSlotRequest(102, 1, 2);
    EXPECT_EQ(table_.Slot(2).team, 1);
    // No seat and no open seat: ignored.
    const std::string before = Seats(table_);
    const int broadcasts = lobby_.broadcasts;
    // Player 555 holds no seat and seats 3 to 7 are closed, so neither request finds a seat and
    // nothing is broadcast.
    table_.OnSlotRequest(555, 1, 2);
    table_.OnSlotRequest(555, 1, 1);
    EXPECT_EQ(Seats(table_), before);
    EXPECT_EQ(lobby_.broadcasts, broadcasts);
}

TEST_F(LobbyTable, SixLocalisedLines)
{
    // The six lines are the three state names followed by the three game type names. An open
    // seat's name is its state text, a computer seat reads "computer", and an occupied seat gives
    // the player's name.
    table_.SetTexts("closed\r\ncomputer\r\nopen\r\nfree for all\r\nteams\r\nversus computer\r\n");
    EXPECT_EQ(table_.StateName(0), CStr("closed"));
    EXPECT_EQ(table_.StateName(2), CStr("open"));
    EXPECT_EQ(table_.GameTypeName(2), CStr("versus computer"));
    EXPECT_EQ(table_.GetSlotName(1), CStr("open"));
    EXPECT_EQ(table_.GetSlotName(0), CStr("me"));
    table_.Slot(1).state = CLobbySlot::kComputer;
    EXPECT_EQ(table_.GetSlotName(1), CStr("computer"));

    // Missing lines are padded with empty strings up to the requested count, so empty text yields
    // that many empty lines.
    const auto lines = CLobbyState::ReadLines("a\r\nb\r\nc", 6);
    EXPECT_EQ(lines, (std::vector<CStr>{"a", "b", "c", "", "", ""}));
    EXPECT_EQ(CLobbyState::ReadLines("", 2), (std::vector<CStr>{"", ""}));
    EXPECT_EQ(CLobbyState::ReadLines("x\ny\r\nz", 2), (std::vector<CStr>{"x", "z"}));
}

} // namespace
