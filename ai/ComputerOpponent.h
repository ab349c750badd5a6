#pragma once
// cAIOpponent: the computer opponent of one side, behind the world's cAI interface. Every side makes
// one in its constructor (through the maker registered here), deletes it with itself and steps it three
// times per second of game time. It stays inert until the level script makes its environment data
// (CreateEnvData) and switches it on (Init). A step refreshes the funds snapshot, runs five task passes
// over the environments and writes the level's status text.
//
// Every random decision comes from the two random words (RandomFloat), never from addresses or hash
// order, so the same words and the same world give the same orders.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai/Group.h"
#include "ai/List.h"
#include "ai/Params.h"
#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"
#include "world/hooks/GameHooks.h"

class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class rts_species_c;

// The sides the opponent can play.
enum AISpecies : int32_t { AI_SPECIES_VAV = 0, AI_SPECIES_STONE = 1, AI_SPECIES_DAVOZAD = 2 };

// The funds as they stood at the start of the step.
class cAIBudget {
public:
    explicit cAIBudget(rts_species_c* side) : side_(side) {}
    void Refresh();
    float GetFunds() const { return funds_; }

private:
    float funds_ = 0.0f;
    rts_species_c* side_;
};

// One side of the level as the opponent sees it: status 2 is an enemy.
struct cAISpeciesEntry {
    float priority = 0.0f;
    rts_species_c* side = nullptr;
    int32_t status = 0;
};

class cAISpeciesList : public cList<cAISpeciesEntry> {
public:
    // Fatal on an empty list and for a side that is not in it.
    void SetSpeciesStatus(rts_species_c* side, int32_t status);
    // Fatal on an empty list; a null side or one that is not in it answers 0.
    int32_t GetSpeciesStatus(const rts_species_c* side);
    // Fatal on an empty list and for a side that is not in it.
    void SetSpeciesPriority(rts_species_c* side, float priority);
    float GetSpeciesPriority(const rts_species_c* side);

private:
    cAISpeciesEntry* Find(const rts_species_c* side);
};

// Side statuses asked for object after object of an environment, whose objects come in runs of one
// side: the last side's answer serves the next object of that side. For one walk only, while no status
// changes.
class cAISideStatusWalk {
public:
    explicit cAISideStatusWalk(cAISpeciesList& list) : list_(list) {}
    int32_t Of(const rts_species_c* side)
    {
        if (!asked_ || side != side_) {
            side_ = side;
            status_ = list_.GetSpeciesStatus(side);
            asked_ = true;
        }
        return status_;
    }

private:
    cAISpeciesList& list_;
    const rts_species_c* side_ = nullptr;
    int32_t status_ = 0;
    bool asked_ = false;
};

// The unit classes, by the object's type (its prototype's name, ignoring case).
const char* ai_type_name(const rts_object_c* object); // "" without a prototype
bool ai_is_type(const rts_object_c* object, const char* type_name);
bool ai_is_defender(const rts_object_c* object);
bool ai_is_light_fighter(const rts_object_c* object);
bool ai_is_heavy_fighter(const rts_object_c* object);
bool ai_is_light_destroyer(const rts_object_c* object);
bool ai_is_heavy_destroyer(const rts_object_c* object);
bool ai_is_kamikaze(const rts_object_c* object);
// The number of queue entries of a factory that carry the name (ignoring case).
int32_t ai_count_queued(const rts_object_c* factory, const char* name);
// The range of the object's shock wave: its side's range x its bounding radius x its efficiency; 0
// without a side.
float ai_shock_wave_range(const rts_object_c* object);
// The object's steering keeps a waypoint for it a finite distance above 0 away.
bool ai_has_waypoint(const rts_object_c* object);

class cAIOpponent : public cAI {
public:
    // Empty lists, both flags clear, counter 0; the two random words from the level's seed and the
    // side's name (computer_opponent::seed_words of level_seed_for(name)).
    cAIOpponent(rts_layout_c* level, rts_species_c* side);
    ~cAIOpponent() override;
    bool GetRandomWords(uint32_t (&words)[2]) const override
    {
        GetRandomState(words[0], words[1]);
        return true;
    }
    void SetRandomWords(const uint32_t (&words)[2]) override { SetRandomState(words[0], words[1]); }

    // ---- the script's switches (virtual: the level script's callbacks reach them, and tests record them)
    virtual void CreateEnvData();
    virtual void Init();
    virtual void DeInit() { active_ = false; }
    virtual void SetSpecies(const char* side_name, int32_t status);
    virtual void SetSpeciesPriority(const char* side_name, float priority);

    // ---- parameters (environment by name; the values in order)
    virtual void SetBuildMask(const char* environment, const int32_t values[kAITypeCount]);
    virtual void SetBuildLimitMask(const char* environment, const int32_t values[kAITypeCount]);
    virtual void SetRepairMask(const char* environment, const int32_t values[kAITypeCount]);
    virtual void SetSellMask(const char* environment, const int32_t values[kAITypeCount]);
    virtual void SetSettings(const char* environment, const int32_t values[cAIParams::kSettingsCount]);
    virtual void SetHVSettings(const char* environment, const int32_t values[cAIParams::kHVSettingsCount]);
    virtual void SetBuildSettings(const char* environment, const int32_t values[cAIParams::kBuildSettingsCount]);
    virtual void SetDefendersReactionBuildSettings(const char* environment, const int32_t values[6]);
    virtual void SetLightFightersReactionBuildSettings(const char* environment, const int32_t values[6]);
    virtual void SetHeavyFightersReactionBuildSettings(const char* environment, const int32_t values[6]);
    virtual void SetLightDestroyersReactionBuildSettings(const char* environment, const int32_t values[6]);
    virtual void SetHeavyDestroyersReactionBuildSettings(const char* environment, const int32_t values[6]);
    virtual void SetKamikazeReactionBuildSettings(const char* environment, const int32_t values[6]);
    virtual void SetObjectsToDefendByName(const char* environment, const char* name);
    virtual void SetObjectsToDefendByType(const char* environment, const char* name);
    virtual void SetLeaveAloneStatusByName(const char* environment, const char* name);
    virtual void SetLeaveAloneStatusByType(const char* environment, const char* name);
    virtual void SetLeaveAloneStatusByClass(const char* environment, const char* name);

    // ---- the step
    void Update(float time) override;
    // The think step of one environment.
    void Think(rts_environment_c* environment, rts_layout_c* level, rts_species_c* side, float dt);

    // ---- who it is and its names
    AISpecies Iam() const;
    // "Unit", the side's name and the counter; after the level was read from a savegame the counter first
    // continues past the highest number that the side's units, cargo and production queues carry.
    CCountedString MakeUnitName();
    // The name MakeUnitName would answer next, leaving the counter as it is.
    CCountedString NextUnitName();
    // A build order that its factory refused: counted, and it uses no unit name.
    void CountRefusedOrder() { ++refused_; }
    // OpponentExact.cpp: both go through the one list of fields, exchange_exact.
    void WriteExact(rts_exact_writer_c& out) const override;
    bool FitsExact(rts_exact_reader_c& in) override;
    bool ReadExact(rts_exact_reader_c& in) override;
    uint32_t RefusedOrders() const override { return refused_; }
    float RandomFloat(float lo, float hi);
    void SetRandomState(uint32_t s1, uint32_t s2)
    {
        random_[0] = s1;
        random_[1] = s2;
    }
    void GetRandomState(uint32_t& s1, uint32_t& s2) const
    {
        s1 = random_[0];
        s2 = random_[1];
    }

    // ---- what it knows of an environment
    static float GetUnitStrength(const rts_object_c* object);
    int32_t CountFreeDefender(rts_environment_c* environment);
    int32_t CountFreeLightFighter(rts_environment_c* environment);
    int32_t CountFreeHeavyFighter(rts_environment_c* environment);
    int32_t CountFreeLightDestroyer(rts_environment_c* environment);
    int32_t CountFreeHeavyDestroyer(rts_environment_c* environment);
    int32_t CountFreeKamikaze(rts_environment_c* environment);
    int32_t CountFreeTyonfus(rts_environment_c* environment);
    // The first free one; the defender getter finding none is fatal, the others answer null.
    rts_object_c* GetFirstUnassignedDefender(rts_environment_c* environment);
    rts_object_c* GetFirstFreeLightFighter(rts_environment_c* environment);
    rts_object_c* GetFirstFreeHeavyFighter(rts_environment_c* environment);
    rts_object_c* GetFirstFreeLightDestroyer(rts_environment_c* environment);
    rts_object_c* GetFirstFreeHeavyDestroyer(rts_environment_c* environment);
    rts_object_c* GetFirstFreeKamikaze(rts_environment_c* environment);
    rts_object_c* GetFirstFreeTyonfus(rts_environment_c* environment);
    int32_t CountObjectsOfType(const char* type_name, rts_environment_c* environment);
    int32_t CountObjectsOfClass(const char* class_name, rts_environment_c* environment);
    CVector3 GetHomePoint(rts_environment_c* environment, rts_species_c* side);
    // The object whose position is the home point (null when the side has none there).
    rts_object_c* GetHomeObject(rts_environment_c* environment, rts_species_c* side);
    bool HasResourceDeposit(rts_environment_c* environment);
    float GetStrengthBalance(rts_environment_c* environment, rts_species_c* side);
    // Own, in no group of the environment and not ready.
    bool IsFree(rts_environment_c* environment, const rts_object_c* object);

    // The environment's objects of enemy sides (status 2), in list order. Within a step they are gathered
    // once per environment (sides, statuses and the object list do not change while the opponent thinks);
    // outside a step every call gathers them anew.
    const std::vector<rts_object_c*>& Enemies(const rts_environment_c* environment);

    cAIEnvData* GetEnvData(const rts_environment_c* environment);
    cAIEnvData* FindEnvData(const char* environment_name);

    // ---- handles
    rts_layout_c* GetLevel() const { return level_; }
    rts_species_c* GetSide() const { return side_; }
    cAIBudget* GetBudget() const { return budget_; }
    cList<cAIEnvData>& env_data() { return env_data_; }
    cAISpeciesList& species_list() { return species_; }
    bool IsActive() const { return active_; }
    bool HasEnvData() const { return env_data_made_; }
    uint32_t GetStepCount() const { return steps_; }
    float GetLastTime() const { return last_time_; }
    uint32_t GetRandomWord(int index) const { return index == 0 ? random_[0] : random_[1]; }
    // The text the last step wrote to the level.
    const std::string& GetDiagnosticText() const { return diagnostic_; }

private:
    // The think step's steps, in order.
    void ThinkPower(cAIEnvData* data, rts_layout_c* level, rts_species_c* side);
    void ThinkRepair(rts_environment_c* environment, cAIEnvData* data, rts_layout_c* level, rts_species_c* side);
    void ThinkHarvesters(rts_environment_c* environment, cAIEnvData* data, rts_layout_c* level, rts_species_c* side);
    void ThinkReactionBuild(rts_environment_c* environment, cAIEnvData* data, rts_layout_c* level, rts_species_c* side);
    void ThinkExplosive(rts_environment_c* environment, cAIEnvData* data, rts_species_c* side);
    void ThinkNewGroups(rts_environment_c* environment, cAIEnvData* data, rts_layout_c* level, rts_species_c* side);
    void ThinkGroupActions(rts_environment_c* environment, cAIEnvData* data, rts_species_c* side);
    bool BoardCarrier(rts_environment_c* environment, cAIGroup* group, const CVector3& centre);
    rts_species_c* DrawEnemySide(rts_species_c* side);
    rts_object_c* DrawAttackTarget(rts_environment_c* environment, rts_species_c* side, const rts_species_c* enemy);
    void ThinkTactics(rts_environment_c* environment, rts_species_c* side);

    void Guard() const;
    void ContinueUnitNumbers();
    cAIParams& ParamsOf(const char* environment);
    cAIProtectionLists& ProtectionOf(const char* environment);
    void WriteDiagnosticText();
    void IndexMembers(rts_environment_c* environment);
    bool IsFreeIndexed(const rts_object_c* object) const;
    template <class Test> int32_t CountFree(rts_environment_c* environment, Test test);
    template <class Test> rts_object_c* FirstFree(rts_environment_c* environment, Test test);
    // The one list of the fields a savegame keeps, written (Opponent = const cAIOpponent) or read back by
    // the same calls (OpponentExact.cpp).
    template <class Opponent, class Io> static void exchange_exact(Opponent& ai, Io& io);

    cAIBudget* budget_ = nullptr;
    uint32_t random_[2] = {0, 0};
    cList<cAIEnvData> env_data_;
    cAISpeciesList species_;
    bool active_ = false;
    bool env_data_made_ = false;
    uint32_t counter_ = 0;
    uint32_t refused_ = 0;
    uint32_t counted_level_generation_ = 0; // the level's generation when the counter was last brought in line
    // The savegame read last held the counter itself (with the opponent's plans): it is not counted again.
    bool counter_read_ = false;
    rts_layout_c* level_;
    rts_species_c* side_;
    uint32_t steps_ = 0;
    float last_time_ = 0.0f;
    std::string diagnostic_;
    std::vector<CVector3> enemy_positions_; // the think step's enemies, gathered once a step, kept grown
    std::vector<rts_object_c*> enemies_;    // Enemies()' answer, kept grown
    const rts_environment_c* enemies_of_ = nullptr;
    bool in_step_ = false;
    // The group members of one environment by object, for the free counts (kept to reuse its storage).
    std::vector<cAIGroupMember> members_index_;
};

namespace computer_opponent {
// Registers the maker of cAIOpponent with the world (one call at start-up).
void register_maker();
// The two random words of a seed: two draws of a stream placed by the seed, each kept to 15 bits. The
// words do not depend on the C library, nor on anything drawn before.
void seed_words(uint32_t seed, uint32_t& s1, uint32_t& s2);
// The opponent of a side (fatal when the side has none of this kind).
cAIOpponent* of(const rts_species_c* side);
} // namespace computer_opponent
