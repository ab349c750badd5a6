/*
 * Writes and reads an object's running state as a sequence of text words. The writer puts each
 * value as a formatted word, and the reader hands words back in the same order, so every
 * write_exact, write_leftovers, write_held_shots and write_pool has a reader that takes exactly
 * the same words. The *_fits, count_pools and pool_counts functions walk a text with a reader
 * built on no id resolver, reading into scratch or discarding words. They report whether the text
 * matches the object's shape: body and behaviour presence, gun counts and the end of the words.
 * save_state and restore_state copy the savegame fields to and from a record.
 */
#include "world/objects/ExactState.h"

#include <algorithm>
#include <cstdarg>

#include "base/containers/R.h"
#include "base/errors/ErrorLog.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

// Each word is preceded by a blank, so the text begins with a blank and its words are separated by
// single blanks.
void rts_exact_writer_c::put(const char* format, ...)
{
    char word[48];
    va_list arguments;
    va_start(arguments, format);
    // Output longer than 47 characters is cut to fit the buffer, so one word never exceeds 47
    // characters.
    std::vsnprintf(word, sizeof word, format, arguments);
    va_end(arguments);
    text_ += ' ';
    text_ += word;
}

// No object is written as id 0, so 0 is the word for "none" wherever an object is referenced.
void rts_exact_writer_c::ref(const rts_object_c* object) { u(object != nullptr ? object->id : 0u); }

// ---- the body: its own fields, then the controller's in declaration order

template <class Body, class Io> void rts_physical_object_c::exchange_exact(Body& body, Io& io)
{
    // One template serves both writing and reading, so this list is the layout of the body's words
    // for both directions. A text written with one order of fields does not read back under
    // another.
    io.field(body.steering_enabled);
    io.field(body.upright_default);
    io.field(body.flag_6);
    io.field(body.goal_point);
    io.field(body.steering_variant);
    io.field(body.spacing_factor);
    io.field(body.ordered_goal);
    io.field(body.detoured);
    auto& c = body.controller;
    // These ten fields share one type, as an initializer list of pointers requires. The fields
    // after them are passed one at a time.
    for (auto* value : {&c.speed_limit, &c.acceleration, &c.stopping_distance, &c.turning_acceleration, &c.deceleration,
                        &c.lean_limit, &c.last_update_time, &c.roll, &c.roll_rate, &c.lean_angle})
        io.field(*value);
    io.field(c.position);
    io.field(c.goal_point_copy);
    io.field(c.angles);
    io.field(c.steering_vector);
    io.field(c.speed);
    io.field(c.velocity);
    io.field(c.mode);
    io.field(c.target_angles);
    io.field(c.mode_speed);
    io.field(c.target_speed);
    io.field(c.burst_running);
    io.field(c.burst_stop_requested);
    io.field(c.burst_rate);
    io.field(c.burst_duration);
    io.field(c.drift_a);
    io.field(c.drift_b);
    io.field(c.drift_phases);
    io.field(c.drift_rates);
    io.field(c.drift_phase4);
    io.field(c.drift_frequency);
    io.field(c.upright_flag);
    io.field(c.arrived_flag);
    io.field(c.angles_copy);
    io.field(c.level_switch_1);
    io.field(c.level_switch_2);
    io.field(c.level_value);
    io.field(c.spin_flag);
    io.field(c.spin_rate);
    io.field(c.spin_angle);
}

// Instantiates the template with the writer; read_exact below instantiates it with the reader on
// the same field list.
void rts_physical_object_c::write_exact(rts_exact_writer_c& out) const { exchange_exact(*this, out); }

void rts_physical_object_c::read_exact(rts_exact_reader_c& in) { exchange_exact(*this, in); }

// ---- a gun

void rts_gun_c::write_exact(rts_exact_writer_c& out) const
{
    // Eight words in this order; read_gun_words takes them back in the same order.
    out.v(world_position_);
    out.v(world_direction_);
    out.f(phase_);
    out.f(series_start_);
    out.f(fire_start_);
    out.b(beam_active_);
    out.b(beam_stopped_);
    out.f(beam_length_);
}

namespace {

// A gun's words, as the gun's writer puts them.
struct gun_words_t {
    CVector3 world_position, world_direction;
    float phase = 0.0f, series_start = 0.0f, fire_start = 0.0f;
    bool beam_active = false, beam_stopped = false;
    float beam_length = 0.0f;
};

// Reads a gun's words into a plain struct without touching any gun. This lets the same code load a
// gun, skip the words of guns an object no longer has, and check a text.
gun_words_t read_gun_words(rts_exact_reader_c& in)
{
    gun_words_t w;
    w.world_position = in.v();
    w.world_direction = in.v();
    w.phase = in.f();
    w.series_start = in.f();
    w.fire_start = in.f();
    w.beam_active = in.b();
    w.beam_stopped = in.b();
    w.beam_length = in.f();
    return w;
}

} // namespace

void rts_gun_c::read_exact(rts_exact_reader_c& in)
{
    // All eight words are taken first, so the reader moves past the beam flags even when they are
    // not used below.
    const gun_words_t w = read_gun_words(in);
    world_position_ = w.world_position;
    world_direction_ = w.world_direction;
    phase_ = w.phase;
    series_start_ = w.series_start;
    fire_start_ = w.fire_start;
    beam_length_ = w.beam_length;
    // A live beam is saved with its gun and given back to it first; a text without it (an older one)
    // leaves the gun without a beam, which starts again at the gun's next shot.
    if (beam_ == nullptr) {
        beam_active_ = false;
        beam_stopped_ = true;
    } else {
        beam_active_ = w.beam_active;
        beam_stopped_ = w.beam_stopped;
    }
}

// ---- the behaviour

namespace {

// An empty handle is written as id 0 through ref.
void write_handle(rts_exact_writer_c& out, const R<rts_object_c>& handle) { out.ref(handle.Get()); }

R<rts_object_c> read_handle(rts_exact_reader_c& in)
{
    rts_object_c* object = in.ref();
    // An id the reader does not resolve, including 0, becomes an empty handle.
    return object != nullptr ? R<rts_object_c>(object) : R<rts_object_c>();
}

} // namespace

void rts_behaviour_c::write_exact(rts_exact_writer_c& out) const
{
    // The order of these flag lists is the layout; read_own_exact reads the same flags in the same
    // order.
    for (bool flag : {upright_override_, command_flag_, motion_flag_override_, ready_, accepts_commands_,
                      class_switch_2_, class_switch_3_})
        out.b(flag);
    // Every element of the fixed array is written as one word, and read_own_exact refills it
    // element by element.
    for (uint32_t word : command_orientation_)
        out.u(word);
    out.v(formation_point_);
    out.i(mode_);
    // The count comes first so the reader knows how many handles follow.
    out.u(static_cast<uint32_t>(own_targets_.size()));
    for (const R<rts_object_c>& t : own_targets_)
        write_handle(out, t);
    write_handle(out, target_);
    for (bool flag : {attacks_own_targets_, attack_flag_2_, fired_, aim_valid_})
        out.b(flag);
    // The aim is read only while it is valid, and an aim at an object that has left the game since (back
    // in its pool) is kept only until the next weapon step: written as none, as a load reads it back.
    const rts_object_c* aim = aim_target_.Get();
    // For example, a valid aim at an inactive object is written as 0 and loads as an empty handle.
    out.ref(aim_valid_ && aim != nullptr && aim->is_active() ? aim : nullptr);
    for (bool flag : {occupied_, harvest_engaged_, harvest_bound_, loading_})
        out.b(flag);
    out.v(harvest_point_);
    out.i(harvest_state_);
    write_handle(out, harvest_source_);
    for (bool flag : {portal_busy_, portal_window_set_, transfer_lock_, transfer_started_})
        out.b(flag);
    write_handle(out, portal_user_);
    write_handle(out, portal_partner_);
    write_handle(out, teleport_portal_);
    out.i(teleport_state_);
    out.f(window_start_);
    out.f(window_length_);
    out.f(transfer_delay_);
    out.b(docking_flag_);
    write_handle(out, occupant_);
    write_handle(out, dock_);
    out.i(docking_state_);
    out.b(docking_extra_flag_);
    write_handle(out, docking_extra_1_);
    write_handle(out, docking_extra_2_);
    out.i(docking_extra_word_);
    // Written as full words; read_own_exact keeps only the low 8 bits of each, so 300 would load
    // as 44.
    out.u(saved_upright_);
    out.u(saved_avoidance_);
    // The gun count precedes the guns' words, so a reader can compare it with the guns the object
    // has and skip any extra.
    out.u(static_cast<uint32_t>(guns_.size()));
    for (const R<rts_gun_c>& gun : guns_)
        gun->write_exact(out);
}

// An earlier build's text may hold more guns than the object's kind now carries (a kind that has since
// lost a gun): the guns it has take the first words, and the words of those it no longer has are read and
// dropped. Fewer guns than it has do not fit.
bool rts_behaviour_c::read_exact(rts_exact_reader_c& in)
{
    // By the time the gun count is checked, read_own_exact has already replaced the behaviour's
    // own fields and targets. For example, with saved 3 and 2 guns, both guns load and the third
    // gun's eight words are read and dropped. With saved 1 and 2 guns, this returns false before
    // any gun is read.
    read_own_exact(in);
    const uint32_t saved = in.u();
    if (saved < guns_.size())
        return false;
    for (const R<rts_gun_c>& gun : guns_)
        gun->read_exact(in);
    // Stops at the first failed word; the result then reports the failure.
    for (std::size_t i = guns_.size(); i < saved && in.good(); ++i)
        read_gun_words(in);
    return in.good();
}

bool rts_behaviour_c::exact_fits(rts_exact_reader_c& in, std::size_t guns)
{
    // A bare behaviour of no object takes the words: with a reader that resolves no id, it names and holds
    // nothing outside itself.
    rts_behaviour_c scratch(nullptr);
    scratch.read_own_exact(in);
    const uint32_t saved = in.u();
    if (saved < guns)
        return false;
    // The scratch behaviour has no guns, so every saved gun's words are only read past.
    for (std::size_t i = 0; i < saved && in.good(); ++i)
        read_gun_words(in);
    return in.good();
}

void rts_behaviour_c::read_own_exact(rts_exact_reader_c& in)
{
    for (bool* flag : {&upright_override_, &command_flag_, &motion_flag_override_, &ready_, &accepts_commands_,
                       &class_switch_2_, &class_switch_3_})
        *flag = in.b();
    for (uint32_t& word : command_orientation_)
        word = in.u();
    formation_point_ = in.v();
    mode_ = in.i();
    // Handles that resolve to nothing are dropped, so own_targets_ can end up shorter than the
    // saved count.
    const uint32_t own = in.u();
    own_targets_.clear();
    for (uint32_t i = 0; i < own && in.good(); ++i)
        if (R<rts_object_c> t = read_handle(in)) {
            t->get_behaviour()->mark_recorded(); // a member's own target is held by its group's record
            own_targets_.push_back(t);
        }
    // The target goes through set_target or clear_target, while the other handles below are plain
    // assignments.
    if (R<rts_object_c> target = read_handle(in))
        set_target(target);
    else
        clear_target();
    for (bool* flag : {&attacks_own_targets_, &attack_flag_2_, &fired_, &aim_valid_})
        *flag = in.b();
    aim_target_ = read_handle(in);
    for (bool* flag : {&occupied_, &harvest_engaged_, &harvest_bound_, &loading_})
        *flag = in.b();
    harvest_point_ = in.v();
    harvest_state_ = in.i();
    harvest_source_ = read_handle(in);
    for (bool* flag : {&portal_busy_, &portal_window_set_, &transfer_lock_, &transfer_started_})
        *flag = in.b();
    portal_user_ = read_handle(in);
    portal_partner_ = read_handle(in);
    teleport_portal_ = read_handle(in);
    teleport_state_ = in.i();
    window_start_ = in.f();
    window_length_ = in.f();
    transfer_delay_ = in.f();
    docking_flag_ = in.b();
    occupant_ = read_handle(in);
    dock_ = read_handle(in);
    docking_state_ = in.i();
    docking_extra_flag_ = in.b();
    docking_extra_1_ = read_handle(in);
    docking_extra_2_ = read_handle(in);
    docking_extra_word_ = in.i();
    // Truncated to 8 bits; see the writer above.
    saved_upright_ = static_cast<uint8_t>(in.u());
    saved_avoidance_ = static_cast<uint8_t>(in.u());
}

// ---- the object

void rts_object_c::write_exact(rts_exact_writer_c& out) const
{
    // Seven times in a fixed order; read_object_words fills its seven-element array in the same
    // order.
    for (float value :
         {time, last_launch, last_build, composition_start, decomposition_start, shock_wave_start, explosion_start})
        out.f(value);
    out.u(target_id);
    out.u(annihilator_quota);
    out.u(obliterator_quota);
    out.u(obliterators_left_);
    out.b(under_way_);
    // The active and pointed bits are never written. On reading, the object keeps its current
    // values of those two bits and takes every other bit from the text.
    out.u(state_flags & ~(OBJECT_STATE_ACTIVE | OBJECT_STATE_POINTED));
    // The radius of the shape's box as the last tick measured it (the next tick's neighbours read it).
    out.f(radius);
    out.f(length_scale_);
    // A presence word precedes the body and the behaviour, so a reader can reject a text whose
    // shape differs from the object's.
    out.b(body_ != nullptr);
    if (body_ != nullptr)
        body_->write_exact(out);
    out.b(behaviour_ != nullptr);
    if (behaviour_ != nullptr)
        behaviour_->write_exact(out);
}

namespace {

// The object's own words of its running state, as its writer puts them.
struct object_words_t {
    float times[7] = {};
    uint32_t target_id = 0, annihilator_quota = 0, obliterator_quota = 0, obliterators_left = 0;
    bool under_way = false;
    uint32_t states = 0;
    float radius = 0.0f, length_scale = 0.0f;
};

object_words_t read_object_words(rts_exact_reader_c& in)
{
    object_words_t w;
    for (float& value : w.times)
        value = in.f();
    w.target_id = in.u();
    w.annihilator_quota = in.u();
    w.obliterator_quota = in.u();
    w.obliterators_left = in.u();
    w.under_way = in.b();
    w.states = in.u();
    w.radius = in.f();
    w.length_scale = in.f();
    return w;
}

} // namespace

bool rts_object_c::read_exact(rts_exact_reader_c& in)
{
    const object_words_t w = read_object_words(in);
    // Walks the saved times in the order the writer listed the fields.
    const float* saved = w.times;
    for (float* value : {&time, &last_launch, &last_build, &composition_start, &decomposition_start, &shock_wave_start,
                         &explosion_start})
        *value = *saved++;
    target_id = w.target_id;
    annihilator_quota = w.annihilator_quota;
    obliterator_quota = w.obliterator_quota;
    obliterators_left_ = w.obliterators_left;
    under_way_ = w.under_way;
    const uint32_t states = w.states & ~(OBJECT_STATE_ACTIVE | OBJECT_STATE_POINTED);
    // For example, an active object that reads saved bits including active keeps active only
    // because its own active bit was already set.
    state_flags = (state_flags & (OBJECT_STATE_ACTIVE | OBJECT_STATE_POINTED)) | states;
    radius = w.radius;
    length_scale_ = w.length_scale;
    // On a mismatch, the object's own fields above have already been overwritten.
    if (in.b() != (body_ != nullptr))
        return false;
    if (body_ != nullptr)
        body_->read_exact(in);
    if (in.b() != (behaviour_ != nullptr))
        return false;
    if (behaviour_ != nullptr && !behaviour_->read_exact(in))
        return false;
    // done() requires every word to be consumed, so trailing words make the load fail.
    return in.good() && in.done();
}

bool rts_object_c::exact_fits(const std::vector<std::string>& words) const
{
    // Read as read_exact reads them, into scratch: the object's own words, a body and a behaviour of no
    // object. A clone has this prototype's body and behaviour and as many guns.
    rts_exact_reader_c in(words, nullptr);
    read_object_words(in);
    if (in.b() != (body_ != nullptr))
        return false;
    if (body_ != nullptr) {
        // A fresh body takes the body's words without touching this object's body.
        rts_physical_object_c body;
        body.read_exact(in);
    }
    if (in.b() != (behaviour_ != nullptr))
        return false;
    // The saved gun count must be at least this prototype's gun count.
    if (behaviour_ != nullptr && !rts_behaviour_c::exact_fits(in, behaviour_->get_gun_count()))
        return false;
    return in.good() && in.done();
}

// ---- a prototype's pool

void rts_object_c::write_leftovers(rts_exact_writer_c& out) const
{
    // The leftovers are the name, radius, six vectors, drift radius, rally point, surface and the
    // two quotas. read_leftover_words takes them in this order.
    out.s(name.c_str());
    out.f(radius);
    for (const CVector3* v : {&position, &rotation, &orientation, &direction, &linear_velocity, &angular_velocity})
        out.v(*v);
    out.f(drift_radius);
    out.v(rally_point);
    out.u(surface);
    out.u(annihilator_quota);
    out.u(obliterator_quota);
}

namespace {

// What an instance keeps from its last life, as write_leftovers puts it.
struct leftover_words_t {
    std::string name;
    float radius = 0.0f;
    CVector3 position, rotation, orientation, direction, linear_velocity, angular_velocity;
    float drift_radius = 0.0f;
    CVector3 rally_point;
    uint32_t surface = 0, annihilator_quota = 0, obliterator_quota = 0;
};

leftover_words_t read_leftover_words(rts_exact_reader_c& in)
{
    leftover_words_t w;
    w.name = in.s();
    w.radius = in.f();
    for (CVector3* v :
         {&w.position, &w.rotation, &w.orientation, &w.direction, &w.linear_velocity, &w.angular_velocity})
        *v = in.v();
    w.drift_radius = in.f();
    w.rally_point = in.v();
    w.surface = in.u();
    w.annihilator_quota = in.u();
    w.obliterator_quota = in.u();
    return w;
}

// The held shots' words of an object of this behaviour: `take` reads each held instance's leftovers (into
// it, or into scratch to check them). As with the guns' own words, those of the guns an earlier build's
// object had beyond its kind's now are read and dropped.
template <class Take> bool read_held_shot_words(const rts_behaviour_c* behaviour, rts_exact_reader_c& in, Take take)
{
    // An object without a behaviour expects no guns, so any saved count of 0 or more passes the
    // first check.
    const uint32_t guns = behaviour != nullptr ? behaviour->get_gun_count() : 0u;
    const uint32_t saved = in.u();
    if (saved < guns)
        return false;
    for (uint32_t i = 0; i < guns && in.good(); ++i) {
        // A gun without a shot prototype expects a false presence word; with one, its leftovers
        // follow.
        rts_object_c* held = behaviour->get_guns()[i]->get_shot_prototype();
        if (in.b() != (held != nullptr))
            return false;
        if (held != nullptr)
            take(*held);
    }
    // Each extra saved gun has a presence word and, when it is true, a shot's leftovers, which are
    // read and dropped.
    for (uint32_t i = guns; i < saved && in.good(); ++i)
        if (in.b())
            read_leftover_words(in);
    return in.good();
}

} // namespace

void rts_object_c::read_leftovers(rts_exact_reader_c& in)
{
    const leftover_words_t w = read_leftover_words(in);
    name = w.name.c_str();
    radius = w.radius;
    position = w.position;
    rotation = w.rotation;
    orientation = w.orientation;
    direction = w.direction;
    linear_velocity = w.linear_velocity;
    angular_velocity = w.angular_velocity;
    drift_radius = w.drift_radius;
    rally_point = w.rally_point;
    surface = w.surface;
    annihilator_quota = w.annihilator_quota;
    obliterator_quota = w.obliterator_quota;
}

void rts_object_c::write_held_shots(rts_exact_writer_c& out) const
{
    // The gun count, then one presence word per gun, then that gun's shot leftovers when present.
    // Only the shot's leftovers are written, not the shot's own held shots.
    const uint32_t guns = behaviour_ != nullptr ? behaviour_->get_gun_count() : 0u;
    out.u(guns);
    for (uint32_t i = 0; i < guns; ++i) {
        const rts_object_c* held = behaviour_->get_guns()[i]->get_shot_prototype();
        out.b(held != nullptr);
        if (held != nullptr)
            held->write_leftovers(out);
    }
}

bool rts_object_c::read_held_shots(rts_exact_reader_c& in)
{
    return read_held_shot_words(behaviour_.get(), in, [&in](rts_object_c& held) { held.read_leftovers(in); });
}

bool rts_object_c::held_shots_fit(const std::vector<std::string>& words) const
{
    rts_exact_reader_c in(words, nullptr);
    // Besides the shape check, the whole text must be consumed.
    return read_held_shot_words(behaviour_.get(), in, [&in](const rts_object_c&) { read_leftover_words(in); }) &&
           in.done();
}

bool rts_object_c::write_waiting_product(rts_exact_writer_c& out) const
{
    if (waiting_product_ == nullptr)
        return false;
    // The id identifies the queue entry the product belongs to, and is followed by the product's
    // leftovers and held shots. Nothing is written when there is no waiting product.
    out.u(waiting_product_->id);
    waiting_product_->write_leftovers(out);
    waiting_product_->write_held_shots(out);
    return true;
}

bool rts_object_c::read_waiting_product(rts_exact_reader_c& in)
{
    const uint32_t id = in.u();
    // The id's position in queue_ids_ selects the product. For example, with queue_ids_ of 7 and
    // 9, id 9 gives index 1.
    const auto entry = std::find(queue_ids_.begin(), queue_ids_.end(), id);
    if (!in.good() || entry == queue_ids_.end())
        return false;
    rts_object_c* o = waiting_product(static_cast<std::size_t>(entry - queue_ids_.begin()));
    o->read_leftovers(in);
    return o->read_held_shots(in) && in.good() && in.done();
}

bool rts_object_c::waiting_product_fits(const std::vector<std::string>& words, const std::vector<uint32_t>& queue_ids,
                                        const std::vector<rts_object_c*>& queue_prototypes)
{
    rts_exact_reader_c in(words, nullptr);
    const uint32_t id = in.u();
    const auto entry = std::find(queue_ids.begin(), queue_ids.end(), id);
    const auto index = static_cast<std::size_t>(entry - queue_ids.begin());
    // The index must also name a non-null prototype in the given list; otherwise the text does not
    // fit.
    if (!in.good() || entry == queue_ids.end() || index >= queue_prototypes.size() ||
        queue_prototypes[index] == nullptr)
        return false;
    // The product is made from its entry's prototype, with that prototype's guns.
    read_leftover_words(in);
    // The expected guns are those of the prototype obtained through the entry's prototype, because
    // the product is built from it.
    const rts_object_c* product = queue_prototypes[index]->get_prototype();
    return read_held_shot_words(product->behaviour_.get(), in,
                                [&in](const rts_object_c&) { read_leftover_words(in); }) &&
           in.good() && in.done();
}

void rts_object_c::write_pool(rts_exact_writer_c& out) const
{
    // The instance count, then each instance's leftovers followed by its held shots.
    out.u(static_cast<uint32_t>(pool_.size()));
    for (const rts_object_c* o : pool_) {
        o->write_leftovers(out);
        o->write_held_shots(out);
    }
}

bool rts_object_c::resize_pool(uint32_t count)
{
    // An oversized count is refused before any instance is deleted or created.
    if (count > kLargestPool)
        return false;
    // Instances are deleted from the back until the count is reached.
    while (pool_.size() > count) {
        delete pool_.back();
        pool_.pop_back();
    }
    while (pool_.size() < count) {
        // A fresh instance waits as a released one does (the id counter is set after the load).
        rts_object_c* o = new rts_object_c(*this);
        o->reset_from_prototype();
        pool_.push_back(o);
    }
    // Only grows, and takes the vector's capacity rather than its size.
    if (pool_capacity_ < pool_.size())
        pool_capacity_ = static_cast<uint32_t>(pool_.capacity());
    return true;
}

void rts_object_c::read_pool(rts_exact_reader_c& in)
{
    const uint32_t count = in.u();
    // A count that is unreadable or too large leaves the pool as it was.
    if (!in.good() || !resize_pool(count))
        return;
    for (rts_object_c* o : pool_) {
        o->read_leftovers(in);
        // Returns at the first mismatching instance; later instances keep their previous
        // leftovers.
        if (!o->read_held_shots(in))
            return;
    }
}

// Counts consecutive pool records in a text without knowing their prototypes, taking each
// instance's gun count from its own words. For example, one instance with no guns followed by an
// empty pool counts as 2. An unreadable text gives no value.
std::optional<std::size_t> rts_object_c::count_pools(const std::vector<std::string>& words)
{
    // Read as read_pool reads them, but with the held shots of each instance as many as its words give.
    rts_exact_reader_c in(words, nullptr);
    std::size_t pools = 0;
    while (in.good() && !in.done()) {
        const uint32_t count = in.u();
        for (uint32_t i = 0; i < count && in.good(); ++i) {
            read_leftover_words(in);
            const uint32_t guns = in.u();
            for (uint32_t g = 0; g < guns && in.good(); ++g)
                if (in.b())
                    read_leftover_words(in);
        }
        ++pools;
    }
    if (!in.good())
        return std::nullopt;
    return pools;
}

// Reads one pool per prototype, in the prototypes' order, and returns each pool's instance count.
// With radii set, each instance is a single float, as read_pool_radii writes it. With whole set,
// the text must end exactly after the last pool. Any failure gives no value.
std::optional<std::vector<uint32_t>> rts_object_c::pool_counts(const std::vector<rts_object_c*>& prototypes,
                                                               const std::vector<std::string>& words, bool radii,
                                                               bool whole)
{
    rts_exact_reader_c in(words, nullptr);
    std::vector<uint32_t> counts;
    counts.reserve(prototypes.size());
    for (const rts_object_c* p : prototypes) {
        const uint32_t count = in.u();
        if (!in.good() || count > kLargestPool)
            return std::nullopt;
        // An instance is its prototype's clone: its guns hold a shot instance where the prototype's do.
        for (uint32_t i = 0; i < count && in.good(); ++i) {
            if (radii) {
                in.f();
                continue;
            }
            read_leftover_words(in);
            if (!read_held_shot_words(p->behaviour_.get(), in, [&in](const rts_object_c&) { read_leftover_words(in); }))
                return std::nullopt;
        }
        if (!in.good())
            return std::nullopt;
        counts.push_back(count);
    }
    if (whole && !in.done())
        return std::nullopt;
    return counts;
}

void rts_object_c::read_pool_radii(rts_exact_reader_c& in)
{
    // The pool is resized as in read_pool, but each instance then takes only its radius.
    const uint32_t count = in.u();
    if (!in.good() || !resize_pool(count))
        return;
    for (rts_object_c* o : pool_)
        o->radius = in.f();
}

// Appends to out without clearing it, and appends a shot prototype once per gun that holds it, so
// a shared one is listed more than once.
void rts_object_c::list_part_prototypes(std::vector<rts_object_c*>& out) const
{
    if (behaviour_ != nullptr)
        for (const R<rts_gun_c>& gun : behaviour_->get_guns())
            if (rts_object_c* shot = gun->get_shot_prototype(); shot != nullptr && shot->is_prototype())
                out.push_back(shot);
    for (rts_object_c* t : {annihilator_, obliterator_})
        if (t != nullptr && t->is_prototype())
            out.push_back(t);
}

// ---- the savegame record

void rts_object_c::save_state(rts_object_state_t& r) const
{
    r.position = position;
    r.rotation = rotation;
    r.orientation = orientation;
    r.direction = direction;
    r.linear_velocity = linear_velocity;
    r.angular_velocity = angular_velocity;
    r.drift_radius = drift_radius;
    r.energy = energy;
    r.charged = charged;
    r.filled = fill_fraction;
    r.cargo = cargo_;
    r.rally_point = rally_point;
    r.product_templates = product_templates_;
    r.queue_prototypes = queue_prototypes_;
    r.queue_ids = queue_ids_;
    r.queue_names = queue_names_;
    r.queue_spent = queue_spent_;
    r.tactics = tactics;
    r.team = team;
    // The bits in OBJECT_STATE_NOT_SAVED are cleared in the record.
    r.states = state_flags & ~OBJECT_STATE_NOT_SAVED;
}

void rts_object_c::restore_state(const rts_object_state_t& r)
{
    // The check comes before any field changes, so an active object is never partly restored.
    if (is_active())
        ErrorLog::Fatal("RTS", name.c_str(), "Could not restore active object!");
    position = r.position;
    rotation = r.rotation;
    orientation = r.orientation;
    direction = r.direction;
    linear_velocity = r.linear_velocity;
    angular_velocity = r.angular_velocity;
    drift_radius = r.drift_radius;
    energy = r.energy;
    charged = r.charged;
    fill_fraction = r.filled;
    cargo_ = r.cargo;
    rally_point = r.rally_point;
    product_templates_ = r.product_templates;
    queue_prototypes_ = r.queue_prototypes;
    queue_ids_ = r.queue_ids;
    queue_names_ = r.queue_names;
    queue_spent_ = r.queue_spent;
    // Runs after the queue fields have been replaced from the record.
    drop_waiting_product();
    tactics = r.tactics;
    team = r.team;
    // Replaces every bit with the record's bits, unlike read_exact, which keeps the active and
    // pointed bits.
    state_flags = r.states;
}
