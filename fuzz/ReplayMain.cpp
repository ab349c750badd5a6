// Replays files (or every file below folders) through a harness, without libFuzzer: the ordinary build
// runs each harness over its seeds so that the harnesses keep compiling and the seeds keep passing.
// A replay that finds no seed input at all fails: every harness has seeds of its own in fuzz/seeds/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***);

static int RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > brkfuzz::kMaxInput)
        bytes.resize(brkfuzz::kMaxInput);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 1;
}

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    // An empty input always, then the seeds.
    LLVMFuzzerTestOneInput(nullptr, 0);
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    count += RunFile(entry.path());
        } else if (std::filesystem::is_regular_file(arg)) {
            count += RunFile(arg);
        } else {
            std::printf("seed folder not found, skipped: %s\n", argv[i]);
        }
    }
    std::printf("replayed %d seed inputs and the empty input\n", count);
    if (count == 0) {
        std::printf("no seed inputs: a replay must run real inputs through the harness\n");
        return 1;
    }
    return 0;
}
