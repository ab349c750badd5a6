/*
 * Implements the network layer over plat::net::Connection, converting between DPSESSIONDESC2
 * records and the connection's session descriptions wherever a call crosses that boundary.
 * Initialize gives the layer its connection, CreateSession or JoinSession opens a session, and
 * CreateLocalPlayer then starts the receive thread; CloseSession undoes these in reverse,
 * destroying the player before closing. The receive thread reads each waiting message into one
 * shared, growing buffer under the receive lock. Game messages go to OnUserMessage and system
 * messages go through DispatchSystemMessage's type table. Connection failures become
 * CDirectPlayException through Check.
 */
#include "net/NetworkLayer.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "base/errors/ErrorLog.h"

namespace {

// Copies each field of the record into a connection description; a null session name becomes an
// empty name.
plat::net::SessionDesc ToConnection(const DPSESSIONDESC2& d)
{
    plat::net::SessionDesc out;
    out.flags = d.dwFlags;
    out.instance = d.guidInstance;
    out.application = d.guidApplication;
    out.maxPlayers = d.dwMaxPlayers;
    out.currentPlayers = d.dwCurrentPlayers;
    out.name = d.lpszSessionNameA != nullptr ? d.lpszSessionNameA : "";
    out.user[0] = d.dwUser1;
    out.user[1] = d.dwUser2;
    out.user[2] = d.dwUser3;
    out.user[3] = d.dwUser4;
    return out;
}

// The record of `d`; its name points into `d`, which must outlive it.
DPSESSIONDESC2 FromConnection(const plat::net::SessionDesc& d)
{
    DPSESSIONDESC2 out;
    out.dwFlags = d.flags;
    out.guidInstance = d.instance;
    out.guidApplication = d.application;
    out.dwMaxPlayers = d.maxPlayers;
    out.dwCurrentPlayers = d.currentPlayers;
    out.lpszSessionNameA = d.name.c_str();
    out.dwUser1 = d.user[0];
    out.dwUser2 = d.user[1];
    out.dwUser3 = d.user[2];
    out.dwUser4 = d.user[3];
    return out;
}

// Acquires in the constructor and releases in the destructor, so the semaphore is freed on every
// exit, including a thrown exception. Taking it twice on one thread blocks that thread.
struct SemaphoreHold {
    explicit SemaphoreHold(std::binary_semaphore& s) : s_(s) { s_.acquire(); }
    ~SemaphoreHold() { s_.release(); }
    std::binary_semaphore& s_;
};

} // namespace

// The default callback gets this layer as its context, so EnumSessions fills this layer's own
// session list until SetEnumSessionsCallback replaces it. The buffer starts at 0x100000 bytes (1
// MiB).
CNetworkLayer::CNetworkLayer(const GUID* application, const GUID* provider)
    : applicationGuid_(application ? *application : GUID_NULL), providerGuid_(provider ? *provider : GUID_NULL),
      receiveBuffer_(new std::uint8_t[kInitialReceiveCapacity]), receiveCapacity_(kInitialReceiveCapacity),
      enumCallback_(&CNetworkLayer::DefaultEnumSessionsCallback), enumContext_(this)
{}

CNetworkLayer::~CNetworkLayer()
{
    // CloseSession can throw through Check; catching here keeps the exception from leaving the
    // destructor, which would terminate the program.
    try {
        CloseSession();
    } catch (const CDirectPlayException&) {
        // Leaving anyway: nothing more to do with a failed close.
    }
    connection_.reset();
}

void CNetworkLayer::Check(plat::net::Result result)
{
    // Any code other than kOk throws, so callers continue only on success.
    if (result != plat::net::kOk)
        throw CDirectPlayException(result);
}

// Linear search returning the first entry whose GUID matches; null for an empty list or no match.
const CServiceProviderInfo* CNetworkLayer::FindProvider(const GUID& guid)
{
    CLSFIterator<CServiceProviderInfo> it(&providerList_);
    if (providerList_.IsEmpty())
        return nullptr;
    for (it.First(); !it.IsAtEnd(); it.Next())
        if (it.GetElement()->guid == guid)
            return it.GetElement();
    return nullptr;
}

void CNetworkLayer::Initialize(const GUID* provider, plat::net::Connection* existing)
{
    if (provider != nullptr)
        providerGuid_ = *provider;
    if (existing == nullptr) {
        // The provider list: this system knows the TCP/IP provider only.
        providerList_.RemoveAllElements();
        providerList_.AddElement(new CServiceProviderInfo{CStr("TCP/IP"), DPSPGUID_TCPIP}, true);
        // The check runs before any connection is made, so an unknown provider leaves the old
        // connection and session untouched.
        if (FindProvider(providerGuid_) == nullptr)
            throw CDirectPlayException(0);
        existing = new plat::net::Connection;
    }
    // Resetting to the pointer already held would delete the live connection, hence the
    // comparison. A different connection first closes the session, so the old player and its
    // receive thread end before the old connection is deleted.
    if (connection_.get() != existing) {
        CloseSession();
        connection_.reset(existing);
    }
    // A new connection does not know the version yet, so every Initialize passes it on.
    connection_->SetProtocolVersion(protocolVersion_);
    userMessageWaiting_ = false;
    lastSize_ = 0;
}

void CNetworkLayer::SetProtocolVersion(std::uint32_t version)
{
    // Stored even without a connection; the next Initialize hands it over.
    protocolVersion_ = version;
    if (connection_)
        connection_->SetProtocolVersion(version);
}

void CNetworkLayer::OnJoinRefusedVersion(const void* message, std::uint32_t size)
{
    std::uint32_t joiner = 0, host = 0;
    // A message that does not decode as a version refusal is dropped without a trace.
    if (!plat::net::DecodeVersionRefusalMessage(message, size, joiner, host))
        return;
    char text[96];
    std::snprintf(text, sizeof text, "refused a join: host version %u, yours %u", host, joiner);
    ErrorLog::Warn("NET", text);
    Trace(text, -1.0);
}

void CNetworkLayer::SetApplicationGuid(const GUID* guid) { applicationGuid_ = guid ? *guid : GUID_NULL; }

void CNetworkLayer::SetEnumSessionsCallback(EnumSessionsCallback callback, void* context)
{
    enumCallback_ = callback;
    enumContext_ = context;
}

bool CNetworkLayer::DefaultEnumSessionsCallback(const DPSESSIONDESC2* desc, std::uint32_t* timeoutMs,
                                                std::uint32_t flags, void* context)
{
    // Answering false to the timed-out call ends the enumeration, so one enumeration lasts one
    // kEnumTimeoutMs window.
    if ((flags & DPESC_TIMEDOUT) || desc == nullptr)
        return false;
    auto* layer = static_cast<CNetworkLayer*>(context);
    // Taken because EnumSessions clears the same list under this lock.
    SemaphoreHold hold(layer->sessionListLock_);
    layer->sessionList_.AddElement(new CSessionInfo(*desc), true);
    return true;
}

void CNetworkLayer::EnumSessions(const GUID* instance, std::uint32_t flags)
{
    // Does nothing inside a session or before Initialize; the session list then keeps its old
    // entries.
    if (inSession_ || !connection_)
        return;
    {
        SemaphoreHold hold(sessionListLock_);
        sessionList_.RemoveAllElements();
    }
    // Local copies: this enumeration keeps the callback and context it started with, even if they
    // are replaced during it.
    EnumSessionsCallback callback = enumCallback_;
    void* context = enumContext_;
    std::uint32_t timeout = kEnumTimeoutMs;
    // The result is not checked: an enumeration that fails finds nothing.
    connection_->EnumSessions(instance ? *instance : GUID_NULL, applicationGuid_, kEnumTimeoutMs,
                              [&](const plat::net::SessionDesc* found, std::uint32_t foundFlags) {
                                  if (found == nullptr)
                                      return callback(nullptr, &timeout, foundFlags, context);
                                  // The record's name points into *found, so it is only valid for
                                  // the duration of this callback.
                                  DPSESSIONDESC2 desc = FromConnection(*found);
                                  return callback(&desc, &timeout, foundFlags, context);
                              });
}

void CNetworkLayer::CreateSession(const CSessionInfo* session, const char* playerName)
{
    if (!connection_)
        throw CDirectPlayException(plat::net::kErrNoConnection);
    if (session != nullptr) {
        sessionDesc_ = *session;
    } else {
        char computer[255] = {};
        // The buffer is zeroed and the call may fill only 254 bytes, so the name always ends in a
        // zero; on failure the name is empty.
        if (gethostname(computer, sizeof computer - 1) != 0)
            computer[0] = '\0';
        sessionDesc_ = CSessionInfo();
        sessionDesc_.SetMaxPlayers(0);
        sessionDesc_.SetGuid(applicationGuid_);
        sessionDesc_.SetName(computer);
        sessionDesc_.SetFlags(DPSESSION_KEEPALIVE);
    }
    // A failed open throws before the session flags are set, so the layer stays outside any
    // session.
    Check(connection_->Open(ToConnection(sessionDesc_.GetDesc()), DPOPEN_CREATE | DPOPEN_RETURNSTATUS));
    // The connection draws the instance GUID: keep the description it publishes.
    plat::net::SessionDesc opened;
    // If the description cannot be read back, the locally built one is kept, without the instance
    // GUID the connection drew.
    if (connection_->GetSessionDesc(opened) == plat::net::kOk)
        sessionDesc_ = FromConnection(opened);
    // Set before the player is created, so if CreateLocalPlayer throws the session is still marked
    // open and CloseSession can close it.
    inSession_ = true;
    host_ = true;
    CreateLocalPlayer(playerName);
}

void CNetworkLayer::JoinSession(const CSessionInfo* session, const char* playerName)
{
    if (!connection_ || session == nullptr)
        throw CDirectPlayException(plat::net::kErrInvalidParams);
    const plat::net::Result opened =
        connection_->Open(ToConnection(session->GetDesc()), DPOPEN_JOIN | DPOPEN_RETURNSTATUS);
    // This refusal is reported with its own text; every other failure goes through Check.
    if (opened == plat::net::kErrWrongVersion) {
        char text[80];
        std::snprintf(text, sizeof text, "host version %u, yours %u", connection_->RefusingHostVersion(),
                      protocolVersion_);
        ErrorLog::Warn("NET", text);
        Trace(text, -1.0);
        throw CDirectPlayException(opened, text);
    }
    Check(opened);
    inSession_ = true;
    host_ = false;
    CreateLocalPlayer(playerName);
    plat::net::SessionDesc joined;
    Check(connection_->GetSessionDesc(joined));
    sessionDesc_ = FromConnection(joined);
}

void CNetworkLayer::CreateLocalPlayer(const char* name)
{
    if (!connection_)
        throw CDirectPlayException(plat::net::kErrNoConnection);
    // Drops the events and thread of any earlier player before new ones are made.
    localPlayer_.ReleaseHandles();
    localPlayer_.receiveEvent_ = std::make_unique<plat::net::Event>();
    localPlayer_.stopEvent_ = std::make_unique<plat::net::Event>();
    localPlayer_.SetName(name);
    plat::net::PlayerId id = 0;
    // The connection signals receiveEvent_ when a message arrives for this player, which wakes
    // ReceiveThread.
    plat::net::Result result = connection_->CreatePlayer(id, name ? name : "", localPlayer_.receiveEvent_.get(), 0);
    if (result != plat::net::kOk) {
        localPlayer_.ReleaseHandles();
        throw CDirectPlayException(result);
    }
    localPlayer_.SetId(id);
    userMessageWaiting_ = false;
    try {
        // Started only after SetId, because the thread reads the player id. receiveThreadRunning_
        // is set only when the thread was created.
        localPlayer_.thread_ = std::make_unique<std::thread>([this] { ReceiveThread(); });
        receiveThreadRunning_ = true;
    } catch (const std::system_error&) {
        // No thread: the player exists but nothing receives for it (nothing is raised).
    }
}

void CNetworkLayer::DestroyLocalPlayer()
{
    if (!localPlayer_.stopEvent_)
        return;
    // The result is checked only at the end, so a failed destroy still stops the thread and
    // releases the handles before it throws.
    plat::net::Result result = connection_ ? connection_->DestroyPlayer(localPlayer_.GetId()) : plat::net::kOk;
    // Wakes WaitForEvents on the second event, which makes ReceiveThread return.
    localPlayer_.stopEvent_->Set();
    localPlayer_.ReleaseHandles(); // waits for the thread
    receiveThreadRunning_ = false;
    Check(result);
}

void CNetworkLayer::CloseSession()
{
    if (!connection_ || !inSession_)
        return;
    // The player goes first, so no receive is running while the connection closes. If this throws,
    // Close is skipped and inSession_ stays true.
    DestroyLocalPlayer();
    Check(connection_->Close());
    inSession_ = false;
    userMessageWaiting_ = false;
}

void CNetworkLayer::EnumPlayers(const GUID* instance, std::uint32_t)
{
    // Cleared before the connection check, so a missing connection leaves an empty list.
    playerList_.RemoveAllElements();
    if (!connection_)
        throw CDirectPlayException(plat::net::kErrNoConnection);
    Check(connection_->EnumPlayers(instance, [&](const plat::net::PlayerRecord& player) {
        DPNAME name;
        // Only the short name is set; it points into player.name, which is valid only during this
        // callback.
        name.lpszShortNameA = player.name.c_str();
        playerList_.AddElement(new CPlayerInfo(player.id, name, player.flags), true);
        return true;
    }));
}

void CNetworkLayer::SendTo(DPID to, const void* data, std::uint32_t size)
{
    if (!connection_)
        throw CDirectPlayException(plat::net::kErrNoConnection);
    Check(connection_->Send(localPlayer_.GetId(), to, DPSEND_GUARANTEED, data, size));
}

void CNetworkLayer::SendToPlayer(const CPlayerInfo* player, const void* data, std::uint32_t size)
{
    // A null player sends to every other player.
    SendTo(player ? player->GetId() : DPID_ALLPLAYERS, data, size);
}

void CNetworkLayer::SetSessionJoinable(bool joinable)
{
    // Outside a session or as a joiner, joinable_ is not stored either.
    if (!inSession_ || !host_)
        return;
    joinable_ = joinable;
    DPSESSIONDESC2& desc = sessionDesc_.GetDesc();
    if (joinable)
        desc.dwFlags &= ~DPSESSION_JOINDISABLED;
    else
        desc.dwFlags |= DPSESSION_JOINDISABLED;
    Check(connection_->SetSessionDesc(ToConnection(desc)));
}

bool CNetworkLayer::SetUserData(std::uint32_t u1, std::uint32_t u2, std::uint32_t u3, std::uint32_t u4)
{
    // Outside a session the words are only stored. CreateSession replaces the description, so
    // words stored here do not survive it.
    if (inSession_ && !host_)
        return false;
    sessionDesc_.SetUserData(u1, u2, u3, u4);
    if (inSession_ && host_ && connection_)
        connection_->SetSessionDesc(ToConnection(sessionDesc_.GetDesc())); // result not checked
    return true;
}

// 1. Wait for the receive event or the stop event; the stop event (or anything else) ends the thread.
// 2. Count the waiting messages; 3. receive each under the receive lock and hand it on.
void CNetworkLayer::ReceiveThread()
{
    // Index 0 is the receive event and index 1 the stop event, so only a wait result of 0 means
    // that messages are waiting.
    plat::net::Event* events[2] = {localPlayer_.receiveEvent_.get(), localPlayer_.stopEvent_.get()};
    for (;;) {
        if (plat::net::WaitForEvents(events, 2, plat::net::kInfinite) != 0)
            return;
        std::uint32_t count = 0;
        if (connection_->GetMessageCount(localPlayer_.GetId(), count) != plat::net::kOk)
            count = 0;
        // One failing receive reports the session lost and ends the thread; the messages still
        // waiting are not read.
        try {
            for (std::uint32_t i = 0; i < count; ++i)
                ReceiveOne();
        } catch (const CDirectPlayException& failure) {
            ReportReceiveFailure(failure.GetCode());
            return;
        }
    }
}

void CNetworkLayer::ReceiveOne()
{
    // Held through the handler call, so handlers never overlap each other or
    // ReportReceiveFailure's dispatch.
    SemaphoreHold hold(receiveLock_);
    DPID from = 0;
    DPID to = localPlayer_.GetId();
    std::uint32_t size = 0;
    // First call with no buffer, only to learn the size; kErrBufferTooSmall is the expected answer
    // and kOk counts as a failure.
    plat::net::Result result = connection_->Receive(from, to, DPRECEIVE_TOPLAYER, nullptr, size);
    if (result != plat::net::kErrBufferTooSmall)
        Check(result == plat::net::kOk ? plat::net::kErrGeneric : result);
    // For example, a 1,572,864-byte message replaces the 1 MiB buffer with one of exactly
    // 1,572,864 bytes, and smaller messages later reuse it.
    if (size > receiveCapacity_) {
        // Exactly the size of the message; the buffer never shrinks.
        receiveBuffer_.reset(new std::uint8_t[size]);
        receiveCapacity_ = size;
    }
    // Offers the whole buffer as room; the call then sets size to the message's length.
    size = receiveCapacity_;
    Check(connection_->Receive(from, to, DPRECEIVE_TOPLAYER, receiveBuffer_.get(), size));
    // OnSystemMessage reads this as the length of the message in the buffer.
    lastSize_ = size;
    if (from != DPID_SYSMSG) {
        // Set before the handler runs; the handler clears it with ClearUserMessageWaiting.
        userMessageWaiting_ = true;
        OnUserMessage(from, size);
    } else {
        OnSystemMessage();
    }
}

// A receive failed (the receive lock has been released): warn, and report the session lost through the
// ordinary system-message path; the thread then ends.
void CNetworkLayer::ReportReceiveFailure(std::uint32_t code)
{
    char text[96];
    std::snprintf(text, sizeof text, "Receive failed (0x%08x): the session is lost", code);
    ErrorLog::Warn("NET", text);
    Trace(text, -1.0);
    // Taken after ReceiveOne's hold was released by the unwinding, so the lost-session handler
    // runs one at a time with any others.
    SemaphoreHold hold(receiveLock_);
    // A message built locally, not received; its handler gets the string's bytes rather than the
    // receive buffer.
    std::string lost = plat::net::BuildSessionLostMessage();
    DispatchSystemMessage(lost.data(), static_cast<std::uint32_t>(lost.size()));
}

// Uses the length that ReceiveOne stored for the message now in the buffer.
void CNetworkLayer::OnSystemMessage() { DispatchSystemMessage(receiveBuffer_.get(), lastSize_); }

void CNetworkLayer::DispatchSystemMessage(const void* message, std::uint32_t size)
{
    Trace("System MSG", -1.0);
    using Handler = void (CNetworkLayer::*)(const void*, std::uint32_t);
    struct Entry {
        std::uint32_t type;
        const char* trace;
        Handler handler;
    };
    // Built once; each type maps to its trace line and handler, and the loop stops at the first
    // match.
    static const Entry kEntries[] = {
        {DPSYS_CREATEPLAYERORGROUP, "PRE: Sys_msg: DPSYS_CREATEPLAYERORGROUP", &CNetworkLayer::OnCreatePlayerOrGroup},
        {DPSYS_DESTROYPLAYERORGROUP, "PRE: Sys_msg: DPSYS_DESTROYPLAYERORGROUP",
         &CNetworkLayer::OnDestroyPlayerOrGroup},
        {DPSYS_ADDPLAYERTOGROUP, "PRE: Sys_msg: DPSYS_ADDPLAYERTOGROUP", &CNetworkLayer::OnAddPlayerToGroup},
        {DPSYS_DELETEPLAYERFROMGROUP, "PRE: Sys_msg: DPSYS_DELETEPLAYERFROMGROUP",
         &CNetworkLayer::OnDeletePlayerFromGroup},
        {DPSYS_SESSIONLOST, "PRE: Sys_msg: DPSYS_SESSIONLOST", &CNetworkLayer::OnSessionLost},
        {DPSYS_HOST, "PRE: Sys_msg: DPSYS_HOST", &CNetworkLayer::OnHost},
        {DPSYS_SETPLAYERORGROUPDATA, "PRE: Sys_msg: DPSYS_SETPLAYERORGROUPDATA",
         &CNetworkLayer::OnSetPlayerOrGroupData},
        {DPSYS_SETPLAYERORGROUPNAME, "PRE: Sys_msg: DPSYS_SETPLAYERORGROUPNAME",
         &CNetworkLayer::OnSetPlayerOrGroupName},
        {DPSYS_SETSESSIONDESC, "PRE: Sys_msg: DPSYS_SETSESSIONDESC", &CNetworkLayer::OnSetSessionDesc},
        {DPSYS_ADDGROUPTOGROUP, "PRE: Sys_msg: DPSYS_ADDGROUPTOGROUP", &CNetworkLayer::OnAddGroupToGroup},
        {DPSYS_DELETEGROUPFROMGROUP, "PRE: Sys_msg: DPSYS_DELETEGROUPFROMGROUP",
         &CNetworkLayer::OnDeleteGroupFromGroup},
        {DPSYS_SECUREMESSAGE, "PRE: Sys_msg: DPSYS_SECUREMESSAGE", &CNetworkLayer::OnSecureMessage},
        {DPSYS_STARTSESSION, "PRE: Sys_msg: DPSYS_STARTSESSION", &CNetworkLayer::OnStartSession},
        {DPSYS_CHAT, "PRE: Sys_msg: DPSYS_CHAT", &CNetworkLayer::OnChat},
        {DPSYS_SETGROUPOWNER, "PRE: Sys_msg: DPSYS_SETGROUPOWNER", &CNetworkLayer::OnSetGroupOwner},
        {DPSYS_SENDCOMPLETE, "PRE: Sys_msg: DPSYS_SENDCOMPLETE", &CNetworkLayer::OnSendComplete},
        {plat::net::kSysJoinRefusedVersion, "PRE: Sys_msg: join refused for its version",
         &CNetworkLayer::OnJoinRefusedVersion},
    };
    // The type is read from the message itself, bounded by its size.
    std::uint32_t type = plat::net::SystemMessageTypeOf(message, size);
    for (const Entry& entry : kEntries) {
        if (entry.type == type) {
            Trace(entry.trace, -1.0);
            (this->*entry.handler)(message, size);
            return;
        }
    }
    // An unknown type is traced and dropped; no handler runs.
    Trace("PRE: Sys_msg: DPSYS_DEFAULT - no identify!", -1.0);
}
