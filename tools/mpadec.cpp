// mpadec: decodes an MPEG audio file (Layers I to III) into raw PCM.
//   mpadec IN OUT.pcm   16-bit little-endian samples, channels interleaved
// The file goes through the MPEG file source, so ID3 tags and the search for the first frame apply
// as in the game. The sample rate, channels and sample frames decoded go to standard error. A file
// that cannot be read (missing, not permitted, a folder) ends the program through the error facility
// with a non-zero exit code and says which.

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "audio/mpeg/MpegSource.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFileProvider.h"

namespace {

// The whole input file; a file that cannot be read ends the program with what is wrong with it.
std::string ReadInput(const char* path)
{
    std::FILE* in = std::fopen(path, "rb");
    if (!in) {
        switch (errno) {
        case ENOENT: ErrorLog::FatalNoReturn("AUDIO", path, "File does not exist!");
        case EACCES: ErrorLog::FatalNoReturn("AUDIO", path, "Access denied!");
        default: ErrorLog::FatalNoReturn("AUDIO", path, "Could not open file!");
        }
    }
    // A folder opens here but cannot be read as a file.
    struct stat info {};
    if (::fstat(::fileno(in), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(in);
        ErrorLog::FatalNoReturn("AUDIO", path, "Not a file!");
    }
    std::string bytes;
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof(chunk), in)) > 0;)
        bytes.append(chunk, got);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        ErrorLog::FatalNoReturn("AUDIO", path, "Could not read file!");
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mpadec IN OUT.pcm\n");
        return 2;
    }
    const std::string bytes = ReadInput(argv[1]);

    // The file is served under its own base name, which also names it in error reports.
    std::string name = argv[1];
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    CMemoryFileProvider files;
    files.Add(name, bytes);
    CMpegSource source(name.c_str(), 0);

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        ErrorLog::Fatal("AUDIO", argv[2], "Could not create file!");
    std::vector<char> pcm(1 << 16);
    long long total = 0;
    for (;;) {
        const int got = source.ReadDecoded(pcm.data(), static_cast<int>(pcm.size()));
        if (got > 0)
            std::fwrite(pcm.data(), 1, static_cast<std::size_t>(got), out);
        total += got > 0 ? got : 0;
        if (got < static_cast<int>(pcm.size()))
            break;
    }
    if (std::fclose(out) != 0)
        ErrorLog::Fatal("AUDIO", argv[2], "Could not write file!");
    std::fprintf(stderr, "%d Hz, %d channel(s), %lld frames\n", source.GetSamplesPerSecond(), source.GetChannels(),
                 total / (2LL * source.GetChannels()));
    return 0;
}
