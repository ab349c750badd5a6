/*
 * Turns left-button drags into a screen box that replaces or extends the selection, or, with Alt,
 * marks targets and orders an attack. The event handlers only record state: the press stores a
 * world anchor and sets button_, pointer moves store the pointer, and keys set the modifier flags.
 * Each update then re-projects the anchor, rebuilds box_, reselects or places markers, and
 * refreshes the counters. At the release, dragging_ as left by the last update decides whether a
 * drag happened. render and count_visible_faces draw or report only while dragging_ is set.
 */
#include "interface/Lasso.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "interface/Selection.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"

using namespace hud_selection;

namespace {

constexpr uint32_t kLassoShift = 16;
constexpr uint32_t kLassoAlt = 18;

} // namespace

rts_lasso_c::rts_lasso_c(const char* name, rts_environment_c* environment, scene_c* scene, geom_object_c* band,
                         texture_font_c* font, float text_x, float text_y, const float text_color[3],
                         float text_transparency, geom_object_c* marker)
    : rts_window_c(name), environment_(environment), scene_(scene), band_(band), font_(font), text_x_(text_x),
      text_y_(text_y), text_color_{text_color[0], text_color[1], text_color[2]}, text_transparency_(text_transparency)
{
    // The marker is hidden at once and kept as markers_[0], the template that every later marker
    // is cloned from. Without one, Alt drags mark nothing but still order the attack.
    if (marker != nullptr) {
        marker->set_flags(false, false);
        markers_.push_back(marker);
    }
}

rts_lasso_c::~rts_lasso_c()
{
    // Every marker is taken out of the environment's scene, the one passed in as well as the
    // clones.
    for (geom_object_c* m : markers_)
        environment_->remove_scene_object(m);
}

void rts_lasso_c::activate()
{
    if (active_)
        return;
    rts_window_c::activate();
    // The button and modifier flags are cleared on activation and again on deactivation, so a
    // press or key held across the switch cannot start or bend a drag.
    button_ = shift_ = alt_ = false;
}

void rts_lasso_c::deactivate()
{
    if (!active_)
        return;
    button_ = shift_ = alt_ = false;
    rts_window_c::deactivate();
}

bool rts_lasso_c::mouse_move(float x, float y, float dx, float dy)
{
    // These share the space of anchor_x_ and anchor_y_ from update: 0 to 1 across the view, with y
    // inverted relative to projected y.
    pointer_x_ = x;
    pointer_y_ = y;
    return true;
}

bool rts_lasso_c::left_button_down()
{
    // The anchor is a world point at far-clip distance along the current view direction, so it
    // stays put while the view turns. update measures the drag as the angle between the view
    // direction and the direction to this point.
    anchor_ = environment_->get_camera_position() + environment_->get_view_direction() * environment_->get_far_clip();
    button_ = true;
    return true;
}

bool rts_lasso_c::key_down(uint32_t code)
{
    if (code == kLassoShift)
        shift_ = true;
    else if (code == kLassoAlt)
        alt_ = true;
    return true;
}

bool rts_lasso_c::key_up(uint32_t code)
{
    if (code == kLassoShift)
        shift_ = false;
    else if (code == kLassoAlt)
        alt_ = false;
    return true;
}

bool rts_lasso_c::inside(const rts_object_c* object) const
{
    // Dividing the projected x and y by depth gives view coordinates from -1 to 1, the space
    // update fills box_ in. Points outside the near-to-far depth range never count.
    const CVector3 p = environment_->get_projection_matrix().TransformPoint(object->get_position());
    if (!(environment_->get_near_clip() <= p.z && p.z <= environment_->get_far_clip()))
        return false;
    const float x = p.x / p.z;
    const float y = p.y / p.z;
    return box_[0] <= x && x <= box_[2] && box_[1] <= y && y <= box_[3];
}

bool rts_lasso_c::any_target_inside() const
{
    // Only objects that have a species and can receive orders count here. When none is inside,
    // objects without a species become targets too (see is_target and left_button_up).
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (o->get_species() != nullptr && can_receive_orders(o) && inside(o))
            return true;
    return false;
}

bool rts_lasso_c::attack_possible() const
{
    for (rts_object_c* u : environment_->units())
        if (is_selected(u) && u->has_class(OBJECT_MILITARY))
            return true;
    return false;
}

bool rts_lasso_c::is_target(const rts_object_c* o, bool attack_mode, bool no_side_inside) const
{
    // Outside attack mode nothing is a target, so an Alt drag without a selected military unit
    // counts and marks nothing.
    return attack_mode && can_receive_orders(o) && (o->get_species() != nullptr || no_side_inside);
}

bool rts_lasso_c::update(float time, float dt)
{
    if (!active_)
        return true;
    // All markers are hidden first. The loop shows only as many as there are targets inside, so
    // leftover clones stay hidden.
    for (geom_object_c* m : markers_)
        m->set_flags(false, false);
    if (!button_)
        return true;
    // These are reset on each update, so any early return below leaves no drag: the release then
    // acts as a click, render draws nothing, and the counters read zero.
    dragging_ = false;
    environment_->set_pointer_in_scene(true);
    selectable_total_ = target_total_ = selectable_inside_ = target_inside_ = 0;
    CVector3 d = anchor_ - environment_->get_camera_position();
    d.Normalize();
    const CVector3 v = environment_->get_view_direction();
    // While the cosine between the view direction and the anchor direction stays above
    // kDragCosine, the press is still a click.
    if (v.x * d.x + v.y * d.y + v.z * d.z > kDragCosine)
        return true;
    // Clearing on every update before reselecting makes the selection follow the band as it
    // shrinks. Shift keeps the earlier selection and only adds to it; Alt keeps it for the attack.
    if (!alt_ && !shift_)
        environment_->unselect_all();
    const CVector3 a = environment_->get_projection_matrix().TransformPoint(anchor_);
    // An anchor whose depth falls short of the near clip has no usable screen position, so no drag
    // starts.
    if (a.z < environment_->get_near_clip())
        return true;
    dragging_ = true;
    environment_->set_pointer_in_scene(false);
    // Example: a.x / a.z = 0.4 gives anchor_x_ 0.7. An anchor that projects off the view is
    // clamped to its edge.
    anchor_x_ = std::clamp(0.5f + 0.5f * a.x / a.z, 0.0f, 1.0f);
    anchor_y_ = std::clamp(0.5f - 0.5f * a.y / a.z, 0.0f, 1.0f);
    // box_ holds left, bottom, right and top in the -1 to 1 space of inside(), with y flipped
    // back. Example: anchor_x_ 0.2 and pointer_x_ 0.6 give box_[0] -0.6 and box_[2] 0.2.
    box_[0] = 2.0f * (std::min(anchor_x_, pointer_x_) - 0.5f);
    box_[1] = 2.0f * (0.5f - std::max(anchor_y_, pointer_y_));
    box_[2] = 2.0f * (std::max(anchor_x_, pointer_x_) - 0.5f);
    box_[3] = 2.0f * (0.5f - std::min(anchor_y_, pointer_y_));
    // Both are computed once before the loop, because the loop's select calls change the selection
    // that attack_possible reads.
    const bool attack_mode = attack_possible();
    const bool no_side_inside = !any_target_inside();
    std::size_t used = 0;
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        const bool selectable = o->is_selectable();
        const bool target = is_target(o, attack_mode, no_side_inside);
        selectable_total_ += selectable;
        target_total_ += target;
        if (!inside(o))
            continue;
        selectable_inside_ += selectable;
        target_inside_ += target;
        if (!alt_ && selectable) {
            select(o);
        } else if (alt_ && target && !markers_.empty()) {
            // Markers are handed out in list order. When all are in use, the first is cloned, so
            // the list only grows.
            if (used == markers_.size()) {
                geom_object_c* clone = markers_.front()->clone();
                environment_->add_scene_object(clone);
                markers_.push_back(clone);
            }
            geom_object_c* m = markers_[used++];
            m->position = o->get_position();
            m->set_flags(true, false);
        }
    }
    if (band_ != nullptr) {
        const float mx = (anchor_x_ + pointer_x_) * 0.5f;
        const float my = (anchor_y_ + pointer_y_) * 0.5f;
        // The band's centre maps the 0-to-1 view onto 8 by 6 units around the origin, and its
        // scale is signed by the drag direction. Example: anchor_x_ 0.2 and pointer_x_ 0.6 give x
        // -0.8 and scale 1.6.
        band_->position = CVector3((mx - 0.5f) * 8.0f, (0.5f - my) * 6.0f, 0.0f);
        band_->scale = CVector3((pointer_x_ - anchor_x_) * 4.0f, (pointer_y_ - anchor_y_) * 3.0f, 1.0f);
    }
    return true;
}

bool rts_lasso_c::left_button_up()
{
    if (!dragging_) {
        button_ = false;
        return true;
    }
    dragging_ = false;
    environment_->set_pointer_in_scene(true);
    if (environment_->count_selected() != 0) {
        if (!alt_) {
            play_selection_speech(environment_);
        } else if (attack_possible()) {
            const bool no_side_inside = !any_target_inside();
            rts_object_array_t targets, attackers;
            for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
                // This is the same rule as is_target in attack mode, recomputed at the release
                // against the last box_.
                if (can_receive_orders(o) && inside(o) && (o->get_species() != nullptr || no_side_inside))
                    targets.push_back(o);
                if (is_selected(o) && o->has_class(OBJECT_MILITARY))
                    attackers.push_back(o);
            }
            if (!targets.empty() && !attackers.empty()) {
                play_acknowledge_speech(environment_, highest_priority(attackers, -FLT_MAX));
                environment_->attack_group_to_group(targets, attackers, true, true);
            }
        }
    }
    button_ = false;
    return true;
}

std::string rts_lasso_c::counter_text() const
{
    // Example: 3 of 12 selectable objects inside gives "03/12"; with Alt held, the target counts
    // are shown instead.
    if (selectable_inside_ == 0 && target_inside_ == 0)
        return {};
    char text[32];
    if (alt_)
        std::snprintf(text, sizeof text, "%02d/%02d", target_inside_, target_total_);
    else
        std::snprintf(text, sizeof text, "%02d/%02d", selectable_inside_, selectable_total_);
    return text;
}

uint32_t rts_lasso_c::shown_markers() const
{
    uint32_t n = 0;
    for (const geom_object_c* m : markers_)
        n += (m->flags & OBJECT_SHOWN) != 0;
    return n;
}

void rts_lasso_c::render(float time, float dt, float curtain)
{
    if (!dragging_)
        return;
    if (scene_) {
        scene_->set_transparency(curtain);
        scene_->render(time);
    }
    const std::string text = counter_text();
    if (!font_ || text.empty())
        return;
    const float left = std::min(anchor_x_, pointer_x_), right = std::max(anchor_x_, pointer_x_);
    const float top = std::min(anchor_y_, pointer_y_), bottom = std::max(anchor_y_, pointer_y_);
    // A non-negative offset places the counter from the band's left or top edge, and a negative
    // one from its right or bottom edge.
    const float x = text_x_ + (text_x_ >= 0.0f ? left : right);
    const float y = text_y_ + (text_y_ >= 0.0f ? top : bottom);
    // Transparency runs from text_transparency_ at curtain 0 to 1 at curtain 1. Example: 0.2 at
    // curtain 0.5 gives 0.6.
    font_->draw_text(x, y, text.c_str(), text_color_, (1.0f - curtain) * text_transparency_ + curtain, false, 0);
}

uint32_t rts_lasso_c::count_faces() { return scene_ ? static_cast<uint32_t>(scene_->get_primitive_count(0)) : 0; }

uint32_t rts_lasso_c::count_visible_faces()
{
    // Returns zero outside a drag, matching render, which draws nothing then.
    return scene_ && dragging_ ? static_cast<uint32_t>(scene_->get_visible_primitive_count(0)) : 0;
}
