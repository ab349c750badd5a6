// Drives the string classes and the code-page layer with arbitrary bytes and edit sequences, and checks
// that their lengths stay true to their text. Input: a mode byte, then operations (an opcode byte and
// its argument bytes); the text of an operation is the rest of the input up to the next 0xFF byte.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/strings/CCountedString.h"
#include "base/strings/CMultiByteString.h"
#include "fuzz/FuzzSupport.h"
#include "platform/codepage/CodePage.h"

namespace {

namespace cp = plat::codepage;

// A cursor over the fuzz input. Byte returns 0 once the input is used up, so an operation cut
// short at the end still runs, with zero arguments.
struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool More() const { return p < end; }
    std::uint8_t Byte() { return p < end ? *p++ : 0; }
    // For example, 0xFE reads as -2 and 0x80 as -128.
    std::int32_t Index() { return static_cast<std::int8_t>(Byte()); } // -128..127: both directions
    // Zero bytes are dropped, so the text never holds an embedded NUL before it is passed on as
    // c_str. The 0xFF terminator is consumed. For 'a', 0, 'b', 0xFF, 'c' the result is "ab", and
    // the cursor rests on 'c'.
    std::string Text()
    {
        std::string text;
        while (p < end && *p != 0xFF) {
            if (*p)
                text += static_cast<char>(*p);
            ++p;
        }
        if (p < end)
            ++p;
        return text;
    }
};

// Aborting turns a broken invariant into a crash the fuzzer records.
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The stored length must match the text up to its NUL. Capacity is checked only for a string that
// is not shared.
void CheckCounted(const CCountedString& s)
{
    Check(std::strlen(s.c_str()) == s.GetLength());
    Check(s.IsShared() || s.GetLength() <= s.GetCapacity());
}

// Three invariants: the byte length matches strlen, the character length matches a code-page count
// of the data, and a string that is not shared fits its capacity.
void CheckMultiByte(const CMultiByteString& s)
{
    Check(std::strlen(s.c_str()) == s.GetByteLength());
    Check(cp::CharCount(s.GetData()) == s.GetLength());
    Check(s.IsShared() || s.GetByteLength() <= s.GetCapacity());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, data + size};
    // The lowest bit of the first byte picks the code-page mode for the whole run.
    cp::ScopedMode mode(in.Byte() & 1 ? cp::Mode::DoubleByte : cp::Mode::SingleByte1250);
    CCountedString counted;
    CMultiByteString multi;
    // At most 256 operations per input, whatever its size.
    for (int steps = 0; in.More() && steps < 256; ++steps) {
        const std::uint8_t op = in.Byte();
        // Every opcode byte selects a case; for example 0x0D is 13 % 12 = 1, an append.
        switch (op % 12) {
        case 0: {
            const std::string t = in.Text();
            counted = t.c_str();
            multi = t.c_str();
            break;
        }
        case 1: {
            const std::string t = in.Text();
            counted += t.c_str();
            multi += t.c_str();
            break;
        }
        case 2: {
            // High byte first: 0x12 then 0x34 gives 0x1234. The counted string receives only the
            // low byte, 0x34.
            const std::uint32_t code = (std::uint32_t{in.Byte()} << 8) | in.Byte();
            counted += static_cast<char>(code);
            multi += code;
            break;
        }
        case 3: {
            const std::int32_t at = in.Index();
            const std::uint32_t code = (std::uint32_t{in.Byte()} << 8) | in.Byte();
            counted.Insert(at, static_cast<char>(code));
            multi.Insert(at, code);
            break;
        }
        case 4: {
            // Both values are signed, so negative positions and counts reach Delete and Truncate.
            const std::int32_t at = in.Index(), n = in.Index();
            counted.Delete(at, n);
            multi.Delete(at, n);
            break;
        }
        case 5: {
            const std::int32_t at = in.Index();
            counted.Truncate(at);
            multi.Truncate(at);
            break;
        }
        case 6: {
            const std::int32_t at = in.Index();
            // The pointer may point at the terminator, one past the last character, but not beyond
            // it.
            Check(counted.GetPointerAt(at) >= counted.c_str() &&
                  counted.GetPointerAt(at) <= counted.c_str() + counted.GetLength());
            (void)multi.CharAt(at);
            break;
        }
        case 7: {
            const std::uint8_t c = in.Byte();
            const std::int32_t found = counted.FindFrom(static_cast<char>(c), in.Index());
            // A search result is -1 when nothing is found and otherwise an index below the length.
            Check(found >= -1 && found < static_cast<std::int32_t>(counted.GetLength()) + 0);
            Check(counted.Find(static_cast<char>(c)) < static_cast<std::int32_t>(counted.GetLength()));
            Check(multi.Find((std::uint32_t{c} << 8) | in.Byte()) < static_cast<std::int32_t>(multi.GetLength()));
            break;
        }
        case 8:
            counted = counted.GetPointerAt(in.Index()); // a source inside the string itself
            // The offset can equal the byte length, which gives an empty source. For example, a
            // length of 4 and a byte of 7 give 7 % 5 = 2.
            multi = multi.c_str() + (multi.GetByteLength() ? in.Byte() % (multi.GetByteLength() + 1) : 0);
            break;
        case 9:
            // Appending a string to itself, again with a source that aliases the target.
            counted += counted;
            multi += multi.c_str();
            break;
        case 10:
            counted.Empty();
            multi.Empty();
            break;
        case 11: {
            // Steps through the characters by their encoded size. It requires upper then lower
            // case to equal lower case, but only for alphabetic codes.
            for (const unsigned char* p = multi.GetData(); *p; p += cp::CharSize(p)) {
                const std::uint32_t code = cp::NextChar(p);
                (void)cp::ToUnicode(code);
                Check(cp::ToLower(cp::ToUpper(code)) == cp::ToLower(code) || !cp::IsAlpha(code));
            }
            multi = CMultiByteString(counted);
            break;
        }
        }
        // Self-appends double the length, so strings are emptied beyond 65536 bytes to keep 256
        // steps bounded.
        if (counted.GetLength() > 65536)
            counted.Empty();
        if (multi.GetByteLength() > 65536)
            multi.Empty();
        // The invariants are checked after every operation, not only at the end.
        CheckCounted(counted);
        CheckMultiByte(multi);
    }
    return 0;
}
