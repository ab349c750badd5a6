/*
 * Implements the session: joining and leaving, a worker thread that packs the dispatcher's
 * outgoing messages into packets per destination, the receive path that hands packets to the
 * dispatcher, and the player, ready, ping and packet-count tables. Outgoing and received queues
 * are touched only under the message lock, and executions and the lobby link only under the
 * execution lock. The receive thread's system-message handlers change the tables under
 * tablesMutex_ and reach the main thread only through notices queued as packets from DPID_SYSMSG.
 * A batch of messages shares one sequence word, which Send fixes when the queue is empty and
 * SendAllQueued advances after each send round.
 */
#include "net/NetSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "net/GameMessageDispatcher.h"
#include "net/GameMessages.h"
#include "platform/net/NetTypes.h"

CNetSession::CNetSession() : CNetworkLayer(nullptr, nullptr) { Reset(); }

CNetSession::~CNetSession()
{
    // The worker is stopped before leaving so that it cannot send on a closing transport; a
    // failure to close is swallowed because a destructor must not throw.
    StopWorker();
    try {
        CNetworkLayer::CloseSession();
    } catch (const CDirectPlayException&) {
        // Leaving anyway.
    }
}

void CNetSession::Reset()
{
    lobby_ = nullptr;
    stopWorker_ = false;
    periodMs_ = 2;
    sendingEnabled_ = false;
    hostId_ = 0;
    joinedCount_ = 0;
    // Only the player list is cleared here; Reset does not touch the worker, which callers stop
    // beforehand.
    std::lock_guard<std::mutex> lock(tablesMutex_);
    players_.clear();
}

void CNetSession::SetDispatcher(CMessageDispatcher* dispatcher)
{
    dispatcher_ = dispatcher;
    // Only a game dispatcher gets the back-link to this session; any other dispatcher is stored
    // without it.
    if (auto* game = dynamic_cast<CGameMessageDispatcher*>(dispatcher))
        game->SetSession(this);
}

void CNetSession::Trace(const char* text, double value)
{
    if (dispatcher_ != nullptr)
        dispatcher_->Trace(text, value);
}

// ---- joining and leaving

void CNetSession::CreateSession(const CSessionInfo* session, const char* playerName)
{
    CNetworkLayer::CreateSession(session, playerName);
    std::string text = "CreateSessionGame:  session name :";
    text += GetSessionDesc()->GetName();
    text += " : player_name: ";
    text += playerName ? playerName : "";
    text += " : id :";
    text += std::to_string(GetLocalId());
    Trace(text.c_str(), -1.0);
    // The worker starts before sending is enabled, so its first period already finds the flag it
    // needs to send.
    StartWorker(kWorkerPeriodMs);
    sendingEnabled_ = true;
}

void CNetSession::JoinSession(const CSessionInfo* session, const char* playerName)
{
    CNetworkLayer::JoinSession(session, playerName);
    std::string text = std::string("joinToSession : player_name: ") + (playerName ? playerName : "") +
                       " : id :" + std::to_string(GetLocalId());
    Trace(text.c_str(), -1.0);
    EnumPlayers(nullptr, 0);
    StartWorker(kWorkerPeriodMs);
    sendingEnabled_ = true;
    CList<CPlayerInfo>* found = GetPlayerList();
    joinedCount_ = static_cast<std::uint32_t>(found->GetCount());
    // The first player that is not this one: the host (players are listed in joining order). The
    // others arrive as create-player messages. The host's setHostID may reach the transport before the
    // local player exists there and be lost, so the host's id is also taken from here.
    for (TListNode<CPlayerInfo>* node = found->GetHeadNode(); node != found->GetSentinel(); node = node->next) {
        if (node->element != nullptr && node->element->GetId() != GetLocalId()) {
            {
                std::lock_guard<std::mutex> lock(tablesMutex_);
                players_.push_back(*node->element);
            }
            DPID unknown = 0;
            // The exchange sets the host id only while it is still 0, so an id already set by an
            // earlier setHostId is kept.
            hostId_.compare_exchange_strong(unknown, node->element->GetId());
            break;
        }
    }
}

void CNetSession::CloseSession()
{
    // Order matters: draining first lets queued packets leave, the worker is stopped before the
    // transport closes, and Reset runs last so the tables outlive the close.
    WaitUntilSent();
    StopWorker();
    CNetworkLayer::CloseSession();
    Reset();
}

void CNetSession::WaitUntilSent()
{
    plat::net::Connection* connection = GetConnection();
    if (connection == nullptr)
        return;
    // Sending off first keeps the worker from adding packets while the transport's queue is polled
    // every 5 ms.
    SetSendingEnabled(false);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitUntilSentMs);
    for (;;) {
        std::uint32_t count = 0;
        plat::net::Result result = connection->GetSendQueueCount(count);
        // A connection already out of its session has nothing to drain and is not an error; any
        // other failed query raises.
        if (result == plat::net::kErrNotInSession)
            return;
        if (result != plat::net::kOk)
            throw CDirectPlayException(result);
        if (count == 0 || std::chrono::steady_clock::now() >= limit)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---- the worker

bool CNetSession::StartWorker(std::uint32_t periodMs)
{
    if (worker_.joinable())
        return false;
    periodMs_ = periodMs;
    // Cleared before the thread starts, otherwise a worker started after StopWorker would see the
    // old stop flag and end at once.
    stopWorker_ = false;
    try {
        worker_ = std::thread([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CNetSession::StopWorker()
{
    if (!worker_.joinable())
        return;
    stopWorker_ = true;
    // join returns within one 5 ms sleep step plus any send round in progress.
    worker_.join();
}

void CNetSession::WorkerLoop()
{
    while (!stopWorker_.load()) {
        if (dispatcher_ != nullptr) {
            // The message lock keeps Send and TakeReceived from touching the queues while a round
            // is packed.
            CSemaphoreHold hold(messageLock_);
            if (sendingEnabled_.load())
                SendAllQueued();
        }
        // Sleeps in short steps so that a stop does not wait a whole period.
        for (std::uint32_t slept = 0; slept < periodMs_ && !stopWorker_.load(); slept += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(5, periodMs_ - slept)));
    }
}

void CNetSession::SendPacket(DPID destination, const std::uint8_t* data, std::uint32_t size)
{
    SendTo(destination, data, size);
}

void CNetSession::SendQueuedTo(DPID destination, bool force)
{
    if (dispatcher_ == nullptr)
        return;
    CPacketHeader header;
    // Every packet of this round carries the batch's sequence word fixed by the first Send after
    // the last round.
    header.sequence = sequenceWord_;
    header.sender = GetLocalId();
    std::vector<const CGameMessage*> selected;
    // Only messages queued for exactly this destination; those queued for every player go in the
    // DPID_ALLPLAYERS round.
    dispatcher_->SelectByDestination(selected, destination);
    if (selected.empty() && !force)
        return;

    // Greedy packing in queue order: a packet is closed when the next message would take it past the
    // transport's frame size.
    constexpr std::uint32_t kLimit = plat::net::kMaxFrameSize;
    const std::uint32_t headerSize = CMessageDispatcher::kHeaderSize;
    std::size_t first = 0;
    // Worked example with a frame limit of 1000 and a header of 16: messages of 400, 500 and 300
    // give one packet of 916 bytes and a second of 316; a message of 990 exceeds 984 and is left
    // out.
    do {
        std::uint32_t size = headerSize;
        std::size_t last = first;
        while (last < selected.size()) {
            const std::uint32_t next = selected[last]->GetSize();
            if (next > kLimit - headerSize) {
                // A message that cannot travel in any packet: left out.
                Trace("Message too large for a packet: left out", -1.0);
                // An oversized message at the start of a packet is skipped in place; one in the
                // middle closes the packet and is skipped as the first of the next round.
                if (last == first) {
                    ++first;
                    ++last;
                    continue;
                }
                break;
            }
            if (size + next > kLimit)
                break;
            size += next;
            ++last;
        }
        // Nothing packable remains, so no packet is sent; an empty header-only packet goes out
        // only when forced with nothing selected.
        if (last == first && !(force && selected.empty()))
            break;
        packet_.resize(size);
        std::uint8_t* at = packet_.data();
        at += CMessageDispatcher::WriteHeader(at, header);
        for (std::size_t i = first; i < last; ++i)
            if (selected[i]->GetSize() <= kLimit - headerSize)
                at += selected[i]->Serialize(at);
        SendPacket(destination, packet_.data(), size);
        ++packetsSent_;
        {
            std::lock_guard<std::mutex> lock(tablesMutex_);
            // One entry per destination: the first packet to a new destination adds it with a
            // count of 1.
            bool counted = false;
            for (auto& entry : sentCounts_)
                if (entry.first == destination) {
                    ++entry.second;
                    counted = true;
                }
            if (!counted)
                sentCounts_.emplace_back(destination, 1);
        }
        first = last;
    } while (first < selected.size());
}

void CNetSession::SendAllQueued()
{
    if (dispatcher_ == nullptr)
        return;
    std::vector<DPID> destinations = PlayerIds();
    // The shared destination is sent last, after each player's own packet.
    destinations.push_back(DPID_ALLPLAYERS);
    for (DPID destination : destinations) {
        // Each destination once: a failure (or a player the transport has forgotten) skips it alone.
        try {
            SendQueuedTo(destination, false);
        } catch (const CDirectPlayException& failure) {
            ++failedSends_;
            char text[96];
            std::snprintf(text, sizeof text, "Send to %u failed (0x%08x): skipped", destination, failure.GetCode());
            Trace(text, -1.0);
        }
    }
    // The whole outgoing queue is cleared after the round, including the messages of a destination
    // whose send failed.
    dispatcher_->ClearOutgoing();
    // Advanced every round, even one that sent nothing, so the next batch gets a new word.
    ++sequenceSource_;
}

void CNetSession::SendNow()
{
    CSemaphoreHold hold(messageLock_);
    SendAllQueued();
}

std::uint64_t CNetSession::PacketsSentTo(DPID destination) const
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    for (const auto& entry : sentCounts_)
        if (entry.first == destination)
            return entry.second;
    return 0;
}

// ---- messages

void CNetSession::Send(CGameMessage* message, DPID destination, bool clone)
{
    if (dispatcher_ == nullptr) {
        // Without a dispatcher an owned message is deleted here; a cloned one stays with the
        // caller.
        if (!clone)
            delete message;
        return;
    }
    CSemaphoreHold hold(messageLock_);
    // The first message of a new batch fixes the batch's sequence word; later ones before the next
    // round share it.
    if (dispatcher_->GetOutgoingCount() == 0)
        sequenceWord_ = sequenceSource_;
    dispatcher_->Enqueue(message, destination, clone);
}

void CNetSession::TakeReceived(CList<CPacketRecord>& list)
{
    CSemaphoreHold hold(messageLock_);
    // The list is emptied first, so afterwards it holds only the packets taken now.
    list.RemoveAllElements();
    if (dispatcher_ != nullptr)
        dispatcher_->TakePackets(list);
}

void CNetSession::OnUserMessage(DPID from, std::uint32_t size)
{
    if (dispatcher_ != nullptr) {
        CSemaphoreHold hold(messageLock_);
        // Parsing happens under the message lock so the main thread never takes a half-built
        // packet.
        dispatcher_->ReceiveToPacket(GetReceiveBuffer(), size, from);
    }
    {
        // Counted even when there is no dispatcher or the packet cannot be parsed.
        std::lock_guard<std::mutex> lock(tablesMutex_);
        auto it = std::find_if(receivedCounts_.begin(), receivedCounts_.end(),
                               [&](const auto& entry) { return entry.first == from; });
        if (it == receivedCounts_.end())
            receivedCounts_.emplace_back(from, 1);
        else
            ++it->second;
    }
    ClearUserMessageWaiting();
}

std::uint64_t CNetSession::PacketsReceivedFrom(DPID sender) const
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    for (const auto& entry : receivedCounts_)
        if (entry.first == sender)
            return entry.second;
    return 0;
}

void CNetSession::QueueNotice(CGameMessage* notice)
{
    // Held by a unique pointer so the notice is deleted when there is no dispatcher to queue it
    // for.
    std::unique_ptr<CGameMessage> owned(notice);
    if (dispatcher_ == nullptr)
        return;
    auto* record = new CPacketRecord;
    // DPID_SYSMSG as sender marks the record as a local notice rather than a packet from a player.
    record->header.sender = DPID_SYSMSG;
    record->messages.AddElement(owned.release(), true);
    CSemaphoreHold hold(messageLock_);
    dispatcher_->QueuePacket(record);
}

// ---- the clock

void CNetSession::StartClock(double offset)
{
    std::lock_guard<std::mutex> lock(clockMutex_);
    clockOffset_ = offset;
    // The clock restarts at zero, so ClockSeconds answers the offset plus the time since this
    // call; an offset of 3.5 reads 3.5 right after.
    clock_.Reset();
}

float CNetSession::ClockSeconds() const
{
    std::lock_guard<std::mutex> lock(clockMutex_);
    return static_cast<float>(clock_.GetTime() + clockOffset_);
}

// ---- the ping round

void CNetSession::PingAll()
{
    if (!IsInSession() || !IsHost())
        return;
    const float now = ClockSeconds();
    // The local player is not in PlayerIds, so the host never pings itself.
    for (DPID id : PlayerIds()) {
        {
            std::lock_guard<std::mutex> lock(tablesMutex_);
            PingRecord* record = nullptr;
            for (PingRecord& r : pingTable_)
                if (r.playerId == id)
                    record = &r;
            if (record == nullptr) {
                pingTable_.push_back({id, 0.0f, 0.0f});
                record = &pingTable_.back();
            }
            record->sent = now;
            // Placing answered a second before sent marks the record unanswered until the answer
            // updates it.
            record->answered = now - 1.0f;
        }
        if (dispatcher_ != nullptr) {
            CGameMessage* ping = dispatcher_->CreatePrototypeCopy(kMsgPingGame);
            if (ping != nullptr)
                Send(ping, id, false);
        }
    }
}

CNetSession::PingRecord* CNetSession::FindPingEntry(DPID playerId)
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    for (PingRecord& r : pingTable_)
        if (r.playerId == playerId)
            return &r;
    return nullptr;
}

bool CNetSession::AllAnswered() const
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    for (const PingRecord& r : pingTable_)
        if (r.answered < r.sent)
            return false;
    return true;
}

float CNetSession::LargestRoundTrip() const
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    float largest = 0.0f;
    bool any = false;
    for (const PingRecord& r : pingTable_) {
        // An unanswered record gives -1 here; with one answer of 0.12 and one pending, the result
        // is 0.12, and 0 for an empty table.
        const float trip = r.answered - r.sent;
        if (!any || trip > largest)
            largest = trip;
        any = true;
    }
    return largest;
}

CPingInfoMessage* CNetSession::BuildPingInfo() const
{
    auto* info = new CPingInfoMessage;
    info->SetId(kMsgPingInfo);
    std::lock_guard<std::mutex> lock(tablesMutex_);
    for (const PingRecord& r : pingTable_)
        info->AddEntry(r.playerId, r.answered - r.sent);
    return info;
}

// ---- players

bool CNetSession::FindPlayer(DPID id, CPlayerInfo* out) const
{
    // The local player is answered without the table lock, since it is not kept in players_.
    if (id == GetLocalId()) {
        if (out != nullptr)
            *out = GetLocalPlayer();
        return true;
    }
    std::lock_guard<std::mutex> lock(tablesMutex_);
    for (const CPlayerInfo& p : players_)
        if (p.GetId() == id) {
            if (out != nullptr)
                *out = p;
            return true;
        }
    return false;
}

std::uint32_t CNetSession::PlayerCount() const
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    // The + 1 is the local player, which players_ never holds.
    return static_cast<std::uint32_t>(players_.size()) + 1;
}

std::vector<DPID> CNetSession::PlayerIds() const
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    std::vector<DPID> ids;
    ids.reserve(players_.size());
    for (const CPlayerInfo& p : players_)
        ids.push_back(p.GetId());
    return ids;
}

void CNetSession::SetHostId(DPID id)
{
    std::string text = "Msg: setHostId:  " + std::to_string(id);
    Trace(text.c_str(), -1.0);
    // Unlike JoinSession's exchange, this overwrites any id already set.
    hostId_ = id;
}

bool CNetSession::MarkReady(DPID playerId)
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    for (ReadyRecord& r : readyTable_)
        if (r.playerId == playerId) {
            // Records exist only for players announced by a create-player message, so a player
            // missing from the table cannot be marked.
            r.ready = true;
            return true;
        }
    return false;
}

bool CNetSession::AllReady(DPID except) const
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    for (const ReadyRecord& r : readyTable_)
        if (r.playerId != except && r.expected && !r.ready)
            return false;
    return true;
}

std::vector<CNetSession::ReadyRecord> CNetSession::ReadyTable() const
{
    std::lock_guard<std::mutex> lock(tablesMutex_);
    return readyTable_;
}

void CNetSession::SetSendingEnabled(bool enabled)
{
    CSemaphoreHold hold(messageLock_);
    sendingEnabled_ = enabled;
}

void CNetSession::SetLobby(CNetLobby* lobby)
{
    // Taking the execution lock means the lobby never changes while an executor is using it.
    CSemaphoreHold hold(executionLock_);
    lobby_ = lobby;
}

// ---- execution

bool CNetSession::ReceiveAndExecute(const std::uint8_t* buffer, std::uint32_t size, DPID from)
{
    if (dispatcher_ == nullptr)
        return false;
    CSemaphoreHold hold(executionLock_);
    // Parsing and execution happen under the execution lock as one step.
    return dispatcher_->ReceiveAndExecute(buffer, size, from);
}

void CNetSession::ExecutePacket(CPacketRecord& record)
{
    if (dispatcher_ == nullptr)
        return;
    CSemaphoreHold hold(executionLock_);
    dispatcher_->ExecutePacket(record);
}

void CNetSession::ExecuteAll(CList<CPacketRecord>& records)
{
    if (dispatcher_ == nullptr)
        return;
    CSemaphoreHold hold(executionLock_);
    dispatcher_->ExecuteAll(records);
}

void CNetSession::ExecuteQueued()
{
    if (dispatcher_ == nullptr)
        return;
    // The queue is taken under the message lock and executed without it, so an executor may Send.
    CList<CPacketRecord> taken;
    // The message lock is held only while taking, so an executor can queue replies while the
    // packets run.
    TakeReceived(taken);
    ExecuteAll(taken);
}

void CNetSession::ExecuteOwnMessage(CGameMessage& message)
{
    if (dispatcher_ == nullptr)
        return;
    CSemaphoreHold hold(executionLock_);
    CPacketHeader header;
    // Only the sender is set; the rest of the header keeps its defaults.
    header.sender = GetLocalId();
    dispatcher_->ExecuteAs(header, message);
}

void CNetSession::ClearQueue()
{
    if (dispatcher_ == nullptr)
        return;
    CSemaphoreHold hold(messageLock_);
    dispatcher_->ClearQueue();
}

std::uint32_t CNetSession::ExecuteMessage(CGameMessage& message)
{
    if (dispatcher_ == nullptr)
        return 0;
    CSemaphoreHold hold(executionLock_);
    return dispatcher_->ExecuteMessage(message);
}

// ---- system messages (receive thread, receive lock held)

void CNetSession::OnCreatePlayerOrGroup(const void* message, std::uint32_t size)
{
    plat::net::PlayerMessage player;
    if (!plat::net::DecodePlayerMessage(message, size, player))
        return;
    std::string text = "Msg: CreatePlayerOrGroup:" + std::to_string(player.id);
    Trace(text.c_str(), ClockSeconds());
    // A player already listed, or the local player itself, is ignored, so a repeated create
    // message adds nothing.
    if (FindPlayer(player.id))
        return;
    DPNAME name;
    name.lpszShortNameA = player.name.c_str();
    CPlayerInfo info(player.id, name, player.flags);
    {
        std::lock_guard<std::mutex> lock(tablesMutex_);
        players_.push_back(info);
        // Each new player gets a record that is expected and not yet ready until its readyToGame
        // arrives.
        readyTable_.push_back({player.id, true, false});
    }
    // The host tells the newcomer its id directly; JoinSession also reads the host's id from the
    // player list in case this message is lost.
    if (IsHost() && dispatcher_ != nullptr) {
        Trace("send host information", ClockSeconds());
        CGameMessage* made = dispatcher_->CreatePrototypeCopy(kMsgSetHostId);
        if (auto* setHost = dynamic_cast<CSetHostIdMessage*>(made)) {
            setHost->SetObjectId(GetLocalId());
            Send(setHost, player.id, false);
        } else {
            delete made;
        }
    }
    // The lobby and the game learn of the arrival from this notice on the main thread, not from
    // the receive thread.
    QueueNotice(new CPlayerJoinedNotice(info));
}

void CNetSession::OnDestroyPlayerOrGroup(const void* message, std::uint32_t size)
{
    plat::net::PlayerMessage player;
    if (!plat::net::DecodePlayerMessage(message, size, player))
        return;
    std::string text = "destroyPlayerOrGroup : " + std::to_string(player.id);
    Trace(text.c_str(), ClockSeconds());
    // Decided before any table changes, while the host's id is still known.
    const bool host = player.id == GetHostId();
    // The lobby learns of the host's departure from the queued notice, on the main thread.
    if (lobby_.load() != nullptr)
        Trace("session lost player join!!", ClockSeconds());
    // Built from the message so the notice names the leaver even when the player is not in the
    // table.
    CPlayerInfo leaver;
    leaver.SetId(player.id);
    leaver.SetName(player.name.c_str());
    {
        std::lock_guard<std::mutex> lock(tablesMutex_);
        for (auto it = readyTable_.begin(); it != readyTable_.end(); ++it)
            if (it->playerId == player.id) {
                readyTable_.erase(it);
                break;
            }
    }
    if (host) {
        // The host stays listed: sends to it fail and are skipped.
        Trace("usunieto hosta!!", ClockSeconds());
    } else {
        std::lock_guard<std::mutex> lock(tablesMutex_);
        for (auto it = players_.begin(); it != players_.end(); ++it)
            if (it->GetId() == player.id) {
                // For a listed player the table's copy replaces the one built from the message.
                leaver = *it;
                players_.erase(it);
                break;
            }
    }
    QueueNotice(new CPlayerLeftNotice(leaver));
}

void CNetSession::OnSessionLost(const void* message, std::uint32_t size)
{
    Trace("sysMsg: SessionLost", ClockSeconds());
    // Only traces are written; no table or queue changes on a lost session.
    if (lobby_ != nullptr)
        Trace("session menu lost <create>", -1.0);
}
