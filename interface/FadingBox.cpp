/*
 * Computes the sin² fade factor the HUD's boxes share, and uses it for the tooltip box, which owns
 * its font and overlay scene. render checks the showing window from last_activity and derives the
 * transparency from visibility. It then measures the text, lets place keep it on screen, fits the
 * box model around it, and draws the scene before the text.
 */
#include "interface/FadingBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "interface/HudAssets.h"
#include "script/loader/ScriptParameters.h"
#include "world/blocks/WindowBlocks.h"

namespace fading_box {

float visibility(float now, float start, float end, float fade)
{
    if (!shown(now, start, end))
        return 0.0f;
    float v = 1.0f;
    if (fade > 0.0f) { // without a fade time the edges would be 0/0: no fade then
        constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
        // Fade-in: with start 0, fade 2 and now 1, s = sin(π/4) ≈ 0.707, so v = 0.5. At now =
        // start, v is 0.
        if (now < start + fade) {
            const float s = std::sin((now - start) * kQuarter / fade);
            v *= s * s;
        }
        // Fade-out mirrors it: end 10, fade 2 and now 9 give s = sin((1 - 1/2)·π/2), so v = 0.5,
        // and v is 0 at now = end. A box shown for less than two fade times runs both branches,
        // and they multiply.
        if (now >= end - fade) {
            const float s = std::sin((1.0f - (now - (end - fade)) / fade) * kQuarter);
            v *= s * s;
        }
    }
    return v;
}

} // namespace fading_box

rts_tooltip_box_c::rts_tooltip_box_c(const config_t& config) : config_(config), font_(config.font), scene_(config.scene)
{
    // The owned pointers have moved into font_ and scene_. Clearing the copies leaves config_
    // holding only the borrowed box, so get_config() never hands out an owner.
    config_.font = nullptr;
    config_.scene = nullptr;
    if (config_.box != nullptr)
        config_.box->set_flags(true, false);
}

rts_tooltip_box_c::~rts_tooltip_box_c() = default;

std::unique_ptr<rts_tooltip_box_c> rts_tooltip_box_c::from_block(const window_block_c& block, const char* prefix)
{
    const CScriptParameters& p = block.parameters;
    auto key = [prefix](const char* name) { return std::string(prefix) + name; };
    auto f = [&](const char* name) { return static_cast<float>(p.GetNamedParameterFloat(key(name).c_str())); };
    config_t c;
    c.offset_x = f("POSITION_X");
    c.offset_y = f("POSITION_Y");
    c.transparency = f("TRANSPARENCY");
    c.border_x = f("BACKGROUND_BORDER_X");
    c.border_y = f("BACKGROUND_BORDER_Y");
    c.delay = f("DELAY");
    c.time = f("TIME");
    c.fade = f("FADE_TIME");
    c.font = hud_assets::make_font(block);
    c.scene = hud_assets::make_overlay_scene("Tooltip Background", "Tooltip Camera", block.renderer);
    c.box = hud_assets::load_model(c.scene, "Tooltip Object", p.GetNamedParameter(key("BACKGROUND").c_str()));
    return std::make_unique<rts_tooltip_box_c>(c);
}

void rts_tooltip_box_c::place(float px, float py, float w, float h, float& x, float& y) const
{
    // With px 0.9, offset 0.02, w 0.2 and border 0.01, the upper bound is 1 - 0.2 - 0.02 = 0.78,
    // so x = 0.78.
    x = std::max(0.0f, std::min(px + config_.offset_x, 1.0f - w - 2.0f * config_.border_x));
    y = std::max(0.0f, std::min(py + config_.offset_y, 1.0f - h - 2.0f * config_.border_y));
}

float rts_tooltip_box_c::visibility(float now, float last_activity) const
{
    const float start = last_activity + config_.delay;
    return (1.0f - config_.transparency) * fading_box::visibility(now, start, start + config_.time, config_.fade);
}

bool rts_tooltip_box_c::render(float now, float last_activity, float px, float py, const char* text,
                               const float* colour, float curtain)
{
    const float start = last_activity + config_.delay;
    if (text == nullptr || *text == '\0' || !fading_box::shown(now, start, start + config_.time))
        return false;
    // Curtain 1 makes everything clear (t = 1); curtain 0 leaves the visibility alone.
    const float t = 1.0f - (1.0f - curtain) * visibility(now, last_activity);
    float w = 0.0f, h = 0.0f;
    if (font_)
        font_->measure_text(w, h, text);
    float x = 0.0f, y = 0.0f;
    place(px, py, w, h, x, y);
    if (scene_) {
        if (geom_object_c* box = config_.box) {
            // Maps the text's centre from screen units to the overlay's 8 x 6 frame with y
            // flipped: a centre at (0.5, 0.5) lands at the origin.
            box->position = CVector3((x + 0.5f * w - 0.5f) * 8.0f, (0.5f - (y + 0.5f * h)) * 6.0f, 0.0f);
            // The model is two units across, so a width of w + 2 border in screen units needs a
            // scale of (w + 2 border) x 8 / 2.
            box->scale = CVector3((w + 2.0f * config_.border_x) * 4.0f, (h + 2.0f * config_.border_y) * 3.0f, 1.0f);
        }
        scene_->set_transparency(t);
        scene_->render(now);
    }
    if (font_)
        font_->draw_text(x, y, text, colour, t, false, 0);
    return true;
}
