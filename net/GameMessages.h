#pragma once
// The 34 game command messages: every order, object command, research command, lobby change and
// start-protocol step that crosses the network, each a kind of CGameMessage with its own fields, wire
// record and execution (GameMessageExecution.cpp). RegisterGameMessages gives them their ids, which are
// also their wire ids, in the order of GameMessageId.
//
// Wire record of every kind: the u16 wire id, then its fields in the order listed at each class, each in
// raw little-endian bytes (u32 and float 4 bytes, a vector three floats x, y, z, a u8 one byte), an id
// list as a u32 count and that many u32 ids, a string as its characters and one NUL, a string list as a
// u32 count and that many strings. No padding between fields.
//
// Reading is checked (a failed check drops the whole packet): every float field that the world or the
// start protocol takes must be finite; setDialogPlayersInfo must hold as many names as player entries;
// readyToGame and the lobby slot change may only carry the sender's own player id.
//
// Messages are made and read on the receive thread (under the session's message lock), executed and
// built on the main thread.

#include <array>
#include <cstdint>
#include <vector>

#include "base/math/Vector3.h"
#include "base/strings/CStr.h"
#include "net/GameMessage.h"
#include "net/SessionInfo.h"

class rts_object_c;

// The registration order of the kinds: the index each gets in the table and on the wire.
enum GameMessageId : std::uint16_t {
    kMsgStartGame = 0,
    kMsgGroupBase = 1,
    kMsgMoveGroup = 2,
    kMsgSetTrackObj = 3,
    kMsgTwoGroupBase = 4,
    kMsgObjectBase = 5,
    kMsgTeleportObjects = 6,
    kMsgHarvest = 7,
    kMsgSetTactics = 8,
    kMsgObjectNameBase = 9,
    kMsgBuildObject = 10,
    kMsgDestroyObject = 11,
    kMsgCancelCommand = 12,
    kMsgStopCommand = 13,
    kMsgAttackGroupToGroup = 14,
    kMsgSetHostId = 15,
    kMsgPingGame = 16,
    kMsgPingInfo = 17,
    kMsgReadyToGame = 18,
    kMsgTimeSync = 19,
    kMsgDockObject = 20,
    kMsgLobbySlot = 21,
    kMsgSetDialogPlayersInfo = 22,
    kMsgStartResearch = 23,
    kMsgTerminateResearch = 24,
    kMsgSellObject = 25,
    kMsgRepairObject = 26,
    kMsgDisrepairObject = 27,
    kMsgBlast = 28,
    kMsgSetRallyPoint = 29,
    kMsgUnload = 30,
    kMsgCancelBuildObject = 31,
    kMsgSynchronizeObject = 32,
    kMsgSynchronizeGlobalData = 33,
    kGameMessageKindCount = 34,
};

// One round trip of the ping table (8 bytes on the wire: the time first).
struct CPingEntry {
    float roundTrip = 0.0f; // seconds: answer time minus sent time
    std::uint32_t playerId = 0;
};

// One seat of the lobby table as it travels (20 bytes on the wire; the padding is sent as 0).
struct CPlayerEntry {
    std::uint32_t playerId = 0; // 0: an empty seat
    std::int32_t colour = 0;
    std::int32_t state = 0;
    std::int32_t team = 0;
    std::uint8_t side = 0;
};

// The game options of the game-setup record, carried raw (24 bytes). The sender puts the lobby's game
// type into the fifth word and its map index into the sixth, which the receiver takes as the level
// number.
struct CGameOptionsHead {
    static constexpr std::uint32_t kSize = 24;
    std::array<std::uint8_t, kSize> bytes{};
    std::uint32_t Word(int index) const;
    void SetWord(int index, std::uint32_t value);
};

// The motion record of setTrackObj (52 bytes), taken from an object's body.
struct CMotionRecord {
    CVector3 destination;
    CVector3 goalPoint; // the position, or the destination while moving to one
    float speed = 0.0f; // length of the movement vector
    float heading = 0.0f;
    float pitch = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float motion1 = 0.0f; // the body's own motion values, copied without interpretation
    float motion2 = 0.0f;
};

// The object state block of synchronizeObject (104 bytes), filled from an object and its body. The
// heading point and the fill amount stay 0 when the object gives none.
struct CObjectStateBlock {
    static constexpr std::uint32_t kFlagMode2 = 0x1;       // the body's motion mode is 2
    static constexpr std::uint32_t kFlagArrived = 0x2;     // the body has arrived
    static constexpr std::uint32_t kFlagGroupLeader = 0x4; // first member of its group
    static constexpr std::uint32_t kStateFilling = 0x40000;

    std::uint32_t motionWord = 0; // first word of the body's motion state, raw
    CVector3 destination;
    CVector3 positionCopy; // the mode-2 vector while the motion mode is 2
    float speed = 0.0f;
    float heading = 0.0f;
    float pitch = 0.0f;
    float motion1 = 0.0f;
    CVector3 position;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float motion2 = 0.0f;
    CVector3 goalDestination; // the object's steering goal
    CVector3 headingPoint;    // of the object's group, only while it belongs to one
    float fillAmount = 0.0f;  // only while the object's state has kStateFilling
    std::uint32_t flags = 0;
    float energy = 0.0f; // energy fraction
};

// ---- base kinds (registered so that the ids stay as listed; never sent, execute nothing)

// Fields: id list.
class CGroupMessage : public CGameMessageKind<CGroupMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;

    // Empties the group, then appends a copy of every id.
    void SetGroup(const CIdList& ids) { group_ = ids; }
    const CIdList& GetGroup() const { return group_; }
    void AddObjectId(std::uint32_t id) { group_.push_back(id); }
    void ClearGroup() { group_.clear(); }

protected:
    CIdList group_;
};

// Fields: first id list, second id list.
class CGroupToGroupMessage : public CGameMessageKind<CGroupToGroupMessage, CGroupMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;

    void SetSecondGroup(const CIdList& ids) { second_ = ids; }
    const CIdList& GetSecondGroup() const { return second_; }
    void ClearSecondGroup() { second_.clear(); }
    void AddSecondObjectId(std::uint32_t id) { second_.push_back(id); }

protected:
    CIdList second_;
};

// Fields: object id.
class CObjectMessage : public CGameMessageKind<CObjectMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;

    void SetObjectId(std::uint32_t id) { objectId_ = id; }
    std::uint32_t GetObjectId() const { return objectId_; }

protected:
    std::uint32_t objectId_ = 0;
};

// Fields: object id, name.
class CObjectNameMessage : public CGameMessageKind<CObjectNameMessage, CObjectMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;

    CStr GetName() const { return name_; }
    CStr& Name() { return name_; }

protected:
    CStr name_;
};

// ---- the objects an order names as ordered (GetOrdered), for the orders and commands below

// An order to the one object its object id names.
template <class Base> class COrdersTheObject : public Base {
public:
    bool GetOrdered(CIdList& objects, std::optional<std::uint32_t>&) const override
    {
        objects.push_back(this->objectId_);
        return true;
    }
};

// An order to the objects of its (first) id list.
template <class Base> class COrdersTheGroup : public Base {
public:
    bool GetOrdered(CIdList& objects, std::optional<std::uint32_t>&) const override
    {
        objects.insert(objects.end(), this->group_.begin(), this->group_.end());
        return true;
    }
};

// ---- the start protocol

// Fields: id list of the players that start (the lobby's seats in order), the world's seed of the
// session (u32, chosen by the host: every machine's level starts from it).
class CStartGameMessage : public CGameMessageKind<CStartGameMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool IsHostOnly() const override { return true; }
    const char* GetKindName() const override { return "startGame"; }

    void SetValues(const CIdList& values) { values_ = values; }
    const CIdList& GetValues() const { return values_; }
    void ClearValues() { values_.clear(); }
    void AddValue(std::uint32_t value) { values_.push_back(value); }
    void SetSeed(std::uint32_t seed) { seed_ = seed; }
    std::uint32_t GetSeed() const { return seed_; }

private:
    CIdList values_;
    std::uint32_t seed_ = 0;
};

// Fields: the host's player id (in the object id).
class CSetHostIdMessage : public CGameMessageKind<CSetHostIdMessage, CObjectMessage> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    bool IsHostOnly() const override { return true; }
    const char* GetKindName() const override { return "setHostID"; }
};

// No fields.
class CPingGameMessage : public CGameMessageKind<CPingGameMessage> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "pingGame"; }
};

// Fields: entry count, that many ping entries (round trip, player id). Round trips must be finite.
class CPingInfoMessage : public CGameMessageKind<CPingInfoMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool IsHostOnly() const override { return true; }
    const char* GetKindName() const override { return "pingInfo"; }

    void ClearEntries() { entries_.clear(); }
    void AddEntry(std::uint32_t playerId, float roundTrip) { entries_.push_back({roundTrip, playerId}); }
    const std::vector<CPingEntry>& GetEntries() const { return entries_; }

private:
    std::vector<CPingEntry> entries_;
};

// Fields: the sender's player id (in the object id); a packet whose readyToGame names another player is
// dropped.
class CReadyToGameMessage : public CGameMessageKind<CReadyToGameMessage, CObjectMessage> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "readyToGame"; }
    bool IsValidFrom(DPID sender) const override { return objectId_ == sender; }
};

// The time synchronisation: no fields. Fixes the start time on the machine that executes it.
class CTimeSyncMessage : public CGameMessageKind<CTimeSyncMessage> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "timeSync"; }
    bool IsHostOnly() const override { return true; }
};

// ---- orders

// Fields: id list, destination (finite).
class CMoveGroupMessage : public CGameMessageKind<CMoveGroupMessage, COrdersTheGroup<CGroupMessage>> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "moveGroup"; }

    void SetDestination(float x, float y, float z) { destination_ = CVector3(x, y, z); }
    void SetDestination(const CVector3& destination) { destination_ = destination; }
    CVector3 GetDestination() const { return destination_; }

private:
    CVector3 destination_;
};

// Fields: first id list (objects to teleport), second id list (its first id is the portal).
class CTeleportObjectsMessage
    : public CGameMessageKind<CTeleportObjectsMessage, COrdersTheGroup<CGroupToGroupMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "teleportObjects"; }
    void SetTarget(std::uint32_t id) { second_.assign(1, id); }
    void SetObjects(const CIdList& ids) { SetGroup(ids); }
};

// Fields: first id list (the targets), second id list (the harvesting objects).
class CHarvestMessage : public CGameMessageKind<CHarvestMessage, CGroupToGroupMessage> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    bool GetOrdered(CIdList& objects, std::optional<std::uint32_t>& side) const override
    {
        objects.insert(objects.end(), second_.begin(), second_.end());
        return true;
    }
    const char* GetKindName() const override { return "harvest"; }
    void SetFirst(const CIdList& ids)
    {
        ClearGroup();
        for (std::uint32_t id : ids)
            AddObjectId(id);
    }
    void SetSecond(const CIdList& ids) { SetSecondGroup(ids); }
};

// Fields: first id list (objects to dock), second id list (its first id is the dock).
class CDockObjectMessage : public CGameMessageKind<CDockObjectMessage, COrdersTheGroup<CGroupToGroupMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "dockObject"; }
    void SetTarget(std::uint32_t id) { second_.assign(1, id); }
    void SetObjects(const CIdList& ids) { SetGroup(ids); }
    void SetObject(std::uint32_t id) { group_.assign(1, id); }
};

// Fields: id list.
class CStopCommandMessage : public CGameMessageKind<CStopCommandMessage, COrdersTheGroup<CGroupMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "stopCommand"; }
};

// Fields: first id list (the attackers), second id list (the targets), attack flag (u8).
class CAttackGroupToGroupMessage
    : public CGameMessageKind<CAttackGroupToGroupMessage, COrdersTheGroup<CGroupToGroupMessage>> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "attackGroupToGroup"; }
    void SetAttackFlag(std::uint8_t flag) { attackFlag_ = flag; }
    std::uint8_t GetAttackFlag() const { return attackFlag_; }

private:
    std::uint8_t attackFlag_ = 0;
};

// ---- object commands

// Fields: object id, tactics (u32).
class CSetTacticsMessage : public CGameMessageKind<CSetTacticsMessage, COrdersTheObject<CObjectMessage>> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "setTactics"; }
    void SetTactics(std::uint32_t tactics) { tactics_ = tactics; }
    std::uint32_t GetTactics() const { return tactics_; }

private:
    std::uint32_t tactics_ = 0;
};

// Fields: new object id, name (the product's name, to launch it under one name everywhere), factory id,
// prototype id.
class CBuildObjectMessage : public CGameMessageKind<CBuildObjectMessage, CObjectNameMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool GetOrdered(CIdList& objects, std::optional<std::uint32_t>& side) const override
    {
        objects.push_back(factoryId_);
        return true;
    }
    const char* GetKindName() const override { return "buildObject"; }
    void Set(std::uint32_t objectId, std::uint32_t prototypeId, std::uint32_t factoryId)
    {
        SetObjectId(objectId);
        prototypeId_ = prototypeId;
        factoryId_ = factoryId;
    }
    std::uint32_t GetFactoryId() const { return factoryId_; }
    std::uint32_t GetPrototypeId() const { return prototypeId_; }

private:
    std::uint32_t factoryId_ = 0;
    std::uint32_t prototypeId_ = 0;
};

// The commands to one object that carry only its id.
enum class ObjectCommand { kDestroy, kSell, kRepair, kDisrepair, kBlast, kUnload };

class CDestroyObjectMessage : public CGameMessageKind<CDestroyObjectMessage, COrdersTheObject<CObjectMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "destroyObject"; }
};

class CCancelCommandMessage : public CGameMessageKind<CCancelCommandMessage, COrdersTheObject<CObjectMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "cancelCommand"; }
};

class CSellObjectMessage : public CGameMessageKind<CSellObjectMessage, COrdersTheObject<CObjectMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "sellObject"; }
};

class CRepairObjectMessage : public CGameMessageKind<CRepairObjectMessage, COrdersTheObject<CObjectMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "repairObject"; }
};

class CDisrepairObjectMessage : public CGameMessageKind<CDisrepairObjectMessage, COrdersTheObject<CObjectMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "disrepairObject"; }
};

class CBlastMessage : public CGameMessageKind<CBlastMessage, COrdersTheObject<CObjectMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "blast"; }
};

class CUnloadMessage : public CGameMessageKind<CUnloadMessage, COrdersTheObject<CObjectMessage>> {
public:
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "unload"; }
};

// Fields: object id, point (finite).
class CSetRallyPointMessage : public CGameMessageKind<CSetRallyPointMessage, COrdersTheObject<CObjectMessage>> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "setRallyPoint"; }
    void SetPoint(const CVector3& point) { point_ = point; }
    CVector3 GetPoint() const { return point_; }

private:
    CVector3 point_;
};

// Fields: prototype id (in the object id), factory id, cancelled object id (0 until the host fills it).
class CCancelBuildObjectMessage : public CGameMessageKind<CCancelBuildObjectMessage, CObjectMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool GetOrdered(CIdList& objects, std::optional<std::uint32_t>& side) const override
    {
        objects.push_back(factoryId_);
        return true;
    }
    const char* GetKindName() const override { return "cancelBuildObject"; }
    void Set(std::uint32_t factoryId, std::uint32_t prototypeId, std::uint32_t cancelledId)
    {
        factoryId_ = factoryId;
        SetObjectId(prototypeId);
        cancelledId_ = cancelledId;
    }
    std::uint32_t GetFactoryId() const { return factoryId_; }
    std::uint32_t GetPrototypeId() const { return objectId_; }
    std::uint32_t GetCancelledId() const { return cancelledId_; }
    void SetCancelledId(std::uint32_t id) { cancelledId_ = id; }

private:
    std::uint32_t factoryId_ = 0;
    std::uint32_t cancelledId_ = 0;
};

// Fields: object id, the motion record (finite). Built by nothing; registered so the ids stay.
class CSetTrackObjMessage : public CGameMessageKind<CSetTrackObjMessage, CObjectMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool IsHostOnly() const override { return true; }
    const char* GetKindName() const override { return "setTrackObj"; }
    void Fill(std::uint32_t objectId, const CMotionRecord& record)
    {
        SetObjectId(objectId);
        record_ = record;
    }
    const CMotionRecord& GetRecord() const { return record_; }

private:
    CMotionRecord record_;
};

// ---- research

// Fields: species id, invention id.
class CResearchMessageBase {
public:
    void SetResearch(std::uint32_t speciesId, std::uint32_t inventionId)
    {
        speciesId_ = speciesId;
        inventionId_ = inventionId;
    }
    std::uint32_t GetSpeciesId() const { return speciesId_; }
    std::uint32_t GetInventionId() const { return inventionId_; }

protected:
    std::uint32_t WriteResearch(std::uint8_t*& buffer) const;
    bool ReadResearch(CPacketReader& reader);
    std::uint32_t speciesId_ = 0;
    std::uint32_t inventionId_ = 0;
};

class CStartResearchMessage : public CGameMessageKind<CStartResearchMessage>, public CResearchMessageBase {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool GetOrdered(CIdList& objects, std::optional<std::uint32_t>& side) const override
    {
        side = speciesId_;
        return true;
    }
    const char* GetKindName() const override { return "startResearch"; }
};

class CTerminateResearchMessage : public CGameMessageKind<CTerminateResearchMessage>, public CResearchMessageBase {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool GetOrdered(CIdList& objects, std::optional<std::uint32_t>& side) const override
    {
        side = speciesId_;
        return true;
    }
    const char* GetKindName() const override { return "terminateResearch"; }
};

// ---- lobby

// A client asks the host for a change of its own seat. Fields on the wire: player id, flag (u8), value,
// kind (0 colour, 1 side, 2 team). A packet whose slot change names another player is dropped.
class CLobbySlotMessage : public CGameMessageKind<CLobbySlotMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool IsValidFrom(DPID sender) const override { return playerId_ == sender; }
    void Set(std::uint32_t playerId, std::uint8_t flag, std::uint32_t kind, std::uint32_t value)
    {
        playerId_ = playerId;
        flag_ = flag;
        kind_ = kind;
        value_ = value;
    }
    std::uint32_t GetPlayerId() const { return playerId_; }
    std::uint8_t GetFlag() const { return flag_; }
    std::uint32_t GetKind() const { return kind_; }
    std::uint32_t GetValue() const { return value_; }

private:
    std::uint32_t playerId_ = 0;
    std::uint8_t flag_ = 0;
    std::uint32_t kind_ = 0;
    std::uint32_t value_ = 0;
};

// Fields: game options (24 bytes raw), name list, entry count, that many player entries. The names and
// the entries go in parallel: a packet whose counts differ is dropped.
class CSetDialogPlayersInfoMessage : public CGameMessageKind<CSetDialogPlayersInfoMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    const char* GetKindName() const override { return "setDialogPlayersInfo"; }

    // One seat with its player's name (the name is sent empty for a seat without a player).
    void AddPlayer(const CPlayerEntry& entry, const char* name);
    void ClearPlayers();
    CGameOptionsHead& Options() { return options_; }
    const CGameOptionsHead& Options() const { return options_; }
    const std::vector<CStr>& GetNames() const { return names_; }
    const std::vector<CPlayerEntry>& GetEntries() const { return entries_; }
    // Test and tool access to the raw lists, which may then differ in length.
    std::vector<CStr>& Names() { return names_; }
    std::vector<CPlayerEntry>& Entries() { return entries_; }

private:
    CGameOptionsHead options_;
    std::vector<CStr> names_;
    std::vector<CPlayerEntry> entries_;
};

// ---- synchronisation

// Fields: object id, the object state block (finite floats).
class CSynchronizeObjectMessage : public CGameMessageKind<CSynchronizeObjectMessage, CObjectMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool IsHostOnly() const override { return true; }
    const char* GetKindName() const override { return "synchronizeObject"; }
    CObjectStateBlock& Block() { return block_; }
    const CObjectStateBlock& Block() const { return block_; }
    void SetEnergy(float energy) { block_.energy = energy; }

private:
    CObjectStateBlock block_;
};

// Fields: species id (in the object id), fund (float, finite).
class CSynchronizeGlobalDataMessage : public CGameMessageKind<CSynchronizeGlobalDataMessage, CObjectMessage> {
public:
    std::uint32_t Serialize(std::uint8_t* buffer) const override;
    bool Deserialize(CPacketReader& reader) override;
    void Execute(CMessageDispatcher& dispatcher) override;
    bool IsHostOnly() const override { return true; }
    const char* GetKindName() const override { return "synchronizeGlobalData"; }
    // The species id and its fund, narrowed to a float.
    void Fill(std::uint32_t speciesId, double fund)
    {
        SetObjectId(speciesId);
        fund_ = static_cast<float>(fund);
    }
    float GetFund() const { return fund_; }

private:
    float fund_ = 0.0f;
};

// ---- notices the session queues for this machine alone (never registered, never sent)

class CPlayerJoinedNotice : public CGameMessageKind<CPlayerJoinedNotice> {
public:
    explicit CPlayerJoinedNotice(const CPlayerInfo& player = CPlayerInfo()) : player_(player) {}
    void Execute(CMessageDispatcher& dispatcher) override;
    const CPlayerInfo& GetPlayer() const { return player_; }

private:
    CPlayerInfo player_;
};

class CPlayerLeftNotice : public CGameMessageKind<CPlayerLeftNotice> {
public:
    explicit CPlayerLeftNotice(const CPlayerInfo& player = CPlayerInfo()) : player_(player) {}
    void Execute(CMessageDispatcher& dispatcher) override;
    const CPlayerInfo& GetPlayer() const { return player_; }

private:
    CPlayerInfo player_;
};

class CMessageDispatcher;
// Registers the 34 kinds in the order of GameMessageId after emptying the table; answers true when each
// got its own id.
bool RegisterGameMessages(CMessageDispatcher& dispatcher);
// A new empty message of a kind (null for an id out of range).
CGameMessage* MakeGameMessage(std::uint16_t id);
