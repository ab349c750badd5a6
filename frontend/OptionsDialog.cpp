/*
 * Runs a modal settings screen. It copies the game-setup record's player options into six sliders
 * running 0 to 100 and three toggles, lets the player hear test sounds, and writes everything back
 * only on Apply. OnInitDialog loads the two test sounds named by the script host, builds the
 * controls from the options frame, then fills them from the record. While the dialog is open, the
 * music slider's callback and the two test buttons read slider values directly. Apply stores all
 * nine values and re-sets the music and click volumes from them. Cancel re-sets those two volumes
 * from the unchanged record, undoing any live music change.
 */
#include "frontend/OptionsDialog.h"

#include <cmath>

#include "audio/AudioDevice.h"
#include "audio/AudioVolume.h"
#include "audio/Sound.h"
#include "audio/SoundStream.h"
#include "frontend/MenuRunners.h"
#include "world/hooks/GameSetup.h"

using namespace plat::ui;

namespace {
constexpr const char* kOptionsFrame = "OPTIONS_FRAME";
// The test sounds' source arguments (priority, flags), as for the menu's click.
constexpr float kSoundPriority = 0.5f;
constexpr std::uint32_t kSoundFlags = 2;
} // namespace

COptionsDialog::COptionsDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent,
                               const MenuSounds& sounds)
    : CMenuScreen(Template(kTemplate), parent, host, setup, cursorId, sounds)
{}

COptionsDialog::~COptionsDialog() { DestroyWindow(); }

// std::lround rounds to the nearest percent, with halves going away from zero. For example, a
// stored 178/256 = 0.6953125 gives 69.53125 and shows as 70, where truncation would show 69.
int COptionsDialog::PercentOf(float option) { return static_cast<int>(std::lround(option * 100.0f)); }

// The control is added before the script host is asked for the slider's position and its five
// bitmap names. If that query fails, the method returns false and the control stays added but is
// never given bitmaps or a place. All five bitmaps load through the one CDib work image.
bool COptionsDialog::CreateSlider(const char* control, CMenuSlider& slider, int id)
{
    AddControl(slider, id);
    CStr frameName(kOptionsFrame);
    CStr controlName(control);
    float x = 0, y = 0;
    CStr track, thumb, thumbDragging, mask, maskDragging;
    if (!MenuQuery(host_, "getSliderData", nullptr, &frameName, &controlName, &x, &y, &track, &thumb, &thumbDragging,
                   &mask, &maskDragging))
        return false;
    const CStr directory = host_->GetScriptDirectory();
    CDib image;
    // The track bitmap is kept in a variable because both Init and PlaceSlider take it.
    CMenuBitmap trackBitmap = LoadMenuBitmap(image, directory, track);
    slider.Init(trackBitmap, LoadMenuBitmap(image, directory, thumb), LoadMenuBitmap(image, directory, thumbDragging),
                LoadMenuBitmap(image, directory, mask), LoadMenuBitmap(image, directory, maskDragging), true);
    // The slider's position is worked out from the screen's origin (x0_, y0_) and the offsets the
    // script host gives.
    PlaceSlider(slider, trackBitmap, MenuPosition(x0_, x), MenuPosition(y0_, y));
    return true;
}

bool COptionsDialog::OnInitDialog()
{
    soundsEnabled_ = 1;
    CMenuScreen::OnInitDialog();
    // Without an audio device, neither test sound is made, so both pointers stay empty and
    // PlayTest returns at once.
    if (sounds_.audio != nullptr) {
        const CStr directory = host_->GetScriptDirectory();
        CStr name;
        // If the query fails or returns an empty name, there is no speech test sound. When a
        // source is made, the unique_ptr owns it.
        if (MenuQuery(host_, "getSpeachSoundTest", &name) && !name.IsEmpty())
            speechTest_.reset(
                sounds_.audio->CreateSoundSource(MenuFilePath(directory, name).c_str(), kSoundPriority, kSoundFlags));
        // The name is cleared so that, if the effect query leaves it untouched, the speech file's
        // name cannot pass the IsEmpty check.
        name = "";
        if (MenuQuery(host_, "getEffectSoundTest", &name) && !name.IsEmpty())
            effectTest_.reset(
                sounds_.audio->CreateSoundSource(MenuFilePath(directory, name).c_str(), kSoundPriority, kSoundFlags));
    }
    LoadFrameBitmap(kOptionsFrame, 0);
    InitScreen();
    BuildButton(kOptionsFrame, "BUTTON_CANCEL", cancel, kCancel);
    BuildButton(kOptionsFrame, "BUTTON_APPLY", apply, kApply);
    BuildButton(kOptionsFrame, "BUTTON_CREDITS", credits, kCredits);
    BuildButton(kOptionsFrame, "BUTTON_SPEECHVOL", speechTest, kSpeechTest);
    BuildButton(kOptionsFrame, "BUTTON_EFFECTSVOL", effectsTest, kEffectsTest);
    BuildButton(kOptionsFrame, "RADIO_INVERTMOUSE", invertMouse, kInvertMouse);
    BuildButton(kOptionsFrame, "RADIO_INVERTROLLER", invertWheel, kInvertWheel);
    BuildButton(kOptionsFrame, "RADIO_HIGHLIGHTSTART", highlight, kHighlight);
    CreateSlider("SLIDER_SPEECHVOL", speechVolume, kSpeechVolume);
    CreateSlider("SLIDER_MOUSEINTENSITY", mouseSensitivity, kMouseSensitivity);
    CreateSlider("SLIDER_ROLLERSENSITIVITY", wheelSensitivity, kWheelSensitivity);
    CreateSlider("SLIDER_MOVEMENTSPEED", movementSpeed, kMovementSpeed);
    CreateSlider("SLIDER_EFFECTVOL", effectVolume, kEffectVolume);
    CreateSlider("SLIDER_MUSICVOL", musicVolume, kMusicVolume);
    // Every slider gets the same 0 to 100 range, so each position is a percentage.
    for (CMenuSlider* slider :
         {&speechVolume, &mouseSensitivity, &wheelSensitivity, &movementSpeed, &effectVolume, &musicVolume})
        slider->SetRange(0, 100);

    // Without a record, the controls show a value-initialised options record.
    const player_options_t options = setup_ != nullptr ? setup_->options : player_options_t{};
    speechVolume.SetValue(PercentOf(options.speech_volume));
    mouseSensitivity.SetValue(PercentOf(options.mouse_sensitivity));
    wheelSensitivity.SetValue(PercentOf(options.wheel_sensitivity));
    movementSpeed.SetValue(PercentOf(options.movement_speed));
    effectVolume.SetValue(PercentOf(options.sfx_volume));
    musicVolume.SetValue(PercentOf(options.music_volume));
    invertMouse.SetCheck(options.invert_mouse);
    invertWheel.SetCheck(options.invert_wheel);
    highlight.SetCheck(options.highlight);
    // Only the music slider has a live callback. The other sliders take effect only on Apply.
    musicVolume.SetCallback(&COptionsDialog::OnMusicSlider);
    PlaceFullScreen();
    return true;
}

// This is a static callback, so it recovers the dialog from the parent window. It does nothing if
// the parent is not an options dialog or if there is no audio device or music stream. As an
// example, a slider at 50 gives a gain of 0.5, which is converted to the decibel value the stream
// takes.
void COptionsDialog::OnMusicSlider(CMenuSlider& slider, Window* parent)
{
    auto* dialog = dynamic_cast<COptionsDialog*>(parent);
    if (dialog == nullptr || dialog->sounds_.audio == nullptr || dialog->sounds_.music == nullptr)
        return;
    dialog->sounds_.music->SetVolume(AudioDbFromLinear(OptionOf(slider.GetValue())));
}

// The volume comes from the slider, not the record, so the player hears the setting before it is
// applied. Rewinding to 0 makes each click restart the sound from its beginning.
void COptionsDialog::PlayTest(CSound* sound, const CMenuSlider& slider)
{
    if (sounds_.audio == nullptr || sound == nullptr)
        return;
    sound->SetVolume(AudioDbFromLinear(OptionOf(slider.GetValue())));
    sound->SetPlayPosition(0.0f);
    sound->Play();
}

// Without a record, nothing is stored, but the dialog still ends with 1.
void COptionsDialog::Apply()
{
    if (setup_ != nullptr) {
        player_options_t& o = setup_->options;
        o.speech_volume = OptionOf(speechVolume.GetValue());
        o.mouse_sensitivity = OptionOf(mouseSensitivity.GetValue());
        o.wheel_sensitivity = OptionOf(wheelSensitivity.GetValue());
        o.movement_speed = OptionOf(movementSpeed.GetValue());
        o.sfx_volume = OptionOf(effectVolume.GetValue());
        o.music_volume = OptionOf(musicVolume.GetValue());
        // However GetCheck reports a checked toggle, it is stored as exactly 0 or 1.
        o.invert_mouse = static_cast<std::uint8_t>(invertMouse.GetCheck() != 0);
        o.invert_wheel = static_cast<std::uint8_t>(invertWheel.GetCheck() != 0);
        o.highlight = static_cast<std::uint8_t>(highlight.GetCheck() != 0);
        // The music and the click take their new volumes at once. The speech volume is only
        // stored.
        if (sounds_.music != nullptr)
            sounds_.music->SetVolume(AudioDbFromLinear(o.music_volume));
        if (sounds_.click != nullptr)
            sounds_.click->SetVolume(AudioDbFromLinear(o.sfx_volume));
    }
    EndDialog(1);
}

// The music slider may have changed the music's volume while it moved, so both volumes are set
// back from the stored record before the dialog ends with 0.
void COptionsDialog::Cancel()
{
    if (setup_ != nullptr) {
        if (sounds_.music != nullptr)
            sounds_.music->SetVolume(AudioDbFromLinear(setup_->options.music_volume));
        if (sounds_.click != nullptr)
            sounds_.click->SetVolume(AudioDbFromLinear(setup_->options.sfx_volume));
    }
    EndDialog(0);
}

bool COptionsDialog::OnCommand(int id, int code, Window*)
{
    // Anything but a button click is left to the default handling by returning false.
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    // The toggles are flipped here on each click.
    case kInvertMouse: invertMouse.SetCheck(!invertMouse.GetCheck()); return true;
    case kInvertWheel: invertWheel.SetCheck(!invertWheel.GetCheck()); return true;
    case kHighlight: highlight.SetCheck(!highlight.GetCheck()); return true;
    case kEffectsTest: PlayTest(effectTest_.get(), effectVolume); return true;
    case kSpeechTest: PlayTest(speechTest_.get(), speechVolume); return true;
    case kApply: Apply(); return true;
    case kCancel: Cancel(); return true;
    case kCredits:
        // The credits run as a sub-screen with this dialog as parent. They share its record,
        // script host, cursor and sounds.
        RunSubScreen([&] {
            return RunCreditsDialog(setup_, host_, cursorId_, this, sounds_.audio, sounds_.music, sounds_.click);
        });
        return true;
    default: return false;
    }
}

// The result is DoModal's result, so a caller sees 1 after Apply and 0 after Cancel or Esc.
int RunOptionsDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent, CAudioDevice* audio,
                     CSoundStream* music, CSound* click)
{
    COptionsDialog dialog(setup, host, cursorId, parent, {audio, music, click});
    return dialog.DoModal();
}
