// zrk: makes and reads packed archives.
//   zrk pack FOLDER OUT.zrk   every regular file below FOLDER (hidden files and links skipped), named
//                             relative to FOLDER with backslashes, case kept; deflated when smaller
//   zrk list A.zrk            one line per entry: name, unpacked size, packed size (tab-separated)
//   zrk cat A.zrk NAME        the entry's bytes on standard output
// Errors go through the error facility and end the program with a non-zero exit code.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/archive/PackedArchive.h"
#include "base/archive/ZrkArchiveBuilder.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/DiskFile.h"

namespace {

constexpr const char* kModule = "ZRK";

int Usage()
{
    std::fprintf(stderr, "usage: zrk pack FOLDER OUT.zrk\n"
                         "       zrk list ARCHIVE.zrk\n"
                         "       zrk cat ARCHIVE.zrk NAME\n");
    return 2;
}

// The regular files below `folder` (relative names with '/'), sorted so archives repeat exactly.
void Collect(const std::string& folder, const std::string& relative, std::vector<std::string>& files)
{
    std::string path = relative.empty() ? folder : folder + "/" + relative;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        switch (errno) {
        case ENOENT: ErrorLog::FatalNoReturn(kModule, path.c_str(), "Folder does not exist!");
        case ENOTDIR: ErrorLog::FatalNoReturn(kModule, path.c_str(), "Not a folder!");
        case EACCES: ErrorLog::FatalNoReturn(kModule, path.c_str(), "Access denied!");
        default: ErrorLog::FatalNoReturn(kModule, path.c_str(), "Could not read folder!");
        }
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') // hidden files, "." and ".."
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string child = relative.empty() ? name : relative + "/" + name;
        struct stat info {};
        if (::lstat((folder + "/" + child).c_str(), &info) != 0 || S_ISLNK(info.st_mode))
            continue;
        if (S_ISDIR(info.st_mode))
            Collect(folder, child, files);
        else if (S_ISREG(info.st_mode))
            files.push_back(child);
    }
}

std::vector<unsigned char> ReadDiskFile(const std::string& path)
{
    CDiskFile file(path.c_str());
    std::int64_t size = file.Seek(0, CDiskFile::kSeekEnd);
    if (size > static_cast<std::int64_t>(UINT32_MAX))
        ErrorLog::Fatal(kModule, path.c_str(), "Out of buffer!");
    file.Seek(0, CDiskFile::kSeekSet);
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    file.Read(data.data(), static_cast<std::uint32_t>(size));
    file.Close();
    return data;
}

int Pack(const char* folder, const char* out)
{
    std::vector<std::string> files;
    Collect(folder, "", files);
    if (files.empty()) {
        ErrorLog::Fatal(kModule, folder, "Empty archive!");
        return 1;
    }
    CZrkArchiveBuilder builder;
    for (const std::string& file : files) {
        std::string name = file;
        std::replace(name.begin(), name.end(), '/', '\\');
        std::string path = std::string(folder) + "/" + file;
        builder.Add(name, [path] { return ReadDiskFile(path); });
    }
    builder.WriteFile(out);
    return 0;
}

int List(const char* archiveName)
{
    CPackedArchive archive(archiveName);
    for (std::uint32_t i = 0; i < archive.GetEntryCount(); ++i) {
        const ZrkEntry& entry = archive.GetEntry(i);
        std::printf("%s\t%u\t%u\n", entry.name, entry.size, entry.packedSize);
    }
    return 0;
}

int Cat(const char* archiveName, const char* name)
{
    CPackedArchive archive(archiveName);
    const ZrkEntry& entry = archive.FindOrFail(name);
    std::unique_ptr<unsigned char[]> data(new unsigned char[entry.size == 0 ? 1 : entry.size]);
    std::uint32_t size = archive.ReadEntry(&entry, data.get(), entry.size);
    if (std::fwrite(data.get(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
        ErrorLog::Fatal(kModule, "stdout", "Could not write file!");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CErrorSource allocationReporter("zrk", true);
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0)
        return Pack(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0)
        return List(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "cat") == 0)
        return Cat(argv[2], argv[3]);
    return Usage();
}
