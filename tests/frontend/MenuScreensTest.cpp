// The small screens: the prompt, the side choice and the credits, the end-of-mission screen, the
// loading screen; and the game options of the setup record.

#include <cstring>

#include "frontend/EndMissionDialog.h"
#include "frontend/LoadingScreen.h"
#include "frontend/MenuRunners.h"
#include "frontend/PromptDialog.h"
#include "frontend/SideSelectDialog.h"
#include "tests/frontend/FrontendTestSupport.h"
#include "tests/frontend/MenuScreenTestSupport.h"

namespace {

using namespace plat::ui;
using menutest::kMenuScript;

// Each test runs one screen's Run function against the menu script loaded into host; Top() reports
// which dialog is in front, or nullptr when no modal dialog is open.
class ScreenTest : public menutest::MenuTest {
public:
    // The script file already exists here because the base class's `world` member wrote it during
    // base construction.
    ScreenTest() { LoadMenuScript(host, kMenuScript); }
    ~ScreenTest() override { ForgetScriptPath(&host); }
    Dialog* Top() const { return desktop.ModalStack().empty() ? nullptr : desktop.ModalStack().back(); }

    CScriptHost host;
};

// ---- Prompt -------------------------------------------------------------------------------------------

TEST_F(ScreenTest, PromptAnswersOneForOkAndEnterTwoForCancelAndEsc)
{
    // The prompt is centred on (400, 300): 101 / 2 = 50 and 61 / 2 = 30, so its corner is (350,
    // 270), and the button points are measured from that corner.
    const Point topLeft{400 - menutest::kPromptWidth / 2, 300 - menutest::kPromptHeight / 2};
    struct Case {
        const char* name;
        std::function<void(ScreenTest&)> input;
        int code;
    };
    const Case cases[] = {
        {"OK", [&](ScreenTest& t) { t.ClickAt(100, t.ButtonPoint("PROMPT_FRAME", "BUTTON_OK", topLeft)); }, 1},
        {"Cancel", [&](ScreenTest& t) { t.ClickAt(100, t.ButtonPoint("PROMPT_FRAME", "BUTTON_CANCEL", topLeft)); }, 2},
        {"Enter", [](ScreenTest& t) { t.Key(100, VK_RETURN); }, 1},
        {"Esc", [](ScreenTest& t) { t.Key(100, VK_ESCAPE); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case queues its input relative to the clock's time after the previous prompt
        // closed; without this, the times at 100 would already lie in the past.
        Rebase();
        c.input(*this);
        // The input is queued before the run, and the prompt's own loop consumes it: OK and Enter
        // give 1, Cancel and Esc give 2.
        EXPECT_EQ(RunPromptDialog(400, 300, "PROMPT_FRAME", &host, 902, &audio, nullptr, nullptr), c.code);
    }
}

TEST_F(ScreenTest, PromptIsCentredWithTheOddPixelRightAndPaintedThroughItsMask)
{
    brktest::Backdrop backdrop;
    // A backdrop covering the whole 800 x 600 display is painted first, so any pixel the prompt
    // leaves alone shows BackdropColour, which the checks compare against.
    backdrop.CreateWindowOn(desktop, nullptr, 0, {0, 0, 800, 600}, "");
    desktop.PaintNow();
    At(100, [&] {
        auto* prompt = dynamic_cast<CPromptDialog*>(Top());
        ASSERT_NE(prompt, nullptr);
        // 101 x 61 around (400, 300): 50 pixels left of the centre, the centre and 50 right of it.
        EXPECT_EQ(prompt->TopLeft(), (Point{350, 270}));
        // (450, 330) is the last column and row inside, since 350 + 101 - 1 = 450 and 270 + 61 - 1
        // = 330; the next three checks sit one pixel outside, right, left and below.
        EXPECT_EQ(Pixel({450, 330}), menutest::kPromptColour);
        EXPECT_EQ(Pixel({451, 330}), brktest::BackdropColour(451, 330));
        EXPECT_EQ(Pixel({349, 300}), brktest::BackdropColour(349, 300));
        EXPECT_EQ(Pixel({450, 331}), brktest::BackdropColour(450, 331));
        // Outside the shape (its left ten columns) the screen below shows through.
        EXPECT_EQ(Pixel({355, 275}), brktest::BackdropColour(355, 275));
        EXPECT_EQ(Pixel({360, 275}), menutest::kPromptColour);
        // The buttons sit on the prompt's corner.
        EXPECT_EQ(prompt->ok.GetWindowRect(), Rect::FromSize(360, 300, 40, 20));
        EXPECT_EQ(Pixel({365, 305}), menutest::kButtonColour);
    });
    // Esc comes after the checks at 100 and ends the prompt with 2; this run passes no audio
    // device.
    Key(200, VK_ESCAPE);
    EXPECT_EQ(RunPromptDialog(400, 300, "PROMPT_FRAME", &host, 902, nullptr, nullptr, nullptr), 2);
}

// ---- Side choice and credits --------------------------------------------------------------------------

TEST_F(ScreenTest, SideChoiceWritesTheRecordAndBackLeavesIt)
{
    struct Case {
        const char* name;
        std::function<void(ScreenTest&)> input;
        int code;
        std::uint32_t kind, side, level;
        const char* savegame;
    };
    const Case cases[] = {
        {"first side", [](ScreenTest& t) { t.Click(100, "STARTGAME_FRAME", "BUTTON_EARTH"); }, 1, 1, 0, 0, ""},
        {"second side", [](ScreenTest& t) { t.Click(100, "STARTGAME_FRAME", "BUTTON_DEAMONS"); }, 2, 1, 1, 0, ""},
        {"back", [](ScreenTest& t) { t.Click(100, "STARTGAME_FRAME", "BUTTON_BACK"); }, 0, 3, 1, 6, "keep"},
        {"Esc", [](ScreenTest& t) { t.Key(100, VK_ESCAPE); }, 0, 3, 1, 6, "keep"},
        {"Enter does nothing, then back",
         [](ScreenTest& t) {
             t.Key(100, VK_RETURN);
             // Checking at 150 that the side dialog is still on top shows that Enter did not close
             // it; the click at 200 then ends the run.
             t.At(150, [&t] { EXPECT_NE(dynamic_cast<CSideSelectDialog*>(t.Top()), nullptr); });
             t.Click(200, "STARTGAME_FRAME", "BUTTON_BACK");
         },
         0, 3, 1, 6, "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is reset before each case to non-default values, so the back and Esc cases
        // can show that it comes out untouched; a side choice sets kind 1, side 0 or 1, level 0,
        // and empties both savegame strings.
        setup.kind = 3;
        setup.side = 1;
        setup.level = 6;
        setup.savegame_description = "keep";
        setup.savegame_file = "keep";
        Rebase();
        c.input(*this);
        EXPECT_EQ(RunSideSelectDialog(&setup, &host, 902, nullptr, nullptr, nullptr, nullptr), c.code);
        EXPECT_EQ(setup.kind, c.kind);
        EXPECT_EQ(setup.side, c.side);
        EXPECT_EQ(setup.level, c.level);
        EXPECT_STREQ(setup.savegame_description.c_str(), c.savegame);
        EXPECT_STREQ(setup.savegame_file.c_str(), c.savegame);
    }
}

TEST_F(ScreenTest, CreditsShowTheirFrameAndGoBackWithBackOrEsc)
{
    // The counting sound is passed as the credits dialog's last argument, and plays records how
    // often it is played.
    brktest::CountingSound click;
    At(100, [&] {
        // On the 800 x 600 display, Origin() is (80, 60), and the pixel just inside the frame
        // shows the variant-0 colour of CREDITS_FRAME.
        EXPECT_EQ(Pixel({Origin().x + 1, Origin().y + 1}), menutest::FrameColour("CREDITS_FRAME"));
        // The back button clicks whatever any screen's sounds-enabled byte says.
        auto* credits = dynamic_cast<CCreditsDialog*>(Top());
        ASSERT_NE(credits, nullptr);
        credits->back.PlayHoverSound();
        EXPECT_EQ(click.plays, 1);
    });
    Key(150, VK_RETURN);
    Click(200, "CREDITS_FRAME", "BUTTON_BACK");
    EXPECT_EQ(RunCreditsDialog(&setup, &host, 902, nullptr, nullptr, nullptr, &click), 0);
    // The second run starts its times from the clock after the first, so Esc at 100 lands while
    // the second dialog runs.
    Rebase();
    Key(100, VK_ESCAPE);
    EXPECT_EQ(RunCreditsDialog(&setup, &host, 902, nullptr, nullptr, nullptr, &click), 0);
}

// ---- End of mission -----------------------------------------------------------------------------------

TEST(EndMissionTimeTest, SixBlanksThenHoursMinutesSeconds)
{
    // 3725 s = 1 h 2 min 5 s. The 360000 s case, which is 100 h, shows that hours are not cut to
    // two digits.
    EXPECT_EQ(FormatMissionTime(3725), "      01:02:05");
    EXPECT_EQ(FormatMissionTime(0), "      00:00:00");
    EXPECT_EQ(FormatMissionTime(59), "      00:00:59");
    EXPECT_EQ(FormatMissionTime(360000), "      100:00:00");
}

class EndMissionTest : public menutest::MenuTest {
public:
    // The dialog counts only while it is topmost; when the save screen covers it, this returns
    // nullptr.
    CEndMissionDialog* Screen() const
    {
        return desktop.ModalStack().empty() ? nullptr : dynamic_cast<CEndMissionDialog*>(desktop.ModalStack().back());
    }
    int Run(bool human, bool victory, bool save)
    {
        // The checks below read 3725 as the mission time "01:02:05" and 4000 as the record time
        // "01:06:40" (4000 = 3600 + 400 = 1 h 6 min 40 s).
        return RunEndMissionDialog(&setup, kMenuScript, human, victory, save, true, 4000, 3725, 902, nullptr, &audio);
    }
};

TEST_F(EndMissionTest, FramePictureAndMusicFollowSideAndResult)
{
    struct Case {
        bool human, victory;
        const char* frame;
        int variant;
        const char* music;
    };
    const Case cases[] = {
        {true, true, "ENDMISSIONHUMAN_FRAME", 0, "\\menu\\won.ogg"},
        {true, false, "ENDMISSIONHUMAN_FRAME", 1, "\\menu\\lost.ogg"},
        {false, true, "ENDMISSIONDEMON_FRAME", 0, "\\menu\\won.ogg"},
        {false, false, "ENDMISSIONDEMON_FRAME", 1, "\\menu\\lost.ogg"},
    };
    // The music volume is set once for all cases, and each case expects its track's SetVolume(-20)
    // twice.
    setup.options.music_volume = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame + std::string(c.victory ? " won" : " lost"));
        // The log is cleared and the clock rebased per case, so every count below belongs to this
        // case alone.
        audio.log.clear();
        Rebase();
        // At 50 the music has not started yet; by 150 it has started, and its track has been
        // played exactly once.
        At(50, [&] {
            ASSERT_NE(Screen(), nullptr);
            EXPECT_EQ(Pixel({Origin().x + 2, Origin().y + 2}), menutest::FrameColour(c.frame, c.variant));
            EXPECT_FALSE(Screen()->Started());
            EXPECT_EQ(Screen()->missionTime.GetWindowText(), "      01:02:05");
            EXPECT_EQ(Screen()->recordTime.GetWindowText(), "      01:06:40");
        });
        At(150, [&] {
            EXPECT_TRUE(Screen()->Started());
            EXPECT_EQ(audio.log.count(std::string(c.music) + ".Play"), 1);
        });
        Click(400, c.frame, "BUTTON_CANCEL");
        // Cancel gives 8, and Run passes the victory flag as the save flag.
        EXPECT_EQ(Run(c.human, c.victory, c.victory), 8);
        EXPECT_EQ(audio.log.count("CreateOggStream(\"" + std::string(c.music) + "\", 8, 128, 0x102)"), 1);
        // The loop start comes from the script's looptime procedures: 1.5 after a victory, 3 after
        // a defeat.
        EXPECT_EQ(audio.log.count(std::string(c.music) + ".SetLoopStart(" + (c.victory ? "1.5" : "3") + ")"), 1);
        EXPECT_EQ(audio.log.count(std::string(c.music) + ".SetVolume(-20)"), 2) << "at creation and on the first tick";
        EXPECT_GE(audio.log.count(std::string(c.music) + ".Update"), 2);
        // The click sound is created once, from the script's getClickName.
        EXPECT_EQ(audio.log.count("CreateSoundSource(\"\\menu\\click.wav\", 0.5, 0x2)"), 1);
    }
}

TEST_F(EndMissionTest, ButtonsCodesAndKeys)
{
    struct Case {
        const char* name;
        bool victory;
        std::function<void(EndMissionTest&)> input;
        int code;
        std::uint32_t kind;
    };
    const char* frame = "ENDMISSIONHUMAN_FRAME";
    const Case cases[] = {
        {"start", true, [&](EndMissionTest& t) { t.Click(100, frame, "BUTTON_START"); }, 2, 2},
        {"menu", true, [&](EndMissionTest& t) { t.Click(100, frame, "BUTTON_CANCEL"); }, 8, 8},
        {"Enter and Esc do nothing", true,
         [&](EndMissionTest& t) {
             t.Key(100, VK_RETURN);
             t.Key(150, VK_ESCAPE);
             t.At(200, [&t] { EXPECT_NE(t.Screen(), nullptr); });
             t.Click(300, frame, "BUTTON_START");
         },
         2, 2},
        {"save after a victory, back, then the menu", true,
         [&](EndMissionTest& t) {
             // Save starts enabled here because Run passes the victory flag as the save flag.
             t.At(50, [&t] { EXPECT_TRUE(t.Screen()->save.IsWindowEnabled()); });
             t.Click(100, frame, "BUTTON_SAVE");
             t.At(150, [&t] {
                 // With the save screen open, the modal stack holds two dialogs and the top one is
                 // not the end dialog.
                 EXPECT_EQ(t.Screen(), nullptr) << "the save screen is in front";
                 EXPECT_EQ(t.desktop.ModalStack().size(), 2u);
             });
             t.Click(200, "GAMESAVE_FRAME", "BUTTON_BACK");
             t.Click(300, frame, "BUTTON_CANCEL");
         },
         8, 8},
        {"save disabled after a defeat, start enabled", false,
         [&](EndMissionTest& t) {
             t.At(50, [&t] {
                 EXPECT_FALSE(t.Screen()->save.IsWindowEnabled());
                 EXPECT_TRUE(t.Screen()->start.IsWindowEnabled());
             });
             // Clicking the disabled save button opens nothing, so the end dialog stays on top and
             // start still ends the run.
             t.Click(100, frame, "BUTTON_SAVE");
             t.At(150, [&t] { EXPECT_NE(t.Screen(), nullptr); });
             t.Click(200, frame, "BUTTON_START");
         },
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from kind 1, and in each the kind afterwards equals the returned code.
        setup.kind = 1;
        Rebase();
        c.input(*this);
        EXPECT_EQ(Run(true, c.victory, c.victory), c.code);
        EXPECT_EQ(setup.kind, c.kind);
    }
}

// A game named on the save screen after a victory waits for its file, which the next level writes when
// it starts: CONTINUE's game kind does not take that mark away.
TEST_F(EndMissionTest, AGameSavedAfterAVictoryStillWaitsForItsFileAfterContinue)
{
    const char* frame = "ENDMISSIONHUMAN_FRAME";
    setup.kind = 1;
    setup.side = 0;
    setup.level = 3; // the shell has moved on to the next level
    // An existing savegame that must keep awaiting_file false, to contrast with the new one.
    setup.AddSavegame("Old", 1, 0, "old.sav");
    Click(100, frame, "BUTTON_SAVE");
    // At 150 the name "Mine" is typed, one character event per letter, into the save screen opened
    // at 100.
    for (char c : std::string("Mine"))
        source.At(150, plat::ui::ManualEventSource::Char(static_cast<std::uint32_t>(c)));
    Click(200, "GAMESAVE_FRAME", "BUTTON_SAVE");
    At(250, [this] { EXPECT_NE(Screen(), nullptr) << "back on the end screen"; });
    Click(300, frame, "BUTTON_START");
    // Start gives code 2 and sets kind 2, yet the record written through the save screen keeps
    // awaiting_file.
    EXPECT_EQ(Run(true, true, true), 2);
    EXPECT_EQ(setup.kind, 2u);
    ASSERT_EQ(setup.savegames.size(), 2u);
    const auto& record = setup.savegames[1];
    EXPECT_STREQ(record.name.c_str(), "Mine");
    // The record's layout 3 matches setup.level above, and its data file stays empty until the
    // level writes it.
    EXPECT_EQ(record.layout, 3u);
    EXPECT_TRUE(record.data_file.IsEmpty());
    EXPECT_TRUE(record.awaiting_file);
    EXPECT_FALSE(setup.savegames[0].awaiting_file);
}

TEST_F(EndMissionTest, WithoutAnAudioDeviceItRunsSilently)
{
    Click(300, "ENDMISSIONDEMON_FRAME", "BUTTON_START");
    // A null audio argument leaves the recording device unused, so its log stays empty.
    EXPECT_EQ(RunEndMissionDialog(&setup, kMenuScript, false, true, true, true, 1, 1, 902, nullptr, nullptr), 2);
    EXPECT_TRUE(audio.log.lines().empty());
}

// ---- Loading screen -----------------------------------------------------------------------------------

// A loader script with `count` pictures of 100 x 100 at (10 + 110 i, 10) on the frame.
std::string LoaderScript(int count)
{
    // Picture i sits at x = 10 + 110 i and y = 10.5; for example, picture 2 is at x = 230.
    std::string s = "long getGfxInfo(long i, string& file, float& x, float& y){\n";
    for (int i = 0; i < count; ++i)
        s += "  if(i == " + std::to_string(i) + "){ file = \"pic" + std::to_string(i) +
             ".png\"; x = " + std::to_string(10 + 110 * i) + "; y = 10.5; return 1; }\n";
    s += "  return 0;\n}\n";
    return s;
}

class LoadingTest : public menutest::MenuTest {
public:
    // Which of the first `count` pictures the screen shows now (each sampled at its middle).
    std::vector<bool> Shown(int count)
    {
        desktop.PaintNow();
        std::vector<bool> shown;
        for (int i = 0; i < count; ++i)
            shown.push_back(Pixel({80 + 10 + 110 * i + 50, 60 + 10 + 50}) == menutest::MenuFiles::LoaderColour(i));
        return shown;
    }
};

TEST_F(LoadingTest, MorePicturesAppearAsTheProgressGrows)
{
    struct Case {
        int pictures;
        float progress;
        std::vector<bool> shown;
    };
    // Four pictures show 1, 2, 3 and 4 as progress goes 0, 0.5, 0.99, 1. Progress 7 and -3 behave
    // like 1 and 0, and one picture shows at any progress.
    const Case cases[] = {
        {4, 0.0f, {true, false, false, false}},
        {4, 0.5f, {true, true, false, false}},
        {4, 0.99f, {true, true, true, false}},
        {4, 1.0f, {true, true, true, true}},
        {4, 7.0f, {true, true, true, true}},
        {4, -3.0f, {true, false, false, false}},
        {1, 0.0f, {true}},
        {1, 0.6f, {true}},
        {1, 1.0f, {true}},
        {0, 1.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pictures) + " pictures at " + std::to_string(c.progress));
        // Each case rewrites the same loader name with its own count; the pictures that count
        // needs are added before Create.
        world.AddLoader("loading_t.sss", LoaderScript(c.pictures), c.pictures);
        CLoadingScreen screen;
        ASSERT_TRUE(screen.Create("loader\\loading_t.sss", nullptr));
        EXPECT_EQ(screen.PictureCount(), c.pictures);
        EXPECT_TRUE(screen.SetProgress(c.progress));
        EXPECT_GE(screen.GetProgress(), 0.0f);
        EXPECT_LE(screen.GetProgress(), 1.0f);
        EXPECT_EQ(Shown(c.pictures), c.shown);
        // Everything else is black.
        EXPECT_EQ(Pixel({5, 5}), kBlack);
        EXPECT_EQ(Pixel({80 + 320, 60 + 400}), kBlack);
        EXPECT_EQ(desktop.GetCursor(), 0) << "the cursor is hidden";
    }
}

TEST_F(LoadingTest, TheListEndsAtAFailingCallOrAfter255Pictures)
{
    // This getGfxInfo never answers 0, so only the kMaxPictures limit ends the list.
    world.AddLoader("always.sss",
                    "long getGfxInfo(long i, string& file, float& x, float& y){ file = \"pic0.png\"; return 1; }\n", 1);
    CLoadingScreen always;
    ASSERT_TRUE(always.Create("loader\\always.sss", nullptr));
    EXPECT_EQ(always.PictureCount(), CLoadingScreen::kMaxPictures);
    always.DestroyWindow();

    // With a getGfxInfo taking only one argument, Create still succeeds but finds no pictures.
    world.AddLoader("wrong.sss", "long getGfxInfo(long i){ return 1; }\n", 0);
    CLoadingScreen wrong;
    ASSERT_TRUE(wrong.Create("loader\\wrong.sss", nullptr));
    EXPECT_EQ(wrong.PictureCount(), 0);
}

TEST_F(LoadingTest, AfterEscEveryProgressAnswersFalse)
{
    world.AddLoader("loading_t.sss", LoaderScript(2), 2);
    CLoadingScreen screen;
    ASSERT_TRUE(screen.Create("loader\\loading_t.sss", nullptr));
    EXPECT_TRUE(screen.SetProgress(0.2f));
    // A key other than Esc leaves progress answering true; after Esc every later call answers
    // false and IsCancelled holds.
    source.Push(ManualEventSource::Key('A'));
    EXPECT_TRUE(screen.SetProgress(0.3f));
    source.Push(ManualEventSource::Key(VK_ESCAPE));
    EXPECT_FALSE(screen.SetProgress(0.4f));
    EXPECT_FALSE(screen.SetProgress(0.9f));
    EXPECT_TRUE(screen.IsCancelled());
}

TEST_F(LoadingTest, ABrokenLoaderScriptIsFatal)
{
    world.AddLoader("broken.sss", "long getGfxInfo(long i, string& file, float& x, float& y){ return 1 / 0 }\n", 0);
    CLoadingScreen screen;
    // Loading this script fails inside Create; CatchFatal captures the fatal report, which names
    // module RTS and the script's path.
    const auto fatal = brktest::CatchFatal([&] { screen.Create("loader\\broken.sss", nullptr); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->module(), "RTS");
    EXPECT_STREQ(fatal->location(), "loader\\broken.sss");
}

// A loader or menu script that defines none of the screens' queries (an empty file, or only procedures of
// its own) is refused as it is loaded, naming it.
TEST_F(LoadingTest, AScriptWithoutAnyQueryIsFatalWithItsPath)
{
    // The loop variable shadows the fixture's event source member within the loop.
    for (const char* source : {"", "long n;\nvoid Count(){ n += 1; }\n"}) {
        SCOPED_TRACE(source);
        world.AddLoader("bare.sss", source, 0);
        CLoadingScreen screen;
        const auto fatal = brktest::CatchFatal([&] { screen.Create("loader\\bare.sss", nullptr); });
        ASSERT_TRUE(fatal.has_value());
        EXPECT_STREQ(fatal->module(), "RTS");
        EXPECT_STREQ(fatal->location(), "loader\\bare.sss");
        EXPECT_STREQ(fatal->message(), "The script defines none of the queries the menus make!");
    }
}

// ---- Game options -------------------------------------------------------------------------------------

TEST(GameOptionsTest, DefaultsSizeAndEqualityWithoutGameTypeAndMap)
{
    CGameOptions options;
    options.research = 1;
    options.start_cash = 5;
    // SetDefaults overwrites the values set just before, including research and start_cash.
    options.SetDefaults();
    EXPECT_EQ(options.research, 0);
    EXPECT_EQ(options.repair, 1);
    EXPECT_EQ(options.sell, 1);
    EXPECT_EQ(options.no_harvest, 0);
    EXPECT_EQ(options.size, 1);
    EXPECT_EQ(options.computer_strength, 1);
    EXPECT_EQ(options.start_cash, 100.0f);
    EXPECT_EQ(options.game_type, 0);
    EXPECT_EQ(options.map_index, 0);
    EXPECT_EQ(sizeof(CGameOptions), 24u);

    struct Case {
        const char* name;
        void (*change)(CGameOptions&);
        bool equal;
    };
    // game_type and map_index never affect equality; a change to any other field does.
    const Case cases[] = {
        {"game type", [](CGameOptions& o) { o.game_type = 3; }, true},
        {"map index", [](CGameOptions& o) { o.map_index = 2; }, true},
        {"research", [](CGameOptions& o) { o.research = 1; }, false},
        {"repair", [](CGameOptions& o) { o.repair = 0; }, false},
        {"sell", [](CGameOptions& o) { o.sell = 0; }, false},
        {"no harvest", [](CGameOptions& o) { o.no_harvest = 1; }, false},
        {"size", [](CGameOptions& o) { o.size = 2; }, false},
        {"computer strength", [](CGameOptions& o) { o.computer_strength = 0; }, false},
        {"start cash", [](CGameOptions& o) { o.start_cash = 250.0f; }, false},
    };
    for (const Case& c : cases) {
        CGameOptions changed;
        c.change(changed);
        EXPECT_EQ(changed == CGameOptions{}, c.equal) << c.name;
    }
    // Copied whole.
    CGameOptions source;
    source.game_type = 4;
    source.start_cash = 12.5f;
    CGameOptions copy;
    // A byte copy carries every field, the float start_cash included.
    std::memcpy(&copy, &source, sizeof copy);
    EXPECT_EQ(copy.game_type, 4);
    EXPECT_EQ(copy.start_cash, 12.5f);

    CSavegameCatalogue record;
    // A fresh catalogue starts with default-constructed game options, map size 1, an empty game
    // name and player id 0.
    EXPECT_TRUE(record.game_options == CGameOptions{});
    EXPECT_EQ(record.multiplayer_game.map_size, 1);
    EXPECT_STREQ(record.multiplayer_game.name.c_str(), "");
    EXPECT_EQ(record.local_player_id, 0);
}

} // namespace
