/*
 * Exercises CStr through gtest cases, most of them table-driven: empty construction from default
 * and null, copies and moves that keep separate buffers, assignment that reuses a same-length
 * buffer and accepts text from its own buffer, case-sensitive bytewise ordering with unsigned
 * bytes, FindLast, and the clamping rules of Mid, Left, Right and GetAt. SCOPED_TRACE names the
 * table row in any failure message.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/strings/CStr.h"

namespace {

TEST(CStr, ConstructsEmptyFromDefaultAndNull)
{
    CStr a;
    CStr b(static_cast<const char*>(nullptr));
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_STREQ(a.c_str(), "");
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_EQ(CStr('x').GetLength(), 1);
    EXPECT_STREQ(CStr('x').c_str(), "x");
    EXPECT_EQ(CStr("hello").GetLength(), 5);
}

TEST(CStr, CopyMoveAndAssignKeepTheirOwnBuffers)
{
    CStr a("alpha");
    CStr b(a);
    // A copy has its own buffer, so the two c_str pointers differ while the texts compare equal.
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_EQ(a, b);
    b = b; // self-assignment changes nothing
    EXPECT_STREQ(b.c_str(), "alpha");
    CStr c(std::move(b));
    EXPECT_STREQ(c.c_str(), "alpha");
    EXPECT_STREQ(b.c_str(), ""); // a moved-from string is empty and usable
    b = "beta";
    EXPECT_STREQ(b.c_str(), "beta");
    c = a + b;
    EXPECT_STREQ(c.c_str(), "alphabeta");
    EXPECT_EQ(c.GetLength(), 9);
    // Appending a string to itself doubles it, from 9 characters to 18.
    c += c;
    EXPECT_STREQ(c.c_str(), "alphabetaalphabeta");
    c.Empty();
    EXPECT_EQ(c.GetLength(), 0);
}

TEST(CStr, AssigningATextOfTheSameLengthReusesTheBufferAndAnOverlappingTextIsCopiedFirst)
{
    CStr s("Unit 1");
    const char* buffer = s.c_str();
    // Same length as "Unit 1" (6), so the existing buffer is reused and the pointer stays the
    // same.
    s = "Unit 2";
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_STREQ(s.c_str(), "Unit 2");
    s = CStr("Unit 3");
    EXPECT_STREQ(s.c_str(), "Unit 3");
    s = s.c_str(); // its own text
    EXPECT_STREQ(s.c_str(), "Unit 3");
    // Offset 5 of "Unit 3" is "3"; the source lies inside the buffer being overwritten, and the
    // result is still correct.
    s = s.c_str() + 5; // a shorter tail of its own buffer
    EXPECT_STREQ(s.c_str(), "3");
    EXPECT_EQ(s.GetLength(), 1);
    s = "longer text";
    EXPECT_EQ(s.GetLength(), 11);
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    s = "";
    EXPECT_TRUE(s.IsEmpty());
}

struct CompareCase {
    const char* a;
    const char* b;
    bool less, greater, equal;
};

TEST(CStr, ComparesBytewiseCaseSensitive)
{
    // 'a' (0x61) sorts above 'A' (0x41), so "Data" > "DATA"; a proper prefix sorts first; 0x80
    // sorts above 'a' because bytes compare as unsigned.
    const CompareCase cases[] = {
        {"Data", "DATA", false, true, false}, {"Data", "Data", false, false, true},
        {"abc", "abd", true, false, false},   {"ab", "abc", true, false, false},
        {"", "", false, false, true},         {"\x80", "a", false, true, false}, // bytes compare unsigned
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const CStr a(c.a), b(c.b);
        EXPECT_EQ(a < b, c.less);
        EXPECT_EQ(a > b, c.greater);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
    // EqualsNoCase ignores letter case, unlike the operators checked above.
    EXPECT_TRUE(CStr("Data").EqualsNoCase(CStr("DATA")));
    EXPECT_FALSE(CStr("Data").EqualsNoCase(CStr("DATE")));
}

TEST(CStr, FindLastSearchesFromTheEnd)
{
    // FindLast gives the start of the last match: "aaa" and "aa" give 1 because matches may
    // overlap, an empty pattern matches at the length, and a pattern longer than the text gives
    // -1.
    const struct {
        const char* text;
        const char* sub;
        int expected;
    } cases[] = {
        {"abcabc", "bc", 4}, {"abcabc", "abc", 3}, {"aaa", "aa", 1}, {"abc", "", 3},
        {"ab", "abc", -1},   {"abc", "x", -1},     {"", "", 0},      {"abc", "abc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.sub);
        EXPECT_EQ(CStr(c.text).FindLast(CStr(c.sub)), c.expected);
    }
}

TEST(CStr, IndexRules)
{
    const CStr s("abcdef");
    // Mid treats a count of 0 or below as "to the end", clamps the count to what remains, and
    // clamps start into 0..length: (-3, 2) gives "ab" and (10, 2) gives empty.
    const struct {
        int start, count;
        const char* expected;
    } mids[] = {
        {2, 0, "cdef"},    {2, 2, "cd"}, {2, 10, "cdef"},
        {0, -1, "abcdef"}, {6, 1, ""},   {-3, 2, "ab"}, // start clamped to 0
        {10, 2, ""},                                    // start clamped to the length
        {5, 1, "f"},
    };
    for (const auto& m : mids) {
        SCOPED_TRACE(testing::Message() << "Mid(" << m.start << ", " << m.count << ")");
        EXPECT_STREQ(s.Mid(m.start, m.count).c_str(), m.expected);
    }
    // Left(0) returns the whole string while Right(0) returns an empty one, so the two treat zero
    // differently.
    EXPECT_STREQ(s.Left(0).c_str(), "abcdef");
    EXPECT_STREQ(s.Left(2).c_str(), "ab");
    EXPECT_STREQ(s.Right(2).c_str(), "ef");
    EXPECT_STREQ(s.Right(0).c_str(), "");
    EXPECT_STREQ(CStr("abc").Right(10).c_str(), "abc");

    // GetAt returns NUL for any index outside 0..length-1, including the length itself.
    const struct {
        int index;
        char expected;
    } ats[] = {{0, 'a'}, {5, 'f'}, {6, '\0'}, {-1, '\0'}, {1000, '\0'}};
    for (const auto& a : ats)
        EXPECT_EQ(s.GetAt(a.index), a.expected) << a.index;
}

} // namespace
