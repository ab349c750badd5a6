// Unicode back to the code page: every character of both modes makes the round trip, and what a mode
// lacks is refused.

#include <gtest/gtest.h>

#include "platform/codepage/CodePage.h"

namespace {

using namespace plat::codepage;

TEST(CodePageReverse, EverySingleByteCharacterRoundTrips)
{
    ScopedMode mode(Mode::SingleByte1250);
    int assigned = 0;
    for (unsigned code = 1; code < 256; ++code) {
        const char32_t unicode = ToUnicode(code);
        if (unicode == kReplacementCharacter)
            continue;
        ++assigned;
        std::uint32_t back = 0;
        ASSERT_TRUE(FromUnicode(unicode, back)) << code;
        EXPECT_EQ(back, code);
    }
    EXPECT_EQ(assigned, 255 - 5); // five bytes of the page are unassigned
}

TEST(CodePageReverse, PolishLettersAndRefusals)
{
    ScopedMode mode(Mode::SingleByte1250);
    struct Case {
        char32_t unicode;
        bool known;
        std::uint32_t code;
    };
    const Case cases[] = {
        {U'a', true, 'a'},       {U'\u0105', true, 0xB9}, {U'\u0104', true, 0xA5}, {U'\u0142', true, 0xB3},
        {U'\u017C', true, 0xBF}, {U'\u20AC', true, 0x80}, {U'\u00E9', true, 0xE9}, {U'\u00E8', false, 0},
        {U'\u4E00', false, 0},   {0xFFFD, false, 0},      {0x1F600, false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t code = 0x1234;
        EXPECT_EQ(FromUnicode(c.unicode, code), c.known) << std::hex << static_cast<std::uint32_t>(c.unicode);
        EXPECT_EQ(code, c.known ? c.code : 0x1234u) << std::hex << static_cast<std::uint32_t>(c.unicode);
    }
}

TEST(CodePageReverse, DoubleByteCharactersRoundTrip)
{
    ScopedMode mode(Mode::DoubleByte);
    const std::uint32_t codes[] = {'A', 0x7F, 0xA1, 0xDF, 0x8140, 0x824F, 0x8258, 0x8260, 0x8279, 0x8281, 0x829A};
    for (std::uint32_t code : codes) {
        std::uint32_t back = 0;
        ASSERT_TRUE(FromUnicode(ToUnicode(code), back)) << std::hex << code;
        EXPECT_EQ(back, code);
    }
    std::uint32_t code = 0;
    EXPECT_FALSE(FromUnicode(U'\u0105', code)); // a Polish letter has no place in this mode
    unsigned char byte = 0;
    EXPECT_TRUE(UnicodeToWindows1250(U'\u0105', byte)); // but the fixed 1250 mapping has it
    EXPECT_EQ(byte, 0xB9);
}

} // namespace
