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

// A settings file that is not wholly readable is kept aside byte for byte before a write replaces it.
TEST(SettingsStore, ADamagedFileIsKeptAsideByteForByte)
{
    const std::string path = SettingsFilePath();
    WriteDword(TestKey(), "Good", 1);
    std::string good;
    {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            good.append(buffer, n);
        std::fclose(in);
    }
    const std::size_t first_line = good.find('\n');
    ASSERT_NE(first_line, std::string::npos);
    std::string random_bytes;
    for (int i = 0; i < 300; ++i)
        random_bytes += static_cast<char>((i * 7919 + 13) % 256);
    struct case_t {
        const char* name;
        std::string bytes;
    };
    const case_t cases[] = {
        {"damaged header", "X" + good.substr(1)},
        {"random bytes", random_bytes},
        {"cut file", good.substr(0, first_line / 2)},
        {"damaged key", good + "[Software\\%zz]\r\n\"My campaign\"=dword:00000001\r\n"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        for (int n = 1; n < 10; ++n)
            std::filesystem::remove(path + ".damaged-" + std::to_string(n));
        {
            std::FILE* out = std::fopen(path.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
            std::fclose(out);
        }
        ::testing::internal::CaptureStderr();
        KeyExists(TestKey()); // reads the file
        WriteDword(TestKey(), "After", 2); // and replaces it
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find("is damaged; it is kept as " + path + ".damaged-1"), std::string::npos) << warning;
        std::string kept;
        std::FILE* in = std::fopen((path + ".damaged-1").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            kept.append(buffer, n);
        std::fclose(in);
        EXPECT_EQ(kept, c.bytes);
    }
    for (int n = 1; n < 10; ++n)
        std::filesystem::remove(path + ".damaged-" + std::to_string(n));
}
