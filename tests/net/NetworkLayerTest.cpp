// The network layer over the connection, two layers in one process on 127.0.0.1: sessions and their
// description, the receive thread and its buffer, system messages and their traces, failures.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "net/NetworkLayer.h"
#include "platform/net/NetTypes.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/RecordingLayer.h"
#include "tests/support/TestSupport.h"

namespace {

using nettest::RecordingLayer;
using nettest::WaitUntil;

// The first listed session of that name, enumerating until it shows (bounded).
const CSessionInfo* FindSession(CNetworkLayer& layer, const char* name)
{
    // Up to 200 enumerations with no pause between them; an empty list goes straight to the next
    // attempt. The result points into the layer's session list.
    for (int attempt = 0; attempt < 200; ++attempt) {
        layer.EnumSessions(nullptr, 0);
        CList<CSessionInfo>* list = layer.GetSessionList();
        if (list->IsEmpty())
            continue;
        CLSFIterator<CSessionInfo> it(list);
        for (it.First(); !it.IsAtEnd(); it.Next())
            if (std::strcmp(it.GetElement()->GetName(), name) == 0)
                return it.GetElement();
    }
    return nullptr;
}

bool Listed(CNetworkLayer& layer, const char* name)
{
    // Enumerates only once, because callers use it where the session is expected to be absent.
    layer.EnumSessions(nullptr, 0);
    CList<CSessionInfo>* list = layer.GetSessionList();
    if (list->IsEmpty())
        return false;
    CLSFIterator<CSessionInfo> it(list);
    for (it.First(); !it.IsAtEnd(); it.Next())
        if (std::strcmp(it.GetElement()->GetName(), name) == 0)
            return true;
    return false;
}

// Only the keepalive flag is set; maxPlayers defaults to 0, the same value a session created
// without a description gets.
CSessionInfo Described(CNetworkLayer& layer, const char* name, std::uint32_t maxPlayers = 0)
{
    CSessionInfo info;
    info.SetGuid(*layer.GetApplicationGuidAddress());
    info.SetName(name);
    info.SetMaxPlayers(maxPlayers);
    info.SetFlags(DPSESSION_KEEPALIVE);
    return info;
}

class NetworkLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Picks the port before both layers initialize, so host and client use the same fresh
        // session port.
        nettest::UseFreshPort();
        host_.Initialize(&DPSPGUID_TCPIP, nullptr);
        client_.Initialize(&DPSPGUID_TCPIP, nullptr);
    }
    // Host "arena" with player "hal"; the client joins as "cid".
    void Connect()
    {
        CSessionInfo info = Described(host_, "arena");
        host_.CreateSession(&info, "hal");
        const CSessionInfo* found = FindSession(client_, "arena");
        ASSERT_NE(found, nullptr);
        client_.JoinSession(found, "cid");
        // Waits until the host has traced the new player, so tests send only after the join is
        // known on both sides. A failed ASSERT here leaves only Connect.
        ASSERT_TRUE(WaitUntil([&] { return host_.HasTrace("PRE: Sys_msg: DPSYS_CREATEPLAYERORGROUP"); }));
    }
    RecordingLayer host_;
    RecordingLayer client_;
};

TEST_F(NetworkLayer, SessionWithoutDescriptionIsNamedAfterTheComputerWithoutLimit)
{
    host_.CreateSession(nullptr, "hal");
    char computer[256] = {};
    // The zeroed buffer and the size minus one keep the name null-terminated even if it is cut
    // short.
    gethostname(computer, sizeof computer - 1);
    const DPSESSIONDESC2& desc = host_.GetSessionDesc()->GetDesc();
    EXPECT_STREQ(host_.GetSessionDesc()->GetName(), computer);
    EXPECT_EQ(desc.dwMaxPlayers, 0u);
    EXPECT_EQ(desc.dwFlags, DPSESSION_KEEPALIVE);
    EXPECT_EQ(desc.guidApplication, *host_.GetApplicationGuidAddress());
    EXPECT_NE(desc.guidInstance, desc.guidApplication); // a fresh instance was drawn
    EXPECT_TRUE(host_.IsInSession());
    EXPECT_TRUE(host_.IsHost());
    EXPECT_NE(host_.GetLocalId(), 0u);
    EXPECT_TRUE(host_.IsReceiveThreadRunning());
}

TEST_F(NetworkLayer, EnumerationShowsNameLimitAndCountAndEnumSessionsInSessionDoesNothing)
{
    CSessionInfo info = Described(host_, "arena", 6);
    host_.CreateSession(&info, "hal");
    const CSessionInfo* found = FindSession(client_, "arena");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetDesc().dwMaxPlayers, 6u);
    EXPECT_EQ(found->GetDesc().dwCurrentPlayers, 1u);
    client_.JoinSession(found, "cid");
    EXPECT_FALSE(client_.IsHost());
    EXPECT_STREQ(client_.GetSessionDesc()->GetName(), "arena");

    // The callback lambda captures nothing, so the counter it bumps is static.
    static std::atomic<int> calls{0};
    client_.SetEnumSessionsCallback(
        [](const DPSESSIONDESC2*, std::uint32_t*, std::uint32_t, void*) {
            ++calls;
            return false;
        },
        nullptr);
    int listedBefore = client_.GetSessionList()->GetCount();
    // While in a session, EnumSessions neither calls the callback nor changes the session list.
    client_.EnumSessions(nullptr, 0);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(client_.GetSessionList()->GetCount(), listedBefore);
}

TEST_F(NetworkLayer, LargerMessageGrowsTheBufferToExactlyItsSizeAndASmallerOneKeepsIt)
{
    Connect();
    // 12345 bytes above the initial capacity: the buffer must grow to exactly
    // kInitialReceiveCapacity + 12345, and the following 5-byte message must leave it at that
    // size.
    const std::uint32_t large = CNetworkLayer::kInitialReceiveCapacity + 12345;
    std::string big(large, 'x');
    big[0] = 'B';
    host_.SendTo(client_.GetLocalId(), big.data(), large);
    host_.SendTo(client_.GetLocalId(), "small", 5);
    ASSERT_TRUE(WaitUntil([&] { return client_.Messages().size() == 2; }));
    auto messages = client_.Messages();
    EXPECT_EQ(messages[0].bytes, big);
    EXPECT_EQ(messages[0].capacityAfter, large);
    EXPECT_EQ(messages[1].bytes, "small");
    EXPECT_EQ(messages[1].capacityAfter, large);
    EXPECT_EQ(messages[0].from, host_.GetLocalId());
}

TEST_F(NetworkLayer, SeveralMessagesWaitingAfterOneWakeUpAllArrive)
{
    Connect();
    // Closed before the first send, so the receive thread stops inside OnUserMessage while
    // handling "first".
    client_.CloseGate();
    host_.SendTo(client_.GetLocalId(), "first", 5);
    ASSERT_TRUE(WaitUntil([&] { return client_.AtGate(); }));
    // While the receive thread is held in its handler, five more wait; their five signals of the
    // auto-reset event collapse into one.
    for (int i = 0; i < 5; ++i) {
        std::string text = "m" + std::to_string(i);
        host_.SendTo(DPID_ALLPLAYERS, text.data(), static_cast<std::uint32_t>(text.size()));
    }
    std::uint32_t waiting = 0;
    ASSERT_TRUE(WaitUntil([&] {
        // Counts messages queued on the client's connection; all five must be waiting before the
        // gate opens.
        client_.Connection()->GetMessageCount(client_.GetLocalId(), waiting);
        return waiting == 5;
    }));
    client_.OpenGate();
    // All six must arrive even though the five wakeups collapsed into one while the thread was
    // held.
    ASSERT_TRUE(WaitUntil([&] { return client_.Messages().size() == 6; }));
    auto messages = client_.Messages();
    EXPECT_EQ(messages[0].bytes, "first");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(messages[i + 1].bytes, "m" + std::to_string(i));
}

TEST_F(NetworkLayer, ClientToAllReachesTheHostAndNotItself)
{
    Connect();
    client_.SendTo(DPID_ALLPLAYERS, "to all", 6);
    client_.SendTo(host_.GetLocalId(), "to host", 7);
    ASSERT_TRUE(WaitUntil([&] { return host_.Messages().size() == 2; }));
    auto messages = host_.Messages();
    EXPECT_EQ(messages[0].bytes, "to all");
    EXPECT_EQ(messages[0].from, client_.GetLocalId());
    EXPECT_EQ(messages[1].bytes, "to host");
    // The client's own message to all players does not come back to it.
    EXPECT_TRUE(client_.Messages().empty());
}

TEST_F(NetworkLayer, SetSessionJoinableSetsAndClearsJoinDisabled)
{
    Connect();
    // The third layer never joins; it only enumerates, to see whether the session is offered.
    RecordingLayer third;
    third.Initialize(&DPSPGUID_TCPIP, nullptr);
    // desc refers to the host's description, so checks after each call see the update.
    const DPSESSIONDESC2& desc = host_.GetSessionDesc()->GetDesc();

    host_.SetSessionJoinable(false);
    EXPECT_EQ(desc.dwFlags & DPSESSION_JOINDISABLED, DPSESSION_JOINDISABLED);
    EXPECT_EQ(desc.dwFlags & DPSESSION_KEEPALIVE, DPSESSION_KEEPALIVE);
    // Waits until the client has received the new description, then checks the listing from the
    // third layer once.
    EXPECT_TRUE(WaitUntil([&] { return client_.HasTrace("PRE: Sys_msg: DPSYS_SETSESSIONDESC"); }));
    EXPECT_FALSE(Listed(third, "arena"));

    host_.SetSessionJoinable(true);
    EXPECT_EQ(desc.dwFlags & DPSESSION_JOINDISABLED, 0u);
    // FindSession retries because the session can take several enumerations to show again.
    EXPECT_NE(FindSession(third, "arena"), nullptr);

    // A client cannot change it.
    client_.SetSessionJoinable(false);
    EXPECT_EQ(client_.GetSessionDesc()->GetDesc().dwFlags & DPSESSION_JOINDISABLED, 0u);
}

TEST_F(NetworkLayer, SetUserDataIsRefusedOnAClientAndPublishedByTheHost)
{
    // Outside a session the call stores the data and succeeds.
    EXPECT_TRUE(client_.SetUserData(9, 9, 9, 9)); // outside a session: stored
    Connect();
    EXPECT_FALSE(client_.SetUserData(1, 2, 3, 4));
    EXPECT_NE(client_.GetSessionDesc()->GetUser(1), 1u);

    EXPECT_TRUE(host_.SetUserData(5, 6, 7, 8));
    // GetUser counts from 1, so word 4 holds the fourth value, 8.
    EXPECT_EQ(host_.GetSessionDesc()->GetUser(4), 8u);
    // DescUserWords is filled by OnSetSessionDesc when the host's published description reaches
    // the client.
    ASSERT_TRUE(WaitUntil([&] { return client_.DescUserWords().size() == 4; }));
    EXPECT_EQ(client_.DescUserWords(), (std::vector<std::uint32_t>{5, 6, 7, 8}));
}

TEST_F(NetworkLayer, JoinAndLeaveAreTracedAsSystemMessagesHostLeavingEndsTheSession)
{
    Connect();
    EXPECT_TRUE(host_.HasTrace("System MSG"));
    host_.CloseSession();
    ASSERT_TRUE(WaitUntil([&] { return client_.SessionLostCount() == 1; }));
    auto traces = client_.Traces();
    auto destroy = std::find(traces.begin(), traces.end(), "PRE: Sys_msg: DPSYS_DESTROYPLAYERORGROUP");
    auto lost = std::find(traces.begin(), traces.end(), "PRE: Sys_msg: DPSYS_SESSIONLOST");
    ASSERT_NE(destroy, traces.end());
    ASSERT_NE(lost, traces.end());
    // The host's player is destroyed before the session is reported lost.
    EXPECT_LT(destroy - traces.begin(), lost - traces.begin());
    // Sending into a lost session fails with a nonzero code.
    try {
        client_.SendTo(DPID_ALLPLAYERS, "x", 1);
        ADD_FAILURE() << "send into a lost session succeeded";
    } catch (const CDirectPlayException& e) {
        EXPECT_NE(e.GetCode(), 0u);
    }
}

TEST(NetworkLayerSystemMessages, EachTypeIsTracedByNameAndReachesItsHandler)
{
    struct Case {
        std::uint32_t type;
        const char* trace;
    };
    const Case cases[] = {
        {DPSYS_CREATEPLAYERORGROUP, "PRE: Sys_msg: DPSYS_CREATEPLAYERORGROUP"},
        {DPSYS_DESTROYPLAYERORGROUP, "PRE: Sys_msg: DPSYS_DESTROYPLAYERORGROUP"},
        {DPSYS_ADDPLAYERTOGROUP, "PRE: Sys_msg: DPSYS_ADDPLAYERTOGROUP"},
        {DPSYS_DELETEPLAYERFROMGROUP, "PRE: Sys_msg: DPSYS_DELETEPLAYERFROMGROUP"},
        {DPSYS_SESSIONLOST, "PRE: Sys_msg: DPSYS_SESSIONLOST"},
        {DPSYS_HOST, "PRE: Sys_msg: DPSYS_HOST"},
        {DPSYS_SETPLAYERORGROUPDATA, "PRE: Sys_msg: DPSYS_SETPLAYERORGROUPDATA"},
        {DPSYS_SETPLAYERORGROUPNAME, "PRE: Sys_msg: DPSYS_SETPLAYERORGROUPNAME"},
        {DPSYS_SETSESSIONDESC, "PRE: Sys_msg: DPSYS_SETSESSIONDESC"},
        {DPSYS_ADDGROUPTOGROUP, "PRE: Sys_msg: DPSYS_ADDGROUPTOGROUP"},
        {DPSYS_DELETEGROUPFROMGROUP, "PRE: Sys_msg: DPSYS_DELETEGROUPFROMGROUP"},
        {DPSYS_SECUREMESSAGE, "PRE: Sys_msg: DPSYS_SECUREMESSAGE"},
        {DPSYS_STARTSESSION, "PRE: Sys_msg: DPSYS_STARTSESSION"},
        {DPSYS_CHAT, "PRE: Sys_msg: DPSYS_CHAT"},
        {DPSYS_SETGROUPOWNER, "PRE: Sys_msg: DPSYS_SETGROUPOWNER"},
        {DPSYS_SENDCOMPLETE, "PRE: Sys_msg: DPSYS_SENDCOMPLETE"},
        {0x777, "PRE: Sys_msg: DPSYS_DEFAULT - no identify!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        RecordingLayer layer;
        // A 4-byte message holding only the type, copied in the machine's byte order.
        std::string message(4, '\0');
        std::memcpy(message.data(), &c.type, 4);
        layer.HandleSystemBytes(message);
        // Each case yields exactly two traces: the generic one, then the one for its type.
        EXPECT_EQ(layer.Traces(), (std::vector<std::string>{"System MSG", c.trace}));
        // Only the session-lost type reaches OnSessionLost.
        EXPECT_EQ(layer.SessionLostCount(), c.type == DPSYS_SESSIONLOST ? 1 : 0);
    }
}

// A connection whose Receive of a message's bytes fails.
class FailingConnection : public plat::net::Connection {
public:
    plat::net::Result Receive(plat::net::PlayerId& from, plat::net::PlayerId& to, std::uint32_t flags, void* buffer,
                              std::uint32_t& size) override
    {
        // Calls with a null buffer go to the base connection; any call given a buffer fails, so a
        // message is noticed but its bytes cannot be read.
        if (buffer != nullptr)
            return plat::net::kErrGeneric;
        return plat::net::Connection::Receive(from, to, flags, buffer, size);
    }
};

TEST_F(NetworkLayer, AFailedReceiveWarnsEndsTheReceiveThreadAndReportsTheSessionLost)
{
    CSessionInfo info = Described(host_, "arena");
    host_.CreateSession(&info, "hal");
    RecordingLayer failing;
    failing.Initialize(&DPSPGUID_TCPIP, new FailingConnection);
    const CSessionInfo* found = FindSession(failing, "arena");
    ASSERT_NE(found, nullptr);
    failing.JoinSession(found, "cid");
    // The capture starts before the send so the warning from the receive thread is caught.
    brktest::ErrorCapture warnings;
    host_.SendTo(failing.GetLocalId(), "doomed", 6);
    ASSERT_TRUE(WaitUntil([&] { return failing.SessionLostCount() == 1; }));
    EXPECT_TRUE(failing.HasTrace("PRE: Sys_msg: DPSYS_SESSIONLOST"));
    // The failed message never reaches OnUserMessage.
    EXPECT_TRUE(failing.Messages().empty());
    // The receive lock was given back: closing (which joins the ended thread) does not hang.
    failing.CloseSession();
    EXPECT_NE(warnings.Text().find("Receive failed"), std::string::npos);
}

TEST(NetworkLayerInitialize, AnUnknownProviderRaisesWithCodeZero)
{
    RecordingLayer layer;
    GUID other;
    other.bytes[0] = 1;
    try {
        layer.Initialize(&other, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const CDirectPlayException& e) {
        EXPECT_EQ(e.GetCode(), 0u);
    }
}

TEST(NetworkLayerInitialize, ACreateWithoutInitializeRaises)
{
    RecordingLayer layer;
    // CreateSession on a layer that was never initialized throws.
    EXPECT_THROW(layer.CreateSession(nullptr, "hal"), CDirectPlayException);
}

} // namespace
