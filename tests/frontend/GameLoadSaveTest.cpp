// The load and save screens over the savegame list: which record a name finds, what saving and
// deleting do to the list and the files, the buttons' states, and the file names that are never
// deleted.

#include <filesystem>
#include <fstream>

#include "app/PlayerSettings.h"
#include "app/SavegameCatalogueAccess.h"
#include "base/registry/RegistryKey.h"
#include "frontend/GameLoadSaveDialogs.h"
#include "frontend/MenuRunners.h"
#include "platform/settings/SettingsStore.h"
#include "tests/frontend/MenuScreenTestSupport.h"

namespace {

using namespace plat::ui;
using menutest::kMenuScript;
namespace fs = std::filesystem;

// Each test loads the menu script into host and uses a fresh temporary folder as the application
// folder. Side 1 and level 6 are set here, and the save tests expect a saved record to take them
// as second_side and layout.
class LoadSaveTest : public menutest::MenuTest {
public:
    LoadSaveTest()
    {
        LoadMenuScript(host, kMenuScript);
        // The trailing slash lets folder + "b.sav" name a file inside the folder.
        folder = brktest::MakeTempDir("saves") + "/";
        // setup keeps a pointer into folder's buffer, so folder must not be reassigned afterwards.
        setup.application_folder = folder.c_str();
        setup.side = 1;
        setup.level = 6;
    }
    ~LoadSaveTest() override { ForgetScriptPath(&host); }

    // Returns null when no screen is open or when the top screen is of another type.
    template <class T> T* Screen() const
    {
        return desktop.ModalStack().empty() ? nullptr : dynamic_cast<T*>(desktop.ModalStack().back());
    }
    // Selects a line of the screen's list as a press on it does.
    template <class T> void Select(std::uint64_t time, int line)
    {
        At(time, [this, line] {
            T* screen = Screen<T>();
            ASSERT_NE(screen, nullptr);
            screen->list.SetCurSel(line);
            screen->SendMessage(WM_COMMAND, MakeWParam(T::kList, LBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(&screen->list));
        });
    }
    // Sends a button's command straight to the topmost screen, without a click at a position.
    void Command(std::uint64_t time, int id)
    {
        At(time, [this, id] {
            Dialog* top = desktop.ModalStack().back();
            top->SendMessage(WM_COMMAND, MakeWParam(id, BN_CLICKED), 0);
        });
    }
    // Replaces the whole name text. The tests then expect the save and delete buttons to follow
    // the new text.
    void Type(std::uint64_t time, const char* text)
    {
        At(time, [this, text] { Screen<CGameSaveDialog>()->name.SetWindowText(text); });
    }
    // Writes a small file and returns its path so the tests can check later whether it still
    // exists.
    std::string MakeFile(const std::string& path)
    {
        std::ofstream(path) << "saved";
        return path;
    }
    // In these tests Load answers 3 and Save answers 5 when they act, and both answer 0 when the
    // screen is left.
    int Load() { return RunGameLoadDialog(&setup, &host, 902, nullptr, nullptr, nullptr, nullptr); }
    int Save() { return RunGameSaveDialog(&setup, &host, 902, nullptr, nullptr, nullptr, nullptr); }
    // The record names in list order, which is also the order of the screen's lines.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& r : setup.savegames)
            names.push_back(r.name.c_str());
        return names;
    }

    CScriptHost host;
    std::string folder;
};

TEST_F(LoadSaveTest, LoadTakesTheFirstRecordOfTheNameByteForByte)
{
    // The first and third records share the bytes "alpha". The second differs only in case, so it
    // is a name of its own.
    setup.AddSavegame("alpha", 1, 0, "a1.sav");
    setup.AddSavegame("Alpha", 2, 1, "A2.sav");
    setup.AddSavegame("alpha", 3, 1, "a3.sav");
    struct Case {
        int line;
        std::uint32_t side, level;
        const char* name;
        const char* file;
    };
    const Case cases[] = {{2, 0, 1, "alpha", "a1.sav"}, {1, 1, 2, "Alpha", "A2.sav"}, {0, 0, 1, "alpha", "a1.sav"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Rebase();
        At(50, [this] {
            auto* screen = Screen<CGameLoadDialog>();
            EXPECT_EQ(screen->list.GetItemCount(), 3);
            EXPECT_STREQ(screen->list.GetItemText(1).c_str(), "Alpha");
            EXPECT_FALSE(screen->load.IsWindowEnabled());
            // The list and its thumb where the script put them.
            EXPECT_EQ(screen->list.GetWindowRect(), Rect::FromSize(Origin().x + 300, Origin().y + 200, 200, 150));
            EXPECT_EQ(screen->thumb.GetWindowRect(), Rect::FromSize(Origin().x + 510, Origin().y + 200, 10, 150));
            EXPECT_EQ(Pixel({Origin().x + 515, Origin().y + 210}), Rgb(150, 150, 150)) << "the thumb at the top";
        });
        Select<CGameLoadDialog>(100, c.line);
        At(150, [this] { EXPECT_TRUE(Screen<CGameLoadDialog>()->load.IsWindowEnabled()); });
        Click(200, "GAMELOAD_FRAME", "BUTTON_LOAD");
        EXPECT_EQ(Load(), 3);
        EXPECT_EQ(setup.kind, 3u);
        EXPECT_EQ(setup.side, c.side);
        EXPECT_EQ(setup.level, c.level);
        EXPECT_STREQ(setup.savegame_description.c_str(), c.name);
        EXPECT_STREQ(setup.savegame_file.c_str(), c.file);
    }
}

TEST_F(LoadSaveTest, DownStepsTheListForwardAndUpBackTowardsItsTopOnBothScreens)
{
    // Twenty records are enough to make the list scroll, so Down has room to move the thumb.
    for (int i = 0; i < 20; ++i)
        setup.AddSavegame(("game " + std::to_string(i)).c_str(), 0, 0, "");
    const struct {
        const char* frame;
        const char* leave;
        bool load;
    } screens[] = {{"GAMELOAD_FRAME", "BUTTON_CANCEL", true}, {"GAMESAVE_FRAME", "BUTTON_BACK", false}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.frame);
        Rebase();
        std::vector<int> offsets;
        const auto note = [this, &offsets] {
            offsets.push_back(Screen<CSavegameListScreen>()->thumb.GetThumbOffset());
        };
        // At the top Up stays; Down, Down, Up, Up go forward twice and back to the top (clicks further
        // apart than a double click).
        std::uint64_t t = 50;
        for (const char* button : {"BUTTON_UP", "BUTTON_DOWN", "BUTTON_DOWN", "BUTTON_UP", "BUTTON_UP"}) {
            Click(t, screen.frame, button);
            At(t + 100, note);
            t += 1000;
        }
        Click(t, screen.frame, screen.leave);
        EXPECT_EQ(screen.load ? Load() : Save(), 0);
        ASSERT_EQ(offsets.size(), 5u);
        EXPECT_EQ(offsets[0], 0);
        EXPECT_GT(offsets[1], 0);
        EXPECT_GT(offsets[2], offsets[1]);
        // Down then Up returns to the same offset, so the steps are symmetric.
        EXPECT_EQ(offsets[3], offsets[1]);
        EXPECT_EQ(offsets[4], 0);
    }
}

TEST_F(LoadSaveTest, AnEmptyListKeepsLoadDisabledAndCancelAnswersZero)
{
    At(50, [this] {
        EXPECT_EQ(Screen<CGameLoadDialog>()->list.GetItemCount(), 0);
        EXPECT_FALSE(Screen<CGameLoadDialog>()->load.IsWindowEnabled());
    });
    // With the list empty, Load does nothing and the screen stays open, as the next check shows.
    Click(100, "GAMELOAD_FRAME", "BUTTON_LOAD");
    At(150, [this] { EXPECT_NE(Screen<CGameLoadDialog>(), nullptr); });
    Click(200, "GAMELOAD_FRAME", "BUTTON_CANCEL");
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(setup.kind, 0u);
    Rebase();
    // On the empty list Return loads nothing, and Escape then leaves with 0.
    Key(100, VK_RETURN);
    Key(200, VK_ESCAPE);
    EXPECT_EQ(Load(), 0);
}

TEST_F(LoadSaveTest, SaveButtonsFollowTheSelectionAndTheName)
{
    setup.AddSavegame("alpha", 1, 0, "");
    At(50, [this] {
        auto* s = Screen<CGameSaveDialog>();
        EXPECT_FALSE(s->save.IsWindowEnabled());
        EXPECT_FALSE(s->remove.IsWindowEnabled());
        EXPECT_TRUE(s->list.IsWindowEnabled());
    });
    Select<CGameSaveDialog>(100, 0);
    At(150, [this] {
        auto* s = Screen<CGameSaveDialog>();
        EXPECT_EQ(s->name.GetWindowText(), "alpha");
        EXPECT_TRUE(s->save.IsWindowEnabled());
        EXPECT_TRUE(s->remove.IsWindowEnabled());
    });
    struct Step {
        const char* text;
        bool remove, save;
    };
    // "alphA" differs from the record's name byte for byte, so Delete stays off while Save is on.
    // An empty name turns both off, the exact name turns both on, and a new name turns on only
    // Save.
    const Step steps[] = {{"alphA", false, true}, {"", false, false}, {"alpha", true, true}, {"beta", false, true}};
    std::uint64_t t = 200;
    for (const Step& step : steps) {
        Type(t, step.text);
        At(t + 10, [this, step] {
            auto* s = Screen<CGameSaveDialog>();
            EXPECT_EQ(s->remove.IsWindowEnabled(), step.remove) << step.text;
            EXPECT_EQ(s->save.IsWindowEnabled(), step.save) << step.text;
        });
        t += 50;
    }
    // Typed characters reach the name box, which has the keys from the start, and notify as well.
    At(t, [this] { Screen<CGameSaveDialog>()->name.SetWindowText(""); });
    // The name box is emptied first so the fed character is its whole text.
    source.At(t + 10, ManualEventSource::Char('a'));
    At(t + 20, [this] {
        EXPECT_EQ(Screen<CGameSaveDialog>()->name.GetWindowText(), "a");
        EXPECT_TRUE(Screen<CGameSaveDialog>()->save.IsWindowEnabled());
    });
    Click(t + 100, "GAMESAVE_FRAME", "BUTTON_BACK");
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(setup.kind, 0u);
    // Leaving by Back changes nothing in the list.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha"}));
}

TEST_F(LoadSaveTest, SavingAppendsOrReplacesInPlaceDeletingTheOldFile)
{
    const std::string bFile = MakeFile(folder + "b.sav");
    const std::string cFile = MakeFile(folder + "c.sav");
    setup.AddSavegame("a", 0, 0, "");
    setup.AddSavegame("b", 2, 0, "b.sav");
    setup.AddSavegame("b", 3, 0, "c.sav"); // a second record of the same name: never reached
    struct Case {
        const char* name;
        std::vector<std::string> names;
        int replaced; // index of the record that must now hold side and level, or -1
    };
    // Saving under "b" replaces record 1, the first of the two named "b", and saving under "a"
    // replaces record 0. "new" is appended at index 3. An empty name is appended as "tempstr" at
    // index 4.
    const Case cases[] = {
        {"b", {"a", "b", "b"}, 1},
        {"a", {"a", "b", "b"}, 0},
        {"new", {"a", "b", "b", "new"}, 3},
        {"", {"a", "b", "b", "new", "tempstr"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebase();
        Type(100, c.name);
        Command(200, CGameSaveDialog::kSave);
        EXPECT_EQ(Save(), 5);
        EXPECT_EQ(setup.kind, 5u);
        EXPECT_EQ(Names(), c.names);
        const auto& record = setup.savegames[static_cast<std::size_t>(c.replaced)];
        EXPECT_EQ(record.second_side, 1u);
        EXPECT_EQ(record.layout, 6u);
        EXPECT_STREQ(record.data_file.c_str(), "");
        // The old data file name is cleared and the record waits for its level's start to write a
        // new file.
        EXPECT_TRUE(record.awaiting_file) << "its level's start writes its file";
    }
    // Record 2 has the same name as record 1 but was never replaced, so it keeps its file and does
    // not wait for one.
    EXPECT_FALSE(setup.savegames[2].awaiting_file);
    EXPECT_FALSE(fs::exists(bFile)) << "the replaced savegame's file is deleted";
    EXPECT_TRUE(fs::exists(cFile)) << "the second record of the name was not touched";
    EXPECT_STREQ(setup.savegames[2].data_file.c_str(), "c.sav");
}

TEST_F(LoadSaveTest, DeleteRemovesTheRecordAndItsFile)
{
    const std::string aFile = MakeFile(folder + "a.sav");
    setup.AddSavegame("a", 0, 0, "a.sav");
    setup.AddSavegame("nofile", 0, 0, "");
    setup.AddSavegame("z", 0, 0, "");
    Select<CGameSaveDialog>(100, 0);
    Click(150, "GAMESAVE_FRAME", "BUTTON_DELETE");
    At(200, [this] {
        auto* s = Screen<CGameSaveDialog>();
        EXPECT_EQ(s->list.GetItemCount(), 2);
        EXPECT_STREQ(s->list.GetItemText(0).c_str(), "nofile");
    });
    Select<CGameSaveDialog>(250, 0);
    Command(300, CGameSaveDialog::kDelete);
    Click(400, "GAMESAVE_FRAME", "BUTTON_BACK");
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"z"}));
    EXPECT_FALSE(fs::exists(aFile));
}

TEST_F(LoadSaveTest, NamesThatLeaveTheFolderOrAreSharedAreNeverDeleted)
{
    const std::string outside = MakeFile(folder + "../x");
    const std::string absolute = MakeFile(brktest::MakeTempDir("abs") + "/abs.sav");
    fs::create_directories(folder + "a");
    const std::string nested = MakeFile(folder + "a/b");
    const std::string shared = MakeFile(folder + "quick.sav");
    const std::string plain = MakeFile(folder + "plain.sav");
    struct Case {
        const char* file;
        std::string path;
        bool deleted;
    };
    const Case cases[] = {
        {"../x", outside, false},     {absolute.c_str(), absolute, false}, {"a/b", nested, false},
        {"quick.sav", shared, false}, {"plain.sav", plain, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        setup.ClearSavegames();
        setup.AddSavegame("victim", 0, 0, c.file);
        // This record makes quick.sav a shared file name in every case.
        setup.AddSavegame("other", 0, 0, "quick.sav");
        brktest::ErrorCapture warnings;
        // Replacing by saving under the name: the record is updated whatever happens to the file.
        Rebase();
        Type(100, "victim");
        Command(200, CGameSaveDialog::kSave);
        EXPECT_EQ(Save(), 5);
        EXPECT_STREQ(setup.savegames[0].data_file.c_str(), "");
        EXPECT_EQ(fs::exists(c.path), !c.deleted);
        // Each file that is kept must leave a warning, and the deleted plain file must leave none.
        EXPECT_EQ(warnings.Text().empty(), c.deleted) << warnings.Text();

        // Deleting the record: gone from the list, the file stays where it must.
        if (!c.deleted) {
            // Saving cleared the name, so it is restored to let Delete meet the same file name.
            setup.savegames[0].data_file = c.file;
            Rebase();
            Select<CGameSaveDialog>(100, 0);
            Command(150, CGameSaveDialog::kDelete);
            Command(200, CGameSaveDialog::kBack);
            EXPECT_EQ(Save(), 0);
            EXPECT_EQ(Names(), (std::vector<std::string>{"other"}));
            EXPECT_TRUE(fs::exists(c.path));
        }
    }
    EXPECT_TRUE(fs::exists(shared));
}

// Two names of an older game's index that share their first 126 bytes are one after the settings cut
// them: the later one is read numbered and written back so, and each line of the screens then loads,
// overwrites and deletes its own record and file, never its twin's.
TEST_F(LoadSaveTest, TwinNamesAfterTheCutStayApartAndEachLineLoadsOverwritesAndDeletesItsOwn)
{
    // Starts without a settings file so the index holds only the two records written below.
    std::filesystem::remove(plat::SettingsFilePath());
    // 126 identical bytes. After the cut both stored names read the same, and the first becomes
    // exactly common.
    const std::string common(126, 'n');
    const std::string stored[] = {common + " the first", common + " the second"};
    const char* files[] = {"first.sav", "second.sav"};
    for (int i = 0; i < 2; ++i) {
        CRegistryWriter writer(HKEY_CURRENT_USER,
                               (std::string(kSettingsKey) + "\\Savegame " + std::to_string(i)).c_str());
        ASSERT_TRUE(writer.WriteString(nullptr, stored[i].c_str()));
        ASSERT_TRUE(writer.WriteDword("Species", 0));
        ASSERT_TRUE(writer.WriteDword("Layout", static_cast<std::uint32_t>(i + 1)));
        ASSERT_TRUE(writer.WriteString("Data", files[i]));
    }
    // The twin keeps 122 bytes and adds " (2)", 4 more, so it is 126 bytes long, the cut's length.
    const std::string twin = common.substr(0, 122) + " (2)";
    const std::vector<std::string> names = {common, twin};
    // Clears the list and reads the index back from the settings.
    const auto read_index = [this] {
        setup.ClearSavegames();
        CSavegameCatalogueAccess access(setup);
        LoadSavegameIndex(&access);
    };
    const auto make_files = [this, &files] {
        for (const char* file : files)
            MakeFile(folder + file);
    };
    read_index();
    ASSERT_EQ(Names(), names);
    // Written back: the next start reads the same names.
    read_index();
    ASSERT_EQ(Names(), names);
    {
        CRegistryReader reader(HKEY_CURRENT_USER, (std::string(kSettingsKey) + "\\Savegame 1").c_str());
        std::string name;
        ASSERT_TRUE(reader.ReadString(nullptr, name));
        EXPECT_EQ(name, twin);
    }
    make_files();

    // Loading: each line its own file and level.
    for (int line : {1, 0}) {
        SCOPED_TRACE(line);
        Rebase();
        Select<CGameLoadDialog>(100, line);
        Click(200, "GAMELOAD_FRAME", "BUTTON_LOAD");
        EXPECT_EQ(Load(), 3);
        EXPECT_STREQ(setup.savegame_file.c_str(), files[line]);
        EXPECT_EQ(setup.level, static_cast<std::uint32_t>(line + 1));
        EXPECT_EQ(setup.savegame_description.c_str(), names[static_cast<std::size_t>(line)]);
    }

    // Overwriting by the line's name (its own record takes the game) and deleting (its own record goes):
    // the line's own file goes, its twin's stays.
    for (const bool deleting : {false, true})
        for (int line : {1, 0}) {
            SCOPED_TRACE(std::string(deleting ? "delete " : "overwrite ") + std::to_string(line));
            read_index();
            make_files();
            Rebase();
            Select<CGameSaveDialog>(100, line);
            // own is the record of the chosen line and twin the other one, so 1 - line picks the
            // twin.
            const auto own = static_cast<std::size_t>(line), twin = static_cast<std::size_t>(1 - line);
            if (deleting) {
                Command(200, CGameSaveDialog::kDelete);
                Command(300, CGameSaveDialog::kBack);
                EXPECT_EQ(Save(), 0);
                EXPECT_EQ(Names(), (std::vector<std::string>{names[twin]}));
            } else {
                Command(200, CGameSaveDialog::kSave);
                EXPECT_EQ(Save(), 5);
                EXPECT_EQ(Names(), names);
                EXPECT_TRUE(setup.savegames[own].awaiting_file);
                EXPECT_STREQ(setup.savegames[twin].data_file.c_str(), files[twin]);
            }
            EXPECT_FALSE(fs::exists(folder + files[own]));
            EXPECT_TRUE(fs::exists(folder + files[twin]));
        }
}

} // namespace
