/*
 * Draws per-frame markers as objects in the environment's own scene: a route line per travelling
 * unit, range spheres and gun cones for selected or pointed objects, collision boxes, and each
 * unit's highlight indicator. Each marker kind comes from an rts_scene_pool_c, used in two steps
 * each frame: begin() hides every object, then next() is called once per marker shown, so objects
 * not reached this frame stay hidden. While a window is inactive its update returns before
 * begin(), so its pools keep last frame's state. Key handlers return false for a key they consume
 * and true to pass others on.
 */
#include "interface/Overlays.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"
#include "interface/HudQueries.h"
#include "interface/Selection.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

constexpr uint32_t kRouteKey = 220;
constexpr uint32_t kRangeKey = 191;
constexpr uint32_t kRangeKeypadKey = 111;
constexpr uint32_t kVolumeKey = 222;
constexpr uint32_t kWireFrameKey = 186;
constexpr int kHighlightRow = 33;
constexpr float kOverlaysPi = 3.14159265358979323846f;

// Places, scales and shows one pooled object; a null object from an empty pool is skipped, so
// callers need not check.
void show_at(geom_object_c* o, const CVector3& position, const CVector3& scale)
{
    if (o == nullptr)
        return;
    o->position = position;
    o->scale = scale;
    o->set_flags(true, false);
}

CVector3 uniform(float s) { return CVector3(s, s, s); }

} // namespace

// ---- the pool

rts_scene_pool_c::rts_scene_pool_c(rts_environment_c* environment, geom_object_c* first) : environment_(environment)
{
    // A null first object leaves the pool empty, and next() then always returns null.
    if (first != nullptr) {
        first->set_flags(false, false);
        objects_.push_back(first);
    }
}

rts_scene_pool_c::~rts_scene_pool_c()
{
    for (geom_object_c* o : objects_)
        environment_->remove_scene_object(o);
}

void rts_scene_pool_c::begin()
{
    for (geom_object_c* o : objects_)
        o->set_flags(false, false);
    used_ = 0;
}

geom_object_c* rts_scene_pool_c::next()
{
    if (objects_.empty())
        return nullptr;
    // Clones are made from the first object only when every existing one is in use this frame, so
    // the pool grows to the largest count one frame needed and never shrinks: 3 lines one frame
    // and 5 the next give 5 objects, and 2 stay hidden when the count drops back to 3.
    if (used_ == objects_.size()) {
        geom_object_c* copy = objects_.front()->clone();
        copy->set_flags(false, false);
        environment_->add_scene_object(copy);
        objects_.push_back(copy);
    }
    return objects_[used_++];
}

// ---- ROUTE_TRACER

rts_route_tracer_c::rts_route_tracer_c(const char* name, rts_environment_c* environment, geom_object_c* line,
                                       bool visible)
    : rts_window_c(name), environment_(environment), lines_(environment, line), visible_(visible)
{}

bool rts_route_tracer_c::update(float, float)
{
    if (!active_)
        return true;
    lines_.begin();
    if (!visible_)
        return true;
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        if (o->side == nullptr || o->is_projectile() || o->get_body() == nullptr || o->has_arrived())
            continue;
        // The route runs from the unit to its body's goal; its heading and pitch turn the line,
        // and its length scales it on all three axes.
        const CVector3 route = o->get_body()->get_goal_point() - o->position;
        geom_object_c* line = lines_.next();
        // A null line means the pool has no first object, so no later unit could get one either.
        if (line == nullptr)
            break;
        line->rotation = CVector3(vector_heading(route), vector_pitch(route), 0.0f);
        show_at(line, o->position, uniform(route.Length()));
    }
    return true;
}

bool rts_route_tracer_c::key_hit(uint32_t code)
{
    if (code != kRouteKey)
        return true;
    visible_ = !visible_;
    return false;
}

// ---- RANGE_DISPLAY

rts_range_display_c::rts_range_display_c(const char* name, rts_environment_c* environment,
                                         geom_object_c* const (&models)[POOLS], bool visible)
    : rts_window_c(name), environment_(environment), visible_(visible)
{
    // Model i seeds pool i, in pool_e order; the pools are held by raw pointer and deleted in the
    // destructor.
    for (int i = 0; i < POOLS; ++i)
        pools_[i] = new rts_scene_pool_c(environment, models[i]);
}

rts_range_display_c::~rts_range_display_c()
{
    for (rts_scene_pool_c* p : pools_)
        delete p;
}

bool rts_range_display_c::update(float time, float)
{
    if (!active_)
        return true;
    for (rts_scene_pool_c* p : pools_)
        p->begin();
    if (!visible_)
        return true;
    const rts_object_c* pointed = this->pointed();
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        if (o->is_projectile() || !(hud_selection::is_selected(o) || o == pointed))
            continue;
        const float sensor = hud_queries::sensor_range(o);
        // The four entries line up with SPHERE through SHOCK_WAVE_SPHERE, so pools_[i] below picks
        // the matching sphere; a range of 0 or less gets no sphere.
        const float ranges[4] = {o->radius, sensor, hud_queries::uranium_amount(o), hud_queries::shock_wave_range(o)};
        for (int i = 0; i < 4; ++i)
            if (ranges[i] > 0.0f)
                show_at(pools_[i]->next(), o->position, uniform(ranges[i]));
        const rts_behaviour_c* behaviour = o->get_behaviour();
        if (behaviour == nullptr || behaviour->get_gun_count() == 0)
            continue;
        const float reach = behaviour->get_gun_range();
        // The gun sphere blinks only when the guns reach less far than the sensors: dissolve is
        // sin² of time times 2.5π, which repeats every 0.4 time units, and is 0 otherwise.
        if (geom_object_c* sphere = pools_[GUN_SPHERE]->next()) {
            show_at(sphere, o->position, uniform(reach));
            sphere->dissolve = reach < sensor ? std::pow(std::sin(time * kBlinkRate), 2.0f) : 0.0f;
        }
        const CMatrix34 turn = matrix34_from_angles(o->rotation);
        for (const R<rts_gun_c>& gun : behaviour->get_guns()) {
            const rts_gun_c* g = gun.Get();
            // From 180 degrees on the tangent is infinite or negative: no cone, the sphere shows it.
            if (g == nullptr || !(g->get_field_of_fire() < kOverlaysPi))
                continue;
            geom_object_c* cone = pools_[GUN_CONE]->next();
            if (cone == nullptr)
                break;
            const float length = g->get_range();
            // The cross scale is tan of half the field of fire times the range: a field of π/2 and
            // range 10 give tan(π/4)·10 = 10 on x and y, with the range on z.
            const float cross = std::tan(g->get_field_of_fire() * 0.5f) * length;
            const CVector3 direction = turn.TransformPoint(g->get_direction());
            cone->rotation = CVector3(vector_heading(direction), vector_pitch(direction), 0.0f);
            show_at(cone, o->position + turn.TransformPoint(g->get_position()), CVector3(cross, cross, length));
        }
    }
    return true;
}

const rts_object_c* rts_range_display_c::pointed() const { return environment_->get_hovered_object(); }

bool rts_range_display_c::key_hit(uint32_t code)
{
    if (code != kRangeKey && code != kRangeKeypadKey)
        return true;
    visible_ = !visible_;
    return false;
}

// ---- VOLUME_DISPLAY

rts_volume_display_c::rts_volume_display_c(const char* name, rts_environment_c* environment, geom_object_c* box,
                                           geom_object_c* clash_box, bool visible)
    : rts_window_c(name), environment_(environment), boxes_(environment, box), clash_boxes_(environment, clash_box),
      visible_(visible)
{}

bool rts_volume_display_c::update(float, float)
{
    if (!active_)
        return true;
    boxes_.begin();
    clash_boxes_.begin();
    if (!visible_)
        return true;
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        const bounds_c* bounds = o->get_bounding_box();
        if (bounds == nullptr)
            continue;
        // Objects without a bounding box get no box; one flagged OBJECT_STATE_HIT takes its box
        // from the clash pool, every other from the ordinary pool.
        geom_object_c* box = ((o->state_flags & OBJECT_STATE_HIT) != 0 ? clash_boxes_ : boxes_).next();
        // An empty pool only skips this object; the walk goes on, since the other pool may still
        // hand out boxes.
        if (box == nullptr)
            continue;
        // The box sits at the centre of the bounds, scaled by their half-extents: bounds (−1,0,−2)
        // to (3,4,2) give centre (1,2,0) and scale (2,2,2).
        show_at(box, (bounds->minimum + bounds->maximum) * 0.5f, (bounds->maximum - bounds->minimum) * 0.5f);
        environment_->set_scene_object_parent(box, o->get_current_shape());
    }
    return true;
}

bool rts_volume_display_c::key_hit(uint32_t code)
{
    if (code == kVolumeKey) {
        visible_ = !visible_;
        return false;
    }
    if (code == kWireFrameKey) {
        // The flag flips even without a scene; SCENE_DRAW_BOUNDS follows it only when a scene
        // exists.
        wire_frame_ = !wire_frame_;
        if (scene_c* scene = environment_->get_scene()) {
            if (wire_frame_)
                scene->flags |= SCENE_DRAW_BOUNDS;
            else
                scene->flags &= ~static_cast<uint32_t>(SCENE_DRAW_BOUNDS);
        }
        return false;
    }
    return true;
}

// ---- HIGHLIGHT

rts_highlight_c::rts_highlight_c(const char* name, rts_layout_c* level, rts_environment_c* environment, float scale_min,
                                 float scale_max, float flash_time)
    : rts_window_c(name), level_(level), environment_(environment), scale_min_(scale_min), scale_max_(scale_max),
      flash_time_(flash_time)
{}

void rts_highlight_c::activate()
{
    if (active_)
        return;
    rts_window_c::activate();
    // Activation starts a flash unless a cut scene is running with the highlight switched off.
    flashing_ = !(level_->get_active_cut_scene() != nullptr && !level_->get_highlight());
}

void rts_highlight_c::deactivate()
{
    flashing_ = false;
    rts_window_c::deactivate();
}

rts_highlight_c::marker_t rts_highlight_c::measure(const rts_object_c* unit) const
{
    marker_t m{unit->radius, 0.0f};
    const camera_c* camera = environment_->get_camera();
    const float zoom = camera != nullptr ? camera->zoom : 1.0f;
    const CVector3 p = environment_->get_projection_matrix().TransformPoint(unit->position);
    // Outside the clip range, behind the camera or outside the −1..1 screen square the marker
    // keeps the unit's radius as its scale.
    if (!(environment_->get_near_clip() <= p.z && p.z <= environment_->get_far_clip()) || !(p.z > 0.0f))
        return m;
    const float x = p.x / p.z, y = p.y / p.z;
    if (x < -1.0f || x > 1.0f || y < -1.0f || y > 1.0f)
        return m;
    // size is the unit's on-screen size, and both limits grow with its priority; scale turns the
    // larger of size and the minimum back into world units, so it never falls below the radius.
    // With zoom 1, radius 2 and depth 20, size is 0.1; with priority 1, scale_min 0.2 and
    // scale_max 0.5 the scale becomes 20·0.2 = 4 and the closeness 1.
    const float size = zoom * unit->radius / p.z;
    const float priority = unit->get_priority();
    const float minimum = priority * scale_min_, maximum = priority * scale_max_;
    m.scale = p.z * std::max(size, minimum) / zoom;
    // Without a range between the two sizes (a priority of 0 among them) there is no closeness.
    m.closeness =
        maximum > minimum ? 1.0f - (std::clamp(size, minimum, maximum) - minimum) / (maximum - minimum) : 0.0f;
    return m;
}

bool rts_highlight_c::update(float time, float)
{
    if (!active_)
        return true;
    float flash = 0.0f;
    if (flashing_) {
        if (flash_start_ == FLT_MAX)
            flash_start_ = time;
        // The flash runs from 1 down to 0 over flash_time_; flash_time_ 2 gives 0.5 one time unit
        // in. At the end flashing stops, and the FLT_MAX start marks the next flash as not yet
        // started.
        float f = flash_time_ > 0.0f ? (time - flash_start_) / flash_time_ : 1.0f;
        if (f >= 1.0f) {
            f = 1.0f;
            flashing_ = false;
            flash_start_ = FLT_MAX;
        }
        flash = 1.0f - f;
    }
    const bool highlighting = level_->get_highlight() && level_->get_active_cut_scene() == nullptr;
    for (rts_object_c* unit : environment_->units()) {
        const marker_t m = measure(unit);
        // With the highlight on outside a cut scene, the flash pulls the value from the closeness
        // up towards 1: closeness 0.25 and flash 0.5 give 0.75·0.5 + 0.25 = 0.625. Otherwise only
        // the flash is passed.
        unit->update_indicator(m.scale, highlighting ? (1.0f - m.closeness) * flash + m.closeness : flash);
    }
    return true;
}

bool rts_highlight_c::key_hit(uint32_t code)
{
    // The hot key is ignored during a cut scene; otherwise it flips the level's switch and sets
    // flashing, and a flash already running keeps its start time.
    if (!level_->is_hotkey(code, kHighlightRow) || level_->get_active_cut_scene() != nullptr)
        return true;
    level_->set_highlight(!level_->get_highlight());
    flashing_ = true;
    return false;
}
