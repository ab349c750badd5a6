// The savegame reader's first pass over an environment's objects (their state, cargo, products and
// templates, and the prototypes they are made from) and its orders (SavegamePlan.h).
#include <algorithm>
#include <cstring>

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

void planner_c::take_id(uint32_t id, const char* name)
{
    if (!all_ids_.insert(id).second)
        fail("Duplicate object id!", name);
}

void planner_c::read_object(rts_environment_c* environment)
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
