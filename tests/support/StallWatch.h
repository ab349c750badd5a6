#pragma once
// A watch over a running world for the stalls a player sees as the world standing still, looked at from
// outside between ticks (it reads the world and changes nothing). Each kind of stall is timed per object
// from the first look that saw it to the last look of an unbroken run of looks that did:
// - a factory whose paid entry waits to come out (the first entry production may make, paid up), named
//   with what stands on its launch point, whatever that is doing;
// - a traveller inside a portal (teleport state 3) whose exit is taken, named with what takes it;
// - a turret (an object that cannot move, with guns and the soldier's guard search) in an attack it
//   cannot carry out, its targets all gone or every one beyond its guns, while an enemy unit its guard
//   search would take stands within its guns, whatever the attack's flag and whether or not that enemy
//   aims at it (a turret in an attack whose targets are all gone is timed apart as well, enemy or none,
//   and fails on its own);
// - an armed unit with a guard search, idle or in a group that only defends itself, shot at by an enemy
//   within reach of its guns while none of its guns aims at anything.
// A factory or traveller held by a unit of another side than the product's (or by a side-less object)
// is timed apart. A factory waits for such a unit, and its hold is reported rather than failed; a
// traveller waits a few seconds at most before it is set down beside its exit, and its hold fails as an
// own side's does.
// Header only: the campaign's long watch and the watch's own tests on small fixtures share it.

#include <algorithm>
#include <cfloat>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "simulation/Group.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace brktest {

// The longest spell of one kind of stall and what it was.
struct StallWorst {
    float seconds = 0.0f;
    std::string what;
};

// How long each object has been in one kind of stall, by a key of its own (an object's or a queue
// entry's id).
class StallSpells {
public:
    void Hold(uint32_t key, float now, const std::string& what)
    {
        const auto [it, fresh] = since_.try_emplace(key, now);
        (void)fresh;
        seen_.push_back(key);
        const float length = now - it->second;
        if (length > worst_.seconds || worst_.what.empty())
            worst_ = {length, what};
    }
    // Ends every spell that did not hold at this look.
    void EndLook()
    {
        for (auto it = since_.begin(); it != since_.end();)
            it = std::find(seen_.begin(), seen_.end(), it->first) == seen_.end() ? since_.erase(it) : std::next(it);
        seen_.clear();
    }
    const StallWorst& worst() const { return worst_; }

private:
    std::unordered_map<uint32_t, float> since_;
    std::vector<uint32_t> seen_;
    StallWorst worst_;
};

class StallWatch {
public:
    // One look at every environment of the world at game time `now` (seconds); the spells that did
    // not hold at this look end.
    template <class Environments> void Look(const Environments& environments, float now)
    {
        for (const auto& environment : environments) {
            LookAtFactories(*environment, now);
            LookAtPortals(*environment, now);
            LookAtTurrets(*environment, now);
            LookAtUnansweredFire(*environment, now);
        }
        for (StallSpells* s :
             {&factories, &factoriesByOthers, &travellers, &travellersByOthers, &turrets, &emptyAttacks, &unanswered})
            s->EndLook();
    }

    // A stall that lasted longer than its kind may (`spells`' longest, past `limit` seconds).
    struct Failure {
        const char* kind;
        float limit;
        StallWorst worst;
    };
    // The stalls that last too long: a factory's paid entry held by its own side (20 s); a traveller held
    // inside a portal, by any side (10 s); a turret deaf to an enemy within its guns, or in an attack
    // whose targets are all gone, and an armed unit shot at from within its guns firing at nothing (5 s).
    // A factory held by another side is waited for and fails nothing.
    std::vector<Failure> Failures() const
    {
        const struct {
            const char* kind;
            const StallSpells* spells;
            float limit;
        } rules[] = {{"a factory's paid entry held by its own side", &factories, 20.0f},
                     {"a traveller whose exit its own side takes", &travellers, 10.0f},
                     {"a traveller whose exit another side takes", &travellersByOthers, 10.0f},
                     {"a turret deaf to an enemy within its guns", &turrets, 5.0f},
                     {"an armed unit shot at from within its guns firing at nothing", &unanswered, 5.0f},
                     {"a turret in an attack whose targets are all gone", &emptyAttacks, 5.0f}};
        std::vector<Failure> failures;
        for (const auto& rule : rules)
            if (rule.spells->worst().seconds > rule.limit)
                failures.push_back({rule.kind, rule.limit, rule.spells->worst()});
        return failures;
    }

    // A factory's paid entry held by a unit of the product's side, or by nothing the watch can name.
    StallSpells factories;
    // ... held by a unit of another side, or by a side-less object (the world waits for them).
    StallSpells factoriesByOthers;
    // A traveller inside a portal whose exit a unit of its side takes (or nothing the watch can name).
    StallSpells travellers;
    StallSpells travellersByOthers;
    // A turret deaf to an enemy within its guns in an attack it cannot carry out.
    StallSpells turrets;
    // A turret in an attack whose targets are all gone, whether or not an enemy stands within its guns.
    StallSpells emptyAttacks;
    // An armed unit, idle or only defending itself, shot at from within its guns and aiming at nothing.
    StallSpells unanswered;

    // What stands on `launcher`'s launch point, so that `product` cannot come out there: the nearest of
    // the objects a launch waits for (anything but the launcher, the product, projectiles and objects
    // that cannot move) within the sum of their reaches; null when nothing does.
    static rts_object_c* LaunchPointTaker(const rts_environment_c& environment, const rts_object_c& launcher,
                                          const rts_object_c& product)
    {
        const CVector3 point = launcher.to_world_point(launcher.launch_place.position);
        rts_object_c* nearest = nullptr;
        float best = FLT_MAX;
        for (rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
            if (o == &launcher || o == &product || o->is_projectile() || o->cannot_move())
                continue;
            const float d = (o->position - point).Length();
            if (d < Reach(*o) + product.box_radius() && d < best) {
                best = d;
                nearest = o;
            }
        }
        return nearest;
    }

    // The queue entry production may make now (the first that is not a single kind with one of its
    // kind living); -1 when there is none.
    static int EntryToMake(const rts_environment_c& environment, const rts_object_c& factory)
    {
        const auto& prototypes = factory.get_queue_prototypes();
        for (std::size_t i = 0; i < prototypes.size(); ++i) {
            const rts_object_c* p = prototypes[i];
            if (p == nullptr)
                continue;
            bool living = false;
            if (p->has_class(OBJECT_SINGLE))
                for (const rts_object_c* o = environment.get_head(); o != nullptr && !living; o = o->get_next())
                    living = o->get_prototype() == p->get_prototype() && !o->is_destroyed();
            if (!living)
                return static_cast<int>(i);
        }
        return -1;
    }

    // An enemy unit within `u`'s guns that its guard search would take; null when none stands there.
    static rts_object_c* EnemyWithinGuns(const rts_environment_c& environment, const rts_object_c& u)
    {
        if (!u.has_class(OBJECT_MILITARY) || u.side == nullptr)
            return nullptr;
        const float sensed = u.get_sensor_range();
        rts_object_c* nearest = nullptr;
        float best = FLT_MAX;
        for (rts_object_c* e = environment.get_head(); e != nullptr; e = e->get_next()) {
            if (e == &u || e->is_projectile() || e->is_destroyed() || e->side == nullptr ||
                !u.side->is_enemy(e->side) || (e->state_flags & OBJECT_STATE_HIDDEN) != 0 || !u.within_guns(*e))
                continue;
            const float d = (e->position - u.position).Length();
            if (d > sensed || d >= best)
                continue;
            // The soldier's search takes any enemy at tactics 1 and 2, else one that is engaged or in a
            // running group action.
            const rts_behaviour_c* b = e->get_behaviour();
            const bool acting = b != nullptr && b->in_group() && b->get_mode() != rts_behaviour_c::kIdle;
            if (u.tactics == 1 || u.tactics == 2 || e->is_engaged() || acting) {
                best = d;
                nearest = e;
            }
        }
        return nearest;
    }

private:
    static float Reach(const rts_object_c& o) { return o.radius > 0.0f ? o.radius : o.box_radius(); }

    static std::string Named(const rts_object_c* o)
    {
        if (o == nullptr)
            return "nothing the watch can name";
        std::ostringstream out;
        out << o->get_name().c_str() << " (" << o->get_class_name() << " of "
            << (o->side != nullptr ? o->side->name.c_str() : "no side") << ", mode " << o->get_behaviour()->get_mode()
            << (o->is_busy() ? ", busy" : ", not busy") << ")";
        return out.str();
    }

    static std::string At(const rts_environment_c& environment, float now)
    {
        std::ostringstream out;
        out << " in " << environment.get_name().c_str() << " at " << now << " s";
        return out.str();
    }

    // A hold by a unit of `side` (or by nothing named) is the world's fault; any other is waited for.
    static bool HeldByOwn(const rts_object_c* taker, const rts_species_c* side)
    {
        return taker == nullptr || (taker->side != nullptr && taker->side == side);
    }

    void LookAtFactories(const rts_environment_c& environment, float now)
    {
        for (const rts_object_c* f = environment.get_head(); f != nullptr; f = f->get_next()) {
            if (!f->has_class(OBJECT_FACTORY) || f->side == nullptr || f->is_finished())
                continue;
            const int i = EntryToMake(environment, *f);
            if (i < 0 || static_cast<std::size_t>(i) >= f->get_queue_spent().size())
                continue;
            const rts_object_c& product = *f->get_queue_prototypes()[i];
            if (f->get_queue_spent()[i] < product.get_cost())
                continue;
            const rts_object_c* taker = LaunchPointTaker(environment, *f, product);
            const std::string what = std::string(f->get_name().c_str()) + " with " + f->get_queue_names()[i].c_str() +
                                     " paid, held by " + Named(taker) + At(environment, now);
            (HeldByOwn(taker, product.side) ? factories : factoriesByOthers).Hold(f->get_queue_ids()[i], now, what);
        }
    }

    void LookAtPortals(const rts_environment_c& environment, float now)
    {
        for (const rts_object_c* portal = environment.get_head(); portal != nullptr; portal = portal->get_next()) {
            if (!portal->has_class(OBJECT_PORTAL))
                continue;
            const rts_behaviour_c& g = *portal->get_behaviour();
            const R<rts_object_c> user = g.get_portal_user();
            if (!g.is_portal_busy() || !user || user->get_behaviour()->get_teleport_state() != 3 ||
                user->get_behaviour()->get_teleport_portal().Get() != portal)
                continue;
            const R<rts_object_c>& partner = g.get_portal_partner();
            rts_environment_c* exit = g.get_portal_link_environment();
            if (!partner || exit == nullptr || partner->can_launch(exit, *user))
                continue;
            const rts_object_c* taker = LaunchPointTaker(*exit, *partner, *user);
            const std::string what = std::string(user->get_name().c_str()) + " inside " + portal->get_name().c_str() +
                                     ", its exit taken by " + Named(taker) + At(environment, now);
            (HeldByOwn(taker, user->side) ? travellers : travellersByOthers).Hold(user->get_id(), now, what);
        }
    }

    void LookAtTurrets(const rts_environment_c& environment, float now)
    {
        for (rts_object_c* u = environment.get_head(); u != nullptr; u = u->get_next()) {
            if (u->is_projectile() || u->is_finished() || u->side == nullptr || !u->cannot_move() ||
                !u->has_class(OBJECT_MILITARY))
                continue;
            const rts_behaviour_c& b = *u->get_behaviour();
            if (b.get_guns().empty() || b.get_mode() != rts_behaviour_c::kAttacking)
                continue;
            const rts_group_c* group = b.in_group() ? b.get_group() : nullptr;
            // Its targets: the living ones, and whether any lies within its guns (then it fires).
            int living = 0;
            bool reached = false;
            const rts_object_c* aimed = nullptr;
            if (group != nullptr && group->attacking) {
                const rts_object_list_t targets = group->get_target_list(R<rts_object_c>(u));
                for (const rts_object_node_t* t = targets.GetHeadNode(); t != targets.GetSentinel(); t = t->next) {
                    const rts_object_c* target = t->element.Get();
                    if (target == nullptr || target->is_destroyed())
                        continue;
                    ++living;
                    reached = reached || u->within_guns(*target);
                    if (aimed == nullptr)
                        aimed = target;
                }
            }
            if (reached)
                continue;
            std::ostringstream what;
            what << u->get_name().c_str() << " (" << u->side->name.c_str() << ", tactics " << u->tactics
                 << ", attack flag " << (group != nullptr && group->attack_flag ? "set" : "clear") << ") ";
            if (aimed == nullptr)
                emptyAttacks.Hold(u->get_id(), now,
                                  what.str() + "in an attack whose targets are all gone" + At(environment, now));
            const rts_object_c* enemy = EnemyWithinGuns(environment, *u);
            if (enemy == nullptr)
                continue;
            if (aimed == nullptr)
                what << "in an attack whose targets are all gone";
            else
                what << "aimed at " << aimed->get_name().c_str() << " "
                     << static_cast<int>((aimed->position - u->position).Length()) << " away, beyond its guns ("
                     << static_cast<int>(b.get_gun_range()) << ")";
            what << ", " << enemy->get_name().c_str() << " "
                 << static_cast<int>((enemy->position - u->position).Length()) << " away" << At(environment, now);
            turrets.Hold(u->get_id(), now, what.str());
        }
    }

    void LookAtUnansweredFire(const rts_environment_c& environment, float now)
    {
        // Who aims at whom.
        aimed_at_.clear();
        for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next()) {
            if (o->is_projectile() || o->is_finished() || o->side == nullptr)
                continue;
            const R<rts_object_c> aim = o->get_behaviour()->get_aim_target();
            if (aim)
                aimed_at_[aim.Get()].push_back(o);
        }
        for (const rts_object_c* u = environment.get_head(); u != nullptr; u = u->get_next()) {
            if (u->is_projectile() || u->is_finished() || u->side == nullptr)
                continue;
            // Only the classes that keep a guard search answer fire by themselves: a headquarters' cannon
            // fires on its side's orders.
            if (!u->has_class(OBJECT_HEALER | OBJECT_MILITARY | OBJECT_GUARD))
                continue;
            const rts_behaviour_c& b = *u->get_behaviour();
            if (b.get_guns().empty() || b.get_aim_target())
                continue;
            const rts_group_c* group = b.get_group();
            const bool defending = b.get_mode() == rts_behaviour_c::kAttacking && group != nullptr &&
                                   group->attacking && !group->attack_flag;
            if (b.get_mode() != rts_behaviour_c::kIdle && !defending)
                continue;
            const auto shooters = aimed_at_.find(u);
            if (shooters == aimed_at_.end())
                continue;
            float range = 0.0f;
            for (const R<rts_gun_c>& gun : b.get_guns())
                range = std::max(range, gun->get_range());
            for (const rts_object_c* e : shooters->second) {
                if (e->side == nullptr || !u->side->is_enemy(e->side))
                    continue;
                if ((e->position - u->position).Length() - e->radius > range)
                    continue;
                unanswered.Hold(u->get_id(), now,
                                std::string(u->get_name().c_str()) + (defending ? " (defending)" : " (idle)") +
                                    " aimed at by " + e->get_name().c_str() + At(environment, now));
                break;
            }
        }
    }

    std::unordered_map<const rts_object_c*, std::vector<const rts_object_c*>> aimed_at_;
};

} // namespace brktest
