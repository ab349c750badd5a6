#pragma once
// CGameMessageDispatcher: the message dispatcher of the game. Its constructor registers the 34 game
// command messages (GameMessages.h); it gives executing messages their context: the session, the
// multiplayer game object's start state, the running level against which object and side ids are
// resolved, and the table of world operations the executions call (NetWorldCommands.h). The first three
// are not owned and each may be null (an execution then does nothing that needs it); the world table is
// the dispatcher's own (GameWorldCommands.h) unless another is set.
//
// The level is set by the shell (SetLevel) when a level has loaded and cleared (SetLevel(null), under
// the session's execution lock) before the level is deleted. Executions run on the main thread.

#include <cstdint>

#include <memory>
#include <utility>
#include <vector>

#include "net/GameMessages.h"
#include "net/MessageDispatcher.h"
#include "world/hooks/ObjectArray.h"

class CMultiplayerGame;
class CNetSession;
class CNetWorldCommands;
class rts_environment_c;
class rts_layout_c;

// The start state of the multiplayer game object (Reset clears it).
struct CNetStartState {
    bool pingRoundStarted = false; // host
    bool readySent = false;        // client
    bool startAnnounced = false;   // host
    bool startTimeKnown = false;
    float startTime = 0.0f;        // session clock seconds
    float largestRoundTrip = 0.0f; // seconds, of every player
    float ownRoundTrip = 0.0f;     // seconds, of this machine
    std::uint32_t readyCount = 0;  // players whose readyToGame the host has counted
    bool started = false;
    float lastSync = 0.0f; // level time of the last synchronisation
};

class CGameMessageDispatcher : public CMessageDispatcher {
public:
    CGameMessageDispatcher();
    ~CGameMessageDispatcher() override;

    void SetSession(CNetSession* session) { session_ = session; }
    CNetSession* GetSession() const { return session_; }
    void SetGameObject(CMultiplayerGame* game, CNetStartState* state);
    CMultiplayerGame* GetGameObject() const { return game_; }
    // Also takes the seats of the level's game-setup record: each human seat's player orders the side
    // its seat plays (CSavegameCatalogue::seat_side_name). Null clears the seats.
    void SetLevel(rts_layout_c* level);
    rts_layout_c* GetLevel() const { return level_; }
    // Another table of world operations (not owned); null restores the dispatcher's own, which works
    // on the world model's classes.
    void SetWorldCommands(CNetWorldCommands* commands);
    CNetWorldCommands& WorldCommands() const { return *commands_; }

    // The game object's start state (a state of the dispatcher's own while no game object is set).
    bool& StartTimeKnown() { return state_->startTimeKnown; }
    float& StartTime() { return state_->startTime; }
    float& LargestRoundTrip() { return state_->largestRoundTrip; }
    float& OwnRoundTrip() { return state_->ownRoundTrip; }
    std::uint32_t& ReadyCount() { return state_->readyCount; }

    // Appends every object of the level with an id of the list (in list order; ids not found are
    // skipped) and sets `environment` to the environment of the last one found (null for none). Without
    // a level nothing is appended. Answers the array's count.
    std::uint32_t CollectObjects(rts_object_array_t& objects, const CIdList& ids,
                                 rts_environment_c*& environment) const;
    // The session clock (seconds), or -1 without a session.
    double Clock() const;

    // ---- who may send what
    // The player orders that side too (a level without a game-setup record names its seats so).
    void AssignSeatSide(DPID player, std::uint32_t sideId);
    // The player holds no side any more (it left): its seat stays idle.
    void ReleaseSeat(DPID player);
    // Whether a message from `sender` runs here. This machine's own messages and notices always run.
    // On the host: a kind only the host builds is refused from any other player, and an order or command
    // only when every object it orders that exists here, and the side it names, belongs to a side of the
    // sender's seat. On a client: orders and the host's kinds only from the host.
    bool Admits(const CGameMessage& message, DPID sender) const;
    // Executes the message when Admits; otherwise drops it (it runs nowhere and is not relayed) with one
    // warning naming the sender and the kind.
    std::uint32_t ExecuteMessage(CGameMessage& message) override;
    // Messages dropped by the check so far.
    std::uint64_t RefusedCount() const { return refused_; }

private:
    CNetSession* session_ = nullptr;
    CMultiplayerGame* game_ = nullptr;
    rts_layout_c* level_ = nullptr;
    std::unique_ptr<CNetWorldCommands> ownCommands_;
    CNetWorldCommands* commands_;
    CNetStartState ownState_;
    CNetStartState* state_ = &ownState_;
    std::vector<std::pair<DPID, std::uint32_t>> seatSides_; // player, side id
    std::uint64_t refused_ = 0;
};

// The environment that holds the object with that id (environments in level order, objects in list
// order; the first match wins) with the object in `object`; null and null when none holds it.
rts_environment_c* FindObjectById(const rts_layout_c* level, std::uint32_t id, rts_object_c*& object);
