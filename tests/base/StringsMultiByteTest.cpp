/*
 * Checks CMultiByteString under the code page that ScopedMode selects, and each test sets that
 * mode before it builds a string. In the single-byte page every byte is one character. In the
 * double-byte page a lead byte and the byte after it form one character, so GetLength counts
 * characters while GetByteLength counts bytes. Character indexes, Find and the edits all work in
 * characters. The last test covers the storage: one shared empty buffer, capacity growth, Format,
 * and taking text from a CCountedString, a move or its own buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/strings/CCountedString.h"
#include "base/strings/CMultiByteString.h"
#include "platform/codepage/CodePage.h"

namespace {

using plat::codepage::Mode;
using plat::codepage::ScopedMode;

TEST(CMultiByteString, SingleByteCodePageCountsBytes)
{
    ScopedMode mode(Mode::SingleByte1250);
    CMultiByteString s("Za\xBF\xF3\xB3\xE6"); // "Zażółć"
    EXPECT_EQ(s.GetLength(), 6u);
    EXPECT_EQ(s.GetByteLength(), 6u);
    // CharAt gives the byte as an unsigned value, so 0xBF comes back as 0xBF and not as a negative
    // char.
    EXPECT_EQ(s.CharAt(2), 0xBFu);
    // Polish letters match in either case: 'Ż' (0xAF) finds 'ż'.
    EXPECT_EQ(s.Find(0xAFu), 2);
    // ASCII letters match in either case too: 'z' finds the 'Z' at index 0.
    EXPECT_EQ(s.Find('z'), 0);
    EXPECT_EQ(s.Find('q'), -1);
}

TEST(CMultiByteString, TwoByteCodeIsOneCharacter)
{
    ScopedMode mode(Mode::DoubleByte);
    CMultiByteString s("A");
    // A code above 0xFF is appended as two bytes, so one += adds one character but two bytes.
    s += 0x8140u;
    EXPECT_EQ(s.GetLength(), 2u);
    // 'A' is one byte and 0x8140 is two, which makes 3 bytes for 2 characters.
    EXPECT_EQ(s.GetByteLength(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(s.c_str()[1]), 0x81); // high byte first
    EXPECT_EQ(static_cast<unsigned char>(s.c_str()[2]), 0x40);
    EXPECT_EQ(s.CharAt(1), 0x8140u);
    s += 'B';
    // CharAt: a negative index counts from the end, the first character when still negative; 0 past
    // the end.
    const struct {
        int index;
        unsigned expected;
    } cases[] = {{0, 'A'}, {1, 0x8140}, {2, 'B'}, {3, 0}, {100, 0}, {-1, 'B'}, {-2, 0x8140}, {-3, 'A'}, {-10, 'A'}};
    for (const auto& c : cases)
        EXPECT_EQ(s.CharAt(c.index), c.expected) << c.index;
    EXPECT_EQ(s.Find(0x8140u), 1);
    // The result is a character index: 'B' is character 2 even though it starts at byte 3.
    EXPECT_EQ(s.Find('b'), 2);
}

TEST(CMultiByteString, EditsCountCharactersNotBytes)
{
    ScopedMode mode(Mode::DoubleByte);
    // Five characters in seven bytes, since each of the two double-byte codes takes two bytes.
    const std::string text = "a\x81\x40"
                             "b\x82\x60"
                             "c"; // a, 0x8140, b, 0x8260, c
    // Negative positions count from the end and counts are clipped at the end. Delete(-2, 5)
    // starts at character 3, 0x8260, and removes only the 2 characters that are left. Position 5
    // is the end, so Delete(5, 1) and Truncate(5) change nothing, and Insert(99) appends.
    const struct {
        const char* name;
        void (*edit)(CMultiByteString&);
        std::string expected;
        unsigned count;
    } cases[] = {
        {"Delete(1, 2)", [](CMultiByteString& s) { s.Delete(1, 2); },
         "a\x82\x60"
         "c",
         3},
        {"Delete(-2, 5)", [](CMultiByteString& s) { s.Delete(-2, 5); },
         "a\x81\x40"
         "b",
         3},
        {"Delete(5, 1)", [](CMultiByteString& s) { s.Delete(5, 1); }, text, 5},
        {"Truncate(2)", [](CMultiByteString& s) { s.Truncate(2); }, "a\x81\x40", 2},
        {"Truncate(-1)", [](CMultiByteString& s) { s.Truncate(-1); },
         "a\x81\x40"
         "b\x82\x60",
         4},
        {"Truncate(5)", [](CMultiByteString& s) { s.Truncate(5); }, text, 5},
        {"Insert(1, 0x8340)", [](CMultiByteString& s) { s.Insert(1, 0x8340); },
         "a\x83\x40\x81\x40"
         "b\x82\x60"
         "c",
         6},
        {"Insert(-1, z)", [](CMultiByteString& s) { s.Insert(-1, 'z'); },
         "a\x81\x40"
         "b\x82\x60"
         "zc",
         6},
        {"Insert(99, z)", [](CMultiByteString& s) { s.Insert(99, 'z'); }, text + "z", 6},
        {"Insert(0, 0x8100)", [](CMultiByteString& s) { s.Insert(0, 0x8100); }, text, 5}, // a NUL trail byte
        {"Empty()", [](CMultiByteString& s) { s.Empty(); }, "", 0},
    };
    for (const auto& c : cases) {
        // Each case edits a fresh copy, so no edit sees the result of the one before.
        CMultiByteString s(text.c_str());
        ASSERT_EQ(s.GetLength(), 5u);
        c.edit(s);
        EXPECT_EQ(std::string(s.c_str()), c.expected) << c.name;
        EXPECT_EQ(s.GetLength(), c.count) << c.name;
        // The stored byte count must follow every edit, matching the expected bytes and not the
        // character count.
        EXPECT_EQ(s.GetByteLength(), c.expected.size()) << c.name;
    }
}

TEST(CMultiByteString, LeadByteAtTheEndPairsWithWhatFollows)
{
    ScopedMode mode(Mode::DoubleByte);
    CMultiByteString s("A\x81"); // the lead byte stands alone before the NUL
    // With nothing after it, the lead byte counts as a character of its own.
    EXPECT_EQ(s.GetLength(), 2u);
    EXPECT_EQ(s.CharAt(1), 0x81u);
    s += "\x40"
         "B";
    // The appended 0x40 joins the stored lead byte into 0x8140, so there are 3 characters and not
    // 4.
    EXPECT_EQ(s.GetLength(), 3u);
    EXPECT_EQ(s.CharAt(1), 0x8140u);
    EXPECT_EQ(s.CharAt(2), static_cast<unsigned>('B'));
}

TEST(CMultiByteString, StorageFollowsTheCountedStringRules)
{
    ScopedMode mode(Mode::SingleByte1250);
    CMultiByteString empty;
    CMultiByteString fromNull(static_cast<const char*>(nullptr));
    const char* emptyFormat = "";
    CMultiByteString formattedEmpty = CMultiByteString::Format(emptyFormat);
    EXPECT_TRUE(empty.IsShared());
    EXPECT_TRUE(fromNull.IsShared());
    EXPECT_TRUE(formattedEmpty.IsShared());
    // The empty string, a null source and an empty Format result all point at one shared buffer.
    EXPECT_EQ(empty.c_str(), fromNull.c_str());

    CMultiByteString s("abcdefghij");
    EXPECT_EQ(s.GetCapacity(), 10u);
    s += "k";
    // A string built from 10 bytes has capacity 10, and going past it doubles the capacity to 20.
    EXPECT_EQ(s.GetCapacity(), 20u);
    s = "ab";
    // Assigning shorter text keeps the larger buffer.
    EXPECT_EQ(s.GetCapacity(), 20u);
    EXPECT_EQ(s.GetLength(), 2u);

    const std::string longText(2000, 'w');
    CMultiByteString big = CMultiByteString::Format("%s!", longText.c_str());
    EXPECT_EQ(big.GetByteLength(), 2001u);
    EXPECT_EQ(big.GetLength(), 2001u);

    CMultiByteString fromCounted(CCountedString("copy"));
    EXPECT_STREQ(fromCounted.c_str(), "copy");
    CMultiByteString moved(std::move(fromCounted));
    // The moved-from string is left as the shared empty string.
    EXPECT_TRUE(fromCounted.IsShared());
    EXPECT_STREQ(moved.c_str(), "copy");
    moved = moved.c_str() + 1; // a source inside the string itself
    EXPECT_STREQ(moved.c_str(), "opy");
}

} // namespace
