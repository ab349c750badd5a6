// The game object: its construction and destruction, its coming into and leaving an environment, and
// its tick. The other concerns of the object each have a file of their own (Object*.cpp).

#include "world/objects/Object.h"

#include <algorithm>

#include "engine/render/Bounds.h"
#include "engine/scene/Light.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectId.h"
#include "world/objects/ObjectInternals.h"
#include "world/objects/Species.h"
#include "world/volume/BoundingVolume.h"

using rts_object_internals::clone_node;
using rts_object_internals::kHalfPi;

// ---- construction and lifetime

rts_object_c::rts_object_c(const char* object_name, rts_layout_c* level, rts_species_c* species,
                           rts_object_class_c* object_class, renderer_c* resources, CAudioDevice* audio,
                           CNetCommandFront* hook)
    : name(object_name), id(rts_next_object_id()), side(species), prototype(this), object_class_(object_class),
      body_(std::make_unique<rts_physical_object_c>()), behaviour_(std::make_unique<rts_behaviour_c>(this)),
      sounds_(level, audio), level_(level), resources_(resources), audio_(audio), hook_(hook)
{}

rts_object_c::rts_object_c(rts_object_c& p)
    : name(p.name), id(rts_next_object_id()), side(p.side), prototype(&p), object_class_(p.object_class_),
      nickname(p.nickname), formation(p.formation), ranges_(p.ranges_), sounds_(p.sounds_), level_(p.level_),
      resources_(p.resources_), audio_(p.audio_), hook_(p.hook_)
{
    // 3. Shapes, distances, scales.
    exchange_shape(clone_node(p.shape));
    current_shape_ = shape;
    mid_shape_ = clone_node(p.mid_shape_.get());
    low_shape_ = clone_node(p.low_shape_.get());
    mid_detail_distance = p.mid_detail_distance;
    low_detail_distance = p.low_detail_distance;
    scale_min = p.scale_min;
    scale_max = p.scale_max;
    height_factor = p.height_factor;
    surface = 0;
    // 4. Body and box.
    body_ = std::make_unique<rts_physical_object_c>(*p.body_);
    body_settings_ = p.body_settings_;
    if (p.bounding_box_) {
        bounding_box_ = std::make_unique<bounds_c>(*p.bounding_box_);
        volume_ = std::make_unique<rts_bounding_volume_c>(*bounding_box_, this);
    }
    radius = p.radius;
    // 5. The numbers from the snapshot to the resource kind.
    position = p.position;
    rotation = p.rotation;
    orientation = p.orientation;
    direction = p.direction;
    linear_velocity = p.linear_velocity;
    angular_velocity = p.angular_velocity;
    drift_radius = p.drift_radius;
    cost = p.cost;
    sensor_efficiency = p.sensor_efficiency;
    power = p.power;
    armor = p.armor;
    shield_quality = p.shield_quality;
    sensibility_factor = p.sensibility_factor;
    impact_force_factor = p.impact_force_factor;
    perturbation_duration = p.perturbation_duration;
    energy = p.energy;
    drain = p.drain;
    regeneration_efficiency = p.regeneration_efficiency;
    charged = p.charged;
    charge_efficiency = p.charge_efficiency;
    fill_fraction = p.fill_fraction;
    capacity = p.capacity;
    parasite_force_factor = p.parasite_force_factor;
    harvest_place = p.harvest_place;
    portal_radius = p.portal_radius;
    teleporting_duration = p.teleporting_duration;
    teleporting_interval = p.teleporting_interval;
    dock_radius = p.dock_radius;
    docking_place = p.docking_place;
    launch_place = p.launch_place;
    launch_interval = p.launch_interval;
    build_place = p.build_place;
    build_interval = p.build_interval;
    product_templates_ = p.product_templates_;
    composition_duration = p.composition_duration;
    shock_wave_efficiency = p.shock_wave_efficiency;
    shock_wave_force_factor = p.shock_wave_force_factor;
    shock_wave_duration = p.shock_wave_duration;
    annihilator_quota = p.annihilator_quota;
    obliterator_quota = p.obliterator_quota;
    explosion_duration = p.explosion_duration;
    resource_kind = p.resource_kind;
    tactics = p.tactics;
    target_id = p.target_id;
    // 6. Effect nodes, icon, carried templates.
    composition_node_ = clone_node(p.composition_node_.get());
    shock_wave_node_ = clone_node(p.shock_wave_node_.get());
    explosion_node_ = clone_node(p.explosion_node_.get());
    icon_ = clone_node(p.icon_.get());
    annihilator_ = p.annihilator_ ? p.annihilator_->clone() : nullptr;
    obliterator_ = p.obliterator_ ? p.obliterator_->clone() : nullptr;
    // 7. Behaviour and engine fires; 8. markers start empty; time, team, class and state.
    copy_behaviour_and_state(p);
}

void rts_object_c::copy_behaviour_and_state(const rts_object_c& p)
{
    behaviour_ = std::make_unique<rts_behaviour_c>(*p.behaviour_, this);
    engine_fires_.clear();
    for (const auto& fire : p.engine_fires_)
        engine_fires_.push_back(clone_node(fire.get()));
    time = p.time;
    team = p.team;
    class_flags = p.class_flags;
    state_flags = p.state_flags;
}

rts_object_c::~rts_object_c()
{
    for (rts_object_c* pooled : pool_) {
        pooled->prototype = pooled; // destroyed here, not returned anywhere
        delete pooled;
    }
    pool_.clear();
    highlight_marker_.reset();
    selection_marker_.reset();
    icon_.reset();
    for (auto& fire : engine_fires_)
        fire.reset();
    behaviour_.reset();
    explosion_node_.reset();
    if (obliterator_ != nullptr)
        obliterator_->release();
    if (annihilator_ != nullptr)
        annihilator_->release();
    shock_wave_node_.reset();
    composition_node_.reset();
    for (rts_object_c* o : cargo_)
        o->release();
    drop_waiting_product();
    volume_.reset();
    bounding_box_.reset();
    body_.reset();
    low_shape_.reset();
    mid_shape_.reset();
    exchange_shape(nullptr); // the node it hands back is freed at once
}

// ---- in an environment

void rts_object_c::activate(rts_environment_c* environment)
{
    if (is_active() || environment == nullptr)
        return;
    state_flags |= OBJECT_STATE_ACTIVE;
    scene_owner_ = environment;
    for (geom_object_c* s : {shape, mid_shape_.get(), low_shape_.get()})
        if (s != nullptr) {
            environment->add_scene_object(s);
            s->stop_animation();
        }
    for (const auto& fire : engine_fires_) {
        environment->add_scene_object(fire.get());
        environment->set_scene_object_parent(fire.get(), shape);
        fire->start_animation(time, true);
    }
    if (!is_projectile() && side != nullptr && selection_marker_ == nullptr && highlight_marker_ == nullptr) {
        selection_marker_ = clone_node(side->get_selection_shape());
        highlight_marker_ = clone_node(side->get_highlight_shape());
    }
    for (geom_object_c* marker : {selection_marker_.get(), highlight_marker_.get()})
        if (marker != nullptr) {
            environment->add_scene_object(marker);
            environment->set_scene_object_parent(marker, shape);
        }
    if (selection_marker_ != nullptr)
        selection_marker_->set_flags((state_flags & OBJECT_STATE_SELECTED) != 0, false);
    for (geom_object_c* effect : {composition_node_.get(), shock_wave_node_.get(), explosion_node_.get()})
        if (effect != nullptr) {
            environment->add_scene_object(effect);
            environment->set_scene_object_parent(effect, shape);
            effect->stop_animation();
        }
}

void rts_object_c::deactivate(rts_environment_c* environment)
{
    state_flags &= ~OBJECT_STATE_POINTED;
    if (!is_active())
        return;
    sounds_.stop_all();
    operation_sounding_ = false;
    rts_environment_c* e = scene_owner_ ? scene_owner_ : environment;
    if (e != nullptr) {
        for (geom_object_c* effect : {composition_node_.get(), shock_wave_node_.get(), explosion_node_.get(),
                                      selection_marker_.get(), highlight_marker_.get()})
            e->unlink_scene_object(effect);
        for (const auto& fire : engine_fires_)
            e->unlink_scene_object(fire.get());
        for (geom_object_c* s : {shape, mid_shape_.get(), low_shape_.get()})
            e->unlink_scene_object(s);
    }
    scene_owner_ = nullptr;
    state_flags &= ~OBJECT_STATE_ACTIVE;
}

// ---- the tick

bool rts_object_c::update(rts_environment_c* environment, float t, float dt)
{
    synced_step(environment, t, dt);
    presentation_step(environment);
    // The hit reaction ends with the perturbation it started.
    state_flags &= ~OBJECT_STATE_PER_TICK;
    if ((state_flags & OBJECT_STATE_HIT) != 0 && !body_->is_burst_running())
        state_flags &= ~OBJECT_STATE_HIT;
    return !(is_finished() && !is_decomposing() && !is_explosion_running() && !is_shock_wave_running());
}

void rts_object_c::synced_step(rts_environment_c* environment, float t, float dt)
{
    const float previous = time;
    time = t;              // 1.
    move(environment, dt); // 2.
    // 3. The composition animation stops once composition and decomposition are both over.
    if (composition_node_ != nullptr && !is_composing() && !is_decomposing())
        composition_node_->stop_animation();
    // 4. Selling income: the retail value over the decomposition, paid by the share of the window that
    //    this tick covered, so the ticks add up to the whole value whatever the window's edges (a sale
    //    without a decomposition was paid whole when it started).
    if (side != nullptr && is_selling() && !is_destroyed() && composition_duration > 0.0f) {
        const float from = std::clamp((previous - decomposition_start) / composition_duration, 0.0f, 1.0f);
        const float to = std::clamp((t - decomposition_start) / composition_duration, 0.0f, 1.0f);
        if (to > from)
            credit(static_cast<double>(get_retail_value()) * (to - from));
    }
    // 5. The shock wave on the surroundings.
    shock_wave_step(environment, dt);
    // 6.
    if (explosion_node_ != nullptr && !is_explosion_running())
        explosion_node_->stop_animation();
    // 7.
    if (!is_destroyed()) {
        if (drain > 0.0f) // as damage: clamped, destroys at zero, spares what cannot be damaged
            set_energy(energy - drain * dt);
        // A missile is spent at its goal, and also where it came to rest short of it after its flight: one
        // that passed its goal brakes to a stop as it cannot turn back, and would otherwise stay in the
        // world for good.
        if (has_class(OBJECT_MISSILE) && !is_destroyed()) {
            const bool moving = body_->is_moving();
            if (body_->has_arrived() || (under_way_ && !moving))
                destroy(false);
            under_way_ = under_way_ || moving;
        }
        if (has_class(OBJECT_STEALTH))
            stealth_step(environment);
        const bool cut_scene = level_ != nullptr && level_->get_active_cut_scene() != nullptr;
        if (!is_selling() && !cut_scene)
            behaviour_steps(environment, dt);
    }
    // 8. The snapshot from the body.
    position = body_->get_position();
    const CVector3 dir = body_->get_direction();
    const CVector3 angles = body_->get_angles();
    rotation = CVector3(angles.x, angles.y, body_->get_roll());
    orientation = dir;
    direction = dir;
    linear_velocity = body_->get_velocity();
    angular_velocity = body_->get_angular_velocity();
}

void rts_object_c::behaviour_steps(rts_environment_c* environment, float dt)
{
    regeneration_step(dt);
    repair_step(dt);
    charging_step(dt);
    if (has_class(OBJECT_HARVESTER) && side != nullptr && !is_finished())
        harvest_load_step(dt);
    // The rally step: the first order of a launched object once it is free.
    if ((state_flags & OBJECT_STATE_LAUNCH_WAITING) != 0 && !is_busy()) {
        if ((state_flags & OBJECT_STATE_RALLY_POINT) != 0 && environment != nullptr) {
            rts_object_array_t me(1, this);
            environment->move_group(me, rally_point, false, false);
        }
        state_flags &= ~(OBJECT_STATE_RALLY_POINT | OBJECT_STATE_LAUNCH_WAITING);
    }
    if (has_class(OBJECT_HARVESTER) && (state_flags & OBJECT_STATE_HARVEST_SEARCH) != 0 && !is_busy())
        harvest_search(environment);
    if (has_class(OBJECT_HARVESTER) && !is_busy())
        return_to_depot(environment);
    if (can_attack() || has_class(OBJECT_KAMIKAZE)) {
        if (!is_busy())
            guard_search(environment, false);
        else if (defends_out_of_reach(environment))
            guard_search(environment, true);
    }
    if (has_class(OBJECT_DEPOT | OBJECT_TRANSPORTER) && (state_flags & OBJECT_STATE_UNLOADING) != 0 && !is_busy())
        unload_step(environment);
    if (has_class(OBJECT_BUILDER | OBJECT_FACTORY) && side != nullptr && !is_finished())
        produce(environment, dt);
    release_annihilators(environment);
    release_obliterators(environment);
}

void rts_object_c::move(rts_environment_c* environment, float dt)
{
    // The environment knows no ground surfaces: an object never stands on one.
    if (surface != 0) {
        body_->set_speed(0.0f);
        body_->set_velocity(CVector3());
        surface = 0;
    }
    // An upright power supplier (a solar panel) turns its roll towards the brightest light.
    if (has_class(OBJECT_UPRIGHT) && get_completion() * power > 0.0f) {
        const light_c* sun = environment ? environment->get_sun() : nullptr;
        body_->set_level_target(1, kHalfPi - (sun ? sun->rotation.x : 0.0f));
    }
    body_->advance(time, dt, environment ? environment->surroundings_for(this) : nullptr, 0);
}
