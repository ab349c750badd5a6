// Feeds arbitrary bytes to the readers of network input: the message dispatcher's packet reader
// (received packets into records, then executed) and the connection's frame, enumeration and
// system-message decoders.
//
// The first byte picks the reader. Below 0xC0: the rest is a received packet; its sender is taken from
// its own header (so the reading goes past the sender check) unless the first byte is odd; with bit 1
// set the packet goes to the game's dispatcher, which reads the 34 game command messages and executes
// them with no level and no session, else to a dispatcher of the tests' own kinds. From 0xC0: the rest
// is a frame between host and joiner (either direction), an enumeration datagram or a system message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "net/GameMessageDispatcher.h"
#include "net/MessageDispatcher.h"
#include "platform/net/Frames.h"
#include "platform/net/NetTypes.h"
#include "tests/net/TestMessages.h"

namespace {

nettest::LoggingDispatcher& Dispatcher()
{
    static nettest::LoggingDispatcher* dispatcher = [] {
        auto* d = new nettest::LoggingDispatcher;
        d->Reset();
        d->Register(new nettest::NumberMessage, false);
        d->Register(new nettest::NamesMessage, false);
        return d;
    }();
    return *dispatcher;
}

CGameMessageDispatcher& GameDispatcher()
{
    static CGameMessageDispatcher* dispatcher = new CGameMessageDispatcher;
    return *dispatcher;
}

template <class D> void ReadPacketWith(D& d, std::uint8_t selector, const std::uint8_t* data, std::size_t size)
{
    DPID from = 7;
    if (!(selector & 1) && size >= 12)
        from = static_cast<DPID>(data[8] | data[9] << 8 | data[10] << 16 | static_cast<std::uint32_t>(data[11]) << 24);
    auto length = static_cast<std::uint32_t>(size);
    CPacketRecord* record = d.ReceiveToPacket(data, length, from);
    if (record != nullptr) {
        // What was read must build back to the same bytes.
        if (d.PacketSize(*record) != length)
            std::abort();
        CList<CPacketRecord> taken;
        d.TakePackets(taken);
        d.ExecuteAll(taken);
    }
    if (d.ReceiveAndExecute(data, length, from) != (record != nullptr))
        std::abort();
}

void ReadPacket(std::uint8_t selector, const std::uint8_t* data, std::size_t size)
{
    if (selector & 2) {
        ReadPacketWith(GameDispatcher(), selector, data, size);
    } else {
        ReadPacketWith(Dispatcher(), selector, data, size);
        Dispatcher().log.clear();
    }
}

void ReadFrame(std::uint8_t selector, const std::uint8_t* data, std::size_t size)
{
    using namespace plat::net;
    Frame frame;
    DecodeFrame(data, size, selector & 1, frame);
    Guid application, instance;
    DecodeQuery(data, size, application, instance);
    SessionDesc desc;
    DecodeAnswer(data, size, desc);
    PlayerMessage player;
    DecodePlayerMessage(data, size, player);
    DecodeSessionDescMessage(data, size, desc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > brkfuzz::kMaxInput)
        return 0;
    if (data[0] < 0xC0)
        ReadPacket(data[0], data + 1, size - 1);
    else
        ReadFrame(data[0], data + 1, size - 1);
    return 0;
}
