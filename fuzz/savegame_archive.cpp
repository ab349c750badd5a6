// Arbitrary bytes as a savegame archive: the reader that a load runs before it touches the level must
// answer every damage with a message and never end the program. Seeds: archives the savegame tests
// write (a good one and damaged ones).

#include <string>

#include "base/archive/ZrkEntryReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    std::string text;
    (void)ReadZrkEntryFromBytes(data, size, "savegame.txt", "fuzz.sav", text);
    return 0;
}
