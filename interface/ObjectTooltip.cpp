/*
 * Shows the hovered object's nickname in its side's colour through the tooltip box. update keeps
 * the tick time, pointer and button input stamp the last activity with it, and render_over hands
 * that time and the pointer to the box, which decides whether to draw.
 */
#include "interface/ObjectTooltip.h"

#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

rts_tooltip_c::rts_tooltip_c(const char* name, rts_environment_c* environment, std::unique_ptr<rts_tooltip_box_c> box)
    : rts_window_c(name), environment_(environment), box_(std::move(box))
{}

rts_tooltip_c::~rts_tooltip_c() = default;

bool rts_tooltip_c::update(float time, float)
{
    current_time_ = time;
    return true;
}

rts_object_c* rts_tooltip_c::pointed() const { return environment_->get_hovered_object(); }

rts_object_c* rts_tooltip_c::subject() const
{
    rts_object_c* o = pointed();
    if (o == nullptr || o->side == nullptr || o->is_projectile() || o->is_destroyed())
        return nullptr;
    return o;
}

void rts_tooltip_c::render_over(float time, float, float curtain)
{
    // Reset first so that drew_last_frame is false when no subject or box draws.
    drew_ = false;
    const rts_object_c* o = subject();
    if (o == nullptr || !box_)
        return;
    const float colour[3] = {o->side->color.x, o->side->color.y, o->side->color.z};
    drew_ = box_->render(time, last_activity_, pointer_x_, pointer_y_, o->nickname.c_str(), colour, curtain);
}

bool rts_tooltip_c::mouse_move(float x, float y, float dx, float dy)
{
    // Only real movement counts, so a move event at the same place with no delta keeps the old
    // activity time.
    if (dx != 0.0f || dy != 0.0f || x != pointer_x_ || y != pointer_y_)
        last_activity_ = current_time_;
    pointer_x_ = x, pointer_y_ = y;
    return true;
}
