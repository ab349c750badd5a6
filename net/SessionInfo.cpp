/*
 * Keeps session and player records whose name pointers lead into a string the object owns. Every
 * constructor, assignment and SetName first copies the name into that string and then points the
 * record's name field at it. A copy therefore never shares characters with its source, and the
 * pointer stays valid as long as the object lives. CLocalPlayerInfo adds its receive thread and
 * two events, which ReleaseHandles lets go of.
 */
#include "net/SessionInfo.h"

CSessionInfo::CSessionInfo() { desc_.lpszSessionNameA = name_.c_str(); }

CSessionInfo::CSessionInfo(const DPSESSIONDESC2& desc) { *this = desc; }

CSessionInfo::CSessionInfo(const CSessionInfo& other) { *this = other.desc_; }

CSessionInfo& CSessionInfo::operator=(const CSessionInfo& other)
{
    if (this != &other)
        *this = other.desc_;
    return *this;
}

CSessionInfo& CSessionInfo::operator=(const DPSESSIONDESC2& desc)
{
    CStr name(desc.lpszSessionNameA); // before the record is overwritten: it may point at our own name
    desc_ = desc;
    // The size field is set to the record's own size whatever the incoming record held.
    desc_.dwSize = sizeof(DPSESSIONDESC2);
    name_ = name;
    desc_.lpszSessionNameA = name_.c_str();
    return *this;
}

void CSessionInfo::SetGuid(const GUID& guid)
{
    desc_.guidInstance = guid;
    desc_.guidApplication = guid;
}

void CSessionInfo::SetName(const char* name)
{
    name_ = CStr(name);
    desc_.lpszSessionNameA = name_.c_str();
}

void CSessionInfo::SetUserData(std::uint32_t u1, std::uint32_t u2, std::uint32_t u3, std::uint32_t u4)
{
    desc_.dwUser1 = u1;
    desc_.dwUser2 = u2;
    desc_.dwUser3 = u3;
    desc_.dwUser4 = u4;
}

std::uint32_t CSessionInfo::GetUser(int index) const
{
    switch (index) {
    case 1: return desc_.dwUser1;
    case 2: return desc_.dwUser2;
    case 3: return desc_.dwUser3;
    case 4: return desc_.dwUser4;
    // Any index outside 1..4, zero or negative included, answers 0.
    default: return 0;
    }
}

CPlayerInfo::CPlayerInfo() : id_(0), flags_(0) { SetName(""); }

CPlayerInfo::CPlayerInfo(DPID id, const DPNAME& name, std::uint32_t flags) : id_(id), dpName_(name), flags_(flags)
{
    SetName(name.lpszShortNameA);
}

CPlayerInfo::CPlayerInfo(const CPlayerInfo& other) : id_(other.id_), dpName_(other.dpName_), flags_(other.flags_)
{
    SetName(other.name_.c_str());
}

CPlayerInfo& CPlayerInfo::operator=(const CPlayerInfo& other)
{
    if (this != &other) {
        id_ = other.id_;
        dpName_ = other.dpName_;
        flags_ = other.flags_;
        // SetName rather than a copy of name_ alone, so the short name points at this object's
        // string and not at the other's.
        SetName(other.name_.c_str());
    }
    return *this;
}

void CPlayerInfo::SetName(const char* name)
{
    name_ = CStr(name);
    dpName_.dwSize = sizeof(DPNAME);
    dpName_.lpszShortNameA = name_.c_str();
    dpName_.lpszLongNameA = nullptr;
}

void CLocalPlayerInfo::ReleaseHandles()
{
    // join waits until the thread has returned, so the events below are released only once nothing
    // runs on them; a thread that never returns would block here.
    if (thread_ && thread_->joinable())
        thread_->join();
    thread_.reset();
    receiveEvent_.reset();
    stopEvent_.reset();
}
