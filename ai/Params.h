#pragma once
// The per-environment knowledge of the computer opponent: its parameter block (masks and settings set by
// the level script), its protection lists and, with its task list, the environment data that bundles
// them.
//
// Main thread only.

#include <cstdint>

#include "ai/Group.h"
#include "ai/List.h"
#include "ai/Tasks.h"
#include "base/strings/CCountedString.h"

class rts_environment_c;
class rts_object_c;

// The unit and building types that the masks hold a value for, in mask order.
constexpr int kAITypeCount = 49;
extern const char* const kAITypeNames[kAITypeCount];
// The index of a type name (ignoring case), -1 when it is not one of them.
int AITypeIndex(const char* type_name);

enum AIType : int {
    AI_ROCKY = 0,
    AI_TRACER = 1,
    AI_HITECH = 3,
    AI_GABEL = 4,
    AI_REFLECTOR = 5,
    AI_S3 = 11,
    AI_HERY = 12,
    AI_TURRET = 13,
    AI_FLAT = 14,
    AI_S5 = 15,
    AI_ARMY_UNIT = 16,
    AI_DUBBLER = 17,
    AI_HOOVER = 18,
    AI_LAB = 22,
    AI_VEXE = 26,
    AI_CEYLON = 27,
    AI_SQUEEZER = 29,
    AI_EN = 32,
    AI_COULUS = 33,
    AI_WORM = 34,
    AI_MITRI = 35,
    AI_BUZZER = 37,
    AI_DRIPPIN = 38,
    AI_SCONER = 40,
    AI_DAILIN = 41,
    AI_TYONFUS = 43,
};

enum AIMaskType : int32_t { AI_MASK_BUILD = 0, AI_MASK_REPAIR = 1, AI_MASK_SELL = 2, AI_MASK_FIFTH = 3 };

// The parameter block: 301 words, zero until the script sets them.
class cAIParams {
public:
    static constexpr int kSettingsCount = 9;
    static constexpr int kHVSettingsCount = 5;
    static constexpr int kBuildSettingsCount = 6;
    static constexpr int kReactionCount = 6;
    // Offsets of the blocks.
    static constexpr int kBuildMask = 0;
    static constexpr int kBuildLimitMask = kBuildMask + kAITypeCount;
    static constexpr int kRepairMask = kBuildLimitMask + kAITypeCount;
    static constexpr int kSellMask = kRepairMask + kAITypeCount;
    static constexpr int kFifthMask = kSellMask + kAITypeCount;
    static constexpr int kSettings = kFifthMask + kAITypeCount;
    static constexpr int kHVSettings = kSettings + kSettingsCount;
    static constexpr int kBuildSettings = kHVSettings + kHVSettingsCount;
    static constexpr int kReactionSettings = kBuildSettings + kBuildSettingsCount; // six blocks of six
    static constexpr int kCount = kReactionSettings + kReactionCount * kReactionCount;
    static_assert(kCount == 301);

    int32_t& at(int offset) { return values_[offset]; }
    int32_t at(int offset) const { return values_[offset]; }
    int32_t BuildMask(int type) const { return values_[kBuildMask + type]; }
    int32_t BuildLimit(int type) const { return values_[kBuildLimitMask + type]; }
    int32_t RepairMask(int type) const { return values_[kRepairMask + type]; }
    // Setting n of AI_SetSettings, counted from 1.
    int32_t Setting(int n) const { return values_[kSettings + n - 1]; }
    int32_t HVSetting(int n) const { return values_[kHVSettings + n - 1]; }
    int32_t BuildSetting(int n) const { return values_[kBuildSettings + n - 1]; }
    const int32_t* data() const { return values_; }

    // Copies `count` values to the block starting at `offset`.
    void Set(int offset, const int32_t* values, int count);

    // The value of the object's type (its prototype's name) in the mask; 0 for a type outside the index.
    // A kind outside 0..3 is fatal.
    int32_t SearchMask(AIMaskType kind, const rts_object_c* object) const;

private:
    int32_t values_[kCount] = {};
};

// Names the script gave for one environment: objects to defend and objects to leave alone.
class cAIProtectionLists {
public:
    explicit cAIProtectionLists(rts_environment_c* environment) : environment_(environment) {}

    // The object's own name, object class name or type name stands in the matching leave-alone list.
    bool IsLeftAlone(const rts_object_c* object);

    rts_environment_c* GetEnvironment() const { return environment_; }

    cList<CCountedString> defend_by_name;
    cList<CCountedString> defend_by_type;
    cList<CCountedString> leave_alone_by_name;
    cList<CCountedString> leave_alone_by_type;
    cList<CCountedString> leave_alone_by_class;

private:
    rts_environment_c* environment_;
};

// What the opponent keeps for one environment of the level.
class cAIEnvData {
public:
    explicit cAIEnvData(rts_environment_c* environment)
        : environment_(environment), tasks_(environment), protection_(environment)
    {}

    rts_environment_c* GetEnvironment() const { return environment_; }
    cAIParams& params() { return params_; }
    cTaskList& tasks() { return tasks_; }
    cAIProtectionLists& protection() { return protection_; }
    cList<cAIGroup>& groups() { return groups_; }
    // The five maintenance steps of the groups.
    void MaintainGroups() { ai_maintain_groups(groups_, environment_, held_); }

private:
    rts_environment_c* environment_;
    cAIParams params_;
    cTaskList tasks_;
    cList<cAIGroup> groups_;
    cAIProtectionLists protection_;
    cAIHeldObjects held_;
};
