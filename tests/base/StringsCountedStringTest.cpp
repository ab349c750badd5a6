/*
 * Exercises CCountedString: empty strings that point at one shared static buffer that no edit may
 * write into, capacity growth on assign, append and insert, printf-style formatting into a growing
 * buffer, decimal conversion of numbers, concatenation, case-insensitive comparison and search,
 * edits with negative or out-of-range indices, sources lying inside the string, and moves and
 * streaming. Capacity and pointer checks pin down the exact allocation rules, not only the
 * resulting text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/strings/CCountedString.h"

namespace {

// Default, null, empty-format and null-format strings all end on the shared buffer with capacity
// 0; b already owned a buffer, so assigning null only empties it.
TEST(CCountedString, EmptyStringsShareOneStaticBuffer)
{
    CCountedString a;
    CCountedString b("x");
    b = static_cast<const char*>(nullptr); // assignment keeps b's own buffer
    CCountedString c(static_cast<const char*>(nullptr));
    CCountedString d = CCountedString::Format("%s", "");
    const char* emptyFormat = "";
    const char* nullFormat = nullptr;
    CCountedString e = CCountedString::Format(emptyFormat);
    CCountedString f = CCountedString::Format(nullFormat);
    for (const CCountedString* s : {&a, &c, &d, &e, &f}) {
        EXPECT_TRUE(s->IsShared());
        EXPECT_EQ(s->c_str(), a.c_str());
        EXPECT_EQ(s->GetLength(), 0u);
        EXPECT_EQ(s->GetCapacity(), 0u);
    }
    EXPECT_FALSE(b.IsShared());
    EXPECT_EQ(b.GetLength(), 0u);
    // A copy of a shared empty string stays shared.
    CCountedString g(a);
    EXPECT_TRUE(g.IsShared());
    g.Empty(); // must not write into the shared buffer
    g.Truncate(0);
    g.Delete(0, 1);
    EXPECT_TRUE(g.IsShared());
}

// Appending grows to double the old capacity when that is enough, otherwise to exactly the needed
// length: 10 to 11 gives 20, 10 to 40 gives 40, and 0 to 1 gives 1 because doubling 0 gives 0.
TEST(CCountedString, GrowthRules)
{
    // Each step: an operation on the string, then its length and capacity.
    CCountedString s;
    s = "abcdefghij"; // assignment to an empty string: exactly the length
    EXPECT_EQ(s.GetCapacity(), 10u);
    s += 'k'; // doubling is enough
    EXPECT_EQ(s.GetLength(), 11u);
    EXPECT_EQ(s.GetCapacity(), 20u);

    CCountedString t("abcdefghij");
    t += "123456789012345678901234567890"; // needs 40, doubling gives only 20
    EXPECT_EQ(t.GetLength(), 40u);
    EXPECT_EQ(t.GetCapacity(), 40u);

    t = "ab"; // assignment never shrinks
    EXPECT_EQ(t.GetLength(), 2u);
    EXPECT_EQ(t.GetCapacity(), 40u);
    EXPECT_STREQ(t.c_str(), "ab");

    CCountedString u("abc");
    u = "abcdefgh"; // max(length 3, 8) = 8
    EXPECT_EQ(u.GetCapacity(), 8u);
    // Nine characters exceed capacity 8; doubling gives 16, which is enough.
    u.Insert(0, 'x'); // inserting follows the append rule
    EXPECT_EQ(u.GetCapacity(), 16u);
    EXPECT_STREQ(u.c_str(), "xabcdefgh");

    u.Empty(); // keeps the buffer
    EXPECT_EQ(u.GetLength(), 0u);
    EXPECT_EQ(u.GetCapacity(), 16u);
    EXPECT_STREQ(u.c_str(), "");

    CCountedString v;
    v += ""; // appending nothing keeps the shared buffer
    EXPECT_TRUE(v.IsShared());
    v += 'a';
    EXPECT_EQ(v.GetCapacity(), 1u);
}

// Format starts from a 1024-byte buffer: 1023 characters plus NUL fit it exactly, while 1024
// characters or the 3002 of the bracketed text need more, and the result still has the exact
// length.
TEST(CCountedString, FormattingIsBoundedAndGrows)
{
    EXPECT_STREQ(CCountedString::Format("%d-%s", 7, "x").c_str(), "7-x");
    EXPECT_STREQ(CCountedString::Format("%u items", 3u).c_str(), "3 items");
    const std::string longText(3000, 'q');
    CCountedString big = CCountedString::Format("<%s>", longText.c_str());
    EXPECT_EQ(big.GetLength(), 3002u);
    EXPECT_EQ(std::string(big.c_str()), "<" + longText + ">");
    const std::string edge(1023, 'e'); // 1023 characters + NUL fill the first buffer exactly
    EXPECT_EQ(CCountedString::Format("%s", edge.c_str()).GetLength(), 1023u);
    const std::string over(1024, 'o');
    EXPECT_EQ(CCountedString::Format("%s", over.c_str()).GetLength(), 1024u);
    // Plain text through the one-argument constructor is not a format.
    EXPECT_STREQ(CCountedString("100%").c_str(), "100%");
}

TEST(CCountedString, NumbersAndCharacters)
{
    EXPECT_STREQ(CCountedString(std::int32_t{-5}).c_str(), "-5");
    // The minimum is written as -2147483647 - 1 because 2147483648 does not fit an int literal
    // before negation.
    EXPECT_STREQ(CCountedString(std::int32_t{-2147483647 - 1}).c_str(), "-2147483648");
    EXPECT_STREQ(CCountedString(std::uint32_t{4294967295u}).c_str(), "4294967295");
    EXPECT_STREQ(CCountedString(0.5).c_str(), "0.5");
    // A large double comes out in exponent form, while 0.5 and 2.25 keep plain decimals.
    EXPECT_STREQ(CCountedString(1e20).c_str(), "1e+20");
    EXPECT_STREQ(CCountedString('z').c_str(), "z");
    CCountedString s("n=");
    s += std::int32_t{-3};
    s += std::uint32_t{12};
    s += '!';
    // Each += appends a decimal number or the character with no separator: "n=" then -3, 12 and
    // '!'.
    EXPECT_STREQ(s.c_str(), "n=-312!");
    s = 2.25;
    EXPECT_STREQ(s.c_str(), "2.25");
    // Every integer type picks a decimal form, none is taken for a character.
    CCountedString t;
    t += std::size_t{7};
    t += std::int64_t{-8};
    t += static_cast<short>(9);
    // 7, -8 and 9 join to "7-89"; the chain below adds 1, 2 and -3 the same way.
    EXPECT_STREQ(t.c_str(), "7-89");
    EXPECT_STREQ((t + 1u + std::size_t{2} + std::int64_t{-3}).c_str(), "7-8912-3");
}

TEST(CCountedString, Concatenation)
{
    const CCountedString a("ab"), b("cd");
    EXPECT_STREQ((a + b).c_str(), "abcd");
    EXPECT_STREQ((a + "x").c_str(), "abx");
    EXPECT_STREQ(("x" + a).c_str(), "xab");
    EXPECT_STREQ((a + 'y').c_str(), "aby");
    EXPECT_STREQ(('y' + a).c_str(), "yab");
    EXPECT_STREQ((a + std::int32_t{42}).c_str(), "ab42");
    EXPECT_STREQ((a + static_cast<const char*>(nullptr)).c_str(), "ab");
    const CCountedString ab = a + b;
    EXPECT_EQ(ab.GetCapacity(), 4u); // built in one step, exactly sized
    // Adding two empty strings allocates nothing and stays on the shared buffer.
    EXPECT_TRUE((CCountedString() + CCountedString()).IsShared());
}

// == and != ignore letter case against another string and against plain text; a null pointer
// equals the empty string.
TEST(CCountedString, ComparisonIgnoresCase)
{
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Data", "DATA", true}, {"abc", "abd", false}, {"", "", true}, {"a", "", false}, {"Sphere", "sPHERE", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CCountedString(c.a) == CCountedString(c.b), c.equal);
        EXPECT_EQ(CCountedString(c.a) == c.b, c.equal);
        EXPECT_EQ(CCountedString(c.a) != c.b, !c.equal);
    }
    EXPECT_TRUE(CCountedString() == static_cast<const char*>(nullptr));
    EXPECT_TRUE(CCountedString("a") != static_cast<const char*>(nullptr));
}

TEST(CCountedString, PointerAtIndex)
{
    CCountedString s("abcdef");
    const struct {
        int index;
        int offset;
    } cases[] = {{0, 0}, {2, 2}, {6, 6}, {10, 6}, {-2, 4}, {-6, 0}, {-10, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(s.GetPointerAt(c.index) - s.c_str(), c.offset) << c.index;
}

TEST(CCountedString, EditingRules)
{
    // Delete(-2, 5) starts at index 4 and clamps the count to the 2 characters left; a start at or
    // past the length, a start before -length or a negative count leave the text unchanged.
    // Truncate(-1) drops the last character, but Truncate(-7) reaches past the start and does
    // nothing. Insert clamps its index, counts negatives from the end, and ignores NUL.
    const struct {
        const char* name;
        void (*edit)(CCountedString&);
        const char* expected;
    } cases[] = {
        {"Delete(-2, 5)", [](CCountedString& s) { s.Delete(-2, 5); }, "abcd"},
        {"Delete(1, 2)", [](CCountedString& s) { s.Delete(1, 2); }, "adef"},
        {"Delete(0, 0)", [](CCountedString& s) { s.Delete(0, 0); }, "abcdef"},
        {"Delete(6, 1)", [](CCountedString& s) { s.Delete(6, 1); }, "abcdef"},
        {"Delete(-7, 1)", [](CCountedString& s) { s.Delete(-7, 1); }, "abcdef"},
        {"Delete(2, -1)", [](CCountedString& s) { s.Delete(2, -1); }, "abcdef"},
        {"Truncate(-1)", [](CCountedString& s) { s.Truncate(-1); }, "abcde"},
        {"Truncate(10)", [](CCountedString& s) { s.Truncate(10); }, "abcdef"},
        {"Truncate(6)", [](CCountedString& s) { s.Truncate(6); }, "abcdef"},
        {"Truncate(0)", [](CCountedString& s) { s.Truncate(0); }, ""},
        {"Truncate(-7)", [](CCountedString& s) { s.Truncate(-7); }, "abcdef"},
        {"Insert(0, x)", [](CCountedString& s) { s.Insert(0, 'x'); }, "xabcdef"},
        {"Insert(-1, x)", [](CCountedString& s) { s.Insert(-1, 'x'); }, "abcdexf"},
        {"Insert(-10, x)", [](CCountedString& s) { s.Insert(-10, 'x'); }, "xabcdef"},
        {"Insert(10, x)", [](CCountedString& s) { s.Insert(10, 'x'); }, "abcdefx"},
        {"Insert(2, NUL)", [](CCountedString& s) { s.Insert(2, '\0'); }, "abcdef"}, // would break the length
        {"+= NUL", [](CCountedString& s) { s += '\0'; }, "abcdef"},
    };
    for (const auto& c : cases) {
        CCountedString s("abcdef");
        c.edit(s);
        EXPECT_STREQ(s.c_str(), c.expected) << c.name;
        // The length is checked as well as the text, so an edit that leaves a stale count fails.
        EXPECT_EQ(s.GetLength(), std::string(c.expected).size()) << c.name;
    }
}

// Find scans forward ignoring case. FindFrom with a start of 0 or more scans forward from it; a
// negative start counts from the end and scans backward: in the five-character "\\a\\b\\", -1
// starts at 4 and finds 4, -2 starts at 3 and finds 2. A start of -100 clamps to 0, so only index
// 0 is examined.
TEST(CCountedString, FindIgnoresLetterCase)
{
    const struct {
        const char* text;
        char c;
        int start; // 999: Find
        int expected;
    } cases[] = {
        {"\\a\\b\\", '\\', -1, 4}, {"\\a\\b\\", '\\', -2, 2}, {"xa", 'A', 999, 1},       {"xA", 'a', 999, 1},
        {"", 'a', 999, -1},        {"abc", 'd', 999, -1},     {"abcabc", 'B', 2, 4},     {"abcabc", 'b', 6, -1},
        {"abcabc", 'b', 100, -1},  {"abcabc", 'a', -100, 0},  {"abcabc", 'c', -100, -1}, {"", 'a', -1, -1},
        {"a.b", '.', 999, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " '" << c.c << "' " << c.start);
        const CCountedString s(c.text);
        EXPECT_EQ(c.start == 999 ? s.Find(c.c) : s.FindFrom(c.c, c.start), c.expected);
    }
}

TEST(CCountedString, SourcesInsideTheStringItself)
{
    CCountedString s("abcdef");
    // The source is a pointer into s's own buffer, at offset 2.
    s = s.GetPointerAt(2);
    EXPECT_STREQ(s.c_str(), "cdef");
    CCountedString t("xyz");
    t += t.c_str(); // grows while the source lies in the old buffer
    EXPECT_STREQ(t.c_str(), "xyzxyz");
    // Appending the string object to itself reads its own length and text while it grows.
    t += t;
    EXPECT_STREQ(t.c_str(), "xyzxyzxyzxyz");
}

TEST(CCountedString, MovesAndStreams)
{
    CCountedString a("moved");
    CCountedString b(std::move(a));
    // A moved-from string falls back to the shared empty buffer.
    EXPECT_TRUE(a.IsShared());
    EXPECT_STREQ(b.c_str(), "moved");
    a = std::move(b);
    EXPECT_STREQ(a.c_str(), "moved");
    std::ostringstream out;
    // Streaming writes the text; an empty string writes nothing.
    out << a << '|' << CCountedString();
    EXPECT_EQ(out.str(), "moved|");
}

} // namespace
