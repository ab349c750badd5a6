#pragma once
// The makers of the build menu ("BUILD_MENU") and the toolbar ("TOOLBAR"), registered into the window-kind
// table by interface_windows::register_all.

namespace command_panels {

void register_all();

} // namespace command_panels
