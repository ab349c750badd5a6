#pragma once
// CMultiplayerGame: the multiplayer game object, the one command hook (CNetCommandFront) of a network
// game. It owns the session and the game's message dispatcher. Towards the world model it answers
// whether an order runs on this machine and turns the local player's orders into game command messages;
// towards the frame loop it executes the received messages, runs the start protocol (ready, ping,
// common start time), holds the game back until that start time, and on the host sends the periodic
// synchronisation of objects and sides.
//
// Frame order (the shell, every frame of a level while the object exists): ProcessReceived, UpdateStart,
// FrameGate; when FrameGate answers false the level is neither stepped nor drawn; otherwise the level's
// update and render, then SynchronizeWorld(level time).
//
// The shell makes one at each menu start (construction resets the start state), initialises its
// session with the TCP/IP provider and sets the application GUID, and keeps it into a multiplayer level
// with a session. Main thread only; the session's threads reach it only through the session's queues.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "net/GameMessageDispatcher.h"
#include "net/NetSession.h"
#include "world/hooks/NetCommandFront.h"

class CMultiplayerGame : public CNetCommandFront {
public:
    // The least level time between two synchronisations (seconds).
    static constexpr float kSyncInterval = 0.5f;
    // A start closer than this (seconds) is waited for; a farther one is stepped into at once.
    static constexpr float kStartWindow = 1.0f;

    CMultiplayerGame();
    ~CMultiplayerGame() override;
    CMultiplayerGame(const CMultiplayerGame&) = delete;
    CMultiplayerGame& operator=(const CMultiplayerGame&) = delete;

    // Clears the start state.
    virtual void Reset();
    // False while this frame must not step (waiting for the players or the common start).
    virtual bool FrameGate();
    virtual void UpdateStart();
    // Executes every received packet in order (in a session). On the host the orders its own player gave
    // since the last frame run first, each sent to every player as it runs, then the clients' orders as
    // they came, each relayed: every machine runs the same orders in the same order. The frame they run
    // at is each machine's own: the shell steps every machine on its own clock and runs here whatever has
    // arrived, so a client runs an order some frames after the host (its network delay later), and the
    // host's synchronisation brings the objects back in line. Only a harness that steps the machines in
    // lockstep, each frame once the other's packets are in, runs them at the same frame.
    virtual void ProcessReceived();
    // The host's synchronisation, at most every kSyncInterval of level time.
    virtual void SynchronizeWorld(float time);
    CNetSession* GetSession() const { return session_.get(); }
    CGameMessageDispatcher* GetDispatcher() const { return dispatcher_.get(); }

    // ---- the session's world seed
    // The host chooses the seed (choose_world_seed: its own setting, or one from the clock), takes it
    // and sends startGame with the players and the seed to every player; answers the seed.
    std::uint32_t SendStartGame(const CIdList& players);
    // The world's seed of this session: set as the program's seed setting, so the level that starts next
    // starts from it on every machine. The setting the program had before comes back when the game
    // object goes.
    void AdoptSessionSeed(std::uint32_t seed);
    // The seed taken (none before startGame).
    std::optional<std::uint32_t> SessionSeed() const { return sessionSeed_; }

    // ---- departures during a level
    // How long (session clock seconds) a client shows that its host left before its level ends.
    static constexpr float kHostGoneNoticeSeconds = 2.0f;
    // A player left while a level runs (the session's player-left notice): every machine shows
    // "NAME has left the game" in the level's messages. On the host the leaver's seat stays idle (its
    // units take no orders from anybody but the host's own players and computers). On a client whose
    // host left, "The host NAME has left: the game ends" is shown, and the level ends without an outcome
    // kHostGoneNoticeSeconds later (ProcessReceived), which leads back to the menu. Nothing without a level.
    virtual void OnPlayerLeft(const CPlayerInfo& player);
    bool HostGone() const { return hostGoneAt_ >= 0.0f; }

    // In a session no order runs where it is issued: the host's own wait for the start of the next
    // frame (ProcessReceived), a client's go to the host; every machine runs them as the host sends them.
    bool IsExecutedLocally(bool issuedLocally) override;
    bool RunsGameLogic() override { return IsHostOrOffline(); }
    virtual bool IsHostOrOffline() const;
    bool InSession() const { return session_->IsInSession(); }

    // ---- the senders (nothing without a session)
    void event__Move(const rts_object_array_t& objects, const CVector3& destination) override;
    void event__Attack(const rts_object_array_t& attackers, const rts_object_array_t& targets,
                       bool attackOnly) override;
    void event__Teleport(const rts_object_array_t& objects, rts_object_c* portal) override;
    void event__Harvest(const rts_object_array_t& harvesters, const rts_object_array_t& targets) override;
    void event__Dock(rts_object_c* target, rts_object_c* object) override;
    void event__Stop(const rts_object_array_t& objects) override;
    void event__Research(rts_species_c* side, rts_invention_c* invention) override;
    void event__terminateResearch(rts_species_c* side, rts_invention_c* invention) override;
    void event__setTactic(rts_object_c* object, int32_t value) override;
    void event__destroyObject(rts_object_c* object) override;
    void event__sellObject(rts_object_c* object) override;
    void event__repairObject(rts_object_c* object) override;
    void event__disrepairObject(rts_object_c* object) override;
    void event__blast(rts_object_c* object) override;
    void event__setRallyPoint(rts_object_c* object, const CVector3& point) override;
    void event__unload(rts_object_c* object) override;
    void event__buildObject(rts_object_c* prototype, rts_object_c* object, uint32_t id, const char* name) override;
    void event__cancelBuildObject(rts_object_c* prototype, rts_object_c* object, uint32_t id) override;

    // 0 (every player) on the host; the host's player id on a client.
    DPID GetSendTarget() const;
    // A synchronizeObject filled from the object, sent to every player; its time stored in the object.
    // False when the object gives no state.
    virtual bool SyncObject(rts_object_c* object, float time);
    // A synchronizeGlobalData with the side's id and fund, sent to every player.
    virtual void SyncGlobal(rts_species_c* side);

    const CNetStartState& GetStartState() const { return state_; }
    // True while the host runs its own orders at the start of a frame.
    bool RunningOwnOrders() const { return runningOwn_; }
    // The host's own orders waiting for the next frame, in the order given.
    const std::vector<std::unique_ptr<CGameMessage>>& OwnOrders() const { return ownOrders_; }
    // The objects the last synchronisation round sent.
    std::uint32_t LastSyncCount() const { return lastSyncCount_; }

private:
    // A new message of the kind from its prototype (null when the table lacks it).
    template <class Kind> Kind* Make(std::uint16_t id);
    // Traces the sender's name with the session clock and queues the message for GetSendTarget().
    void Post(const char* trace, CGameMessage* message);
    void SendObjectCommand(const char* trace, std::uint16_t id, rts_object_c* object);

    // The host's own orders of this frame, run and sent at the start of the next.
    std::vector<std::unique_ptr<CGameMessage>> ownOrders_;
    bool runningOwn_ = false;
    std::unique_ptr<CNetSession> session_;
    std::unique_ptr<CGameMessageDispatcher> dispatcher_;
    CList<CPacketRecord> received_;
    CNetStartState state_;
    std::uint32_t lastSyncCount_ = 0;
    std::optional<std::uint32_t> sessionSeed_;
    float hostGoneAt_ = -1.0f; // session clock seconds when the host's departure was told; -1 none
    // The program's seed setting before the session's was taken (restored by the destructor).
    std::optional<std::optional<std::uint32_t>> savedSeedSetting_;
};
