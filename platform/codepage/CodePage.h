#pragma once
// The code page of multibyte text: how bytes group into characters, which characters are letters, their
// case, and what each character is in Unicode.
//
// Two modes. Single-byte Windows-1250 (the default: the game's texts are Polish), where every byte is one
// character. Double-byte, where the bytes 0x81-0x9F and 0xE0-0xFC lead a two-byte character (the lead
// byte and the byte after it; a lead byte followed by the terminating NUL stands alone as one byte).
// A character code is the byte value, or (lead << 8) | trail for a two-byte character.
//
// The mode is process-wide and used from the main thread only.

#include <cstddef>
#include <cstdint>

namespace plat::codepage {

enum class Mode { SingleByte1250, DoubleByte };

void SetMode(Mode mode) noexcept;
Mode GetMode() noexcept;

// Sets a mode for the life of the scope and restores the previous one (tests).
class ScopedMode {
public:
    explicit ScopedMode(Mode mode) noexcept : previous_(GetMode()) { SetMode(mode); }
    ~ScopedMode() { SetMode(previous_); }
    ScopedMode(const ScopedMode&) = delete;
    ScopedMode& operator=(const ScopedMode&) = delete;

private:
    Mode previous_;
};

// True when the byte leads a two-byte character in the current mode.
bool IsLeadByte(unsigned char byte) noexcept;

// Bytes taken by the character that starts at `text` (1 or 2; 0 at the terminating NUL).
std::size_t CharSize(const unsigned char* text) noexcept;
// Bytes that the code takes when stored (1 below 256, else 2).
inline std::size_t CodeSize(std::uint32_t code) noexcept { return code < 0x100 ? 1 : 2; }

// Characters before the terminating NUL.
std::size_t CharCount(const unsigned char* text) noexcept;
// Characters within the first `bytes` bytes (a two-byte character cut by the limit counts as one).
std::size_t CharCount(const unsigned char* text, std::size_t bytes) noexcept;
// The position `n` characters further, never beyond the terminating NUL.
const unsigned char* Advance(const unsigned char* text, std::size_t n) noexcept;
// The code of the character at `text` (0 at the terminating NUL).
std::uint32_t NextChar(const unsigned char* text) noexcept;
// Writes the code's one or two bytes (high byte first); answers the number written.
std::size_t PutChar(unsigned char* out, std::uint32_t code) noexcept;

// Letter test and case mapping of a character code in the current mode; codes that are not letters
// map to themselves.
bool IsAlpha(std::uint32_t code) noexcept;
std::uint32_t ToLower(std::uint32_t code) noexcept;
std::uint32_t ToUpper(std::uint32_t code) noexcept;

// The Unicode code point of a character code in the current mode; U+FFFD for what has none.
char32_t ToUnicode(std::uint32_t code) noexcept;
// The Unicode code point of a Windows-1250 byte, whatever the mode.
char32_t Windows1250ToUnicode(unsigned char byte) noexcept;

// The reverse: the character code of a Unicode code point in the current mode (typed text arrives as
// Unicode). False, with `code` untouched, for a code point the mode has no character for.
bool FromUnicode(char32_t codePoint, std::uint32_t& code) noexcept;
// The Windows-1250 byte of a code point, whatever the mode; false when the page has none.
bool UnicodeToWindows1250(char32_t codePoint, unsigned char& byte) noexcept;

constexpr char32_t kReplacementCharacter = 0xFFFD;

} // namespace plat::codepage
