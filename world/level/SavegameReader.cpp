// The savegame reader. It works in two passes: the first reads the whole text into a plan, resolving
// every name and id against the level without changing anything; the second empties the level and
// carries the plan out. A savegame that fails the first pass is refused with its message and the
// running level plays on untouched.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include <unordered_map>
#include <unordered_set>

#include "base/archive/ZrkEntryReader.h"
#include "base/filesystem/DiskFile.h"
#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "script/loader/ScriptParameters.h"
#include "base/math/Random.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/body/BodyMath.h"
#include "world/body/PhysicalBody.h"
#include "world/hooks/GameHooks.h"
#include "world/level/LevelSeed.h"
#include "world/environment/Environment.h"
#include "world/environment/OrderQueue.h"
#include "world/environment/WorldSimulation.h"
#include "world/level/Layout.h"
#include "world/level/LevelParameters.h"
#include "world/level/Savegame.h"
#include "world/objects/ExactState.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"

namespace {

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
    // The opponent's plans word for word (none in an older text).
    std::vector<std::string> ai_exact;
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
    // The script's globals (none in an older text).
    std::vector<std::string> script_globals;
    // The prototypes' pools (none in an older text).
    std::vector<std::string> pools;
    // An older text's pools: the count and each instance's radius, of the listed prototypes only.
    bool pools_radii_only = false;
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

struct failure_t {
    savegame_error_t error;
};

[[noreturn]] void fail(const char* message, const std::string& location) { throw failure_t{{message, location}}; }

// The first pass: the text's lines, the level to resolve against, what has been planned so far.
class planner_c {
public:
    planner_c(const rts_layout_c& level, const std::string& text, const char* file_name)
        : level_(level), text_(text), file_name_(file_name != nullptr ? file_name : "")
    {}

    // The line of the command read last (from 1).
    int line_number() const { return line_number_; }

    plan_t run()
    {
        bool header = false;
        while (next_command()) {
            const char* c = command();
            // The text must start with its top keyword: anything else (an empty entry, another file) is
            // not a savegame, and reading it would empty the level.
            if (!header && !is(c, "SAVEGAME"))
                fail("Missing savegame header!", c);
            if (ended_)
                fail("Unknown command!", c); // nothing follows the end line
            if (is(c, "SAVEGAME")) {
                header = true;
            } else if (is(c, "EndSavegame")) {
                ended_ = true;
            } else if (is(c, "Layout")) {
                if (!StrEqualNoCase(required(1), level_.get_name().c_str()))
                    fail("Inconsistent layout name!", required(1));
            } else if (is(c, "ActiveSpecies")) {
                plan_.active_species = side_named(required(1), id_of("ID"));
                plan_.has_active_species = true;
            } else if (is(c, "ActiveEnvironment")) {
                plan_.active_environment = environment_named(required(1), id_of("ID"));
                plan_.has_active_environment = true;
            } else if (is(c, "CurrentObjective")) {
                plan_.objective = static_cast<int32_t>(integer(required(1)));
                // Counted from the start or, below 0, from the end of the level's objectives (a level
                // without objective texts takes any index).
                const int64_t count = static_cast<int64_t>(level_.objective_count());
                if (count > 0 && (plan_.objective >= count || plan_.objective < -count))
                    fail("Invalid parameter!", command());
                plan_.has_objective = true;
            } else if (is(c, "LevelTime")) {
                plan_.level_time = non_negative(required(1));
                plan_.has_level_time = true;
            } else if (is(c, "LevelParameters")) {
                if (!level_parameters::parse_checked(line_.c_str(), plan_.parameters))
                    fail("Invalid parameter!", command());
                plan_.has_parameters = true;
            } else if (is(c, "Highlight")) {
                plan_.highlight = integer(required(1)) != 0;
                plan_.has_highlight = true;
            } else if (is(c, "Clocks")) {
                plan_.level_clock = number(required(1));
                plan_.tick_clock = number(required(2));
                plan_.script_clock = number(required(3));
                const int64_t ticks = integer(required(4));
                // The tick count is the tick clock's: a text where they part was edited.
                if (plan_.tick_clock < -rts_layout_c::kTickStep || plan_.level_clock < 0.0 ||
                    ticks != std::llround((plan_.tick_clock + rts_layout_c::kTickStep) / rts_layout_c::kTickStep))
                    fail("Invalid parameter!", command());
                plan_.has_clocks = true;
            } else if (is(c, "LastId")) {
                plan_.last_id = id_number(required(1));
                plan_.has_last_id = true;
            } else if (is(c, "Random")) {
                plan_.random_word = static_cast<int32_t>(integer(required(1)));
                plan_.motion_random.s1 = id_number(required(2));
                plan_.motion_random.s2 = id_number(required(3));
                plan_.seed = id_number(required(4));
                plan_.has_random = true;
            } else if (is(c, "ScriptRandom")) {
                plan_.script_random[0] = id_number(required(1));
                plan_.script_random[1] = id_number(required(2));
                plan_.has_script_random = true;
            } else if (is(c, "Pools")) {
                plan_.pools = exact_words();
                plan_.pools_radii_only = true;
            } else if (is(c, "PoolState")) {
                plan_.pools = exact_words();
                plan_.pools_radii_only = false;
            } else if (is(c, "ScriptGlobals")) {
                plan_.script_globals = exact_words();
            } else if (is(c, "BeginSpecies")) {
                rts_species_c* side = side_named(required(1), id_of("ID"));
                if (++sides_seen_[side] > 1)
                    fail("Duplicate species!", required(1));
                read_side(side);
            } else if (is(c, "BeginEnvironment")) {
                rts_environment_c* environment = environment_named(required(1), id_of("ID"));
                if (++environments_seen_[environment] > 2)
                    fail("Duplicate environment!", required(1));
                read_environment(environment);
            } else {
                fail("Unknown command!", c);
            }
        }
        if (!header)
            fail("Missing savegame header!", file_name_);
        // The writer ends its text with "EndSavegame" (texts with clocks are its own): a text cut between
        // blocks would otherwise load as a level without its orders or some of its objects. An older
        // text, without the end line, must hold every side once and every environment twice as soon as
        // it holds any block of them.
        if (plan_.has_clocks && !ended_)
            fail("Unexpected end of file!", file_name_);
        if (!sides_seen_.empty() || !environments_seen_.empty()) {
            for (const auto& side : level_.species())
                if (sides_seen_[side.get()] != 1)
                    fail("Unexpected end of file!", file_name_);
            for (const auto& environment : level_.environments())
                if (environments_seen_[environment.get()] != 2)
                    fail("Unexpected end of file!", file_name_);
        }
        return std::move(plan_);
    }

private:
    static bool is(const char* command, const char* keyword) { return StrEqualNoCase(command, keyword); }

    // The next line with a command; false at the end of the text.
    bool next_command()
    {
        while (position_ < text_.size()) {
            std::size_t end = text_.find('\n', position_);
            if (end == std::string::npos)
                end = text_.size();
            line_.assign(text_, position_, end - position_);
            position_ = end + 1;
            ++line_number_;
            if (line_.find('\0') != std::string::npos)
                fail("Unknown command!", "\\0");
            if (parameters_.ParseCommand(line_.c_str()) != nullptr)
                return true;
        }
        return false;
    }

    // Inside a block: the next command, which must come before the end of the text.
    void next_in_block()
    {
        if (!next_command())
            fail("Unexpected end of file!", file_name_);
    }

    const char* command() const { return parameters_.GetCommandName(); }

    const char* required(int index) const
    {
        const char* p = parameters_.FindParameter(index);
        if (p == nullptr)
            fail("Invalid number of parameters!", command());
        return p;
    }

    const char* required_named(const char* key) const
    {
        const char* p = parameters_.FindNamedParameter(key);
        if (p == nullptr)
            fail("Parameter not found!", key);
        return p;
    }

    double number(const char* text) const
    {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end == text || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 3.4e38)
            fail("Invalid parameter!", command());
        return value;
    }

    int64_t integer(const char* text) const
    {
        const double value = number(text);
        if (value < -2147483648.0 || value > 4294967295.0)
            fail("Invalid parameter!", command());
        return static_cast<int64_t>(value);
    }

    uint32_t id_number(const char* text) const
    {
        const int64_t value = integer(text);
        if (value < 0)
            fail("Invalid parameter!", command());
        return static_cast<uint32_t>(value);
    }

    uint32_t id_of(const char* key) const { return id_number(required_named(key)); }

    double non_negative(const char* text) const
    {
        const double value = number(text);
        if (value < 0.0)
            fail("Invalid parameter!", command());
        return value;
    }

    // A share: energy, charge and fill are fractions of their full amount.
    float fraction(const char* text) const
    {
        const double value = number(text);
        if (value < 0.0 || value > 1.0)
            fail("Invalid parameter!", command());
        return static_cast<float>(value);
    }

    // The tactics: 0, 1 or 2.
    uint32_t tactics(const char* text) const
    {
        const int64_t value = integer(text);
        if (value < 0 || value > 2)
            fail("Invalid parameter!", command());
        return static_cast<uint32_t>(value);
    }

    // A state word: only the defined bits that a savegame keeps.
    uint32_t states(const char* text) const
    {
        const int64_t value = integer(text);
        if (value < 0 || (static_cast<uint32_t>(value) & (kSavedStateBits ^ 0xFFFFFFFFu)) != 0)
            fail("Invalid parameter!", command());
        return static_cast<uint32_t>(value);
    }

    // Three numbers in f64, braces optional: every one finite and within the f32 range.
    void triple(const char* text, double (&out)[3]) const
    {
        const char* p = text;
        auto skip = [&p] {
            while (*p == ' ' || *p == '\t' || *p == '{' || *p == '}')
                ++p;
        };
        for (double& value : out) {
            skip();
            char* end = nullptr;
            value = std::strtod(p, &end);
            if (end == p || !std::isfinite(value) || std::fabs(value) > kLargestVectorPart)
                fail("Invalid parameter!", command());
            p = end;
        }
        skip();
        if (*p != '\0')
            fail("Invalid parameter!", command());
    }

    CVector3 vector(const char* text) const
    {
        double v[3];
        triple(text, v);
        return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    }

    // Degrees to radians in f64, then narrowed: the writer's f64 degrees come back to the same f32.
    CVector3 angles(const char* text) const
    {
        double d[3];
        triple(text, d);
        return {static_cast<float>(d[0] * kRadiansPerDegree), static_cast<float>(d[1] * kRadiansPerDegree),
                static_cast<float>(d[2] * kRadiansPerDegree)};
    }

    rts_species_c* side_named(const char* name, uint32_t id) const
    {
        for (const auto& side : level_.species())
            if (side->get_id() == id) {
                if (!StrEqualNoCase(side->get_name().c_str(), name))
                    fail("Inconsistent species name!", name);
                return side.get();
            }
        fail("Could not find species!", name);
    }

    rts_environment_c* environment_named(const char* name, uint32_t id) const
    {
        for (const auto& environment : level_.environments())
            if (environment->get_id() == id) {
                if (!StrEqualNoCase(environment->get_name().c_str(), name))
                    fail("Inconsistent environment name!", name);
                return environment.get();
            }
        fail("Could not find environment!", name);
    }

    static rts_object_c* in_list(const rts_object_list_c& list, const char* name)
    {
        for (rts_object_c* o = list.get_head(); o != nullptr; o = o->get_next())
            if (StrEqualNoCase(o->get_name().c_str(), name))
                return o;
        return nullptr;
    }

    // The prototype of the class of the side, all named.
    rts_object_c* class_prototype(const char* side_name, const char* class_name, const char* type) const
    {
        const rts_species_c* side = nullptr;
        for (const auto& s : level_.species())
            if (StrEqualNoCase(s->get_name().c_str(), side_name))
                side = s.get();
        if (side == nullptr)
            fail("Could not find species!", side_name);
        for (const auto& c : side->object_classes())
            if (StrEqualNoCase(c->get_name().c_str(), class_name)) {
                if (rts_object_c* p = in_list(*c, type))
                    return p;
                fail("Could not find object!", type);
            }
        fail("Could not find object class!", class_name);
    }

    rts_object_c* level_prototype(const char* type) const
    {
        if (rts_object_c* p = in_list(level_, type))
            return p;
        fail("Could not find object!", type);
    }

    // The prototype a line names: a template among the pool prototypes (PART=, with its TYPE for a
    // check), else the class prototype of a side's class, else one of the level's own.
    rts_object_c* named_prototype(const char* side, const char* object_class, const char* type) const
    {
        if (const char* part = parameters_.FindNamedParameter("PART")) {
            const uint32_t index = id_of("PART");
            if (!pool_prototypes_) {
                pool_prototypes_.emplace();
                savegame_pool_prototypes(level_, *pool_prototypes_);
            }
            const std::vector<rts_object_c*>& prototypes = *pool_prototypes_;
            if (index < prototypes.size() && StrEqualNoCase(prototypes[index]->get_name().c_str(), type))
                return prototypes[index];
            fail("Could not find object!", part);
        }
        return side != nullptr && object_class != nullptr ? class_prototype(side, object_class, type)
                                                          : level_prototype(type);
    }

    rts_invention_class_c* invention_class(const rts_species_c& side, const char* name) const
    {
        for (const auto& c : side.invention_classes())
            if (StrEqualNoCase(c->get_name().c_str(), name))
                return c.get();
        fail("Could not find invention class!", name);
    }

    static rts_invention_c* invention(const rts_invention_class_c& owner, const char* name)
    {
        for (const auto& i : owner.inventions())
            if (StrEqualNoCase(i->get_name_key().c_str(), name))
                return i.get();
        fail("Could not find invention!", name);
    }

    void read_side(rts_species_c* side)
    {
        planned_side_t planned;
        planned.side = side;
        for (;;) {
            next_in_block();
            const char* c = command();
            if (is(c, "EndSpecies"))
                break;
            if (is(c, "Fund")) {
                planned.record.fund = non_negative(required(1));
            } else if (is(c, "InventionClass")) {
                rts_invention_class_c* owner = invention_class(*side, required(1));
                planned.record.research_options.push_back(owner);
                if (const char* invented = parameters_.FindNamedParameter("INVENTED"))
                    planned.invented.push_back(invention(*owner, invented));
            } else if (is(c, "Invented")) {
                // Researched in a class that is no longer among the options.
                planned.invented.push_back(invention(*invention_class(*side, required_named("CLASS")), required(1)));
            } else if (is(c, "ResearchInvention")) {
                rts_invention_class_c* owner = invention_class(*side, required_named("CLASS"));
                planned.record.research_queue.push_back(invention(*owner, required(1)));
                planned.record.research_spent.push_back(non_negative(required_named("COST")));
            } else if (is(c, "Ally")) {
                planned.record.allies.push_back(side_named(required(1), id_of("ID")));
            } else if (is(c, "Team")) {
                planned.record.team = static_cast<int32_t>(integer(required(1)));
            } else if (is(c, "BlockSell")) {
                planned.record.sell_allowed = false;
            } else if (is(c, "BlockRepair")) {
                planned.record.repair_allowed = false;
            } else if (is(c, "Lost")) {
                planned.lost = id_number(required(1));
            } else if (is(c, "Opponent")) {
                planned.ai_clock = number(required(1));
                planned.ai_time = number(required(2));
                planned.ai_words[0] = id_number(required(3));
                planned.ai_words[1] = id_number(required(4));
                planned.has_opponent = true;
            } else if (is(c, "OpponentPlans")) {
                planned.ai_exact = exact_words();
            } else {
                fail("Unknown command!", c);
            }
        }
        plan_.steps.push_back({step_t::side, nullptr, plan_.sides.size()});
        plan_.sides.push_back(std::move(planned));
    }

    std::vector<uint32_t> ids_in(rts_environment_c* environment)
    {
        std::vector<uint32_t> ids;
        const auto& known = ids_[environment];
        for (uint32_t i = 1; i < parameters_.GetPositionalCount(); ++i) {
            const uint32_t id = id_number(parameters_.FindParameter(static_cast<int>(i)));
            if (known.count(id) == 0)
                fail("Could not find object!", parameters_.FindParameter(static_cast<int>(i)));
            ids.push_back(id);
        }
        return ids;
    }

    void read_environment(rts_environment_c* environment)
    {
        for (;;) {
            next_in_block();
            const char* c = command();
            if (is(c, "EndEnvironment"))
                return;
            if (is(c, "CameraPosition")) {
                plan_.steps.push_back({step_t::camera_position, environment, 0, vector(required(1))});
            } else if (is(c, "CameraRotation")) {
                plan_.steps.push_back({step_t::camera_rotation, environment, 0, angles(required(1))});
            } else if (is(c, "TargetDistance")) {
                plan_.steps.push_back(
                    {step_t::target_distance, environment, 0, {}, static_cast<float>(non_negative(required(1)))});
            } else if (is(c, "Clocks")) {
                step_t step{step_t::clocks, environment};
                step.clock = number(required(1));
                step.number = static_cast<float>(number(required(2)));
                plan_.steps.push_back(step);
            } else if (is(c, "BeginObject")) {
                read_object(environment);
            } else if (is(c, "Link")) {
                // Portal links: every id must be known, so that no half of a pair is dropped silently.
                const uint32_t a = id_number(required(1));
                const uint32_t b = id_number(required(2));
                const uint32_t e = id_number(required(3));
                rts_environment_c* other = nullptr;
                for (const auto& candidate : level_.environments())
                    if (candidate->get_id() == e)
                        other = candidate.get();
                if (other == nullptr)
                    fail("Could not find environment!", required(3));
                if (ids_[environment].count(a) == 0)
                    fail("Could not find object!", required(1));
                if (ids_[other].count(b) == 0)
                    fail("Could not find object!", required(2));
                step_t step{step_t::link, environment};
                step.first_id = a;
                step.second_id = b;
                step.other = other;
                plan_.steps.push_back(step);
            } else if (is(c, "Formation")) {
                plan_.steps.push_back({step_t::formation, environment, plan_.formations.size()});
                // A member named twice would join the rebuilt group twice: the first mention counts.
                std::vector<uint32_t> ids = ids_in(environment);
                std::vector<uint32_t> members;
                for (uint32_t id : ids)
                    if (std::find(members.begin(), members.end(), id) == members.end())
                        members.push_back(id);
                plan_.formations.push_back(std::move(members));
                std::optional<CVector3> destination;
                if (const char* d = parameters_.FindNamedParameter("DESTINATION"))
                    destination = vector(d);
                plan_.formation_destinations.push_back(destination);
                std::vector<uint32_t> targets;
                if (const char* list = parameters_.FindNamedParameter("TARGETS")) {
                    const auto& known = ids_[environment];
                    for (const std::string& word : words_of(list)) {
                        const uint32_t id = id_number(word.c_str());
                        if (known.count(id) == 0)
                            fail("Could not find object!", word);
                        targets.push_back(id);
                    }
                }
                plan_.formation_targets.push_back(std::move(targets));
                const char* only = parameters_.FindNamedParameter("ATTACKONLY");
                plan_.formation_attack_only.push_back(only != nullptr && integer(only) != 0);
            } else if (is(c, "Follow")) {
                std::vector<uint32_t>& ids = plan_.follow[environment];
                for (uint32_t id : ids_in(environment))
                    ids.push_back(id);
            } else if (is(c, "Message")) {
                read_message(environment);
            } else if (is(c, "Window")) {
                read_window_memory(environment);
            } else if (is(c, "World")) {
                plan_.world_exact[environment] = exact_words();
            } else if (is(c, "BeginOrder")) {
                read_order(environment);
            } else {
                fail("Unknown command!", c);
            }
        }
    }

    // The words after the command of an exact line: each a finite number or a name word ('x' and hex
    // digits).
    std::vector<std::string> exact_words() const
    {
        std::string text = line_;
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        std::vector<std::string> words = words_of(text.c_str());
        if (!words.empty())
            words.erase(words.begin());
        for (const std::string& word : words) {
            if (word[0] == 'x') {
                if (word.size() % 2 != 1 || word.find_first_not_of("0123456789abcdef", 1) != std::string::npos)
                    fail("Invalid parameter!", command());
            } else {
                char* end = nullptr;
                const double value = std::strtod(word.c_str(), &end);
                if (end == word.c_str() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 3.5e38)
                    fail("Invalid parameter!", command());
            }
        }
        return words;
    }

    // A message line: its arrival (tick time), its stamp (level time, not negative) and its text.
    void read_message(rts_environment_c* environment)
    {
        const std::vector<std::string> words = exact_words();
        rts_exact_reader_c in(words, nullptr);
        rts_environment_c::spoken_text_t line;
        line.tick_time = in.f();
        line.level_time = in.f();
        const std::string text = in.s();
        if (!in.good() || !in.done() || !(line.level_time >= 0.0f) || text.find('\0') != std::string::npos)
            fail("Invalid parameter!", command());
        line.text = text.c_str();
        plan_.messages[environment].push_back(std::move(line));
    }

    // A HUD element's memory: its name, then words the element checks. An element the environment does
    // not have (its interface changed since) is passed over; words that do not fit the one it has are
    // refused.
    void read_window_memory(rts_environment_c* environment)
    {
        std::vector<std::string> words = exact_words();
        rts_exact_reader_c name_reader(words, nullptr);
        const std::string name = name_reader.s();
        if (!name_reader.good())
            fail("Invalid parameter!", command());
        words.erase(words.begin());
        const rts_window_c* window = environment->hud().find_or_null(name.c_str());
        if (window == nullptr)
            return;
        rts_exact_reader_c in(words, nullptr);
        if (!window->check_memory(in))
            fail("Invalid parameter!", command());
        plan_.windows.push_back({environment, name, std::move(words)});
    }

    static std::vector<std::string> words_of(const char* list)
    {
        std::vector<std::string> words;
        std::string word;
        for (const char* p = list;; ++p) {
            if (*p == ' ' || *p == '\t' || *p == '\0') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
                if (*p == '\0')
                    break;
            } else {
                word += *p;
            }
        }
        return words;
    }

    void take_id(uint32_t id, const char* name)
    {
        if (!all_ids_.insert(id).second)
            fail("Duplicate object id!", name);
    }

    void read_object(rts_environment_c* environment)
    {
        planned_object_t o;
        o.environment = environment;
        o.name = required(1);
        o.id = id_of("ID");
        const char* side = parameters_.FindNamedParameter("SPECIES");
        const char* object_class = parameters_.FindNamedParameter("CLASS");
        const char* type = required_named("TYPE");
        if (parameters_.FindNamedParameter("SHOOTER") != nullptr) {
            o.shooter = id_of("SHOOTER");
            o.gun = id_of("GUN");
            o.beam = parameters_.FindNamedParameter("BEAM") != nullptr && id_of("BEAM") != 0;
        } else {
            o.prototype = named_prototype(side, object_class, type);
        }
        take_id(o.id, o.name.c_str());
        // The defaults of a fresh object.
        o.record.orientation = o.record.direction = CVector3(0.0f, 0.0f, 1.0f);
        rts_object_state_t& r = o.record;
        for (;;) {
            next_in_block();
            const char* c = command();
            if (is(c, "EndObject"))
                break;
            if (is(c, "Position"))
                r.position = vector(required(1));
            else if (is(c, "Orientation"))
                r.orientation = vector(required(1));
            else if (is(c, "Direction"))
                r.direction = vector(required(1));
            else if (is(c, "LinearVelocity"))
                r.linear_velocity = vector(required(1));
            else if (is(c, "RallyPoint"))
                r.rally_point = vector(required(1));
            else if (is(c, "Rotation"))
                r.rotation = angles(required(1));
            else if (is(c, "AngularVelocity"))
                r.angular_velocity = angles(required(1));
            else if (is(c, "DriftRadius"))
                r.drift_radius = static_cast<float>(number(required(1)));
            else if (is(c, "Energy"))
                r.energy = fraction(required(1));
            else if (is(c, "Charged"))
                r.charged = fraction(required(1));
            else if (is(c, "Filled"))
                r.filled = fraction(required(1));
            else if (is(c, "Tactics"))
                r.tactics = tactics(required(1));
            else if (is(c, "Team"))
                r.team = static_cast<uint32_t>(integer(required(1)));
            else if (is(c, "States"))
                r.states = states(required(1));
            else if (is(c, "Exact"))
                o.exact = exact_words();
            else if (is(c, "Swept"))
                o.swept = true;
            else if (is(c, "HeldShots"))
                o.held_shots = exact_words();
            else if (is(c, "WaitingProduct"))
                o.waiting_product = exact_words();
            else if (is(c, "CargoExact") || is(c, "CargoHeldShots") || is(c, "CargoWaitingProduct")) {
                // Of the carried object of the Cargo line before.
                if (o.cargo.empty())
                    fail("Unknown command!", c);
                planned_cargo_t& cargo = o.cargo.back();
                (is(c, "CargoExact")       ? cargo.exact
                 : is(c, "CargoHeldShots") ? cargo.held_shots
                                           : cargo.waiting_product) = exact_words();
            } else if (is(c, "Cargo")) {
                planned_cargo_t cargo;
                cargo.name = required(1);
                cargo.id = id_of("ID");
                // Aboard a carried carrier: one of this object's cargo lines before (an older text has none).
                if (const char* in = parameters_.FindNamedParameter("IN")) {
                    const uint32_t carrier = id_of("IN");
                    const auto found = std::find_if(o.cargo.begin(), o.cargo.end(),
                                                    [carrier](const planned_cargo_t& c) { return c.id == carrier; });
                    if (found == o.cargo.end())
                        fail("Could not find object!", in);
                    cargo.carrier = static_cast<std::size_t>(found - o.cargo.begin());
                }
                // Written "(None)" for an object without a side or class: one of the level's prototypes.
                const char* cargo_side = required_named("SPECIES");
                const char* cargo_class = required_named("CLASS");
                const char* cargo_type = required_named("TYPE");
                const bool classed = std::strcmp(cargo_side, "(None)") != 0 && std::strcmp(cargo_class, "(None)") != 0;
                cargo.prototype =
                    named_prototype(classed ? cargo_side : nullptr, classed ? cargo_class : nullptr, cargo_type);
                take_id(cargo.id, cargo.name.c_str());
                cargo.record.orientation = cargo.record.direction = CVector3(0.0f, 0.0f, 1.0f);
                cargo.record.energy = fraction(required_named("ENERGY"));
                cargo.record.charged = fraction(required_named("CHARGED"));
                cargo.record.filled = fraction(required_named("FILLED"));
                cargo.record.tactics = tactics(required_named("TACTICS"));
                cargo.record.team = static_cast<uint32_t>(integer(required_named("TEAM")));
                cargo.record.states = states(required_named("STATES"));
                o.cargo.push_back(std::move(cargo));
            } else if (is(c, "ProductTemplate")) {
                r.product_templates.push_back(
                    class_prototype(required_named("SPECIES"), required_named("CLASS"), required(1)));
            } else if (is(c, "AssembleTemplate")) {
                r.queue_prototypes.push_back(
                    class_prototype(required_named("SPECIES"), required_named("CLASS"), required_named("TYPE")));
                r.queue_ids.push_back(id_of("ID"));
                r.queue_names.emplace_back(required(1));
                r.queue_spent.push_back(non_negative(required_named("COST")));
            } else {
                fail("Unknown command!", c);
            }
        }
        ids_[environment].insert(o.id);
        plan_.steps.push_back({step_t::object, environment, plan_.objects.size()});
        plan_.objects.push_back(std::move(o));
    }

    void read_order(rts_environment_c* environment)
    {
        planned_order_t order;
        for (;;) {
            next_in_block();
            const char* c = command();
            if (is(c, "EndOrder"))
                break;
            if (is(c, "Type")) {
                // One of the order types: another number would be carried out as nothing known.
                const int64_t type = integer(required(1));
                if (type < ORDER_NONE || type > ORDER_STOP)
                    fail("Invalid parameter!", command());
                order.type = static_cast<uint32_t>(type);
            } else if (is(c, "Source"))
                order.sources = ids_in(environment);
            else if (is(c, "Target"))
                order.targets = ids_in(environment);
            else if (is(c, "Destination"))
                order.destination = vector(required(1));
            else if (is(c, "Flags")) {
                const int64_t flags = integer(required(1));
                if (flags < 0 || (flags & ~int64_t{ORDER_KNOWN_FLAGS}) != 0)
                    fail("Invalid parameter!", command());
                order.flags = static_cast<uint32_t>(flags);
            } else
                fail("Unknown command!", c);
        }
        plan_.steps.push_back({step_t::order, environment, plan_.orders.size()});
        plan_.orders.push_back(std::move(order));
    }

    const rts_layout_c& level_;
    const std::string& text_;
    std::string file_name_;
    std::size_t position_ = 0;
    std::string line_;
    CScriptParameters parameters_;
    plan_t plan_;
    std::unordered_map<const rts_environment_c*, std::unordered_set<uint32_t>> ids_;
    // The pool prototypes the templates of PART= are counted in, listed at the first such line.
    mutable std::optional<std::vector<rts_object_c*>> pool_prototypes_;
    std::unordered_set<uint32_t> all_ids_;
    int line_number_ = 0;
    bool ended_ = false;
    std::unordered_map<const rts_species_c*, int> sides_seen_;
    std::unordered_map<const rts_environment_c*, int> environments_seen_;
};

// The level without its running state: no speech, no current cut scene, environment or side, no
// objects or orders, no applied inventions. The level keeps its id: a new one would shift the id of
// every object made after the load.
void empty_level(rts_layout_c& level)
{
    level.clear_announcements();
    level.set_active_cut_scene(nullptr);
    level.set_active_environment(nullptr);
    level.set_active_species(nullptr);
    for (const auto& environment : level.environments()) {
        environment->set_motion(nullptr);
        environment->orders().clear();
        environment->clear_speech_log();
        environment->clear_speech_queue();
        while (rts_object_c* o = environment->get_head()) {
            environment->remove_object(o);
            o->release();
        }
    }
    for (const auto& side : level.species())
        for (const auto& owner : side->invention_classes())
            for (const auto& invention : owner->inventions())
                invention->revoke();
}

// The loaded objects of one environment go into its list in the saved order. An object that is not a
// projectile goes to the head of the list and a projectile to its tail, so the others are added last
// first: the list then holds the saved order and the environment's unit lists hold the order in which
// the objects came into the game, as in the game that was saved.
void add_in_saved_order(rts_environment_c& environment, const std::vector<rts_object_c*>& objects)
{
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (!(*it)->is_projectile())
            environment.add_object(*it);
    for (rts_object_c* o : objects)
        if (o->is_projectile())
            environment.add_object(o);
}

// The body goes where the record says, as launching or drifting places it; the restored state word
// stays as it is.
void place_body(rts_object_c& object, const rts_object_state_t& r)
{
    rts_physical_object_c* body = object.get_body();
    if (body == nullptr)
        return;
    if (r.drift_radius > 0.0f) {
        body->start_drifting(r.drift_radius * 0.1f, r.drift_radius);
    } else {
        body->set_position(r.position);
        body->set_goal_point(r.position);
        body->set_angles(r.rotation);
        body->set_speed(r.linear_velocity.Length());
    }
}

rts_object_array_t objects_of(rts_environment_c& environment, const std::vector<uint32_t>& ids)
{
    rts_object_array_t out;
    out.reserve(ids.size());
    for (uint32_t id : ids)
        out.push_back(environment.find_object_by_id(id));
    return out;
}

// The order goes back into the environment's memory of orders as it was, without being given again
// (the world's words hold what it started).
void remember_order(rts_environment_c& environment, const rts_order_c& order)
{
    const bool local = (order.flags & ORDER_ISSUED_LOCALLY) != 0;
    rts_order_queue_c& queue = environment.orders();
    switch (order.type) {
    case ORDER_MOVE:
        queue.add_move(order.sources, order.destination, (order.flags & ORDER_MOVE_OPTION) != 0, local,
                       (order.flags & ORDER_MOVE_EXACT) != 0);
        break;
    case ORDER_DOCK:
        if (!order.targets.empty())
            queue.add_dock(order.targets.front(), order.sources, local);
        break;
    case ORDER_ATTACK:
        queue.add_attack(order.targets, order.sources, (order.flags & ORDER_ATTACK_OPTION) != 0, local);
        break;
    case ORDER_HARVEST: queue.add_harvest(order.targets, order.sources, local); break;
    case ORDER_TELEPORT:
        if (!order.targets.empty())
            queue.add_teleport(order.targets.front(), order.sources, local);
        break;
    case ORDER_STOP: queue.add_stop(order.sources, local); break;
    default: break;
    }
}

// The worlds' and the objects' running state word for word, once every object is in its list: first
// the worlds (groups bind their members), then each object (its body, behaviour and guns). Words that
// do not fit (another build of the objects) are reported and leave what the orders rebuilt.
void restore_exact(rts_layout_c& level, const plan_t& plan)
{
    std::unordered_map<uint32_t, rts_object_c*> by_id;
    for (const auto& environment : level.environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            by_id.emplace(o->id, o);
    // Carried objects as well: a transporter is held by its last passenger.
    for (const planned_object_t& p : plan.objects)
        for (const planned_cargo_t& c : p.cargo)
            if (c.made != nullptr)
                by_id.emplace(c.made->id, c.made);
    const auto resolve = [&by_id](uint32_t id) -> rts_object_c* {
        const auto found = by_id.find(id);
        return found != by_id.end() ? found->second : nullptr;
    };
    for (const auto& environment : level.environments()) {
        const auto words = plan.world_exact.find(environment.get());
        if (words == plan.world_exact.end() || environment->get_world() == nullptr)
            continue;
        rts_exact_reader_c in(words->second, resolve);
        if (!environment->get_world()->read_exact(in))
            ErrorLog::Warning("RTS", environment->get_name().c_str(), "Invalid world state!");
    }
    for (const planned_side_t& s : plan.sides) {
        cAI* ai = s.side->get_ai();
        if (s.ai_exact.empty() || ai == nullptr)
            continue;
        rts_exact_reader_c in(s.ai_exact, resolve);
        if (!ai->ReadExact(in))
            ErrorLog::Warning("RTS", s.side->get_name().c_str(), "Invalid opponent state!");
    }
    // An object's running state, its guns' held shots and its waiting product, each where the text has
    // them (the waiting product before the pools are read back); words that do not fit are warned of.
    const auto restore_running =
        [&resolve](rts_object_c* made, const std::string& name, const std::vector<std::string>& exact,
                   const std::vector<std::string>& held_shots, const std::vector<std::string>& waiting_product) {
            const auto read = [&](const std::vector<std::string>& words, const rts_exact_reader_c::resolver_t& resolver,
                                  const auto& fits) {
                rts_exact_reader_c in(words, resolver);
                if (!words.empty() && !fits(in))
                    ErrorLog::Warning("RTS", name.c_str(), "Invalid object state!");
            };
            read(exact, resolve, [&](rts_exact_reader_c& in) { return made->read_exact(in); });
            read(held_shots, nullptr, [&](rts_exact_reader_c& in) { return made->read_held_shots(in) && in.done(); });
            read(waiting_product, nullptr, [&](rts_exact_reader_c& in) { return made->read_waiting_product(in); });
        };
    for (const planned_object_t& p : plan.objects)
        if (!p.exact.empty() && p.made != nullptr)
            restore_running(p.made, p.name, p.exact, p.held_shots, p.waiting_product);
    // The volumes the saved game's last contact step placed, placed again where their objects stand.
    for (const planned_object_t& p : plan.objects)
        if (p.swept && p.made != nullptr && p.made->has_collision_volume())
            p.made->refresh_volume();
    for (const planned_object_t& p : plan.objects)
        for (const planned_cargo_t& c : p.cargo)
            if (c.made != nullptr)
                restore_running(c.made, c.name, c.exact, c.held_shots, c.waiting_product);
}

void carry_out(rts_layout_c& level, plan_t& plan)
{
    empty_level(level);
    uint32_t largest = 0;
    auto note = [&](uint32_t id) { largest = std::max(largest, id & kIdNumberMask); };

    // Objects are made as their steps come and added per environment before the first step that looks
    // them up (links, formations and orders follow every object block).
    std::vector<std::pair<rts_environment_c*, std::vector<rts_object_c*>>> made;
    std::unordered_map<uint32_t, rts_object_c*> made_by_id;
    bool added = false;
    auto add_made = [&] {
        if (added)
            return;
        added = true;
        for (auto& [environment, objects] : made)
            add_in_saved_order(*environment, objects);
    };

    for (const step_t& step : plan.steps) {
        if (step.kind == step_t::link || step.kind == step_t::formation || step.kind == step_t::order)
            add_made();
        switch (step.kind) {
        case step_t::side: {
            planned_side_t& s = plan.sides[step.index];
            for (rts_invention_c* invention : s.invented)
                invention->apply();
            s.side->restore_state(s.record);
            s.side->set_lost(s.lost);
            if (s.has_opponent) {
                s.side->set_ai_clocks(s.ai_clock, s.ai_time);
                if (cAI* ai = s.side->get_ai())
                    ai->SetRandomWords(s.ai_words);
            } else {
                // Saved before the side's first step (a game saved as its level starts): the running
                // game's clocks would make the opponent think at other ticks than the saved game's.
                s.side->reset_ai_clocks();
            }
            break;
        }
        case step_t::clocks: step.environment->set_clocks(step.clock, step.number); break;
        case step_t::camera_position:
            step.environment->update_camera(step.vector, step.environment->get_camera_rotation(), 0.0f);
            break;
        case step_t::camera_rotation:
            step.environment->update_camera(step.environment->get_camera_position(), step.vector, 0.0f);
            break;
        case step_t::target_distance:
            // An older text holds 0 for a pointer that was off the scene: the view keeps its distance.
            if (step.number > 0.0f)
                step.environment->set_focus_distance(step.number);
            break;
        case step_t::object: {
            planned_object_t& p = plan.objects[step.index];
            rts_object_c* o = nullptr;
            if (p.shooter != 0) {
                // A shot: cloned from its gun's prototype; left out when the gun is not there. A beam
                // goes back to its gun, which must be a laser gun without one.
                const auto shooter = made_by_id.find(p.shooter);
                const rts_behaviour_c* b = shooter != made_by_id.end() ? shooter->second->get_behaviour() : nullptr;
                rts_gun_c* gun = b != nullptr && p.gun < b->get_gun_count() ? b->get_guns()[p.gun].Get() : nullptr;
                if (gun != nullptr && p.beam && (!gun->is_laser_gun() || gun->get_beam() != nullptr))
                    gun = nullptr;
                const rts_object_c* shot = gun != nullptr ? gun->get_shot_prototype() : nullptr;
                if (shot == nullptr) {
                    ErrorLog::Warning("RTS", p.name.c_str(), "Could not find object!");
                    break;
                }
                o = const_cast<rts_object_c*>(shot)->clone();
                if (p.beam)
                    gun->adopt_beam(step.environment, o);
            } else {
                o = p.prototype->clone();
            }
            made_by_id[p.id] = o;
            o->id = p.id;
            o->name = p.name.c_str();
            note(p.id);
            // Every carried object made first, each put aboard its carrier in the text's order, then
            // restored with its own cargo.
            for (planned_cargo_t& c : p.cargo) {
                rts_object_c* carried = c.prototype->clone();
                carried->id = c.id;
                carried->name = c.name.c_str();
                c.made = carried;
                (c.carrier ? p.cargo[*c.carrier].record.cargo : p.record.cargo).push_back(carried);
                note(c.id);
            }
            for (planned_cargo_t& c : p.cargo)
                c.made->restore_state(c.record);
            for (uint32_t id : p.record.queue_ids)
                note(id);
            // Restored while the clone is inactive, placed, then added once.
            o->restore_state(p.record);
            place_body(*o, p.record);
            p.made = o;
            if (made.empty() || made.back().first != step.environment)
                made.emplace_back(step.environment, std::vector<rts_object_c*>{});
            made.back().second.push_back(o);
            break;
        }
        case step_t::link:
            step.environment->find_object_by_id(step.first_id)
                ->portal_link(step.other, step.other->find_object_by_id(step.second_id));
            break;
        case step_t::formation: {
            if (plan.world_exact.count(step.environment) != 0)
                break; // the world's words restore the group
            const rts_object_array_t members = objects_of(*step.environment, plan.formations[step.index]);
            if (!members.empty()) {
                const std::optional<CVector3>& destination = plan.formation_destinations[step.index];
                const std::vector<uint32_t>& targets = plan.formation_targets[step.index];
                if (!targets.empty())
                    step.environment->attack_group_to_group(objects_of(*step.environment, targets), members,
                                                            plan.formation_attack_only[step.index], true);
                else
                    step.environment->move_group(members, destination ? *destination : members.front()->get_position(),
                                                 false, true);
                // The line names the leader first; the new group keeps it as its leader.
                if (rts_world_c* world = step.environment->get_world())
                    world->set_group_leader(members.front());
            }
            break;
        }
        case step_t::order: {
            const planned_order_t& p = plan.orders[step.index];
            rts_order_c order;
            order.type = p.type;
            order.sources = objects_of(*step.environment, p.sources);
            order.targets = objects_of(*step.environment, p.targets);
            order.destination = p.destination;
            order.flags = p.flags;
            if (plan.world_exact.count(step.environment) != 0)
                remember_order(*step.environment, order);
            else
                order.execute(*step.environment);
            break;
        }
        }
    }
    add_made();
    restore_exact(level, plan);
    // The sides' power as the saved game's last tick left it: the next tick's objects run with it.
    for (const auto& side : level.species())
        side->compute_power();
    if (!plan.pools.empty()) {
        rts_exact_reader_c in(plan.pools, nullptr);
        std::vector<rts_object_c*> prototypes;
        savegame_pool_prototypes(level, prototypes, !plan.pools_radii_only);
        for (rts_object_c* p : prototypes)
            if (!in.good())
                break;
            else if (plan.pools_radii_only)
                p->read_pool_radii(in);
            else
                p->read_pool(in);
        if (!in.good() || !in.done())
            ErrorLog::Warning("RTS", level.get_name().c_str(), "Invalid pools!");
    }
    // The counter as saved, so that the next ids are those the saved game would draw; an older text
    // only raises it above every loaded id.
    if (plan.has_last_id)
        rts_set_object_ids(std::max(plan.last_id, largest));
    else
        rts_raise_object_ids(largest);
    if (plan.has_clocks)
        level.set_clocks(plan.level_clock, plan.tick_clock, plan.script_clock);
    if (plan.has_random) {
        WorldRandom().SetWord(plan.random_word);
        rts_set_random_state(plan.motion_random);
        set_level_seed(plan.seed);
    }
    if (plan.has_script_random && level.get_level_manager() != nullptr)
        level.get_level_manager()->SetRandomState(plan.script_random);

    if (plan.has_objective)
        level.set_objective_index(plan.objective);
    if (plan.has_level_time)
        level.set_level_time(plan.level_time);
    if (plan.has_parameters)
        level.load_level_parameters(plan.parameters);
    // After the script's "Load": the globals as they were saved are what the script goes on with.
    if (!plan.script_globals.empty() && level.get_level_manager() != nullptr) {
        rts_exact_reader_c in(plan.script_globals, nullptr);
        if (!level.get_level_manager()->LoadGlobals(in))
            ErrorLog::Warning("RTS", level.get_name().c_str(), "Invalid script globals!");
    }
    if (plan.has_highlight)
        level.set_highlight(plan.highlight);
    if (plan.has_active_species)
        level.set_active_species(plan.active_species);
    if (plan.has_active_environment)
        level.set_active_environment(plan.active_environment);
}

// What the environments' interfaces keep, once the level holds the loaded game and has noted the load
// (a HUD element that forgets on a load takes its memory back after that): the follow marks, the message
// lines as saved (an older text leaves them empty) and each HUD element's memory.
void restore_interface(const plan_t& plan)
{
    for (const auto& [environment, ids] : plan.follow)
        for (uint32_t id : ids)
            if (rts_object_c* o = environment->find_object_by_id(id))
                o->state_flags |= OBJECT_STATE_POINTED;
    for (const auto& [environment, lines] : plan.messages)
        environment->set_speech_log(lines);
    for (const plan_t::window_memory_t& memory : plan.windows)
        if (rts_window_c* window = memory.environment->hud().find_or_null(memory.name.c_str())) {
            rts_exact_reader_c in(memory.words, nullptr);
            window->read_memory(in);
        }
}

} // namespace

std::optional<savegame_error_t> load_savegame_text(rts_layout_c& level, const std::string& text, const char* file_name)
{
    plan_t plan;
    planner_c planner(level, text, file_name);
    try {
        plan = planner.run();
    } catch (const failure_t& f) {
        savegame_error_t error = f.error;
        error.file = file_name != nullptr ? file_name : "";
        error.line = planner.line_number();
        return error;
    }
    carry_out(level, plan);
    level.note_savegame_read();
    restore_interface(plan);
    return std::nullopt;
}

std::string savegame_error_text(const savegame_error_t& error)
{
    if (error.line > 0)
        return error.file + ":" + std::to_string(error.line) + ": " + error.message + " (" + error.location + ")";
    return error.location + ": " + error.message;
}

std::optional<savegame_error_t> load_game(rts_layout_c& level, const char* archive_path, const char* entry_name)
{
    std::error_code code;
    if (archive_path == nullptr || entry_name == nullptr)
        return savegame_error_t{"Could not open file!", archive_path != nullptr ? archive_path : ""};
    const std::string path = FileShell::DiskPath(archive_path, false).c_str();
    if (!std::filesystem::is_regular_file(path, code))
        return savegame_error_t{"Could not open file!", archive_path};
    // The archive is outside input: a damaged one is refused with the archive layer's message before
    // the level is touched, instead of ending the program.
    std::string text;
    if (auto failure = ReadZrkEntry(path.c_str(), entry_name, text))
        return savegame_error_t{failure->message,
                                failure->message == "File does not exist!" ? failure->location : archive_path};
    return load_savegame_text(level, text, entry_name);
}

void LoadSavegame(rts_layout_c& level, const char* archive_path, const char* entry_name)
{
    if (auto error = load_game(level, archive_path, entry_name))
        ErrorLog::Fatal("RTS", error->location.c_str(), error->message.c_str());
}
