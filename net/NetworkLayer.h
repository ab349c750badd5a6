#pragma once
// CNetworkLayer: one connection to a network session. It lists the sessions of this game on the local
// network, creates or joins one, creates the local player, sends data to one player or to all, and
// runs the receive thread that takes every waiting message and hands it to the system-message handlers
// or to OnUserMessage. The session (a subclass) fills the handlers; here they are empty.
//
// Threads: the caller's thread (everything but the handlers) and the receive thread, which exists from
// CreateLocalPlayer to DestroyLocalPlayer. The receive lock is held for one whole receive and its
// handler, so handlers run one at a time; the session-list lock guards the session list between the
// enumeration callback and its clearing. Both locks are semaphores of count 1 (not re-entrant).
//
// Failures of the connection raise CDirectPlayException with its result code.

#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>

#include "base/containers/CList.h"
#include "net/DirectPlayTypes.h"
#include "net/ProtocolVersion.h"
#include "net/SessionInfo.h"
#include "platform/net/Connection.h"

class CNetworkLayer {
public:
    // Called with each session offered (flags 0) and once with null and DPESC_TIMEDOUT at the end;
    // answering true to the timed-out call goes on listening, false ends the enumeration.
    using EnumSessionsCallback = bool (*)(const DPSESSIONDESC2* desc, std::uint32_t* timeoutMs, std::uint32_t flags,
                                          void* context);

    // How long one enumeration listens for answers (milliseconds).
    static constexpr std::uint32_t kEnumTimeoutMs = 100;
    // The receive buffer's first size (bytes); it grows to the largest message received.
    static constexpr std::uint32_t kInitialReceiveCapacity = 0x100000;

    // Either GUID may be null and is then GUID_NULL.
    explicit CNetworkLayer(const GUID* application = nullptr, const GUID* provider = nullptr);
    virtual ~CNetworkLayer();
    CNetworkLayer(const CNetworkLayer&) = delete;
    CNetworkLayer& operator=(const CNetworkLayer&) = delete;

    // Stores the provider (when given). Without an existing connection: lists the providers (TCP/IP
    // only), raises with code 0 when the wanted one is not among them, and makes a connection; an
    // existing connection is taken over (owned from now on).
    virtual void Initialize(const GUID* provider, plat::net::Connection* existing);
    // Joins the session of `session` (an entry of the last enumeration) and creates the local player. A
    // host of another protocol version refuses: CDirectPlayException with plat::net::kErrWrongVersion,
    // whose text is "host version X, yours Y" (also written to the log).
    virtual void JoinSession(const CSessionInfo* session, const char* playerName);
    // The protocol version this machine speaks (kProtocolVersion unless a test says otherwise); given
    // to the connection at Initialize and at once when it exists.
    void SetProtocolVersion(std::uint32_t version);
    std::uint32_t GetProtocolVersion() const { return protocolVersion_; }
    // Hosts a session (without a description: named after the computer, no player limit, keep-alive)
    // and creates the local player.
    virtual void CreateSession(const CSessionInfo* session, const char* playerName);
    // Outside a session only: refills the session list (through the installed callback).
    virtual void EnumSessions(const GUID* instance, std::uint32_t flags);
    // Refills the player list with the players of the current session (the second argument is unused).
    virtual void EnumPlayers(const GUID* instance, std::uint32_t unused);
    // Guaranteed send from the local player; to = DPID_ALLPLAYERS sends to every other player.
    virtual void SendTo(DPID to, const void* data, std::uint32_t size);
    virtual void SendToPlayer(const CPlayerInfo* player, const void* data, std::uint32_t size);
    // Destroys the local player (ending the receive thread) and leaves the session.
    virtual void CloseSession();
    virtual const GUID* GetApplicationGuidAddress() const { return &applicationGuid_; }
    // Host in a session only: clears (true) or sets (false) DPSESSION_JOINDISABLED and publishes it.
    virtual void SetSessionJoinable(bool joinable);
    virtual void SetApplicationGuid(const GUID* guid);
    // Makes the events, creates the player on the connection and starts the receive thread.
    virtual void CreateLocalPlayer(const char* name);
    // Destroys the player, stops the receive thread and closes the handles (when the player exists).
    virtual void DestroyLocalPlayer();
    // The receive thread's body (see the header comment).
    virtual void ReceiveThread();
    // A game message of `size` bytes from player `from` waits in the receive buffer (receive thread,
    // receive lock held).
    virtual void OnUserMessage(DPID from, std::uint32_t size) {}
    // A system message waits in the receive buffer: traced and handed to its handler.
    virtual void OnSystemMessage();
    // The system-message handlers (receive thread, receive lock held), each given the message and its
    // size (layouts in platform/net/NetTypes.h).
    virtual void OnCreatePlayerOrGroup(const void* message, std::uint32_t size) {}
    virtual void OnDestroyPlayerOrGroup(const void* message, std::uint32_t size) {}
    virtual void OnAddPlayerToGroup(const void* message, std::uint32_t size) {}
    virtual void OnDeletePlayerFromGroup(const void* message, std::uint32_t size) {}
    virtual void OnSessionLost(const void* message, std::uint32_t size) {}
    virtual void OnHost(const void* message, std::uint32_t size) {}
    virtual void OnSetPlayerOrGroupData(const void* message, std::uint32_t size) {}
    virtual void OnSetPlayerOrGroupName(const void* message, std::uint32_t size) {}
    virtual void OnAddGroupToGroup(const void* message, std::uint32_t size) {}
    virtual void OnChat(const void* message, std::uint32_t size) {}
    virtual void OnDeleteGroupFromGroup(const void* message, std::uint32_t size) {}
    virtual void OnSecureMessage(const void* message, std::uint32_t size) {}
    virtual void OnSendComplete(const void* message, std::uint32_t size) {}
    virtual void OnSetGroupOwner(const void* message, std::uint32_t size) {}
    virtual void OnSetSessionDesc(const void* message, std::uint32_t size) {}
    virtual void OnStartSession(const void* message, std::uint32_t size) {}
    // Host: a join was refused for its protocol version; writes "refused a join: host version X, yours
    // Y" to the log and the trace.
    virtual void OnJoinRefusedVersion(const void* message, std::uint32_t size);
    // A trace line; value -1.0 for lines without a time. Empty here.
    virtual void Trace(const char* text, double value) {}

    // False in a session when not host; else stores the four user words and, as host in a session,
    // publishes the description.
    bool SetUserData(std::uint32_t u1, std::uint32_t u2, std::uint32_t u3, std::uint32_t u4);
    void SetEnumSessionsCallback(EnumSessionsCallback callback, void* context);
    // The default enumeration callback: context is the layer; appends each offer to the session list.
    static bool DefaultEnumSessionsCallback(const DPSESSIONDESC2* desc, std::uint32_t* timeoutMs, std::uint32_t flags,
                                            void* context);

    bool IsInSession() const { return inSession_; }
    bool IsHost() const { return host_; }
    CSessionInfo* GetSessionDesc() { return &sessionDesc_; }
    CList<CSessionInfo>* GetSessionList() { return &sessionList_; }
    CList<CPlayerInfo>* GetPlayerList() { return &playerList_; }
    CPlayerInfo GetLocalPlayer() const { return CPlayerInfo(localPlayer_); }
    DPID GetLocalId() const { return localPlayer_.GetId(); }
    bool IsReceiveThreadRunning() const { return receiveThreadRunning_; }
    const CServiceProviderInfo* FindProvider(const GUID& guid);

protected:
    plat::net::Connection* GetConnection() { return connection_.get(); }
    std::uint8_t* GetReceiveBuffer() { return receiveBuffer_.get(); }
    std::uint32_t GetReceiveCapacity() const { return receiveCapacity_; }
    std::uint32_t GetLastSize() const { return lastSize_; }
    bool IsUserMessageWaiting() const { return userMessageWaiting_; }
    void ClearUserMessageWaiting() { userMessageWaiting_ = false; }
    std::binary_semaphore& GetReceiveLock() { return receiveLock_; }
    // Traces a system message and hands it to its handler (OnSystemMessage does this with the receive
    // buffer).
    void DispatchSystemMessage(const void* message, std::uint32_t size);

private:
    // Raises CDirectPlayException when `result` is a failure.
    static void Check(plat::net::Result result);
    void ReceiveOne();
    void ReportReceiveFailure(std::uint32_t code);

    std::unique_ptr<plat::net::Connection> connection_;
    GUID applicationGuid_;
    GUID providerGuid_;
    CSessionInfo sessionDesc_;
    CList<CServiceProviderInfo> providerList_;
    CList<CSessionInfo> sessionList_;
    CList<CPlayerInfo> playerList_;
    bool inSession_ = false;
    bool host_ = false;
    bool receiveThreadRunning_ = false;
    CLocalPlayerInfo localPlayer_;
    std::unique_ptr<std::uint8_t[]> receiveBuffer_;
    std::uint32_t receiveCapacity_ = 0;
    std::atomic<bool> userMessageWaiting_{false}; // set by the receive thread, cleared by the handler
    std::binary_semaphore receiveLock_{1};
    std::binary_semaphore sessionListLock_{1};
    bool joinable_ = true;
    std::uint32_t protocolVersion_ = kProtocolVersion;
    std::atomic<std::uint32_t> lastSize_{0};
    EnumSessionsCallback enumCallback_;
    void* enumContext_;
};
