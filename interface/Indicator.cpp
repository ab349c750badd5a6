#include "interface/Indicator.h"

#include <algorithm>
#include <string>

#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/HudAssets.h"
#include "interface/Selection.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

using namespace hud_selection;

namespace {

void hide(geom_object_c* o)
{
    if (o != nullptr)
        o->set_flags(false, false);
}

void place(geom_object_c* o, const CVector3& position, const CVector3& scale)
{
    if (o == nullptr)
        return;
    o->position = position;
    o->scale = scale;
    o->set_flags(true, false);
}

// The overlay scene's camera stands 3 units before the plane z = 0 with zoom 1: that plane shows a field
// 6 units high and 6 x (width / height) units wide.
constexpr float kOverlayFieldHeight = 6.0f;

// The drawn width of an energy bar, as a fraction of the screen width: never wider than this, so that
// the bars of units near the camera do not merge into one band.
constexpr float kBarWidestFraction = 0.12f;

// How far inside the screen's top and bottom edges (in half-heights of the screen) a lifted block of bars
// is kept: room for a bar's own thickness.
constexpr float kBlockEdgeMargin = 0.05f;

} // namespace

rts_indicator_c::rts_indicator_c(const char* name, rts_environment_c* environment, const config_t& config)
    : rts_window_c(name), environment_(environment), config_(config), scene_(config.scene), font_(config.font)
{}

rts_indicator_c::~rts_indicator_c() = default;

rts_object_c* rts_indicator_c::pointed() const { return environment_->get_hovered_object(); }

void rts_indicator_c::draw_scene(float time)
{
    if (scene_)
        scene_->render(time);
}

void rts_indicator_c::bar(geom_object_c* model, float row, float x, float b, float size, float value)
{
    if (model == nullptr)
        return;
    place(model, CVector3(4.0f * x, 3.0f * (b - 2.0f * row), 0.0f), CVector3(4.0f * size, 1.0f, 1.0f));
    // The bar's animation stands at the single time point of its value.
    model->set_time_range(0.0f, value, value, false);
    model->set_time(value);
}

float rts_indicator_c::bar_width_per_size()
{
    // The bar model's own width (the energy bar's), taken once from its bounds; where the model has no
    // bounds, or none across (a bar that grows from nothing is measured at its start), a bar spans
    // x - size to x + size (a model 2 units wide).
    if (!(model_width_ > 0.0f)) {
        model_width_ = 2.0f;
        bounds_c bounds;
        if (config_.energy != nullptr && config_.energy->add_bounds(&bounds, false) &&
            bounds.maximum.x > bounds.minimum.x)
            model_width_ = bounds.maximum.x - bounds.minimum.x;
    }
    // Placed with scale 4 x size, the bar covers 4 x size x model width units of the overlay's field,
    // which spans the HUD's frame across the screen whatever the screen's shape.
    return 4.0f * model_width_ / (kOverlayFieldHeight * hud_assets::kFrameAspect);
}

void rts_indicator_c::render(float time, float dt, float curtain)
{
    if (scene_)
        scene_->set_transparency(curtain);
    drawn_ = 0;
    camera_c* camera = environment_->get_camera();
    const float zoom = camera != nullptr ? camera->zoom : 1.0f;
    const float per_size = bar_width_per_size(); // the bar's width in screen widths per unit of size
    rts_object_c* hovered = pointed();
    geom_object_c* models[] = {config_.repair,  config_.energy,     config_.resource, config_.charge,
                               config_.evasive, config_.aggressive, config_.plate};
    // Where a block of bars may lie so that every bar of it stays inside the screen's top and bottom.
    const float block_highest =
        1.0f - kBlockEdgeMargin + 2.0f * std::min({config_.energy_y, config_.resource_y, config_.charge_y});
    const float block_lowest =
        -1.0f + kBlockEdgeMargin + 2.0f * std::max({config_.energy_y, config_.resource_y, config_.charge_y});
    for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next()) {
        const bool shown = is_selected(o) || o == hovered;
        const bool repairing = (o->state_flags & OBJECT_STATE_REPAIRING) != 0;
        if (o->is_projectile() || (o->get_species() == nullptr && o->resource_kind == RESOURCE_NONE) ||
            (!shown && !repairing) || o->is_destroyed())
            continue;
        const CVector3 p = environment_->get_projection_matrix().TransformPoint(o->get_position());
        if (!(environment_->get_near_clip() <= p.z && p.z <= environment_->get_far_clip()))
            continue;
        const float x = p.x / p.z, y = p.y / p.z;
        if (x < -1.0f || x > 1.0f || y < -1.0f || y > 1.0f)
            continue;
        const float k = zoom * o->radius / p.z;
        // The bar's drawn width stays within its widest; the lift keeps the unprojected size, so the block
        // stays above the unit.
        float size = k * config_.scale;
        if (per_size > 0.0f && size * per_size > kBarWidestFraction)
            size = kBarWidestFraction / per_size;
        const float lift = k * config_.place;
        for (geom_object_c* m : models)
            hide(m);
        for (geom_object_c* m : config_.icons)
            hide(m);
        if (repairing) {
            const float s = 3.0f * std::min(size, config_.repair_scale_max);
            place(config_.repair, CVector3(4.0f * x, 3.0f * y, 0.0f), CVector3(s, s, s));
        }
        if (!shown) {
            draw_scene(time);
            ++drawn_;
            continue;
        }
        // A unit so near that the lift would carry its block off the screen (it fills the view) has the
        // block drawn at the screen's edge instead, every bar of it inside.
        float b = y - lift;
        if (block_lowest <= block_highest)
            b = std::clamp(b, block_lowest, block_highest);
        bar(config_.energy, config_.energy_y, x, b, size, o->get_energy());
        if (o->has_class(OBJECT_HARVESTER | OBJECT_TRANSPORTER) && o->get_capacity() > 0.0f)
            bar(config_.resource, config_.resource_y, x, b, size, o->get_filled());
        rts_species_c* side = o->get_species();
        const float charge_rate = side != nullptr ? o->charge_efficiency * side->get_power_factor() : 0.0f;
        if (charge_rate > 0.0f)
            bar(config_.charge, config_.charge_y, x, b, size, o->charged);
        if (o->has_class(OBJECT_MILITARY) && side != nullptr) {
            const float s = 3.0f * config_.tactics_scale;
            place(o->tactics != 0 ? config_.aggressive : config_.evasive,
                  CVector3(4.0f * (x - size + 2.0f * config_.tactics_x), 3.0f * (b - 2.0f * config_.tactics_y), 0.0f),
                  CVector3(s, s, s));
        }
        if (side != nullptr && side->emblem >= 1 && side->emblem <= config_.icons.size()) {
            const float s = 3.0f * config_.icon_scale;
            place(config_.icons[side->emblem - 1],
                  CVector3(4.0f * (x - size + 2.0f * config_.icon_x), 3.0f * (b - 2.0f * config_.icon_y), 0.0f),
                  CVector3(s, s, s));
        }
        if (side != nullptr && o->team != 0) {
            const std::string text = std::to_string(o->team);
            const float tx = (x - size + 1.0f) * 0.5f + config_.team_x + config_.border_x;
            const float ty = 0.5f - 0.5f * b + config_.team_y + config_.border_y;
            float w = 0.0f, h = 0.0f;
            if (font_)
                font_->measure_text(w, h, text.c_str());
            place(config_.plate, CVector3((0.5f * w + tx - 0.5f) * 8.0f, (0.5f - (0.5f * h + ty)) * 6.0f, 0.0f),
                  CVector3((2.0f * config_.border_x + w) * 4.0f, (2.0f * config_.border_y + h) * 3.0f, 1.0f));
            draw_scene(time);
            if (font_) {
                const float colour[3] = {side->color.x, side->color.y, side->color.z};
                font_->draw_text(tx, ty, text.c_str(), colour, (1.0f - curtain) * config_.team_transparency + curtain,
                                 false, 0);
            }
        } else {
            draw_scene(time);
        }
        ++drawn_;
    }
}

uint32_t rts_indicator_c::count_faces()
{
    return scene_ ? static_cast<uint32_t>(scene_->get_primitive_count(0)) * drawn_ : 0;
}

uint32_t rts_indicator_c::count_visible_faces()
{
    return scene_ ? static_cast<uint32_t>(scene_->get_visible_primitive_count(0)) * drawn_ : 0;
}
