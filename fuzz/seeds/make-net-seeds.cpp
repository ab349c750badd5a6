// Writes the seeds of the net_packet harness: packets built by the message dispatcher from the tests'
// own message kinds, and an enumeration query and answer. Run by hand after changing it:
//   g++ -std=c++20 -I. fuzz/seeds/make-net-seeds.cpp build/libbrk_net.a build/libbrk_platform_net.a \
//       build/libbrk_base.a build/libbrk_platform_core.a -lenet -lz -o /tmp/make-net-seeds
//   /tmp/make-net-seeds fuzz/seeds/net_packet

#include <cstdio>
#include <string>
#include <vector>

#include "platform/net/Frames.h"
#include "tests/net/TestMessages.h"

namespace {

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    nettest::LoggingDispatcher d;
    d.Reset();
    d.Register(new nettest::NumberMessage, false);
    d.Register(new nettest::NamesMessage, false);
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
    d.Enqueue(new CGameMessage, 0, false);
    d.BuildPacket(out, 0, header);
    Write(folder, "three-kinds.bin", 0x00, out.data(), out.size());

    d.ClearOutgoing();
    d.BuildPacket(out, 0, header);
    Write(folder, "header-only.bin", 0x00, out.data(), out.size());

    d.ClearOutgoing();
    d.Enqueue(number(42, "to seven"), 7, false);
    d.Enqueue(names({"p", "q", "r"}), 7, false);
    d.BuildPacket(out, 7, header);
    Write(folder, "to-one-player-odd-sender.bin", 0x01, out.data(), out.size());

    plat::net::Guid application{}, instance{};
    for (int i = 0; i < 16; ++i) {
        application.bytes[i] = static_cast<std::uint8_t>(i + 1);
        instance.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    const std::string query = plat::net::BuildQuery(application, instance);
    Write(folder, "enumeration-query.bin", 0xC0, query.data(), query.size());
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
