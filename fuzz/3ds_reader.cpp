// Arbitrary bytes through the 3D Studio reader, as a scene file. The first two bytes are forced to the
// main chunk's id so that the reader (not the scene file fallback) takes every input. Fatal reports
// are orderly ends.
#include "fuzz/ModelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= 2)
        bytes[0] = 0x4D, bytes[1] = 0x4D;
    brkfuzz::RunModel("fuzz.3ds", bytes, false);
    return 0;
}
