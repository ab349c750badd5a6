#pragma once
// cAIGroup: a small squad of one side's units of one class that the opponent forms around a free unit
// and sends to targets. Every step each group drops its dead members, absorbs an undersized group of
// its class nearby and plans its movement (cAIGroupMaintenance).
//
// Members are held by pointer with the id they had when they joined: an object whose memory was taken
// by another object (another id) or that left the environment is no member any more.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "ai/List.h"
#include "base/math/Vector3.h"

// The straight distance between two points, as the opponent measures its ranges.
inline float ai_distance(const CVector3& a, const CVector3& b) { return (a - b).Length(); }

class cAIOpponent;
class rts_exact_reader_c;
class rts_exact_writer_c;
class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class rts_species_c;

// The kinds of group, in the order of their class tests.
enum AIGroupKind : int32_t {
    AI_GROUP_DEFENDERS = 0,
    AI_GROUP_LIGHT_FIGHTERS = 1,
    AI_GROUP_HEAVY_FIGHTERS = 2,
    AI_GROUP_LIGHT_DESTROYERS = 3,
    AI_GROUP_HEAVY_DESTROYERS = 4,
    AI_GROUP_KAMIKAZE = 5,
    AI_GROUP_TYONFUS = 6,
};

enum AIGroupState : int32_t {
    AI_GROUP_IDLE = 0,
    AI_GROUP_TARGET_SET = 1,
    AI_GROUP_ENGAGED = 3,
    AI_GROUP_BOARDING = 5,
};

struct cAIGroupMember {
    rts_object_c* object = nullptr;
    uint32_t id = 0;
};

// The objects an environment holds, as a sorted table of addresses: a member is looked up without
// touching its memory, which may belong to another object by now.
class cAIHeldObjects {
public:
    void Refresh(rts_environment_c* environment);
    bool Holds(const rts_object_c* object) const;

private:
    std::vector<const rts_object_c*> objects_;
};

class cAIGroup {
public:
    // Forms a group of the kind around the leader (kinds 0 to 5 gather own objects of their class
    // within the radius; kind 6 takes one Tyonfus).
    cAIGroup(rts_layout_c* level, rts_species_c* side, rts_environment_c* environment, rts_object_c* leader,
             float radius, AIGroupKind kind);

    // ---- the operations
    // Kinds 1 to 5: attacks the target, or, given none, every enemy of the environment it can reach;
    // may take the portal instead. Other kinds: nothing.
    // An empty group restored from a savegame (exchange_exact fills it).
    cAIGroup(rts_layout_c* level, rts_species_c* side, rts_environment_c* environment, AIGroupKind kind);
    void Attack(rts_object_c* target);
    void SetTarget(rts_object_c* object);
    // Every member that can move is ordered there (exactly there with `exact`).
    void MoveTo(const CVector3& point, bool exact = false);
    // A free place beside the object (a building of the side) for the members that can move: outside it
    // and its launch reach (rts_object_c::find_place_beside); its position when none can move.
    CVector3 PlaceBeside(const rts_object_c& base) const;
    // Drops a target that is gone (while a target is set) and every member that is gone.
    void Prune(const cAIHeldObjects& held);
    // The kind's own step: the merge of kinds 0 to 5.
    void UpdateKind(cList<cAIGroup>& groups);
    void Plan();

    // ---- what it is
    bool IsMemberRecord(const rts_object_c* object) const;
    int32_t GetMemberCount() const { return static_cast<int32_t>(members_.size()); }
    const std::vector<cAIGroupMember>& members() const { return members_; }
    CVector3 GetCentre() const;
    float GetSpeed() const;
    AIGroupKind GetKind() const { return kind_; }
    int32_t GetState() const { return state_; }
    void SetState(int32_t state) { state_ = state; }
    rts_object_c* GetTarget() const { return target_; }
    int32_t GetMinimumSize() const { return minimum_; }
    int32_t GetMaximumSize() const { return maximum_; }
    // The objects of the members, in member order.
    void GetObjects(std::vector<rts_object_c*>& out) const;

    // Over a group list: the object (with its current id) is a member of some group.
    static bool IsMember(cList<cAIGroup>& groups, const rts_object_c* object);
    static cAIGroup* FindGroupOf(cList<cAIGroup>& groups, const rts_object_c* object);
    // The kind's class test.
    static bool PassesClassTest(AIGroupKind kind, const rts_object_c* object);
    // The group word for word, for a savegame: its fields after its kind, written (Group = const
    // cAIGroup) or read back by the same list (OpponentExact.cpp).
    template <class Group, class Io> static void exchange_exact(Group& group, Io& io);

private:
    cAIOpponent* Opponent() const;
    bool IsEnemy(const rts_object_c* object) const;
    // To the home place: beside the side's home object (cAIOpponent::GetHomeObject), exactly; the zero
    // point without one.
    void MoveHome();
    CVector3 HomePlace(const rts_object_c* home) const;
    void Join(rts_object_c* object, bool tactics);

    std::vector<cAIGroupMember> members_;
    rts_object_c* target_ = nullptr;
    rts_layout_c* level_;
    rts_species_c* side_;
    rts_environment_c* environment_;
    int32_t minimum_ = 1;
    int32_t maximum_ = 1;
    AIGroupKind kind_;
    int32_t state_ = AI_GROUP_IDLE;
};

// The five maintenance steps of one environment's groups.
void ai_maintain_groups(cList<cAIGroup>& groups, rts_environment_c* environment, cAIHeldObjects& held);
