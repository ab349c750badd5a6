// Replays files (or every file below folders) through a harness, without libFuzzer: the ordinary build
// runs each harness over its seeds so that the harnesses keep compiling and the seeds keep passing.
// A replay that finds no seed input at all fails: every harness has seeds of its own in fuzz/seeds/.
//
//   fuzz_NAME [--reports] FILE_OR_FOLDER...
//
// --reports prints the warnings that the inputs raise (the harnesses silence them), each input's after
// its name, so that a seed shows which of the reader's checks it reaches.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***);

static bool g_reports = false;

static int RunFile(const std::filesystem::path& path)
{
    if (g_reports) {
        std::printf("input %s\n", path.c_str());
        std::fflush(stdout);
    }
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
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--reports") {
        g_reports = true;
        ErrorLog::SetLogStream(ErrorLog::Kind::Warning, stdout);
        first = 2;
    }
    int count = 0;
    // An empty input always, then the seeds.
    LLVMFuzzerTestOneInput(nullptr, 0);
    for (int i = first; i < argc; ++i) {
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
