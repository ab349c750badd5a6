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

// Cuts `dir` just after the backslash before its last name; the root cannot go up (false).
bool GoUp(CCountedString& dir)
{
    if (dir.GetLength() <= 2)
        return false;
    std::int32_t slash = dir.FindFrom('\\', -2);
    if (slash < 0)
        return false;
    dir.Truncate(slash + 1);
    return true;
}

// Normalises the directory `dir` (ending in a backslash) with the name `p`; false for an impossible
// name, `dir` then partly changed.
bool TryNormalize(CCountedString& dir, const char* p)
{
    if (p == nullptr || p[0] == '\0')
        return true;
    if (p[0] == '\\') {
        dir = p;
        return true;
    }
    if (p[0] != '.') {
        dir += p;
        return true;
    }
    const char* c = p;
    while (*c == '.') {
        ++c;
        if (*c == '.') {
            ++c;
            if (!GoUp(dir))
                return false;
            while (*c == '.') {
                ++c;
                if (!GoUp(dir))
                    return false;
            }
        }
        if (*c == '\\')
            ++c;
        else if (*c != '\0')
            return false;
    }
    if (*c != '\0')
        dir += c;
    return true;
}

void Normalize(CCountedString& dir, const char* p)
{
    if (!TryNormalize(dir, p))
        InvalidPath(p);
}

} // namespace

namespace FileShell {

CCountedString ResolvePath(const char* name)
{
    CCountedString resolved = CurrentDirectory();
    Normalize(resolved, name);
    return resolved;
}

bool TryResolvePath(const char* name, CCountedString& resolved)
{
    CCountedString candidate = CurrentDirectory();
    if (!TryNormalize(candidate, name))
        return false;
    resolved = candidate;
    return true;
}

bool FileExists(const char* name)
{
    CCountedString resolved;
    if (name == nullptr || name[0] == '\0' || !TryResolvePath(name, resolved))
        return false;
    // A name that resolves to a folder ("." or "a\") names no file.
    if (resolved.GetLength() < 2 || *resolved.GetPointerAt(-1) == '\\')
        return false;
    return CFileProvider::Top()->Exists(resolved.c_str() + 1);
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
