#include "world/objects/Object.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

#include "base/math/Angles.h"
#include "base/math/ExactMath.h"
#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "engine/objects/GeomObject.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/hooks/NetCommandFront.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"
#include "world/volume/BoundingVolume.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

geom_object_c* clone_node(const geom_object_c* node) { return node ? node->clone() : nullptr; }

float sin2(float x)
{
    const float s = exactmath::Sin(x);
    return s * s;
}

} // namespace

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
    shape = clone_node(p.shape);
    current_shape_ = shape;
    mid_shape_ = clone_node(p.mid_shape_);
    low_shape_ = clone_node(p.low_shape_);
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
    composition_node_ = clone_node(p.composition_node_);
    shock_wave_node_ = clone_node(p.shock_wave_node_);
    explosion_node_ = clone_node(p.explosion_node_);
    icon_ = clone_node(p.icon_);
    annihilator_ = p.annihilator_ ? p.annihilator_->clone() : nullptr;
    obliterator_ = p.obliterator_ ? p.obliterator_->clone() : nullptr;
    // 7. Behaviour and engine fires.
    behaviour_ = std::make_unique<rts_behaviour_c>(*p.behaviour_, this);
    for (geom_object_c* fire : p.engine_fires_)
        engine_fires_.push_back(clone_node(fire));
    // 8. Markers start empty; time, team, class and state.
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
    delete highlight_marker_;
    delete selection_marker_;
    delete icon_;
    for (geom_object_c* fire : engine_fires_)
        delete fire;
    behaviour_.reset();
    delete explosion_node_;
    if (obliterator_ != nullptr)
        obliterator_->release();
    if (annihilator_ != nullptr)
        annihilator_->release();
    delete shock_wave_node_;
    delete composition_node_;
    for (rts_object_c* o : cargo_)
        o->release();
    drop_waiting_product();
    volume_.reset();
    bounding_box_.reset();
    body_.reset();
    delete low_shape_;
    delete mid_shape_;
    delete shape;
}

rts_object_c* rts_object_c::clone()
{
    rts_object_c* p = prototype;
    rts_object_c* o = nullptr;
    if (p->pool_.empty()) {
        o = new rts_object_c(*p);
    } else {
        o = p->pool_.back();
        p->pool_.pop_back();
        o->id = rts_next_object_id() | OBJECT_ID_FROM_POOL;
    }
    ++p->instances_out_;
    return o;
}

rts_object_c* rts_object_c::clone_with_id(uint32_t id)
{
    const uint32_t last = rts_last_object_id();
    rts_object_c* o = clone();
    rts_set_object_ids(last);
    o->id = id;
    return o;
}

void rts_object_c::drop_waiting_product()
{
    if (waiting_product_ != nullptr)
        waiting_product_->release();
    waiting_product_ = nullptr;
}

void rts_object_c::release()
{
    if (is_active())
        ErrorLog::Fatal("RTS", name.c_str(), "Could not release active object!");
    if (is_prototype()) {
        // Instances still out read their prototype when they come back: it waits for the last of them.
        if (instances_out_ > 0)
            released_ = true;
        else
            delete this;
        return;
    }
    rts_object_c* p = prototype;
    reset_from_prototype();
    if (p->pool_.size() == p->pool_capacity_) {
        p->pool_capacity_ = p->pool_capacity_ == 0 ? 1 : p->pool_capacity_ * 2;
        p->pool_.reserve(p->pool_capacity_);
    }
    p->pool_.push_back(this);
    if (p->instances_out_ > 0)
        --p->instances_out_;
    if (p->released_ && p->instances_out_ == 0)
        delete p; // deletes this one with its pool
}

void rts_object_c::reset_from_prototype()
{
    const rts_object_c& p = *prototype;
    ranges_.rewind();
    sounds_.stop_all();
    operation_sounding_ = false;
    height_factor = p.height_factor;
    length_scale_ = p.length_scale_;
    body_ = std::make_unique<rts_physical_object_c>(*p.body_);
    // The next life starts with a volume that has not swept anywhere yet.
    if (bounding_box_)
        volume_ = std::make_unique<rts_bounding_volume_c>(*bounding_box_, this);
    energy = p.energy;
    charged = p.charged;
    fill_fraction = p.fill_fraction;
    for (rts_object_c* o : cargo_)
        o->release();
    cargo_.clear();
    drop_waiting_product();
    obliterators_left_ = 0;
    last_launch = FLT_MAX;
    last_build = FLT_MAX;
    queue_prototypes_.clear();
    queue_ids_.clear();
    queue_names_.clear();
    queue_spent_.clear();
    composition_start = decomposition_start = shock_wave_start = explosion_start = FLT_MAX;
    tactics = p.tactics;
    target_id = 0;
    under_way_ = false;
    behaviour_ = std::make_unique<rts_behaviour_c>(*p.behaviour_, this);
    for (geom_object_c* fire : engine_fires_)
        delete fire;
    engine_fires_.clear();
    for (geom_object_c* fire : p.engine_fires_)
        engine_fires_.push_back(clone_node(fire));
    time = p.time;
    team = p.team;
    class_flags = p.class_flags;
    state_flags = p.state_flags;
}

// ---- savegame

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
    r.states = state_flags & ~OBJECT_STATE_NOT_SAVED;
}

void rts_object_c::restore_state(const rts_object_state_t& r)
{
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
    drop_waiting_product();
    tactics = r.tactics;
    team = r.team;
    state_flags = r.states;
}

// ---- activation

void rts_object_c::activate_in(rts_environment_c* environment)
{
    if (is_active() || environment == nullptr)
        return;
    state_flags |= OBJECT_STATE_ACTIVE;
    scene_owner_ = environment;
    for (geom_object_c* s : {shape, mid_shape_, low_shape_})
        if (s != nullptr) {
            environment->add_scene_object(s);
            s->stop_animation();
        }
    for (geom_object_c* fire : engine_fires_) {
        environment->add_scene_object(fire);
        environment->set_scene_object_parent(fire, shape);
        fire->start_animation(time, true);
    }
    if (!is_projectile() && side != nullptr && selection_marker_ == nullptr && highlight_marker_ == nullptr) {
        selection_marker_ = clone_node(side->get_selection_shape());
        highlight_marker_ = clone_node(side->get_highlight_shape());
    }
    for (geom_object_c* marker : {selection_marker_, highlight_marker_})
        if (marker != nullptr) {
            environment->add_scene_object(marker);
            environment->set_scene_object_parent(marker, shape);
        }
    if (selection_marker_ != nullptr)
        selection_marker_->set_flags((state_flags & OBJECT_STATE_SELECTED) != 0, false);
    for (geom_object_c* effect : {composition_node_, shock_wave_node_, explosion_node_})
        if (effect != nullptr) {
            environment->add_scene_object(effect);
            environment->set_scene_object_parent(effect, shape);
            effect->stop_animation();
        }
}

void rts_object_c::replace_node(geom_object_c*& slot, geom_object_c* fresh, bool on_shape)
{
    geom_object_c* old = slot;
    if (is_active() && scene_owner_ != nullptr) {
        scene_owner_->unlink_scene_object(old); // also clears the links of the nodes hung on it
        if (fresh != nullptr) {
            scene_owner_->add_scene_object(fresh);
            if (on_shape)
                scene_owner_->set_scene_object_parent(fresh, shape);
        }
    }
    slot = fresh;
    delete old;
}

void rts_object_c::hang_children_on_shape()
{
    if (!is_active() || scene_owner_ == nullptr)
        return;
    for (geom_object_c* fire : engine_fires_)
        scene_owner_->set_scene_object_parent(fire, shape);
    for (geom_object_c* child :
         {selection_marker_, highlight_marker_, composition_node_, shock_wave_node_, explosion_node_})
        scene_owner_->set_scene_object_parent(child, shape);
}

void rts_object_c::deactivate_in(rts_environment_c* environment)
{
    state_flags &= ~OBJECT_STATE_POINTED;
    if (!is_active())
        return;
    sounds_.stop_all();
    operation_sounding_ = false;
    rts_environment_c* e = scene_owner_ ? scene_owner_ : environment;
    if (e != nullptr) {
        for (geom_object_c* effect :
             {composition_node_, shock_wave_node_, explosion_node_, selection_marker_, highlight_marker_})
            e->unlink_scene_object(effect);
        for (geom_object_c* fire : engine_fires_)
            e->unlink_scene_object(fire);
        for (geom_object_c* s : {shape, mid_shape_, low_shape_})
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

void rts_object_c::presentation_step(rts_environment_c* environment)
{
    const bool cut_scene = level_ != nullptr && level_->get_active_cut_scene() != nullptr;
    // 1. The animation clip.
    const bool engaged = behaviour_->is_attacking() ||
                         (state_flags & (OBJECT_STATE_LAUNCHED | OBJECT_STATE_PLACED | OBJECT_STATE_MARKED)) != 0;
    const rts_animation_clip_t clip = ranges_.phase(time, engaged, !body_->has_arrived());
    // The operation sound plays with the operation phase.
    const bool operating = ranges_.is_operating(time);
    if (operating != operation_sounding_) {
        if (operating)
            sounds_.play_operation();
        else
            sounds_.stop_operation();
        operation_sounding_ = operating;
    }
    // 2. Visibility.
    const bool decomposition_over = decomposition_start != FLT_MAX && time > decomposition_start + composition_duration;
    const bool explosion_over = explosion_start != FLT_MAX && time > explosion_start + explosion_duration;
    const bool visible = is_pickable() && !decomposition_over && !explosion_over;
    // 3. Fade (0 opaque).
    float fade = 0.0f;
    if (is_composing())
        fade = 1.0f -
               std::min(1.0f, 1.1f * sin2(effect_progress(composition_start, composition_duration, time) * kHalfPi));
    if (is_decomposing())
        fade = 1.0f -
               (1.0f - fade) *
                   std::min(1.0f, 1.1f * (1.0f - sin2(effect_progress(decomposition_start, composition_duration, time) *
                                                      kHalfPi)));
    if (is_explosion_running())
        fade = 1.0f - (1.0f - fade) * std::min(1.0f, 1.1f * (1.0f - sin2(get_explosion_progress() * kHalfPi)));
    // 4. Every shape takes position, angles and scale, stopped.
    const float s = get_scale();
    for (geom_object_c* node : {shape, mid_shape_, low_shape_})
        if (node != nullptr) {
            node->position = position;
            node->rotation = rotation;
            node->scale = CVector3(s, s, s * height_factor * length_scale_);
            node->set_flags(false, false);
        }
    // 5. Level of detail.
    current_shape_ = shape;
    if (!cut_scene && environment != nullptr && (mid_shape_ != nullptr || low_shape_ != nullptr)) {
        const float d = (environment->get_camera_position() - position).Length();
        if (mid_shape_ != nullptr && d >= mid_detail_distance)
            current_shape_ = mid_shape_;
        else if (low_shape_ != nullptr && d >= low_detail_distance)
            current_shape_ = low_shape_;
    }
    // 6. The current shape.
    if (current_shape_ != nullptr) {
        current_shape_->set_flags(visible && !is_destroyed(), visible && !is_destroyed());
        current_shape_->dissolve = fade;
        current_shape_->set_time_range(clip.start, clip.from, clip.to, clip.looping);
    }
    // 7. Box and radius. This is where the two halves of the tick meet: the radius is synced (the
    //    neighbours' next steps read it), and it is measured from the shape as the walk above left it.
    if (bounding_box_) {
        refresh_box();
        const CVector3 centre = (bounding_box_->minimum + bounding_box_->maximum) * 0.5f;
        measure_radius();
        if (selection_marker_ != nullptr) {
            selection_marker_->position = centre;
            selection_marker_->scale = (bounding_box_->maximum - bounding_box_->minimum) * 0.5f;
            selection_marker_->set_flags((state_flags & OBJECT_STATE_SELECTED) != 0, false);
        }
        if (highlight_marker_ != nullptr)
            highlight_marker_->position = centre;
    }
    // 8. Engine fires.
    const float top = body_->get_controller().speed_limit;
    const float intensity = top > 0.0f ? std::min(1.0f, linear_velocity.Length() / top) : 0.0f;
    for (geom_object_c* fire : engine_fires_) {
        fire->dissolve = 1.0f - (1.0f - fade) * intensity;
        fire->set_flags(visible, false);
    }
    // 9. The composition, shock wave and explosion are shown while they play: held at their first frame
    //    they have nothing to show (an emitter's sparks would hang there) and cost the frame nothing.
    for (geom_object_c* effect : {composition_node_, shock_wave_node_, explosion_node_})
        if (effect != nullptr)
            effect->flags =
                effect->is_animation_playing() ? (effect->flags | OBJECT_SHOWN) : (effect->flags & ~OBJECT_SHOWN);
    // 10. Sounds, heard from the camera.
    if (is_active())
        sounds_.place(position, linear_velocity, get_completion());
    if (is_active() && environment != nullptr) {
        if ((state_flags & OBJECT_STATE_HIDDEN) != 0)
            sounds_.stop_all();
        else
            sounds_.hearing(radius, (position - environment->get_camera_position()).Length());
    }
}

void rts_object_c::update_indicator(float scale, float value)
{
    if (highlight_marker_ == nullptr)
        return;
    highlight_marker_->scale = CVector3(scale, scale, scale);
    highlight_marker_->dissolve = 1.0f - std::clamp(value, 0.0f, 1.0f);
    highlight_marker_->set_flags(value > 0.0f, false);
}

float rts_object_c::box_radius() const
{
    if (!bounding_box_)
        return radius;
    // The sphere about the origin that holds the box, stretched as the shape is (a beam's length).
    CVector3 reach = (bounding_box_->minimum + bounding_box_->maximum) * 0.5f;
    CVector3 extent = bounding_box_->maximum - bounding_box_->minimum;
    reach.z *= length_scale_;
    extent.z *= length_scale_;
    const float r = reach.Length() + extent.Length() * 0.5f;
    return r < FLT_MAX ? r * get_scale() * height_factor : 0.0f;
}

void rts_object_c::measure_radius()
{
    if (bounding_box_)
        radius = box_radius();
}

void rts_object_c::refresh_box()
{
    if (shape == nullptr)
        return;
    bounds_c measured;
    if (shape->add_bounds(&measured, true))
        *bounding_box_ = measured;
}

void rts_object_c::measure_shape(const char* file_name)
{
    bounds_c measured;
    if (shape == nullptr || !shape->add_world_bounds(&measured, CMatrix34(), true)) {
        ErrorLog::Warning("RTS", file_name, "Could not measure!");
        return;
    }
    set_bounding_box(measured);
}

void rts_object_c::portal_link(rts_environment_c* environment, rts_object_c* other)
{
    if (other == nullptr || !has_class(OBJECT_PORTAL) || other->get_prototype() != get_prototype())
        return;
    behaviour_->set_portal_link(other, environment);
}

void rts_object_c::set_bounding_box(const bounds_c& box)
{
    if (!bounding_box_)
        bounding_box_ = std::make_unique<bounds_c>();
    *bounding_box_ = box;
    radius = 0.0f;
    volume_ = std::make_unique<rts_bounding_volume_c>(*bounding_box_, this);
}

namespace {

// Every node of the measurement placed by the same matrix (the parts' boxes are in the shape's space).
void place_measurement(bounds_c& node, const CMatrix34& matrix)
{
    node.matrix = matrix;
    for (int32_t i = 0; i < node.get_child_count(); ++i)
        place_measurement(node.get_child(i), matrix);
}

} // namespace

void rts_object_c::refresh_volume()
{
    if (!volume_ || !bounding_box_)
        return;
    if (!volume_measurement_)
        volume_measurement_ = std::make_unique<bounds_c>();
    *volume_measurement_ = *bounding_box_; // keeps its storage once grown
    // The shape's placement: scale, then rotation, then the position (as the scene node is placed).
    const float s = get_scale();
    CMatrix34 world = CMatrix34::Scaling(CVector3(s, s, s * height_factor * length_scale_));
    if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f)
        world *= to_matrix34(matrix_from_angles(rotation));
    world.SetTranslation(position);
    place_measurement(*volume_measurement_, world);
    volume_->update(*volume_measurement_);
}

float rts_object_c::effect_progress(float start, float duration, float t)
{
    if (!(start <= t && t <= start + duration))
        return 0.0f;
    return duration > 0.0f ? (t - start) / duration : 1.0f;
}

float rts_object_c::get_explosion_progress() const
{
    return effect_progress(explosion_start, explosion_duration, time);
}

float rts_object_c::get_shake() const
{
    if (!is_explosion_running())
        return 0.0f;
    return exactmath::Pow(1.0f - get_explosion_progress(), 16.0f);
}

// ---- commands

bool rts_object_c::run_here(bool issued_locally) const { return hook_executes_here(hook_, issued_locally); }

bool rts_object_c::send(bool issued_locally) const { return hook_sends(hook_, issued_locally); }

void rts_object_c::credit(double amount) const
{
    if (side != nullptr)
        side->set_fund(side->get_fund() + amount);
}

bool rts_object_c::pay(double amount) const
{
    if (side == nullptr || side->get_fund() < amount)
        return false;
    side->set_fund(side->get_fund() - amount);
    return true;
}

void rts_object_c::destroy(bool issued_locally)
{
    if (is_destroyed() || !is_damageable())
        return;
    if (run_here(issued_locally)) {
        state_flags = (state_flags & ~OBJECT_STATE_FINISH_CLEARS) | OBJECT_STATE_DESTROYED;
        set_energy(0.0f); // refused now that the object is destroyed: the energy stays as it was
        state_flags &= ~(OBJECT_STATE_SELECTED | OBJECT_STATE_POINTED);
        if (side != nullptr && !is_projectile()) // a shot that lands is spent, not lost
            side->note_lost();
        if (side != nullptr && side->refund_ratio * cost > 0.0f)
            credit(static_cast<double>(side->refund_ratio) * cost);
        start_explosion(time);
    }
    if (send(issued_locally) && !is_projectile())
        hook_->event__destroyObject(this);
}

void rts_object_c::start_explosion(float t)
{
    if (!(explosion_duration > 0.0f && explosion_duration < FLT_MAX) || is_explosion_running())
        return;
    if (is_active())
        sounds_.play_explosion();
    if (has_class(OBJECT_DEMOLISHER))
        shock_wave_start = t;
    if (explosion_node_ != nullptr)
        explosion_node_->start_animation(t, false);
    explosion_start = t;
}

bool rts_object_c::can_be_sold() const
{
    return side != nullptr && side->sell_allowed && !is_finished() && has_class(OBJECT_SELLABLE) &&
           side->retail_ratio * energy * cost > 0.0f;
}

bool rts_object_c::can_repair() const
{
    if (side == nullptr || !side->repair_allowed || is_finished())
        return false;
    if ((state_flags & OBJECT_STATE_REPAIRING) != 0)
        return true;
    return has_class(OBJECT_REPAIRABLE) && side->repair_ratio * cost > 0.0f && energy < 1.0f;
}

void rts_object_c::sell(bool issued_locally)
{
    if (!can_be_sold())
        return;
    if (run_here(issued_locally)) {
        state_flags = (state_flags & ~OBJECT_STATE_FINISH_CLEARS) | OBJECT_STATE_SELLING;
        state_flags &= ~(OBJECT_STATE_SELECTED | OBJECT_STATE_POINTED);
        decomposition_start = time;
        if (composition_node_ != nullptr)
            composition_node_->start_animation(time, false);
        // Without a decomposition to pay over, the whole retail value is paid now.
        if (!(composition_duration > 0.0f))
            credit(get_retail_value());
    }
    if (send(issued_locally))
        hook_->event__sellObject(this);
}

void rts_object_c::repair(bool issued_locally)
{
    if (side == nullptr || !side->repair_allowed || is_finished())
        return;
    if (run_here(issued_locally)) {
        if (body_->is_burst_running())
            body_->stop_burst();
        const bool priced = side->repair_ratio * cost > 0.0f;
        if ((state_flags & OBJECT_STATE_REPAIRING) == 0 && has_class(OBJECT_REPAIRABLE) && priced && energy < 1.0f)
            state_flags |= OBJECT_STATE_REPAIRING;
    }
    if (send(issued_locally))
        hook_->event__repairObject(this);
}

void rts_object_c::disrepair(bool issued_locally)
{
    if (run_here(issued_locally))
        state_flags &= ~OBJECT_STATE_REPAIRING;
    if (send(issued_locally))
        hook_->event__disrepairObject(this);
}

void rts_object_c::blast(bool issued_locally)
{
    if (charged != 1.0f)
        return;
    if (run_here(issued_locally)) {
        charged = 0.0f;
        if (shock_wave_node_ != nullptr || shock_wave_duration > 0.0f) {
            shock_wave_start = time;
            if (shock_wave_node_ != nullptr)
                shock_wave_node_->start_animation(time, false);
        }
        if (annihilator_ != nullptr && annihilator_quota > 0)
            state_flags |= OBJECT_STATE_ANNIHILATORS;
        if (obliterator_ != nullptr && obliterator_quota > 0) {
            state_flags |= OBJECT_STATE_OBLITERATORS;
            obliterators_left_ += obliterator_quota;
        }
    }
    if (send(issued_locally))
        hook_->event__blast(this);
}

void rts_object_c::set_rally_point(const CVector3& point, bool issued_locally)
{
    if (run_here(issued_locally)) {
        rally_point = point;
        state_flags |= OBJECT_STATE_RALLY_POINT;
    }
    if (send(issued_locally))
        hook_->event__setRallyPoint(this, point);
}

void rts_object_c::unload(bool issued_locally)
{
    if (!has_class(OBJECT_DEPOT | OBJECT_TRANSPORTER) || is_finished() || (state_flags & OBJECT_STATE_UNLOADING) != 0 ||
        cargo_.empty())
        return;
    if (run_here(issued_locally))
        state_flags |= OBJECT_STATE_UNLOADING;
    if (send(issued_locally))
        hook_->event__unload(this);
}

bool rts_object_c::build_object(rts_object_c* product, const char* product_name, uint32_t queued_id,
                                bool issued_locally)
{
    if (side == nullptr || !has_class(OBJECT_BUILDER | OBJECT_FACTORY) ||
        std::find(product_templates_.begin(), product_templates_.end(), product) == product_templates_.end())
        return false;
    if (run_here(issued_locally)) {
        queue_prototypes_.push_back(product);
        queue_ids_.push_back(queued_id != 0 ? queued_id : (rts_next_object_id() | OBJECT_ID_QUEUED));
        queue_names_.emplace_back(product_name != nullptr && *product_name ? product_name : product->name.c_str());
        queue_spent_.push_back(0.0);
    }
    if (send(issued_locally))
        hook_->event__buildObject(product, this, queued_id, product_name);
    return true;
}

void rts_object_c::cancel_build(rts_object_c* product, bool issued_locally)
{
    if (side == nullptr || !has_class(OBJECT_BUILDER | OBJECT_FACTORY))
        return;
    if (run_here(issued_locally)) {
        for (std::size_t i = queue_prototypes_.size(); i-- > 0;)
            if (queue_prototypes_[i] == product) {
                credit(queue_spent_[i]);
                remove_queue_entry(i);
                break;
            }
    }
    if (send(issued_locally))
        hook_->event__cancelBuildObject(product, this, 0);
}

void rts_object_c::remove_queue_entry(std::size_t i)
{
    queue_prototypes_.erase(queue_prototypes_.begin() + static_cast<std::ptrdiff_t>(i));
    queue_ids_.erase(queue_ids_.begin() + static_cast<std::ptrdiff_t>(i));
    queue_names_.erase(queue_names_.begin() + static_cast<std::ptrdiff_t>(i));
    queue_spent_.erase(queue_spent_.begin() + static_cast<std::ptrdiff_t>(i));
}

void rts_object_c::set_tactics(uint32_t value, bool issued_locally)
{
    if (!has_class(OBJECT_MILITARY))
        return;
    if (run_here(issued_locally))
        tactics = value;
    if (send(issued_locally))
        hook_->event__setTactic(this, static_cast<int32_t>(value));
}

// ---- energy and economy

bool rts_object_c::is_damageable() const
{
    const bool portal_in_use = has_class(OBJECT_PORTAL) && behaviour_ && !behaviour_->get_portal_user().IsEmpty();
    return !has_class(OBJECT_LASER) && !portal_in_use && (state_flags & OBJECT_STATE_INDESTRUCTIBLE) == 0;
}

void rts_object_c::set_energy(float value)
{
    if (is_destroyed())
        return;
    if (is_damageable() || value > energy)
        energy = std::clamp(value, 0.0f, 1.0f);
    if (resource_kind != RESOURCE_NONE)
        fill_fraction = energy;
    if (energy == 0.0f)
        destroy(true);
}

void rts_object_c::set_filled(float amount)
{
    if (capacity > 0.0f)
        fill_fraction = std::clamp(amount / capacity, 0.0f, 1.0f);
    if (resource_kind != RESOURCE_NONE)
        set_energy(fill_fraction);
}

float rts_object_c::get_completion() const
{
    if (!is_finished())
        return 1.0f;
    float factor = 0.0f;
    const float decomposition = std::min(
        1.0f, 1.1f * (1.0f - sin2(effect_progress(decomposition_start, composition_duration, time) * kHalfPi)));
    const float explosion = std::min(1.0f, 1.1f * (1.0f - sin2(get_explosion_progress() * kHalfPi)));
    if (is_destroyed()) {
        if (is_explosion_running())
            factor = explosion * (is_selling() && is_decomposing() ? decomposition : 1.0f);
    } else if (is_decomposing()) {
        factor = decomposition;
    }
    return factor;
}

float rts_object_c::get_scale() const { return scale_min + (scale_max - scale_min) * get_completion() * fill_fraction; }

float rts_object_c::get_mass() const
{
    float density = 2600.0f;
    if (side != nullptr)
        density = side->mass_density;
    else if (resource_kind == RESOURCE_HYDROGENIUM)
        density = 917.0f;
    else if (resource_kind == RESOURCE_FERRUM)
        density = 7874.0f;
    else if (resource_kind == RESOURCE_URANIUM)
        density = 19070.0f;
    return density * (bounding_box_ ? bounding_box_->volume() : 0.0f);
}

// ---- queries

bool rts_object_c::is_selectable() const
{
    return !is_projectile() && side != nullptr && side->active && !has_class(OBJECT_PORTAL) && !is_finished() &&
           (state_flags & OBJECT_STATE_FROM_CARRIER) == 0 && !is_composing();
}

bool rts_object_c::is_standing() const
{
    if (is_projectile() || is_finished())
        return false;
    return has_class(OBJECT_BUILDER | OBJECT_FACTORY | OBJECT_MILITARY | OBJECT_KAMIKAZE) ||
           (behaviour_ != nullptr && behaviour_->get_gun_count() > 0);
}

bool rts_object_c::has_arrived() const { return body_ == nullptr || cannot_move() || body_->has_arrived(); }

float rts_object_c::get_motion_limit(int index) const
{
    const rts_motion_controller_c& c = body_->get_controller();
    switch (index) {
    case 0: return c.speed_limit;
    case 1: return c.acceleration;
    case 2: return c.deceleration;
    case 3: return c.turning_acceleration;
    default: return 0.0f;
    }
}

uint32_t rts_object_c::get_gun_count() const { return behaviour_ ? behaviour_->get_gun_count() : 0; }

bool rts_object_c::is_teleporting() const
{
    return behaviour_ && behaviour_->get_mode() == rts_behaviour_c::kTeleporting;
}

const char* rts_object_c::get_species_name() const { return side ? side->name.c_str() : "(None)"; }

const char* rts_object_c::get_class_name() const
{
    return object_class_ ? object_class_->get_name().c_str() : "(None)";
}

float rts_object_c::get_priority() const { return object_class_ ? object_class_->priority : 0.0f; }

float rts_object_c::get_distance_attack_weight() const { return side ? side->distance_attack_weight : 1.0f; }

float rts_object_c::get_priority_attack_weight() const { return side ? side->priority_attack_weight : 0.0f; }

bool rts_object_prototype_in_use(const rts_layout_c* level, const rts_object_c* prototype)
{
    if (prototype == nullptr)
        return false;
    if (prototype->get_instances_out() > 0)
        return true;
    if (level == nullptr)
        return false;
    for (const auto& environment : level->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            const auto& templates = o->product_templates();
            const auto& queued = o->get_queue_prototypes();
            if (o->get_prototype() == prototype ||
                std::find(templates.begin(), templates.end(), prototype) != templates.end() ||
                std::find(queued.begin(), queued.end(), prototype) != queued.end())
                return true;
        }
    return false;
}

// ---- the object list

rts_object_c* rts_object_list_c::find_object(const char* name) const
{
    for (rts_object_c* o = head_; o != nullptr; o = o->next_)
        if (StrCmpNoCase(o->name.c_str(), name) == 0)
            return o;
    ErrorLog::Fatal("RTS", name, "Could not find object!");
    return nullptr;
}

rts_object_c* rts_object_list_c::find_object_of_type(const rts_object_c* object) const
{
    for (rts_object_c* o = head_; o != nullptr; o = o->next_)
        if (o->prototype == object->prototype)
            return o;
    return nullptr;
}

rts_object_c* rts_object_list_c::find_object_by_id(uint32_t id) const
{
    for (rts_object_c* o = head_; o != nullptr; o = o->next_)
        if (o->id == id)
            return o;
    ErrorLog::Fatal("RTS", "Could not find object!");
    return nullptr;
}

namespace {
std::atomic<uint64_t> g_list_stamps{0}; // the last stamp that any object list took
} // namespace

void rts_object_list_c::link_head(rts_object_c* object)
{
    if (object != nullptr && object->list_ == nullptr)
        link_between(object, nullptr, head_);
}

void rts_object_list_c::link_tail(rts_object_c* object)
{
    if (object != nullptr && object->list_ == nullptr)
        link_between(object, tail_, nullptr);
}

void rts_object_list_c::link_between(rts_object_c* object, rts_object_c* previous, rts_object_c* next)
{
    object->previous_ = previous;
    object->next_ = next;
    (previous != nullptr ? previous->next_ : head_) = object;
    (next != nullptr ? next->previous_ : tail_) = object;
    object->list_ = this;
    ++count_;
    stamp_ = g_list_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

void rts_object_list_c::unlink(rts_object_c* object)
{
    if (object == nullptr || object->list_ != this)
        return;
    if (object->previous_ != nullptr)
        object->previous_->next_ = object->next_;
    else
        head_ = object->next_;
    if (object->next_ != nullptr)
        object->next_->previous_ = object->previous_;
    else
        tail_ = object->previous_;
    object->previous_ = object->next_ = nullptr;
    object->list_ = nullptr;
    --count_;
    stamp_ = g_list_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}
