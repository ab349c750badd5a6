/*
 * Reads a side's SPECIES commands, holds its economy, and steps it each tick. Script loading sends
 * every parsed command to execute, which fills the side's constants, shapes, characters and
 * classes. update runs compute_power, advance_research and step_ai in that order, so research and
 * the opponent see this tick's power factor. The research queue and research_spent_ are parallel
 * vectors: entry i of one always belongs to entry i of the other, and each removal erases both at
 * the same index. The lookups report a missing name as fatal, and removals are refused while the
 * item is still in use.
 */
#include "world/objects/Species.h"

#include <algorithm>

#include "base/errors/ErrorLog.h"
#include "base/math/Random.h"
#include "base/strings/StrUtil.h"
#include "engine/objects/GeomObject.h"
#include "script/loader/ScriptLoader.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameHooks.h"
#include "world/hooks/NetCommandFront.h"
#include "world/level/CommandFile.h"
#include "world/level/Layout.h"
#include "world/objects/NamedList.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/ObjectId.h"

namespace {

bool is_species_command(const char* command, const char* name) { return StrCmpNoCase(command, name) == 0; }

// The random draw of the shield and force factors: uniform in [0, p), truncated; true when it is 1.
bool random_hit(float attacker_radius, float probability)
{
    // Example: radius 4 and probability 2 give p = 2, so the draw lies in [0, 2) and hits when it
    // truncates to 1, about half the time. Any ratio below 1 is raised to 1.
    const float p = std::max(attacker_radius / probability, 1.0f);
    return static_cast<int>(RandomRange(0.0f, p)) == 1;
}

} // namespace

rts_species_c::rts_species_c(const char* side_name, rts_layout_c* level, renderer_c* resources, CAudioDevice* audio,
                             CNetCommandFront* hook)
    : name(side_name), id(rts_next_object_id()), level_(level), resources_(resources), audio_(audio), hook_(hook),
      ai_(world_hooks::make_ai(level, this))
{}

rts_species_c::~rts_species_c()
{
    // The opponent is released first, while the shapes, characters and classes it was made
    // alongside still exist.
    ai_.reset();
    delete pointer_;
    delete cursor_;
    delete selection_;
    delete highlight_;
    research_queue_.clear();
    research_options_.clear();
    invention_classes_.clear();
    object_classes_.clear();
    characters_.clear();
}

// ---- files

bool rts_species_c::load_script(const char* file_name)
{
    // Each command of the block goes to execute. The result is true whatever the commands return.
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
    return true;
}

void rts_species_c::load_block(const char* file_name)
{
    rts_load_block(file_name, [this](const CScriptParameters& command) { return execute(command); });
}

bool rts_species_c::execute_command(const char* line)
{
    CScriptParameters command;
    // A null line or a line that does not parse gives false without reaching execute. Otherwise
    // the result is execute's.
    if (line == nullptr || command.ParseCommand(line) == nullptr)
        return false;
    return execute(command);
}

geom_object_c* rts_species_c::replace_shape(geom_object_c* old, const char* file_name)
{
    // The old shape is deleted before the load, and the caller's field takes whatever the load
    // returns.
    delete old;
    return geom_object_c::load_with_flags(file_name, resources_, 0);
}

bool rts_species_c::execute(const CScriptParameters& p)
{
    const char* c = p.GetCommandName();
    struct number_t {
        const char* keyword;
        float* field;
    };
    // Maps each numeric keyword to its field. These are tried only after every named command, and
    // a match stores parameter 1 as a float.
    const number_t numbers[] = {
        {"DistanceAttackWeight", &distance_attack_weight},
        {"PriorityAttackWeight", &priority_attack_weight},
        {"MassDensity", &mass_density},
        {"HydrogeniumQuality", &hydrogenium_quality},
        {"FerrumQuality", &ferrum_quality},
        {"UraniumQuality", &uranium_quality},
        {"PlumbumQuality", &plumbum_quality},
        {"HarvestEfficiency", &harvest_efficiency},
        {"ProductionEfficiency", &production_efficiency},
        {"ResearchEfficiency", &research_efficiency},
        {"RepairEfficiency", &repair_efficiency},
        {"ShockWaveRange", &shock_wave_range},
        {"SensorRange", &sensor_range},
        {"MissileShieldFactor", &missile_shield_factor},
        {"LaserShieldFactor", &laser_shield_factor},
        {"RandomShieldFactor", &random_shield_factor},
        {"RandomShieldProbability", &random_shield_probability},
        {"StaticForceFactor", &static_force_factor},
        {"KineticForceFactor", &kinetic_force_factor},
        {"RandomForceFactor", &random_force_factor},
        {"RandomForceProbability", &random_force_probability},
        {"RefundRatio", &refund_ratio},
        {"RetailRatio", &retail_ratio},
        {"RepairRatio", &repair_ratio},
        {"PowerSavingEfficiency", &power_saving_efficiency},
    };
    // Names match without regard to case. SPECIES is accepted and does nothing, so a file's top
    // keyword does not count as unknown.
    if (is_species_command(c, "SPECIES")) {
        // the top keyword
    } else if (is_species_command(c, "Color")) {
        color = p.GetParameterVector(1);
    } else if (is_species_command(c, "Pointer")) {
        pointer_ = replace_shape(pointer_, p.GetParameter(1));
    } else if (is_species_command(c, "Cursor")) {
        cursor_ = replace_shape(cursor_, p.GetParameter(1));
    } else if (is_species_command(c, "Selection")) {
        selection_ = replace_shape(selection_, p.GetParameter(1));
    } else if (is_species_command(c, "Highlight")) {
        highlight_ = replace_shape(highlight_, p.GetParameter(1));
    } else if (is_species_command(c, "AddCharacter")) {
        auto character = std::make_unique<rts_character_c>(p.GetParameter(1), level_, this, resources_, audio_);
        character->load_block(p.GetParameter(2));
        characters_.push_back(std::move(character));
    } else if (is_species_command(c, "RemoveCharacter")) {
        // A character stays while the level still has an announcement of it queued, for any of its
        // speeches or with no speech.
        rts_character_c* character = find_character(p.GetParameter(1));
        bool queued = false;
        for (uint32_t i = 0; i < character->speeches().get_count(); ++i)
            queued = queued || (level_ != nullptr && level_->is_announced(character, character->speeches().get(i)));
        if (queued || (level_ != nullptr && level_->is_announced(character, nullptr)))
            ErrorLog::Warning("RTS", character->get_name().c_str(), "Character still in use, not removed!");
        else
            rts_erase_owned(characters_, character);
    } else if (is_species_command(c, "AddObjectClass")) {
        auto object_class =
            std::make_unique<rts_object_class_c>(p.GetParameter(1), level_, this, resources_, audio_, hook_);
        object_class->load_block(p.GetParameter(2));
        object_classes_.push_back(std::move(object_class));
    } else if (is_species_command(c, "RemoveObjectClass")) {
        rts_object_class_c* object_class = find_object_class(p.GetParameter(1));
        if (object_class->is_referenced())
            ErrorLog::Warning("RTS", object_class->get_name().c_str(), "Object class still in use, not removed!");
        else
            rts_erase_owned(object_classes_, object_class);
    } else if (is_species_command(c, "AddInventionClass")) {
        auto invention_class =
            std::make_unique<rts_invention_class_c>(p.GetParameter(1), level_, this, resources_, hook_);
        invention_class->load_block(p.GetParameter(2));
        invention_classes_.push_back(std::move(invention_class));
    } else if (is_species_command(c, "RemoveInventionClass")) {
        rts_invention_class_c* invention_class = find_invention_class(p.GetParameter(1));
        // A class counts as used while it is a research option or while any queued invention
        // belongs to it.
        bool used =
            std::find(research_options_.begin(), research_options_.end(), invention_class) != research_options_.end();
        for (rts_invention_c* queued : research_queue_)
            used = used || queued->get_invention_class() == invention_class;
        if (used)
            ErrorLog::Warning("RTS", invention_class->get_name().c_str(), "Invention class still in use, not removed!");
        else
            rts_erase_owned(invention_classes_, invention_class);
    } else {
        for (const number_t& n : numbers)
            if (is_species_command(c, n.keyword)) {
                *n.field = static_cast<float>(p.GetParameterFloat(1));
                return true;
            }
        // Unknown command.
        return false;
    }
    return true;
}

// ---- the tick

void rts_species_c::update(float time, float dt)
{
    // Power comes first because get_power_factor scales the research efficiency used just below.
    compute_power();
    advance_research(dt);
    step_ai(time);
}

void rts_species_c::compute_power()
{
    power_supply_ = 0.0f;
    power_consumption_ = 0.0f;
    if (level_ == nullptr)
        return;
    // Example: an object half complete with power -40 adds 20 to consumption, and one fully
    // complete with power 50 adds 50 to supply. Objects of other sides are skipped.
    for (const auto& environment : level_->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            if (o->side != this)
                continue;
            const float contribution = o->get_completion() * o->power;
            power_supply_ += std::max(0.0f, contribution);
            power_consumption_ += std::max(0.0f, -contribution);
        }
}

float rts_species_c::get_power_factor() const
{
    // Example: supply 30, consumption 80 and saving 0.25 give an effective consumption of 60, so
    // the factor is 0.5. A saving of 1 or more makes the effective consumption 0, and the factor
    // is then 1.
    const float effective = power_consumption_ * (1.0f - std::min(power_saving_efficiency, 1.0f));
    if (effective > 0.0f && power_supply_ < effective)
        return power_supply_ / effective;
    return 1.0f;
}

void rts_species_c::advance_research(float dt)
{
    if (research_queue_.empty())
        return;
    // Only the front entry advances. The entries behind it wait.
    rts_invention_c* invention = research_queue_.front();
    const double cost = invention->cost;
    double& spent = research_spent_.front();
    if (spent < cost) {
        // The step is capped by what is still owed. Example: cost 100, spent 95, efficiency 10 and
        // dt 1 give an amount of 5.
        const double amount = std::min(cost - spent, static_cast<double>(get_research_efficiency()) * dt);
        // Payment is all or nothing. With a fund of 3 against the 5 above, nothing is spent this
        // tick.
        if (fund_ >= amount) {
            set_fund(fund_ - amount);
            spent += amount;
        }
    }
    // An invention with cost 0 passes here on its first tick without any charge.
    if (spent >= cost) {
        invention->apply();
        remove_research_entry(0);
    }
}

void rts_species_c::step_ai(float time)
{
    // The clock starts one step before 0 so that the first step falls at time 0. It starts once: a clock
    // back at 0 after that first step must not start over, or the step at 0 would run twice.
    if (!ai_started_) {
        ai_started_ = true;
        if (ai_clock_ == 0.0)
            ai_clock_ = -kAIStep;
    }
    // A large jump in time runs several steps in one call. Example: a first call at 0.9 runs the
    // steps at 0, 1/3 and 2/3.
    while (ai_clock_ + kAIStep <= time) {
        ai_clock_ += kAIStep;
        // A skipped step still moves ai_clock_ but not ai_time_. The opponent's own time therefore
        // counts only steps outside cut scenes.
        if (level_ != nullptr && level_->get_active_cut_scene() != nullptr)
            continue;
        // In a network game the opponent thinks on the host alone: its orders are issued there and travel
        // to every machine as game commands, so every machine runs each of them once.
        if (ai_ && (hook_ == nullptr || hook_->RunsGameLogic()))
            ai_->Update(static_cast<float>(ai_time_));
        ai_time_ += kAIStep;
    }
}

// ---- fund

void rts_species_c::set_fund(double value) { fund_ = std::clamp(value, 0.0, kFundMaximum); }

// ---- research

void rts_species_c::start_research(rts_invention_c* invention, bool issued_locally)
{
    if (invention == nullptr)
        return;
    rts_invention_class_c* invention_class = invention->get_invention_class();
    // The request is dropped when the class is already researched, when the invention is already
    // queued, or when its class is not among this side's options.
    if (invention_class->is_researched() || count_research_of(invention) > 0 ||
        std::find(research_options_.begin(), research_options_.end(), invention_class) == research_options_.end())
        return;
    // hook_carry_out gets two actions: the local change, and the network event for the hook. Which
    // of them runs is decided there from hook_ and issued_locally.
    hook_carry_out(
        hook_, issued_locally,
        [&] {
            // The invention and its zero spent amount are pushed together, which keeps the two
            // vectors aligned.
            research_queue_.push_back(invention);
            research_spent_.push_back(0.0);
        },
        [&](CNetCommandFront& hook) { hook.event__Research(this, invention); });
}

void rts_species_c::terminate_research(rts_invention_c* invention, bool issued_locally)
{
    // The search runs from the back, and only the first match found there is ended.
    for (std::size_t i = research_queue_.size(); i-- > 0;) {
        if (research_queue_[i] != invention)
            continue;
        hook_carry_out(
            hook_, issued_locally,
            [&] {
                // The whole spent amount goes back to the fund, clamped by set_fund.
                set_fund(fund_ + research_spent_[i]);
                remove_research_entry(i);
            },
            [&](CNetCommandFront& hook) { hook.event__terminateResearch(this, invention); });
        return;
    }
}

void rts_species_c::remove_research_entry(std::size_t i)
{
    research_queue_.erase(research_queue_.begin() + static_cast<std::ptrdiff_t>(i));
    research_spent_.erase(research_spent_.begin() + static_cast<std::ptrdiff_t>(i));
}

uint32_t rts_species_c::count_research_of(const rts_invention_c* invention) const
{
    // start_research refuses an invention that is already queued, so this is 0 or 1 for queues
    // built by it.
    return static_cast<uint32_t>(std::count(research_queue_.begin(), research_queue_.end(), invention));
}

float rts_species_c::get_research_progress(const rts_invention_c* invention) const
{
    for (std::size_t i = 0; i < research_queue_.size(); ++i)
        if (research_queue_[i] == invention)
            return invention->cost > 0.0f ? static_cast<float>(research_spent_[i] / invention->cost) : 0.0f;
    return 0.0f;
}

float rts_species_c::get_research_progress() const
{
    // Usually this is the front entry, the only one advance_research pays into.
    for (std::size_t i = 0; i < research_queue_.size(); ++i)
        if (research_spent_[i] > 0.0)
            return get_research_progress(research_queue_[i]);
    return 0.0f;
}

void rts_species_c::collect_research_options(const std::vector<rts_invention_class_c*>& classes)
{
    // The list is replaced, not extended. Null entries and other sides' classes are skipped.
    research_options_.clear();
    for (rts_invention_class_c* c : classes)
        if (c != nullptr && c->get_species() == this)
            research_options_.push_back(c);
}

// ---- allies

void rts_species_c::collect_allies(const std::vector<rts_species_c*>& sides)
{
    allies_.clear();
    // Every other side in the list becomes an ally. Teams are not consulted here.
    for (rts_species_c* s : sides)
        if (s != nullptr && s != this)
            allies_.push_back(s);
}

bool rts_species_c::is_ally(const rts_species_c* other) const
{
    // A side is always its own ally.
    return other == this || std::find(allies_.begin(), allies_.end(), other) != allies_.end();
}

// A null side is neither ally nor enemy.
bool rts_species_c::is_enemy(const rts_species_c* other) const { return other != nullptr && !is_ally(other); }

// ---- lookups

rts_character_c* rts_species_c::find_character(const char* character_name) const
{
    return rts_find_named_or_fatal(characters_, character_name, "Could not find character!");
}

rts_object_class_c* rts_species_c::find_object_class(const char* class_name) const
{
    return rts_find_named_or_fatal(object_classes_, class_name, "Could not find object class!");
}

rts_invention_class_c* rts_species_c::find_invention_class(const char* class_name) const
{
    return rts_find_named_or_fatal(invention_classes_, class_name, "Could not find invention class!");
}

rts_invention_c* rts_species_c::find_invention(const char* invention_name) const
{
    // Compares each invention's name key without regard to case, in class order and then in
    // invention order.
    for (const auto& c : invention_classes_)
        for (const auto& i : c->inventions())
            if (StrCmpNoCase(i->get_name_key().c_str(), invention_name) == 0)
                return i.get();
    ErrorLog::Fatal("RTS", invention_name, "Could not find invention!");
    return nullptr;
}

rts_invention_c* rts_species_c::find_invention_by_id(uint32_t invention_id) const
{
    for (const auto& c : invention_classes_)
        if (rts_invention_c* i = c->find_invention_by_id(invention_id))
            return i;
    return nullptr;
}

bool rts_species_c::is_referenced() const
{
    // Without a level, only the object classes are checked.
    if (level_ != nullptr)
        for (const auto& environment : level_->environments())
            for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
                if (o->side == this)
                    return true;
    for (const auto& c : object_classes_)
        if (c->is_referenced())
            return true;
    return false;
}

// ---- combat and resources

float rts_species_c::get_resource_quality(const rts_object_c* o) const
{
    if (o == nullptr)
        return 0.0f;
    // Each quality is weighted by a flag of the object, read as 0 or 1, and the weighted values
    // are summed. The plumbum term counts when the object has engine fires. Example: an object
    // that is only ferrum gives ferrum_quality.
    return plumbum_quality * (o->get_engine_fires().empty() ? 0.0f : 1.0f) + uranium_quality * o->is_uranium() +
           ferrum_quality * o->is_ferrum() + hydrogenium_quality * o->is_hydrogenium();
}

float rts_species_c::get_damage_factor(const rts_object_c* hit, const rts_object_c* attacker) const
{
    (void)hit;
    float factor = 1.0f;
    if (attacker == nullptr)
        return factor;
    // Missiles take the missile factor and lasers the laser factor. Every other attacker leaves it
    // at 1.
    if (attacker->has_class(OBJECT_MISSILE))
        factor = missile_shield_factor;
    else if (attacker->has_class(OBJECT_LASER))
        factor = laser_shield_factor;
    // The random shield applies to missiles only and multiplies the factor. Example: 0.5 times 0.2
    // gives 0.1.
    if (attacker->has_class(OBJECT_MISSILE) && random_shield_factor != 1.0f && random_shield_probability > 0.0f &&
        random_hit(attacker->radius, random_shield_probability))
        factor *= random_shield_factor;
    return factor;
}

float rts_species_c::get_impact_force_factor(const rts_object_c* hit, const rts_object_c* attacker) const
{
    // A null hit object counts as not arrived and takes the kinetic factor.
    float factor = hit != nullptr && hit->has_arrived() ? static_force_factor : kinetic_force_factor;
    if (attacker != nullptr && attacker->has_class(OBJECT_MISSILE) && random_force_factor != 1.0f &&
        random_force_probability > 0.0f && random_hit(attacker->radius, random_force_probability))
        factor *= random_force_factor;
    return factor;
}

// ---- savegame

void rts_species_c::save_state(saved_t& record) const
{
    // Stores pointers to the live invention classes, inventions and sides, not copies of them. The
    // loss count, the power and the opponent's clocks are not part of the record.
    record.fund = fund_;
    record.research_options = research_options_;
    record.research_queue = research_queue_;
    record.research_spent = research_spent_;
    record.allies = allies_;
    record.team = team;
    record.sell_allowed = sell_allowed;
    record.repair_allowed = repair_allowed;
}

void rts_species_c::restore_state(const saved_t& record)
{
    // The saved fund passes through set_fund, so it is clamped again on load.
    set_fund(record.fund);
    research_options_ = record.research_options;
    research_queue_ = record.research_queue;
    research_spent_ = record.research_spent;
    allies_ = record.allies;
    team = record.team;
    sell_allowed = record.sell_allowed;
    repair_allowed = record.repair_allowed;
}
