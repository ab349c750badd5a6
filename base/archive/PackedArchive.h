#pragma once
// One open "ZRK4" packed archive (format in ZrkFormat.h). The file stays open while the object lives;
// its name is a disk path relative to the process's working directory, not a Vazu Dorer name.
//
// The directory is outside input (savegames are archives in the user's folder), so it is checked when
// the archive opens, in this order, each a fatal report (module "ZRK", the archive's name as location):
//   "Not a ZRK file!"          the magic is not "ZRK4"
//   "Unexpected end of file!"  the header's total size, or the directory, runs past the end of the file
//   "Empty archive!"           directory size or entry count 0
//   "Damaged archive!"         an entry count the directory cannot hold; an entry shorter than its fixed
//                              part and a NUL, running past the directory, with no NUL in its name, with
//                              data past the end of the file, or with an unpacked size that no deflate
//                              stream of its packed size can give
// A header shorter than 16 bytes is the file layer's "Could not read file!" (module "FSHELL").
//
// Lookup ignores letter case; of two equal names the first in directory order wins.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/filesystem/DiskFile.h"

struct ZrkEntry {
    const char* name;   // inside the directory block
    std::uint32_t size; // unpacked
    std::uint32_t packedSize;
    std::uint32_t offset; // of the data, from the start of the file
    std::uint32_t index;  // in directory order

    bool IsStored() const { return size == packedSize; }
};

class CPackedArchive {
public:
    explicit CPackedArchive(const char* fileName);
    ~CPackedArchive();
    CPackedArchive(const CPackedArchive&) = delete;
    CPackedArchive& operator=(const CPackedArchive&) = delete;

    // The entry of that name (any case), or null; a hit counts on the entry.
    const ZrkEntry* Find(const char* name);
    // Whether an entry of that name (any case) exists; counts no hit.
    bool Contains(const char* name) const { return Lookup(name) != nullptr; }
    // As Find; a missing name is the fatal "File does not exist!" with the name as location.
    const ZrkEntry& FindOrFail(const char* name);

    // Delivers the entry's unpacked bytes into the buffer and answers their count. Fatal reports
    // (module "ZRK"): a buffer smaller than the entry "Out of buffer!" (the entry's name as location);
    // a stream that is not exactly the entry "Damaged archive!"; "Out of memory!".
    std::uint32_t ReadEntry(const ZrkEntry* entry, void* buffer, std::uint32_t bufferSize);

    std::uint32_t GetEntryCount() const { return static_cast<std::uint32_t>(m_entries.size()); }
    const ZrkEntry& GetEntry(std::uint32_t index) const { return m_entries[index]; }
    std::uint32_t GetHitCount(std::uint32_t index) const { return m_hits[index]; }
    std::uint32_t GetFileSize() const { return m_fileSize; }
    const CCountedString& GetFileName() const { return m_file.GetName(); }

private:
    const ZrkEntry* Lookup(const char* name) const;
    void LoadDirectory();
    void BuildIndex();
    [[noreturn]] void Fail(const char* location, const char* message) const;

    CDiskFile m_file;
    std::uint32_t m_fileSize = 0;
    std::unique_ptr<unsigned char[]> m_directory; // the raw directory bytes, names in place
    std::unique_ptr<std::uint32_t[]> m_hits;      // lookups per entry
    std::vector<ZrkEntry> m_entries;              // the directory, decoded
    // Open-addressed table of entry index + 1 (0 empty) by case-folded name hash; only the first of
    // equal names is in it.
    std::vector<std::uint32_t> m_index;
};
