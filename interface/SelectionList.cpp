#include "interface/SelectionList.h"

#include <cstdio>

#include "engine/opengl/TextureFont.h"
#include "engine/render/Renderer.h"
#include "interface/PointerHandOver.h"
#include "interface/Selection.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

using namespace hud_selection;

rts_object_list_display_c::rts_object_list_display_c(const char* name, rts_layout_c* level,
                                                     rts_environment_c* environment, texture_font_c* font, float x,
                                                     float y, float transparency)
    : rts_window_c(name), level_(level), environment_(environment), font_(font), x_(x), y_(y),
      transparency_(transparency)
{}

rts_object_list_display_c::~rts_object_list_display_c() = default;

float rts_object_list_display_c::line_height() const { return font_ ? font_->line_height() : 0.0f; }

bool rts_object_list_display_c::update(float time, float dt)
{
    prototypes_.clear();
    texts_.clear();
    widths_.clear();
    rts_species_c* side = level_->get_active_species();
    if (side == nullptr || environment_->count_selected() == 0)
        return true;
    for (const auto& object_class : side->object_classes())
        for (rts_object_c* prototype = object_class->get_head(); prototype != nullptr;
             prototype = prototype->get_next()) {
            int n = 0;
            for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
                n += is_selected(o) && o->get_prototype() == prototype;
            if (n == 0)
                continue;
            char line[512];
            std::snprintf(line, sizeof line, "%d x %s", n, prototype->nickname.c_str());
            prototypes_.push_back(prototype);
            texts_.emplace_back(line);
            widths_.push_back(font_ ? font_->text_width_mb(line) : 0.0f);
        }
    return true;
}

void rts_object_list_display_c::render(float time, float dt, float curtain)
{
    rts_species_c* side = level_->get_active_species();
    if (side == nullptr || texts_.empty() || !font_)
        return;
    const float colour[3] = {side->color.x, side->color.y, side->color.z};
    const float h = line_height();
    // Each line over a dark copy of itself a pixel down and to the right, so that a pale side colour
    // still reads on a light ground.
    float px = 0.0f, py = 0.0f;
    if (const renderer_c* renderer = level_->get_renderer()) {
        const int32_t* viewport = renderer->get_viewport();
        px = viewport[2] > 0 ? 1.0f / static_cast<float>(viewport[2]) : 0.0f;
        py = viewport[3] > 0 ? 1.0f / static_cast<float>(viewport[3]) : 0.0f;
    }
    static const float kShadow[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const float t = static_cast<int>(i) == hovered_ ? curtain : (1.0f - curtain) * transparency_ + curtain;
        const float y = y_ + static_cast<float>(i) * h;
        if (px > 0.0f)
            font_->draw_text_mb(x_ + px, y + py, texts_[i].c_str(), kShadow, t, false, 0);
        font_->draw_text_mb(x_, y, texts_[i].c_str(), colour, t, false, 0);
    }
}

bool rts_object_list_display_c::mouse_move(float x, float y, float dx, float dy)
{
    hovered_ = -1;
    const float h = line_height();
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const float top = y_ + static_cast<float>(i) * h;
        if (x_ <= x && x <= x_ + widths_[i] && top <= y && y <= top + h) {
            hovered_ = static_cast<int>(i);
            break;
        }
    }
    return hand_over_pointer(*environment_, hovered_ >= 0, held_);
}

bool rts_object_list_display_c::left_button_click()
{
    if (!held_)
        return true;
    if (hovered_ >= 0 && hovered_ < static_cast<int>(prototypes_.size())) {
        environment_->unselect_all();
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (o->get_prototype() == prototypes_[hovered_])
                select(o);
        play_selection_speech(environment_);
    }
    return false;
}

bool rts_object_list_display_c::right_button_click()
{
    if (!held_)
        return true;
    if (hovered_ >= 0 && hovered_ < static_cast<int>(prototypes_.size()))
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (o->get_prototype() == prototypes_[hovered_])
                unselect(o);
    return false;
}
