// The game's own menu and loader scripts in data/: every screen finds its frame and every control its
// pictures, the menus can be walked through and left, and the loading screens build up.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <memory>

#include "app/PlayerSettings.h"
#include "app/SavegameCatalogueAccess.h"
#include "audio/AudioDevice.h"
#include "audio/Sound.h"
#include "frontend/EndMissionDialog.h"
#include "frontend/GameLoadSaveDialogs.h"
#include "frontend/LoadingScreen.h"
#include "frontend/LobbyDialog.h"
#include "frontend/LobbyOptionsDialog.h"
#include "frontend/MainMenu.h"
#include "frontend/OptionsDialog.h"
#include "frontend/PromptDialog.h"
#include "frontend/SessionDialog.h"
#include "frontend/SideSelectDialog.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "interface/SaveGameSystem.h"
#include "base/registry/RegistryKey.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Desktop.h"
#include "script/ScriptHost.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/frontend/MenuScreensTable.h"
#include "tests/support/TestSupport.h"
#include "world/hooks/GameSetup.h"

namespace {

using namespace plat::ui;

// The data menu script, named relative to the staging folder with backslashes.
constexpr const char* kScript = "menu\\script_menu.sss";

// Runs in the content's staging folder (data/brandelkorum with the generated files: the pictures, the
// menu's click), as the game reads its archive; the working directory comes back afterwards.
class MenuDataTest : public ::testing::Test {
protected:
    // Changes into the staging folder before every test; TearDown returns to the saved directory
    // even after a failed test.
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(std::string(BRK_BINARY_DIR) + "/content/brandelkorum");
        // A test that never ends its screens stops here instead of running for ever.
        source.At(600000, ManualEventSource::Close());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    // The innermost dialog, or null when none runs.
    Dialog* Top() const { return desktop.ModalStack().empty() ? nullptr : desktop.ModalStack().back(); }
    // Every control button of the screen in front has its pictures; its frame is there.
    void ExpectBuilt(std::initializer_list<const CMenuButton*> buttons)
    {
        auto* screen = dynamic_cast<CMenuScreen*>(Top());
        ASSERT_NE(screen, nullptr);
        // Failures name the screen's dynamic type.
        EXPECT_TRUE(screen->HasFrameBitmap()) << typeid(*screen).name();
        for (const CMenuButton* b : buttons) {
            EXPECT_TRUE(b->IsValid()) << typeid(*screen).name() << " control " << b->GetDlgCtrlID();
            const Rect r = b->GetWindowRect();
            const Point o = screen->Origin();
            // Each button must lie inside the 640 x 480 frame measured from the screen's origin.
            EXPECT_TRUE(r.left >= o.x && r.top >= o.y && r.right <= o.x + 640 && r.bottom <= o.y + 480)
                << typeid(*screen).name() << " control " << b->GetDlgCtrlID() << " lies off its frame";
        }
    }
    // Presses a button of the screen in front at a time.
    template <class T> void Press(std::uint64_t time, CMenuButton T::*button)
    {
        // The screen is looked up when the event fires, so the press reaches whatever T is in
        // front then; if another screen is in front the assertion fails.
        source.At(time, [this, button] {
            auto* screen = dynamic_cast<T*>(Top());
            ASSERT_NE(screen, nullptr) << typeid(T).name();
            const Rect r = (screen->*button).GetWindowRect();
            // Moves over the button first, then presses and releases at its centre; a rect with
            // left 100 and width 41 gives x = 120.
            source.Push(ManualEventSource::Move(r.left + r.Width() / 2, r.top + r.Height() / 2));
            source.Push(ManualEventSource::Down(r.left + r.Width() / 2, r.top + r.Height() / 2));
            source.Push(ManualEventSource::Up(r.left + r.Width() / 2, r.top + r.Height() / 2));
        });
    }
    // The screen in front makes exactly the controls that the table of screens names for its frame.
    void ExpectTable(const std::string& frame)
    {
        // A frame the table does not list fails at once.
        const menutable::Screen* entry = menutable::FindScreen(frame);
        ASSERT_NE(entry, nullptr) << frame;
        ASSERT_NE(Top(), nullptr);
        // The child count of the front screen must equal the count the table gives for its frame.
        EXPECT_EQ(Top()->Children().size(), menutable::WindowCount(*entry)) << frame;
    }
    // Writes the screen as shown to build/screenshots/menus/NAME.png and checks that it is no blank: the
    // frame's area holds a picture of many colours.
    void Shot(const std::string& name)
    {
        desktop.PaintNow();
        const Surface& screen = desktop.Screen();
        // Three bytes per pixel in RGB order.
        image_c image(screen.Width(), screen.Height(), IMAGE_FORMAT_RGB);
        std::set<std::uint32_t> colours;
        for (int y = 0; y < screen.Height(); ++y)
            for (int x = 0; x < screen.Width(); ++x) {
                const std::uint32_t c = screen.ColourAt(x, y);
                std::uint8_t* p = image.row(y) + x * 3;
                // Red from bits 16-23, green from 8-15, blue from 0-7 of the screen colour.
                p[0] = static_cast<std::uint8_t>(c >> 16);
                p[1] = static_cast<std::uint8_t>(c >> 8);
                p[2] = static_cast<std::uint8_t>(c);
                // Distinct colours are collected only up to 1000; 100 are enough to pass.
                if (colours.size() < 1000)
                    colours.insert(c);
            }
        EXPECT_GE(colours.size(), 100u) << name << " looks blank";
        const std::filesystem::path folder = std::filesystem::path(BRK_BINARY_DIR) / "screenshots" / "menus";
        std::filesystem::create_directories(folder);
        std::string bytes;
        ASSERT_TRUE(image_encode_png(image, bytes));
        // Writes the PNG bytes; an existing file of that name is overwritten.
        std::ofstream((folder / (name + ".png")).string(), std::ios::binary) << bytes;
    }
    // Schedules a check at time: it repaints, runs check, then pushes one further key event.
    void Check(std::uint64_t time, std::function<void()> check)
    {
        source.At(time, [this, check] {
            desktop.PaintNow();
            check();
            source.Push(ManualEventSource::Key(0xFF, false));
        });
    }

    // Working directory saved in SetUp for TearDown.
    std::filesystem::path previous_;
    ManualEventSource source;
    RetainingPresenter presenter;
    // 1024 x 768, so every 640 x 480 frame sits at (192, 144).
    Desktop desktop{1024, 768, source, &presenter};
    brktest::RecordingAudioDevice audio;
    // Setup record shared by the menu runs of a test.
    CSavegameCatalogue setup;
};

TEST_F(MenuDataTest, EveryScreenOfTheMenuIsBuiltAndTheMenuCanBeLeft)
{
    // One savegame, so the load list is expected to hold exactly one item.
    setup.AddSavegame("first", 0, 0, "");
    setup.campaign_played = true; // a game to save: SAVE GAME opens its screen
    Check(100, [this] {
        auto* m = dynamic_cast<CMainMenuDialog*>(Top());
        ASSERT_NE(m, nullptr);
        ExpectBuilt({&m->newGame, &m->resume, &m->tutorial, &m->multiplayer, &m->exit, &m->loadGame, &m->saveGame,
                     &m->options});
        ExpectTable("MAIN_MENU_FRAME");
        Shot("main_menu");
    });
    // Each screen is left with BACK, CANCEL or OK before the next main menu button is pressed.
    Press(200, &CMainMenuDialog::newGame);
    Check(300, [this] {
        auto* s = dynamic_cast<CSideSelectDialog*>(Top());
        ASSERT_NE(s, nullptr);
        ExpectBuilt({&s->earth, &s->deamons, &s->back});
        ExpectTable("STARTGAME_FRAME");
        Shot("side_choice");
    });
    Press(400, &CSideSelectDialog::back);
    Press(500, &CMainMenuDialog::options);
    Check(600, [this] {
        auto* o = dynamic_cast<COptionsDialog*>(Top());
        ASSERT_NE(o, nullptr);
        ExpectBuilt({&o->apply, &o->cancel, &o->credits, &o->speechTest, &o->effectsTest, &o->invertMouse,
                     &o->invertWheel, &o->highlight});
        for (const CMenuSlider* s : {&o->speechVolume, &o->effectVolume, &o->musicVolume, &o->mouseSensitivity,
                                     &o->wheelSensitivity, &o->movementSpeed})
            EXPECT_TRUE(s->IsValid());
        ExpectTable("OPTIONS_FRAME");
        Shot("options");
        // The test sounds come from the sound generator; without them the buttons stay silent.
        if (std::filesystem::exists("menu/sounds/effect_test.wav")) {
            EXPECT_NE(o->EffectTest(), nullptr);
        }
    });
    Press(700, &COptionsDialog::credits);
    Check(800, [this] {
        auto* c = dynamic_cast<CCreditsDialog*>(Top());
        ASSERT_NE(c, nullptr);
        ExpectBuilt({&c->back});
        ExpectTable("CREDITS_FRAME");
        Shot("credits");
    });
    Press(900, &CCreditsDialog::back);
    Press(1000, &COptionsDialog::cancel);
    Press(1100, &CMainMenuDialog::loadGame);
    Check(1200, [this] {
        auto* l = dynamic_cast<CGameLoadDialog*>(Top());
        ASSERT_NE(l, nullptr);
        ExpectBuilt({&l->load, &l->cancel, &l->up, &l->down});
        EXPECT_TRUE(l->thumb.IsValid());
        EXPECT_EQ(l->list.GetItemCount(), 1);
        ExpectTable("GAMELOAD_FRAME");
        Shot("load");
    });
    Press(1300, &CGameLoadDialog::cancel);
    Press(1400, &CMainMenuDialog::saveGame);
    Check(1500, [this] {
        auto* s = dynamic_cast<CGameSaveDialog*>(Top());
        ASSERT_NE(s, nullptr);
        ExpectBuilt({&s->save, &s->remove, &s->back, &s->up, &s->down});
        EXPECT_GT(s->name.GetWindowRect().Width(), 0);
        ExpectTable("GAMESAVE_FRAME");
        Shot("save");
    });
    Press(1600, &CGameSaveDialog::back);
    Press(1700, &CMainMenuDialog::exit);
    Check(1800, [this] {
        auto* p = dynamic_cast<CPromptDialog*>(Top());
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->HasFrameBitmap());
        EXPECT_TRUE(p->ok.IsValid());
        EXPECT_TRUE(p->cancel.IsValid());
        ExpectTable("PROMPT_FRAME");
        Shot("exit_prompt");
    });
    Press(1900, &CPromptDialog::ok);
    // All the pictures and the real script are checked while this one Run plays the scheduled
    // presses.
    EXPECT_EQ(RunMainMenu(&setup, nullptr, kScript, 902, nullptr, &audio), 0);
    EXPECT_FALSE(desktop.IsCloseRequested());
    // The data script names other sound paths than the test script, and each is created once.
    EXPECT_EQ(audio.log.count("CreateOggStream(\"\\music\\menu.ogg\", 8, 128, 0x102)"), 1);
    EXPECT_EQ(audio.log.count("CreateSoundSource(\"\\menu\\sounds\\click.wav\", 0.5, 0x2)"), 1);
}

// The first line of a content file, as the game reads a text (without its line end).
std::string FirstLine(const char* path)
{
    // A missing file leaves line empty, so the callers assert on emptiness.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    // Strips a trailing CR as well as LF, so files with Windows line ends give the same text.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

// The names the game makes show whole on the load screen's list, measured with the list's own font and
// width as the menu script gives them: VAV 1's quick save keeps its time (its objective shortened) and
// its start record its "...", and of two names an older game stored that are one after the settings' cut
// the later keeps its " (2)" in sight. The screen is written as a picture.
TEST_F(MenuDataTest, TheLoadScreenShowsAQuickSavesTimeAndATwinsNumber)
{
    // The width the list shows names at, taken from the script.
    setup.savegame_name_shows = SavegameNameShowsOnLists(kScript);
    // Removes the settings file, so the index loads only the two entries written below.
    std::filesystem::remove(plat::SettingsFilePath());
    const std::string common = "A long campaign game of the first side, saved before the crossing of the dunes "
                               "at the edge of the crater, in the night, with every unit";
    // Both stored names share a prefix longer than the stored name's limit, so they meet as one
    // name after the cut.
    ASSERT_GE(common.size(), SAVEGAME_NAME_BYTES);
    const std::string stored[] = {common + " the first", common + " the second"};
    for (int i = 0; i < 2; ++i) {
        // Each entry goes under its own numbered key below the settings key.
        CRegistryWriter writer(HKEY_CURRENT_USER,
                               (std::string(kSettingsKey) + "\\Savegame " + std::to_string(i)).c_str());
        ASSERT_TRUE(writer.WriteString(nullptr, stored[i].c_str()));
        ASSERT_TRUE(writer.WriteDword("Species", 0));
        ASSERT_TRUE(writer.WriteDword("Layout", 0));
    }
    {
        CSavegameCatalogueAccess access(setup);
        // Reads the two entries into setup; the access object is gone before the record is used
        // again.
        LoadSavegameIndex(&access);
    }
    // Removes the file again, so no settings are left behind.
    std::filesystem::remove(plat::SettingsFilePath());
    const std::string objective = FirstLine("text/vav_01_objective.txt");
    ASSERT_FALSE(objective.empty());
    // 43.5 seconds gives "00:00:43": the half second is dropped, as the check below shows.
    const std::string time = rts_save_game_system_c::time_suffix(43.5);
    const std::string quick = rts_save_game_system_c::fitted_description(FirstLine("text/saves/vav_01_quick.txt"),
                                                                         objective, time, setup.savegame_name_shows);
    const std::string start = rts_save_game_system_c::fitted_description(FirstLine("text/saves/vav_01_auto.txt"),
                                                                         objective, "", setup.savegame_name_shows);
    setup.AddSavegame(quick.c_str(), 0, 0, "earth_forces_01.sav");
    setup.AddSavegame(start.c_str(), 0, 0, "");
    // Two stored names, the quick save and the start record.
    ASSERT_EQ(setup.savegames.size(), 4u);
    // The second of the twins carries " (2)" while starting with the same 30 characters as the
    // first.
    const std::string twin = setup.savegames[1].name.c_str();
    EXPECT_EQ(twin.substr(twin.size() - 4), " (2)");
    EXPECT_EQ(twin.substr(0, 30), common.substr(0, 30));
    EXPECT_EQ(quick.substr(0, 18), "VAV 1 quick save: ");
    EXPECT_EQ(quick.substr(quick.size() - 12), "... 00:00:43");
    EXPECT_EQ(start.substr(start.size() - 3), "...");

    Press(100, &CMainMenuDialog::loadGame);
    Check(200, [&] {
        auto* l = dynamic_cast<CGameLoadDialog*>(Top());
        ASSERT_NE(l, nullptr);
        // All four entries appear on the list.
        ASSERT_EQ(l->list.GetItemCount(), 4);
        const plat::ui::UiFont* font = l->list.GetListFont();
        ASSERT_NE(font, nullptr);
        const Rect list = l->list.GetWindowRect();
        // Each line of the game's making ends within the list; where its end is drawn (the number, the
        // time) the list's text colour stands in its glyphs.
        struct Line {
            int index;
            std::string end;
        };
        // For each line the end that must stay in sight: the twin number, the time, the "...".
        const Line lines[] = {{1, " (2)"}, {2, time}, {3, "..."}};
        for (const Line& line : lines) {
            const std::string text = l->list.GetItemText(line.index).c_str();
            SCOPED_TRACE(text);
            EXPECT_EQ(text, setup.savegames[static_cast<std::size_t>(line.index)].name.c_str());
            // whole is the width of the full text and head the width without its end, so the end
            // is drawn between the two.
            const int whole = font->GetTextExtent(text.c_str()).cx;
            const int head = font->GetTextExtent(text.substr(0, text.size() - line.end.size()).c_str()).cx;
            EXPECT_LE(whole, list.Width());
            // Rows are counted from the list's top, one text height per line.
            const int top = list.top + line.index * font->GetTextExtent(text.c_str()).cy;
            int glyphs = 0;
            for (int y = top; y < top + font->GetHeight(); ++y)
                for (int x = list.left + head; x < list.left + whole && x < list.right; ++x)
                    glyphs += desktop.Screen().ColourAt(x, y) == Rgb(200, 210, 230) ? 1 : 0;
            EXPECT_GE(glyphs, 4) << "nothing of \"" << line.end << "\" is drawn";
        }
        Shot("load_names");
    });
    Press(300, &CGameLoadDialog::cancel);
    Press(400, &CMainMenuDialog::exit);
    Press(500, &CPromptDialog::ok);
    EXPECT_EQ(RunMainMenu(&setup, nullptr, kScript, 902, nullptr, &audio), 0);
}

TEST_F(MenuDataTest, EndOfMissionScreensOfBothSidesAndResults)
{
    for (bool human : {true, false}) {
        for (bool victory : {true, false}) {
            // Each run is scheduled from the current clock, so the four runs follow one another.
            const std::uint64_t t = source.Now();
            Check(t + 100, [this, human, victory] {
                auto* e = dynamic_cast<CEndMissionDialog*>(Top());
                ASSERT_NE(e, nullptr);
                ExpectBuilt({&e->start, &e->cancel});
                EXPECT_TRUE(e->save.IsValid());
                EXPECT_GT(e->missionTime.GetWindowRect().Width(), 0);
                ExpectTable(human ? "ENDMISSIONHUMAN_FRAME" : "ENDMISSIONDEMON_FRAME");
                Shot(std::string("end_") + (human ? "first_side" : "second_side") + (victory ? "_victory" : "_defeat"));
            });
            Press(t + 200, &CEndMissionDialog::cancel);
            // CANCEL ends the end-of-mission screen with 8 in every one of the four cases.
            EXPECT_EQ(RunEndMissionDialog(&setup, kScript, human, victory, victory, true, 90, 75, 902, nullptr, &audio),
                      8);
        }
    }
}

TEST_F(MenuDataTest, TheMultiplayerScreensAreBuiltWithTheirPicturesAndNames)
{
    // The script host is loaded once and shared by the three multiplayer screens.
    CScriptHost host;
    LoadMenuScript(host, kScript);
    // A map for the lobby to show.
    setup.AddMap({"DEBRIS (2)", 2});
    // An edit box counts as shown if it has a non-zero width.
    auto editsShown = [this](std::initializer_list<const CMenuEditBox*> edits) {
        for (const CMenuEditBox* e : edits)
            EXPECT_GT(e->GetWindowRect().Width(), 0);
    };

    // The session screen.
    Check(100, [&] {
        auto* s = dynamic_cast<CSessionDialog*>(Top());
        ASSERT_NE(s, nullptr);
        ExpectBuilt({&s->back, &s->join, &s->create, &s->up, &s->down, &s->search});
        EXPECT_TRUE(s->thumb.IsValid());
        editsShown({&s->nickname, &s->address});
        ExpectTable("MULTIPLAYER1_FRAME");
        Shot("session");
    });
    Press(200, &CSessionDialog::back);
    // BACK on the session screen gives 0.
    EXPECT_EQ(RunSessionDialog(&setup, nullptr, &host, 902, nullptr, &audio, nullptr, nullptr), 0);

    // The lobby as a guest sees it (no session), with its seat rows and the texts of the menu's folder.
    Check(source.Now() + 100, [&] {
        auto* l = dynamic_cast<CLobbyDialog*>(Top());
        ASSERT_NE(l, nullptr);
        ExpectBuilt(
            {&l->back, &l->start, &l->optionsButton, &l->gameTypeLeft, &l->gameTypeRight, &l->mapLeft, &l->mapRight});
        for (std::size_t k = 0; k < 8; ++k) {
            ExpectBuilt({&l->stateLeft[k], &l->stateRight[k], &l->colourLeft[k], &l->colourRight[k], &l->teamLeft[k],
                         &l->teamRight[k], &l->colour[k], &l->team[k], &l->vav[k], &l->dem[k]});
            editsShown({&l->names[k]});
        }
        editsShown({&l->gameTypeName, &l->mapName});
        // With no session, seat 1 reads "OPEN".
        EXPECT_EQ(l->GetLobbyState()->GetSlotName(1), CStr("OPEN"));
        ExpectTable("MULTIPLAYER2_FRAME");
        Shot("lobby");
    });
    Press(source.Now() + 200, &CLobbyDialog::back);
    EXPECT_EQ(RunLobbyDialog(&setup, nullptr, &host, 902, nullptr, &audio, nullptr, nullptr), 0);

    // The lobby options, against the computer and between players.
    for (bool gameTypeTwo : {true, false}) {
        Check(source.Now() + 100, [&, gameTypeTwo] {
            auto* o = dynamic_cast<CLobbyOptionsDialog*>(Top());
            ASSERT_NE(o, nullptr);
            ExpectBuilt({&o->back, &o->apply, &o->research, &o->repair, &o->sell, &o->noHarvest, &o->defaults,
                         &o->small, &o->normal, &o->huge});
            if (gameTypeTwo)
                ExpectBuilt({&o->weak, &o->computerNormal, &o->hard});
            editsShown({&o->cash});
            ExpectTable("MULTIPLAYER3_FRAME");
            Shot(gameTypeTwo ? "lobby_options_against_computer" : "lobby_options");
        });
        Press(source.Now() + 200, &CLobbyOptionsDialog::back);
        // Receives the open dialog; the run's return value is not checked.
        CLobbyOptionsDialog* open = nullptr;
        RunLobbyOptionsDialog(&setup, nullptr, &host, gameTypeTwo, 902, nullptr, &open, MenuSounds{});
    }
}

TEST_F(MenuDataTest, TheFourLoadingScreensHaveTheirPictures)
{
    for (int n = 1; n <= 4; ++n) {
        // The loader scripts are numbered 1 to 4.
        const std::string path = "loader\\loading_" + std::to_string(n) + ".sss";
        CLoadingScreen screen;
        // Built with no parent window.
        ASSERT_TRUE(screen.Create(path.c_str(), nullptr)) << path;
        // Four pictures, each with a loaded bitmap.
        EXPECT_EQ(screen.PictureCount(), 4) << path;
        for (int i = 0; i < screen.PictureCount(); ++i)
            EXPECT_NE(screen.GetPicture(i).bitmap, nullptr) << path << " picture " << i;
        // Drawn at half and at full progress, with a picture saved of each.
        EXPECT_TRUE(screen.SetProgress(0.5f));
        Shot("loading_" + std::to_string(n) + "_half");
        EXPECT_TRUE(screen.SetProgress(1.0f));
        Shot("loading_" + std::to_string(n) + "_whole");
        // The background covers the frame.
        EXPECT_NE(desktop.Screen().ColourAt(192 + 5, 144 + 5), kBlack) << path;
    }
}

TEST_F(MenuDataTest, TheMenuSoundsDecode)
{
    // A real audio device, since here the files themselves must decode.
    CAudioDevice library(0);
    for (const char* file : {"menu\\sounds\\click.wav", "menu\\sounds\\test.wav"}) {
        // The sound is owned and released at the end of each pass.
        std::unique_ptr<CSound> sound(library.CreateSoundSource(file, 0.5f, 2));
        ASSERT_NE(sound, nullptr) << file;
        // Each sound lasts more than 10 ms and plays at 22050 samples a second.
        EXPECT_GT(sound->GetDuration(), 0.01f) << file;
        EXPECT_EQ(sound->GetSamplesPerSecond(), 22050) << file;
    }
}

} // namespace
