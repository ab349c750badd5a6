#pragma once
// CNetSession: the network layer made a game session. It keeps the other players and the host's id,
// links the layer to the message dispatcher, queues outgoing game messages that a worker thread packs
// and sends every period (one packet per destination), queues received packets for the main thread,
// keeps the session clock of the start protocol and the traces, measures round trips before a game
// starts, and queues notices of players arriving and leaving.
//
// Threads and locks: the main thread (Send, TakeReceived, the start protocol, executions), the receive
// thread (system messages, OnUserMessage) and the worker (SendAllQueued). The message lock guards the
// dispatcher's outgoing and received queues, the batch sequence word and the sending flag; the execution
// lock guards execution and the lobby link. On the receive thread the order is receive lock, then
// message lock. The message lock is never held while messages execute, so an executor may Send. Both
// are semaphores of count 1 (not re-entrant). The player, ready and ping tables have a small lock of
// their own, since the receive thread changes them while the main thread reads them.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "base/containers/CList.h"
#include "base/timer/Timer.h"
#include "net/MessageDispatcher.h"
#include "net/NetworkLayer.h"

class CNetLobby;
class CPingInfoMessage;

// Holds a semaphore of count 1 for a scope.
class CSemaphoreHold {
public:
    explicit CSemaphoreHold(std::binary_semaphore& s) : s_(s) { s_.acquire(); }
    ~CSemaphoreHold() { s_.release(); }
    CSemaphoreHold(const CSemaphoreHold&) = delete;
    CSemaphoreHold& operator=(const CSemaphoreHold&) = delete;

private:
    std::binary_semaphore& s_;
};

class CNetSession : public CNetworkLayer {
public:
    // One player's round trip before the game starts (seconds of session clock).
    struct PingRecord {
        DPID playerId = 0;
        float sent = 0.0f;
        float answered = 0.0f; // below `sent` until the answer came
    };
    // One player announced by the create-player message: ready once its readyToGame arrived.
    struct ReadyRecord {
        DPID playerId = 0;
        bool expected = true;
        bool ready = false;
    };

    static constexpr std::uint32_t kWorkerPeriodMs = 40;
    // How long WaitUntilSent waits for the transport's send queue to empty.
    static constexpr std::uint32_t kWaitUntilSentMs = 2000;

    CNetSession();
    ~CNetSession() override;

    // ---- set-up
    virtual void Reset();
    // Stores the dispatcher (not owned) and gives it this session.
    virtual void SetDispatcher(CMessageDispatcher* dispatcher);
    CMessageDispatcher* GetDispatcher() const { return dispatcher_; }
    void CreateSession(const CSessionInfo* session, const char* playerName) override;
    void JoinSession(const CSessionInfo* session, const char* playerName) override;
    // Drains the transport's send queue (at most kWaitUntilSentMs), stops the worker, leaves, Reset.
    void CloseSession() override;

    // ---- the worker
    // False when a worker runs already or no thread can be made.
    virtual bool StartWorker(std::uint32_t periodMs);
    // Ends the worker within one period and waits for it.
    virtual void StopWorker();
    bool IsWorkerRunning() const { return worker_.joinable(); }
    // Sends the packet of one destination (message lock held): the messages queued for exactly that
    // destination, split into packets of at most the transport's frame size when they do not fit one,
    // each with the header. Sends an empty packet only with `force`. A failed send raises.
    virtual void SendQueuedTo(DPID destination, bool force);
    // Every player's packet, then the packet for every player, then empties the outgoing queue (message
    // lock held). A destination that fails (or that the transport no longer knows) is skipped; the
    // others still get theirs.
    virtual void SendAllQueued();
    // Under the message lock, SendAllQueued now.
    virtual void SendNow();
    // Sending off, then waits until the transport has delivered what it holds (gives up after
    // kWaitUntilSentMs).
    virtual void WaitUntilSent();

    // ---- messages
    // Queues a message (owned from now on, or a clone) for `destination` (0: every player).
    virtual void Send(CGameMessage* message, DPID destination, bool clone);
    // Copies of every received packet record (moved out of the dispatcher's queue) into `list`.
    virtual void TakeReceived(CList<CPacketRecord>& list);
    void OnUserMessage(DPID from, std::uint32_t size) override;

    // ---- the clock (seconds, float)
    virtual void StartClock(double offset);
    virtual float ClockSeconds() const;

    // ---- the ping round (host, before a game starts)
    virtual void PingAll();
    // The ping record of the player, or null.
    PingRecord* FindPingEntry(DPID playerId);
    virtual bool AllAnswered() const;
    virtual float LargestRoundTrip() const;
    // A new pingInfo with every record's round trip (owned by the caller).
    virtual CPingInfoMessage* BuildPingInfo() const;

    // ---- players
    // The local player (when the id is the local one), else the session player with that id: true and a
    // copy in `out` (may be null), or false for none.
    bool FindPlayer(DPID id, CPlayerInfo* out = nullptr) const;
    // The other players + 1.
    std::uint32_t PlayerCount() const;
    std::vector<DPID> PlayerIds() const;
    DPID GetHostId() const { return hostId_.load(); }
    virtual void SetHostId(DPID id);
    std::uint32_t GetJoinedCount() const { return joinedCount_; }
    // Marks the first ready record of the player; false when it has none.
    bool MarkReady(DPID playerId);
    // False when a record other than `except`'s is expected and not ready.
    bool AllReady(DPID except) const;
    std::vector<ReadyRecord> ReadyTable() const;

    // ---- flags and locks
    bool IsSendingEnabled() const { return sendingEnabled_.load(); }
    // Under the message lock.
    void SetSendingEnabled(bool enabled);
    std::binary_semaphore& ExecutionLock() { return executionLock_; }
    std::binary_semaphore& MessageLock() { return messageLock_; }

    // ---- the lobby (under the execution lock)
    void SetLobby(CNetLobby* lobby);
    CNetLobby* GetLobby() const { return lobby_.load(); }

    // ---- execution, each under the execution lock (nothing without a dispatcher)
    bool ReceiveAndExecute(const std::uint8_t* buffer, std::uint32_t size, DPID from);
    void ExecutePacket(CPacketRecord& record);
    void ExecuteAll(CList<CPacketRecord>& records);
    void ExecuteQueued();
    void ClearQueue();
    std::uint32_t ExecuteMessage(CGameMessage& message);
    // Executes a message of this machine's own player as if it came from this machine (the current
    // header names the local id as its sender).
    void ExecuteOwnMessage(CGameMessage& message);

    // Forwards to the dispatcher's Trace.
    void Trace(const char* text, double value) override;
    // Packets sent since the session began, per destination and in all (tests and the two-process test).
    std::uint64_t PacketsSentTo(DPID destination) const;
    std::uint64_t PacketsSent() const { return packetsSent_.load(); }
    // Packets the transport delivered from that player since the session began, malformed ones included.
    std::uint64_t PacketsReceivedFrom(DPID sender) const;
    // Destinations skipped because their send failed.
    std::uint64_t FailedSends() const { return failedSends_.load(); }

    // The system-message handlers of the receive thread.
    void OnCreatePlayerOrGroup(const void* message, std::uint32_t size) override;
    void OnDestroyPlayerOrGroup(const void* message, std::uint32_t size) override;
    void OnSessionLost(const void* message, std::uint32_t size) override;

protected:
    // The worker's body: every period, under the message lock, SendAllQueued while sending is on.
    virtual void WorkerLoop();
    // One packet on the transport (the tests stand in for it).
    virtual void SendPacket(DPID destination, const std::uint8_t* data, std::uint32_t size);

private:
    void QueueNotice(CGameMessage* notice);

    mutable std::mutex tablesMutex_; // players_, readyTable_, pingTable_, sentCounts_
    std::vector<CPlayerInfo> players_;
    std::vector<PingRecord> pingTable_;
    std::vector<ReadyRecord> readyTable_;
    std::atomic<DPID> hostId_{0};
    CMessageDispatcher* dispatcher_ = nullptr;
    std::thread worker_;
    std::atomic<bool> stopWorker_{false};
    std::uint32_t periodMs_ = 2;
    std::uint32_t sequenceSource_ = 0; // advanced per batch
    std::uint32_t sequenceWord_ = 0;
    std::atomic<bool> sendingEnabled_{false};
    std::binary_semaphore messageLock_{1};
    std::binary_semaphore executionLock_{1};
    std::uint32_t joinedCount_ = 0;
    CTimer clock_;
    double clockOffset_ = 0.0;
    mutable std::mutex clockMutex_;
    std::atomic<CNetLobby*> lobby_{nullptr}; // read for traces on the receive thread
    std::vector<std::uint8_t> packet_;       // the worker's packet buffer, reused
    std::vector<std::pair<DPID, std::uint64_t>> sentCounts_;
    std::vector<std::pair<DPID, std::uint64_t>> receivedCounts_; // under tablesMutex_
    std::atomic<std::uint64_t> packetsSent_{0};
    std::atomic<std::uint64_t> failedSends_{0};
};
