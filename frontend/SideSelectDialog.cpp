/*
 * Two full-screen menu dialogs: one picks a side for a new campaign and writes that choice into
 * the shared setup record, and the other shows the credits picture with only a way back. Each one
 * builds its screen in OnInitDialog, in this order: frame bitmap, screen, buttons, then placement.
 * A button click ends it with a result code. The Run functions make one dialog on the stack and
 * return what DoModal returns.
 */
#include "frontend/SideSelectDialog.h"

#include "frontend/MenuRunners.h"
#include "world/hooks/GameSetup.h"

using namespace plat::ui;

namespace {
constexpr const char* kSideFrame = "STARTGAME_FRAME";
constexpr const char* kCreditsFrame = "CREDITS_FRAME";
} // namespace

CSideSelectDialog::CSideSelectDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent,
                                     const MenuSounds& sounds)
    : CMenuScreen(Template(kTemplate), parent, host, setup, cursorId, sounds)
{}

bool CSideSelectDialog::OnInitDialog()
{
    CMenuScreen::OnInitDialog();
    LoadFrameBitmap(kSideFrame, 0);
    InitScreen();
    BuildButton(kSideFrame, "BUTTON_EARTH", earth, kEarth);
    BuildButton(kSideFrame, "BUTTON_DEAMONS", deamons, kDeamons);
    BuildButton(kSideFrame, "BUTTON_BACK", back, kBack);
    PlaceFullScreen();
    return true;
}

void CSideSelectDialog::ChooseSide(std::uint32_t side)
{
    // With no setup record the choice is dropped, but OnCommand still ends the dialog with 1 or 2.
    if (setup_ == nullptr)
        return;
    setup_->side = side;
    setup_->kind = 1;
    setup_->level = 0;
    setup_->savegame_description = "";
    setup_->savegame_file = "";
}

bool CSideSelectDialog::OnCommand(int id, int code, Window*)
{
    // Only clicks count; any other notification returns false and stays unhandled.
    if (code != BN_CLICKED)
        return false;
    // Result codes: 0 for back, 1 for earth (side 0), 2 for deamons (side 1), so callers can tell
    // the choice from the DoModal value alone.
    switch (id) {
    case kEarth:
        ChooseSide(0);
        EndDialog(1);
        return true;
    case kDeamons:
        ChooseSide(1);
        EndDialog(2);
        return true;
    case kBack: EndDialog(0); return true;
    default: return false;
    }
}

CCreditsDialog::CCreditsDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent,
                               const MenuSounds& sounds)
    : CMenuScreen(Template(kTemplate), parent, host, setup, cursorId, sounds)
{}

bool CCreditsDialog::OnInitDialog()
{
    CMenuScreen::OnInitDialog();
    LoadFrameBitmap(kCreditsFrame, 0);
    InitScreen();
    BuildButton(kCreditsFrame, "BUTTON_BACK", back, kBack, false);
    PlaceFullScreen();
    return true;
}

bool CCreditsDialog::OnCommand(int id, int code, Window*)
{
    // Both checks must pass; any other id or notification is left unhandled.
    if (code != BN_CLICKED || id != kBack)
        return false;
    EndDialog(0);
    return true;
}

int RunSideSelectDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent, CAudioDevice* audio,
                        CSoundStream* music, CSound* click)
{
    // The dialog lives only for the modal run, and its destructor destroys the window.
    CSideSelectDialog dialog(setup, host, cursorId, parent, {audio, music, click});
    return dialog.DoModal();
}

int RunCreditsDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent, CAudioDevice* audio,
                     CSoundStream* music, CSound* click)
{
    CCreditsDialog dialog(setup, host, cursorId, parent, {audio, music, click});
    return dialog.DoModal();
}
