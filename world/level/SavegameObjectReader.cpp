// The savegame reader's first pass over an environment's objects (their state, cargo, products and
// templates, and the prototypes they are made from) and its orders (SavegamePlan.h).
#include <algorithm>
#include <cstring>

#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/environment/OrderQueue.h"
#include "world/level/Layout.h"
#include "world/level/SavegamePlan.h"
#include "world/objects/ObjectClass.h"

namespace savegame_reading {

// A share: energy, charge and fill are fractions of their full amount.
float planner_c::fraction(const char* text) const
{
    const double value = number(text);
    if (value < 0.0 || value > 1.0)
        fail("Invalid parameter!", command());
    return static_cast<float>(value);
}

// The tactics: 0, 1 or 2.
uint32_t planner_c::tactics(const char* text) const
{
    const int64_t value = integer(text);
    if (value < 0 || value > 2)
        fail("Invalid parameter!", command());
    return static_cast<uint32_t>(value);
}

// A state word: only the defined bits that a savegame keeps.
uint32_t planner_c::states(const char* text) const
{
    const int64_t value = integer(text);
    if (value < 0 || (static_cast<uint32_t>(value) & (kSavedStateBits ^ 0xFFFFFFFFu)) != 0)
        fail("Invalid parameter!", command());
    return static_cast<uint32_t>(value);
}

rts_object_c* planner_c::in_list(const rts_object_list_c& list, const char* name)
{
    for (rts_object_c* o = list.get_head(); o != nullptr; o = o->get_next())
        if (StrEqualNoCase(o->get_name().c_str(), name))
            return o;
    return nullptr;
}

// The prototype of the class of the side, all named.
rts_object_c* planner_c::class_prototype(const char* side_name, const char* class_name, const char* type) const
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

rts_object_c* planner_c::level_prototype(const char* type) const
{
    if (rts_object_c* p = in_list(level_, type))
        return p;
    fail("Could not find object!", type);
}

// The prototype a line names: a template among the pool prototypes (PART=, with its TYPE for a
// check), else the class prototype of a side's class, else one of the level's own.
rts_object_c* planner_c::named_prototype(const char* side, const char* object_class, const char* type) const
{
    if (const char* part = parameters_.FindNamedParameter("PART")) {
        const uint32_t index = id_of("PART");
        if (!pool_prototypes_) {
            parts_moved_ = text_parts_moved();
            pool_prototypes_.emplace();
            savegame_pool_prototypes(level_, *pool_prototypes_);
        }
        const std::vector<rts_object_c*>& prototypes = *pool_prototypes_;
        if (parts_moved_ && index >= pools_before_parts())
            return nullptr;
        if (index < prototypes.size() && StrEqualNoCase(prototypes[index]->get_name().c_str(), type))
            return prototypes[index];
        fail("Could not find object!", part);
    }
    return side != nullptr && object_class != nullptr ? class_prototype(side, object_class, type)
                                                      : level_prototype(type);
}

std::size_t planner_c::pools_before_parts() const
{
    if (!pools_before_parts_) {
        std::vector<rts_object_c*> prototypes;
        savegame_pool_prototypes(level_, prototypes, false);
        pools_before_parts_ = prototypes.size();
    }
    return *pools_before_parts_;
}

bool planner_c::text_parts_moved() const
{
    // The pools come last, after every object: the line is looked up ahead of the reading.
    const std::string key = "\nPoolState ";
    const std::size_t at = text_.find(key);
    if (at == std::string::npos)
        return false;
    const std::size_t from = at + key.size();
    const std::size_t end = text_.find_first_of("\r\n", from);
    const std::string list = text_.substr(from, end == std::string::npos ? std::string::npos : end - from);
    return savegame_parts_moved(level_, words_of(list.c_str()));
}

void planner_c::take_id(uint32_t id, const char* name)
{
    if (!all_ids_.insert(id).second)
        fail("Duplicate object id!", name);
}

void planner_c::read_object(rts_environment_c* environment)
{
    const int begin_line = line_number_;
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
    // The lines of the object's running state and of each carried object's, checked at the block's end.
    state_lines_t lines;
    std::vector<state_lines_t> cargo_lines;
    // The carried object of the Cargo line before, which a Cargo... line is of.
    const auto carried = [&](const char* c) -> planned_cargo_t& {
        if (o.cargo.empty())
            fail("Unknown command!", c);
        return o.cargo.back();
    };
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
        else if (is(c, "Exact")) {
            o.exact = exact_words();
            lines.exact = line_number_;
        } else if (is(c, "Swept"))
            o.swept = true;
        else if (is(c, "HeldShots")) {
            o.held_shots = exact_words();
            lines.held_shots = line_number_;
        } else if (is(c, "WaitingProduct")) {
            o.waiting_product = exact_words();
            lines.waiting_product = line_number_;
        } else if (is(c, "ExitHeld")) {
            // Only a portal holds a traveller inside (a shot, or a part of an earlier build's text left
            // out, is none).
            const rts_object_c* kind = o.prototype != nullptr ? o.prototype->get_prototype() : nullptr;
            if (kind == nullptr || !kind->has_class(OBJECT_PORTAL))
                fail("Unknown command!", c);
            o.exit_held_since = static_cast<float>(number(required(1)));
        } else if (is(c, "CargoExact") || is(c, "CargoHeldShots") || is(c, "CargoWaitingProduct")) {
            planned_cargo_t& cargo = carried(c);
            state_lines_t& at = cargo_lines[o.cargo.size() - 1];
            (is(c, "CargoExact")       ? cargo.exact
             : is(c, "CargoHeldShots") ? cargo.held_shots
                                       : cargo.waiting_product) = exact_words();
            (is(c, "CargoExact")       ? at.exact
             : is(c, "CargoHeldShots") ? at.held_shots
                                       : at.waiting_product) = line_number_;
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
            if (cargo.prototype == nullptr)
                fail("Could not find object!", cargo_type);
            take_id(cargo.id, cargo.name.c_str());
            cargo.record.orientation = cargo.record.direction = CVector3(0.0f, 0.0f, 1.0f);
            cargo.record.energy = fraction(required_named("ENERGY"));
            cargo.record.charged = fraction(required_named("CHARGED"));
            cargo.record.filled = fraction(required_named("FILLED"));
            cargo.record.tactics = tactics(required_named("TACTICS"));
            cargo.record.team = static_cast<uint32_t>(integer(required_named("TEAM")));
            cargo.record.states = states(required_named("STATES"));
            o.cargo.push_back(std::move(cargo));
            cargo_lines.emplace_back();
        } else if (is(c, "ProductTemplate") || is(c, "CargoProductTemplate")) {
            // A carried builder's or factory's follow its Cargo line (an older text has none).
            rts_object_state_t& into = is(c, "ProductTemplate") ? r : carried(c).record;
            into.product_templates.push_back(
                class_prototype(required_named("SPECIES"), required_named("CLASS"), required(1)));
        } else if (is(c, "WaitingProductTemplate") || is(c, "CargoWaitingProductTemplate")) {
            // After the waiting product's line.
            const bool own = is(c, "WaitingProductTemplate");
            if (own ? o.waiting_product.empty() : carried(c).waiting_product.empty())
                fail("Unknown command!", c);
            (own ? o.waiting_product_templates : carried(c).waiting_product_templates)
                .push_back(class_prototype(required_named("SPECIES"), required_named("CLASS"), required(1)));
        } else if (is(c, "AssembleTemplate") || is(c, "CargoAssembleTemplate")) {
            rts_object_state_t& into = is(c, "AssembleTemplate") ? r : carried(c).record;
            into.queue_prototypes.push_back(
                class_prototype(required_named("SPECIES"), required_named("CLASS"), required_named("TYPE")));
            // The object made for the entry bears its id: an id the text names twice would be two objects'.
            const uint32_t queued = id_of("ID");
            take_id(queued, required(1));
            into.queue_ids.push_back(queued);
            into.queue_names.emplace_back(required(1));
            into.queue_spent.push_back(non_negative(required_named("COST")));
        } else {
            fail("Unknown command!", c);
        }
    }
    const std::size_t index = plan_.objects.size();
    ids_[environment].insert(o.id);
    planned_.emplace(o.id, index);
    plan_.steps.push_back({step_t::object, environment, index});
    const bool shot = o.shooter != 0;
    plan_.objects.push_back(std::move(o));
    if (shot)
        shots_.push_back({index, begin_line, lines, std::move(cargo_lines)});
    else
        check_running_state(index, lines, cargo_lines);
}

// The running state lines of an object and of what it carries, each checked against the object the load
// makes for it, as the load reads them (an object's own only behind its Exact line): words that do not
// fit (a word too many or too few, a text of another build's objects) refuse the savegame, naming the
// line, before the level is touched.
void planner_c::check_running_state(std::size_t index, const state_lines_t& lines,
                                    const std::vector<state_lines_t>& cargo_lines) const
{
    const planned_object_t& o = plan_.objects[index];
    const auto check = [](bool fits, int line, const std::string& name) {
        if (fits)
            return;
        savegame_error_t error("Invalid object state!", name);
        error.line = line;
        throw failure_t{error};
    };
    const auto check_record = [&check](const rts_object_c* made_from, const std::string& name,
                                       const rts_object_state_t& record, const std::vector<std::string>& exact,
                                       const std::vector<std::string>& held_shots,
                                       const std::vector<std::string>& waiting_product, const state_lines_t& at) {
        if (!exact.empty())
            check(made_from->exact_fits(exact), at.exact, name);
        if (!held_shots.empty())
            check(made_from->held_shots_fit(held_shots), at.held_shots, name);
        if (!waiting_product.empty())
            check(rts_object_c::waiting_product_fits(waiting_product, record.queue_ids, record.queue_prototypes),
                  at.waiting_product, name);
    };
    if (const rts_object_c* made_from = made_from_prototype(index); made_from != nullptr && !o.exact.empty())
        check_record(made_from, o.name, o.record, o.exact, o.held_shots, o.waiting_product, lines);
    for (std::size_t i = 0; i < o.cargo.size(); ++i) {
        const planned_cargo_t& c = o.cargo[i];
        check_record(c.prototype->get_prototype(), c.name, c.record, c.exact, c.held_shots, c.waiting_product,
                     cargo_lines[i]);
    }
}

const rts_gun_c* planned_gun(const planned_object_t& shooter, uint32_t gun)
{
    const rts_behaviour_c* b =
        shooter.prototype != nullptr ? shooter.prototype->get_prototype()->get_behaviour() : nullptr;
    return b != nullptr && gun < b->get_gun_count() ? b->get_guns()[gun].Get() : nullptr;
}

// The prototype the load clones an object from: its own, or for a shot in flight its gun's shot; none
// for a shot the load leaves out (the gun not there, a beam's gun not a laser gun or driving a beam of an
// earlier line already).
const rts_object_c* planner_c::made_from_prototype(std::size_t index) const
{
    const planned_object_t& o = plan_.objects[index];
    if (o.shooter == 0)
        return o.prototype != nullptr ? o.prototype->get_prototype() : nullptr;
    const auto shooter = planned_.find(o.shooter);
    const rts_gun_c* gun = shooter != planned_.end() ? planned_gun(plan_.objects[shooter->second], o.gun) : nullptr;
    if (gun == nullptr)
        return nullptr;
    if (o.beam) {
        if (!gun->is_laser_gun())
            return nullptr;
        for (std::size_t i = 0; i < index; ++i) {
            const planned_object_t& earlier = plan_.objects[i];
            if (earlier.beam && earlier.shooter == o.shooter && earlier.gun == o.gun)
                return nullptr;
        }
    }
    const rts_object_c* shot = gun->get_shot_prototype();
    return shot != nullptr ? shot->get_prototype() : nullptr;
}

// Once every object is planned: a shooter may stand anywhere in the text (the game names one of the
// shot's own environment where it can, else one of another). A SHOOTER that names no object of the text,
// or a shot, is no text of the game's: refused, naming the shot's line.
void planner_c::check_shots() const
{
    for (const shot_lines_t& s : shots_) {
        const planned_object_t& o = plan_.objects[s.index];
        const auto shooter = planned_.find(o.shooter);
        if (shooter == planned_.end() || plan_.objects[shooter->second].shooter != 0) {
            savegame_error_t error("Could not find object!", std::to_string(o.shooter));
            error.line = s.line;
            throw failure_t{error};
        }
        check_running_state(s.index, s.lines, s.cargo_lines);
    }
}

void planner_c::read_order(rts_environment_c* environment)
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

} // namespace savegame_reading
