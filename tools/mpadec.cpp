// mpadec: decodes an MPEG audio file (Layers I to III) into raw PCM.
//   mpadec IN OUT.pcm   16-bit little-endian samples, channels interleaved
// The file goes through the MPEG file source, so ID3 tags and the search for the first frame apply
// as in the game. The sample rate, channels and sample frames decoded go to standard error. A file
// that cannot be read (missing, not permitted, a folder) ends the program through the error facility
// with a non-zero exit code and says which.

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/mpeg/MpegSource.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileProvider.h"

namespace {

// Serves the one input file under its base name, read straight from the disk into the buffer the
// reader asks to fill: the file is copied once, not gathered and copied again on its way.
class CInputFileProvider final : public CFileProvider {
public:
    CInputFileProvider(const char* path, std::string name) : name_(std::move(name))
    {
        fd_ = open(path, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            switch (errno) {
            case ENOENT: ErrorLog::FatalNoReturn("AUDIO", path, "File does not exist!");
            case EACCES: ErrorLog::FatalNoReturn("AUDIO", path, "Access denied!");
            default: ErrorLog::FatalNoReturn("AUDIO", path, "Could not open file!");
            }
        }
        struct stat info {};
        if (fstat(fd_, &info) != 0)
            ErrorLog::FatalNoReturn("AUDIO", path, "Could not read file!");
        // A folder opens here but cannot be read as a file.
        if (S_ISDIR(info.st_mode))
            ErrorLog::FatalNoReturn("AUDIO", path, "Not a file!");
        if (info.st_size > 0x7fffffff)
            ErrorLog::FatalNoReturn("FSHELL", path, "Out of buffer!");
        size_ = static_cast<std::uint32_t>(info.st_size);
#ifdef POSIX_FADV_SEQUENTIAL
        posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    }
    ~CInputFileProvider() override
    {
        if (fd_ >= 0)
            close(fd_);
    }
    std::uint32_t GetSize(const char* name) override { return Matches(name) ? size_ : GetNext()->GetSize(name); }
    std::uint32_t Read(const char* name, void* buffer, std::uint32_t bufferSize) override
    {
        if (!Matches(name))
            return GetNext()->Read(name, buffer, bufferSize);
        if (bufferSize < size_)
            ErrorLog::Fatal("FSHELL", name, "Out of buffer!");
        std::uint32_t done = 0;
        while (done < size_) {
            const ssize_t got = pread(fd_, static_cast<char*>(buffer) + done, size_ - done, done);
            if (got <= 0)
                ErrorLog::Fatal("AUDIO", name, "Could not read file!");
            done += static_cast<std::uint32_t>(got);
        }
        return done;
    }

private:
    bool Matches(const char* name) const { return name_ == name; }
    std::string name_;
    int fd_ = -1;
    std::uint32_t size_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mpadec IN OUT.pcm\n");
        return 2;
    }
    // The file is served under its own base name, which also names it in error reports.
    std::string name = argv[1];
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    CInputFileProvider files(argv[1], name);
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
