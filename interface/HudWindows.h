#pragma once
// The makers of the HUD's radar, read-outs, overlays, presentation windows, prompts, quick save and
// message displays, registered into the window-kind table by interface_windows::register_all.

namespace hud_windows {

void register_all();

} // namespace hud_windows
