#pragma once
// What the savegame reader's two passes share. The first pass (planner_c) reads the whole text into a
// plan, resolving every name and id against the level without changing anything: the level's lines,
// sides and environments in SavegameReader.cpp, the objects with their state, cargo and templates, and
// the orders in SavegameObjectReader.cpp. The second (SavegameRestore.cpp) empties the level and carries
// the plan out. A savegame that fails the first pass is refused with its message and the running level
// plays on untouched.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/math/Vector3.h"
#include "base/strings/StrUtil.h"
#include "script/loader/ScriptParameters.h"
#include "world/body/BodyMath.h"
#include "world/environment/Environment.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

class rts_gun_c;
class rts_invention_c;
class rts_invention_class_c;
class rts_layout_c;

namespace savegame_reading {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// The largest magnitude of a coordinate, velocity or angle (in degrees) read from a savegame: far
// beyond any world, and small enough that the world's arithmetic on it stays finite.
constexpr double kLargestVectorPart = 1.0e6;
// The id bits that count for the counter (the pool and queue markers left out).
constexpr uint32_t kIdNumberMask = 0x1FFFFFFF;
// The defined state bits (up to destroyed, 0x80000) that a savegame keeps.
constexpr uint32_t kSavedStateBits = 0xFFFFFu & ~OBJECT_STATE_NOT_SAVED;

struct planned_cargo_t {
    rts_object_c* prototype = nullptr;
    uint32_t id = 0;
    // The carried carrier it is aboard: the place of an earlier cargo line of the same object; none when
    // the object itself carries it.
    std::optional<std::size_t> carrier;
    std::string name;
    rts_object_state_t record;
    // Its running state, its guns' held shots and its waiting product word for word (none in an older
    // text), and the object made for it.
    std::vector<std::string> exact, held_shots, waiting_product;
    // The products its waiting product offers (none in an older text).
    std::vector<rts_object_c*> waiting_product_templates;
    rts_object_c* made = nullptr;
};

struct planned_object_t {
    rts_environment_c* environment = nullptr;
    rts_object_c* prototype = nullptr;
    uint32_t id = 0;
    std::string name;
    rts_object_state_t record;
    std::vector<planned_cargo_t> cargo;
    // The running state word for word (an older text has none) and the object made for it.
    std::vector<std::string> exact;
    // The leftovers of the shot instances its guns hold (none in an older text).
    std::vector<std::string> held_shots;
    // The product it keeps waiting as a held factory or builder (none in an older text).
    std::vector<std::string> waiting_product;
    // The products that waiting product offers (none in an older text).
    std::vector<rts_object_c*> waiting_product_templates;
    // As a portal whose traveller a taken exit holds: since when (none in an older text, nor out of a hold).
    std::optional<float> exit_held_since;
    rts_object_c* made = nullptr;
    // A shot in flight: the object whose gun (by place) fires its kind; its prototype is that gun's. A
    // beam: the object whose gun drives it, which takes it back.
    uint32_t shooter = 0, gun = 0;
    bool beam = false;
    // Its collision volume had been placed by a contact step (none in an older text).
    bool swept = false;
};

struct planned_side_t {
    rts_species_c* side = nullptr;
    rts_species_c::saved_t record;
    std::vector<rts_invention_c*> invented;
    uint32_t lost = 0;
    bool has_opponent = false;
    double ai_clock = 0.0, ai_time = 0.0;
    uint32_t ai_words[2] = {0, 0};
    // The opponent's plans word for word, each OpponentPlans line's in the text's order (none in an
    // older text): the last that reads whole is read.
    std::vector<std::vector<std::string>> ai_exact;
};

struct planned_order_t {
    uint32_t type = 0;
    std::vector<uint32_t> sources, targets;
    CVector3 destination{};
    uint32_t flags = 0;
};

// One step of the second pass, in the order of the text.
struct step_t {
    enum kind_e {
        side,
        camera_position,
        camera_rotation,
        target_distance,
        clocks,
        object,
        link,
        formation,
        order
    } kind;
    rts_environment_c* environment = nullptr;
    std::size_t index = 0; // into the plan's sides, objects, formations or orders
    CVector3 vector{};
    float number = 0.0f;
    double clock = 0.0; // clocks: the environment's contact clock (number: its speech time)
    // A link: this environment's portal `first_id` takes portal `second_id` of `other` as destination.
    uint32_t first_id = 0, second_id = 0;
    rts_environment_c* other = nullptr;
};

struct plan_t {
    bool has_active_species = false, has_active_environment = false;
    rts_species_c* active_species = nullptr;
    rts_environment_c* active_environment = nullptr;
    bool has_objective = false, has_level_time = false, has_parameters = false, has_highlight = false;
    int32_t objective = 0;
    double level_time = 0.0;
    std::vector<float> parameters;
    bool highlight = false;
    // Written since the savegame gives back the game that was saved; older texts leave them out.
    bool has_clocks = false, has_last_id = false, has_random = false, has_script_random = false;
    double level_clock = 0.0, tick_clock = 0.0, script_clock = 0.0;
    uint32_t last_id = 0;
    int32_t random_word = 0;
    rts_random_state_t motion_random;
    uint32_t seed = 0;
    uint32_t script_random[2] = {0, 0};
    std::vector<planned_side_t> sides;
    std::vector<planned_object_t> objects;
    std::vector<std::vector<uint32_t>> formations;
    std::vector<std::optional<CVector3>> formation_destinations;
    // An attacking group's targets (empty: not attacking) and its attack-only flag.
    std::vector<std::vector<uint32_t>> formation_targets;
    std::vector<bool> formation_attack_only;
    std::vector<planned_order_t> orders;
    std::vector<step_t> steps;
    // Each environment's world word for word: with it the groups and records are restored as saved,
    // and the orders are remembered without being given again.
    std::unordered_map<const rts_environment_c*, std::vector<std::string>> world_exact;
    // The environments of which a World line's words do not fit (left out of world_exact, so that the
    // load goes as for a text without the line): the load warns of each.
    std::unordered_set<const rts_environment_c*> unfit_worlds;
    // The script's globals (none in an older text).
    std::vector<std::string> script_globals;
    // The prototypes' pools (none in an older text).
    std::vector<std::string> pools;
    // An older text's pools: the count and each instance's radius, of the listed prototypes only.
    bool pools_radii_only = false;
    // An earlier build's pools, whose parts stand at other places (savegame_parts_moved): the level's and
    // the sides' prototypes take theirs, the parts keep what they hold.
    bool pools_moved = false;
    // A product a pool's waiting instance offers: the pool's place among the pool prototypes, the
    // instance's in the pool (none in an older text).
    struct pool_template_t {
        std::size_t pool = 0, instance = 0;
        rts_object_c* product = nullptr;
    };
    std::vector<pool_template_t> pool_templates;
    // What each environment's interface keeps (none in an older text): the objects the camera follows,
    // the message lines, and the HUD elements' memories by element.
    std::unordered_map<rts_environment_c*, std::vector<uint32_t>> follow;
    std::unordered_map<rts_environment_c*, std::vector<rts_environment_c::spoken_text_t>> messages;
    struct window_memory_t {
        rts_environment_c* environment = nullptr;
        std::string name;
        std::vector<std::string> words;
    };
    std::vector<window_memory_t> windows;
};

// A failure of the text: of the line read last, or of the line its error names.
struct failure_t {
    savegame_error_t error;
};

[[noreturn]] inline void fail(const char* message, const std::string& location)
{
    throw failure_t{{message, location}};
}

// A failure of a line read earlier, found once the lines after it were read.
[[noreturn]] inline void fail_at(int line, const char* message, const std::string& location)
{
    savegame_error_t error(message, location);
    error.line = line;
    throw failure_t{error};
}

// The first pass: the text's lines, the level to resolve against, what has been planned so far.
class planner_c {
public:
    planner_c(const rts_layout_c& level, const std::string& text, const char* file_name)
        : level_(level), text_(text), file_name_(file_name != nullptr ? file_name : "")
    {}

    // The line of the command read last (from 1).
    int line_number() const { return line_number_; }

    plan_t run();

private:
    static bool is(const char* command, const char* keyword) { return StrEqualNoCase(command, keyword); }
    const char* command() const { return parameters_.GetCommandName(); }
    uint32_t id_of(const char* key) const { return id_number(required_named(key)); }

    // The text's words and the level's names (SavegameReader.cpp).

    // The next line with a command; false at the end of the text.
    bool next_command();
    // Inside a block: the next command, which must come before the end of the text.
    void next_in_block();
    const char* required(int index) const;
    const char* required_named(const char* key) const;
    double number(const char* text) const;
    int64_t integer(const char* text) const;
    uint32_t id_number(const char* text) const;
    double non_negative(const char* text) const;
    // Three numbers in f64, braces optional: every one finite and within the f32 range.
    void triple(const char* text, double (&out)[3]) const;
    CVector3 vector(const char* text) const;
    // Degrees to radians in f64, then narrowed: the writer's f64 degrees come back to the same f32.
    CVector3 angles(const char* text) const;
    // The words after the command of an exact line: each a finite number or a name word ('x' and hex
    // digits).
    std::vector<std::string> exact_words() const;
    static std::vector<std::string> words_of(const char* list);
    rts_species_c* side_named(const char* name, uint32_t id) const;
    rts_environment_c* environment_named(const char* name, uint32_t id) const;
    rts_invention_class_c* invention_class(const rts_species_c& side, const char* name) const;
    static rts_invention_c* invention(const rts_invention_class_c& owner, const char* name);
    void read_side(rts_species_c* side);
    void read_environment(rts_environment_c* environment);
    std::vector<uint32_t> ids_in(rts_environment_c* environment);
    // A message line: its arrival (tick time), its stamp (level time, not negative) and its text.
    void read_message(rts_environment_c* environment);
    // A HUD element's memory: its name, then words the element checks. An element the environment does
    // not have (its interface changed since) is passed over; words that do not fit the one it has are
    // refused.
    void read_window_memory(rts_environment_c* environment);

    // The objects and orders (SavegameObjectReader.cpp).

    // A share: energy, charge and fill are fractions of their full amount.
    float fraction(const char* text) const;
    // The tactics: 0, 1 or 2.
    uint32_t tactics(const char* text) const;
    // A state word: only the defined bits that a savegame keeps.
    uint32_t states(const char* text) const;
    static rts_object_c* in_list(const rts_object_list_c& list, const char* name);
    // The prototype of the class of the side, all named.
    rts_object_c* class_prototype(const char* side_name, const char* class_name, const char* type) const;
    rts_object_c* level_prototype(const char* type) const;
    // The prototype a line names: a template among the pool prototypes (PART=, with its TYPE for a
    // check), else the class prototype of a side's class, else one of the level's own. Null for a part's
    // place in an earlier build's text whose parts stand at other places (savegame_parts_moved): its
    // template is not known, and the object is left out.
    rts_object_c* named_prototype(const char* side, const char* object_class, const char* type) const;
    // Whether the text's pools say that its parts stand at other places than the level's.
    bool text_parts_moved() const;
    // How many of the pool prototypes come before the parts: the level's and the sides' prototypes, the
    // pools a PoolProductTemplate line may name and those whose places an earlier build's text kept.
    std::size_t pools_before_parts() const;
    void take_id(uint32_t id, const char* name);
    void read_object(rts_environment_c* environment);
    // The lines of an object's running state (Exact, HeldShots, WaitingProduct or their Cargo forms); 0
    // where there is none.
    struct state_lines_t {
        int exact = 0, held_shots = 0, waiting_product = 0;
    };
    void check_running_state(std::size_t index, const state_lines_t& lines,
                             const std::vector<state_lines_t>& cargo_lines) const;
    const rts_object_c* made_from_prototype(std::size_t index) const;
    // A shot's or beam's block, checked once every object is planned (its shooter may come later in the
    // text, in a later environment): its place among the planned objects, its BeginObject line and the
    // lines of its running state.
    struct shot_lines_t {
        std::size_t index = 0;
        int line = 0;
        state_lines_t lines;
        std::vector<state_lines_t> cargo_lines;
    };
    // Every shot's shooter is an object of the text that is no shot itself (the game writes no other),
    // then each shot's running state is checked.
    void check_shots() const;
    // Once every line is read: the pools' words fit the prototypes the load gives them to, and each
    // PoolProductTemplate names an instance its pool holds as the text gives it (none without a pools
    // line).
    void check_pools();
    // Once every object is planned: of each environment's World lines, the last whose words fit its
    // world (read on trial, ExactState.h) goes into the plan, and an environment of which a line does not
    // fit is noted among the unfit.
    void check_worlds();
    void read_order(rts_environment_c* environment);

    const rts_layout_c& level_;
    const std::string& text_;
    std::string file_name_;
    std::size_t position_ = 0;
    std::string line_;
    CScriptParameters parameters_;
    plan_t plan_;
    std::unordered_map<const rts_environment_c*, std::unordered_set<uint32_t>> ids_;
    // The pool prototypes the templates of PART= are counted in, listed at the first such line, and
    // whether the text's parts stand elsewhere.
    mutable std::optional<std::vector<rts_object_c*>> pool_prototypes_;
    mutable bool parts_moved_ = false;
    // How many pool prototypes come before the parts (pools_before_parts), counted once.
    mutable std::optional<std::size_t> pools_before_parts_;
    std::unordered_set<uint32_t> all_ids_;
    std::vector<shot_lines_t> shots_;
    // Each environment's World lines' words, in the text's order.
    std::unordered_map<const rts_environment_c*, std::vector<std::vector<std::string>>> world_lines_;
    // The pools' line (PoolState, or an older text's Pools; 0 for none) and each PoolProductTemplate's
    // line with its POOL and INSTANCE words, in the order of plan_.pool_templates.
    int pools_line_ = 0;
    struct pool_template_line_t {
        int line = 0;
        std::string pool, instance;
    };
    std::vector<pool_template_line_t> pool_template_lines_;
    // The planned objects by id.
    std::unordered_map<uint32_t, std::size_t> planned_;
    int line_number_ = 0;
    bool ended_ = false;
    std::unordered_map<const rts_species_c*, int> sides_seen_;
    std::unordered_map<const rts_environment_c*, int> environments_seen_;
};

// The gun of a planned shooter's prototype at a shot's place (the guns an object of it is made with);
// none when the shooter has no such gun.
const rts_gun_c* planned_gun(const planned_object_t& shooter, uint32_t gun);

// The second pass: the level emptied and rebuilt as the plan says; then what the environments'
// interfaces keep, once the level has noted the load.
void carry_out(rts_layout_c& level, plan_t& plan);
void restore_interface(const plan_t& plan);

} // namespace savegame_reading
