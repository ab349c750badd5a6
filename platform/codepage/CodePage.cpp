/*
 * Groups bytes into characters and maps characters to letter classes, case and Unicode under a
 * mode held in two globals. g_mode picks the Windows-1250 tables or the double-byte rules, and
 * g_lead points at that mode's lead-byte table, so SetMode changes both together. Every function
 * reads the mode at the time of its call, so the same bytes group differently in the two modes. A
 * character code is the byte, or the lead byte times 256 plus the trail byte, as NextChar builds
 * it and PutChar writes it back. The 1250 case tables are built at compile time from pairs of
 * upper- and lower-case bytes.
 */
#include "platform/codepage/CodePage.h"

#include <array>

namespace plat::codepage {
namespace {

// Short name for the replacement character, used in the table for bytes the page leaves
// unassigned.
constexpr char32_t U = kReplacementCharacter;

// Windows-1250, bytes 0x80-0xFF (the lower half is ASCII).
constexpr char32_t kHigh1250[128] = {
    0x20AC, U,      0x201A, U,      0x201E, 0x2026, 0x2020, 0x2021, // 80
    U,      0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    U,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    U,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// Letter classes of Windows-1250: 0 not a letter, 'u' upper case, 'l' lower case, 'n' a letter
// without a case partner. The case partner of an upper-case byte is found in kToLower1250.
struct CaseTables {
    // Zero-initialised, so any byte that pair or the two 'n' lines never touch stays 0, not a
    // letter.
    std::array<unsigned char, 256> kind{};
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> upper{};
};

constexpr CaseTables MakeCaseTables()
{
    CaseTables t{};
    for (int b = 0; b < 256; ++b) {
        // Each byte starts mapped to itself, so only paired bytes change case and everything else
        // passes through ToLower and ToUpper unchanged.
        t.lower[b] = static_cast<unsigned char>(b);
        t.upper[b] = static_cast<unsigned char>(b);
    }
    // Sets both directions at once; an upper byte's own upper entry and a lower byte's own lower
    // entry keep their identity values.
    auto pair = [&t](int up, int low) {
        t.kind[up] = 'u';
        t.kind[low] = 'l';
        t.lower[up] = static_cast<unsigned char>(low);
        t.upper[low] = static_cast<unsigned char>(up);
    };
    // ASCII pairs sit 0x20 apart: 'A' (0x41) pairs with 'a' (0x61).
    for (int b = 'A'; b <= 'Z'; ++b)
        pair(b, b + 0x20);
    pair(0x8A, 0x9A); // S caron
    pair(0x8C, 0x9C); // S acute
    pair(0x8D, 0x9D); // T caron
    pair(0x8E, 0x9E); // Z caron
    pair(0x8F, 0x9F); // Z acute
    pair(0xA3, 0xB3); // L stroke
    pair(0xA5, 0xB9); // A ogonek
    pair(0xAA, 0xBA); // S cedilla
    pair(0xAF, 0xBF); // Z dot above
    pair(0xBC, 0xBE); // L caron
    // Pairs 0xC0..0xDE with 0xE0..0xFE, for example 0xC0 with 0xE0 and 0xDE with 0xFE; 0xDF lies
    // past the loop's end and gets only its 'n' class below.
    for (int b = 0xC0; b <= 0xDE; ++b)
        if (b != 0xD7)
            pair(b, b + 0x20); // 0xD7 and 0xF7 are the multiplication and division signs
    // A class 'n' byte counts as a letter in IsAlpha but keeps itself in ToLower and ToUpper, as
    // it was never paired.
    t.kind[0xB5] = 'n';        // micro sign
    t.kind[0xDF] = 'n';        // sharp s
    return t;
}

// Built at compile time, so the tables exist before any code runs and need no start-up order.
constexpr CaseTables kCase1250 = MakeCaseTables();

constexpr std::array<bool, 256> MakeLeadTable()
{
    std::array<bool, 256> lead{};
    // 0xA1..0xDF lie between the two lead ranges and stay single bytes, which ToUnicode reads as
    // half-width katakana.
    for (int b = 0x81; b <= 0x9F; ++b)
        lead[b] = true;
    for (int b = 0xE0; b <= 0xFC; ++b)
        lead[b] = true;
    return lead;
}

constexpr std::array<bool, 256> kLeadDoubleByte = MakeLeadTable();
// All false: in single-byte mode no byte leads, so every byte is one character.
constexpr std::array<bool, 256> kLeadNone{};

// Two-byte codes of the double-byte mode that we know: the ideographic space, full-width digits and
// full-width Latin letters.
constexpr std::uint32_t kWideSpace = 0x8140;
// Ten digit codes, 0x824F..0x8258, and 26 codes for each letter range below (0x8279 - 0x8260 =
// 25).
constexpr std::uint32_t kWideDigit0 = 0x824F, kWideDigit9 = 0x8258;
constexpr std::uint32_t kWideUpperA = 0x8260, kWideUpperZ = 0x8279;
constexpr std::uint32_t kWideLowerA = 0x8281, kWideLowerZ = 0x829A;

Mode g_mode = Mode::SingleByte1250;
// Starts at the table that matches the default mode, so the two globals agree before any call to
// SetMode.
const bool* g_lead = kLeadNone.data();

bool IsAsciiUpper(std::uint32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(std::uint32_t c) { return c >= 'a' && c <= 'z'; }

} // namespace

void SetMode(Mode mode) noexcept
{
    g_mode = mode;
    // Both globals change in one call; IsLeadByte and CharSize read only g_lead, the letter and
    // Unicode functions only g_mode.
    g_lead = mode == Mode::DoubleByte ? kLeadDoubleByte.data() : kLeadNone.data();
}

Mode GetMode() noexcept { return g_mode; }

bool IsLeadByte(unsigned char byte) noexcept { return g_lead[byte]; }

std::size_t CharSize(const unsigned char* text) noexcept
{
    // The second byte is read only when the first is a lead byte, so a lead byte right before the
    // NUL counts as one byte and the scan never passes the terminator.
    if (text[0] == 0)
        return 0;
    return g_lead[text[0]] && text[1] != 0 ? 2 : 1;
}

std::size_t CharCount(const unsigned char* text) noexcept
{
    std::size_t count = 0;
    // Steps by each character's size and stops at the NUL, so a two-byte character counts once.
    for (std::size_t size; (size = CharSize(text)) != 0; text += size)
        ++count;
    return count;
}

std::size_t CharCount(const unsigned char* text, std::size_t bytes) noexcept
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < bytes; ++count)
        at += g_lead[text[at]] && at + 1 < bytes ? 2 : 1;
    return count;
}

const unsigned char* Advance(const unsigned char* text, std::size_t n) noexcept
{
    // An n beyond the characters left stops at the NUL, which is returned.
    for (std::size_t size; n > 0 && (size = CharSize(text)) != 0; --n)
        text += size;
    return text;
}

std::uint32_t NextChar(const unsigned char* text) noexcept
{
    // In double-byte mode the bytes 0x82 0x60 give 0x8260; in single-byte mode the same bytes give
    // 0x82 and then 0x60.
    return CharSize(text) == 2 ? (std::uint32_t{text[0]} << 8) | text[1] : text[0];
}

std::size_t PutChar(unsigned char* out, std::uint32_t code) noexcept
{
    // The buffer needs room for two bytes whenever the code may be 0x100 or above.
    if (code < 0x100) {
        out[0] = static_cast<unsigned char>(code);
        return 1;
    }
    out[0] = static_cast<unsigned char>(code >> 8);
    out[1] = static_cast<unsigned char>(code);
    return 2;
}

bool IsAlpha(std::uint32_t code) noexcept
{
    // Codes of 256 and above cannot occur in this mode and are never letters.
    if (g_mode == Mode::SingleByte1250)
        return code < 0x100 && kCase1250.kind[code] != 0;
    // Only ASCII and full-width Latin letters count; full-width digits and half-width katakana do
    // not.
    return IsAsciiUpper(code) || IsAsciiLower(code) || (code >= kWideUpperA && code <= kWideUpperZ) ||
           (code >= kWideLowerA && code <= kWideLowerZ);
}

std::uint32_t ToLower(std::uint32_t code) noexcept
{
    if (g_mode == Mode::SingleByte1250)
        return code < 0x100 ? kCase1250.lower[code] : code;
    // Within ASCII, lower case lies 0x20 above upper case: 'Q' (0x51) gives 'q' (0x71).
    if (IsAsciiUpper(code))
        return code + 0x20;
    // Full-width lower case lies 0x21 above upper case: 0x8260 gives 0x8281.
    if (code >= kWideUpperA && code <= kWideUpperZ)
        return code + (kWideLowerA - kWideUpperA);
    return code;
}

std::uint32_t ToUpper(std::uint32_t code) noexcept
{
    if (g_mode == Mode::SingleByte1250)
        return code < 0x100 ? kCase1250.upper[code] : code;
    if (IsAsciiLower(code))
        return code - 0x20;
    if (code >= kWideLowerA && code <= kWideLowerZ)
        return code - (kWideLowerA - kWideUpperA);
    return code;
}

char32_t Windows1250ToUnicode(unsigned char byte) noexcept
{
    // The lower half is ASCII and maps to itself; only the upper half needs the table.
    return byte < 0x80 ? char32_t{byte} : kHigh1250[byte - 0x80];
}

char32_t ToUnicode(std::uint32_t code) noexcept
{
    // A two-byte code has no Windows-1250 character and answers the replacement character.
    if (g_mode == Mode::SingleByte1250)
        return code < 0x100 ? Windows1250ToUnicode(static_cast<unsigned char>(code)) : U;
    if (code < 0x80)
        return code;
    if (code >= 0xA1 && code <= 0xDF)
        return 0xFF61 + (code - 0xA1); // half-width katakana
    if (code == kWideSpace)
        return 0x3000;
    // A full-width digit maps by its offset: 0x8250, one past the zero, gives U+FF11.
    if (code >= kWideDigit0 && code <= kWideDigit9)
        return 0xFF10 + (code - kWideDigit0);
    if (code >= kWideUpperA && code <= kWideUpperZ)
        return 0xFF21 + (code - kWideUpperA);
    if (code >= kWideLowerA && code <= kWideLowerZ)
        return 0xFF41 + (code - kWideLowerA);
    // Also reached by the single bytes 0x80..0xA0 and 0xE0..0xFF and by every two-byte code
    // outside the ranges above.
    return U;
}

} // namespace plat::codepage

namespace plat::codepage {

bool UnicodeToWindows1250(char32_t codePoint, unsigned char& byte) noexcept
{
    if (codePoint < 0x80) {
        byte = static_cast<unsigned char>(codePoint);
        return true;
    }
    if (codePoint == kReplacementCharacter)
        return false; // the table's mark for unassigned bytes, not a character of the page
    // A linear search over the 128 upper entries; the replacement-character check above keeps a U
    // entry from ever matching.
    for (int i = 0; i < 128; ++i) {
        if (kHigh1250[i] == codePoint) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

bool FromUnicode(char32_t codePoint, std::uint32_t& code) noexcept
{
    // In this mode every code is a single byte, so the search of the page decides.
    if (g_mode == Mode::SingleByte1250) {
        unsigned char byte = 0;
        if (!UnicodeToWindows1250(codePoint, byte))
            return false;
        code = byte;
        return true;
    }
    // The inverse of ToUnicode in double-byte mode: U+FF9F gives 0xA1 + 0x3E = 0xDF, and U+FF21
    // gives 0x8260; only a successful branch writes `code`.
    if (codePoint < 0x80)
        code = codePoint;
    else if (codePoint >= 0xFF61 && codePoint <= 0xFF9F)
        code = 0xA1 + (codePoint - 0xFF61);
    else if (codePoint == 0x3000)
        code = kWideSpace;
    else if (codePoint >= 0xFF10 && codePoint <= 0xFF19)
        code = kWideDigit0 + (codePoint - 0xFF10);
    else if (codePoint >= 0xFF21 && codePoint <= 0xFF3A)
        code = kWideUpperA + (codePoint - 0xFF21);
    else if (codePoint >= 0xFF41 && codePoint <= 0xFF5A)
        code = kWideLowerA + (codePoint - 0xFF41);
    else
        return false;
    return true;
}

} // namespace plat::codepage
