/*
 * Turns changes in the level into spoken cues. Each update compares the player's species and this
 * environment with what earlier updates saw, and plays a cue on each new event: the army becoming
 * selectable, new build options, finished research, new or lost units, full charges, power going
 * short, and funds running out while money is being spent. What has been seen is kept in sets and
 * lists that reset() clears whenever the level's generation changes. write_memory stores that
 * memory in a fixed order, and read_memory applies it only when the whole input parses.
 */
#include "interface/Prompt.h"

#include <algorithm>

#include "interface/HudQueries.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ExactState.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

rts_prompt_c::rts_prompt_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                           rts_speech_c* const (&cues)[CUES])
    : rts_window_c(name), layout(level), environment(environment), level_generation(level->get_generation())
{
    // A null cue leaves its slot empty, and say() then stays silent for it.
    for (int i = 0; i < CUES; ++i)
        cues_[i].reset(cues[i]);
}

rts_prompt_c::~rts_prompt_c() = default;

void rts_prompt_c::reset()
{
    had_selectable = false;
    option_counts.clear();
    option_passes = 0;
    known_inventions.clear();
    inventions_seeded = false;
    known_units.clear();
    units_seeded = false;
    known_losses.clear();
    charged_units.clear();
    last_power_balance = 0.0f;
    last_fund = 0.0;
}

void rts_prompt_c::say(cue_e cue)
{
    if (cues_[cue])
        environment->play_speech(cues_[cue].get());
}

bool rts_prompt_c::update(float, float)
{
    // A new level generation makes everything seen so far stale, so the memory is cleared and each
    // check seeds again.
    if (layout->get_generation() != level_generation) {
        reset();
        level_generation = layout->get_generation();
    }
    // While the prompt hold is nonzero only the build-option counts are tracked; every other check
    // waits until the hold ends.
    const bool held = layout->get_prompt_hold() != 0;
    rts_species_c* side = layout->get_active_species();

    // Army ready.
    if (!held) {
        const bool s = hud_queries::has_selectable_object(environment);
        // BATTLEPLAN is said when nothing selectable turns into something selectable, including
        // the first update that finds something.
        if (!had_selectable && s)
            say(BATTLEPLAN);
        had_selectable = s;
    }

    // New build options (runs even while held).
    if (side != nullptr) {
        const bool had_counts = !option_counts.empty();
        bool changed = false;
        std::size_t i = 0;
        for (const auto& object_class : side->object_classes())
            for (const rts_object_c* p = object_class->get_head(); p != nullptr; p = p->get_next()) {
                if (!p->has_class(OBJECT_BUILDER | OBJECT_FACTORY))
                    continue;
                const rts_object_c* producer = environment->find_object_of_type(p);
                // Each builder or factory template of the species has a slot i in class order. Its
                // count is the number of product templates of this environment's object of that
                // type, or 0 when there is none.
                const auto c = producer != nullptr ? static_cast<uint32_t>(producer->product_templates().size()) : 0u;
                if (i >= option_counts.size()) {
                    option_counts.push_back(c);
                    changed = true;
                } else {
                    if (c > option_counts[i])
                        changed = true;
                    option_counts[i] = c;
                }
                ++i;
            }
        // The first filling is silent because there were no counts before, and so is the first
        // growth after it, which only raises option_passes to 1: counts 2, then 3, then 4 give
        // silence, silence, then NEW_OPTIONS.
        if (changed && had_counts) {
            if (option_passes > 0)
                say(NEW_OPTIONS);
            ++option_passes;
        }
    }
    if (held)
        return true;

    rts_species_c* player = side;
    // Inventions done.
    if (side != nullptr) {
        for (const auto& invention_class : side->invention_classes())
            for (const auto& invention : invention_class->inventions()) {
                if (!invention->is_researched() || known_inventions.count(invention->get_id()) != 0)
                    continue;
                known_inventions.insert(invention->get_id());
                // The first pass only records what is already researched; RESEARCH is said for
                // inventions finished later.
                if (inventions_seeded)
                    say(RESEARCH);
            }
        inventions_seeded = true;
    }

    // New units: those of every environment at the first run are known.
    for (const auto& e : layout->environments())
        for (const rts_object_c* unit : e->units()) {
            // The player's units in every environment are recorded, but BUILD is said only for
            // later new ones in this environment.
            if (unit->side == nullptr || unit->side != player || known_units.count(unit->get_id()) != 0)
                continue;
            known_units.insert(unit->get_id());
            if (units_seeded && e.get() == environment)
                say(BUILD);
        }
    units_seeded = true;

    // Losses and charges.
    for (const rts_object_c* unit : environment->units()) {
        if (unit->side == nullptr || unit->side != player)
            continue;
        if (unit->is_destroyed() && known_losses.count(unit->get_id()) == 0) {
            known_losses.insert(unit->get_id());
            say(DESTROY);
        }
        if (!(hud_queries::charge_rate(unit) > 0.0f))
            continue;
        auto it = std::find(charged_units.begin(), charged_units.end(), unit->get_id());
        // CHARGE is said when a charging unit's charge equals exactly 1; the unit is forgotten
        // once it drops below 1, so its next full charge is announced again.
        if (unit->charged == 1.0f) {
            if (it == charged_units.end()) {
                charged_units.push_back(unit->get_id());
                say(CHARGE);
            }
        } else if (it != charged_units.end()) {
            charged_units.erase(it);
        }
    }

    if (side == nullptr)
        return true;
    // Power short.
    const float balance = side->get_power_balance();
    // LOW_POWER is said when the balance goes from 0 or more to below 0; since the last balance
    // starts at 0, a balance already negative at the first check is announced.
    if (balance < 0.0f && last_power_balance >= 0.0f)
        say(LOW_POWER);
    last_power_balance = balance;

    // No funds.
    const double fund = side->get_fund();
    // NO_FUNDS needs the fund to fall below 1 from 1 or more while research runs or a unit of the
    // side has a queue or is being repaired. last_fund starts at 0, so a fund already below 1 at
    // the start says nothing.
    if (fund < 1.0 && last_fund >= 1.0) {
        bool spending = side->get_research_count() > 0;
        for (const rts_object_c* unit : environment->units())
            if (unit->side == side &&
                (!unit->get_queue_prototypes().empty() || (unit->state_flags & OBJECT_STATE_REPAIRING) != 0))
                spending = true;
        if (spending)
            say(NO_FUNDS);
    }
    last_fund = fund;
    return true;
}

// ---- what a savegame keeps

namespace {

// A set of identities in ascending order: the same memory writes the same words, however it was filled.
void put_prompt_ids(rts_exact_writer_c& out, const std::unordered_set<uint32_t>& ids)
{
    std::vector<uint32_t> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    out.u(static_cast<uint32_t>(sorted.size()));
    for (uint32_t id : sorted)
        out.u(id);
}

void put_prompt_list(rts_exact_writer_c& out, const std::vector<uint32_t>& list)
{
    out.u(static_cast<uint32_t>(list.size()));
    for (uint32_t value : list)
        out.u(value);
}

// A count, then that many words; false when the words run out first.
bool take_prompt_list(rts_exact_reader_c& in, std::vector<uint32_t>& out)
{
    const uint32_t count = in.u();
    // Reading stops at the first failed read.
    for (uint32_t i = 0; i < count && in.good(); ++i)
        out.push_back(in.u());
    return in.good();
}

bool take_prompt_flag(rts_exact_reader_c& in, bool& out)
{
    const uint32_t word = in.u();
    out = word == 1;
    // Only 0 and 1 are valid flags; any other word reads as false and fails the check.
    return word <= 1;
}

} // namespace

bool rts_prompt_c::write_memory(rts_exact_writer_c& out) const
{
    out.b(had_selectable);
    put_prompt_list(out, option_counts);
    out.u(option_passes);
    put_prompt_ids(out, known_inventions);
    out.b(inventions_seeded);
    put_prompt_ids(out, known_units);
    out.b(units_seeded);
    put_prompt_ids(out, known_losses);
    put_prompt_list(out, charged_units);
    out.f(last_power_balance);
    out.d(last_fund);
    return true;
}

bool rts_prompt_c::parse_memory(rts_exact_reader_c& in, memory_t& out)
{
    bool fits = take_prompt_flag(in, out.had_selectable);
    // Each read runs before `&& fits`, so later fields are still read after a failure, and the
    // final check can still see whether the whole input was consumed.
    fits = take_prompt_list(in, out.option_counts) && fits;
    out.option_passes = in.u();
    fits = take_prompt_list(in, out.known_inventions) && fits;
    fits = take_prompt_flag(in, out.inventions_seeded) && fits;
    fits = take_prompt_list(in, out.known_units) && fits;
    fits = take_prompt_flag(in, out.units_seeded) && fits;
    fits = take_prompt_list(in, out.known_losses) && fits;
    fits = take_prompt_list(in, out.charged_units) && fits;
    out.last_power_balance = in.f();
    out.last_fund = in.d();
    // The memory is accepted only when every flag and list fitted, no read failed and nothing is
    // left over.
    return fits && in.good() && in.done();
}

bool rts_prompt_c::check_memory(rts_exact_reader_c& in) const
{
    memory_t memory;
    return parse_memory(in, memory);
}

void rts_prompt_c::read_memory(rts_exact_reader_c& in)
{
    memory_t m;
    // Parsing into a local first leaves the live state untouched when the memory does not fit.
    if (!parse_memory(in, m))
        return;
    had_selectable = m.had_selectable;
    option_counts = std::move(m.option_counts);
    option_passes = m.option_passes;
    known_inventions = std::unordered_set<uint32_t>(m.known_inventions.begin(), m.known_inventions.end());
    inventions_seeded = m.inventions_seeded;
    known_units = std::unordered_set<uint32_t>(m.known_units.begin(), m.known_units.end());
    units_seeded = m.units_seeded;
    known_losses = std::unordered_set<uint32_t>(m.known_losses.begin(), m.known_losses.end());
    charged_units = std::move(m.charged_units);
    last_power_balance = m.last_power_balance;
    last_fund = m.last_fund;
    // Taking the current generation stops the next update from clearing the memory just restored.
    level_generation = layout->get_generation();
}
