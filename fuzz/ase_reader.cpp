// Arbitrary text through the ASE reader, as a scene file. When the first byte is odd the header is put
// in front, so that the blocks are reached without first finding it. Fatal reports are orderly ends.
#include "fuzz/ModelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    brkfuzz::RunModel("fuzz.ase", brkfuzz::header_text(data, size, "*3DSMAX_ASCIIEXPORT 200"), false);
    return 0;
}
