#pragma once
// COptionsDialog: edits the nine player options of the game-setup record: three sensitivities, three
// volumes (linear gains, heard in decibels) and three switches. Sliders show percentages; the music
// follows its slider while it moves, two buttons play test sounds at the volume being set, and
// nothing is stored until "BUTTON_APPLY".
//
// A percentage is the option x 100 rounded to the nearest whole number: the settings store keeps
// values in 1/256 steps, so truncating would lose a percent on every store and read.

#include <memory>

#include "frontend/MenuScreen.h"
#include "frontend/MenuSlider.h"

class COptionsDialog : public CMenuScreen {
public:
    static constexpr int kTemplate = 206;
    static constexpr int kApply = 1136;
    static constexpr int kCancel = 1132;
    static constexpr int kCredits = 1134;
    static constexpr int kSpeechTest = 1140;
    static constexpr int kEffectsTest = 1138;
    static constexpr int kInvertMouse = 1142;
    static constexpr int kInvertWheel = 1144;
    static constexpr int kHighlight = 1146;
    static constexpr int kSpeechVolume = 1156;
    static constexpr int kEffectVolume = 1158;
    static constexpr int kMusicVolume = 1165;
    static constexpr int kMouseSensitivity = 1161;
    static constexpr int kWheelSensitivity = 1162;
    static constexpr int kMovementSpeed = 1164;

    COptionsDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                   const MenuSounds& sounds);
    ~COptionsDialog() override;

    // The slider position of an option and back.
    static int PercentOf(float option);
    static float OptionOf(int percent) { return static_cast<float>(percent) * 0.01f; }

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    // Enter has no meaning here; Esc cancels as "BUTTON_CANCEL" does.
    void OnOK() override {}
    void OnCancel() override { Cancel(); }

    CSound* SpeechTest() const { return speechTest_.get(); }
    CSound* EffectTest() const { return effectTest_.get(); }

    CMenuButton apply, cancel, credits, speechTest, effectsTest;
    CMenuToggleButton invertMouse, invertWheel, highlight;
    CMenuSlider speechVolume, effectVolume, musicVolume, mouseSensitivity, wheelSensitivity, movementSpeed;

private:
    bool CreateSlider(const char* control, CMenuSlider& slider, int id);
    void PlayTest(CSound* sound, const CMenuSlider& slider);
    void Apply();
    void Cancel();
    static void OnMusicSlider(CMenuSlider& slider, plat::ui::Window* parent);

    std::unique_ptr<CSound> speechTest_;
    std::unique_ptr<CSound> effectTest_;
};
