/*
 * Drives the mouse pointer over an environment: the 3D pointer model in its own scene, an order
 * overlay, world markers and distance lines, plus zooming by wheel and held keys. The key and
 * wheel handlers only set flags or change the focus distance; update, run once per frame, reads
 * those flags and the hovered object. When the same unit stays hovered for distance_delay_, it
 * becomes the distance unit and the focus jumps to its depth. update then redraws the distance
 * lines, swaps the pointer and unit marker when the hovered unit changes, and picks the overlay
 * and marker through choose_order. last_unit_, last_change_, distance_unit_ and refresh_ carry
 * this state from one frame to the next.
 */
#include "interface/Cursor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/Selection.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

using namespace hud_selection;

namespace {

constexpr uint32_t kCursorControl = 17;
constexpr uint32_t kCursorAlt = 18;

// Null-tolerant, so optional models can be passed without checks.
void show(geom_object_c* o, bool shown)
{
    if (o != nullptr)
        o->set_flags(shown, false);
}

// An ignored object counts as no hover and gets no distance line.
bool ignored(const rts_object_c* o) { return o->is_projectile() || o->is_destroyed(); }

} // namespace

// last_change_ starts at FLT_MAX, so time - last_change_ stays hugely negative and no unit can
// settle as the distance unit before a first hover change is recorded.
rts_cursor_c::rts_cursor_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                           const models_t& models, float distance_min, float distance_delay, float zooming_speed,
                           float wheel_speed_factor)
    : rts_window_c(name), level_(level), environment_(environment), models_(models),
      pointer_scene_(models.pointer_scene), distance_min_(distance_min), distance_delay_(distance_delay),
      zooming_speed_(zooming_speed), wheel_speed_factor_(wheel_speed_factor), last_change_(FLT_MAX)
{
    // The distance-line model becomes the first entry of the line pool; place_distance_lines adds
    // clones of it as needed.
    for (geom_object_c* m : models_.markers)
        show(m, false);
    if (models_.distance_line != nullptr) {
        show(models_.distance_line, false);
        distance_lines_.push_back(models_.distance_line);
    }
}

rts_cursor_c::~rts_cursor_c()
{
    if (unit_marker_ != nullptr)
        environment_->remove_scene_object(unit_marker_);
    for (geom_object_c* line : distance_lines_)
        environment_->remove_scene_object(line);
    for (geom_object_c* m : models_.markers)
        environment_->remove_scene_object(m);
}

rts_object_c* rts_cursor_c::pointed() const { return environment_->get_hovered_object(); }

// With last_unit_ at 0, any nonzero hovered id counts as a change on the next update, so the
// pointer is rebuilt; refresh_ rebuilds the unit marker as well.
void rts_cursor_c::activate()
{
    if (active_)
        return;
    rts_window_c::activate();
    distance_unit_ = 0;
    last_unit_ = 0;
    last_change_ = FLT_MAX;
    zoom_in_ = zoom_out_ = control_ = alt_ = false;
    refresh_ = true;
}

void rts_cursor_c::deactivate()
{
    if (!active_)
        return;
    zoom_in_ = zoom_out_ = control_ = alt_ = false;
    refresh_ = true;
    rts_window_c::deactivate();
}

// Scales the focus distance by zooming_speed_^amount, clamped to [distance_min_, far clip], which
// needs distance_min_ <= far. Speed 2, distance 100: amount 1 gives 200, amount -1 gives 50.
// Clamping the current distance first keeps an out-of-range value from compounding.
void rts_cursor_c::zoom(float amount)
{
    const float far = environment_->get_far_clip();
    const float z = std::clamp(environment_->get_focus_distance(), distance_min_, far);
    environment_->set_focus(std::clamp(std::pow(zooming_speed_, amount) * z, distance_min_, far));
}

// Dissolve is 1 at both edges of the sphere's depth range and 0 at its centre. d=10, r=2: z=8
// gives sin(0)=0, so 1; z=9 gives sin²(π/4)=0.5, so 0.5; z=10 gives 0. The r==0 guard avoids
// dividing by zero.
float rts_cursor_c::distance_line_blend(float z, float d, float r)
{
    if (r == 0.0f)
        return 1.0f; // the only depth inside a point is its own distance
    const float s = std::sin(std::numbers::pi_v<float> * (z - (d - r)) / (2.0f * r));
    return 1.0f - s * s;
}

bool rts_cursor_c::any_focus_mark() const
{
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if ((o->state_flags & OBJECT_STATE_POINTED) != 0)
            return true;
    return false;
}

// Moves the pointer scene's camera, not the model. x=y=0.5 gives (0,0,z), the centre; x=0 shifts
// by -w*z. The move is never consumed.
bool rts_cursor_c::mouse_move(float x, float y, float dx, float dy)
{
    camera_c* camera = pointer_scene_ ? pointer_scene_->get_selected_camera() : nullptr;
    if (camera == nullptr)
        return true;
    camera->set_projection(pointer_scene_->get_renderer());
    // At the depth zoom / scale a model at the origin shows at a size set by the pointer scale; the
    // camera stands off the origin by the pointer's place on the view plane at that depth.
    const float z = -(camera->zoom / models_.pointer_scale);
    const float w = camera->projection_scale_x, h = camera->projection_scale_y;
    camera->position = CVector3((2.0f * x * w - w) * z, (h - 2.0f * y * h) * z, z);
    return true;
}

// The wheel zooms only when nothing is hovered or pointed-marked; returning false consumes the
// event.
bool rts_cursor_c::mouse_wheel(float delta)
{
    if (pointed() != nullptr || any_focus_mark())
        return true;
    float amount = level_->get_wheel_sensitivity() * delta;
    if (level_->get_invert_wheel())
        amount = -amount;
    zoom(amount * wheel_speed_factor_);
    return false;
}

bool rts_cursor_c::key_down(uint32_t code)
{
    if (level_->is_hotkey(code, kZoomInRow))
        zoom_in_ = true;
    if (level_->is_hotkey(code, kZoomOutRow))
        zoom_out_ = true;
    if (code == kCursorControl)
        control_ = true;
    // The unit marker depends on alt_, so toggling it forces a rebuild.
    if (code == kCursorAlt) {
        alt_ = true;
        refresh_ = true;
    }
    return true;
}

bool rts_cursor_c::key_up(uint32_t code)
{
    if (level_->is_hotkey(code, kZoomInRow))
        zoom_in_ = false;
    if (level_->is_hotkey(code, kZoomOutRow))
        zoom_out_ = false;
    if (code == kCursorControl)
        control_ = false;
    if (code == kCursorAlt) {
        alt_ = false;
        refresh_ = true;
    }
    return true;
}

// With no selection, or only h selected, the only order is unload: Alt over a selectable
// harvester, transporter, or an object with charged at 1. Otherwise the selection is scanned:
// without Alt, a resource gives harvest if a harvester is selected (else it falls through to
// attack) and a portal gives dock. With Alt, a selectable depot, transporter or non-escort gives
// dock. Attack needs a military unit selected and h able to receive orders.
rts_cursor_c::order_kind_e rts_cursor_c::choose_order(const rts_object_c* h, bool alt) const
{
    if (h == nullptr)
        return ORDER_KIND_NONE;
    const uint32_t n = environment_->count_selected();
    if (n < 2 && (n == 0 || is_selected(h))) {
        if (alt && h->is_selectable() && (h->has_class(OBJECT_HARVESTER | OBJECT_TRANSPORTER) || h->charged == 1.0f))
            return ORDER_KIND_UNLOAD;
        return ORDER_KIND_NONE;
    }
    bool harvester = false, military = false;
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
        if (is_selected(o)) {
            harvester = harvester || o->has_class(OBJECT_HARVESTER);
            military = military || o->has_class(OBJECT_MILITARY);
        }
    if (!alt) {
        if (h->resource_kind != RESOURCE_NONE) {
            if (harvester)
                return ORDER_KIND_HARVEST;
        } else if (h->has_class(OBJECT_PORTAL)) {
            return ORDER_KIND_DOCK;
        }
    } else if (h->is_selectable() &&
               (h->has_class(OBJECT_DEPOT | OBJECT_TRANSPORTER) || !h->has_class(OBJECT_ESCORT))) {
        return ORDER_KIND_DOCK;
    }
    if (can_receive_orders(h) && military)
        return ORDER_KIND_ATTACK;
    return ORDER_KIND_NONE;
}

// Gives a line to every object in view whose bounding sphere spans the focus depth, growing the
// pool by cloning. It answers whether the distance unit still qualifies, and it computes that
// answer even when the pool is empty.
bool rts_cursor_c::place_distance_lines()
{
    for (geom_object_c* line : distance_lines_)
        show(line, false);
    const float z = environment_->get_focus_distance();
    // Every line is already hidden, so no focus or no distance unit leaves nothing shown.
    if (z == 0.0f || distance_unit_ == 0)
        return false;
    bool found = false;
    std::size_t used = 0;
    const CVector3 eye = environment_->get_camera_position();
    const CVector3 focus = environment_->get_focus_point();
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        if (ignored(o))
            continue;
        const CVector3 p = environment_->get_projection_matrix().TransformPoint(o->get_position());
        if (!(environment_->get_near_clip() <= p.z && p.z <= environment_->get_far_clip()))
            continue;
        // Dividing by depth gives screen coordinates; anything outside [-1,1] is off screen.
        const float sx = p.x / p.z, sy = p.y / p.z;
        if (sx < -1.0f || sx > 1.0f || sy < -1.0f || sy > 1.0f)
            continue;
        const float d = (o->get_position() - eye).Length();
        const float r = o->radius;
        if (!(d - r <= z && z <= d + r))
            continue;
        if (o->get_id() == distance_unit_)
            found = true;
        if (distance_lines_.empty())
            continue;
        if (used == distance_lines_.size()) {
            geom_object_c* clone = distance_lines_.front()->clone();
            environment_->add_scene_object(clone);
            distance_lines_.push_back(clone);
        }
        geom_object_c* line = distance_lines_[used++];
        const CVector3 v = o->get_position() - focus;
        line->position = o->get_position();
        // Yaw and pitch aim the line along the vector from the focus point to the object, scaled
        // by its length.
        line->rotation = CVector3(std::atan2(v.x, v.z), -std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)), 0.0f);
        const float length = v.Length();
        line->scale = CVector3(length, length, length);
        line->dissolve = distance_line_blend(z, d, r);
        show(line, true);
    }
    return found;
}

void rts_cursor_c::replace_pointer(const rts_object_c* h)
{
    if (current_pointer_ != nullptr) {
        pointer_scene_->remove_object(current_pointer_);
        current_pointer_ = nullptr;
    }
    if (h == nullptr || !pointer_scene_)
        return;
    const rts_species_c* side = h->get_species();
    const geom_object_c* model =
        side != nullptr && side->get_pointer_shape() != nullptr ? side->get_pointer_shape() : models_.default_pointer;
    if (model == nullptr)
        return;
    current_pointer_ = model->clone();
    pointer_scene_->insert_object(current_pointer_);
    show(current_pointer_, true);
}

void rts_cursor_c::replace_unit_marker(const rts_object_c* h)
{
    if (unit_marker_ != nullptr) {
        environment_->remove_scene_object(unit_marker_);
        unit_marker_ = nullptr;
    }
    // No unit marker while Alt is held or for a non-selectable unit.
    if (alt_ || h == nullptr || !h->is_selectable())
        return;
    const geom_object_c* model = h->get_species()->get_cursor_shape();
    if (model == nullptr)
        return;
    unit_marker_ = model->clone();
    environment_->add_scene_object(unit_marker_);
    unit_marker_->position = h->get_position(); // the centre of its bounding box
    show(unit_marker_, true);
}

bool rts_cursor_c::update(float time, float dt)
{
    const float far = environment_->get_far_clip();
    if (first_update_) {
        // The middle depth, unless a savegame loaded before this first update has set the saved one.
        if (!(environment_->get_stored_focus_distance() > 0.0f))
            environment_->set_focus((far + distance_min_) / 2.0f);
        first_update_ = false;
    }
    // An inactive cursor only performs the first-update focus setup.
    if (!active_)
        return true;
    if (control_ && (zoom_in_ || zoom_out_) && pointed() == nullptr && !any_focus_mark()) {
        // Multiplying by dt makes held-key zoom a rate per second.
        const float s = level_->get_movement_speed() * dt;
        if (zoom_in_)
            zoom(s);
        if (zoom_out_)
            zoom(-s);
    }
    rts_object_c* h = pointed();
    if (h != nullptr && ignored(h))
        h = nullptr;
    const uint32_t id = h != nullptr ? h->get_id() : 0;
    const bool changed = id != last_unit_;
    // Settling example: delay 0.5 and a change at t=3.0 make the same unit the distance unit from
    // t=3.5 on, and the focus moves to its hovered distance.
    if (h != nullptr && !changed && time - last_change_ >= distance_delay_) {
        distance_unit_ = id;
        environment_->set_focus(std::clamp(environment_->get_hovered_distance(), distance_min_, far));
    }
    // The distance unit is dropped once it leaves the view or the focus depth.
    if (!place_distance_lines())
        distance_unit_ = 0;
    if (changed)
        replace_pointer(h);
    // The overlay beside the pointer.
    const order_kind_e kind = choose_order(h, alt_);
    // Overlays are indexed by order kind.
    geom_object_c* overlay = kind == ORDER_KIND_NONE ? nullptr : models_.overlays[kind];
    if (overlay != current_overlay_) {
        show(current_overlay_, false);
        show(overlay, true);
        current_overlay_ = overlay;
    }
    if (changed || refresh_)
        replace_unit_marker(h);
    refresh_ = false;
    // The world markers: on the pointed unit, or at the focus point.
    for (geom_object_c* m : models_.markers)
        show(m, false);
    if (h != nullptr && kind != ORDER_KIND_NONE) {
        if (geom_object_c* m = models_.markers[kind]) {
            m->position = h->get_position();
            show(m, true);
        }
    } else if (h == nullptr && environment_->get_focus_distance() > 0.0f) {
        // The marker at the focus point is the target marker with nothing selected and the move
        // marker with a selection. With Alt it becomes the rally marker if any selected unit is a
        // builder, factory, transporter or portal, and otherwise the target marker.
        int marker = MARKER_TARGET;
        if (environment_->count_selected() != 0) {
            marker = MARKER_MOVE;
            if (alt_) {
                marker = MARKER_TARGET;
                for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
                    if (is_selected(o) &&
                        o->has_class(OBJECT_BUILDER | OBJECT_FACTORY | OBJECT_TRANSPORTER | OBJECT_PORTAL))
                        marker = MARKER_RALLY;
            }
        }
        if (geom_object_c* m = models_.markers[marker]) {
            m->position = environment_->get_focus_point();
            show(m, true);
        }
    }
    // Recorded last so that every step above still sees this frame's change.
    if (changed) {
        last_unit_ = id;
        last_change_ = time;
    }
    return true;
}

// Index of the first shown marker, or MARKER_COUNT when none is shown.
int rts_cursor_c::shown_marker() const
{
    for (int i = 0; i < MARKER_COUNT; ++i)
        if (models_.markers[i] != nullptr && (models_.markers[i]->flags & OBJECT_SHOWN) != 0)
            return i;
    return MARKER_COUNT;
}

uint32_t rts_cursor_c::shown_distance_lines() const
{
    uint32_t n = 0;
    for (const geom_object_c* line : distance_lines_)
        n += (line->flags & OBJECT_SHOWN) != 0;
    return n;
}

void rts_cursor_c::render_over(float time, float dt, float curtain)
{
    if (!pointer_scene_)
        return;
    // The curtain value becomes the pointer scene's transparency.
    pointer_scene_->set_transparency(curtain);
    pointer_scene_->render(time);
}
