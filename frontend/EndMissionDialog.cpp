/*
 * Shows the end-of-level screen. The constructor formats both times once, OnInitDialog builds the
 * frame for the player's side with its buttons and time boxes, and OnCommand turns a click into a
 * dialog result and a game kind in the catalogue. RunEndMissionDialog owns everything the screen
 * uses for one showing: a script host, the victory or defeat music and the click sound.
 */
#include "frontend/EndMissionDialog.h"

#include <cstdio>
#include <memory>

#include "audio/AudioVolume.h"
#include "audio/Sound.h"
#include "audio/SoundStream.h"
#include "frontend/MenuRunners.h"
#include "world/hooks/GameSetup.h"

using namespace plat::ui;

std::string FormatMissionTime(long seconds)
{
    char text[64];
    // Hours are not wrapped: 3725 seconds gives "      01:02:05" and 100000 seconds gives "
    // 27:46:40".
    std::snprintf(text, sizeof text, "      %02li:%02li:%02li", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

CEndMissionDialog::CEndMissionDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent,
                                     const MenuSounds& sounds, bool human, bool victory, bool saveAllowed,
                                     bool startAllowed, long recordSeconds, long missionSeconds)
    : CMenuScreen(Template(kTemplate), parent, host, setup, cursorId, sounds), human_(human), victory_(victory),
      saveAllowed_(saveAllowed), startAllowed_(startAllowed), recordText_(FormatMissionTime(recordSeconds)),
      missionText_(FormatMissionTime(missionSeconds))
{}

bool CEndMissionDialog::OnInitDialog()
{
    soundsEnabled_ = 1;
    CMenuScreen::OnInitDialog();
    // Frame picture 0 is used for a victory, 1 for a defeat.
    LoadFrameBitmap(FrameName(), victory_ ? 0 : 1);
    InitScreen();
    PlaceFullScreen();
    BuildButton(FrameName(), "BUTTON_CANCEL", cancel, kCancel);
    BuildButton(FrameName(), "BUTTON_START", start, kStart);
    BuildButton(FrameName(), "BUTTON_SAVE", save, kSave);
    // The edit boxes are registered under their ids before the frame creates them, and they get
    // their text only after their fonts exist.
    AddControl(recordTime, kRecordTime);
    AddControl(missionTime, kMissionTime);
    CreateFrameEditBox(FrameName(), "EDITBOX_RECORDTIME", recordTime, x0_, y0_);
    CreateFrameEditBox(FrameName(), "EDITBOX_MISSIONTIME", missionTime, x0_, y0_);
    missionTime.CreateEditFont();
    recordTime.CreateEditFont();
    missionTime.SetWindowText(missionText_.c_str());
    recordTime.SetWindowText(recordText_.c_str());
    // Start and save stay disabled when the caller does not allow them.
    start.EnableWindow(startAllowed_);
    save.EnableWindow(saveAllowed_);
    StartMusicTimer(kTimer);
    return true;
}

void CEndMissionDialog::OnMusicStart()
{
    // Without a catalogue the music plays at full linear volume, converted to decibels.
    const float volume = setup_ != nullptr ? setup_->options.music_volume : 1.0f;
    sounds_.music->SetVolume(AudioDbFromLinear(volume));
}

bool CEndMissionDialog::OnCommand(int id, int code, Window*)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case kStart:
        // The catalogue's kind and the dialog result carry the same value: 2 to go on, 8 to
        // return.
        if (setup_ != nullptr)
            setup_->kind = 2;
        EndDialog(2);
        return true;
    case kCancel:
        if (setup_ != nullptr)
            setup_->kind = 8;
        EndDialog(8);
        return true;
    case kSave:
        // Saving opens the save screen with this screen's host, cursor and sounds; this screen
        // stays open afterwards, whatever the save screen answers.
        RunSubScreen([&] {
            return RunGameSaveDialog(setup_, host_, cursorId_, nullptr, sounds_.audio, sounds_.music, sounds_.click);
        });
        return true;
    default: return false;
    }
}

int RunEndMissionDialog(CSavegameCatalogue* setup, const char* scriptPath, bool human, bool victory, bool saveAllowed,
                        bool startAllowed, long recordSeconds, long missionSeconds, int cursorId, Window* parent,
                        CAudioDevice* audio)
{
    CScriptHost host;
    LoadMenuScript(host, scriptPath);
    int code = 0;
    {
        const float musicVolume = setup != nullptr ? setup->options.music_volume : 1.0f;
        const float effectsVolume = setup != nullptr ? setup->options.sfx_volume : 1.0f;
        // The script is asked for the track name and loop time of either the victory or the defeat
        // music.
        std::unique_ptr<CSoundStream> music(victory ? MakeMenuMusic(audio, &host, "getMusicNameEndGameVictory",
                                                                    "getMusicNameEndGameVictoryLooptime", musicVolume)
                                                    : MakeMenuMusic(audio, &host, "getMusicNameEndGameDefeat",
                                                                    "getMusicNameEndGameDefeatLooptime", musicVolume));
        std::unique_ptr<CSound> click(MakeMenuClick(audio, &host, effectsVolume));
        CEndMissionDialog dialog(setup, &host, cursorId, parent, {audio, music.get(), click.get()}, human, victory,
                                 saveAllowed, startAllowed, recordSeconds, missionSeconds);
        code = dialog.DoModal();
        dialog.DestroyWindow();
    }
    ForgetScriptPath(&host);
    return code;
}
