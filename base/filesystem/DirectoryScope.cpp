#include "base/filesystem/DirectoryScope.h"

#include "base/filesystem/FileShell.h"

CDirectoryScope::CDirectoryScope() : m_saved(FileShell::GetCurrentDirectory()) { FileShell::SetCurrentDirectory("\\"); }

CDirectoryScope::CDirectoryScope(const CCountedString& path) : m_saved(FileShell::GetCurrentDirectory())
{
    std::int32_t slash = path.FindFrom('\\', -1);
    if (slash < 0)
        return;
    CCountedString directory = path;
    directory.Truncate(slash + 1);
    FileShell::SetCurrentDirectory(directory.c_str());
}

CDirectoryScope::~CDirectoryScope()
{
    // The saved directory is absolute and well formed: setting it back cannot fail.
    FileShell::SetCurrentDirectory(m_saved.c_str());
}
