// The presentation of an object: its scene nodes, the level of detail chosen by the camera's distance,
// the markers, engine fires and effect nodes, and its sounds as the camera hears them. Nothing here
// changes the world but the radius, which the presentation step measures from the shape as it leaves it.

#include "world/objects/Object.h"

#include <algorithm>
#include <cfloat>

#include "engine/render/Bounds.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectInternals.h"

using rts_object_internals::kHalfPi;
using rts_object_internals::sin_squared;

void rts_object_c::relink_node(geom_object_c* old, geom_object_c* fresh, bool on_shape)
{
    if (is_active() && scene_owner_ != nullptr) {
        scene_owner_->unlink_scene_object(old); // also clears the links of the nodes hung on it
        if (fresh != nullptr) {
            scene_owner_->add_scene_object(fresh);
            if (on_shape)
                scene_owner_->set_scene_object_parent(fresh, shape);
        }
    }
}

void rts_object_c::replace_node(std::unique_ptr<geom_object_c>& slot, std::unique_ptr<geom_object_c> fresh,
                                bool on_shape)
{
    relink_node(slot.get(), fresh.get(), on_shape);
    slot = std::move(fresh); // frees the old node
}

void rts_object_c::replace_shape(std::unique_ptr<geom_object_c> fresh)
{
    relink_node(shape, fresh.get(), false);
    exchange_shape(std::move(fresh)); // the old shape it hands back is freed at once
}

std::unique_ptr<geom_object_c> rts_object_c::exchange_shape(std::unique_ptr<geom_object_c> fresh)
{
    std::unique_ptr<geom_object_c> old(shape);
    shape = fresh.release();
    return old;
}

void rts_object_c::hang_children_on_shape()
{
    if (!is_active() || scene_owner_ == nullptr)
        return;
    for (const auto& fire : engine_fires_)
        scene_owner_->set_scene_object_parent(fire.get(), shape);
    for (geom_object_c* child : {selection_marker_.get(), highlight_marker_.get(), composition_node_.get(),
                                 shock_wave_node_.get(), explosion_node_.get()})
        scene_owner_->set_scene_object_parent(child, shape);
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
        fade = 1.0f - std::min(1.0f, 1.1f * sin_squared(effect_progress(composition_start, composition_duration, time) *
                                                        kHalfPi));
    if (is_decomposing())
        fade = 1.0f -
               (1.0f - fade) * std::min(1.0f, 1.1f * (1.0f - sin_squared(effect_progress(decomposition_start,
                                                                                         composition_duration, time) *
                                                                         kHalfPi)));
    if (is_explosion_running())
        fade = 1.0f - (1.0f - fade) * std::min(1.0f, 1.1f * (1.0f - sin_squared(get_explosion_progress() * kHalfPi)));
    // 4. Every shape takes position, angles and scale, stopped.
    const float s = get_scale();
    for (geom_object_c* node : {shape, mid_shape_.get(), low_shape_.get()})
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
            current_shape_ = mid_shape_.get();
        else if (low_shape_ != nullptr && d >= low_detail_distance)
            current_shape_ = low_shape_.get();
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
    for (const auto& fire : engine_fires_) {
        fire->dissolve = 1.0f - (1.0f - fade) * intensity;
        fire->set_flags(visible, false);
    }
    // 9. The composition, shock wave and explosion are shown while they play: held at their first frame
    //    they have nothing to show (an emitter's sparks would hang there) and cost the frame nothing.
    for (geom_object_c* effect : {composition_node_.get(), shock_wave_node_.get(), explosion_node_.get()})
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
