// The main menu: its buttons, the codes it answers and the setup record they leave, the screens it
// opens, its music and clicks, the network object, and the framework every screen shares (frame
// origin, truncation, failing queries, broken scripts).

#include <functional>

#include "frontend/GameLoadSaveDialogs.h"
#include "frontend/MainMenu.h"
#include "frontend/OptionsDialog.h"
#include "frontend/PromptDialog.h"
#include "frontend/SideSelectDialog.h"
#include "tests/frontend/MenuScreenTestSupport.h"

namespace {

using namespace plat::ui;
using menutest::kMenuScript;

// Frame name under which Click and At look up the main menu's buttons; sub-screens are addressed
// by their own frame names.
constexpr const char* kMain = "MAIN_MENU_FRAME";

// Fixture for the main menu tests: events are scheduled by time with Click, ClickAt, Key and At,
// then Run starts the menu, which meets them as its clock reaches each time.
class MainMenuTest : public menutest::MenuTest {
public:
    // Returns the menu's answer code and leaves its choices in the fixture's setup record; with
    // withAudio false no audio device is handed over, so nothing is created or played.
    int Run(CMenuNetwork* network = nullptr, bool withAudio = true)
    {
        // The network object is passed through untouched, so a test can supply a FakeNetwork or
        // none.
        return RunMainMenu(&setup, network, kMenuScript, 902, nullptr, withAudio ? &audio : nullptr);
    }
    // The dialog running innermost now.
    Dialog* Top() const { return desktop.ModalStack().empty() ? nullptr : desktop.ModalStack().back(); }
    // Reads the bottom of the modal stack, not its back, so it still finds the main menu while a
    // sub-screen is in front; null if nothing runs or the bottom dialog is of another type.
    CMainMenuDialog* Menu() const
    {
        return desktop.ModalStack().empty() ? nullptr : dynamic_cast<CMainMenuDialog*>(desktop.ModalStack()[0]);
    }
    // Leaves through the exit prompt at a time.
    void ExitAt(std::uint64_t time)
    {
        // The OK press comes 50 ms after EXIT, so the exit prompt must already be open by then.
        Click(time, kMain, "BUTTON_EXIT");
        ClickAt(time + 50, PromptOk());
    }
    // The prompt is centred: its corner is half the screen less half the prompt, e.g. on 1024 x
    // 768 it is (512 - kPromptWidth / 2, 384 - kPromptHeight / 2), with integer division.
    Point PromptOk() const
    {
        const Point topLeft{desktop.GetScreenWidth() / 2 - menutest::kPromptWidth / 2,
                            desktop.GetScreenHeight() / 2 - menutest::kPromptHeight / 2};
        return ButtonPoint("PROMPT_FRAME", "BUTTON_OK", topLeft);
    }
    // Same centred corner as PromptOk, but the point of the prompt's CANCEL button.
    Point PromptCancel() const
    {
        const Point topLeft{desktop.GetScreenWidth() / 2 - menutest::kPromptWidth / 2,
                            desktop.GetScreenHeight() / 2 - menutest::kPromptHeight / 2};
        return ButtonPoint("PROMPT_FRAME", "BUTTON_CANCEL", topLeft);
    }
    // Schedules a check that the innermost dialog is a T (dynamic_cast, so a subclass passes too),
    // naming what in the failure.
    template <class T> void ExpectTop(std::uint64_t time, const char* what)
    {
        // `what` is captured by pointer, so it must outlive the run; string literals do.
        At(time, [this, what] { EXPECT_NE(dynamic_cast<T*>(Top()), nullptr) << what << " is not in front"; });
    }
};

// Network fake: reports inSession and counts CloseSession calls; a close clears inSession, so a
// later query sees no session.
class FakeNetwork final : public CMenuNetwork {
public:
    bool IsInSession() override { return inSession; }
    void CloseSession() override
    {
        ++closes;
        inSession = false;
    }
    bool inSession = false;
    int closes = 0;
};

// Each case plays a path through the menu and checks the returned code plus the three setup
// fields; a field the path does not write keeps its preset (kind 0, side 9, level 5).
TEST_F(MainMenuTest, EachButtonAnswersItsCodeAndFillsTheRecord)
{
    // code is the expected return of Run; kind, side and level are the expected record values
    // afterwards.
    struct Case {
        const char* name;
        std::function<void(MainMenuTest&)> script;
        int code;
        std::uint32_t kind, side, level;
    };
    // One savegame on the list, so the load screen's first line selects it; the load case's
    // expected side 1 and level 4 match the two numbers given here.
    setup.AddSavegame("alpha", 4, 1, "alpha.sav");
    setup.campaign_played = true; // SAVE GAME live
    const Case cases[] = {
        {"new game, first side",
         [](MainMenuTest& t) {
             t.Click(100, kMain, "BUTTON_NEW_GAME");
             // The side choice must be in front before its button is pressed.
             t.ExpectTop<CSideSelectDialog>(150, "side choice");
             // First side: code 1 and kind 1, with side and level both written as 0, overwriting
             // the presets.
             t.Click(200, "STARTGAME_FRAME", "BUTTON_EARTH");
         },
         1, 1, 0, 0},
        {"new game, second side",
         [](MainMenuTest& t) {
             t.Click(100, kMain, "BUTTON_NEW_GAME");
             // Second side differs from the first only in side, 1 instead of 0.
             t.Click(200, "STARTGAME_FRAME", "BUTTON_DEAMONS");
         },
         1, 1, 1, 0},
        {"new game, back, then the tutorial",
         [](MainMenuTest& t) {
             t.Click(100, kMain, "BUTTON_NEW_GAME");
             // BACK returns to the main menu without ending it; the later tutorial press alone
             // decides the result.
             t.Click(200, "STARTGAME_FRAME", "BUTTON_BACK");
             t.ExpectTop<CMainMenuDialog>(250, "main menu");
             // The tutorial answers 7 and writes kind 7 but leaves side and level at their presets
             // 9 and 5.
             t.Click(300, kMain, "BUTTON_TUTORIAL");
         },
         7, 7, 9, 5},
        {"tutorial", [](MainMenuTest& t) { t.Click(100, kMain, "BUTTON_TUTORIAL"); }, 7, 7, 9, 5},
        {"load a savegame",
         [](MainMenuTest& t) {
             t.Click(100, kMain, "BUTTON_LOADGAME");
             t.ExpectTop<CGameLoadDialog>(150, "load screen");
             // Offsets from the frame origin that land on the list's first line; the line must be
             // selected before LOAD.
             t.ClickAt(200, {t.Origin().x + 310, t.Origin().y + 205}); // the list's first line
             t.Click(300, "GAMELOAD_FRAME", "BUTTON_LOAD");
         },
         3, 3, 1, 4},
        {"load cancelled, then exit",
         [](MainMenuTest& t) {
             t.Click(100, kMain, "BUTTON_LOADGAME");
             t.Click(200, "GAMELOAD_FRAME", "BUTTON_CANCEL");
             t.ExpectTop<CMainMenuDialog>(250, "main menu");
             // A cancelled load writes nothing, so the exit through the prompt returns 0 with all
             // presets intact.
             t.ExitAt(300);
         },
         0, 0, 9, 5},
        {"save and back, then exit",
         [](MainMenuTest& t) {
             t.Click(100, kMain, "BUTTON_SAVEGAME");
             t.ExpectTop<CGameSaveDialog>(150, "save screen");
             t.Click(200, "GAMESAVE_FRAME", "BUTTON_BACK");
             t.ExitAt(300);
         },
         0, 0, 9, 5},
        {"options applied, then exit",
         [](MainMenuTest& t) {
             t.Click(100, kMain, "BUTTON_OPTIONS");
             t.ExpectTop<COptionsDialog>(150, "options screen");
             t.Click(200, "OPTIONS_FRAME", "BUTTON_APPLY");
             t.ExpectTop<CMainMenuDialog>(250, "main menu");
             t.ExitAt(300);
         },
         0, 0, 9, 5},
        {"exit cancelled, Esc and OK",
         [](MainMenuTest& t) {
             t.Click(100, kMain, "BUTTON_EXIT");
             t.ExpectTop<CPromptDialog>(150, "prompt");
             t.ClickAt(200, t.PromptCancel());
             t.ExpectTop<CMainMenuDialog>(250, "main menu");
             // Esc on the main menu opens the same exit prompt as the EXIT button.
             t.Key(300, VK_ESCAPE);
             t.ExpectTop<CPromptDialog>(350, "prompt");
             t.ClickAt(400, t.PromptOk());
         },
         0, 0, 9, 5},
        {"Enter and resume do nothing",
         [](MainMenuTest& t) {
             // Enter has no action on the main menu and RESUME is disabled, so only the exit ends
             // this case.
             t.Key(100, VK_RETURN);
             t.Click(150, kMain, "BUTTON_RESUME");
             t.ExpectTop<CMainMenuDialog>(200, "main menu");
             t.ExitAt(300);
         },
         0, 0, 9, 5},
    };
    // The record is reset before every case so the presets show which fields a path wrote; each
    // case's times start again at 100 after Rebase().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup.kind = 0;
        setup.side = 9;
        setup.level = 5;
        Rebase();
        // The scripts take a MainMenuTest reference, so the fixture is passed as itself.
        MainMenuTest& self = *this;
        c.script(self);
        EXPECT_EQ(Run(), c.code);
        EXPECT_EQ(setup.kind, c.kind);
        EXPECT_EQ(setup.side, c.side);
        EXPECT_EQ(setup.level, c.level);
        // Every window the menu and its sub-screens opened must be destroyed by the time Run
        // returns.
        EXPECT_TRUE(desktop.TopLevelWindows().empty()) << "every menu window is gone";
        // The watchdog close must not have been needed.
        EXPECT_FALSE(desktop.IsCloseRequested());
    }
}

// RESUME is disabled on a fresh menu while NEW GAME is live; a press on RESUME opens nothing and
// writes nothing.
TEST_F(MainMenuTest, ResumeIsGreyedAndAPressOnItChangesNothing)
{
    At(100, [this] {
        EXPECT_FALSE(Menu()->resume.IsWindowEnabled());
        EXPECT_TRUE(Menu()->newGame.IsWindowEnabled());
    });
    Click(150, kMain, "BUTTON_RESUME");
    ExpectTop<CMainMenuDialog>(200, "main menu");
    ExitAt(300);
    // The presets are set after scheduling but before Run, which is when the menu reads and writes
    // the record.
    setup.kind = 0;
    setup.side = 9;
    setup.level = 5;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(setup.kind, 0u);
    EXPECT_EQ(setup.side, 9u);
    EXPECT_EQ(setup.level, 5u);
}

// Before a campaign level has been played in this run there is no game to save: SAVE GAME is drawn
// with its disabled picture and a press on it opens nothing; afterwards it opens the save screen.
TEST_F(MainMenuTest, SaveGameIsGreyedUntilACampaignLevelHasBeenPlayed)
{
    // Runs the menu twice, with campaign_played false and then true.
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "played" : "not played");
        setup.campaign_played = played;
        Rebase();
        // The button's screen point is taken before Run and captured by value, so the pixel check
        // reads the button itself.
        const Point button = At(kMain, "BUTTON_SAVEGAME");
        At(100, [this, played, button] {
            EXPECT_EQ(Menu()->saveGame.IsWindowEnabled(), played);
            // The pixel tells the enabled picture from the disabled one.
            EXPECT_EQ(Pixel({button.x, button.y}), played ? menutest::kButtonColour : menutest::kButtonDisabled);
        });
        Click(150, kMain, "BUTTON_SAVEGAME");
        if (played) {
            ExpectTop<CGameSaveDialog>(200, "save screen");
            Click(250, "GAMESAVE_FRAME", "BUTTON_BACK");
        } else {
            ExpectTop<CMainMenuDialog>(200, "main menu");
        }
        ExitAt(300);
        // Neither branch touches kind, so both runs return 0 through the exit prompt with kind 0.
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(setup.kind, 0u);
    }
}

// A notice the shell left is drawn on a band at the frame's foot by the next main menu, and only by it.
TEST_F(MainMenuTest, ANoticeIsShownByTheNextMenuOnly)
{
    // The notice is set once; the first Run shows and clears it, so the second menu has none.
    setup.notice = "Could not save the settings: Permission denied";
    // Three pixels in from the frame's left edge and three above the foot of its 480-pixel height,
    // inside the band.
    const Point band{Origin().x + 3, Origin().y + 480 - 3};
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first menu" : "second menu");
        Rebase();
        At(100, [this, first, band] {
            EXPECT_EQ(Menu()->Notice(), first ? "Could not save the settings: Permission denied" : "");
            // While the notice shows, the band covers the frame there; with no notice the plain
            // frame colour shows through.
            EXPECT_EQ(Pixel(band) == menutest::FrameColour(kMain), !first);
        });
        ExitAt(300);
        EXPECT_EQ(Run(), 0);
        // The notice is emptied by the run that showed it, and stays empty after the second.
        EXPECT_TRUE(setup.notice.empty());
    }
}

TEST_F(MainMenuTest, MultiplayerNeedsANetworkObjectAndLeavesAnOpenSession)
{
    // Without a network object the button is disabled and a press on it does nothing.
    At(100, [this] { EXPECT_FALSE(Menu()->multiplayer.IsWindowEnabled()); });
    // A press on the disabled button does nothing, so exiting still gives 0.
    Click(150, kMain, "BUTTON_MULTIPLAYER");
    ExitAt(200);
    EXPECT_EQ(Run(), 0);

    // A network object in a session is told to close it when the menu opens; the registered session
    // screen runs and its nonzero answer ends the menu with 1.
    static int sessionRuns = 0;
    // SetSessionScreen returns the hook it replaces; that hook is put back after the check.
    // sessionRuns is static so the lambda, which captures nothing, can count its runs.
    const SessionScreen previous = SetSessionScreen([](CSavegameCatalogue* setup, CScriptHost*, int, Window*,
                                                       CAudioDevice*, CSoundStream*, CSound*, CMenuNetwork* network) {
        ++sessionRuns;
        setup->kind = 4;
        // The hook answers nonzero only when it was given a network object, and writes kind 4
        // either way.
        return network != nullptr ? 1 : 0;
    });
    FakeNetwork network;
    // A session is open before the menu starts, so opening the menu must close it exactly once.
    network.inSession = true;
    At(400, [this] { EXPECT_TRUE(Menu()->multiplayer.IsWindowEnabled()); });
    Click(450, kMain, "BUTTON_MULTIPLAYER");
    // The session screen's nonzero answer ends the menu with 1, and the kind it wrote stays in the
    // record.
    EXPECT_EQ(Run(&network), 1);
    EXPECT_EQ(network.closes, 1);
    EXPECT_EQ(sessionRuns, 1);
    EXPECT_EQ(setup.kind, 4u);
    SetSessionScreen(previous);

    // Not in a session: nothing to close.
    FakeNetwork idle;
    ExitAt(1000);
    EXPECT_EQ(Run(&idle), 0);
    EXPECT_EQ(idle.closes, 0);
}

TEST_F(MainMenuTest, MusicStartsOnTheFirstTickAndIsRefilledUnderASubScreen)
{
    // Music at 0.5 and effects at 0.25; their decibel values are checked at the end of the test.
    setup.options.music_volume = 0.5f;
    setup.options.sfx_volume = 0.25f;
    At(50, [this] {
        // By 50 ms the music stream exists but does not play yet.
        ASSERT_EQ(audio.streams.size(), 1u);
        EXPECT_FALSE(audio.streams[0]->state.playing) << "not before the first tick";
    });
    At(150, [this] {
        EXPECT_TRUE(audio.streams[0]->state.playing);
        EXPECT_EQ(audio.streams[0]->state.updates, 0);
    });
    Click(200, kMain, "BUTTON_OPTIONS");
    int updatesAtOptions = 0;
    // Takes the stream's update count once the options screen is open.
    At(250, [&] { updatesAtOptions = audio.streams[0]->state.updates; });
    // Ten more updates between 250 and 1250 ms means one refill per 100 ms of the menu's timer
    // while the sub-screen is in front.
    At(1250, [&] {
        // Ten more ticks of the menu's timer while the options screen is in front.
        EXPECT_EQ(audio.streams[0]->state.updates - updatesAtOptions, 10);
        // The menu's sounds are switched off while the options screen runs and back on once it
        // closes.
        EXPECT_FALSE(Menu()->SoundsEnabled());
    });
    Click(1300, "OPTIONS_FRAME", "BUTTON_CANCEL");
    At(1350, [this] { EXPECT_TRUE(Menu()->SoundsEnabled()); });
    ExitAt(1400);
    EXPECT_EQ(Run(), 0);

    // The music stream is created first and the click sound second.
    const std::vector<std::string> made = audio.log.lines_with("Create");
    ASSERT_GE(made.size(), 2u);
    EXPECT_EQ(made[0], "CreateOggStream(\"\\menu\\menu.ogg\", 8, 128, 0x102)");
    EXPECT_EQ(made[1], "CreateSoundSource(\"\\menu\\click.wav\", 0.5, 0x2)");
    // The loop start is set only once, when the stream is created.
    EXPECT_EQ(audio.log.count("\\menu\\menu.ogg.SetLoopStart(2.5)"), 1);
    // At creation and again when the options screen was cancelled.
    EXPECT_EQ(audio.log.count("\\menu\\menu.ogg.SetVolume(-6.0206)"), 2);
    // -6.0206 and -12.0412 are 20 log10 of 0.5 and of 0.25; each is set at creation and again on
    // cancel.
    EXPECT_EQ(audio.log.count("\\menu\\click.wav.SetVolume(-12.0412)"), 2);
}

TEST_F(MainMenuTest, ClicksAreSilentWhileASubScreenRuns)
{
    // Hovering a button of the menu clicks; while the side choice is in front the menu's buttons stay
    // silent (their hover timers go on running), while the side choice's own buttons click.
    MoveTo(100, At(kMain, "BUTTON_TUTORIAL"));
    int clicks = 0;
    At(150, [&] {
        clicks = audio.log.count("\\menu\\click.wav.Play");
        EXPECT_EQ(clicks, 1);
    });
    Click(200, kMain, "BUTTON_NEW_GAME");
    At(300, [&] {
        clicks = audio.log.count("\\menu\\click.wav.Play");
        // Calling PlayHoverSound directly while the side choice is in front must add no Play.
        Menu()->tutorial.PlayHoverSound();
        Menu()->newGame.PlayHoverSound();
        EXPECT_EQ(audio.log.count("\\menu\\click.wav.Play"), clicks);
    });
    // A hover on the side choice's own button plays one click.
    MoveTo(400, At("STARTGAME_FRAME", "BUTTON_BACK"));
    At(500, [&] { EXPECT_EQ(audio.log.count("\\menu\\click.wav.Play"), clicks + 1); });
    Click(600, "STARTGAME_FRAME", "BUTTON_BACK");
    // Once the side choice has closed, the same direct call sounds again.
    At(700, [&] {
        clicks = audio.log.count("\\menu\\click.wav.Play");
        Menu()->tutorial.PlayHoverSound();
        EXPECT_EQ(audio.log.count("\\menu\\click.wav.Play"), clicks + 1) << "sounds again once in front";
    });
    ExitAt(800);
    EXPECT_EQ(Run(), 0);
}

TEST_F(MainMenuTest, WithoutAnAudioDeviceNothingSounds)
{
    At(300, [this] { EXPECT_TRUE(Menu()->Started()); });
    Click(400, kMain, "BUTTON_OPTIONS");
    Click(500, "OPTIONS_FRAME", "BUTTON_EFFECTSVOL");
    Click(600, "OPTIONS_FRAME", "BUTTON_CANCEL");
    ExitAt(700);
    // No audio device: the menu still starts and its screens work, but not one call reaches the
    // audio log, the effects test button included.
    EXPECT_EQ(Run(nullptr, false), 0);
    EXPECT_TRUE(audio.log.lines().empty());
}

// The shell writes applied options at once (a crash later loses nothing): the menu hands them over as
// the options screen closes with APPLY, while the menu still runs, and not after CANCEL.
std::vector<std::string> g_appliedOptions;
// Hook for applied options, recording "inverted" or "plain" per call; a null record counts as
// plain.
void NoteAppliedOptions(CSavegameCatalogue* setup)
{
    // A global vector, because the hook is a plain function that can carry no state of its own.
    g_appliedOptions.push_back(setup != nullptr && setup->options.invert_mouse != 0 ? "inverted" : "plain");
}

TEST_F(MainMenuTest, AppliedOptionsGoToTheShellAtOnceCancelledOnesDoNot)
{
    // The vector outlives each test, so it is emptied first.
    g_appliedOptions.clear();
    // The previous hook is restored at the end so later tests see the shell's own.
    const OptionsApplied previous = SetOptionsApplied(NoteAppliedOptions);
    // The toggle starts off, so one press on it makes the mouse inverted.
    setup.options.invert_mouse = 0;
    Click(100, kMain, "BUTTON_OPTIONS");
    Click(200, "OPTIONS_FRAME", "RADIO_INVERTMOUSE");
    Click(300, "OPTIONS_FRAME", "BUTTON_CANCEL");
    // Cancel hands nothing over, although the toggle was pressed.
    At(350, [] { EXPECT_TRUE(g_appliedOptions.empty()); });
    Click(400, kMain, "BUTTON_OPTIONS");
    Click(500, "OPTIONS_FRAME", "RADIO_INVERTMOUSE");
    Click(600, "OPTIONS_FRAME", "BUTTON_APPLY");
    // APPLY hands the options over at once, while the menu is still running at 650 ms.
    At(650, [] { EXPECT_EQ(g_appliedOptions, std::vector<std::string>{"inverted"}); });
    ExitAt(700);
    EXPECT_EQ(Run(), 0);
    // Leaving the menu adds no further call.
    EXPECT_EQ(g_appliedOptions, std::vector<std::string>{"inverted"});
    SetOptionsApplied(previous);
}

TEST_F(MainMenuTest, ACloseRequestOnASubScreenEndsTheMenuWithZero)
{
    Click(100, kMain, "BUTTON_NEW_GAME");
    // A close request arrives while the side choice is in front.
    source.At(200, ManualEventSource::Close());
    EXPECT_EQ(Run(), 0);
    // The request stays pending after Run returns, and TakeCloseRequest consumes it.
    EXPECT_TRUE(desktop.TakeCloseRequest());
    EXPECT_EQ(setup.kind, 0u) << "the side choice was not made";
}

TEST_F(MainMenuTest, AFailingQueryLeavesItsControlUndrawnAndAMissingFrameBlack)
{
    // No textures: the buttons stay without pictures; the frame shows through.
    world.procedures.erase("getButtonTextures");
    world.Write();
    // Taken before Run; the same point is reused by the second run below.
    const Point newGame = At(kMain, "BUTTON_NEW_GAME");
    At(100, [&] {
        EXPECT_FALSE(Menu()->newGame.IsValid());
        // The button without pictures draws nothing, so the frame's colour shows where it sits.
        EXPECT_EQ(Pixel(newGame), menutest::FrameColour(kMain));
    });
    // Esc opens the exit prompt and Enter confirms it, so no click position on the prompt is
    // needed.
    Key(200, VK_ESCAPE);
    Key(300, VK_RETURN); // the prompt's Enter is OK
    EXPECT_EQ(Run(), 0);

    // A frame query that fails: black frame, buttons drawn.
    world.procedures = menutest::MenuProcedures();
    world.procedures.erase("getBitmapForFrame");
    world.Write();
    At(500, [&] {
        EXPECT_FALSE(Menu()->HasFrameBitmap());
        // A point five pixels inside the frame is black because no frame bitmap loaded.
        EXPECT_EQ(Pixel({Origin().x + 5, Origin().y + 5}), kBlack);
        EXPECT_EQ(Pixel(newGame), menutest::kButtonColour);
    });
    Key(600, VK_ESCAPE);
    Key(700, VK_RETURN);
    EXPECT_EQ(Run(), 0);

    // The main menu needs the script's nonzero answer, not only a call that ran.
    world.procedures["getBitmapForFrame"] =
        "long getBitmapForFrame(string frame, long variant, string& file){ file = \"MAIN_MENU_FRAME_0.png\"; "
        "return 0; }\n";
    world.Write();
    At(900, [&] { EXPECT_FALSE(Menu()->HasFrameBitmap()); });
    Key(1000, VK_ESCAPE);
    Key(1100, VK_RETURN);
    EXPECT_EQ(Run(), 0);
}

// Both a failure in the script's global code and one raised inside a query the menu calls must end
// in a fatal error naming the script.
TEST_F(MainMenuTest, AScriptErrorIsFatalWithTheScriptPath)
{
    struct Case {
        const char* name;
        std::string extra;
        std::string replaced;
    };
    const Case cases[] = {
        {"broken global code", "long x; x = 1 / 0;\n", ""},
        {"error inside a query", "",
         "void getButtonData(string frame, string control, float& x, float& y, float& a, float& b){ long z; "
         "z = 0; x = 1 / z; }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.procedures = menutest::MenuProcedures();
        // Only the second case replaces getButtonData, with a body that divides by zero when
        // called.
        if (!c.replaced.empty())
            world.procedures["getButtonData"] = c.replaced;
        // The extra text goes into the written script; the first case uses it for the failing
        // global code.
        world.Write(c.extra);
        // CatchFatal returns an empty optional if Run finishes without a fatal error.
        const auto fatal = brktest::CatchFatal([&] { Run(); });
        ASSERT_TRUE(fatal.has_value());
        // The fatal error's location must be the menu script's path.
        EXPECT_STREQ(fatal->module(), "RTS");
        EXPECT_STREQ(fatal->location(), kMenuScript);
        EXPECT_NE(std::string(fatal->message()), "");
    }
}

// Frame origins and truncated positions on three display sizes.
struct OriginCase {
    // Display size the fixture is built with, and the frame origin expected on it.
    int width, height;
    Point origin;
};

class MenuOriginTest : public menutest::MenuTest, public ::testing::WithParamInterface<OriginCase> {
protected:
    // The parameter sets the size of the test's display.
    MenuOriginTest() : MenuTest(GetParam().width, GetParam().height) {}
};

// The origin is half of each margin around the 640 x 480 frame, truncated: 1024 x 768 gives (192,
// 144), 801 x 601 gives (80, 60) from 161 / 2 and 121 / 2.
TEST_P(MenuOriginTest, TheFrameIsCentredAndPositionsTruncated)
{
    const OriginCase c = GetParam();
    source.At(100, [&] {
        // Paints before the pixels are read.
        desktop.PaintNow();
        auto* menu = dynamic_cast<CMainMenuDialog*>(desktop.ModalStack().at(0));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->Origin(), c.origin);
        // The menu window covers the whole display; only the frame is centred.
        EXPECT_EQ(menu->GetWindowRect(), Rect::FromSize(0, 0, c.width, c.height));
        // 20.7 and 30.9 on the frame.
        EXPECT_EQ(menu->newGame.GetWindowRect(),
                  Rect::FromSize(c.origin.x + 20, c.origin.y + 30, menutest::kButtonWidth, menutest::kButtonHeight));
        const Surface& screen = desktop.Screen();
        // The frame's two corner pixels carry the frame colour.
        EXPECT_EQ(screen.ColourAt(c.origin.x, c.origin.y), menutest::FrameColour(kMain));
        EXPECT_EQ(screen.ColourAt(c.origin.x + 639, c.origin.y + 479), menutest::FrameColour(kMain));
        // Only where there is a margin is the pixel left of the frame checked for black; 640 x 480
        // has none.
        if (c.origin.x > 0) {
            EXPECT_EQ(screen.ColourAt(c.origin.x - 1, c.origin.y), kBlack);
        }
        // On 801 wide the frame ends at 720, so x = 720 lies in the black right margin.
        if (c.origin.x + 640 < c.width) {
            EXPECT_EQ(screen.ColourAt(c.origin.x + 640, c.origin.y + 10), kBlack);
        }
        // A point 5 x 5 inside the button at (+20, +30).
        EXPECT_EQ(screen.ColourAt(c.origin.x + 25, c.origin.y + 35), menutest::kButtonColour);
    });
    source.At(200, ManualEventSource::Key(VK_ESCAPE));
    source.At(300, ManualEventSource::Key(VK_RETURN));
    // Runs without audio; Esc then Enter leave through the prompt with 0.
    EXPECT_EQ(RunMainMenu(&setup, nullptr, kMenuScript, 902, nullptr, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, MenuOriginTest,
                         ::testing::Values(OriginCase{640, 480, {0, 0}}, OriginCase{1024, 768, {192, 144}},
                                           OriginCase{801, 601, {80, 60}}));

} // namespace
