// The settings store's key deletion and batches: what a deletion removes and refuses, and that a batch
// reaches the file in one write or not at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/settings/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace plat;

std::string TestKey(const char* below = nullptr)
{
    std::string key = std::string("Software\\Tests\\") + testing::UnitTest::GetInstance()->current_test_info()->name();
    if (below != nullptr)
        key += std::string("\\") + below;
    return key;
}

void WriteDword(const std::string& key, const char* name, std::uint32_t value)
{
    SettingsKey handle = nullptr;
    ASSERT_EQ(SettingsCreateKey(kSettingsCurrentUser, key.c_str(), kSettingsAccessWrite, &handle), kSettingsOk);
    EXPECT_EQ(SettingsSetValue(handle, name, kSettingsTypeDword, &value, 4), kSettingsOk);
    SettingsCloseKey(handle);
}

bool KeyExists(const std::string& key)
{
    SettingsKey handle = nullptr;
    if (SettingsOpenKey(kSettingsCurrentUser, key.c_str(), kSettingsAccessRead, &handle) != kSettingsOk)
        return false;
    SettingsCloseKey(handle);
    return true;
}

// The file's identity: a replacement by rename gives a new inode.
ino_t FileInode()
{
    struct stat info {};
    return ::stat(SettingsFilePath().c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(SettingsStore, DeleteKeyRemovesALeafAndRefusesAKeyWithSubkeys)
{
    WriteDword(TestKey("Parent\\Leaf"), "Value", 7);
    WriteDword(TestKey("Parent"), "Own", 1);

    EXPECT_EQ(SettingsDeleteKey(kSettingsCurrentUser, TestKey("Parent").c_str()), kSettingsAccessDenied);
    EXPECT_TRUE(KeyExists(TestKey("Parent\\Leaf")));

    // Names compare without case; the deletion is in the file at once.
    EXPECT_EQ(SettingsDeleteKey(kSettingsCurrentUser, TestKey("PARENT\\leaf").c_str()), kSettingsOk);
    EXPECT_FALSE(KeyExists(TestKey("Parent\\Leaf")));
    auto text = brktest::ReadWholeFile(SettingsFilePath());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("Parent\\Leaf]"), std::string::npos);
    EXPECT_NE(text->find("Parent]"), std::string::npos);

    EXPECT_EQ(SettingsDeleteKey(kSettingsCurrentUser, TestKey("Parent\\Leaf").c_str()), kSettingsNotFound);
    EXPECT_EQ(SettingsDeleteKey(kSettingsCurrentUser, TestKey("Missing\\Leaf").c_str()), kSettingsNotFound);
    EXPECT_EQ(SettingsDeleteKey(kSettingsCurrentUser, ""), kSettingsAccessDenied);
    EXPECT_EQ(SettingsDeleteKey(nullptr, "x"), kSettingsInvalidHandle);

    // A deletion through an open parent handle.
    SettingsKey parent = nullptr;
    ASSERT_EQ(SettingsOpenKey(kSettingsCurrentUser, TestKey().c_str(), kSettingsAccessRead, &parent), kSettingsOk);
    EXPECT_EQ(SettingsDeleteKey(parent, "Parent"), kSettingsOk);
    SettingsCloseKey(parent);
    EXPECT_FALSE(KeyExists(TestKey("Parent")));
}

TEST(SettingsStore, BatchWritesTheFileOnceAtItsEnd)
{
    WriteDword(TestKey("A"), "V", 1);
    const ino_t before = FileInode();
    {
        SettingsBatch batch;
        EXPECT_EQ(SettingsDeleteKey(kSettingsCurrentUser, TestKey("A").c_str()), kSettingsOk);
        WriteDword(TestKey("B"), "V", 2);
        {
            SettingsBatch inner; // nested: only the outermost writes
            WriteDword(TestKey("C"), "V", 3);
            EXPECT_EQ(inner.Commit(), kSettingsOk);
        }
        // Nothing on disk yet, but the batch sees its own changes.
        EXPECT_EQ(FileInode(), before);
        EXPECT_FALSE(KeyExists(TestKey("A")));
        EXPECT_TRUE(KeyExists(TestKey("C")));
        EXPECT_EQ(batch.Commit(), kSettingsOk);
        EXPECT_EQ(batch.Commit(), kSettingsOk);
    }
    EXPECT_NE(FileInode(), before);
    auto text = brktest::ReadWholeFile(SettingsFilePath());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find(TestKey("A") + "]"), std::string::npos);
    EXPECT_NE(text->find(TestKey("B") + "]"), std::string::npos);
    EXPECT_NE(text->find(TestKey("C") + "]"), std::string::npos);

    // A batch without changes writes nothing.
    const ino_t after = FileInode();
    {
        SettingsBatch idle;
        EXPECT_TRUE(KeyExists(TestKey("B")));
    }
    EXPECT_EQ(FileInode(), after);
}

TEST(SettingsStore, BatchThatCannotWriteReportsItAndLeavesTheOldFile)
{
    WriteDword(TestKey("Kept"), "V", 1);
    const auto old = brktest::ReadWholeFile(SettingsFilePath());
    ASSERT_TRUE(old);
    // The store writes a temporary file beside its own and renames it: a folder in the temporary
    // file's place makes the write fail, whoever runs the test.
    const std::string blocker = SettingsFilePath() + ".tmp" + std::to_string(::getpid());
    ASSERT_TRUE(std::filesystem::create_directory(blocker));
    long answer = kSettingsOk;
    {
        SettingsBatch batch;
        EXPECT_EQ(SettingsDeleteKey(kSettingsCurrentUser, TestKey("Kept").c_str()), kSettingsOk);
        answer = batch.Commit();
    }
    std::filesystem::remove(blocker);
    EXPECT_EQ(answer, kSettingsWriteFault);
    EXPECT_EQ(*brktest::ReadWholeFile(SettingsFilePath()), *old);
}

} // namespace
