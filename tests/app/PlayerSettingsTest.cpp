// The player's settings in the settings store: options stored as the integer part of x 256, defaults, values that
// are missing or mistyped, the hot-key value of the right size only, the savegame index with its gaps
// and its names longer than their buffer, and its rewrite in one write of the file.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "app/PlayerSettings.h"
#include "base/registry/RegistryKey.h"
#include "platform/codepage/CodePage.h"
#include "platform/paths/UserPaths.h"
#include "platform/settings/SettingsStore.h"
#include "tests/app/FakeGameSetup.h"
#include "tests/support/TestSupport.h"

namespace {

using brktest::FakeGameSetup;

std::string SavegameKey(int index) { return std::string(kSettingsKey) + "\\Savegame " + std::to_string(index); }

bool KeyExists(const std::string& key)
{
    CRegistryReader reader(HKEY_CURRENT_USER, key.c_str());
    return reader.IsOpen();
}

void WriteSavegame(int index, const char* name, std::uint32_t species, std::uint32_t layout, const char* data)
{
    CRegistryWriter writer(HKEY_CURRENT_USER, SavegameKey(index).c_str());
    ASSERT_TRUE(writer.IsOpen());
    if (name != nullptr)
        writer.WriteString(nullptr, name);
    writer.WriteDword("Species", species);
    writer.WriteDword("Layout", layout);
    if (data != nullptr)
        writer.WriteString("Data", data);
}

// Every test starts without the settings file.
class PlayerSettings : public testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(plat::SettingsFilePath()); }
};

TEST_F(PlayerSettings, WithoutSettingsTheDefaultsAndNoSavegames)
{
    FakeGameSetup setup;
    setup.savegames.push_back({"stale", 0, 0, ""});
    SetDefaultOptions(&setup);
    LoadOptions(&setup);
    LoadSavegameIndex(&setup);
    EXPECT_FLOAT_EQ(setup.options.mouseSensitivity, 0.5f);
    EXPECT_FLOAT_EQ(setup.options.wheelSensitivity, 0.5f);
    EXPECT_FLOAT_EQ(setup.options.movementSpeed, 0.5f);
    EXPECT_FALSE(setup.options.invertMouse);
    EXPECT_FALSE(setup.options.invertWheel);
    EXPECT_FALSE(setup.options.highlight);
    EXPECT_NEAR(setup.options.speechVolume, 0.63095737f, 1e-6f);
    EXPECT_FLOAT_EQ(setup.options.sfxVolume, 1.0f);
    EXPECT_NEAR(setup.options.musicVolume, 0.31622776f, 1e-6f);
    EXPECT_TRUE(setup.savegames.empty());

    // Null setups are left alone.
    SetDefaultOptions(nullptr);
    LoadOptions(nullptr);
    LoadSavegameIndex(nullptr);
    EXPECT_TRUE(SaveOptions(nullptr));
}

TEST_F(PlayerSettings, FloatsAreStoredAsTheIntegerPartOfTimes256)
{
    struct Case {
        float value;
        std::uint32_t stored;
    };
    const Case cases[] = {
        {0.5f, 128},        {0.78125f, 200}, {0.63095737f, 161}, // 161.52: not rounded up
        {0.31622776f, 80},  {1.0f, 256},     {0.0f, 0},
        {0.001f, 0},        {0.002f, 0},     {0.99f / 256.0f, 0},
        {1.0f / 256.0f, 1}, {0.57f, 145}, // 145.92
        {-0.5f, 0},         {NAN, 0},        {1e12f, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredFromFloat(c.value), c.stored) << c.value;
    EXPECT_FLOAT_EQ(FloatFromStored(200), 0.78125f);
    EXPECT_FLOAT_EQ(FloatFromStored(161), 0.62890625f);

    // A value survives any number of saves and loads unchanged once it has been stored.
    FakeGameSetup setup;
    SetDefaultOptions(&setup);
    setup.options.invertWheel = true;
    ASSERT_TRUE(SaveOptions(&setup));
    FakeGameSetup first;
    LoadOptions(&first);
    ASSERT_TRUE(SaveOptions(&first));
    FakeGameSetup second;
    LoadOptions(&second);
    EXPECT_FLOAT_EQ(second.options.speechVolume, 161.0f / 256.0f);
    EXPECT_FLOAT_EQ(second.options.speechVolume, first.options.speechVolume);
    EXPECT_TRUE(second.options.invertWheel);
    EXPECT_FALSE(second.options.invertMouse);

    CRegistryReader reader(HKEY_CURRENT_USER, kSettingsKey);
    std::uint32_t stored = 0;
    ASSERT_TRUE(reader.ReadDword("SpeechVolume", &stored));
    EXPECT_EQ(stored, 161u);
    ASSERT_TRUE(reader.ReadDword("MusicVolume", &stored));
    EXPECT_EQ(stored, 80u);
    ASSERT_TRUE(reader.ReadDword("SfxVolume", &stored));
    EXPECT_EQ(stored, 256u);
    ASSERT_TRUE(reader.ReadDword("MouseSensitivity", &stored));
    EXPECT_EQ(stored, 128u);
}

TEST_F(PlayerSettings, MissingOrMistypedValuesKeepTheCurrentOnes)
{
    {
        CRegistryWriter writer(HKEY_CURRENT_USER, kSettingsKey);
        writer.WriteDword("MouseSensitivity", 200);
        writer.WriteString("WheelSensitivity", "64"); // a text, not a number
        std::uint8_t two[2] = {1, 0};
        writer.WriteBinary("MovementSpeed", two, 2);
        writer.WriteDword("Highlight", 5);
        writer.WriteDword("InvertMouse", 0);
    }
    FakeGameSetup setup;
    SetDefaultOptions(&setup);
    setup.options.wheelSensitivity = 0.25f;
    setup.options.invertMouse = true;
    LoadOptions(&setup);
    EXPECT_FLOAT_EQ(setup.options.mouseSensitivity, 0.78125f);
    EXPECT_FLOAT_EQ(setup.options.wheelSensitivity, 0.25f);
    EXPECT_FLOAT_EQ(setup.options.movementSpeed, 0.5f);
    EXPECT_TRUE(setup.options.highlight);
    EXPECT_FALSE(setup.options.invertMouse);
    EXPECT_FLOAT_EQ(setup.options.sfxVolume, 1.0f);
}

TEST_F(PlayerSettings, HotkeysOnlyFromAValueOfExactly156Bytes)
{
    HotkeyTable table = DefaultHotkeys();
    HotkeyTable stored{};
    stored.fill('Q');
    for (std::uint32_t size : {155u, 157u, 0u}) {
        std::vector<std::uint8_t> bytes(size, 'Z');
        CRegistryWriter writer(HKEY_CURRENT_USER, kSettingsKey);
        writer.WriteBinary("Hotkeys", bytes.data(), size);
        LoadHotkeys(table);
        EXPECT_EQ(table, DefaultHotkeys()) << size;
    }
    {
        CRegistryWriter writer(HKEY_CURRENT_USER, kSettingsKey);
        writer.WriteDword("Hotkeys", 1); // the wrong type
    }
    LoadHotkeys(table);
    EXPECT_EQ(table, DefaultHotkeys());
    {
        CRegistryWriter writer(HKEY_CURRENT_USER, kSettingsKey);
        writer.WriteBinary("Hotkeys", stored.data(), kHotkeyTableSize);
    }
    LoadHotkeys(table);
    EXPECT_EQ(table, stored);
}

TEST_F(PlayerSettings, SavegameIndexLoadsUntilTheFirstGapOrIncompleteEntry)
{
    WriteSavegame(0, "First", 0, 3, "C1_00.sav");
    WriteSavegame(1, "Second", 1, 10, nullptr); // no file: empty
    WriteSavegame(2, "Third", 7, 4, "x.sav");   // any nonzero species is the second side
    WriteSavegame(4, "After the gap", 0, 1, "y.sav");
    WriteSavegame(6, "After a real gap", 0, 1, "w.sav");
    FakeGameSetup setup;
    LoadSavegameIndex(&setup);
    ASSERT_EQ(setup.savegames.size(), 3u);
    EXPECT_EQ(setup.savegames[0].name, "First");
    EXPECT_EQ(setup.savegames[0].side, 0);
    EXPECT_EQ(setup.savegames[0].layout, 3);
    EXPECT_EQ(setup.savegames[0].data, "C1_00.sav");
    EXPECT_EQ(setup.savegames[1].side, 1);
    EXPECT_EQ(setup.savegames[1].layout, 10);
    EXPECT_EQ(setup.savegames[1].data, "");
    EXPECT_EQ(setup.savegames[2].side, 1);

    // An entry without its name ends the list there.
    WriteSavegame(3, nullptr, 0, 1, "z.sav");
    LoadSavegameIndex(&setup);
    EXPECT_EQ(setup.savegames.size(), 3u);

    // The next save writes the index without the gap and what followed it.
    ASSERT_TRUE(SaveSavegameIndex(&setup));
    // The deletion runs to the first missing subkey (5), so the nameless 3 and the 4 after it go; the 6
    // beyond the real gap stays, unread and unwritten.
    EXPECT_TRUE(KeyExists(SavegameKey(2)));
    EXPECT_FALSE(KeyExists(SavegameKey(3)));
    EXPECT_FALSE(KeyExists(SavegameKey(4)));
    EXPECT_TRUE(KeyExists(SavegameKey(6)));
    FakeGameSetup again;
    LoadSavegameIndex(&again);
    ASSERT_EQ(again.savegames.size(), 3u);
    EXPECT_EQ(again.savegames[2].name, "Third");
    EXPECT_EQ(again.savegames[2].data, "x.sav");
}

TEST_F(PlayerSettings, ANameLongerThanItsBufferIsReadCutAtACharacterAndTheListGoesOn)
{
    // The name's buffer holds 126 bytes and the terminator. In the two-byte code page 0x82 leads a
    // character of two bytes: one that would end past byte 126 is left out whole.
    const std::string twoByteAtTheLimit = std::string(125, 'd') + "\x82\x60" + "tail";
    struct Case {
        plat::codepage::Mode mode;
        std::string stored;
        std::string read;
    };
    const Case cases[] = {
        {plat::codepage::Mode::SingleByte1250, std::string(126, 'a'), std::string(126, 'a')},
        {plat::codepage::Mode::SingleByte1250, std::string(127, 'b'), std::string(126, 'b')},
        {plat::codepage::Mode::SingleByte1250, "VAV 1 start: " + std::string(135, 'c'),
         "VAV 1 start: " + std::string(113, 'c')},
        {plat::codepage::Mode::SingleByte1250, twoByteAtTheLimit, twoByteAtTheLimit.substr(0, 126)},
        {plat::codepage::Mode::DoubleByte, twoByteAtTheLimit, std::string(125, 'd')},
        {plat::codepage::Mode::DoubleByte, std::string(124, 'e') + "\x82\x60" + "tail",
         std::string(124, 'e') + "\x82\x60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const plat::codepage::ScopedMode mode(c.mode);
        std::filesystem::remove(plat::SettingsFilePath());
        WriteSavegame(0, "Before", 0, 1, "before.sav");
        WriteSavegame(1, c.stored.c_str(), 1, 4, "long.sav");
        WriteSavegame(2, "After", 0, 2, "after.sav");
        FakeGameSetup setup;
        LoadSavegameIndex(&setup);
        ASSERT_EQ(setup.savegames.size(), 3u);
        EXPECT_EQ(setup.savegames[0].name, "Before");
        EXPECT_EQ(setup.savegames[1].name, c.read);
        EXPECT_EQ(setup.savegames[1].data, "long.sav");
        EXPECT_EQ(setup.savegames[1].side, 1);
        EXPECT_EQ(setup.savegames[1].layout, 4);
        EXPECT_EQ(setup.savegames[2].name, "After");
        EXPECT_EQ(setup.savegames[2].data, "after.sav");
        // Written back, the list reads the same again.
        ASSERT_TRUE(SaveSavegameIndex(&setup));
        FakeGameSetup again;
        LoadSavegameIndex(&again);
        ASSERT_EQ(again.savegames.size(), 3u);
        EXPECT_EQ(again.savegames[1].name, c.read);
    }
}

// Twins (names one after the cut) on a record whose screens' lists show no more than a number of
// characters: the number of each later twin takes the place of as much of its end as it needs to show,
// without the blanks before it; a name that shows whole takes its number at its end.
TEST_F(PlayerSettings, ATwinsNumberStaysWithinWhatTheListsShow)
{
    class NarrowLists : public FakeGameSetup {
    public:
        explicit NarrowLists(std::size_t widest) : widest_(widest) {}
        bool SavegameNameShows(const std::string& name) const override { return name.size() <= widest_; }

    private:
        std::size_t widest_;
    };
    const std::string common = "Campaign game by the dunes at dusk" + std::string(100, 'x');
    struct Case {
        std::size_t widest;
        std::vector<std::string> stored, read;
    };
    const Case cases[] = {
        {30,
         {common + " one", common + " two", common + " three"},
         {common.substr(0, 126), "Campaign game by the dunes (2)", "Campaign game by the dunes (3)"}},
        {31, {common + " one", common + " two"}, {common.substr(0, 126), "Campaign game by the dunes (2)"}},
        {126, {common + " one", common + " two"}, {common.substr(0, 126), common.substr(0, 122) + " (2)"}},
        {30, {"Mine", "Mine"}, {"Mine", "Mine (2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.widest) + " " + c.stored.back());
        std::filesystem::remove(plat::SettingsFilePath());
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            WriteSavegame(static_cast<int>(i), c.stored[i].c_str(), 0, 1, "");
        NarrowLists setup(c.widest);
        LoadSavegameIndex(&setup);
        std::vector<std::string> read;
        for (const SavegameEntry& e : setup.savegames)
            read.push_back(e.name);
        EXPECT_EQ(read, c.read);
    }
}

TEST_F(PlayerSettings, SavingTwoAfterFiveLeavesExactlyTwoInOneWrite)
{
    FakeGameSetup five;
    for (int i = 0; i < 5; ++i)
        five.savegames.push_back({"Game " + std::to_string(i), static_cast<std::uint16_t>(i % 2),
                                  static_cast<std::uint16_t>(i), "g" + std::to_string(i) + ".sav"});
    ASSERT_TRUE(SaveSavegameIndex(&five));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(KeyExists(SavegameKey(i)));

    FakeGameSetup two;
    two.savegames.push_back({"Kept", 1, 6, ""});
    two.savegames.push_back({"Also kept", 0, 2, "k.sav"});
    struct stat before {};
    ASSERT_EQ(::stat(plat::SettingsFilePath().c_str(), &before), 0);
    ASSERT_TRUE(SaveSavegameIndex(&two));
    EXPECT_TRUE(KeyExists(SavegameKey(0)));
    EXPECT_TRUE(KeyExists(SavegameKey(1)));
    for (int i = 2; i < 5; ++i)
        EXPECT_FALSE(KeyExists(SavegameKey(i))) << i;
    {
        CRegistryReader reader(HKEY_CURRENT_USER, SavegameKey(0).c_str());
        char data[8] = "x";
        EXPECT_FALSE(reader.ReadString("Data", data, 7)); // an empty file is not written
    }

    // The deletion and the rewrite reach the disk together: when the file cannot be written, the old
    // index stays whole on disk.
    const auto old = brktest::ReadWholeFile(plat::SettingsFilePath());
    const std::string blocker = plat::SettingsFilePath() + ".tmp" + std::to_string(::getpid());
    ASSERT_TRUE(std::filesystem::create_directory(blocker));
    EXPECT_FALSE(SaveSavegameIndex(&five));
    EXPECT_FALSE(SaveOptions(&five));
    std::filesystem::remove(blocker);
    EXPECT_EQ(*brktest::ReadWholeFile(plat::SettingsFilePath()), *old);

    // A null setup only deletes.
    ASSERT_TRUE(SaveSavegameIndex(nullptr));
    EXPECT_FALSE(KeyExists(SavegameKey(0)));
}

TEST_F(PlayerSettings, TheIndexKeepsTheMarkOfAGameWaitingForItsFile)
{
    FakeGameSetup setup;
    setup.savegames.push_back({"Waiting", 0, 4, ""});
    setup.savegames.back().awaitingFile = true;
    setup.savegames.push_back({"Written", 1, 2, "w.sav"});
    ASSERT_TRUE(SaveSavegameIndex(&setup));
    {
        CRegistryReader reader(HKEY_CURRENT_USER, SavegameKey(1).c_str());
        std::uint32_t pending = 7;
        EXPECT_FALSE(reader.ReadDword("Pending", &pending)) << "written only for a game that waits";
    }
    FakeGameSetup again;
    LoadSavegameIndex(&again);
    ASSERT_EQ(again.savegames.size(), 2u);
    EXPECT_TRUE(again.savegames[0].awaitingFile);
    EXPECT_EQ(again.savegames[0].layout, 4);
    EXPECT_FALSE(again.savegames[1].awaitingFile);
    EXPECT_EQ(again.savegames[1].data, "w.sav");

    // An index written before the mark existed reads as games that wait for nothing.
    std::filesystem::remove(plat::SettingsFilePath());
    WriteSavegame(0, "Older", 0, 3, nullptr);
    LoadSavegameIndex(&again);
    ASSERT_EQ(again.savegames.size(), 1u);
    EXPECT_FALSE(again.savegames[0].awaitingFile);
}

// A write of the settings that fails is logged and handed to the player once, with its reason, until a
// write succeeds again; the file on disk stays as it was.
TEST_F(PlayerSettings, AFailedWriteIsReportedOnceAndLeavesTheFileAsItWas)
{
    const std::string folder = plat::SettingsDirectory();
    const std::string blocker = plat::SettingsFilePath() + ".tmp" + std::to_string(::getpid());
    struct Case {
        const char* name;
        std::function<bool()> block; // false: the case cannot be made here
        std::function<void()> unblock;
        const char* reason;
    };
    const Case cases[] = {
        {"the temporary file's name taken by a folder", [&] { return std::filesystem::create_directory(blocker); },
         [&] { std::filesystem::remove(blocker); }, "Is a directory"},
        // (A process that may write anywhere cannot be kept out of a folder.)
        {"a folder without write permission", [&] { return ::geteuid() != 0 && ::chmod(folder.c_str(), 0500) == 0; },
         [&] { ::chmod(folder.c_str(), 0700); }, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGameSetup setup;
        setup.savegames.push_back({"Kept", 0, 1, "k.sav"});
        ASSERT_TRUE(SaveOptions(&setup));
        ASSERT_TRUE(SaveSavegameIndex(&setup));
        const auto old = brktest::ReadWholeFile(plat::SettingsFilePath());
        ASSERT_TRUE(old.has_value());
        if (!c.block())
            continue;
        setup.options.musicVolume = 0.25f;
        setup.savegames.push_back({"Lost", 1, 2, "l.sav"});
        brktest::ErrorCapture capture;
        EXPECT_FALSE(SaveOptions(&setup));
        EXPECT_EQ(setup.notice.rfind("Could not save the settings: could not make ", 0), 0u) << setup.notice;
        EXPECT_NE(setup.notice.find(c.reason), std::string::npos) << setup.notice;
        const std::string logged = capture.Text();
        EXPECT_NE(logged.find("Could not save the settings!"), std::string::npos) << logged;
        EXPECT_NE(logged.find(plat::SettingsFilePath()), std::string::npos) << logged;
        // Further failures are not reported again.
        setup.notice.clear();
        EXPECT_FALSE(SaveSavegameIndex(&setup));
        EXPECT_FALSE(SaveOptions(&setup));
        EXPECT_TRUE(setup.notice.empty());
        EXPECT_EQ(capture.Text(), logged);
        EXPECT_EQ(*brktest::ReadWholeFile(plat::SettingsFilePath()), *old);
        // A write that succeeds ends the run of failures: the next one is reported again.
        c.unblock();
        EXPECT_TRUE(SaveSavegameIndex(&setup));
        EXPECT_TRUE(plat::SettingsWriteError().empty());
        ASSERT_TRUE(c.block());
        EXPECT_FALSE(SaveOptions(&setup));
        EXPECT_FALSE(setup.notice.empty());
        c.unblock();
        EXPECT_TRUE(SaveOptions(&setup));
    }
}

TEST_F(PlayerSettings, AppDataFolderIsMadeAndEndsInASlash)
{
    const CCountedString folder = GetAppDataFolder();
    const std::string text = folder.c_str();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '/');
    EXPECT_EQ(text, plat::UserDataDirectory() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(text));
    FakeGameSetup setup;
    StoreAppDataFolder(&setup);
    EXPECT_EQ(setup.appDataFolder, text);
    StoreAppDataFolder(nullptr);
}

} // namespace
