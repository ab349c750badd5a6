#pragma once
// The file-system services the script language needs: the current directory of the virtual file
// system, and whole-file reads through its current provider.

#include <cstdint>
#include <vector>

#include "base/strings/CStr.h"

namespace ScriptFiles {

CStr GetCurrentDirectory();
// Enters `path` relative to the current directory (an absolute path starts with a backslash).
void EnterDirectory(const char* path);
// Makes `directory` (an absolute directory text, as GetCurrentDirectory answers) current.
void RestoreDirectory(const CStr& directory);
// Reads a whole file named relative to the current directory; a file that cannot be read is reported
// by the file system.
std::vector<uint8_t> ReadFile(const char* name);

} // namespace ScriptFiles
