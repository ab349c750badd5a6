/*
 * Serves whole-file reads and writes straight from the disk, at the bottom of the provider stacks.
 * A read opens the file, seeks to its end to learn its size, seeks back and reads it all into the
 * caller's buffer. A write goes through CReplacingFile, so the target changes only once the whole
 * file is written.
 */
#include "base/filesystem/DiskFileProvider.h"

#include <cstdint>
#include <sys/stat.h>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/DiskFile.h"

namespace {

// Files the Vazu Dorer reads are whole files in memory, measured in 32 bits.
std::uint32_t MeasureOpenFile(CDiskFile& file)
{
    // Seeking to the end answers the size and leaves the position at the end, which is why Read
    // seeks back to 0.
    std::int64_t end = file.Seek(0, CDiskFile::kSeekEnd);
    if (end > static_cast<std::int64_t>(UINT32_MAX))
        ErrorLog::Fatal("FSHELL", file.GetName().c_str(), "Out of buffer!");
    return static_cast<std::uint32_t>(end);
}

} // namespace

CDiskFileProvider& CDiskFileProvider::Instance()
{
    // Never destroyed: files may still be read while other objects are destroyed at exit.
    static CDiskFileProvider* instance = new CDiskFileProvider;
    return *instance;
}

std::uint32_t CDiskFileProvider::GetSize(const char* name)
{
    CDiskFile file(name);
    std::uint32_t size = MeasureOpenFile(file);
    // Closed here, so a close failure is reported before the size is answered.
    file.Close();
    return size;
}

std::uint32_t CDiskFileProvider::Read(const char* name, void* buffer, std::uint32_t bufferSize)
{
    CDiskFile file(name);
    std::uint32_t size = MeasureOpenFile(file);
    // Example: a 100-byte file with a 64-byte buffer is refused; a buffer of 100 bytes or more is
    // enough.
    if (bufferSize < size) {
        ErrorLog::Fatal("FSHELL", name, "Out of buffer!");
        return 0;
    }
    file.Seek(0, CDiskFile::kSeekSet);
    file.Read(buffer, size);
    file.Close();
    return size;
}

bool CDiskFileProvider::Exists(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    const CCountedString path = FileShell::DiskPath(name, false);
    struct stat info {};
    // stat follows links, unlike the lstat used while matching names, and S_ISREG refuses folders
    // and other non-files.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

CDiskFileWriteProvider& CDiskFileWriteProvider::Instance()
{
    static CDiskFileWriteProvider* instance = new CDiskFileWriteProvider;
    return *instance;
}

std::uint32_t CDiskFileWriteProvider::Write(const char* name, const void* data, std::uint32_t size)
{
    // Should Write or Commit report by throwing, the file's destructor removes the temporary file
    // and the target stays as it was.
    CReplacingFile file(name);
    file.File().Write(data, size);
    file.Commit();
    return size;
}
