/*
 * Tests the code-page layer in its two modes. In the default single-byte mode, the byte-to-Unicode
 * table is compared against the C library's iconv converter, and Polish letters must case-map in
 * pairs. In double-byte mode, a lead byte joins the byte after it into one character code for
 * counting, stepping, reading and writing. The later tests choose their mode through a ScopedMode
 * object. The first test checks the mode as it stands, so it expects no mode to be left set
 * beforehand.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>

#include "platform/codepage/CodePage.h"

namespace {

namespace cp = plat::codepage;
using cp::Mode;
using cp::ScopedMode;

// Casts a literal to the unsigned byte pointer the text functions take, so a byte such as 0x81
// reads as 129 and not as a possibly negative char.
const unsigned char* U8(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

TEST(CodePage, DefaultsToSingleByteWindows1250)
{
    EXPECT_EQ(cp::GetMode(), Mode::SingleByte1250);
    // Byte 0 is skipped. No byte from 1 to 255 may start a two-byte character in this mode.
    for (int b = 1; b < 256; ++b)
        EXPECT_FALSE(cp::IsLeadByte(static_cast<unsigned char>(b)));
    // Since 0x81 is no lead byte here, these two bytes count as two characters. The same bytes
    // count as one in double-byte mode.
    EXPECT_EQ(cp::CharCount(U8("\x81\x40")), 2u);
}

TEST(CodePage, Windows1250TableMatchesTheSystemConverter)
{
    // Converting to UTF-32LE gives exactly four output bytes per decoded character, which the
    // memcpy below copies into the expected code point.
    iconv_t cd = iconv_open("UTF-32LE", "CP1250");
    // iconv_open returns (iconv_t)-1 when the conversion is unknown, and the test is then skipped
    // rather than failed.
    if (cd == reinterpret_cast<iconv_t>(-1))
        GTEST_SKIP() << "the C library has no CP1250 converter";
    for (int b = 1; b < 256; ++b) {
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        std::size_t inLeft = 1, outLeft = sizeof out;
        // A byte the converter rejects makes iconv return (size_t)-1, and that byte is then
        // expected to map to the replacement character.
        const bool converted = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1);
        // Calling iconv with all null arguments resets its shift state, so a failure on one byte
        // cannot affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char32_t expected = cp::kReplacementCharacter;
        if (converted)
            std::memcpy(&expected, out, 4);
        EXPECT_EQ(cp::Windows1250ToUnicode(static_cast<unsigned char>(b)), expected) << "byte " << b;
        // In the default mode, ToUnicode must agree with the single-byte table for every byte.
        EXPECT_EQ(cp::ToUnicode(static_cast<unsigned>(b)), expected) << "byte " << b;
    }
    iconv_close(cd);
}

TEST(CodePage, PolishLettersAndTheirCase)
{
    ScopedMode mode(Mode::SingleByte1250);
    // Upper and lower case of "ĄĆĘŁŃÓŚŹŻ".
    const unsigned char upper[] = {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF};
    const unsigned char lower[] = {0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF};
    // upper[i] and lower[i] are the two cases of one letter. Lowering a letter that is already
    // lower must leave it as it is.
    for (std::size_t i = 0; i < sizeof upper; ++i) {
        EXPECT_TRUE(cp::IsAlpha(upper[i]));
        EXPECT_TRUE(cp::IsAlpha(lower[i]));
        EXPECT_EQ(cp::ToLower(upper[i]), lower[i]);
        EXPECT_EQ(cp::ToUpper(lower[i]), upper[i]);
        EXPECT_EQ(cp::ToLower(lower[i]), lower[i]);
    }
    // Codes that are not letters pass through both case mappings unchanged, including codes wider
    // than a byte such as 0x100 and 0x8140.
    const unsigned notLetters[] = {'1', ' ', 0xD7, 0xF7, 0xA7, 0x80, 0xFF, 0x100, 0x8140};
    for (unsigned c : notLetters) {
        EXPECT_FALSE(cp::IsAlpha(c)) << c;
        EXPECT_EQ(cp::ToLower(c), c);
        EXPECT_EQ(cp::ToUpper(c), c);
    }
    EXPECT_TRUE(cp::IsAlpha(0xDF)); // sharp s: a letter without an upper case here
    EXPECT_EQ(cp::ToUpper(0xDF), 0xDFu);
}

TEST(CodePage, DoubleByteModeGroupsLeadAndTrail)
{
    ScopedMode mode(Mode::DoubleByte);
    // The edges 0x81, 0x9F, 0xE0 and 0xFC must be lead bytes. Their neighbours 0x80, 0xA0, 0xDF
    // and 0xFD, and plain ASCII, must not.
    const struct {
        int byte;
        bool lead;
    } leads[] = {{0x80, false}, {0x81, true}, {0x9F, true},  {0xA0, false}, {0xDF, false},
                 {0xE0, true},  {0xFC, true}, {0xFD, false}, {0x41, false}};
    for (const auto& l : leads)
        EXPECT_EQ(cp::IsLeadByte(static_cast<unsigned char>(l.byte)), l.lead) << l.byte;

    const unsigned char* text = U8("a\x81\x40"
                                   "b\xE0"); // a, 0x8140, b, a lone lead byte
    EXPECT_EQ(cp::CharCount(text), 4u);
    EXPECT_EQ(cp::CharCount(text, 2), 2u); // a, and the cut two-byte character
    // Advance counts characters, not bytes. One step passes 'a' (1 byte), two steps also pass 0x81
    // 0x40 (3 bytes), and four steps reach the NUL at offset 5.
    EXPECT_EQ(cp::Advance(text, 1), text + 1);
    EXPECT_EQ(cp::Advance(text, 2), text + 3);
    EXPECT_EQ(cp::Advance(text, 4), text + 5);
    EXPECT_EQ(cp::Advance(text, 99), text + 5); // never past the NUL
    // NextChar puts the lead byte in the high half, so 0x81 then 0x40 gives 0x8140. A lead byte
    // followed by the NUL comes back alone as 0xE0, and at the NUL the result is 0.
    EXPECT_EQ(cp::NextChar(text + 1), 0x8140u);
    EXPECT_EQ(cp::NextChar(text + 4), 0xE0u);
    EXPECT_EQ(cp::NextChar(text + 5), 0u);

    unsigned char out[2];
    // PutChar writes the high byte first and returns how many bytes it wrote: 2 for 0x8140 and 1
    // for 'x'.
    EXPECT_EQ(cp::PutChar(out, 0x8140), 2u);
    EXPECT_EQ(out[0], 0x81);
    EXPECT_EQ(out[1], 0x40);
    EXPECT_EQ(cp::PutChar(out, 'x'), 1u);
}

TEST(CodePage, DoubleByteUnicodeAndCase)
{
    ScopedMode mode(Mode::DoubleByte);
    // Each entry pairs a code with its expected Unicode value. 0x889F and 0x80 have no mapping and
    // must give the replacement character.
    const struct {
        unsigned code;
        char32_t unicode;
    } cases[] = {{'A', U'A'},
                 {0x8140, 0x3000},
                 {0x824F, 0xFF10},
                 {0x8260, 0xFF21},
                 {0x8281, 0xFF41},
                 {0xB1, 0xFF71},
                 {0x889F, cp::kReplacementCharacter},
                 {0x80, cp::kReplacementCharacter}};
    for (const auto& c : cases)
        EXPECT_EQ(cp::ToUnicode(c.code), c.unicode) << std::hex << c.code;
    // Two-byte codes case-map within this mode: 0x8260 and 0x8281 form an upper/lower pair.
    EXPECT_TRUE(cp::IsAlpha(0x8260));
    EXPECT_EQ(cp::ToLower(0x8260), 0x8281u);
    EXPECT_EQ(cp::ToUpper(0x8281), 0x8260u);
    EXPECT_FALSE(cp::IsAlpha(0xB9)); // no Polish letters in this mode
}

} // namespace
