#pragma once
// The run functions of the menu screens. Every screen opened from another is run by a function of
// one shape (setup record, script host, cursor id, parent window, audio device, music, click) that
// constructs the dialog, runs it modally and answers its end code; the caller keeps the host, the
// music and the click. A close request of the desktop ends a screen with kEndCodeCloseRequest.

#include "platform/ui/Window.h"

class CAudioDevice;
class CSavegameCatalogue;
class CScriptHost;
class CSound;
class CSoundStream;

// 1 for "BUTTON_OK" and Enter, 2 for "BUTTON_CANCEL" and Esc.
int RunPromptDialog(int centreX, int centreY, const char* frame, CScriptHost* host, int cursorId, CAudioDevice* audio,
                    CSoundStream* music, CSound* click);
// 1 after "BUTTON_EARTH", 2 after "BUTTON_DEAMONS", 0 after "BUTTON_BACK" and Esc.
int RunSideSelectDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                        CAudioDevice* audio, CSoundStream* music, CSound* click);
// 0 after "BUTTON_BACK" and Esc.
int RunCreditsDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                     CAudioDevice* audio, CSoundStream* music, CSound* click);
// 1 after "BUTTON_APPLY", 0 after "BUTTON_CANCEL" and Esc.
int RunOptionsDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                     CAudioDevice* audio, CSoundStream* music, CSound* click);
// 3 when a savegame was chosen, 0 after "BUTTON_CANCEL" and Esc.
int RunGameLoadDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                      CAudioDevice* audio, CSoundStream* music, CSound* click);
// 5 after "BUTTON_SAVE", 0 after "BUTTON_BACK" and Esc.
int RunGameSaveDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                      CAudioDevice* audio, CSoundStream* music, CSound* click);
