// Registry keys over the settings store: typed and exactly sized reads, the zero value of a failed
// read, keys that do not exist, and the store's file.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/registry/RegistryKey.h"
#include "platform/paths/UserPaths.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test works below its own key, so the tests do not see each other's values.
class RegistryTest : public testing::Test {
protected:
    // Builds the key path from a fixed prefix plus the running test's name, then a backslash and
    // `below` when given; Key("Deeper\\Still") in test T ends in "T\\Deeper\\Still". It asks gtest
    // for the current test, so it only works while a test body runs.
    std::string Key(const char* below = nullptr) const
    {
        std::string key = std::string("Software\\Tarn Hollows\\Brandelkorum\\Tests\\") +
                          testing::UnitTest::GetInstance()->current_test_info()->name();
        if (below != nullptr)
            key += std::string("\\") + below;
        return key;
    }
};

// Every value type is written once and read back through a reader opened on the upper-cased path,
// with value names in other cases, so key and value lookup both ignore letter case.
TEST_F(RegistryTest, ValuesReadBackByTypeAndNameInAnyCase)
{
    {
        // The writer sits in its own block so its lifetime ends before the reader below opens the
        // same key.
        CRegistryWriter writer(HKEY_CURRENT_USER, Key().c_str());
        ASSERT_TRUE(writer.IsOpen());
        // A writer and a reader report different access masks; the reader's value is checked
        // below.
        EXPECT_EQ(writer.GetAccess(), 0x20006u);
        EXPECT_TRUE(writer.WriteDword("Volume", 0xDEADBEEF));
        // Stored as 2, not 1: ReadBool below still gives true, so the bool read is not limited to
        // the value 1.
        EXPECT_TRUE(writer.WriteDword("Enabled", 2));
        // Quotes, a backslash, a newline, a control byte and a byte above 0x7F must all come back
        // unchanged.
        EXPECT_TRUE(writer.WriteString("Player", "Name \"with\" quotes\\ and\nlines \x01\xE9"));
        // A null name writes the key's default value, which is read back both with a null name and
        // with the empty name.
        EXPECT_TRUE(writer.WriteString(nullptr, "the default"));
        std::uint8_t block[8] = {0, 1, 2, 3, 0xFF, 0x80, 0x0A, 0x0D};
        EXPECT_TRUE(writer.WriteBinary("Block", block, sizeof block));
    }
    std::string upper = Key();
    // The cast to unsigned char keeps std::toupper's argument in its defined range for bytes above
    // 0x7F.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    CRegistryReader reader(HKEY_CURRENT_USER, upper.c_str());
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.GetAccess(), 0x20019u);
    std::uint32_t number = 0;
    EXPECT_TRUE(reader.ReadDword("VOLUME", &number));
    EXPECT_EQ(number, 0xDEADBEEFu);
    bool flag = false;
    EXPECT_TRUE(reader.ReadBool("enabled", &flag));
    EXPECT_TRUE(flag);
    char text[64];
    // The size is the character limit, one less than the 64-byte buffer, leaving room for the
    // terminator.
    EXPECT_TRUE(reader.ReadString("player", text, 63));
    EXPECT_STREQ(text, "Name \"with\" quotes\\ and\nlines \x01\xE9");
    EXPECT_TRUE(reader.ReadString(nullptr, text, 63));
    EXPECT_STREQ(text, "the default");
    EXPECT_TRUE(reader.ReadString("", text, 63));
    EXPECT_STREQ(text, "the default");
    std::uint8_t block[8] = {};
    // The binary read asks for exactly the 8 bytes stored; bytes 0xFF and 0x0D show that high and
    // control bytes survive.
    EXPECT_TRUE(reader.ReadBinary("Block", block, 8));
    EXPECT_EQ(block[4], 0xFF);
    EXPECT_EQ(block[7], 0x0D);
}

// Each read whose stored type or size differs from the request returns false and writes the zero
// value to its output, as does a read of a missing value.
TEST_F(RegistryTest, AValueOfAnotherTypeOrSizeIsAbsentWithTheZeroValue)
{
    {
        CRegistryWriter writer(HKEY_CURRENT_USER, Key().c_str());
        // The results of these writes are not checked; the reads below are what this test is
        // about.
        writer.WriteDword("Dword", 7);
        writer.WriteString("Text", "abc");
        std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        writer.WriteBinary("Eight", eight, 8);
        writer.WriteBinary("Four", eight, 4);
    }
    CRegistryReader reader(HKEY_CURRENT_USER, Key().c_str());
    std::uint8_t buffer[8];
    // Filling with 0xAA lets the checks tell bytes a failed read cleared from bytes it left alone.
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_FALSE(reader.ReadBinary("Dword", buffer, 4)); // a DWORD is not binary, even of 4 bytes
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[4], 0xAA); // only `size` bytes are cleared
    // Sizes must match exactly in both directions: 8 stored but 4 asked fails, and 4 stored but 8
    // asked fails and clears all 8 requested bytes.
    EXPECT_FALSE(reader.ReadBinary("Eight", buffer, 4));
    EXPECT_FALSE(reader.ReadBinary("Four", buffer, 8));
    EXPECT_EQ(buffer[7], 0);

    std::uint32_t number = 99;
    EXPECT_FALSE(reader.ReadDword("Four", &number)); // binary of 4 bytes is not a DWORD
    EXPECT_EQ(number, 0u);
    number = 99;
    EXPECT_FALSE(reader.ReadDword("Text", &number));
    EXPECT_EQ(number, 0u);
    bool flag = true;
    EXPECT_FALSE(reader.ReadBool("Missing", &flag));
    EXPECT_FALSE(flag);
    // Seven x's plus the terminator fill the array, so a NUL at text[0] shows the failed read
    // wrote an empty string.
    char text[8] = "xxxxxxx";
    EXPECT_FALSE(reader.ReadString("Dword", text, 7));
    EXPECT_EQ(text[0], '\0');
}

// With a 128-byte buffer and a limit of 127, a 127-character value fits and a 128-character one
// fails, leaving an empty string rather than a prefix.
TEST_F(RegistryTest, ReadStringTakesUpToSizeCharacters)
{
    std::string exact(127, 'a');
    std::string longer(128, 'b');
    {
        CRegistryWriter writer(HKEY_CURRENT_USER, Key().c_str());
        writer.WriteString("Exact", exact.c_str());
        writer.WriteString("Longer", longer.c_str());
    }
    CRegistryReader reader(HKEY_CURRENT_USER, Key().c_str());
    char buffer[128];
    EXPECT_TRUE(reader.ReadString("Exact", buffer, 127));
    EXPECT_EQ(std::string(buffer), exact);
    EXPECT_FALSE(reader.ReadString("Longer", buffer, 127));
    EXPECT_EQ(buffer[0], '\0');
    // The whole text, whatever its length; nothing for a value of another type or a missing one.
    std::string whole = "stale";
    // The std::string overload has no limit, so the 128-character value that failed above now
    // succeeds and replaces the earlier contents.
    EXPECT_TRUE(reader.ReadString("Longer", whole));
    EXPECT_EQ(whole, longer);
    EXPECT_TRUE(reader.ReadString("Exact", whole));
    EXPECT_EQ(whole, exact);
    {
        // A second writer adds values while the reader opened above stays open; the reads that
        // follow find them, so the reader does not keep a copy of the key taken when it opened.
        CRegistryWriter writer(HKEY_CURRENT_USER, Key().c_str());
        writer.WriteDword("Number", 7);
        writer.WriteString("Empty", "");
    }
    // An empty string value is present, so the read succeeds even though its result equals the one
    // a failure leaves.
    EXPECT_TRUE(reader.ReadString("Empty", whole));
    EXPECT_EQ(whole, "");
    whole = "stale";
    EXPECT_FALSE(reader.ReadString("Number", whole));
    EXPECT_EQ(whole, "");
    whole = "stale";
    EXPECT_FALSE(reader.ReadString("Missing", whole));
    EXPECT_EQ(whole, "");
}

// A reader on a path that does not exist stays closed and its reads fail with zero values; a
// writer on the same path creates it.
TEST_F(RegistryTest, AMissingKeyAnswersFalseAndAWriterCreatesIt)
{
    CRegistryReader missing(HKEY_CURRENT_USER, Key("Deeper\\Still").c_str());
    EXPECT_FALSE(missing.IsOpen());
    std::uint32_t number = 5;
    EXPECT_FALSE(missing.ReadDword("x", &number));
    EXPECT_EQ(number, 0u);
    char text[4] = "abc";
    EXPECT_FALSE(missing.ReadString("x", text, 3));
    EXPECT_EQ(text[0], '\0');

    {
        // Neither the test's key nor the two levels below it exist yet; the writer still opens, so
        // it creates the whole chain.
        CRegistryWriter writer(HKEY_CURRENT_USER, Key("Deeper\\Still").c_str());
        EXPECT_TRUE(writer.IsOpen());
        // After Close the writer reports closed, an access of 0, and refuses writes.
        writer.Close();
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_EQ(writer.GetAccess(), 0u);
        EXPECT_FALSE(writer.WriteDword("x", 1)); // closed
    }
    // The letter case differs from the path the writer created, so the new key is found
    // case-insensitively.
    CRegistryReader now(HKEY_CURRENT_USER, Key("deeper\\STILL").c_str());
    EXPECT_TRUE(now.IsOpen());
}

// One class that reads and writes shares one key.
class ReadWriteKey : public CRegistryReader, public CRegistryWriter {
public:
    // Base classes initialise in declaration order, so the reader opens the key first and the
    // writer second.
    explicit ReadWriteKey(const char* key)
        : CRegistryReader(HKEY_CURRENT_USER, key), CRegistryWriter(HKEY_CURRENT_USER, key)
    {}
};

TEST_F(RegistryTest, ReaderAndWriterInOneObjectShareOneKey)
{
    // Unqualified IsOpen and GetAccess are not ambiguous here, so both bases reach them through
    // one shared subobject; its access is the writer's because that open ran last.
    ReadWriteKey both(Key().c_str());
    EXPECT_TRUE(both.IsOpen());
    EXPECT_EQ(both.GetAccess(), 0x20006u); // the writer opened last
    EXPECT_TRUE(both.WriteDword("n", 3));
}

// After a write the store's file lies under the home variable's folder, holds the value as a text
// line, and leaves no temporary file in that folder.
TEST_F(RegistryTest, SettingsLiveInOneFileUnderTheHomeFolderWrittenWhole)
{
    {
        CRegistryWriter writer(HKEY_CURRENT_USER, Key().c_str());
        writer.WriteDword("Stored", 0x12345678);
    }
    std::string path = plat::SettingsFilePath();
    const char* home = std::getenv("BRANDELKORUM_HOME");
    ASSERT_NE(home, nullptr);
    // rfind with start 0 returns 0 only when path begins with home, making this a prefix check.
    EXPECT_EQ(path.rfind(home, 0), 0u) << path;
    std::string text = brktest::ReadWholeFile(path).value_or("");
    // The value appears in the file as its quoted name, then dword: and the value's hex digits.
    EXPECT_NE(text.find("\"Stored\"=dword:12345678"), std::string::npos) << text;
    // Any entry whose name contains .tmp fails the test, so a write must leave no temporary file
    // behind.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
}

// Appends a second section for the test's key with one good value and several malformed lines,
// then checks that good values from both sections are read and each malformed one is absent.
TEST_F(RegistryTest, TheFileIsReadAgainWhenChangedAndDamagedLinesAreSkipped)
{
    {
        CRegistryWriter writer(HKEY_CURRENT_USER, Key().c_str());
        writer.WriteDword("Before", 1);
    }
    std::string path = plat::SettingsFilePath();
    std::string text = brktest::ReadWholeFile(path).value_or("");
    // This header repeats a key already in the file; Before from the first section is still read
    // below, so values of both sections are combined.
    text += "[" + Key() + "]\n";
    // 0x2a is 42, the number expected below.
    text += "\"Edited\"=dword:0000002a\n";
    // Only two hex digits: this line is not taken and Broken reads as missing.
    text += "\"Broken\"=dword:12\n";
    text += "\"Unterminated\"=sz:\"abc\n";
    text += "garbage line\n";
    // zz is not a hex byte, so Bytes is not read back as binary.
    text += "\"Bytes\"=hex(3):01,zz\n";
    // A hex line with a type number in parentheses keeps that number as its type; the raw query
    // below reports 7 and three bytes.
    text += "\"Other\"=hex(7):41,00,00\n";
    {
        // The edited text goes to a side file and is then renamed over the store's file, so the
        // file is replaced in one step.
        std::ofstream out(path + ".edit", std::ios::binary);
        out << text;
    }
    std::filesystem::rename(path + ".edit", path);

    // This reader opens after the file changed on disk, and the reads show the store picked up the
    // edited contents.
    CRegistryReader reader(HKEY_CURRENT_USER, Key().c_str());
    std::uint32_t number = 0;
    EXPECT_TRUE(reader.ReadDword("Edited", &number));
    EXPECT_EQ(number, 42u);
    EXPECT_TRUE(reader.ReadDword("Before", &number));
    EXPECT_EQ(number, 1u);
    EXPECT_FALSE(reader.ReadDword("Broken", &number));
    char buffer[8];
    EXPECT_FALSE(reader.ReadString("Unterminated", buffer, 7));
    EXPECT_FALSE(reader.ReadBinary("Bytes", buffer, 2));
    std::uint32_t type = 0, size = 0;
    HKEY key = nullptr;
    ASSERT_EQ(plat::SettingsOpenKey(HKEY_CURRENT_USER, Key().c_str(), plat::kSettingsAccessRead, &key),
              plat::kSettingsOk);
    // A null data pointer asks only for the type and the byte count.
    EXPECT_EQ(plat::SettingsQueryValue(key, "Other", &type, nullptr, &size), plat::kSettingsOk);
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(size, 3u);
    plat::SettingsCloseKey(key);
}

// The low-level store's status codes: a write-only handle cannot query, a read-only handle cannot
// set, a too-small buffer yields MoreData with the needed size, and missing keys or values yield
// NotFound.
TEST(SettingsStore, StatusCodesFollowTheRegistry)
{
    HKEY key = nullptr;
    EXPECT_EQ(plat::SettingsOpenKey(HKEY_CURRENT_USER, "Software\\Nobody\\Here", plat::kSettingsAccessRead, &key),
              plat::kSettingsNotFound);
    // A failed open leaves the output handle null.
    EXPECT_EQ(key, nullptr);
    ASSERT_EQ(plat::SettingsCreateKey(HKEY_CURRENT_USER, "Software\\Status", plat::kSettingsAccessWrite, &key),
              plat::kSettingsOk);
    std::uint32_t value = 5, size = 4, type = 0;
    EXPECT_EQ(plat::SettingsSetValue(key, "v", plat::kSettingsTypeDword, &value, 4), plat::kSettingsOk);
    EXPECT_EQ(plat::SettingsQueryValue(key, "v", &type, &value, &size), plat::kSettingsAccessDenied);
    plat::SettingsCloseKey(key);

    // A lower-case path here and the upper-case value name V below find what was created as
    // Software\\Status and v.
    ASSERT_EQ(plat::SettingsOpenKey(HKEY_CURRENT_USER, "software\\status", plat::kSettingsAccessRead, &key),
              plat::kSettingsOk);
    std::uint8_t small[2];
    size = sizeof small;
    // Two bytes for a four-byte DWORD: the call reports MoreData and rewrites size with the 4
    // bytes needed.
    EXPECT_EQ(plat::SettingsQueryValue(key, "V", &type, small, &size), plat::kSettingsMoreData);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(plat::SettingsQueryValue(key, "absent", &type, small, &size), plat::kSettingsNotFound);
    EXPECT_EQ(plat::SettingsSetValue(key, "v", plat::kSettingsTypeDword, &value, 4), plat::kSettingsAccessDenied);
    plat::SettingsCloseKey(key);
}

// With the home variable set, settings and user data both resolve to it; without it, an absolute
// XDG_CONFIG_HOME is used for settings with its trailing slash not doubled, while a relative
// XDG_DATA_HOME is ignored and data falls back under HOME.
TEST(UserPaths, HomeVariableOverridesBothFolders)
{
    const char* home = std::getenv("BRANDELKORUM_HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(plat::SettingsDirectory(), home);
    EXPECT_EQ(plat::UserDataDirectory(), home);

    // Both variables are copied into strings before any setenv, since a later setenv may change or
    // free the text getenv returned.
    std::string saved = home;
    const char* userHome = std::getenv("HOME");
    std::string savedUserHome = userHome ? userHome : "";
    ::unsetenv("BRANDELKORUM_HOME");
    ::setenv("XDG_CONFIG_HOME", "/config/base/", 1);
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(plat::SettingsDirectory(), "/config/base/Tarn Hollows/Brandelkorum");
    EXPECT_EQ(plat::UserDataDirectory(), "/home/player/.local/share/Tarn Hollows/Brandelkorum");
    ::setenv("BRANDELKORUM_HOME", saved.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    // The saved pointer is only tested for null; its text was copied before HOME was overwritten.
    if (userHome != nullptr)
        ::setenv("HOME", savedUserHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

} // namespace
