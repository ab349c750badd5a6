// The two group phases of the world step: the attack phase (each attacking group's attack step, its
// members' own targets, then the attachments and the homing shots) and the move phase (each group
// steered in formation, the finished groups let go, then the lone movers that have arrived).

#include "simulation/World.h"
#include "simulation/WorldWalks.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/Object.h"

using simulation::for_each_node;

void rts_simulation_world_c::update_groups(rts_environment_c* environment, float time, float dt)
{
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        if (!g.attacking || !g.leader) // a group without a leader is being broken up
            continue;
        const bool exhausted = g.targets_exhausted();
        if (!exhausted) {
            g.attack_step(environment, time, dt);
        } else {
            g.cease_fire();
            if (!g.started) {
                g.started = true;
                g.release_steering();
                g.replan();
            }
        }
        for_each_node(g.members, [](rts_object_node_t* m) {
            rts_behaviour_c& b = *m->element->get_behaviour();
            if (b.attacks_own_targets() && b.own_targets().empty()) {
                rts_cease_fire_all(m->element.Get());
                b.release_upright();
                b.clear_mode();
                b.release_motion_flag();
            }
        });
        if (exhausted && g.all_settled()) {
            g.cease_fire();
            g.attacking = false;
            g.clear_modes();
            g.release_motion_flags();
        }
    }
    update_attachments();
    update_shots();
}

void rts_simulation_world_c::move_groups(float time, rts_environment_c* environment)
{
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        if ((!g.moving && !g.attacking) || !g.leader)
            continue;
        g.steer_formation(time, environment);
        if (!g.attacking && g.all_settled()) {
            g.moving = false;
            g.release_motion_flags();
            g.clear_modes();
        }
    }
    end_finished_groups();
    settle_individual_moves();
}

void rts_simulation_world_c::end_finished_groups()
{
    // A group whose order is over (its targets gone, or its members at rest at their goals) would
    // otherwise stay listed for good: its members marked as grouped, so that the scripts' orders by name
    // pass over them, and its goal and theirs reserved, moving later orders aside. It lets them go. A
    // "Sphere" group stays together, its goals released: its leader ordered alone later brings its
    // escorts along, and an escort's attack is its leader's.
    std::vector<group_node_t*>& finished = finished_groups_;
    for (group_node_t* node = groups_.GetHeadNode(); node != groups_.GetSentinel(); node = node->next) {
        rts_group_c& g = *node->element;
        if (g.moving || g.attacking || !g.leader) // running, or being broken up
            continue;
        for_each_node(g.members, [this](rts_object_node_t* m) { release_goal(m->element.Get()); });
        if (g.is_sphere())
            release_group_goal(g);
        else
            finished.push_back(node);
    }
    unlink_group_nodes(finished);
}
