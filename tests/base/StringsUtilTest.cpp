#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/strings/StrUtil.h"

namespace {

TEST(StrUtil, StrCopyNCopiesAtMostNAndTerminates)
{
    const struct {
        const char* src;
        std::size_t n;
        const char* expected;
    } cases[] = {{"hello", 3, "hel"}, {"hi", 5, "hi"}, {"hello", 5, "hello"}, {"", 4, ""}};
    for (const auto& c : cases) {
        char dst[8];
        std::memset(dst, 'X', sizeof dst);
        EXPECT_EQ(StrCopyN(dst, c.src, c.n), dst);
        EXPECT_STREQ(dst, c.expected) << c.src << " " << c.n;
    }
}

TEST(StrUtil, StrCatNKeepsTheWholeBelowTheSize)
{
    const struct {
        const char* dst;
        const char* src;
        std::size_t size;
        const char* expected;
    } cases[] = {
        {"ab", "cdef", 5, "abcd"}, // 4 characters + NUL = 5 bytes
        {"ab", "cd", 10, "abcd"},
        {"abcd", "ef", 5, "abcd"},     // already full
        {"abcdef", "gh", 4, "abcdef"}, // longer than the size: nothing happens
        {"", "xyz", 1, ""},
        {"", "xyz", 3, "xy"},
    };
    for (const auto& c : cases) {
        char dst[16];
        std::memset(dst, 'X', sizeof dst);
        std::strcpy(dst, c.dst);
        EXPECT_EQ(StrCatN(dst, c.src, c.size), dst);
        EXPECT_STREQ(dst, c.expected) << c.dst << "+" << c.src << " size " << c.size;
        if (std::strlen(c.dst) < c.size) {
            EXPECT_LT(std::strlen(dst), c.size);
        }
    }
}

TEST(StrUtil, StrDupCopiesAndNullGivesNull)
{
    EXPECT_EQ(StrDup(nullptr), nullptr);
    const char* text = "copy me";
    char* copy = StrDup(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    delete[] copy;
}

TEST(StrUtil, StrCmpNoCaseIgnoresAsciiCaseAndTreatsNullAsEmpty)
{
    EXPECT_EQ(StrCmpNoCase("Data", "DATA"), 0);
    EXPECT_LT(StrCmpNoCase("abc", "ABD"), 0);
    EXPECT_GT(StrCmpNoCase("b", "A"), 0);
    EXPECT_EQ(StrCmpNoCase(nullptr, ""), 0);
    EXPECT_LT(StrCmpNoCase(nullptr, "a"), 0);
    // Letters are lowered before comparing, so '_' sorts before 'Z' (strcmp puts it after).
    EXPECT_GT(StrCmpNoCase("Z", "_"), 0);
}

TEST(StrUtil, StrEqualNoCaseComparesWholeViewsIgnoringAsciiCase)
{
    EXPECT_TRUE(StrEqualNoCase("Text\\Setup.TXT", "text\\setup.txt"));
    EXPECT_TRUE(StrEqualNoCase("", ""));
    EXPECT_FALSE(StrEqualNoCase("abc", "abcd"));
    // A view is compared to its end, not to a NUL: an embedded NUL is a character like any other.
    EXPECT_FALSE(StrEqualNoCase(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
    // Only ASCII letters fold: '[' and '{' are not the same character.
    EXPECT_FALSE(StrEqualNoCase("[", "{"));
}

} // namespace
