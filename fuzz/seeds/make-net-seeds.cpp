// Writes the seeds of the net_packet harness: packets built by the message dispatcher from the tests'
// own message kinds and from the 34 game command messages, and an enumeration query and answer. Run by
// hand after changing it (the network library links the world model and what it builds on):
//   ninja -C build make_net_seeds && build/fuzz/make_net_seeds fuzz/seeds/net_packet

#include <cstdio>
#include <string>
#include <vector>

#include "net/GameMessageDispatcher.h"
#include "net/GameMessages.h"
#include "platform/net/Frames.h"
#include "tests/net/TestMessages.h"

namespace {

// Puts the selector byte first and then the packet bytes into folder/name. A file that cannot be
// opened is skipped without a report, and main still returns 0.
void Write(const std::string& folder, const char* name, std::uint8_t selector, const void* data, std::size_t size)
{
    const std::string path = folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    std::fputc(selector, f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// One message of every game kind, each with fields that are not all zero.
void EnqueueEveryGameKind(CGameMessageDispatcher& d)
{
    // Each kind id makes one prototype copy. The dynamic_cast tests are independent, so a message
    // that derives from several of these classes gets every matching setter; a CObjectNameMessage
    // that is also a CObjectMessage gets both an id and a name.
    for (std::uint16_t id = 0; id < kGameMessageKindCount; ++id) {
        CGameMessage* m = d.CreatePrototypeCopy(id);
        if (auto* group = dynamic_cast<CGroupMessage*>(m))
            group->SetGroup({11, 12, 13});
        if (auto* two = dynamic_cast<CGroupToGroupMessage*>(m))
            two->SetSecondGroup({21});
        // Object ids are 30 + id, for example 33 for id 3, except that kMsgReadyToGame gets 7.
        if (auto* object = dynamic_cast<CObjectMessage*>(m))
            object->SetObjectId(id == kMsgReadyToGame ? 7 : 30 + id);
        // kMsgBuildObject gets a zero-length name, so the seeds also hold an empty string field.
        if (auto* name = dynamic_cast<CObjectNameMessage*>(m))
            name->Name() = id == kMsgBuildObject ? "" : "named";
        if (auto* move = dynamic_cast<CMoveGroupMessage*>(m))
            move->SetDestination(10.5f, -2.0f, 3.25f);
        if (auto* start = dynamic_cast<CStartGameMessage*>(m))
            start->SetValues({7, 8});
        if (auto* build = dynamic_cast<CBuildObjectMessage*>(m))
            build->Set(0x20000041, 5, 6);
        if (auto* ping = dynamic_cast<CPingInfoMessage*>(m)) {
            ping->AddEntry(7, 0.125f);
            ping->AddEntry(8, 0.25f);
        }
        if (auto* slot = dynamic_cast<CLobbySlotMessage*>(m))
            slot->Set(7, 1, 2, 5);
        if (auto* info = dynamic_cast<CSetDialogPlayersInfoMessage*>(m)) {
            info->Options().SetWord(4, 1);
            info->Options().SetWord(5, 3);
            // A filled player and a player with all-zero fields and a null name.
            info->AddPlayer({7, 1, 2, 0, 1}, "seven");
            info->AddPlayer({0, 0, 0, 0, 0}, nullptr);
        }
        if (auto* research = dynamic_cast<CStartResearchMessage*>(m))
            research->SetResearch(2, 9);
        if (auto* research = dynamic_cast<CTerminateResearchMessage*>(m))
            research->SetResearch(2, 9);
        if (auto* rally = dynamic_cast<CSetRallyPointMessage*>(m))
            rally->SetPoint(CVector3(1, 2, 3));
        if (auto* cancel = dynamic_cast<CCancelBuildObjectMessage*>(m))
            cancel->Set(6, 5, 0x20000041);
        if (auto* sync = dynamic_cast<CSynchronizeObjectMessage*>(m)) {
            sync->Block().position = CVector3(4, 5, 6);
            sync->Block().flags = 3;
            sync->Block().energy = 0.75f;
        }
        if (auto* global = dynamic_cast<CSynchronizeGlobalDataMessage*>(m))
            global->Fill(2, 2500.0);
        if (auto* tactics = dynamic_cast<CSetTacticsMessage*>(m))
            tactics->SetTactics(2);
        if (auto* attack = dynamic_cast<CAttackGroupToGroupMessage*>(m))
            attack->SetAttackFlag(1);
        // Queued for player 0. One BuildPacket later takes all of the kinds together.
        d.Enqueue(m, 0, false);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    // Reset comes before the two registrations. The lambdas below give their messages the ids 1
    // and 2.
    nettest::LoggingDispatcher d;
    d.Reset();
    d.Register(new nettest::NumberMessage, false);
    d.Register(new nettest::NamesMessage, false);
    // The same header, with sequence 5 and sender 7, is used for every packet built here.
    CPacketHeader header;
    header.sequence = 5;
    header.sender = 7;

    auto number = [](std::uint32_t value, const char* name) {
        auto* m = new nettest::NumberMessage(value, name);
        m->SetId(1);
        return m;
    };
    auto names = [](std::vector<CStr> list) {
        auto* m = new nettest::NamesMessage(std::move(list));
        m->SetId(2);
        return m;
    };

    std::vector<std::uint8_t> out;
    d.Enqueue(number(1, "a"), 0, false);
    d.Enqueue(names({"x", "yy"}), 0, false);
    // A plain CGameMessage joins the two test kinds, so this packet holds three kinds.
    d.Enqueue(new CGameMessage, 0, false);
    d.BuildPacket(out, 0, header);
    Write(folder, "three-kinds.bin", 0x00, out.data(), out.size());

    // With the queue cleared, BuildPacket has no messages, which gives the header-only seed.
    d.ClearOutgoing();
    d.BuildPacket(out, 0, header);
    Write(folder, "header-only.bin", 0x00, out.data(), out.size());

    d.ClearOutgoing();
    // These messages are addressed to player 7, and the packet is built for player 7.
    d.Enqueue(number(42, "to seven"), 7, false);
    d.Enqueue(names({"p", "q", "r"}), 7, false);
    d.BuildPacket(out, 7, header);
    Write(folder, "to-one-player-odd-sender.bin", 0x01, out.data(), out.size());

    // A separate dispatcher for the game kinds, so the test kinds registered on d are not mixed
    // in.
    CGameMessageDispatcher game;
    EnqueueEveryGameKind(game);
    game.BuildPacket(out, 0, header);
    Write(folder, "every-game-kind.bin", 0x02, out.data(), out.size());
    // Three synchronisation messages for objects 100 to 102, with destination x of 0, 1 and 2, all
    // for player 7.
    game.ClearOutgoing();
    CSynchronizeObjectMessage* sync = nullptr;
    for (int i = 0; i < 3; ++i) {
        sync = static_cast<CSynchronizeObjectMessage*>(game.CreatePrototypeCopy(kMsgSynchronizeObject));
        sync->SetObjectId(100 + i);
        sync->Block().destination = CVector3(1.0f * i, 0, 0);
        game.Enqueue(sync, 7, false);
    }
    game.BuildPacket(out, 7, header);
    Write(folder, "synchronisation-round-odd-sender.bin", 0x03, out.data(), out.size());

    // The application bytes are 1 to 16 and the instance bytes are 0xA0 to 0xAF, so neither
    // identifier is all zero.
    plat::net::Guid application{}, instance{};
    for (int i = 0; i < 16; ++i) {
        application.bytes[i] = static_cast<std::uint8_t>(i + 1);
        instance.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    const std::string query = plat::net::BuildQuery(application, instance);
    Write(folder, "enumeration-query.bin", 0xC0, query.data(), query.size());
    // The answer describes the same session as the query, with 2 of 4 players.
    plat::net::SessionDesc desc{};
    desc.application = application;
    desc.instance = instance;
    desc.maxPlayers = 4;
    desc.currentPlayers = 2;
    desc.name = "seed session";
    const std::string answer = plat::net::BuildAnswer(desc);
    Write(folder, "enumeration-answer.bin", 0xC1, answer.data(), answer.size());
    return 0;
}
