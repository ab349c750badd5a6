#pragma once
// The settings store: the stand-in for the user's part of the system registry.
//
// A tree of keys, each with named values of a type (a 32-bit number, a string, binary bytes or any other
// type number) kept as bytes. Key and value names are compared without regard to letter case (ASCII);
// the empty or null value name is the key's default value. The whole tree lives in one text file,
// SettingsFilePath(), which is read again whenever it changed on disk and written after every change
// to a temporary file beside it that is then renamed into place, so a crash never leaves half a file.
// A batch (SettingsBatch) holds the writes of several calls back and writes the file once at its end, so
// that a group of changes reaches the disk whole or not at all.
//
// The calls mirror the registry's: they answer a status code (kSettingsOk on success) and never report
// errors of their own. Used from the main thread only.

#include <cstdint>
#include <string>

namespace plat {

struct SettingsKeyHandle; // opaque: an open key
using SettingsKey = SettingsKeyHandle*;

// The root of the user's keys; always open, never closed.
extern SettingsKey const kSettingsCurrentUser;

// Value types, numbered as the registry numbers them.
constexpr std::uint32_t kSettingsTypeNone = 0;
constexpr std::uint32_t kSettingsTypeString = 1; // bytes of the text and its terminating NUL
constexpr std::uint32_t kSettingsTypeBinary = 3;
constexpr std::uint32_t kSettingsTypeDword = 4; // four bytes, little-endian

// Access rights asked for when a key is opened.
constexpr std::uint32_t kSettingsAccessQuery = 0x0001;  // read values
constexpr std::uint32_t kSettingsAccessSet = 0x0002;    // write values
constexpr std::uint32_t kSettingsAccessCreate = 0x0004; // create subkeys
constexpr std::uint32_t kSettingsAccessRead = 0x20019;
constexpr std::uint32_t kSettingsAccessWrite = 0x20006;

// Status codes, numbered as the registry numbers them.
constexpr long kSettingsOk = 0;
constexpr long kSettingsNotFound = 2;
constexpr long kSettingsAccessDenied = 5;
constexpr long kSettingsInvalidHandle = 6;
constexpr long kSettingsWriteFault = 29;
constexpr long kSettingsInvalidParameter = 87;
constexpr long kSettingsMoreData = 234;

// The file that holds the tree (in SettingsDirectory(), platform/paths).
std::string SettingsFilePath();
// Why the last write of the file failed ("could not make PATH: Permission denied" and the like); empty
// when the last write succeeded. A failed write leaves the file as it was (the new text goes to a
// temporary file first) and keeps the changes in memory for the next write.
std::string SettingsWriteError();

// Opens an existing key below `parent`; `subKey` is backslash-separated, null or empty for the parent
// itself. On success *result is a new handle that must be closed.
long SettingsOpenKey(SettingsKey parent, const char* subKey, std::uint32_t access, SettingsKey* result);
// Opens the key, creating it and every missing key on the way.
long SettingsCreateKey(SettingsKey parent, const char* subKey, std::uint32_t access, SettingsKey* result);
long SettingsCloseKey(SettingsKey key);

// Reads a value. `type` may be null. With `data` null, *size receives the value's size. Otherwise
// *size is the buffer's size on entry: a smaller buffer than the value answers kSettingsMoreData with
// the needed size in *size and nothing copied; on success *size is the value's size.
long SettingsQueryValue(SettingsKey key, const char* name, std::uint32_t* type, void* data, std::uint32_t* size);
// Writes a value, replacing any value of that name, and saves the file.
long SettingsSetValue(SettingsKey key, const char* name, std::uint32_t type, const void* data, std::uint32_t size);
// Deletes the key `subKey` below `parent` with its values. A key that still has subkeys is refused
// (kSettingsAccessDenied); a missing key answers kSettingsNotFound; the root cannot be deleted.
long SettingsDeleteKey(SettingsKey parent, const char* subKey);

// While a batch lives, changes stay in memory and the file is not read again; the outermost batch
// writes them in one file replacement. Batches nest. Calls inside a batch answer kSettingsOk for
// changes made in memory; Commit tells whether the file was written.
class SettingsBatch {
public:
    SettingsBatch();
    // Commits when Commit was not called.
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

    // Ends this batch; the outermost one writes the file when anything changed, or when an earlier
    // write failed. Answers kSettingsOk, or kSettingsWriteFault when the file could not be written (the
    // changes then stay in memory until the next successful write). A second call does nothing and
    // answers the first answer.
    long Commit();

private:
    bool open_ = true;
    long result_ = kSettingsOk;
};

} // namespace plat
