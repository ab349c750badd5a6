// The 34 game command messages on the wire: their registration ids, the golden bytes of every kind,
// read-then-write identity, and the malformed packets that are dropped whole.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/GameMessageDispatcher.h"
#include "net/GameMessages.h"
#include "tests/net/NetMessageSupport.h"

using nettest::Bytes;
using nettest::Hex;

namespace {

// These tests build each game message kind with known values, write it, and compare the result
// with golden bytes spelled out by hand in little-endian order. They then wrap the same bytes in a
// packet, read them back through the dispatcher, and check that the read message, a clone and an
// assigned copy all write those bytes again. The later tests feed packets with mismatched counts,
// non-finite floats or another player's id, and expect the whole packet to be dropped. kSender is
// the player id that the fixture's Read stamps into each packet header and passes as the source.
constexpr DPID kSender = 9;

// One kind, filled with known values, and its bytes written out field by field.
struct GoldenCase {
    // The label shown by SCOPED_TRACE, and the key TheSizesOfTheExamples uses to find a row by
    // exact string match.
    const char* name;
    // Returns a new heap message; each caller takes ownership by wrapping it in a unique_ptr.
    std::function<CGameMessage*()> make;
    // The message's full bytes, starting with its u16 kind id, with no packet header.
    Bytes expected;
};

// Allocates one kind and sets its id; the caller owns the returned pointer.
template <class Kind> Kind* New(std::uint16_t id)
{
    auto* m = new Kind;
    m->SetId(id);
    return m;
}

// Each float field gets a distinct value from 1 to 23 in the order the fields go on the wire, so a
// field written in the wrong slot shows up in the hex comparison.
CObjectStateBlock SampleBlock()
{
    CObjectStateBlock b;
    b.motionWord = 0xA1B2C3D4;
    b.destination = CVector3(1, 2, 3);
    b.positionCopy = CVector3(4, 5, 6);
    b.speed = 7;
    b.heading = 8;
    b.pitch = 9;
    b.motion1 = 10;
    b.position = CVector3(11, 12, 13);
    b.velocityX = 14;
    b.velocityY = 15;
    b.motion2 = 16;
    b.goalDestination = CVector3(17, 18, 19);
    b.headingPoint = CVector3(20, 21, 22);
    b.fillAmount = 23;
    b.flags = 5;
    b.energy = 0.5f;
    return b;
}

// The block is 104 bytes: the raw motion word at offset 0, the 23 floats at offsets 4 to 92, the
// flags word at 96 and the energy float at 100.
Bytes SampleBlockBytes()
{
    Bytes b;
    b.u32(0xA1B2C3D4);
    for (int v = 1; v <= 16; ++v)
        b.f(static_cast<float>(v));
    for (int v = 17; v <= 23; ++v)
        b.f(static_cast<float>(v));
    b.u32(5).f(0.5f);
    return b;
}

// There are 35 rows, with buildObject appearing twice under id 10, so together they cover 34
// distinct ids.
std::vector<GoldenCase> GoldenCases()
{
    std::vector<GoldenCase> cases;
    cases.push_back({"startGame",
                     [] {
                         auto* m = New<CStartGameMessage>(kMsgStartGame);
                         m->SetValues({4, 8});
                         m->SetSeed(0xC0FFEE01u);
                         return m;
                     },
                     Bytes().u16(0).u32(2).u32(4).u32(8).u32(0xC0FFEE01u)});
    cases.push_back({"group base",
                     [] {
                         auto* m = New<CGroupMessage>(kMsgGroupBase);
                         m->AddObjectId(77);
                         return m;
                     },
                     Bytes().u16(1).u32(1).u32(77)});
    cases.push_back({"moveGroup",
                     [] {
                         auto* m = New<CMoveGroupMessage>(kMsgMoveGroup);
                         m->SetGroup({1, 2, 3});
                         m->SetDestination(1, 2, 3);
                         return m;
                     },
                     Bytes("0200"
                           "03000000"
                           "01000000"
                           "02000000"
                           "03000000"
                           "0000803f"
                           "00000040"
                           "00004040")});
    cases.push_back({"setTrackObj",
                     [] {
                         auto* m = New<CSetTrackObjMessage>(kMsgSetTrackObj);
                         CMotionRecord r;
                         r.destination = CVector3(1, 2, 3);
                         r.goalPoint = CVector3(4, 5, 6);
                         r.speed = 7;
                         r.heading = 8;
                         r.pitch = 9;
                         r.velocityX = 10;
                         r.velocityY = 11;
                         r.motion1 = 12;
                         r.motion2 = 13;
                         m->Fill(66, r);
                         return m;
                     },
                     [] {
                         // Id 3 and object 66 are followed by the 13 record floats in the order
                         // destination, goal point, speed, heading, pitch, velocityX, velocityY,
                         // motion1, motion2, which is 2+4+52 = 58 bytes.
                         Bytes b;
                         b.u16(3).u32(66);
                         for (int v = 1; v <= 13; ++v)
                             b.f(static_cast<float>(v));
                         return b;
                     }()});
    cases.push_back({"two-group base",
                     [] {
                         auto* m = New<CGroupToGroupMessage>(kMsgTwoGroupBase);
                         m->SetGroup({1});
                         m->SetSecondGroup({2, 3});
                         return m;
                     },
                     Bytes().u16(4).u32(1).u32(1).u32(2).u32(2).u32(3)});
    cases.push_back({"object base",
                     [] {
                         auto* m = New<CObjectMessage>(kMsgObjectBase);
                         m->SetObjectId(0x01020304);
                         return m;
                     },
                     Bytes("0500"
                           "04030201")});
    cases.push_back({"teleportObjects",
                     [] {
                         auto* m = New<CTeleportObjectsMessage>(kMsgTeleportObjects);
                         m->SetObjects({5, 6});
                         m->SetTarget(9);
                         return m;
                     },
                     Bytes().u16(6).u32(2).u32(5).u32(6).u32(1).u32(9)});
    cases.push_back({"harvest",
                     [] {
                         auto* m = New<CHarvestMessage>(kMsgHarvest);
                         m->SetFirst({20});
                         m->SetSecond({30, 31});
                         return m;
                     },
                     Bytes().u16(7).u32(1).u32(20).u32(2).u32(30).u32(31)});
    cases.push_back({"setTactics",
                     [] {
                         auto* m = New<CSetTacticsMessage>(kMsgSetTactics);
                         m->SetObjectId(12);
                         m->SetTactics(3);
                         return m;
                     },
                     Bytes().u16(8).u32(12).u32(3)});
    cases.push_back({"object and name base",
                     [] {
                         auto* m = New<CObjectNameMessage>(kMsgObjectNameBase);
                         m->SetObjectId(1);
                         m->Name() = "ab";
                         return m;
                     },
                     Bytes("0900"
                           "01000000"
                           "616200")});
    cases.push_back({"buildObject",
                     [] {
                         auto* m = New<CBuildObjectMessage>(kMsgBuildObject);
                         m->Set(0x20000011, 40, 41);
                         return m;
                     },
                     Bytes("0a00"
                           "11000020"
                           "00"
                           "29000000"
                           "28000000")});
    // The product's name travels with the order, so that it is launched under one name everywhere.
    cases.push_back({"buildObject with a name",
                     [] {
                         auto* m = New<CBuildObjectMessage>(kMsgBuildObject);
                         m->Set(0, 40, 41);
                         m->Name() = "Tank 7";
                         return m;
                     },
                     Bytes("0a00"
                           "00000000"
                           "54616e6b203700"
                           "29000000"
                           "28000000")});
    cases.push_back({"destroyObject",
                     [] {
                         auto* m = New<CDestroyObjectMessage>(kMsgDestroyObject);
                         m->SetObjectId(7);
                         return m;
                     },
                     Bytes().u16(11).u32(7)});
    cases.push_back({"cancelCommand",
                     [] {
                         auto* m = New<CCancelCommandMessage>(kMsgCancelCommand);
                         m->SetObjectId(7);
                         return m;
                     },
                     Bytes().u16(12).u32(7)});
    cases.push_back({"stopCommand",
                     [] {
                         auto* m = New<CStopCommandMessage>(kMsgStopCommand);
                         m->SetGroup({8, 9});
                         return m;
                     },
                     Bytes().u16(13).u32(2).u32(8).u32(9)});
    cases.push_back({"attackGroupToGroup",
                     [] {
                         auto* m = New<CAttackGroupToGroupMessage>(kMsgAttackGroupToGroup);
                         m->SetGroup({1, 2});
                         m->SetSecondGroup({3});
                         m->SetAttackFlag(1);
                         return m;
                     },
                     Bytes().u16(14).u32(2).u32(1).u32(2).u32(1).u32(3).u8(1)});
    cases.push_back({"setHostID",
                     [] {
                         auto* m = New<CSetHostIdMessage>(kMsgSetHostId);
                         m->SetObjectId(1);
                         return m;
                     },
                     Bytes().u16(15).u32(1)});
    // The message is just its two-byte id and carries no body.
    cases.push_back({"pingGame", [] { return New<CPingGameMessage>(kMsgPingGame); }, Bytes("1000")});
    cases.push_back({"pingInfo",
                     [] {
                         auto* m = New<CPingInfoMessage>(kMsgPingInfo);
                         m->AddEntry(5, 0.25f);
                         m->AddEntry(9, 0.5f);
                         return m;
                     },
                     Bytes("1100"
                           "02000000"
                           "0000803e"
                           "05000000"
                           "0000003f"
                           "09000000")});
    cases.push_back({"readyToGame",
                     [] {
                         auto* m = New<CReadyToGameMessage>(kMsgReadyToGame);
                         m->SetObjectId(kSender);
                         return m;
                     },
                     Bytes().u16(18).u32(kSender)});
    // Time sync, like ping, is only its two-byte id.
    cases.push_back({"time synchronisation", [] { return New<CTimeSyncMessage>(kMsgTimeSync); }, Bytes("1300")});
    cases.push_back({"dockObject",
                     [] {
                         auto* m = New<CDockObjectMessage>(kMsgDockObject);
                         m->SetObject(4);
                         m->SetTarget(5);
                         return m;
                     },
                     Bytes().u16(20).u32(1).u32(4).u32(1).u32(5)});
    cases.push_back({"lobby slot change",
                     [] {
                         auto* m = New<CLobbySlotMessage>(kMsgLobbySlot);
                         // On the wire the value (5) comes before the kind (2): sender word, one
                         // byte, value, kind, for 15 bytes in all.
                         m->Set(kSender, 1, 2, 5); // kind 2, value 5
                         return m;
                     },
                     Bytes("1500"
                           "09000000"
                           "01"
                           "05000000"
                           "02000000")});
    cases.push_back({"setDialogPlayersInfo",
                     [] {
                         auto* m = New<CSetDialogPlayersInfoMessage>(kMsgSetDialogPlayersInfo);
                         for (int i = 0; i < 24; ++i)
                             m->Options().bytes[i] = static_cast<std::uint8_t>(i + 1);
                         // The second player's entry starts with 0, and its name is written as an
                         // empty string, not the text given here.
                         m->AddPlayer({3, 1, 2, 0, 1}, "a");
                         m->AddPlayer({0, 4, 0, 1, 0}, "ignored for an empty seat");
                         return m;
                     },
                     [] {
                         // The layout is the id, 24 option bytes, a name count with
                         // zero-terminated names ("a" and an empty one), and an entry count. Each
                         // entry is four u32 words and one byte padded with three zeros to 20
                         // bytes. The total is 2+24+4+2+1+4+20+20 = 77.
                         Bytes b;
                         b.u16(22);
                         for (int i = 0; i < 24; ++i)
                             b.u8(static_cast<std::uint8_t>(i + 1));
                         b.u32(2).raw("a", 2).raw("", 1);
                         b.u32(2);
                         b.u32(3).u32(1).u32(2).u32(0).u8(1).u8(0).u8(0).u8(0);
                         b.u32(0).u32(4).u32(0).u32(1).u8(0).u8(0).u8(0).u8(0);
                         return b;
                     }()});
    cases.push_back({"startResearch",
                     [] {
                         auto* m = New<CStartResearchMessage>(kMsgStartResearch);
                         m->SetResearch(2, 70);
                         return m;
                     },
                     Bytes().u16(23).u32(2).u32(70)});
    cases.push_back({"terminateResearch",
                     [] {
                         auto* m = New<CTerminateResearchMessage>(kMsgTerminateResearch);
                         m->SetResearch(2, 71);
                         return m;
                     },
                     Bytes().u16(24).u32(2).u32(71)});
    // These four kinds share the object-message layout, so one loop builds all of them.
    const std::uint16_t objectKinds[] = {kMsgSellObject, kMsgRepairObject, kMsgDisrepairObject, kMsgBlast};
    const char* objectNames[] = {"sellObject", "repairObject", "disrepairObject", "blast"};
    for (int i = 0; i < 4; ++i) {
        const std::uint16_t id = objectKinds[i];
        cases.push_back({objectNames[i],
                         [id] {
                             // Each one is built through the factory by id and used through the
                             // object base. Its object id is set to 100 plus its own id, so every
                             // row's bytes differ.
                             auto* m = static_cast<CObjectMessage*>(MakeGameMessage(id));
                             m->SetId(id);
                             m->SetObjectId(100 + id);
                             return m;
                         },
                         Bytes().u16(id).u32(100 + id)});
    }
    cases.push_back({"setRallyPoint",
                     [] {
                         auto* m = New<CSetRallyPointMessage>(kMsgSetRallyPoint);
                         m->SetObjectId(3);
                         m->SetPoint(CVector3(-1, 0.5f, 2));
                         return m;
                     },
                     Bytes().u16(29).u32(3).f(-1).f(0.5f).f(2)});
    cases.push_back({"unload",
                     [] {
                         auto* m = New<CUnloadMessage>(kMsgUnload);
                         m->SetObjectId(130);
                         return m;
                     },
                     Bytes().u16(30).u32(130)});
    cases.push_back({"cancelBuildObject",
                     [] {
                         auto* m = New<CCancelBuildObjectMessage>(kMsgCancelBuildObject);
                         // On the wire the second argument (40) comes before the first (41), and
                         // then the third (0).
                         m->Set(41, 40, 0); // factory, prototype, cancelled
                         return m;
                     },
                     Bytes().u16(31).u32(40).u32(41).u32(0)});
    cases.push_back({"synchronizeObject",
                     [] {
                         auto* m = New<CSynchronizeObjectMessage>(kMsgSynchronizeObject);
                         m->SetObjectId(55);
                         m->Block() = SampleBlock();
                         return m;
                     },
                     [] {
                         Bytes b;
                         // The object id and the 104-byte block give 2+4+104 = 110 bytes.
                         b.u16(32).u32(55);
                         b.append(SampleBlockBytes());
                         return b;
                     }()});
    cases.push_back({"synchronizeGlobalData",
                     [] {
                         auto* m = New<CSynchronizeGlobalDataMessage>(kMsgSynchronizeGlobalData);
                         // The double argument is written as a 4-byte float; 1500.25 is exactly
                         // representable, so the golden float matches it.
                         m->Fill(2, 1500.25);
                         return m;
                     },
                     Bytes().u16(33).u32(2).f(1500.25f)});
    return cases;
}

// gtest builds a new fixture for every TEST_F, so each test starts with a fresh dispatcher and its
// counters.
class GameMessages : public ::testing::Test {
protected:
    // Reads a packet from kSender holding the bytes: the record, or null when it was dropped.
    std::unique_ptr<CPacketRecord> Read(const Bytes& messages, DPID from = kSender)
    {
        // The 12-byte header is a u32 1, a u32 0 and the sender's id, laid out like the header
        // BuildPacket writes in the two-message test.
        Bytes packet;
        packet.u32(1).u32(0).u32(from).append(messages);
        CPacketRecord* record = d_.ReceiveToPacket(packet.data(), packet.size(), from);
        CList<CPacketRecord> taken;
        // The taken packets are drained even when the read fails, so nothing carries over into the
        // next Read in the same test.
        d_.TakePackets(taken);
        if (record == nullptr)
            return nullptr;
        EXPECT_EQ(taken.GetCount(), 1);
        // The caller gets a copy of the taken record, so the result does not depend on the local
        // list that holds it.
        return std::make_unique<CPacketRecord>(*taken.GetHeadElement());
    }

    CGameMessageDispatcher d_;
};

} // namespace

TEST_F(GameMessages, RegistrationGivesEachKindItsId)
{
    // The fresh dispatcher already has all 34 kinds registered.
    EXPECT_EQ(d_.GetRegisteredCount(), 34u);
    const struct {
        std::uint16_t id;
        const char* name;
    } named[] = {
        {0, "startGame"}, {2, "moveGroup"}, {15, "setHostID"}, {16, "pingGame"}, {33, "synchronizeGlobalData"}};
    for (const auto& n : named) {
        ASSERT_NE(d_.GetPrototype(n.id), nullptr);
        EXPECT_STREQ(d_.GetPrototype(n.id)->GetKindName(), n.name);
    }
    // Id 19 has no kind name checked; it is matched by its type instead.
    EXPECT_NE(dynamic_cast<const CTimeSyncMessage*>(d_.GetPrototype(19)), nullptr);
    // Every index from 0 to 33 holds a prototype whose wire id equals that index.
    for (std::uint16_t id = 0; id < 34; ++id) {
        ASSERT_NE(d_.GetPrototype(id), nullptr);
        EXPECT_EQ(d_.GetPrototype(id)->GetWireId(), id);
    }
    // A kind registered after them takes the next index.
    EXPECT_EQ(d_.Register(new CPingGameMessage, false), 34);
}

TEST_F(GameMessages, EveryKindWritesItsGoldenBytesAndReadsBackToThem)
{
    std::set<std::uint16_t> kinds;
    // Making every row once and collecting the ids confirms that the rows span 34 distinct kinds.
    for (const GoldenCase& c : GoldenCases())
        kinds.insert(std::unique_ptr<CGameMessage>(c.make())->GetId());
    ASSERT_EQ(kinds.size(), 34u); // every kind has a row
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGameMessage> m(c.make());
        const std::uint32_t size = m->GetSize();
        // The buffer is four bytes longer than GetSize and filled with 0xEE, so a write past the
        // reported size changes the first guard byte.
        std::vector<std::uint8_t> out(size + 4, 0xEE);
        EXPECT_EQ(m->Serialize(out.data()), size);
        EXPECT_EQ(out[size], 0xEE) << "wrote past GetSize";
        out.resize(size);
        EXPECT_EQ(Hex(out), Hex(c.expected.bytes));

        // The golden bytes are read back through a full packet, the same way any received data is
        // read.
        std::unique_ptr<CPacketRecord> record = Read(c.expected);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->messages.GetCount(), 1);
        const CGameMessage* read = record->messages.GetHeadElement();
        EXPECT_EQ(read->GetId(), m->GetId());
        // The read message is written out again and must give back exactly the bytes it was read
        // from.
        std::vector<std::uint8_t> again(read->GetSize());
        read->Serialize(again.data());
        EXPECT_EQ(Hex(again), Hex(c.expected.bytes));

        // A clone, and an assignment into an empty message of the kind, write the same bytes.
        std::unique_ptr<CGameMessage> clone(read->Clone());
        std::unique_ptr<CGameMessage> assigned(read->CreateEmpty());
        assigned->Assign(*read);
        // Assigning a message to itself must leave its contents and bytes unchanged.
        assigned->Assign(*assigned);
        for (const CGameMessage* copy : {clone.get(), assigned.get()}) {
            std::vector<std::uint8_t> copied(copy->GetSize());
            copy->Serialize(copied.data());
            EXPECT_EQ(Hex(copied), Hex(c.expected.bytes));
        }
    }
}

TEST_F(GameMessages, TheSizesOfTheExamples)
{
    // Each size is the length of that row's golden bytes. For example, moveGroup is 2 id bytes, a
    // 4-byte count, three 4-byte ids and three 4-byte floats, which makes 30.
    const struct {
        const char* name;
        std::uint32_t size;
    } sizes[] = {{"moveGroup", 30},  {"lobby slot change", 15},    {"buildObject", 15},
                 {"pingInfo", 22},   {"setDialogPlayersInfo", 77}, {"synchronizeObject", 110},
                 {"setTrackObj", 58}};
    std::vector<GoldenCase> cases = GoldenCases();
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.name);
        for (const GoldenCase& c : cases)
            if (std::string(c.name) == s.name) {
                std::unique_ptr<CGameMessage> m(c.make());
                EXPECT_EQ(m->GetSize(), s.size);
            }
    }
}

TEST_F(GameMessages, APacketOfTwoMessagesIsTheHeaderAndBothBackToBack)
{
    auto* move = New<CMoveGroupMessage>(kMsgMoveGroup);
    move->SetGroup({1, 2, 3});
    move->SetDestination(1, 2, 3);
    // With both messages enqueued under the same first argument, the BuildPacket call below
    // returns a count of 2.
    d_.Enqueue(move, 0, false);
    d_.Enqueue(New<CPingGameMessage>(kMsgPingGame), 0, false);
    CPacketHeader header;
    header.sequence = 4;
    header.sender = kSender;
    std::vector<std::uint8_t> packet;
    // The 12-byte header is followed by the 30-byte moveGroup and the 2-byte ping, 44 bytes in
    // all.
    EXPECT_EQ(d_.BuildPacket(packet, 0, header), 2u);
    EXPECT_EQ(Hex(packet), "04000000"
                           "00000000"
                           "09000000"
                           "0200"
                           "03000000"
                           "01000000"
                           "02000000"
                           "03000000"
                           "0000803f"
                           "00000040"
                           "00004040"
                           "1000");
    CPacketRecord* record = d_.ReceiveToPacket(packet.data(), static_cast<std::uint32_t>(packet.size()), kSender);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->messages.GetCount(), 2);
    // The size computed for the read record equals the 44 bytes it was read from.
    EXPECT_EQ(d_.PacketSize(*record), packet.size());
}

TEST_F(GameMessages, ReadingIntoAFilledGroupKeepsOnlyTheReadIds)
{
    const struct {
        const char* name;
        std::uint16_t id;
        Bytes bytes;
    } cases[] = {
        {"moveGroup", kMsgMoveGroup, Bytes().u16(2).u32(1).u32(42).f(0).f(0).f(0)},
        {"attack", kMsgAttackGroupToGroup, Bytes().u16(14).u32(1).u32(42).u32(1).u32(43).u8(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGameMessage> m(MakeGameMessage(c.id));
        auto* group = dynamic_cast<CGroupMessage*>(m.get());
        ASSERT_NE(group, nullptr);
        // The groups are filled before reading to show that Deserialize replaces these lists
        // instead of adding to them.
        group->SetGroup({7, 8, 9});
        if (auto* two = dynamic_cast<CGroupToGroupMessage*>(group))
            two->SetSecondGroup({10, 11});
        CPacketReader reader(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(m->Deserialize(reader));
        // After the read, only id 42 remains; ids 7, 8 and 9 are gone.
        EXPECT_EQ(group->GetGroup(), CIdList{42});
        if (auto* two = dynamic_cast<CGroupToGroupMessage*>(group)) {
            EXPECT_EQ(two->GetSecondGroup(), CIdList{43});
        }
    }
}

// ---- malformed packets: each is dropped whole, the good message before the bad one included

TEST_F(GameMessages, NamesAndEntriesThatDifferInNumberDropThePacket)
{
    const struct {
        const char* name;
        int names;
        int entries;
    } cases[] = {{"more names", 2, 1}, {"more entries", 0, 1}, {"names without entries", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSetDialogPlayersInfoMessage m;
        m.SetId(kMsgSetDialogPlayersInfo);
        for (int i = 0; i < c.names; ++i)
            m.Names().emplace_back("n");
        for (int i = 0; i < c.entries; ++i)
            m.Entries().push_back({static_cast<std::uint32_t>(i + 1), 0, 0, 0, 0});
        // A ping message goes first, so a well-formed message sits ahead of the bad one, and the
        // packet must still be lost whole.
        Bytes bytes = Bytes().u16(kMsgPingGame).append(nettest::Write(m));
        const std::uint64_t before = d_.GetDroppedCount();
        EXPECT_EQ(Read(bytes), nullptr);
        // Each drop raises the dropped counter by exactly one for the packet, not once per
        // message.
        EXPECT_EQ(d_.GetDroppedCount(), before + 1);
    }
    // Equal numbers read.
    CSetDialogPlayersInfoMessage ok;
    ok.SetId(kMsgSetDialogPlayersInfo);
    // AddPlayer adds one name and one entry together, so the counts match and the packet is kept.
    ok.AddPlayer({1, 0, 0, 0, 0}, "x");
    EXPECT_NE(Read(nettest::Write(ok)), nullptr);
}

TEST_F(GameMessages, ANonFiniteValueInAnyFloatFieldDropsThePacket)
{
    // Each kind with float fields, and the offsets (from the start of the message) of its floats.
    struct FloatCase {
        const char* name;
        Bytes good;
        std::vector<std::uint32_t> offsets;
    };
    std::vector<FloatCase> cases;
    // The offsets follow from the layout: 2 id bytes, a 4-byte count and one 4-byte id put the
    // destination floats at 10, 14 and 18.
    cases.push_back({"moveGroup destination", Bytes().u16(2).u32(1).u32(5).f(1).f(2).f(3), {10, 14, 18}});
    // The 2-byte id and the 4-byte object id put the point's floats at 6, 10 and 14.
    cases.push_back({"setRallyPoint point", Bytes().u16(29).u32(5).f(1).f(2).f(3), {6, 10, 14}});
    cases.push_back({"synchronizeGlobalData fund", Bytes().u16(33).u32(1).f(100), {6}});
    // The round-trip float is written before the id, so it sits at offset 6, right after the
    // count.
    cases.push_back({"pingInfo round trip", Bytes().u16(17).u32(1).f(0.1f).u32(5), {6}});
    {
        Bytes track;
        track.u16(3).u32(5);
        std::vector<std::uint32_t> offsets;
        for (int i = 0; i < 13; ++i) {
            // The record's floats follow the 6 bytes of id and object, one every 4 bytes: 6, 10
            // and so on up to 54.
            offsets.push_back(6 + 4 * i);
            track.f(static_cast<float>(i));
        }
        cases.push_back({"setTrackObj motion record", track, offsets});
    }
    {
        Bytes sync;
        sync.u16(32).u32(5).append(SampleBlockBytes());
        std::vector<std::uint32_t> offsets;
        // Every word of the block but the raw motion word (0) and the flags (96).
        for (std::uint32_t at = 4; at < 104; at += 4)
            if (at != 96)
                offsets.push_back(6 + at);
        cases.push_back({"synchronizeObject state block", sync, offsets});
    }
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The unchanged message has to be kept first, so that a later drop can only come from the
        // planted value.
        ASSERT_NE(Read(c.good), nullptr);
        for (std::uint32_t offset : c.offsets)
            for (float value : bad) {
                SCOPED_TRACE(offset);
                Bytes broken = Bytes().u16(kMsgPingGame).append(c.good);
                // The ping prefix adds 2 bytes, so the message's offset is moved by 2 before one
                // float is overwritten with NaN, +inf or -inf.
                std::memcpy(broken.bytes.data() + 2 + offset, &value, 4);
                EXPECT_EQ(Read(broken), nullptr);
            }
    }
}

TEST_F(GameMessages, AReadyOrSlotChangeNamingAnotherPlayerDropsThePacket)
{
    const struct {
        const char* name;
        Bytes bytes;
        bool kept;
    } cases[] = {
        {"readyToGame of the sender", Bytes().u16(18).u32(kSender), true},
        {"readyToGame of another", Bytes().u16(18).u32(kSender + 1), false},
        {"readyToGame of nobody", Bytes().u16(18).u32(0), false},
        {"slot change of the sender", Bytes().u16(21).u32(kSender).u8(1).u32(5).u32(0), true},
        {"slot change of another", Bytes().u16(21).u32(3).u8(1).u32(5).u32(0), false},
        {"another's after a good message", Bytes().u16(16).u16(18).u32(3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.bytes) != nullptr, c.kept);
    }
    // None of these reads, kept or dropped, leaves anything in the dispatcher's queue.
    EXPECT_EQ(d_.GetQueuedCount(), 0u);
}
