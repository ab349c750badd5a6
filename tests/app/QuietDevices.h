#pragma once
// The devices of the program's main window for the shell's tests that run it in their own process
// (MainWindowDevices): no sound device, and a recording renderer that keeps no log, for runs that read
// the game rather than its drawing.

#include "app/MainWindow.h"
#include "tests/engine/fakes/RecordingRenderer.h"

namespace brktest {

inline CAudioDevice* MakeNoAudioDevice(plat::WindowHandle) { return nullptr; }

inline renderer_c* MakeQuietRenderer(plat::WindowHandle)
{
    auto* renderer = new RecordingRenderer;
    renderer->log.recording = false;
    return renderer;
}

} // namespace brktest
