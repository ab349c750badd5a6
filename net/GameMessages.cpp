// The wire records of the game command messages: one read for each write, in the same order.
#include "net/GameMessages.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "net/MessageDispatcher.h"

namespace {

// Takes the buffer by reference, so the caller's pointer ends up past the list. The result is 4
// bytes for the count plus 4 per id, so three ids give 4 + 12 = 16.
std::uint32_t WriteIds(std::uint8_t*& buffer, const CIdList& ids)
{
    std::uint32_t n = CGameMessage::WriteU32(buffer, static_cast<std::uint32_t>(ids.size()));
    for (std::uint32_t id : ids)
        n += CGameMessage::WriteU32(buffer, id);
    return n;
}

// Empties the list, then reads the count and the ids.
bool ReadIds(CPacketReader& reader, CIdList& ids)
{
    ids.clear();
    std::uint32_t count = 0;
    // The 4 is the wire size of one id. The ping and lobby reads pass 8 and 20, the sizes of their
    // entries.
    if (!reader.ReadCount(count, 4))
        return false;
    // The list is sized to the count first and then filled in place. If a read fails partway, the
    // ids after it stay 0 and the caller gets false.
    ids.resize(count);
    for (std::uint32_t& id : ids)
        if (!reader.ReadU32(id))
            return false;
    return true;
}

// Returns 12 for the three 4-byte floats and advances the caller's buffer, as WriteIds does.
std::uint32_t WriteVector(std::uint8_t*& buffer, const CVector3& v)
{
    return CGameMessage::WriteFloat(buffer, v.x) + CGameMessage::WriteFloat(buffer, v.y) +
           CGameMessage::WriteFloat(buffer, v.z);
}

// A float the world or the start protocol takes: NaN and the infinities are refused.
bool ReadFinite(CPacketReader& reader, float& value)
{
    if (!reader.ReadFloat(value))
        return false;
    // The value is already stored when this check runs. A non-finite value is not clamped or
    // replaced; the read fails instead.
    if (!std::isfinite(value))
        return reader.Fail("float field not finite");
    return true;
}

bool ReadVector(CPacketReader& reader, CVector3& v)
{
    // Stops at the first coordinate that fails to read or is not finite, and leaves the later
    // coordinates untouched.
    return ReadFinite(reader, v.x) && ReadFinite(reader, v.y) && ReadFinite(reader, v.z);
}

} // namespace

// The 24 bytes hold six 32-bit words, and index i covers bytes 4i to 4i+3, so index 5 is bytes 20
// to 23. An index outside 0 to 5 reads as 0. memcpy keeps host byte order and needs no alignment.
std::uint32_t CGameOptionsHead::Word(int index) const
{
    std::uint32_t value = 0;
    if (index >= 0 && index < 6)
        std::memcpy(&value, bytes.data() + 4 * index, 4);
    return value;
}

// An index outside 0 to 5 is ignored, so the array is never written past its 24 bytes.
void CGameOptionsHead::SetWord(int index, std::uint32_t value)
{
    if (index >= 0 && index < 6)
        std::memcpy(bytes.data() + 4 * index, &value, 4);
}

// ---- base kinds

std::uint32_t CGroupMessage::Serialize(std::uint8_t* buffer) const
{
    // The returned count is the number of bytes written. Derived kinds skip that many bytes on
    // their own copy of the pointer before they append their fields.
    std::uint32_t n = WriteWireId(buffer);
    return n + WriteIds(buffer, group_);
}

bool CGroupMessage::Deserialize(CPacketReader& reader)
{
    // The base read comes first so the fields are taken in the order Serialize wrote them, after
    // the wire id.
    return CGameMessage::Deserialize(reader) && ReadIds(reader, group_);
}

std::uint32_t CGroupToGroupMessage::Serialize(std::uint8_t* buffer) const
{
    // The base took the pointer by value and did not move it, so it is advanced here by the n
    // bytes already written before the second list goes out. A null buffer stays null, and only
    // the byte counts add up.
    std::uint32_t n = CGroupMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    return n + WriteIds(buffer, second_);
}

bool CGroupToGroupMessage::Deserialize(CPacketReader& reader)
{
    // The second list is read only after the first one succeeds, matching the write order.
    return CGroupMessage::Deserialize(reader) && ReadIds(reader, second_);
}

std::uint32_t CObjectMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = WriteWireId(buffer);
    // The record is fixed in size: the wire id plus 4 bytes of object id.
    return n + WriteU32(buffer, objectId_);
}

bool CObjectMessage::Deserialize(CPacketReader& reader)
{
    return CGameMessage::Deserialize(reader) && reader.ReadU32(objectId_);
}

std::uint32_t CObjectNameMessage::Serialize(std::uint8_t* buffer) const
{
    // Same pattern as the other derived kinds: the name follows the object id, after the pointer
    // is moved past the base's bytes.
    std::uint32_t n = CObjectMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    return n + WriteString(buffer, name_);
}

bool CObjectNameMessage::Deserialize(CPacketReader& reader)
{
    // The name is read after the object id, the order in which Serialize wrote them.
    return CObjectMessage::Deserialize(reader) && reader.ReadString(name_);
}

// ---- the kinds with fields of their own

std::uint32_t CStartGameMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = WriteWireId(buffer);
    // The player list goes first and the seed last, and Deserialize reads them in that order.
    n += WriteIds(buffer, values_);
    return n + WriteU32(buffer, seed_);
}

bool CStartGameMessage::Deserialize(CPacketReader& reader)
{
    return CGameMessage::Deserialize(reader) && ReadIds(reader, values_) && reader.ReadU32(seed_);
}

std::uint32_t CPingInfoMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = WriteWireId(buffer);
    // The count goes before the entries. Each entry is 8 bytes, round trip then player id, so two
    // entries add 4 + 16 = 20 bytes after the wire id.
    n += WriteU32(buffer, static_cast<std::uint32_t>(entries_.size()));
    for (const CPingEntry& e : entries_) {
        n += WriteFloat(buffer, e.roundTrip);
        n += WriteU32(buffer, e.playerId);
    }
    return n;
}

bool CPingInfoMessage::Deserialize(CPacketReader& reader)
{
    // Cleared before anything is read, so a failed base read leaves an empty list rather than the
    // entries of the previous packet.
    entries_.clear();
    std::uint32_t count = 0;
    if (!CGameMessage::Deserialize(reader) || !reader.ReadCount(count, 8))
        return false;
    // Zero-filled to the count and then overwritten entry by entry. A non-finite round trip fails
    // the whole read.
    entries_.resize(count);
    for (CPingEntry& e : entries_)
        if (!ReadFinite(reader, e.roundTrip) || !reader.ReadU32(e.playerId))
            return false;
    return true;
}

std::uint32_t CMoveGroupMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = CGroupMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    // The destination's 12 bytes follow the group list.
    return n + WriteVector(buffer, destination_);
}

bool CMoveGroupMessage::Deserialize(CPacketReader& reader)
{
    // A non-finite destination coordinate makes the read fail after the group has been read.
    return CGroupMessage::Deserialize(reader) && ReadVector(reader, destination_);
}

std::uint32_t CAttackGroupToGroupMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = CGroupToGroupMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    // The one-byte flag comes after both lists. Lists of 2 and 1 ids give 12 + 8 + 1 = 21 bytes
    // after the wire id.
    return n + WriteU8(buffer, attackFlag_);
}

bool CAttackGroupToGroupMessage::Deserialize(CPacketReader& reader)
{
    return CGroupToGroupMessage::Deserialize(reader) && reader.ReadU8(attackFlag_);
}

std::uint32_t CSetTacticsMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = CObjectMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    // The tactics value is a raw u32 after the object id. Nothing here checks its range.
    return n + WriteU32(buffer, tactics_);
}

bool CSetTacticsMessage::Deserialize(CPacketReader& reader)
{
    return CObjectMessage::Deserialize(reader) && reader.ReadU32(tactics_);
}

std::uint32_t CBuildObjectMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = CObjectNameMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    // The factory id goes before the prototype id on the wire, although Set takes the prototype
    // before the factory.
    n += WriteU32(buffer, factoryId_);
    return n + WriteU32(buffer, prototypeId_);
}

bool CBuildObjectMessage::Deserialize(CPacketReader& reader)
{
    // Read order: object id, name, factory id, prototype id, the same as the write order.
    return CObjectNameMessage::Deserialize(reader) && reader.ReadU32(factoryId_) && reader.ReadU32(prototypeId_);
}

std::uint32_t CSetRallyPointMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = CObjectMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    // The 12-byte point follows the object id.
    return n + WriteVector(buffer, point_);
}

bool CSetRallyPointMessage::Deserialize(CPacketReader& reader)
{
    return CObjectMessage::Deserialize(reader) && ReadVector(reader, point_);
}

std::uint32_t CCancelBuildObjectMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = CObjectMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    // The object id slot already holds the prototype id, and the factory id and the cancelled id
    // follow it.
    n += WriteU32(buffer, factoryId_);
    return n + WriteU32(buffer, cancelledId_);
}

bool CCancelBuildObjectMessage::Deserialize(CPacketReader& reader)
{
    return CObjectMessage::Deserialize(reader) && reader.ReadU32(factoryId_) && reader.ReadU32(cancelledId_);
}

std::uint32_t CSetTrackObjMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = CObjectMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    const CMotionRecord& r = record_;
    // The motion record is 52 bytes: two vectors (24 bytes) and seven floats (28 bytes), written
    // in the field order of CMotionRecord.
    n += WriteVector(buffer, r.destination);
    n += WriteVector(buffer, r.goalPoint);
    n += WriteFloat(buffer, r.speed);
    n += WriteFloat(buffer, r.heading) + WriteFloat(buffer, r.pitch);
    n += WriteFloat(buffer, r.velocityX) + WriteFloat(buffer, r.velocityY);
    n += WriteFloat(buffer, r.motion1);
    return n + WriteFloat(buffer, r.motion2);
}

bool CSetTrackObjMessage::Deserialize(CPacketReader& reader)
{
    CMotionRecord& r = record_;
    // Every float of the record must be finite. One NaN or infinity anywhere makes the read fail,
    // and any fields before it are already overwritten.
    return CObjectMessage::Deserialize(reader) && ReadVector(reader, r.destination) &&
           ReadVector(reader, r.goalPoint) && ReadFinite(reader, r.speed) && ReadFinite(reader, r.heading) &&
           ReadFinite(reader, r.pitch) && ReadFinite(reader, r.velocityX) && ReadFinite(reader, r.velocityY) &&
           ReadFinite(reader, r.motion1) && ReadFinite(reader, r.motion2);
}

std::uint32_t CResearchMessageBase::WriteResearch(std::uint8_t*& buffer) const
{
    // Called through CGameMessage because CResearchMessageBase does not derive from it. The two
    // 4-byte ids make 8 bytes.
    return CGameMessage::WriteU32(buffer, speciesId_) + CGameMessage::WriteU32(buffer, inventionId_);
}

bool CResearchMessageBase::ReadResearch(CPacketReader& reader)
{
    // The species id is read first and the invention id second.
    return reader.ReadU32(speciesId_) && reader.ReadU32(inventionId_);
}

std::uint32_t CStartResearchMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = WriteWireId(buffer);
    // Both research kinds share this 8-byte tail after the wire id and differ only in kind and
    // execution.
    return n + WriteResearch(buffer);
}

bool CStartResearchMessage::Deserialize(CPacketReader& reader)
{
    return CGameMessage::Deserialize(reader) && ReadResearch(reader);
}

std::uint32_t CTerminateResearchMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = WriteWireId(buffer);
    return n + WriteResearch(buffer);
}

bool CTerminateResearchMessage::Deserialize(CPacketReader& reader)
{
    return CGameMessage::Deserialize(reader) && ReadResearch(reader);
}

// The wire order is player id, flag, value, kind (not the order they are held in).
std::uint32_t CLobbySlotMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = WriteWireId(buffer);
    n += WriteU32(buffer, playerId_);
    n += WriteU8(buffer, flag_);
    n += WriteU32(buffer, value_);
    return n + WriteU32(buffer, kind_);
}

bool CLobbySlotMessage::Deserialize(CPacketReader& reader)
{
    // Reads in the same order as the write: player id, flag, value, kind.
    return CGameMessage::Deserialize(reader) && reader.ReadU32(playerId_) && reader.ReadU8(flag_) &&
           reader.ReadU32(value_) && reader.ReadU32(kind_);
}

void CSetDialogPlayersInfoMessage::AddPlayer(const CPlayerEntry& entry, const char* name)
{
    entries_.push_back(entry);
    // A name is pushed for every entry, even an empty seat, so names_ and entries_ grow together,
    // as Deserialize requires. A seat with player id 0, or a null name, sends an empty string.
    names_.emplace_back(entry.playerId != 0 && name != nullptr ? name : "");
}

void CSetDialogPlayersInfoMessage::ClearPlayers()
{
    // Both lists are emptied together to keep them the same length.
    entries_.clear();
    names_.clear();
}

std::uint32_t CSetDialogPlayersInfoMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = WriteWireId(buffer);
    // The options go out byte for byte, kSize (24) bytes, with no conversion.
    n += WriteBytes(buffer, options_.bytes.data(), CGameOptionsHead::kSize);
    // The names come before the entries, and the entry count is written separately from the count
    // inside the name list.
    n += WriteStringList(buffer, names_);
    n += WriteU32(buffer, static_cast<std::uint32_t>(entries_.size()));
    for (const CPlayerEntry& e : entries_) {
        n += WriteU32(buffer, e.playerId);
        n += WriteI32(buffer, e.colour) + WriteI32(buffer, e.state) + WriteI32(buffer, e.team);
        n += WriteU8(buffer, e.side);
        // Each entry is 4 + 3 × 4 + 1 + 3 = 20 bytes, the size Deserialize passes to ReadCount.
        n += WriteU8(buffer, 0) + WriteU8(buffer, 0) + WriteU8(buffer, 0); // padding
    }
    return n;
}

bool CSetDialogPlayersInfoMessage::Deserialize(CPacketReader& reader)
{
    entries_.clear();
    // Both lists are cleared first, so a failed read never leaves data from an earlier packet in
    // them.
    names_.clear();
    std::uint32_t count = 0;
    if (!CGameMessage::Deserialize(reader) || !reader.ReadBytes(options_.bytes.data(), CGameOptionsHead::kSize) ||
        !reader.ReadStringList(names_) || !reader.ReadCount(count, 20))
        return false;
    // Names and entries must pair up. For example, 4 names with 3 entries fail here, before any
    // entry is read.
    if (count != names_.size())
        return reader.Fail("player names and entries differ in number");
    entries_.resize(count);
    // The three padding bytes of each entry are read into this scratch array and discarded.
    std::uint8_t padding[3];
    for (CPlayerEntry& e : entries_)
        if (!reader.ReadU32(e.playerId) || !reader.ReadI32(e.colour) || !reader.ReadI32(e.state) ||
            !reader.ReadI32(e.team) || !reader.ReadU8(e.side) || !reader.ReadBytes(padding, 3))
            return false;
    return true;
}

std::uint32_t CSynchronizeObjectMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = CObjectMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    const CObjectStateBlock& b = block_;
    // The block is 104 bytes: motionWord and flags at 4 bytes each, five vectors at 60 bytes and
    // nine floats at 36 bytes, written in the field order of CObjectStateBlock.
    n += WriteU32(buffer, b.motionWord);
    n += WriteVector(buffer, b.destination);
    n += WriteVector(buffer, b.positionCopy);
    n += WriteFloat(buffer, b.speed);
    n += WriteFloat(buffer, b.heading) + WriteFloat(buffer, b.pitch);
    n += WriteFloat(buffer, b.motion1);
    n += WriteVector(buffer, b.position);
    n += WriteFloat(buffer, b.velocityX) + WriteFloat(buffer, b.velocityY);
    n += WriteFloat(buffer, b.motion2);
    n += WriteVector(buffer, b.goalDestination);
    n += WriteVector(buffer, b.headingPoint);
    n += WriteFloat(buffer, b.fillAmount);
    n += WriteU32(buffer, b.flags);
    return n + WriteFloat(buffer, b.energy);
}

bool CSynchronizeObjectMessage::Deserialize(CPacketReader& reader)
{
    CObjectStateBlock& b = block_;
    // motionWord and flags are read raw. Only the float fields must be finite.
    return CObjectMessage::Deserialize(reader) && reader.ReadU32(b.motionWord) && ReadVector(reader, b.destination) &&
           ReadVector(reader, b.positionCopy) && ReadFinite(reader, b.speed) && ReadFinite(reader, b.heading) &&
           ReadFinite(reader, b.pitch) && ReadFinite(reader, b.motion1) && ReadVector(reader, b.position) &&
           ReadFinite(reader, b.velocityX) && ReadFinite(reader, b.velocityY) && ReadFinite(reader, b.motion2) &&
           ReadVector(reader, b.goalDestination) && ReadVector(reader, b.headingPoint) &&
           ReadFinite(reader, b.fillAmount) && reader.ReadU32(b.flags) && ReadFinite(reader, b.energy);
}

std::uint32_t CSynchronizeGlobalDataMessage::Serialize(std::uint8_t* buffer) const
{
    std::uint32_t n = CObjectMessage::Serialize(buffer);
    if (buffer != nullptr)
        buffer += n;
    // The fund is a 4-byte float after the object id, which holds the species id.
    return n + WriteFloat(buffer, fund_);
}

bool CSynchronizeGlobalDataMessage::Deserialize(CPacketReader& reader)
{
    // A non-finite fund makes the read fail.
    return CObjectMessage::Deserialize(reader) && ReadFinite(reader, fund_);
}

// ---- registration

CGameMessage* MakeGameMessage(std::uint16_t id)
{
    // Each case returns a new object owned by the caller. Only ids 0 to 33 have a case, and any
    // other id gives null.
    switch (id) {
    case kMsgStartGame: return new CStartGameMessage;
    case kMsgGroupBase: return new CGroupMessage;
    case kMsgMoveGroup: return new CMoveGroupMessage;
    case kMsgSetTrackObj: return new CSetTrackObjMessage;
    case kMsgTwoGroupBase: return new CGroupToGroupMessage;
    case kMsgObjectBase: return new CObjectMessage;
    case kMsgTeleportObjects: return new CTeleportObjectsMessage;
    case kMsgHarvest: return new CHarvestMessage;
    case kMsgSetTactics: return new CSetTacticsMessage;
    case kMsgObjectNameBase: return new CObjectNameMessage;
    case kMsgBuildObject: return new CBuildObjectMessage;
    case kMsgDestroyObject: return new CDestroyObjectMessage;
    case kMsgCancelCommand: return new CCancelCommandMessage;
    case kMsgStopCommand: return new CStopCommandMessage;
    case kMsgAttackGroupToGroup: return new CAttackGroupToGroupMessage;
    case kMsgSetHostId: return new CSetHostIdMessage;
    case kMsgPingGame: return new CPingGameMessage;
    case kMsgPingInfo: return new CPingInfoMessage;
    case kMsgReadyToGame: return new CReadyToGameMessage;
    case kMsgTimeSync: return new CTimeSyncMessage;
    case kMsgDockObject: return new CDockObjectMessage;
    case kMsgLobbySlot: return new CLobbySlotMessage;
    case kMsgSetDialogPlayersInfo: return new CSetDialogPlayersInfoMessage;
    case kMsgStartResearch: return new CStartResearchMessage;
    case kMsgTerminateResearch: return new CTerminateResearchMessage;
    case kMsgSellObject: return new CSellObjectMessage;
    case kMsgRepairObject: return new CRepairObjectMessage;
    case kMsgDisrepairObject: return new CDisrepairObjectMessage;
    case kMsgBlast: return new CBlastMessage;
    case kMsgSetRallyPoint: return new CSetRallyPointMessage;
    case kMsgUnload: return new CUnloadMessage;
    case kMsgCancelBuildObject: return new CCancelBuildObjectMessage;
    case kMsgSynchronizeObject: return new CSynchronizeObjectMessage;
    case kMsgSynchronizeGlobalData: return new CSynchronizeGlobalDataMessage;
    default: return nullptr;
    }
}

bool RegisterGameMessages(CMessageDispatcher& dispatcher)
{
    // The table is emptied first. After that, each Register must answer the loop's own id, 0 for
    // the first kind up to 33, for ok to stay true.
    dispatcher.ClearTable();
    bool ok = true;
    for (std::uint16_t id = 0; id < kGameMessageKindCount; ++id) {
        // Each kind's prototype is made here and stays in the table (owned by it).
        std::unique_ptr<CGameMessage> prototype(MakeGameMessage(id));
        // Register is called before ok is tested, so a failed registration does not skip the
        // remaining kinds. Once any answer differs from its id, ok stays false.
        ok = dispatcher.Register(prototype.release(), false) == id && ok;
    }
    return ok;
}
