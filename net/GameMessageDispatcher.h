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
    void SetLevel(rts_layout_c* level) { level_ = level; }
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

private:
    CNetSession* session_ = nullptr;
    CMultiplayerGame* game_ = nullptr;
    rts_layout_c* level_ = nullptr;
    std::unique_ptr<CNetWorldCommands> ownCommands_;
    CNetWorldCommands* commands_;
    CNetStartState ownState_;
    CNetStartState* state_ = &ownState_;
};

// The environment that holds the object with that id (environments in level order, objects in list
// order; the first match wins) with the object in `object`; null and null when none holds it.
rts_environment_c* FindObjectById(const rts_layout_c* level, std::uint32_t id, rts_object_c*& object);
