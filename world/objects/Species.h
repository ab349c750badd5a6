#pragma once
// rts_species_c: a playing side of a level: its colour and pointer shapes, the economic and combat
// constants of its SPECIES file, its fund, its power balance, its research, its allies, its object
// classes, characters and invention classes, and its computer opponent. The level makes its sides from
// "AddSpecies" and steps each once per tick after the environments: power, research, then the
// computer opponent (three times per second of game time, not during cut scenes).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"

class cAI;
class CAudioDevice;
class CNetCommandFront;
class CScriptParameters;
class geom_object_c;
class renderer_c;
class rts_character_c;
class rts_invention_c;
class rts_invention_class_c;
class rts_layout_c;
class rts_object_c;
class rts_object_class_c;

class rts_species_c {
public:
    static constexpr double kFundMaximum = 1000000000.0;
    static constexpr double kAIStep = 1.0 / 3.0; // seconds of game time between computer-opponent steps

    // Makes the side's computer opponent through the world's registered maker (none without one).
    explicit rts_species_c(const char* name, rts_layout_c* level = nullptr, renderer_c* resources = nullptr,
                           CAudioDevice* audio = nullptr, CNetCommandFront* hook = nullptr);
    virtual ~rts_species_c();
    rts_species_c(const rts_species_c&) = delete;
    rts_species_c& operator=(const rts_species_c&) = delete;

    // ---- files (SPECIES commands; also an invention's species script)
    bool load_script(const char* file_name);
    void load_block(const char* file_name);
    bool execute(const CScriptParameters& command);
    // A console line: split into a command and run; false for an unknown command or an empty line.
    bool execute_command(const char* line);

    // ---- the tick: power, research, computer opponent
    void update(float time, float dt);

    // ---- fund
    // Stored clamped to [0, 1000000000].
    void set_fund(double value);
    double get_fund() const { return fund_; }

    // ---- losses: the side's objects (shots aside) that reached the destroyed state since the level began (or was
    // loaded: the count is not saved)
    void note_lost() { ++lost_; }
    uint32_t get_lost() const { return lost_; }
    // A savegame puts the count back.
    void set_lost(uint32_t lost) { lost_ = lost; }

    // ---- power
    float get_power_supply() const { return power_supply_; }
    float get_power_consumption() const { return power_consumption_; }
    float get_power_balance() const { return power_supply_ - power_consumption_; }
    // Supply / effective consumption while short, else 1.
    float get_power_factor() const;
    // The supply and consumption summed over the side's objects, as each tick's side step sums them
    // after the environments' steps. A savegame load sums them again over the loaded objects, so the
    // first tick after it runs with the power the saved game had.
    void compute_power();
    float get_harvest_efficiency() const { return get_power_factor() * harvest_efficiency; }
    float get_production_efficiency() const { return get_power_factor() * production_efficiency; }
    float get_research_efficiency() const { return get_power_factor() * research_efficiency; }
    float get_repair_efficiency() const { return get_power_factor() * repair_efficiency; }
    float get_sensor_range() const { return get_power_factor() * sensor_range; }

    // ---- research
    void start_research(rts_invention_c* invention, bool issued_locally);
    void terminate_research(rts_invention_c* invention, bool issued_locally);
    uint32_t count_research_of(const rts_invention_c* invention) const;
    uint32_t get_research_count() const { return static_cast<uint32_t>(research_queue_.size()); }
    // spent / Cost of its first queue entry, 0 when absent.
    float get_research_progress(const rts_invention_c* invention) const;
    // The progress of the first entry whose spent amount is positive (0 for none).
    float get_research_progress() const;
    const std::vector<rts_invention_c*>& research_queue() const { return research_queue_; }
    const std::vector<double>& research_spent() const { return research_spent_; }
    const std::vector<rts_invention_class_c*>& research_options() const { return research_options_; }
    // Keeps the classes of the list that belong to this side.
    void collect_research_options(const std::vector<rts_invention_class_c*>& classes);

    // ---- allies
    void collect_allies(const std::vector<rts_species_c*>& sides);
    bool is_ally(const rts_species_c* other) const;
    bool is_enemy(const rts_species_c* other) const;

    // ---- lookups (none: fatal, module "RTS", the name as location)
    rts_character_c* find_character(const char* name) const;
    rts_object_class_c* find_object_class(const char* name) const;
    rts_invention_class_c* find_invention_class(const char* name) const;
    // Through every invention class; none: fatal "Could not find invention!".
    rts_invention_c* find_invention(const char* name) const;
    // The first of that id, or null.
    rts_invention_c* find_invention_by_id(uint32_t id) const;
    const std::vector<std::unique_ptr<rts_character_c>>& characters() const { return characters_; }
    const std::vector<std::unique_ptr<rts_object_class_c>>& object_classes() const { return object_classes_; }
    const std::vector<std::unique_ptr<rts_invention_class_c>>& invention_classes() const { return invention_classes_; }

    // ---- combat and resources
    float get_resource_quality(const rts_object_c* object) const;
    float get_damage_factor(const rts_object_c* hit, const rts_object_c* attacker) const;
    float get_impact_force_factor(const rts_object_c* hit, const rts_object_c* attacker) const;

    // ---- savegame
    struct saved_t {
        double fund = 0.0;
        std::vector<rts_invention_class_c*> research_options;
        std::vector<rts_invention_c*> research_queue;
        std::vector<double> research_spent;
        std::vector<rts_species_c*> allies;
        int32_t team = 0;
        bool sell_allowed = true;
        bool repair_allowed = true;
    };
    void save_state(saved_t& record) const;
    void restore_state(const saved_t& record);

    // ---- handles
    const CCountedString& get_name() const { return name; }
    uint32_t get_id() const { return id; }
    rts_layout_c* get_level() const { return level_; }
    cAI* get_ai() const { return ai_.get(); }
    geom_object_c* get_pointer_shape() const { return pointer_; }
    geom_object_c* get_cursor_shape() const { return cursor_; }
    geom_object_c* get_selection_shape() const { return selection_; }
    geom_object_c* get_highlight_shape() const { return highlight_; }
    double get_ai_clock() const { return ai_clock_; }
    double get_ai_time() const { return ai_time_; }
    // A savegame puts the opponent's clocks back (seconds of tick time); the clock counts as started.
    void set_ai_clocks(double clock, double time)
    {
        ai_clock_ = clock;
        ai_time_ = time;
        ai_started_ = true;
    }
    // A savegame written before the opponent's first step holds no clocks: they go back to that state.
    void reset_ai_clocks()
    {
        ai_clock_ = 0.0;
        ai_time_ = 0.0;
        ai_started_ = false;
    }
    bool is_ai_started() const { return ai_started_; }
    // Something of the game (an object in an environment, a live instance of one of its prototypes)
    // still points to this side.
    bool is_referenced() const;

    CCountedString name;
    uint32_t id = 0;
    bool active = false; // the side the local player controls
    // The side's team in a multiplayer game (1 to 8), set by the mission script from the lobby's seats;
    // 0 (no team) until then.
    int32_t team = 0;
    // Whether the side's objects may be sold and repaired: on when the side is made; the mission script
    // may switch them off for good. While off, sell and repair commands of the side's objects do nothing.
    bool sell_allowed = true;
    bool repair_allowed = true;
    CVector3 color{0.75f, 0.75f, 0.75f};
    // The number of the side's emblem among the HUD's emblem models (from 1; 0: none). No SPECIES keyword
    // sets it, so every side shows none.
    uint32_t emblem = 0;
    float distance_attack_weight = 0.25f;
    float priority_attack_weight = 0.75f;
    float mass_density = 2600.0f;
    float hydrogenium_quality = 0.0f;
    float ferrum_quality = 0.0f;
    float uranium_quality = 0.0f;
    float plumbum_quality = 0.0f;
    float harvest_efficiency = 0.0f;
    float production_efficiency = 0.0f;
    float research_efficiency = 0.0f;
    float repair_efficiency = 0.0f;
    float shock_wave_range = 0.0f;
    float sensor_range = 0.0f;
    float missile_shield_factor = 1.0f;
    float laser_shield_factor = 1.0f;
    float random_shield_factor = 1.0f;
    float random_shield_probability = 0.0f;
    float static_force_factor = 1.0f;
    float kinetic_force_factor = 1.0f;
    float random_force_factor = 1.0f;
    float random_force_probability = 0.0f;
    float refund_ratio = 0.0f;
    float retail_ratio = 0.0f;
    float repair_ratio = 0.0f;
    float power_saving_efficiency = 0.0f;

private:
    void advance_research(float dt);
    void step_ai(float time);
    void remove_research_entry(std::size_t i);
    geom_object_c* replace_shape(geom_object_c* old, const char* file_name);

    std::vector<std::unique_ptr<rts_character_c>> characters_;
    std::vector<std::unique_ptr<rts_object_class_c>> object_classes_;
    std::vector<std::unique_ptr<rts_invention_class_c>> invention_classes_;
    rts_layout_c* level_;
    renderer_c* resources_;
    CAudioDevice* audio_;
    CNetCommandFront* hook_;
    geom_object_c* pointer_ = nullptr;
    geom_object_c* cursor_ = nullptr;
    geom_object_c* selection_ = nullptr;
    geom_object_c* highlight_ = nullptr;
    double fund_ = 0.0;
    uint32_t lost_ = 0;
    float power_supply_ = 0.0f;
    float power_consumption_ = 0.0f;
    std::vector<rts_invention_class_c*> research_options_;
    std::vector<rts_invention_c*> research_queue_;
    std::vector<double> research_spent_;
    std::vector<rts_species_c*> allies_;
    std::unique_ptr<cAI> ai_;
    double ai_clock_ = 0.0;
    double ai_time_ = 0.0;
    bool ai_started_ = false;
};
