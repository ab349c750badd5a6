#pragma once
// One open file of the disk, with its name for error reports. Every failure is fatal (module "FSHELL",
// the file's name as location unless said otherwise):
//   open:   "File does not exist!", "Access denied!" (also for a folder), "Too many open files!",
//           "Could not open file!"
//   create: "Invalid path!" (a missing folder), "Access denied!", "Too many open files!",
//           "Could not create file!"
//   attach while a file is held: "Could not reassign file handle!"
//   read:   no file (no location) or fewer bytes than asked "Could not read file!"; the call fails
//           "Invalid file handle!"
//   write:  no file (no location) "Could not write file!"; "Invalid file handle!", "Disk full!",
//           "Could not write file!"
//   seek:   no file (no location) "Could not seek file!"; "Invalid file handle!",
//           "Invalid function arguments!", "Could not seek file!"
//   close:  the call fails "Invalid file handle!"
//
// Names may use backslashes or slashes; each folder and the file itself are found without regard to
// letter case when the exact name does not exist (content names are mixed case).

#include <cstdint>

#include "base/strings/CCountedString.h"
#include "platform/process/StopSignal.h"

// The file system's messages for the error (errno) of a create and of a write, as the table above
// gives them; a write over the file-size limit is a full disk.
const char* DiskCreateErrorText(int error);
const char* DiskWriteErrorText(int error);

class CDiskFile {
public:
    enum SeekOrigin { kSeekSet = 0, kSeekCurrent = 1, kSeekEnd = 2 };

    CDiskFile() = default;
    // Opens the named file for reading.
    explicit CDiskFile(const char* name);
    ~CDiskFile() noexcept(false);
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    // Each closes any file held first.
    void OpenRead(const char* name);
    // Creates (or truncates) the file; with `diskPath` that path is created as it stands while `name`
    // stays the name in reports.
    void Create(const char* name, const char* diskPath = nullptr);
    // Stores name and handle; a handle already held is fatal.
    void Attach(const char* name, int handle);

    // Reads exactly `count` bytes.
    void Read(void* buffer, std::uint32_t count);
    // Writes exactly `count` bytes.
    void Write(const void* data, std::uint32_t count);
    // Answers the new position.
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin);
    // Nothing when no file is held.
    void Close();
    // Closes without reporting anything (on a path that is already failing).
    void Abandon() noexcept;

    bool IsOpen() const { return m_handle >= 0; }
    const CCountedString& GetName() const { return m_name; }
    int GetHandle() const { return m_handle; }

private:
    CCountedString m_name;
    int m_handle = -1;
};

// The write variant: created (or truncated) by its constructor.
class CDiskWriteFile : public CDiskFile {
public:
    explicit CDiskWriteFile(const char* name) { Create(name); }
};

// The file the Vazu Dorer creates in place of an existing one: a temporary file beside the target that
// only replaces the target when Commit() is called, so a failure half way leaves the old file intact.
// Destroyed without Commit, it removes the temporary file.
class CReplacingFile {
public:
    explicit CReplacingFile(const char* targetName);
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    CDiskFile& File() { return m_file; }
    // Closes the temporary file and renames it over the target (fatal "Could not write file!" when
    // that fails).
    void Commit();

private:
    CCountedString m_target;          // the name as given, for reports
    CCountedString m_diskPath;        // the target on disk
    CCountedString m_temporary;       // the temporary file on disk
    plat::TemporaryFileGuard m_guard; // removes it when a stop signal's end cuts the write short
    CDiskFile m_file;
    bool m_committed = false;
};

namespace FileShell {
// The disk path of a name: backslashes become slashes and every component that does not exist as
// written is matched without regard to letter case. With `forCreate` the last component may be new.
CCountedString DiskPath(const char* name, bool forCreate);
} // namespace FileShell
