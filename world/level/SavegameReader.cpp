// The savegame reader's first pass over the level's lines, its sides and its environments, with the
// words of the text and the names of the level they resolve; and the savegame's entry points, which run
// both passes (SavegamePlan.h).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unordered_set>

#include "base/archive/ZrkEntryReader.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/DiskFile.h"
#include "world/environment/WorldSimulation.h"
#include "world/hooks/GameHooks.h"
#include "world/level/Layout.h"
#include "world/level/LevelParameters.h"
#include "world/level/Savegame.h"
#include "world/level/SavegamePlan.h"
#include "world/objects/ExactState.h"
#include "world/objects/ObjectClass.h"

namespace savegame_reading {

plan_t planner_c::run()
{
    bool header = false;
    while (next_command()) {
        const char* c = command();
        // The text must start with its top keyword: anything else (an empty entry, another file) is
        // not a savegame.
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
        } else if (is(c, "Pools") || is(c, "PoolState")) {
            plan_.pools = exact_words();
            plan_.pools_radii_only = is(c, "Pools");
            pools_line_ = line_number_;
        } else if (is(c, "PoolProductTemplate")) {
            // The pool of a builder or factory: a level's or a side's prototype, before the parts. Its
            // instance is checked against the pools' line, which may come after it (check_pools).
            plan_t::pool_template_t t;
            t.pool = id_of("POOL");
            t.instance = id_of("INSTANCE");
            const std::string pool = std::string("POOL=") + required_named("POOL");
            if (t.pool >= pools_before_parts())
                fail("Could not find object!", pool);
            t.product = class_prototype(required_named("SPECIES"), required_named("CLASS"), required(1));
            plan_.pool_templates.push_back(t);
            pool_template_lines_.push_back({line_number_, pool, required_named("INSTANCE")});
        } else if (is(c, "ScriptGlobals")) {
            // Read by the level's script, when it has one, as the load will read them.
            plan_.script_globals = exact_words();
            if (const CLevelManager* manager = level_.get_level_manager();
                manager != nullptr && !manager->GlobalsFit(plan_.script_globals))
                fail("Invalid parameter!", command());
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
    // blocks would otherwise load as a level without its orders or some of its objects. Every text,
    // an older one without the end line too, holds every side once and every environment twice: one
    // that ends before its blocks (the header alone, or its first lines) would empty the level.
    if (plan_.has_clocks && !ended_)
        fail("Unexpected end of file!", file_name_);
    for (const auto& side : level_.species())
        if (sides_seen_[side.get()] != 1)
            fail("Unexpected end of file!", file_name_);
    for (const auto& environment : level_.environments())
        if (environments_seen_[environment.get()] != 2)
            fail("Unexpected end of file!", file_name_);
    check_shots();
    check_pools();
    check_worlds();
    return std::move(plan_);
}

void planner_c::check_worlds()
{
    // An environment's words may name only the objects planned in it (ids_): not those of another
    // environment (planned_) nor those aboard a carrier.
    std::unordered_set<uint32_t> carried;
    for (const planned_object_t& p : plan_.objects)
        for (const planned_cargo_t& c : p.cargo)
            carried.insert(c.id);
    // A line that does not fit is read as if the text had none: of a line given twice, the last copy
    // that fits is read.
    for (auto& [environment, lines] : world_lines_) {
        const std::unordered_set<uint32_t>& own = ids_[environment];
        const std::function<bool(uint32_t)> foreign = [&](uint32_t id) {
            return own.count(id) == 0 && (planned_.count(id) != 0 || carried.count(id) != 0);
        };
        const rts_world_c* world = environment->get_world();
        for (std::vector<std::string>& words : lines) {
            rts_exact_reader_c in(words, nullptr);
            if (world != nullptr && world->has_exact_state() && !world->fits_exact(in, foreign))
                plan_.unfit_worlds.insert(environment);
            else
                plan_.world_exact[environment] = std::move(words);
        }
    }
}

void planner_c::check_pools()
{
    std::vector<uint32_t> counts;
    if (!plan_.pools.empty()) {
        std::vector<rts_object_c*> prototypes;
        plan_.pools_moved = !plan_.pools_radii_only && savegame_parts_moved(level_, plan_.pools);
        savegame_pool_prototypes(level_, prototypes, !plan_.pools_radii_only && !plan_.pools_moved);
        // An earlier build's words go on past the level's and the sides' prototypes (its parts').
        auto fit = rts_object_c::pool_counts(prototypes, plan_.pools, plan_.pools_radii_only, !plan_.pools_moved);
        if (!fit)
            fail_at(pools_line_, "Invalid parameter!", plan_.pools_radii_only ? "Pools" : "PoolState");
        counts = std::move(*fit);
    }
    // A template names the pools' line when the text has none or an empty one (which gives no pool), its
    // POOL when there is no such pool, and
    // its INSTANCE when the pool does not hold that many.
    for (std::size_t i = 0; i < plan_.pool_templates.size(); ++i) {
        const plan_t::pool_template_t& t = plan_.pool_templates[i];
        const pool_template_line_t& words = pool_template_lines_[i];
        if (pools_line_ == 0 || plan_.pools.empty())
            fail_at(words.line, "Parameter not found!", "PoolState");
        if (t.pool >= counts.size())
            fail_at(words.line, "Could not find object!", words.pool);
        if (t.instance >= counts[t.pool])
            fail_at(words.line, "Could not find object!", words.instance);
    }
}

// The next line with a command; false at the end of the text.
bool planner_c::next_command()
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
void planner_c::next_in_block()
{
    if (!next_command())
        fail("Unexpected end of file!", file_name_);
}

const char* planner_c::required(int index) const
{
    const char* p = parameters_.FindParameter(index);
    if (p == nullptr)
        fail("Invalid number of parameters!", command());
    return p;
}

const char* planner_c::required_named(const char* key) const
{
    const char* p = parameters_.FindNamedParameter(key);
    if (p == nullptr)
        fail("Parameter not found!", key);
    return p;
}

double planner_c::number(const char* text) const
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 3.4e38)
        fail("Invalid parameter!", command());
    return value;
}

int64_t planner_c::integer(const char* text) const
{
    const double value = number(text);
    if (value < -2147483648.0 || value > 4294967295.0)
        fail("Invalid parameter!", command());
    return static_cast<int64_t>(value);
}

uint32_t planner_c::id_number(const char* text) const
{
    const int64_t value = integer(text);
    if (value < 0)
        fail("Invalid parameter!", command());
    return static_cast<uint32_t>(value);
}

double planner_c::non_negative(const char* text) const
{
    const double value = number(text);
    if (value < 0.0)
        fail("Invalid parameter!", command());
    return value;
}

// Three numbers in f64, braces optional: every one finite and within the f32 range.
void planner_c::triple(const char* text, double (&out)[3]) const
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

CVector3 planner_c::vector(const char* text) const
{
    double v[3];
    triple(text, v);
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Degrees to radians in f64, then narrowed: the writer's f64 degrees come back to the same f32.
CVector3 planner_c::angles(const char* text) const
{
    double d[3];
    triple(text, d);
    return {static_cast<float>(d[0] * kRadiansPerDegree), static_cast<float>(d[1] * kRadiansPerDegree),
            static_cast<float>(d[2] * kRadiansPerDegree)};
}

// The words after the command of an exact line: each a finite number or a name word ('x' and hex
// digits).
std::vector<std::string> planner_c::exact_words() const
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

std::vector<std::string> planner_c::words_of(const char* list)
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

rts_species_c* planner_c::side_named(const char* name, uint32_t id) const
{
    for (const auto& side : level_.species())
        if (side->get_id() == id) {
            if (!StrEqualNoCase(side->get_name().c_str(), name))
                fail("Inconsistent species name!", name);
            return side.get();
        }
    // A side's id is the count of what its level made before it, the earlier sides' prototypes and their
    // guns' shot templates among them: an earlier build's text, whose sides carried another number of
    // guns, names them by other ids. With no side of that id, the side of that name is the one.
    for (const auto& side : level_.species())
        if (StrEqualNoCase(side->get_name().c_str(), name))
            return side.get();
    fail("Could not find species!", name);
}

rts_environment_c* planner_c::environment_named(const char* name, uint32_t id) const
{
    for (const auto& environment : level_.environments())
        if (environment->get_id() == id) {
            if (!StrEqualNoCase(environment->get_name().c_str(), name))
                fail("Inconsistent environment name!", name);
            return environment.get();
        }
    fail("Could not find environment!", name);
}

rts_invention_class_c* planner_c::invention_class(const rts_species_c& side, const char* name) const
{
    for (const auto& c : side.invention_classes())
        if (StrEqualNoCase(c->get_name().c_str(), name))
            return c.get();
    fail("Could not find invention class!", name);
}

rts_invention_c* planner_c::invention(const rts_invention_class_c& owner, const char* name)
{
    for (const auto& i : owner.inventions())
        if (StrEqualNoCase(i->get_name_key().c_str(), name))
            return i.get();
    fail("Could not find invention!", name);
}

void planner_c::read_side(rts_species_c* side)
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
            planned.ai_exact.push_back(exact_words());
        } else {
            fail("Unknown command!", c);
        }
    }
    plan_.steps.push_back({step_t::side, nullptr, plan_.sides.size()});
    plan_.sides.push_back(std::move(planned));
}

void planner_c::read_environment(rts_environment_c* environment)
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
            world_lines_[environment].push_back(exact_words());
        } else if (is(c, "BeginOrder")) {
            read_order(environment);
        } else {
            fail("Unknown command!", c);
        }
    }
}

std::vector<uint32_t> planner_c::ids_in(rts_environment_c* environment)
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

// A message line: its arrival (tick time), its stamp (level time, not negative) and its text.
void planner_c::read_message(rts_environment_c* environment)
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
void planner_c::read_window_memory(rts_environment_c* environment)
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

} // namespace savegame_reading

std::optional<savegame_error_t> load_savegame_text(rts_layout_c& level, const std::string& text, const char* file_name)
{
    savegame_reading::plan_t plan;
    savegame_reading::planner_c planner(level, text, file_name);
    try {
        plan = planner.run();
    } catch (const savegame_reading::failure_t& f) {
        savegame_error_t error = f.error;
        error.file = file_name != nullptr ? file_name : "";
        if (error.line == 0) // a failure of the line read last
            error.line = planner.line_number();
        return error;
    }
    savegame_reading::carry_out(level, plan);
    level.note_savegame_read();
    savegame_reading::restore_interface(plan);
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
