#include "base/filesystem/FileShell.h"

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileProvider.h"

namespace {

CCountedString& CurrentDirectory()
{
    static CCountedString* directory = [] {
        auto* root = new CCountedString; // lives for the whole run
        *root = "\\";
        return root;
    }();
    return *directory;
}

void InvalidPath(const char* name) { ErrorLog::Fatal("FSHELL", name, "Invalid path!"); }

// Cuts `dir` just after the backslash before its last name; the root cannot go up.
void GoUp(CCountedString& dir, const char* name)
{
    if (dir.GetLength() <= 2) {
        InvalidPath(name);
        return;
    }
    std::int32_t slash = dir.FindFrom('\\', -2);
    if (slash < 0) {
        InvalidPath(name);
        return;
    }
    dir.Truncate(slash + 1);
}

// Normalises the directory `dir` (ending in a backslash) with the name `p`.
void Normalize(CCountedString& dir, const char* p)
{
    if (p == nullptr || p[0] == '\0')
        return;
    if (p[0] == '\\') {
        dir = p;
        return;
    }
    if (p[0] != '.') {
        dir += p;
        return;
    }
    const char* c = p;
    while (*c == '.') {
        ++c;
        if (*c == '.') {
            ++c;
            GoUp(dir, p);
            while (*c == '.') {
                ++c;
                GoUp(dir, p);
            }
        }
        if (*c == '\\') {
            ++c;
        } else if (*c != '\0') {
            InvalidPath(p);
            return;
        }
    }
    if (*c != '\0')
        dir += c;
}

} // namespace

namespace FileShell {

CCountedString ResolvePath(const char* name)
{
    CCountedString resolved = CurrentDirectory();
    Normalize(resolved, name);
    return resolved;
}

void SetCurrentDirectory(const char* path)
{
    CCountedString& dir = CurrentDirectory();
    // Normalised on a copy, so a fatal report leaves the current directory as it was.
    CCountedString next = dir;
    Normalize(next, path);
    if (next.GetLength() == 0 || *next.GetPointerAt(-1) != '\\')
        next += '\\';
    dir = next;
}

const CCountedString& GetCurrentDirectory() { return CurrentDirectory(); }

std::uint32_t GetFileSize(const char* name)
{
    CCountedString resolved = ResolvePath(name);
    return CFileProvider::Top()->GetSize(resolved.c_str() + 1);
}

} // namespace FileShell
