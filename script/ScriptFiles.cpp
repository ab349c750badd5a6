/*
 * Thin wrappers over the file shell: they convert between CStr and the shell's strings, and
 * ReadFile copies a memory file's bytes into an owned vector.
 */
#include "script/ScriptFiles.h"

#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"

namespace ScriptFiles {

CStr GetCurrentDirectory()
{
    return CStr(FileShell::GetCurrentDirectory().c_str());
}

void EnterDirectory(const char* path)
{
    FileShell::SetCurrentDirectory(path);
}

void RestoreDirectory(const CStr& directory)
{
    FileShell::SetCurrentDirectory(directory.c_str());
}

std::vector<uint8_t> ReadFile(const char* name)
{
    const CMemoryFile file(name);
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

} // namespace ScriptFiles
