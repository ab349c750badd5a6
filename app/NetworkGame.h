#pragma once
// The multiplayer game object in the shell. The main window makes one at each start through the main
// menu and keeps it only into a multiplayer level whose session is open; every other path deletes it
// before the level is made, and the end of that level deletes it after the level. While it exists the
// level holds it as its command hook and its dispatcher holds the level (set once the level has loaded,
// cleared under the session's execution lock before the level is deleted).
//
// Main thread only.

#include "frontend/MainMenu.h"

class CGameMessageDispatcher;
class CMultiplayerGame;
class CNetSession;

// Makes the game object, initialises its session with the TCP/IP service provider and no existing
// connection, sets the session's application GUID (NetworkApplicationId) and fills the three variables
// (the session and the dispatcher stay the game object's).
void CreateMultiplayerGame(CMultiplayerGame*& game, CNetSession*& session, CGameMessageDispatcher*& dispatcher);
// Deletes the game object, if any, and clears all three variables in every case.
void DestroyMultiplayerGame(CMultiplayerGame*& game, CNetSession*& session, CGameMessageDispatcher*& dispatcher);

// What CreateMultiplayerGame makes the object with: a plain CMultiplayerGame unless a test installs a
// maker of its own. Answers the previous one; null restores the plain one.
using MultiplayerGameMaker = CMultiplayerGame* (*)();
MultiplayerGameMaker SetMultiplayerGameMaker(MultiplayerGameMaker maker);

// The session as the main menu sees it (whether one is open; closing it).
class CSessionMenuNetwork final : public CMenuNetwork {
public:
    explicit CSessionMenuNetwork(CNetSession* session) : session_(session) {}
    bool IsInSession() override;
    void CloseSession() override;
    CNetSession* Session() override { return session_; }

private:
    CNetSession* session_;
};
