#pragma once
// The panels the HUD lays over the field, where the last frame drew them (0..1 across and down): the
// build menu's tabs and grid as one panel, the toolbar's row of buttons, and the radar's pictures (its
// panel and the label of its read-out), its buttons and the map's and the radar's viewports. Read from
// the loaded elements of an environment's HUD through their scenes' own cameras, for the tests that ask
// whether something of the field shows beside them. Header only; for suites that link the interface.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/ObjectFlags.h"
#include "interface/BuildMenu.h"
#include "interface/Radar.h"
#include "interface/Toolbar.h"
#include "tests/support/HudPlace.h"
#include "world/environment/Environment.h"

namespace brktest {

// The rectangle round the pictures a HUD scene shows (empty, x0 > x1, when it shows none).
inline ScreenRect DrawnAround(const scene_c* scene)
{
    ScreenRect around{1e9f, 1e9f, -1e9f, -1e9f};
    for (geom_object_c* o = scene != nullptr ? scene->objects().head() : nullptr; o != nullptr; o = o->next) {
        ScreenRect r{};
        if ((o->flags & OBJECT_SHOWN) != 0 && DrawnPlace(*scene, *o, r))
            around = {std::min(around.x0, r.x0), std::min(around.y0, r.y0), std::max(around.x1, r.x1),
                      std::max(around.y1, r.y1)};
    }
    return around;
}

// A scene's viewport on the screen.
inline ScreenRect ViewportOf(const scene_c& scene)
{
    return {scene.viewport_location[0], scene.viewport_location[1], scene.viewport_location[0] + scene.viewport_size[0],
            scene.viewport_location[1] + scene.viewport_size[1]};
}

// The first element of the HUD of that kind, or null.
template <class Element> Element* FindHudElement(rts_environment_c& environment)
{
    for (rts_window_c* w = environment.hud().get_head(); w != nullptr; w = w->get_next())
        if (auto* element = dynamic_cast<Element*>(w))
            return element;
    return nullptr;
}

// The panels, each with what it is: the build grid first, the toolbar second, the radar's last. Empty
// when the HUD lacks one of the three elements.
inline std::vector<std::pair<std::string, ScreenRect>> HudPanels(rts_environment_c& environment)
{
    std::vector<std::pair<std::string, ScreenRect>> panels;
    const auto* menu = FindHudElement<rts_build_menu_c>(environment);
    const auto* toolbar = FindHudElement<rts_toolbar_c>(environment);
    const auto* radar = FindHudElement<rts_radar_c>(environment);
    if (menu == nullptr || toolbar == nullptr || radar == nullptr)
        return panels;
    const ScreenRect tabs = DrawnAround(menu->get_tab_scene()), grid = DrawnAround(menu->get_grid_scene());
    panels.emplace_back("the build grid", ScreenRect{std::min(tabs.x0, grid.x0), std::min(tabs.y0, grid.y0),
                                                     std::max(tabs.x1, grid.x1), std::max(tabs.y1, grid.y1)});
    panels.emplace_back("the toolbar", DrawnAround(toolbar->get_scene()));
    if (scene_c* background = radar->get_background())
        for (geom_object_c* o = background->objects().head(); o != nullptr; o = o->next) {
            ScreenRect r{};
            if ((o->flags & OBJECT_SHOWN) != 0 && DrawnPlace(*background, *o, r))
                panels.emplace_back(std::string("the radar's ") + o->get_name(), r);
        }
    panels.emplace_back("the radar's buttons", DrawnAround(radar->get_buttons()));
    if (radar->get_map() != nullptr)
        panels.emplace_back("the map", ViewportOf(*radar->get_map()));
    if (radar->get_radar() != nullptr)
        panels.emplace_back("the radar", ViewportOf(*radar->get_radar()));
    return panels;
}

} // namespace brktest
