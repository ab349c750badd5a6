// Arbitrary text through the LightWave scene reader. The first byte picks the header put in front
// (none, dialect 3 or dialect 1); a small object file "obj.lwo" lies beside the scene for LoadObject
// and LoadObjectLayer. Fatal reports are orderly ends.
#include <cstring>

#include "fuzz/ModelFuzz.h"

namespace {

std::string TriangleObject()
{
    std::string s("FORM\0\0\0\x42LWO2"
                  "TAGS\0\0\0\x02S\0"
                  "PNTS\0\0\0\x24",
                  30);
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (float f : p) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 3; i >= 0; --i)
            s.push_back(static_cast<char>(bits >> (8 * i)));
    }
    s += std::string("POLS\0\0\0\x0c"
                     "FACE\0\x03\0\0\0\x01\0\x02",
                     20);
    s += std::string("PTAG\0\0\0\x08"
                     "SURF\0\0\0\0",
                     16);
    const uint32_t form = static_cast<uint32_t>(s.size() - 8);
    for (int i = 0; i < 4; ++i)
        s[4 + i] = static_cast<char>(form >> (8 * (3 - i)));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    std::string text;
    if (size > 0) {
        static const char* const kHeaders[4] = {"", "LWSC\n3\n", "LWSC\n1\n", "LWSC\n3\n"};
        text = kHeaders[data[0] & 3];
        text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    static const std::string object = TriangleObject();
    brkfuzz::RunModel("fuzz.lws", text, false, {{"obj.lwo", object}});
    return 0;
}
