/*
 * Lists the active side's selection as one line per prototype, rebuilt from scratch on each
 * update. update fills the parallel vectors prototypes_, texts_ and widths_, plus folded_ for the
 * kinds folded into a summary line. render draws those lines, and mouse_move hit-tests them with
 * the widths to set hovered_. The clicks then use hovered_ together with prototypes_ or folded_ to
 * select or unselect objects, so a click acts on the lines of the last update.
 */
#include "interface/SelectionList.h"

#include <algorithm>
#include <cstdio>

#include "engine/opengl/TextureFont.h"
#include "interface/OutlinedText.h"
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

float rts_object_list_display_c::line_y(std::size_t i) const { return y_ + static_cast<float>(i) * line_height(); }

bool rts_object_list_display_c::update(float time, float dt)
{
    // All four vectors are cleared together so they stay parallel, and a missing side or an empty
    // selection leaves no lines at all.
    prototypes_.clear();
    texts_.clear();
    widths_.clear();
    folded_.clear();
    rts_species_c* side = level_->get_active_species();
    if (side == nullptr || environment_->count_selected() == 0)
        return true;
    char line[512];
    for (const auto& object_class : side->object_classes())
        for (rts_object_c* prototype = object_class->get_head(); prototype != nullptr;
             prototype = prototype->get_next()) {
            int n = 0;
            for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
                n += is_selected(o) && o->get_prototype() == prototype;
            if (n == 0)
                continue;
            // A nickname too long for the buffer is cut by snprintf.
            std::snprintf(line, sizeof line, "%d x %s", n, prototype->nickname.c_str());
            prototypes_.push_back(prototype);
            texts_.emplace_back(line);
        }
    // The lines that fit between the position and the window's foot, their outline included; the kinds
    // beyond them go into the last line that fits. Measured over the whole window, as the lines are drawn
    // (whatever viewport the last frame left).
    float w = 0.0f, h = 0.0f;
    if (font_)
        font_->measure_text_mb(w, h, "0");
    if (h > 0.0f) {
        float ox = 0.0f, oy = 0.0f;
        outlined_text::reach(level_->get_renderer(), ox, oy);
        std::size_t room = 0;
        // For example, y_ 0.9, h 0.04 and oy 0.01 give 0.95 and then 0.99 for the first two lines,
        // but 1.03 for a third line. room is then 2, so with 5 kinds one line is kept and 4 kinds
        // fold into "and 4 more kinds".
        while (room < texts_.size() && y_ + static_cast<float>(room) * h + h + oy <= 1.0f)
            ++room;
        if (room < texts_.size()) {
            // When not even one line fits, kept and room are 0: every kind goes into folded_ and
            // no line is shown.
            const std::size_t kept = room > 0 ? room - 1 : 0;
            folded_.assign(prototypes_.begin() + static_cast<std::ptrdiff_t>(kept), prototypes_.end());
            prototypes_.resize(kept);
            texts_.resize(kept);
            if (room > 0) {
                std::snprintf(line, sizeof line, "and %d more kind%s", static_cast<int>(folded_.size()),
                              folded_.size() == 1 ? "" : "s");
                // The null entry marks the summary line, which line_holds answers from folded_.
                prototypes_.push_back(nullptr);
                texts_.emplace_back(line);
            }
        }
    }
    // Widths are measured after folding, so the hit test covers the summary line as it is drawn.
    for (const std::string& text : texts_)
        widths_.push_back(font_ ? font_->text_width_mb(text.c_str()) : 0.0f);
    return true;
}

void rts_object_list_display_c::render(float time, float dt, float curtain)
{
    rts_species_c* side = level_->get_active_species();
    if (side == nullptr || texts_.empty() || !font_)
        return;
    const float colour[3] = {side->color.x, side->color.y, side->color.z};
    const float h = line_height();
    // Each line over a dark outline of itself, so that any side's colour reads on a light ground and on a
    // dark one alike.
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        // The hovered line takes only the curtain's value. Every other line blends the element's
        // transparency toward the curtain, so with curtain 0 it is drawn at transparency_.
        const float t = static_cast<int>(i) == hovered_ ? curtain : (1.0f - curtain) * transparency_ + curtain;
        outlined_text::draw(*font_, x_, y_ + static_cast<float>(i) * h, texts_[i].c_str(), colour, t, true, 0);
    }
}

bool rts_object_list_display_c::mouse_move(float x, float y, float dx, float dy)
{
    // The hover is reset before the test, and the first line that contains the pointer wins.
    hovered_ = -1;
    const float h = line_height();
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const float top = y_ + static_cast<float>(i) * h;
        if (x_ <= x && x <= x_ + widths_[i] && top <= y && y <= top + h) {
            hovered_ = static_cast<int>(i);
            break;
        }
    }
    // Whether a line is hovered and held_ go to hand_over_pointer, and its answer is this event's
    // result.
    return hand_over_pointer(*environment_, hovered_ >= 0, held_);
}

bool rts_object_list_display_c::line_holds(int i, const rts_object_c* prototype) const
{
    const rts_object_c* line = prototypes_[static_cast<std::size_t>(i)];
    if (line != nullptr)
        return prototype == line;
    return std::find(folded_.begin(), folded_.end(), prototype) != folded_.end();
}

bool rts_object_list_display_c::left_button_click()
{
    // Without the pointer held the click is passed on (true); otherwise it is consumed (false), as
    // in the other button handlers.
    if (!held_)
        return true;
    // hovered_ comes from the last mouse_move, and a later update may have shortened the lines, so
    // it is checked against their count.
    if (hovered_ >= 0 && hovered_ < static_cast<int>(prototypes_.size())) {
        // A left click replaces the selection: everything is unselected first, then only the
        // line's kinds are selected, and select skips unselectable objects.
        environment_->unselect_all();
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (line_holds(hovered_, o->get_prototype()))
                select(o);
        play_selection_speech(environment_);
    }
    return false;
}

bool rts_object_list_display_c::right_button_click()
{
    if (!held_)
        return true;
    // A right click only drops the line's kinds from the selection and plays no speech.
    if (hovered_ >= 0 && hovered_ < static_cast<int>(prototypes_.size()))
        for (rts_object_c* o = environment_->get_head(); o != nullptr; o = o->get_next())
            if (line_holds(hovered_, o->get_prototype()))
                unselect(o);
    return false;
}
