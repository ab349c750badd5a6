// The environment's tick and its phases, in the order they run: the camera motions and the view, the
// objects' updates, the world step, the contacts and the speech queue.

#include "world/environment/Environment.h"

#include "world/environment/WorldSimulation.h"
#include "world/view/CameraMotion.h"

// ---- ticks

float rts_environment_c::quake_strength() const
{
    // Sums shake × radius ÷ distance to the camera over each object that has a side, is not a
    // projectile and has its explosion running. For example, shake 2 and radius 10 at distance 40
    // add 0.5.
    float s = 0.0f;
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next()) {
        if (o->side == nullptr || o->is_projectile() || !o->is_explosion_running())
            continue;
        const float distance = (o->position - get_camera_position()).Length();
        // An object exactly at the camera position adds nothing, which also keeps the division
        // away from zero.
        if (distance > 0.0f)
            s += o->get_shake() * o->radius / distance;
    }
    return s;
}

void rts_environment_c::step_motions(float time)
{
    // Every motion is stepped even after one has stopped. If any motion answers false, the current
    // motion is cleared once, after the loop.
    bool all_going = true;
    for (const auto& m : motions_)
        if (!m->step(time))
            all_going = false;
    if (!all_going)
        set_motion(nullptr);
}

bool rts_environment_c::update(float time, float dt)
{
    speech_time_ = time;                                  // 1.
    step_motions(time);                                   // 2.
    // The shake is measured before the objects update, so the view reflects the explosions as they
    // stood at the end of the previous tick.
    update_view(time, current_motion_, quake_strength()); // 3.
    update_objects(time, dt);                             // 4.
    world_->update(this, time, dt);                       // 5.
    step_contacts(time, dt);                              // 6.
    service_speech_queue();                               // 7.
    return true;
}

void rts_environment_c::update_objects(float time, float dt)
{
    // The neighbours list is a snapshot of the object list taken before any update runs. Removals
    // during the loop take objects out of it.
    index_refresh_all();
    neighbours_.clear();
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        neighbours_.push_back(o);
    updating_objects_ = true;
    update_cursor_ = 0;
    for (rts_object_c* o = get_head(); o != nullptr;) {
        // The successor is read before the update because a failed update unlinks and releases the
        // object.
        rts_object_c* next = o->get_next();
        if (!o->update(this, time, dt)) {
            remove_object(o); // also out of the neighbours
            o->release();
        } else {
            // A destroyed non-projectile stays in the environment's list but is stopped and taken
            // out of the world's groups and records. It is still indexed and counted.
            if (o->is_destroyed() && !o->is_projectile()) {
                scratch_.assign(1, o);
                world_->stop_command(scratch_, this);
                world_->remove_object(o);
            }
            refresh_index(o);
            ++update_cursor_;
        }
        o = next;
    }
    updating_objects_ = false;
    // Clearing the steered object is only safe once the updating flag is down again.
    steered_ = nullptr;
}

void rts_environment_c::step_contacts(float time, float dt)
{
    // On the first call the clock is negative, so the interval starts one step back. For example,
    // time 1.05 with dt 0.05 gives from 1.00.
    const double from = contact_clock_ >= 0.0 ? contact_clock_ : static_cast<double>(time) - dt;
    // This returns when time has not advanced past the last contact time, so a repeated or earlier
    // tick collides nothing.
    if (!(static_cast<double>(time) > from))
        return;
    contact_clock_ = time;
    volumes_.clear();
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        if (o->has_collision_volume()) {
            o->refresh_volume();
            volumes_.push_back(o->get_volume());
        }
    // The clock has already moved on, so an empty tick still uses up its interval.
    if (volumes_.empty())
        return;
    volume_list_.bind(&volumes_, static_cast<float>(from), time, false);
    // The impact strength is the interval's length: from 1.00 to 1.05 gives 0.05.
    const float strength = static_cast<float>(static_cast<double>(time) - from);
    for (const rts_contact_c& c : volume_list_.collide()) {
        // Each contact is applied to both objects with the same strength.
        c.first->apply_impact(c.second, strength);
        c.second->apply_impact(c.first, strength);
    }
}
