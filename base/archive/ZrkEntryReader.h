#pragma once
// Reading one entry of a packed archive from outside the program (a savegame in the user's folder)
// without ending the program on damage: the archive's header and directory get the same checks as
// CPackedArchive makes when it opens (ZrkFormat.h, PackedArchive.h), and the entry's data must unpack
// to exactly its size, but a failure is answered with the archive layer's message and location.
// Main thread only (reads the whole file into memory at once; archives of this kind are small).

#include <cstddef>
#include <optional>
#include <string>

struct zrk_failure_t {
    std::string message;  // "Could not open file!", "Could not read file!", "Not a ZRK file!",
                          // "Unexpected end of file!", "Empty archive!", "Damaged archive!",
                          // "File does not exist!"
    std::string location; // the archive's path, or the entry's name when it is missing
};

// The unpacked bytes of the first entry named `entry_name` (any letter case) go into `out`.
std::optional<zrk_failure_t> ReadZrkEntry(const char* archive_path, const char* entry_name, std::string& out);
// The same over an archive already in memory; `location` names it in a failure.
std::optional<zrk_failure_t> ReadZrkEntryFromBytes(const unsigned char* bytes, std::size_t size, const char* entry_name,
                                                   const std::string& location, std::string& out);
