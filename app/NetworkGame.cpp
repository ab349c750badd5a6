/*
 * Builds and tears down the shell's multiplayer game object, and gives the main menu its view of
 * that object's session. Creation hands out the session and dispatcher pointers, which stay owned
 * by the game object, so the destroy call must clear them together with it.
 */
#include "app/NetworkGame.h"

#include <cstring>

#include "app/LevelSession.h"
#include "net/DirectPlayTypes.h"
#include "net/MultiplayerGame.h"

namespace {

// Null means CreateMultiplayerGame builds a plain CMultiplayerGame.
MultiplayerGameMaker g_maker = nullptr;

} // namespace

void CreateMultiplayerGame(CMultiplayerGame*& game, CNetSession*& session, CGameMessageDispatcher*& dispatcher)
{
    game = g_maker != nullptr ? g_maker() : new CMultiplayerGame();
    game->GetSession()->Initialize(&DPSPGUID_TCPIP, nullptr);
    GUID application;
    const auto id = NetworkApplicationId();
    std::memcpy(application.bytes, id.data(), id.size());
    game->GetSession()->SetApplicationGuid(&application);
    session = game->GetSession();
    dispatcher = game->GetDispatcher();
}

void DestroyMultiplayerGame(CMultiplayerGame*& game, CNetSession*& session, CGameMessageDispatcher*& dispatcher)
{
    delete game;
    game = nullptr;
    session = nullptr;
    dispatcher = nullptr;
}

MultiplayerGameMaker SetMultiplayerGameMaker(MultiplayerGameMaker maker)
{
    MultiplayerGameMaker previous = g_maker;
    g_maker = maker;
    return previous;
}

// A menu network built with no session reports that none is open, and closing it does nothing.
bool CSessionMenuNetwork::IsInSession() { return session_ != nullptr && session_->IsInSession(); }

void CSessionMenuNetwork::CloseSession()
{
    if (session_ != nullptr)
        session_->CloseSession();
}
