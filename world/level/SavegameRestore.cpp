// The savegame reader's second pass: the level emptied and rebuilt as the first pass planned it
// (SavegamePlan.h), then what the environments' interfaces keep.
#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/math/Random.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/OrderQueue.h"
#include "world/environment/WorldSimulation.h"
#include "world/hooks/GameHooks.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/level/SavegamePlan.h"
#include "world/objects/ExactState.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/ObjectId.h"

namespace savegame_reading {

namespace {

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
        // The view of a flight the level was playing (its opening) returns to where it stood, and the
        // saved view takes its place at once.
        environment->stop_camera_moves();
        environment->orders().clear();
        environment->clear_speech_log();
        environment->clear_speech_queue();
    }
    // Every object that is not a shot first (they lead each list), in every environment, then the shots: a
    // gun takes its live beam out of the game as its owner goes, also a beam it drives in another
    // environment (one released before would be released again by its gun).
    for (const bool shots : {false, true})
        for (const auto& environment : level.environments())
            while (rts_object_c* o = environment->get_head()) {
                if (!shots && o->is_projectile())
                    break;
                environment->remove_object(o);
                o->release();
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

// The worlds' and the objects' running state word for word, once every object is in its list and the
// script's "Load" has set up again what is not saved: first the worlds (groups bind their members), then
// the computer opponents' plans (the opponents that "Load" made hold them), then each object (its body,
// behaviour and guns). Words that do not fit (another build of the objects, an opponent that "Load" did
// not make) are reported and leave what the orders and the script rebuilt: a world's or an opponent's
// line that does not read whole is read as if the text had none.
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
        bool fits = plan.unfit_worlds.count(environment.get()) == 0;
        if (words != plan.world_exact.end() && environment->get_world() != nullptr) {
            rts_exact_reader_c in(words->second, resolve);
            if (!environment->get_world()->read_exact(in))
                fits = false;
        }
        if (!fits)
            ErrorLog::Warning("RTS", environment->get_name().c_str(), "Invalid world state!");
    }
    // Of an opponent's lines, the last that reads whole is read (ReadExact takes a line only when it
    // reads whole), and a line that does not is warned of: from the last line back, each is read until
    // one is taken, and the earlier ones are only tried.
    for (const planned_side_t& s : plan.sides) {
        cAI* ai = s.side->get_ai();
        if (s.ai_exact.empty() || ai == nullptr)
            continue;
        bool fits = true;
        bool read = false;
        for (auto words = s.ai_exact.rbegin(); words != s.ai_exact.rend(); ++words) {
            rts_exact_reader_c in(*words, resolve);
            const bool whole = read ? ai->FitsExact(in) : (read = ai->ReadExact(in));
            fits = fits && whole;
        }
        if (!fits)
            ErrorLog::Warning("RTS", s.side->get_name().c_str(), "Invalid opponent state!");
    }
    // An object's running state, its guns' held shots and its waiting product with the products it
    // offers, each where the text has them (the waiting product before the pools are read back); words
    // that do not fit are warned of.
    const auto restore_running =
        [&resolve](rts_object_c* made, const std::string& name, const std::vector<std::string>& exact,
                   const std::vector<std::string>& held_shots, const std::vector<std::string>& waiting_product,
                   const std::vector<rts_object_c*>& waiting_product_templates) {
            const auto read = [&](const std::vector<std::string>& words, const rts_exact_reader_c::resolver_t& resolver,
                                  const auto& fits) {
                rts_exact_reader_c in(words, resolver);
                if (!words.empty() && !fits(in))
                    ErrorLog::Warning("RTS", name.c_str(), "Invalid object state!");
            };
            read(exact, resolve, [&](rts_exact_reader_c& in) { return made->read_exact(in); });
            read(held_shots, nullptr, [&](rts_exact_reader_c& in) { return made->read_held_shots(in) && in.done(); });
            read(waiting_product, nullptr, [&](rts_exact_reader_c& in) { return made->read_waiting_product(in); });
            if (!waiting_product.empty() && made->get_waiting_product() != nullptr)
                made->get_waiting_product()->product_templates() = waiting_product_templates;
        };
    for (const planned_object_t& p : plan.objects)
        if (!p.exact.empty() && p.made != nullptr)
            restore_running(p.made, p.name, p.exact, p.held_shots, p.waiting_product, p.waiting_product_templates);
    // A portal's hold on its traveller, where the text has one; every other object holds none.
    for (const planned_object_t& p : plan.objects)
        if (p.made != nullptr && p.made->get_behaviour() != nullptr) {
            if (p.exit_held_since)
                p.made->get_behaviour()->hold_exit(*p.exit_held_since);
            else
                p.made->get_behaviour()->end_exit_hold();
        }
    // The volumes the saved game's last contact step placed, placed again where their objects stand.
    for (const planned_object_t& p : plan.objects)
        if (p.swept && p.made != nullptr && p.made->has_collision_volume())
            p.made->refresh_volume();
    for (const planned_object_t& p : plan.objects)
        for (const planned_cargo_t& c : p.cargo)
            if (c.made != nullptr)
                restore_running(c.made, c.name, c.exact, c.held_shots, c.waiting_product, c.waiting_product_templates);
}

} // namespace

void carry_out(rts_layout_c& level, plan_t& plan)
{
    empty_level(level);
    uint32_t largest = 0;
    auto note = [&](uint32_t id) { largest = std::max(largest, id & kIdNumberMask); };

    // Objects are made as their steps come and added per environment before the next step that looks
    // them up (a game's text has its links, formations and orders after every object block; a text made
    // by hand may have objects after them, which are added before the next look-up or at the end).
    std::vector<std::pair<rts_environment_c*, std::vector<rts_object_c*>>> made;
    std::unordered_map<uint32_t, rts_object_c*> made_by_id;
    // A shot's shooter may come later in the text (in a later environment): its gun is then the one its
    // prototype gives every object made of it, and a beam goes back to the made gun once every object is
    // made. A gun drives one beam, the first line's that names it.
    std::unordered_map<uint32_t, const planned_object_t*> planned_by_id;
    for (const planned_object_t& p : plan.objects)
        planned_by_id.emplace(p.id, &p);
    struct late_beam_t {
        uint32_t shooter, gun;
        rts_environment_c* environment;
        rts_object_c* beam;
    };
    std::vector<late_beam_t> late_beams;
    std::set<std::pair<uint32_t, uint32_t>> driven;
    auto add_made = [&] {
        for (auto& [environment, objects] : made)
            add_in_saved_order(*environment, objects);
        made.clear();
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
                rts_gun_c* made_gun = nullptr;
                const rts_gun_c* gun = nullptr;
                if (shooter != made_by_id.end()) {
                    const rts_behaviour_c* b = shooter->second->get_behaviour();
                    made_gun = b != nullptr && p.gun < b->get_gun_count() ? b->get_guns()[p.gun].Get() : nullptr;
                    gun = made_gun;
                } else if (const auto planned = planned_by_id.find(p.shooter); planned != planned_by_id.end()) {
                    gun = planned_gun(*planned->second, p.gun);
                }
                if (gun != nullptr && p.beam &&
                    (!gun->is_laser_gun() || (made_gun != nullptr && made_gun->get_beam() != nullptr) ||
                     driven.count({p.shooter, p.gun}) != 0))
                    gun = nullptr;
                const rts_object_c* shot = gun != nullptr ? gun->get_shot_prototype() : nullptr;
                if (shot == nullptr) {
                    ErrorLog::Warning("RTS", p.name.c_str(), "Could not find object!");
                    break;
                }
                o = const_cast<rts_object_c*>(shot)->clone();
                if (p.beam) {
                    driven.insert({p.shooter, p.gun});
                    if (made_gun != nullptr)
                        made_gun->adopt_beam(step.environment, o);
                    else
                        late_beams.push_back({p.shooter, p.gun, step.environment, o});
                }
            } else if (p.prototype != nullptr) {
                o = p.prototype->clone();
            } else {
                // A part an earlier build's text names by a place that has moved since: left out.
                ErrorLog::Warning("RTS", p.name.c_str(), "Could not find object!");
                break;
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
    for (const late_beam_t& late : late_beams) {
        const rts_behaviour_c* b = made_by_id.at(late.shooter)->get_behaviour();
        if (b != nullptr && late.gun < b->get_gun_count())
            b->get_guns()[late.gun]->adopt_beam(late.environment, late.beam);
    }
    // The script's "Load" sets up again what the saved words do not hold (its opponents, its build
    // hierarchy) and may change what they do hold (a factory's products): it runs before the saved state
    // is put back over it, so that the game goes on as saved whether "Load" made anything anew (in a
    // newly made level) or found it standing.
    if (plan.has_objective)
        level.set_objective_index(plan.objective);
    if (plan.has_level_time)
        level.set_level_time(plan.level_time);
    if (plan.has_parameters)
        level.load_level_parameters(plan.parameters);
    restore_exact(level, plan);
    for (const planned_object_t& p : plan.objects) {
        if (p.made != nullptr)
            p.made->product_templates() = p.record.product_templates;
        for (const planned_cargo_t& c : p.cargo)
            if (c.made != nullptr)
                c.made->product_templates() = c.record.product_templates;
    }
    // The sides' power as the saved game's last tick left it: the next tick's objects run with it.
    for (const auto& side : level.species())
        side->compute_power();
    if (!plan.pools.empty()) {
        rts_exact_reader_c in(plan.pools, nullptr);
        std::vector<rts_object_c*> prototypes;
        // The parts' pools of an earlier build's text whose kinds carried more guns stand at other places:
        // the level's and the sides' prototypes take theirs, and the shot templates keep what they hold.
        const bool moved = plan.pools_moved;
        savegame_pool_prototypes(level, prototypes, !plan.pools_radii_only && !moved);
        for (rts_object_c* p : prototypes)
            if (!in.good())
                break;
            else if (plan.pools_radii_only)
                p->read_pool_radii(in);
            else
                p->read_pool(in);
        if (!in.good() || (!moved && !in.done()))
            ErrorLog::Warning("RTS", level.get_name().c_str(), "Invalid pools!");
        // The products the waiting instances offer are the text's (none where it names none).
        for (rts_object_c* p : prototypes)
            for (rts_object_c* instance : p->get_pool())
                instance->product_templates().clear();
        bool fits = true;
        for (const plan_t::pool_template_t& t : plan.pool_templates)
            if (t.pool < prototypes.size() && t.instance < prototypes[t.pool]->get_pool().size())
                prototypes[t.pool]->get_pool()[t.instance]->product_templates().push_back(t.product);
            else
                fits = false;
        if (!fits)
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
    for (const planned_side_t& s : plan.sides)
        if (s.has_opponent)
            if (cAI* ai = s.side->get_ai())
                ai->SetRandomWords(s.ai_words);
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

} // namespace savegame_reading
