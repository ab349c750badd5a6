// The options screen: percentages shown and stored, Apply and Cancel, the music heard while its
// slider moves, the test sounds, the credits, and options that survive the settings store.

#include "app/PlayerSettings.h"
#include "frontend/MenuRunners.h"
#include "frontend/OptionsDialog.h"
#include "app/SavegameCatalogueAccess.h"
#include "audio/AudioVolume.h"
#include "base/registry/RegistryKey.h"
#include "frontend/SideSelectDialog.h"
#include "tests/frontend/MenuScreenTestSupport.h"

namespace {

using namespace plat::ui;
using menutest::kMenuScript;

// Frame name passed to every Click in this file, so clicks reach the options screen's controls.
constexpr const char* kFrame = "OPTIONS_FRAME";

// Fixture that loads the test menu script and creates a music stream and a click sound on the
// recording audio device; the screen under test is handed these two sounds by Run.
class OptionsTest : public menutest::MenuTest {
public:
    OptionsTest()
    {
        LoadMenuScript(host, kMenuScript);
        music.reset(audio.CreateOggStream("music.ogg", 8, 128, 0x102));
        click.reset(audio.CreateSoundSource("click.wav", 0.5f, 2));
        // Clearing the log drops the creation calls above, so each test's log holds only what the
        // options screen itself did.
        audio.log.clear();
    }
    ~OptionsTest() override { ForgetScriptPath(&host); }
    COptionsDialog* Screen() const
    {
        // Answers null when no dialog is open or when the top dialog is not the options screen,
        // for example while the credits are stacked above it.
        return desktop.ModalStack().empty() ? nullptr : dynamic_cast<COptionsDialog*>(desktop.ModalStack().back());
    }
    // With withAudio false, the device, the music and the click are all passed as null; this is
    // the no-device case.
    int Run(bool withAudio = true)
    {
        return RunOptionsDialog(&setup, &host, 902, nullptr, withAudio ? &audio : nullptr,
                                withAudio ? music.get() : nullptr, withAudio ? click.get() : nullptr);
    }
    // The last volume a sound was given, as the log shows it.
    std::string LastVolume(const std::string& label) const
    {
        // The "label." prefix is cut off, so "music.ogg.SetVolume(-20)" gives "SetVolume(-20)". An
        // empty string means the sound never had its volume set.
        const auto lines = audio.log.lines_with(label + ".SetVolume(");
        return lines.empty() ? "" : lines.back().substr(label.size() + 1);
    }

    CScriptHost host;
    std::unique_ptr<CSoundStream> music;
    std::unique_ptr<CSound> click;
};

TEST_F(OptionsTest, SlidersShowPercentagesAndApplyStoresHundredths)
{
    setup.options.music_volume = 0.5f;
    setup.options.sfx_volume = 0.2890625f; // 0.29 after the settings store
    setup.options.speech_volume = 0.0f;
    setup.options.mouse_sensitivity = 1.0f;
    setup.options.wheel_sensitivity = 0.125f;
    setup.options.movement_speed = 0.994f;
    setup.options.invert_mouse = 1;
    setup.options.invert_wheel = 0;
    setup.options.highlight = 1;
    At(50, [this] {
        COptionsDialog* s = Screen();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->musicVolume.GetValue(), 50);
        EXPECT_EQ(s->effectVolume.GetValue(), 29);
        EXPECT_EQ(s->speechVolume.GetValue(), 0);
        EXPECT_EQ(s->mouseSensitivity.GetValue(), 100);
        EXPECT_EQ(s->wheelSensitivity.GetValue(), 13);
        EXPECT_EQ(s->movementSpeed.GetValue(), 99);
        EXPECT_EQ(s->invertMouse.GetCheck(), 1);
        EXPECT_EQ(s->invertWheel.GetCheck(), 0);
        EXPECT_EQ(s->highlight.GetCheck(), 1);
        // Each slider sits where the script put it, thumb at its value (100 pixels of travel).
        EXPECT_EQ(s->musicVolume.GetWindowRect().left, Origin().x + 20);
        // With 100 pixels of travel, a value of 50 puts the thumb 50 pixels in.
        EXPECT_EQ(s->musicVolume.GetThumbOffset(), 50);
        // Moved after opening, so the stored 0.37 can only come from Apply reading the slider.
        s->musicVolume.SetValue(37);
    });
    // Each click toggles its box: invert mouse goes from 1 to 0 and invert wheel from 0 to 1, as
    // the checks below expect.
    Click(100, kFrame, "RADIO_INVERTMOUSE");
    Click(150, kFrame, "RADIO_INVERTROLLER");
    Click(200, kFrame, "BUTTON_APPLY");
    // Apply ends the screen with 1.
    EXPECT_EQ(Run(), 1);
    EXPECT_FLOAT_EQ(setup.options.music_volume, 0.37f);
    EXPECT_FLOAT_EQ(setup.options.sfx_volume, 0.29f);
    EXPECT_FLOAT_EQ(setup.options.wheel_sensitivity, 0.13f);
    EXPECT_FLOAT_EQ(setup.options.movement_speed, 0.99f);
    EXPECT_EQ(setup.options.invert_mouse, 0);
    EXPECT_EQ(setup.options.invert_wheel, 1);
    EXPECT_EQ(setup.options.highlight, 1);
    // The music and the click take the applied volumes.
    EXPECT_EQ(LastVolume("music.ogg"), "SetVolume(" + brktest::audio_log_c::number(AudioDbFromLinear(0.37f)) + ")");
    EXPECT_EQ(LastVolume("click.wav"), "SetVolume(" + brktest::audio_log_c::number(AudioDbFromLinear(0.29f)) + ")");
}

// Cancel and Esc run through the same steps. While the slider is at 10%, the music plays at
// 20·log10(0.1) = -20 dB. On leaving, it goes back to the stored 0.5, which is 20·log10(0.5) ≈
// -6.0206 dB. Nothing is written to the options.
TEST_F(OptionsTest, CancelRestoresTheMusicAndStoresNothing)
{
    setup.options.music_volume = 0.5f;
    setup.options.invert_mouse = 0;
    struct Case {
        const char* name;
        std::function<void(OptionsTest&)> leave;
    };
    const Case cases[] = {
        {"Cancel", [](OptionsTest& t) { t.Click(300, kFrame, "BUTTON_CANCEL"); }},
        {"Esc", [](OptionsTest& t) { t.Key(300, VK_ESCAPE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass, so LastVolume only sees this pass's calls.
        audio.log.clear();
        Rebase();
        // Dragging the music slider is heard at once.
        At(100, [this] { Screen()->musicVolume.SetValue(10); });
        At(150, [this] { EXPECT_EQ(LastVolume("music.ogg"), "SetVolume(-20)"); });
        Click(200, kFrame, "RADIO_INVERTMOUSE");
        Key(250, VK_RETURN); // Enter does nothing here
        c.leave(*this);
        // Leaving without Apply ends the screen with 0.
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(LastVolume("music.ogg"), "SetVolume(-6.0206)");
        EXPECT_FLOAT_EQ(setup.options.music_volume, 0.5f);
        EXPECT_EQ(setup.options.invert_mouse, 0);
    }
}

// Each test button sets its sound to its slider's volume, rewinds it to 0 and plays it. The effect
// slider at 25 gives 20·log10(0.25) ≈ -12.0412 dB, and the speech slider at 100 gives 0 dB.
TEST_F(OptionsTest, TestSoundsPlayAtTheirSlidersVolume)
{
    At(50, [this] {
        Screen()->effectVolume.SetValue(25);
        Screen()->speechVolume.SetValue(100);
    });
    Click(100, kFrame, "BUTTON_EFFECTSVOL");
    Click(150, kFrame, "BUTTON_SPEECHVOL");
    Click(200, kFrame, "BUTTON_CANCEL");
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> effect = audio.log.lines_with("\\menu\\effect.wav.");
    EXPECT_EQ(effect, (std::vector<std::string>{"\\menu\\effect.wav.SetVolume(-12.0412)",
                                                "\\menu\\effect.wav.SetPlayPosition(0)", "\\menu\\effect.wav.Play()"}));
    const std::vector<std::string> speech = audio.log.lines_with("\\menu\\speech.wav.");
    EXPECT_EQ(speech, (std::vector<std::string>{"\\menu\\speech.wav.SetVolume(0)",
                                                "\\menu\\speech.wav.SetPlayPosition(0)", "\\menu\\speech.wav.Play()"}));
    // Each test sound is created exactly once, with the arguments shown.
    EXPECT_EQ(audio.log.count("CreateSoundSource(\"\\menu\\speech.wav\", 0.5, 0x2)"), 1);
    EXPECT_EQ(audio.log.count("CreateSoundSource(\"\\menu\\effect.wav\", 0.5, 0x2)"), 1);
}

// With no device, no stream and no click, the log stays empty, yet Apply still stores the slider's
// 0.8.
TEST_F(OptionsTest, WithoutAnAudioDeviceTheTestsAndTheSliderAreSilent)
{
    At(50, [this] { Screen()->musicVolume.SetValue(80); });
    Click(100, kFrame, "BUTTON_EFFECTSVOL");
    Click(150, kFrame, "BUTTON_SPEECHVOL");
    Click(200, kFrame, "BUTTON_APPLY");
    EXPECT_EQ(Run(false), 1);
    EXPECT_TRUE(audio.log.lines().empty());
    EXPECT_FLOAT_EQ(setup.options.music_volume, 0.8f);
}

// While the credits run above the options screen, its sounds are off; BACK returns to the screen
// with them on again.
TEST_F(OptionsTest, CreditsRunWithSoundsOffAndComeBack)
{
    At(50, [this] { EXPECT_TRUE(Screen()->SoundsEnabled()); });
    Click(100, kFrame, "BUTTON_CREDITS");
    At(150, [this] {
        // The credits dialog is the top of the modal stack, and the options screen sits at its
        // bottom.
        auto* credits = dynamic_cast<CCreditsDialog*>(desktop.ModalStack().back());
        ASSERT_NE(credits, nullptr);
        auto* options = dynamic_cast<COptionsDialog*>(desktop.ModalStack().front());
        EXPECT_FALSE(options->SoundsEnabled());
    });
    Click(200, "CREDITS_FRAME", "BUTTON_BACK");
    At(250, [this] { EXPECT_TRUE(Screen()->SoundsEnabled()); });
    Click(300, kFrame, "BUTTON_CANCEL");
    EXPECT_EQ(Run(), 0);
}

// Five restarts: each one loads a fresh record from the store, opens the screen, applies and
// saves. The values must stay within one store step of where they began.
TEST_F(OptionsTest, FiveCyclesThroughTheSettingsStoreKeepEveryValue)
{
    CSavegameCatalogueAccess access(setup);
    PlayerOptions start;
    start.mouseSensitivity = 0.29f;
    start.wheelSensitivity = 0.57f;
    start.movementSpeed = 0.83f;
    start.invertMouse = true;
    start.invertWheel = false;
    start.highlight = true;
    start.speechVolume = 0.11f;
    start.sfxVolume = 0.67f;
    start.musicVolume = 0.99f;
    access.SetOptions(start);
    // The starting values go into the store before the first cycle.
    ASSERT_TRUE(SaveOptions(&access));
    for (int cycle = 0; cycle < 5; ++cycle) {
        SCOPED_TRACE(cycle);
        // A restart: a fresh record read from the store.
        CSavegameCatalogue fresh;
        CSavegameCatalogueAccess freshAccess(fresh);
        LoadOptions(&freshAccess);
        // The freshly loaded options become what the screen opens with.
        setup.options = fresh.options;
        Rebase();
        Click(100, kFrame, "BUTTON_APPLY");
        EXPECT_EQ(Run(), 1);
        // The save goes through access, which wraps setup, the record that Apply just wrote.
        ASSERT_TRUE(SaveOptions(&access));
    }
    CSavegameCatalogue last;
    CSavegameCatalogueAccess lastAccess(last);
    LoadOptions(&lastAccess);
    const PlayerOptions end = lastAccess.GetOptions();
    // For example, 0.29 × 256 = 74.24 is kept as 74, and 74/256 = 0.2890625, which is off by less
    // than 1/256.
    const float tolerance = 1.0f / 256.0f; // the store keeps the integer part of x 256
    EXPECT_NEAR(end.mouseSensitivity, start.mouseSensitivity, tolerance);
    EXPECT_NEAR(end.wheelSensitivity, start.wheelSensitivity, tolerance);
    EXPECT_NEAR(end.movementSpeed, start.movementSpeed, tolerance);
    EXPECT_NEAR(end.speechVolume, start.speechVolume, tolerance);
    EXPECT_NEAR(end.sfxVolume, start.sfxVolume, tolerance);
    EXPECT_NEAR(end.musicVolume, start.musicVolume, tolerance);
    EXPECT_EQ(end.invertMouse, start.invertMouse);
    EXPECT_EQ(end.invertWheel, start.invertWheel);
    EXPECT_EQ(end.highlight, start.highlight);
    // And the screen still shows the same percentages.
    EXPECT_EQ(COptionsDialog::PercentOf(end.mouseSensitivity), 29);
    EXPECT_EQ(COptionsDialog::PercentOf(end.sfxVolume), 67);
}

// For every position from 0 to 100, the stored DWORDs after one save must equal those after a load
// and a second save, and the loaded value must show the same percentage.
TEST_F(OptionsTest, EverySliderPositionSurvivesASaveALoadAndASave)
{
    CSavegameCatalogueAccess access(setup);
    const char* const names[] = {"MouseSensitivity", "WheelSensitivity", "MovementSpeed",
                                 "SpeechVolume",     "SfxVolume",        "MusicVolume"};
    for (int position = 0; position <= 100; ++position) {
        SCOPED_TRACE(position);
        // Each slider at its own position, so that every slider meets every position.
        int at[6];
        for (int i = 0; i < 6; ++i)
            at[i] = (position + 17 * i) % 101;
        PlayerOptions options;
        options.mouseSensitivity = COptionsDialog::OptionOf(at[0]);
        options.wheelSensitivity = COptionsDialog::OptionOf(at[1]);
        options.movementSpeed = COptionsDialog::OptionOf(at[2]);
        options.speechVolume = COptionsDialog::OptionOf(at[3]);
        options.sfxVolume = COptionsDialog::OptionOf(at[4]);
        options.musicVolume = COptionsDialog::OptionOf(at[5]);
        access.SetOptions(options);
        ASSERT_TRUE(SaveOptions(&access));
        std::uint32_t first[6] = {};
        {
            CRegistryReader reader(HKEY_CURRENT_USER, kSettingsKey);
            for (int i = 0; i < 6; ++i)
                ASSERT_TRUE(reader.ReadDword(names[i], &first[i]));
        }
        CSavegameCatalogue fresh;
        CSavegameCatalogueAccess freshAccess(fresh);
        LoadOptions(&freshAccess);
        const PlayerOptions loaded = freshAccess.GetOptions();
        const float values[6] = {loaded.mouseSensitivity, loaded.wheelSensitivity, loaded.movementSpeed,
                                 loaded.speechVolume,     loaded.sfxVolume,        loaded.musicVolume};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(COptionsDialog::PercentOf(values[i]), at[i]) << names[i];
        ASSERT_TRUE(SaveOptions(&freshAccess));
        CRegistryReader reader(HKEY_CURRENT_USER, kSettingsKey);
        for (int i = 0; i < 6; ++i) {
            std::uint32_t again = 0;
            ASSERT_TRUE(reader.ReadDword(names[i], &again));
            // A second save of the loaded values writes the same DWORDs, so nothing drifts.
            EXPECT_EQ(again, first[i]) << names[i];
        }
    }
}

} // namespace
