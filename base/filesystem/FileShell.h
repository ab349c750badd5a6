#pragma once
// The Vazu Dorer's names and current directory.
//
// Names are backslash-separated; a forward slash is an ordinary character. The current directory
// always starts and ends with a backslash (initially "\", the root). A name resolves against it:
//   - a name starting with a backslash is absolute;
//   - a name starting with a dot climbs: "." stays, ".." goes up one level and every further dot one
//     more ("..." goes up two); each run of dots must end the name or be followed by a backslash, and
//     going up from the root is the fatal "Invalid path!" (module "FSHELL", the name as location);
//   - any other name is appended.
// A resolved name starts with the root backslash; providers get it without that first character.

#include <cstdint>

#include "base/strings/CCountedString.h"

namespace FileShell {

// The current directory joined with `name` and normalised.
CCountedString ResolvePath(const char* name);
// The same without a report: false (and `resolved` untouched) for a name that climbs above the root or
// whose run of dots is followed by anything but a backslash.
bool TryResolvePath(const char* name, CCountedString& resolved);
// Whether the top reading provider holds the named file (the archive pair asks both archives); never
// reports anything, also for an empty or impossible name.
bool FileExists(const char* name);
// Normalises the current directory itself with `path`, then ends it with a backslash.
void SetCurrentDirectory(const char* path);
const CCountedString& GetCurrentDirectory();
// The size of the named file, from the top reading provider.
std::uint32_t GetFileSize(const char* name);

} // namespace FileShell
