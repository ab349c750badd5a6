#pragma once
// CEndMissionDialog: the screen between a level's end and what follows: a victory or defeat picture
// for the player's side, the mission time and a record time, victory or defeat music, and the choice
// to go on, to return to the menu or to save. It runs its own menu script host.

#include <string>

#include "frontend/MenuEditBox.h"
#include "frontend/MenuScreen.h"

// "      hh:mm:ss" (six leading blanks) of whole seconds.
std::string FormatMissionTime(long seconds);

class CEndMissionDialog : public CMenuScreen {
public:
    static constexpr int kTemplate = 212;
    static constexpr int kStart = 1104;
    static constexpr int kCancel = 1101;
    static constexpr int kSave = 1166;
    static constexpr int kRecordTime = 1168;
    static constexpr int kMissionTime = 1167;
    static constexpr std::uintptr_t kTimer = 22;

    CEndMissionDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                      const MenuSounds& sounds, bool human, bool victory, bool saveAllowed, bool startAllowed,
                      long recordSeconds, long missionSeconds);
    // The window goes before the controls it shows.
    ~CEndMissionDialog() override { DestroyWindow(); }

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    // Neither key has a meaning here.
    void OnOK() override {}
    void OnCancel() override {}

    const std::string& RecordText() const { return recordText_; }
    const std::string& MissionText() const { return missionText_; }
    const char* FrameName() const { return human_ ? "ENDMISSIONHUMAN_FRAME" : "ENDMISSIONDEMON_FRAME"; }
    bool Started() const { return MusicStarted(); }

    CMenuButton start;
    CMenuButton cancel;
    CMenuButton save;
    CMenuEditBox recordTime;
    CMenuEditBox missionTime;

private:
    // Sets the music to the player's music volume.
    void OnMusicStart() override;

    bool human_;
    bool victory_;
    bool saveAllowed_;
    bool startAllowed_;
    std::string recordText_;
    std::string missionText_;
};

// Runs the screen with a host of its own over `scriptPath`: 2 after "BUTTON_START" (game kind 2), 8
// after "BUTTON_CANCEL" (game kind 8).
int RunEndMissionDialog(CSavegameCatalogue* setup, const char* scriptPath, bool human, bool victory, bool saveAllowed,
                        bool startAllowed, long recordSeconds, long missionSeconds, int cursorId,
                        plat::ui::Window* parent, CAudioDevice* audio);
