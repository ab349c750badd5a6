/*
 * Opens, creates, reads, writes and seeks disk files through POSIX descriptors, and turns every
 * failing call into a fatal "FSHELL" report named after the file. FileShell::DiskPath maps a
 * backslash name to a disk path, matching missing components without regard to case, and every
 * open goes through it unless a disk path is given. CDiskFile holds one descriptor at a time, -1
 * meaning none, and each open or create closes the previous one first. CReplacingFile writes into
 * a temporary file beside the target and renames it over the target only in Commit; otherwise its
 * destructor deletes the temporary file.
 */
#include "base/filesystem/DiskFile.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors/ErrorLog.h"
#include "platform/process/StopSignal.h"
#include "base/strings/StrUtil.h"

namespace {

constexpr const char* kModule = "FSHELL";
constexpr mode_t kCreateMode = 0600 | 0060 | 0006; // read and write for everyone, cut by the umask

void Fail(const char* location, const char* message) { ErrorLog::Fatal(kModule, location, message); }

CCountedString Text(const char* text)
{
    CCountedString result;
    result = text;
    return result;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case; of several, the one that
// sorts first, so the choice does not depend on the order the folder lists them.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    // An empty folder means the working directory; a folder that cannot be opened counts as no
    // match.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return false;
    bool any = false;
    while (const dirent* entry = ::readdir(dir)) {
        // The compare keeps the smaller name: with "README" and "readme" both present, "README"
        // wins whatever the listing order, as uppercase letters sort before lowercase in byte
        // order.
        if (StrCmpNoCase(entry->d_name, name.c_str()) == 0 && (!any || found.compare(entry->d_name) > 0)) {
            found = entry->d_name;
            any = true;
        }
    }
    ::closedir(dir);
    return any;
}

} // namespace

CCountedString FileShell::DiskPath(const char* name, bool forCreate)
{
    std::string path = name ? name : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // An empty name, or one that exists exactly as written, needs no matching.
    if (path.empty() || Exists(path))
        return Text(path.c_str());

    // Walk the components; each one missing as written is looked up without regard to case. Once a
    // component is missing altogether the rest is kept as written (the open then reports it).
    std::string result = (path[0] == '/') ? "/" : "";
    std::size_t start = (path[0] == '/') ? 1 : 0;
    bool resolving = true;
    // Example: "Maps\A.txt" on a disk holding maps/a.txt becomes "Maps/A.txt"; "Maps" is missing,
    // so the working directory is listed and "maps" taken; then "maps/" is listed for "A.txt",
    // giving "maps/a.txt". The <= bound lets a trailing slash end on one empty last component, so
    // the slash is kept.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        bool last = end == path.size();
        if (!component.empty()) {
            std::string candidate = result + component;
            // Dot components, and every component after the first complete miss, are kept as
            // written, since listing further would search a folder that does not exist.
            if (resolving && component != "." && component != ".." && !Exists(candidate)) {
                std::string folder = result.empty() ? std::string(".") : result;
                std::string match;
                if (FindNoCase(folder, component, match))
                    candidate = result + match;
                else if (!(last && forCreate))
                    resolving = false;
            }
            result = candidate;
        }
        if (!last)
            result += '/';
        start = end + 1;
    }
    return Text(result.c_str());
}

CDiskFile::CDiskFile(const char* name) { OpenRead(name); }

// Close may report, and a report that throws while another exception unwinds would end the process
// through std::terminate; Abandon never reports.
CDiskFile::~CDiskFile() noexcept(false)
{
    // While an error unwinds the stack, a second report must not be thrown: close quietly.
    if (std::uncaught_exceptions() > 0)
        Abandon();
    else
        Close();
}

const char* DiskCreateErrorText(int error)
{
    switch (error) {
    case ENOENT: return "Invalid path!";
    case EACCES:
    case EPERM:
    case EROFS: return "Access denied!";
    case EMFILE: return "Too many open files!";
    default: return "Could not create file!";
    }
}

const char* DiskWriteErrorText(int error)
{
    switch (error) {
    case EBADF: return "Invalid file handle!";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "Disk full!";
    default: return "Could not write file!";
    }
}

void CDiskFile::OpenRead(const char* name)
{
    Close();
    CCountedString path = FileShell::DiskPath(name, false);
    int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        // errno is read straight after the failed open, before any other call can change it.
        switch (errno) {
        case ENOENT: Fail(name, "File does not exist!"); break;
        case EACCES: Fail(name, "Access denied!"); break;
        case EMFILE: Fail(name, "Too many open files!"); break;
        default: Fail(name, "Could not open file!"); break;
        }
        return;
    }
    // A folder opens here but cannot be read as a file: refused as the other systems refuse it.
    struct stat info {};
    if (::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(handle);
        Fail(name, "Access denied!");
        return;
    }
    Attach(name, handle);
}

void CDiskFile::Create(const char* name, const char* diskPath)
{
    Close();
    plat::IgnoreFileSizeSignal(); // a write over the file-size limit fails as on a full disk
    CCountedString path = diskPath ? Text(diskPath) : FileShell::DiskPath(name, true);
    int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kCreateMode);
    if (handle < 0) {
        Fail(name, DiskCreateErrorText(errno));
        return;
    }
    Attach(name, handle);
}

void CDiskFile::Attach(const char* name, int handle)
{
    // The incoming handle is closed only when it differs from the one held, so the held file stays
    // open and its descriptor is not closed twice.
    if (m_handle >= 0) {
        if (handle >= 0 && handle != m_handle)
            ::close(handle); // not ours to keep
        Fail(name, "Could not reassign file handle!");
        return;
    }
    m_name = name;
    m_handle = handle;
}

void CDiskFile::Read(void* buffer, std::uint32_t count)
{
    if (m_handle < 0) {
        Fail(nullptr, "Could not read file!");
        return;
    }
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint32_t done = 0;
    // Interrupted calls are retried; a zero return is end of file and ends the loop, so a short
    // file is reported below. Example: asking 100 bytes of a 60-byte file reads 60, then 0, and
    // fails.
    while (done < count) {
        ssize_t got = ::read(m_handle, bytes + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Fail(m_name.c_str(), "Invalid file handle!");
            return;
        }
        if (got == 0)
            break;
        done += static_cast<std::uint32_t>(got);
    }
    if (done < count)
        Fail(m_name.c_str(), "Could not read file!");
}

void CDiskFile::Write(const void* data, std::uint32_t count)
{
    if (m_handle < 0) {
        Fail(nullptr, "Could not write file!");
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t done = 0;
    while (done < count) {
        ssize_t put = ::write(m_handle, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            Fail(m_name.c_str(), DiskWriteErrorText(errno));
            return;
        }
        // A write that makes no progress ends the loop and is reported as a short write.
        if (put == 0)
            break;
        done += static_cast<std::uint32_t>(put);
    }
    if (done < count)
        Fail(m_name.c_str(), "Could not write file!");
}

std::int64_t CDiskFile::Seek(std::int64_t offset, SeekOrigin origin)
{
    if (m_handle < 0) {
        Fail(nullptr, "Could not seek file!");
        return -1;
    }
    // Any origin other than set or current seeks from the end.
    int whence = origin == kSeekSet ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(m_handle, static_cast<off_t>(offset), whence);
    if (position < 0) {
        switch (errno) {
        case EBADF: Fail(m_name.c_str(), "Invalid file handle!"); break;
        case EINVAL: Fail(m_name.c_str(), "Invalid function arguments!"); break;
        default: Fail(m_name.c_str(), "Could not seek file!"); break;
        }
        // -1 is answered when a report returns instead of ending the process.
        return -1;
    }
    return position;
}

void CDiskFile::Close()
{
    if (m_handle < 0)
        return;
    int handle = m_handle;
    // The handle is cleared before closing, so after a failed close reported here the destructor
    // does not close it again.
    m_handle = -1;
    // An interrupted close is not reported.
    if (::close(handle) != 0 && errno != EINTR)
        Fail(m_name.c_str(), "Invalid file handle!");
}

void CDiskFile::Abandon() noexcept
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}

// The temporary file sits beside the resolved target, named after it plus the process id, e.g.
// "maps/a.txt.tmp4321", so the rename stays within one folder and two processes do not share it;
// the guard is built before the file is created.
CReplacingFile::CReplacingFile(const char* targetName)
    : m_target(Text(targetName)), m_diskPath(FileShell::DiskPath(targetName, true)),
      m_temporary(CCountedString::Format("%s.tmp%d", m_diskPath.c_str(), static_cast<int>(::getpid()))),
      m_guard(m_temporary.c_str())
{
    m_file.Create(targetName, m_temporary.c_str());
}

CReplacingFile::~CReplacingFile()
{
    // A committed file has been renamed away or already removed, so nothing is left to delete.
    if (m_committed)
        return;
    // Abandon closes without a report, as this runs both on a normal end and while a failed write
    // unwinds.
    m_file.Abandon();
    ::unlink(m_temporary.c_str());
}

void CReplacingFile::Commit()
{
    // Closed before the rename; a close that reports by throwing leaves m_committed false, and the
    // destructor then removes the temporary file.
    m_file.Close();
    if (::rename(m_temporary.c_str(), m_diskPath.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
        // Marked committed before the report, because the temporary file is already gone and the
        // destructor must not unlink it again.
        m_committed = true;
        Fail(m_target.c_str(), "Could not write file!");
        return;
    }
    m_committed = true;
}
