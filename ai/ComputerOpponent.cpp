/*
 * Implements the computer opponent of one side. Fixed name lists sort units into defenders,
 * fighters, destroyers and kamikazes, and a per-side list keeps each side's status and priority. A
 * script must call CreateEnvData before any method that goes through Guard; it builds one
 * cAIEnvData per environment, one entry per side and the budget. Each active Update refreshes the
 * budget, maintains the groups, runs five task passes over every environment, then calls Think for
 * each one and writes a status line into the level. Unit names come from a counter that resumes
 * past the highest number in use when the level's generation changes.
 */
#include "ai/ComputerOpponent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <ctime>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "base/math/Random.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

// Reported by Guard when CreateEnvData has not run.
constexpr const char* kNoEnvData = "AI_CreateEnvData(); - nie zostalo wywolane (*na poczatku!*) ze skryptu!";
// Reported by Iam for a side name it does not recognise.
constexpr const char* kWhoAmI = "AISpecies cAI::Iam(void) -  nie wiem kim jestem ;-)";
// Reported by GetFirstUnassignedDefender when no free defender is found.
constexpr const char* kNoDefender = "rts_object_c* cAI::GetFirstUnassignedDefender(rts_environment_c *Env) - nie moze "
                                    "dojsc do takiej sytuacji.. ale jak widac doszlo ;-)";

// Case-insensitive equality that treats null as the empty string, so same(nullptr, "") is true and
// a null name never matches a non-empty type.
bool same(const char* a, const char* b) { return StrCmpNoCase(a != nullptr ? a : "", b != nullptr ? b : "") == 0; }

// Linear search through a fixed list using same; true on the first equal entry.
template <std::size_t N> bool in(const char* name, const char* const (&names)[N])
{
    for (const char* n : names)
        if (same(name, n))
            return true;
    return false;
}

// Membership goes by prototype name only; a name that is in no list makes every ai_is_ test false.
const char* const kDefenders[] = {"Tracer", "Turret", "Squeezer", "Vexe", "Drippin", "Buzzer"};
const char* const kLightFighters[] = {"S5", "S3", "Ceylon", "En", "Mitri"};
const char* const kHeavyFighters[] = {"Reven", "Coulus"};
const char* const kLightDestroyers[] = {"Abyss", "Dubbler", "Lab", "HQ", "Dailin"};
const char* const kHeavyDestroyers[] = {"Army Unit", "Sconer", "Zail", "Freactor"};
const char* const kKamikazes[] = {"Worm", "Gabel"};

// A type missing from kStrengths gets strength 0 in GetUnitStrength.
struct strength_t {
    const char* type;
    float strength;
};
// Compared in this order; the first match wins.
const strength_t kStrengths[] = {
    {"Inwig", 1.0f},    {"S5", 1.0f},      {"En", 1.0f},    {"Litt", 1.5f},    {"S3", 2.0f},         {"Turret", 2.0f},
    {"Buzzer", 2.0f},   {"Mitri", 2.5f},   {"Gabel", 3.0f}, {"Tracer", 3.0f},  {"Coulus", 3.0f},     {"Ceylon", 3.0f},
    {"Squeezer", 3.0f}, {"Dubbler", 4.0f}, {"Worm", 4.0f},  {"Drippin", 4.0f}, {"Freactor", 4.0f},   {"Lab", 4.0f},
    {"Reven", 4.5f},    {"Dailin", 5.0f},  {"Vexe", 5.0f},  {"Abyss", 6.5f},   {"Army Unit", 10.0f}, {"Sconer", 10.0f},
    {"HQ", 10.0f},      {"Zail", 10.0f},
};

// Walks the environment's list from head to tail; the next pointer is read after f returns, so f
// must not unlink the object it is given.
template <class F> void for_each_object(rts_environment_c* environment, F&& f)
{
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        f(o);
}

} // namespace

// ---- unit classes

const char* ai_type_name(const rts_object_c* object)
{
    // A null object, or one without a prototype, has the empty name, which matches no list or
    // type.
    return object != nullptr && object->prototype != nullptr ? object->prototype->name.c_str() : "";
}
bool ai_is_type(const rts_object_c* object, const char* type_name) { return same(ai_type_name(object), type_name); }
bool ai_is_defender(const rts_object_c* object) { return in(ai_type_name(object), kDefenders); }
bool ai_is_light_fighter(const rts_object_c* object) { return in(ai_type_name(object), kLightFighters); }
bool ai_is_heavy_fighter(const rts_object_c* object) { return in(ai_type_name(object), kHeavyFighters); }
bool ai_is_light_destroyer(const rts_object_c* object) { return in(ai_type_name(object), kLightDestroyers); }
bool ai_is_heavy_destroyer(const rts_object_c* object) { return in(ai_type_name(object), kHeavyDestroyers); }
bool ai_is_kamikaze(const rts_object_c* object) { return in(ai_type_name(object), kKamikazes); }

// The cargo fraction is converted to a whole number by static_cast; a build task stays running
// while this is not zero.
int32_t ai_count_queued(const rts_object_c* factory, const char* name)
{
    return static_cast<int32_t>(factory->get_cargo_fraction(name));
}

// ---- budget and side list

void cAIBudget::Refresh() { funds_ = static_cast<float>(side_->get_fund()); }

// Linear search by side pointer; returns null when the side has no entry.
cAISpeciesEntry* cAISpeciesList::Find(const rts_species_c* side)
{
    for (Node* n = GetHead(); n != nullptr; n = n->next)
        if (n->element->side == side)
            return n->element;
    return nullptr;
}

// The setters report a fatal error both on an empty list and on an unknown side.
void cAISpeciesList::SetSpeciesStatus(rts_species_c* side, int32_t status)
{
    if (IsEmpty()) {
        ErrorLog::Fatal("void cAISpeciesList::SetSpeciesStatus() = can`t set, coz list is empty");
        return;
    }
    cAISpeciesEntry* entry = Find(side);
    if (entry == nullptr) {
        ErrorLog::Fatal("void cAISpeciesList::SetSpeciesStatus() *Species not found!");
        return;
    }
    entry->status = status;
}

// Unlike the priority getter, a null or unknown side reads as status 0 without an error; only an
// empty list is fatal.
int32_t cAISpeciesList::GetSpeciesStatus(const rts_species_c* side)
{
    if (IsEmpty()) {
        ErrorLog::Fatal("cAISpeciesList::GetSpeciesStatus() = can`t get, coz list is empty");
        return 0;
    }
    const cAISpeciesEntry* entry = side != nullptr ? Find(side) : nullptr;
    return entry != nullptr ? entry->status : 0;
}

void cAISpeciesList::SetSpeciesPriority(rts_species_c* side, float priority)
{
    if (IsEmpty()) {
        ErrorLog::Fatal("void cAISpeciesList::SetSpeciesPriority(rts_species_c *Species, float NewPriority) = can`t "
                        "set, coz list is empty");
        return;
    }
    cAISpeciesEntry* entry = Find(side);
    if (entry == nullptr) {
        ErrorLog::Fatal("void cAISpeciesList::SetSpeciesPriority(rts_species_c *Species, float NewPriority) *Species "
                        "not found!");
        return;
    }
    entry->priority = priority;
}

float cAISpeciesList::GetSpeciesPriority(const rts_species_c* side)
{
    if (IsEmpty()) {
        ErrorLog::Fatal("cAISpeciesList::GetSpeciesPriority(rts_species_c *Species)= can`t get, coz list is empty");
        return 0.0f;
    }
    const cAISpeciesEntry* entry = Find(side);
    if (entry == nullptr) {
        ErrorLog::Fatal("cAISpeciesList::GetSpeciesPriority(rts_species_c *Species) *Species not found!");
        return 0.0f;
    }
    return entry->priority;
}

// ---- the opponent

cAIOpponent::cAIOpponent(rts_layout_c* level, rts_species_c* side) : level_(level), side_(side)
{
    // ContinueUnitNumbers compares against this generation, so a new opponent keeps its counter at
    // 0 until the level's generation changes.
    counted_level_generation_ = level != nullptr ? level->get_generation() : 0;
    // Both random words are seeded from the level seed for the side's name, so the same name and
    // seed give the same RandomFloat sequence.
    computer_opponent::seed_words(level_seed_for(side != nullptr ? side->get_name().c_str() : ""), random_[0], random_[1]);
}

// budget_ is null until CreateEnvData runs, and deleting null does nothing.
cAIOpponent::~cAIOpponent()
{
    env_data_.RemoveAllElements();
    species_.RemoveAllElements();
    delete budget_;
}

void cAIOpponent::Guard() const
{
    if (!env_data_made_)
        ErrorLog::Fatal(kNoEnvData);
}

void cAIOpponent::CreateEnvData()
{
    // A second call would double every entry; the data made by the first one stands.
    if (env_data_made_)
        return;
    // Without a level only the budget is made, yet the opponent still counts as set up.
    if (level_ != nullptr) {
        for (const auto& environment : level_->environments())
            env_data_.AddElement(new cAIEnvData(environment.get()));
        for (const auto& side : level_->species())
            species_.AddElement(new cAISpeciesEntry{0.0f, side.get(), 1});
    }
    budget_ = new cAIBudget(side_);
    env_data_made_ = true;
}

// Update does nothing until Init has run, and Init itself requires CreateEnvData first.
void cAIOpponent::Init()
{
    Guard();
    active_ = true;
}

void cAIOpponent::SetSpecies(const char* side_name, int32_t status)
{
    Guard();
    rts_species_c* side = level_->find_species(side_name);
    // Scripts never change the own side's status or priority; such a call is silently ignored.
    if (side == side_)
        return;
    species_.SetSpeciesStatus(side, status);
}

void cAIOpponent::SetSpeciesPriority(const char* side_name, float priority)
{
    Guard();
    rts_species_c* side = level_->find_species(side_name);
    if (side == side_)
        return;
    species_.SetSpeciesPriority(side, priority);
}

// ---- parameters

cAIParams& cAIOpponent::ParamsOf(const char* environment)
{
    // ParamsOf resolves the environment object and then its data, while ProtectionOf compares
    // names directly; both report an unknown name as fatal.
    Guard();
    rts_environment_c* e = level_->find_environment(environment);
    cAIEnvData* data = GetEnvData(e);
    if (data == nullptr)
        ErrorLog::Fatal("RTS", environment, "Could not find environment!");
    return data->params();
}

cAIProtectionLists& cAIOpponent::ProtectionOf(const char* environment)
{
    Guard();
    cAIEnvData* data = FindEnvData(environment);
    if (data == nullptr)
        ErrorLog::Fatal("RTS", environment, "Could not find environment!");
    return data->protection();
}

void cAIOpponent::SetBuildMask(const char* e, const int32_t v[kAITypeCount])
{
    ParamsOf(e).Set(cAIParams::kBuildMask, v, kAITypeCount);
}
void cAIOpponent::SetBuildLimitMask(const char* e, const int32_t v[kAITypeCount])
{
    ParamsOf(e).Set(cAIParams::kBuildLimitMask, v, kAITypeCount);
}
void cAIOpponent::SetRepairMask(const char* e, const int32_t v[kAITypeCount])
{
    ParamsOf(e).Set(cAIParams::kRepairMask, v, kAITypeCount);
}
void cAIOpponent::SetSellMask(const char* e, const int32_t v[kAITypeCount])
{
    ParamsOf(e).Set(cAIParams::kSellMask, v, kAITypeCount);
}
void cAIOpponent::SetSettings(const char* e, const int32_t v[cAIParams::kSettingsCount])
{
    ParamsOf(e).Set(cAIParams::kSettings, v, cAIParams::kSettingsCount);
}
void cAIOpponent::SetHVSettings(const char* e, const int32_t v[cAIParams::kHVSettingsCount])
{
    ParamsOf(e).Set(cAIParams::kHVSettings, v, cAIParams::kHVSettingsCount);
}
void cAIOpponent::SetBuildSettings(const char* e, const int32_t v[cAIParams::kBuildSettingsCount])
{
    ParamsOf(e).Set(cAIParams::kBuildSettings, v, cAIParams::kBuildSettingsCount);
}
// The six reaction blocks lie back to back, six values each, in the order defenders, light
// fighters, heavy fighters, light destroyers, heavy destroyers, kamikaze; heavy fighters fill
// kReactionSettings+12 to +17.
void cAIOpponent::SetDefendersReactionBuildSettings(const char* e, const int32_t v[6])
{
    ParamsOf(e).Set(cAIParams::kReactionSettings + 0 * 6, v, 6);
}
void cAIOpponent::SetLightFightersReactionBuildSettings(const char* e, const int32_t v[6])
{
    ParamsOf(e).Set(cAIParams::kReactionSettings + 1 * 6, v, 6);
}
void cAIOpponent::SetHeavyFightersReactionBuildSettings(const char* e, const int32_t v[6])
{
    ParamsOf(e).Set(cAIParams::kReactionSettings + 2 * 6, v, 6);
}
void cAIOpponent::SetLightDestroyersReactionBuildSettings(const char* e, const int32_t v[6])
{
    ParamsOf(e).Set(cAIParams::kReactionSettings + 3 * 6, v, 6);
}
void cAIOpponent::SetHeavyDestroyersReactionBuildSettings(const char* e, const int32_t v[6])
{
    ParamsOf(e).Set(cAIParams::kReactionSettings + 4 * 6, v, 6);
}
void cAIOpponent::SetKamikazeReactionBuildSettings(const char* e, const int32_t v[6])
{
    ParamsOf(e).Set(cAIParams::kReactionSettings + 5 * 6, v, 6);
}
// Each call appends one name, so repeating a call adds a duplicate rather than replacing it.
void cAIOpponent::SetObjectsToDefendByName(const char* e, const char* name)
{
    ProtectionOf(e).defend_by_name.AddElement(new CCountedString(name));
}
void cAIOpponent::SetObjectsToDefendByType(const char* e, const char* name)
{
    ProtectionOf(e).defend_by_type.AddElement(new CCountedString(name));
}
void cAIOpponent::SetLeaveAloneStatusByName(const char* e, const char* name)
{
    ProtectionOf(e).leave_alone_by_name.AddElement(new CCountedString(name));
}
void cAIOpponent::SetLeaveAloneStatusByType(const char* e, const char* name)
{
    ProtectionOf(e).leave_alone_by_type.AddElement(new CCountedString(name));
}
void cAIOpponent::SetLeaveAloneStatusByClass(const char* e, const char* name)
{
    ProtectionOf(e).leave_alone_by_class.AddElement(new CCountedString(name));
}

// ---- the step

void cAIOpponent::Update(float time)
{
    // steps_ and last_time_ advance even while inactive, so the first active step measures its
    // elapsed time from the previous call, not from Init.
    ++steps_;
    const float previous = last_time_;
    last_time_ = time;
    if (!active_)
        return;
    Guard();
    budget_->Refresh();
    in_step_ = true;
    // Clearing the cache at both ends of the step means Enemies never hands one step's list to
    // another.
    enemies_of_ = nullptr;
    for (cList<cAIEnvData>::Node* n = env_data_.GetHead(); n != nullptr; n = n->next)
        n->element->MaintainGroups();
    // Each pass visits every environment before the next pass starts.
    for (int pass = 0; pass < 5; ++pass)
        for (cList<cAIEnvData>::Node* n = env_data_.GetHead(); n != nullptr; n = n->next)
            n->element->tasks().RunPass();
    for (cList<cAIEnvData>::Node* n = env_data_.GetHead(); n != nullptr; n = n->next)
        Think(n->element->GetEnvironment(), level_, side_, time - previous);
    in_step_ = false;
    enemies_of_ = nullptr;
    WriteDiagnosticText();
}

const std::vector<rts_object_c*>& cAIOpponent::Enemies(const rts_environment_c* environment)
{
    // Within a step the list is built once per environment. Asking for a different environment
    // rebuilds it, which also changes what an earlier returned reference shows. An object is kept
    // when status.Of of its side is 2.
    if (in_step_ && enemies_of_ == environment)
        return enemies_;
    enemies_.clear();
    cAISideStatusWalk status(species_);
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (status.Of(o->side) == 2)
            enemies_.push_back(o);
    enemies_of_ = in_step_ ? environment : nullptr;
    return enemies_;
}

void cAIOpponent::WriteDiagnosticText()
{
    // Writes two lines: the active environment's name, then the side name, its funds truncated to
    // a whole number and its power balance in %g form. The result replaces the level's status text
    // on every step.
    const rts_environment_c* active = level_->get_active_environment();
    char number[64];
    diagnostic_ = "Acitve EnvName = ";
    diagnostic_ += active != nullptr ? active->get_name().c_str() : "";
    diagnostic_ += "\n";
    diagnostic_ += side_->get_name().c_str();
    diagnostic_ += " | $ = ";
    std::snprintf(number, sizeof number, "%d", static_cast<int32_t>(side_->get_fund()));
    diagnostic_ += number;
    diagnostic_ += " | PB = ";
    std::snprintf(number, sizeof number, "%g", static_cast<double>(side_->get_power_balance()));
    diagnostic_ += number;
    diagnostic_ += "\n";
    level_->status_text() = CStr(diagnostic_.c_str());
}

// ---- who it is

AISpecies cAIOpponent::Iam() const
{
    const char* name = side_->get_name().c_str();
    // Campaign names map directly, and multiplayer names are tried as MP_VAV1 to MP_VAV8 and
    // MP_Stone1 to MP_Stone8. MP_VAV9 or any other name ends in the fatal report and VAV.
    if (same(name, "VAV2"))
        return AI_SPECIES_VAV;
    if (same(name, "Stone") || same(name, "Stone2"))
        return AI_SPECIES_STONE;
    if (same(name, "Davozad"))
        return AI_SPECIES_DAVOZAD;
    char candidate[32];
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(candidate, sizeof candidate, "MP_VAV%d", i);
        if (same(name, candidate))
            return AI_SPECIES_VAV;
        std::snprintf(candidate, sizeof candidate, "MP_Stone%d", i);
        if (same(name, candidate))
            return AI_SPECIES_STONE;
    }
    ErrorLog::Fatal(kWhoAmI);
    return AI_SPECIES_VAV;
}

namespace {

// The number of a unit name "<prefix><decimal digits>" that fits the counter, else nothing.
std::optional<uint32_t> unit_number(const char* name, const std::string& prefix)
{
    // With the prefix "UnitStone", "UnitStone17" gives 17, while "UnitStone", "UnitStone17b" and
    // "UnitVAV217" give nothing; the prefix comparison is case-sensitive, unlike same.
    if (name == nullptr || std::strncmp(name, prefix.c_str(), prefix.size()) != 0)
        return std::nullopt;
    const char* digits = name + prefix.size();
    if (*digits == '\0')
        return std::nullopt;
    uint64_t n = 0;
    for (const char* c = digits; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(*c - '0');
        // Numbers from UINT32_MAX upward are rejected, so *n + 1 in the caller cannot wrap to 0.
        if (n >= UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<uint32_t>(n);
}

} // namespace

void cAIOpponent::ContinueUnitNumbers()
{
    // After a savegame is read into the level (its generation goes up) the counter continues after the
    // highest number in use, so no new unit takes a standing unit's name; a savegame that held the
    // counter (with the opponent's plans) gave it back as it was, which goes on as the saved game's did.
    if (level_ == nullptr || level_->get_generation() == counted_level_generation_)
        return;
    counted_level_generation_ = level_->get_generation();
    // counter_read_ skips exactly one rescan and is then cleared, so the next generation change
    // scans again.
    if (counter_read_) {
        counter_read_ = false;
        return;
    }
    // Own objects, their cargo and the names in their build queues are all checked. With
    // UnitStone3 and UnitStone8 in use the counter becomes 9; with none it becomes 0.
    const std::string prefix = std::string("Unit") + side_->get_name().c_str();
    uint32_t next = 0;
    auto note = [&](const char* name) {
        if (const std::optional<uint32_t> n = unit_number(name, prefix))
            next = std::max(next, *n + 1);
    };
    for (const auto& environment : level_->environments())
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            if (o->get_species() != side_)
                continue;
            note(o->get_name().c_str());
            for (const rts_object_c* cargo : o->get_cargo())
                note(cargo->get_name().c_str());
            for (const CStr& queued : o->get_queue_names())
                note(queued.c_str());
        }
    counter_ = next;
}

CCountedString cAIOpponent::NextUnitName()
{
    ContinueUnitNumbers();
    // For side VAV2 and counter 5 this gives UnitVAV25, the form unit_number parses back.
    return CCountedString("Unit") + side_->get_name() + counter_;
}

CCountedString cAIOpponent::MakeUnitName()
{
    CCountedString name = NextUnitName();
    ++counter_;
    return name;
}

float cAIOpponent::RandomFloat(float lo, float hi)
{
    // Both words advance together, and the low 16 bits of their product give r from 0 to 65535, so
    // the result lies in [lo, hi). For lo 0 and hi 1, r of 32768 gives 0.5.
    random_[0] = random_[0] * 134775813u + 22695477u;
    random_[1] = random_[1] * 22695477u + 134775813u;
    const uint32_t r = (random_[0] * random_[1]) & 0xFFFFu;
    return static_cast<float>(static_cast<double>(lo) +
                              static_cast<double>(r) * (static_cast<double>(hi) - static_cast<double>(lo)) / 65536.0);
}

// ---- what it knows of an environment

float cAIOpponent::GetUnitStrength(const rts_object_c* object)
{
    // Only military objects whose prototype name appears in kStrengths have a strength; anything
    // else gives 0.
    if (object == nullptr || !object->has_class(OBJECT_MILITARY))
        return 0.0f;
    const char* type = ai_type_name(object);
    if (*type == '\0')
        return 0.0f;
    for (const strength_t& s : kStrengths)
        if (same(type, s.type))
            return s.strength;
    return 0.0f;
}

// An own object is free when no group of this environment holds it and it has no behaviour or one
// that is not ready; objects of other sides are never free.
bool cAIOpponent::IsFree(rts_environment_c* environment, const rts_object_c* object)
{
    if (object->side != side_)
        return false;
    cAIEnvData* data = GetEnvData(environment);
    if (data != nullptr && cAIGroup::IsMember(data->groups(), object))
        return false;
    const rts_behaviour_c* behaviour = object->get_behaviour();
    return behaviour == nullptr || !behaviour->is_ready();
}

void cAIOpponent::IndexMembers(rts_environment_c* environment)
{
    // The index is rebuilt on each call and sorted by object address so IsFreeIndexed can
    // binary-search it.
    members_index_.clear();
    cAIEnvData* data = GetEnvData(environment);
    if (data == nullptr)
        return;
    for (cList<cAIGroup>::Node* n = data->groups().GetHead(); n != nullptr; n = n->next)
        for (const cAIGroupMember& m : n->element->members())
            members_index_.push_back(m);
    std::sort(members_index_.begin(), members_index_.end(),
              [](const cAIGroupMember& a, const cAIGroupMember& b) { return a.object < b.object; });
}

bool cAIOpponent::IsFreeIndexed(const rts_object_c* object) const
{
    if (object->side != side_)
        return false;
    auto at = std::lower_bound(members_index_.begin(), members_index_.end(), object,
                               [](const cAIGroupMember& m, const rts_object_c* o) { return m.object < o; });
    // Several entries may share an address. Only an entry whose stored id equals the object's
    // current id marks the object as taken.
    for (; at != members_index_.end() && at->object == object; ++at)
        if (at->id == object->get_id())
            return false;
    const rts_behaviour_c* behaviour = object->get_behaviour();
    return behaviour == nullptr || !behaviour->is_ready();
}

// The groups do not change during one count or search: their members are looked up in an index.
template <class Test> int32_t cAIOpponent::CountFree(rts_environment_c* environment, Test test)
{
    IndexMembers(environment);
    int32_t n = 0;
    for_each_object(environment, [&](rts_object_c* o) {
        if (test(o) && IsFreeIndexed(o))
            ++n;
    });
    return n;
}

template <class Test> rts_object_c* cAIOpponent::FirstFree(rts_environment_c* environment, Test test)
{
    IndexMembers(environment);
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (test(o) && IsFreeIndexed(o))
            return o;
    return nullptr;
}

namespace {
bool is_tyonfus(const rts_object_c* o) { return ai_is_type(o, "Tyonfus"); }
} // namespace

int32_t cAIOpponent::CountFreeDefender(rts_environment_c* e) { return CountFree(e, ai_is_defender); }
int32_t cAIOpponent::CountFreeLightFighter(rts_environment_c* e) { return CountFree(e, ai_is_light_fighter); }
int32_t cAIOpponent::CountFreeHeavyFighter(rts_environment_c* e) { return CountFree(e, ai_is_heavy_fighter); }
int32_t cAIOpponent::CountFreeLightDestroyer(rts_environment_c* e) { return CountFree(e, ai_is_light_destroyer); }
int32_t cAIOpponent::CountFreeHeavyDestroyer(rts_environment_c* e) { return CountFree(e, ai_is_heavy_destroyer); }
int32_t cAIOpponent::CountFreeKamikaze(rts_environment_c* e) { return CountFree(e, ai_is_kamikaze); }
int32_t cAIOpponent::CountFreeTyonfus(rts_environment_c* e) { return CountFree(e, is_tyonfus); }

rts_object_c* cAIOpponent::GetFirstUnassignedDefender(rts_environment_c* e)
{
    // The null result is still returned after the fatal report.
    rts_object_c* o = FirstFree(e, ai_is_defender);
    if (o == nullptr)
        ErrorLog::Fatal(kNoDefender);
    return o;
}
rts_object_c* cAIOpponent::GetFirstFreeLightFighter(rts_environment_c* e) { return FirstFree(e, ai_is_light_fighter); }
rts_object_c* cAIOpponent::GetFirstFreeHeavyFighter(rts_environment_c* e) { return FirstFree(e, ai_is_heavy_fighter); }
rts_object_c* cAIOpponent::GetFirstFreeLightDestroyer(rts_environment_c* e)
{
    return FirstFree(e, ai_is_light_destroyer);
}
rts_object_c* cAIOpponent::GetFirstFreeHeavyDestroyer(rts_environment_c* e)
{
    return FirstFree(e, ai_is_heavy_destroyer);
}
rts_object_c* cAIOpponent::GetFirstFreeKamikaze(rts_environment_c* e) { return FirstFree(e, ai_is_kamikaze); }
rts_object_c* cAIOpponent::GetFirstFreeTyonfus(rts_environment_c* e) { return FirstFree(e, is_tyonfus); }

int32_t cAIOpponent::CountObjectsOfType(const char* type_name, rts_environment_c* environment)
{
    int32_t n = 0;
    for_each_object(environment, [&](rts_object_c* o) {
        if (o->side == side_ && ai_is_type(o, type_name))
            ++n;
    });
    return n;
}

int32_t cAIOpponent::CountObjectsOfClass(const char* class_name, rts_environment_c* environment)
{
    int32_t n = 0;
    for_each_object(environment, [&](rts_object_c* o) {
        if (o->side == side_ && same(o->get_class_name(), class_name))
            ++n;
    });
    return n;
}

// Picks the side's non-military object with the highest priority. On equal priorities the first in
// list order stays, since only a strictly greater priority replaces it.
rts_object_c* cAIOpponent::GetHomeObject(rts_environment_c* environment, rts_species_c* side)
{
    rts_object_c* best = nullptr;
    for_each_object(environment, [&](rts_object_c* o) {
        if (o->side == side && !o->has_class(OBJECT_MILITARY) &&
            (best == nullptr || o->get_priority() > best->get_priority()))
            best = o;
    });
    return best;
}

CVector3 cAIOpponent::GetHomePoint(rts_environment_c* environment, rts_species_c* side)
{
    const rts_object_c* best = GetHomeObject(environment, side);
    // With no such object the origin is returned.
    return best != nullptr ? best->get_position() : CVector3(0.0f, 0.0f, 0.0f);
}

// Looks at objects of every side, not only the own side.
bool cAIOpponent::HasResourceDeposit(rts_environment_c* environment)
{
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (o->resource_kind != RESOURCE_NONE)
            return true;
    return false;
}

float cAIOpponent::GetStrengthBalance(rts_environment_c* environment, rts_species_c* side)
{
    float own = 0.0f;
    float others = 0.0f;
    // Own S3 and Turret (2 + 2) against another side's Vexe (5) give -1. Non-military objects add
    // nothing, and every other side counts against the given one.
    for_each_object(environment, [&](rts_object_c* o) {
        if (!o->has_class(OBJECT_MILITARY))
            return;
        (o->side == side ? own : others) += GetUnitStrength(o);
    });
    return own - others;
}

cAIEnvData* cAIOpponent::GetEnvData(const rts_environment_c* environment)
{
    // Walked by node, not by the cursor: the step's task passes walk this list meanwhile.
    for (cList<cAIEnvData>::Node* n = env_data_.GetHead(); n != nullptr; n = n->next)
        if (n->element->GetEnvironment() == environment)
            return n->element;
    return nullptr;
}

cAIEnvData* cAIOpponent::FindEnvData(const char* environment_name)
{
    for (cList<cAIEnvData>::Node* n = env_data_.GetHead(); n != nullptr; n = n->next)
        if (same(n->element->GetEnvironment()->get_name().c_str(), environment_name))
            return n->element;
    return nullptr;
}

namespace computer_opponent {

namespace {
cAI* make(rts_layout_c* level, rts_species_c* side) { return new cAIOpponent(level, side); }
} // namespace

// Hands make to world_hooks as the AI maker.
void register_maker() { world_hooks::register_ai_maker(&make); }

// Each word keeps 15 bits, 0 to 32767, from one draw of a stream seeded with seed, so equal seeds
// give equal words.
void seed_words(uint32_t seed, uint32_t& s1, uint32_t& s2)
{
    CRandomStream stream;
    stream.Seed(seed);
    s1 = static_cast<uint32_t>(stream.Next01() * 32768.0) & 0x7FFFu;
    s2 = static_cast<uint32_t>(stream.Next01() * 32768.0) & 0x7FFFu;
}

// Returns null when the side has no AI or its AI is not a cAIOpponent.
cAIOpponent* of(const rts_species_c* side)
{
    // Every task and choice of the opponent belongs to a side whose opponent made it.
    return side != nullptr ? dynamic_cast<cAIOpponent*>(side->get_ai()) : nullptr;
}

} // namespace computer_opponent
