#pragma once
// A writing provider that makes a packed archive of one entry: a saved game is one entry (compressed
// when that makes it smaller) in its own archive file. A second Write replaces the first entry.
//
// The archive is written beside the target and renamed into place when the writer is destroyed after
// an entry was written, so a failure half way (a full disk) leaves the previous file intact; a writer
// that received no entry leaves the target untouched.

#include <cstdint>
#include <vector>

#include "base/filesystem/DirectoryScope.h"
#include "base/filesystem/DiskFile.h"
#include "base/filesystem/FileProvider.h"

class CZrkArchiveWriter final : public CFileWriteProvider {
public:
    // Pushes itself, sets the root directory, creates the file and writes the header
    // {"ZRK4", 16, 0, 0}.
    explicit CZrkArchiveWriter(const char* fileName);
    ~CZrkArchiveWriter() noexcept(false) override;

    // Writes the archive's one entry and answers `size`.
    std::uint32_t Write(const char* name, const void* data, std::uint32_t size) override;

private:
    CDirectoryScope m_scope;
    CReplacingFile m_file;
    std::vector<unsigned char> m_scratch; // compressor output
    bool m_written = false;
    int m_uncaughtAtStart = 0;
};
