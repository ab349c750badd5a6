#pragma once
// The records of the network layer: a session's description (CSessionInfo), a player
// (CPlayerInfo), the local player with its receive thread and events (CLocalPlayerInfo) and a service
// provider (CServiceProviderInfo).

#include <cstdint>
#include <memory>
#include <thread>

#include "base/strings/CStr.h"
#include "net/DirectPlayTypes.h"
#include "platform/net/Event.h"

// A session description with its own copy of the name: lpszSessionNameA always points at the
// characters of `name_`.
class CSessionInfo {
public:
    CSessionInfo();
    // Copies the record and the name that lpszSessionNameA points at (empty when null).
    explicit CSessionInfo(const DPSESSIONDESC2& desc);
    CSessionInfo(const CSessionInfo& other);
    CSessionInfo& operator=(const CSessionInfo& other);
    CSessionInfo& operator=(const DPSESSIONDESC2& desc);
    virtual ~CSessionInfo() = default;

    void SetFlags(std::uint32_t flags) { desc_.dwFlags = flags; }
    // Writes the GUID into both the instance and the application GUID.
    void SetGuid(const GUID& guid);
    void SetMaxPlayers(std::uint32_t count) { desc_.dwMaxPlayers = count; }
    void SetName(const char* name);
    const char* GetName() const { return name_.c_str(); }
    void SetUserData(std::uint32_t u1, std::uint32_t u2, std::uint32_t u3, std::uint32_t u4);
    std::uint32_t GetUser(int index) const; // index 1..4

    const DPSESSIONDESC2& GetDesc() const { return desc_; }
    DPSESSIONDESC2& GetDesc() { return desc_; }
    // Sessions compare by name.
    bool operator<(const CSessionInfo& other) const { return name_ < other.name_; }
    bool operator>(const CSessionInfo& other) const { return name_ > other.name_; }

private:
    DPSESSIONDESC2 desc_;
    CStr name_;
};

// One player: its id, its name record and flags, and its own copy of the name.
class CPlayerInfo {
public:
    CPlayerInfo();
    CPlayerInfo(DPID id, const DPNAME& name, std::uint32_t flags);
    CPlayerInfo(const CPlayerInfo& other);
    CPlayerInfo& operator=(const CPlayerInfo& other);
    virtual ~CPlayerInfo() = default;

    // Points the short name at the own copy; the long name is cleared.
    void SetName(const char* name);
    const char* GetName() const { return name_.c_str(); }
    DPID GetId() const { return id_; }
    void SetId(DPID id) { id_ = id; }
    std::uint32_t GetFlags() const { return flags_; }
    const DPNAME& GetDpName() const { return dpName_; }

private:
    DPID id_;
    DPNAME dpName_;
    std::uint32_t flags_;
    CStr name_;
};

// The local player with what its receive thread needs: the receive event (signalled when a message
// waits), the thread and the stop event. Owned by the network layer; not copyable.
class CLocalPlayerInfo : public CPlayerInfo {
public:
    CLocalPlayerInfo() = default;
    CLocalPlayerInfo(const CLocalPlayerInfo&) = delete;
    CLocalPlayerInfo& operator=(const CLocalPlayerInfo&) = delete;
    ~CLocalPlayerInfo() override { ReleaseHandles(); }

    // Closes every handle that exists (a running thread must have ended first).
    void ReleaseHandles();

    std::unique_ptr<plat::net::Event> receiveEvent_;
    std::unique_ptr<std::thread> thread_;
    std::unique_ptr<plat::net::Event> stopEvent_;
};

struct CServiceProviderInfo {
    CStr name;
    GUID guid;
};
