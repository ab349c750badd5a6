#pragma once
// The connection's records and constants in the words the multiplayer code uses: player ids, the
// session description record, player names, the session and system-message constants, and the
// exception every failed network call raises.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/net/NetTypes.h"

using GUID = plat::net::Guid;
using DPID = std::uint32_t;

inline constexpr GUID GUID_NULL{};
// The one service provider: TCP/IP.
extern const GUID DPSPGUID_TCPIP;

inline constexpr DPID DPID_ALLPLAYERS = 0;
inline constexpr DPID DPID_SYSMSG = 0;

inline constexpr std::uint32_t DPSESSION_JOINDISABLED = plat::net::kSessionJoinDisabled;
inline constexpr std::uint32_t DPSESSION_KEEPALIVE = plat::net::kSessionKeepAlive;
inline constexpr std::uint32_t DPOPEN_JOIN = plat::net::kOpenJoin;
inline constexpr std::uint32_t DPOPEN_CREATE = plat::net::kOpenCreate;
inline constexpr std::uint32_t DPOPEN_RETURNSTATUS = plat::net::kOpenReturnStatus;
inline constexpr std::uint32_t DPSEND_GUARANTEED = plat::net::kSendGuaranteed;
inline constexpr std::uint32_t DPRECEIVE_TOPLAYER = plat::net::kReceiveToPlayer;
inline constexpr std::uint32_t DPESC_TIMEDOUT = plat::net::kEnumTimedOut;

inline constexpr std::uint32_t DPSYS_CREATEPLAYERORGROUP = plat::net::kSysCreatePlayerOrGroup;
inline constexpr std::uint32_t DPSYS_DESTROYPLAYERORGROUP = plat::net::kSysDestroyPlayerOrGroup;
inline constexpr std::uint32_t DPSYS_ADDPLAYERTOGROUP = plat::net::kSysAddPlayerToGroup;
inline constexpr std::uint32_t DPSYS_DELETEPLAYERFROMGROUP = plat::net::kSysDeletePlayerFromGroup;
inline constexpr std::uint32_t DPSYS_SESSIONLOST = plat::net::kSysSessionLost;
inline constexpr std::uint32_t DPSYS_HOST = plat::net::kSysHost;
inline constexpr std::uint32_t DPSYS_SETPLAYERORGROUPDATA = plat::net::kSysSetPlayerOrGroupData;
inline constexpr std::uint32_t DPSYS_SETPLAYERORGROUPNAME = plat::net::kSysSetPlayerOrGroupName;
inline constexpr std::uint32_t DPSYS_SETSESSIONDESC = plat::net::kSysSetSessionDesc;
inline constexpr std::uint32_t DPSYS_ADDGROUPTOGROUP = plat::net::kSysAddGroupToGroup;
inline constexpr std::uint32_t DPSYS_DELETEGROUPFROMGROUP = plat::net::kSysDeleteGroupFromGroup;
inline constexpr std::uint32_t DPSYS_SECUREMESSAGE = plat::net::kSysSecureMessage;
inline constexpr std::uint32_t DPSYS_STARTSESSION = plat::net::kSysStartSession;
inline constexpr std::uint32_t DPSYS_CHAT = plat::net::kSysChat;
inline constexpr std::uint32_t DPSYS_SETGROUPOWNER = plat::net::kSysSetGroupOwner;
inline constexpr std::uint32_t DPSYS_SENDCOMPLETE = plat::net::kSysSendComplete;

// The session description record. lpszSessionNameA points at characters owned by whoever filled it
// (CSessionInfo keeps them in its own string); no password is used.
struct DPSESSIONDESC2 {
    std::uint32_t dwSize = sizeof(DPSESSIONDESC2);
    std::uint32_t dwFlags = 0;
    GUID guidInstance;
    GUID guidApplication;
    std::uint32_t dwMaxPlayers = 0; // 0: no limit
    std::uint32_t dwCurrentPlayers = 0;
    const char* lpszSessionNameA = nullptr;
    const char* lpszPasswordA = nullptr;
    std::uint32_t dwReserved1 = 0;
    std::uint32_t dwReserved2 = 0;
    std::uint32_t dwUser1 = 0;
    std::uint32_t dwUser2 = 0;
    std::uint32_t dwUser3 = 0;
    std::uint32_t dwUser4 = 0;
};

// A player's name record; the short name is the one used.
struct DPNAME {
    std::uint32_t dwSize = sizeof(DPNAME);
    std::uint32_t dwFlags = 0;
    const char* lpszShortNameA = nullptr;
    const char* lpszLongNameA = nullptr;
};

// A failed network call: the connection's result code, or 0 for a missing service provider or an
// event that could not be made.
class CDirectPlayException : public std::runtime_error {
public:
    explicit CDirectPlayException(std::uint32_t code);
    // With a text of its own (what() answers it).
    CDirectPlayException(std::uint32_t code, const std::string& text);
    std::uint32_t GetCode() const { return code_; }

private:
    std::uint32_t code_;
};
