#pragma once
// Providers over memory: files given by name are read from a table instead of the disk, and files
// written are kept in a table. Each pushes itself on its stack while it lives. Meant for tests of
// every subsystem that reads or writes through the Vazu Dorer, and for tools that build content in
// memory. Names are compared without regard to letter case, as in the packed archives; a missing name
// is the fatal "File does not exist!" (module "FSHELL").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/filesystem/FileProvider.h"

class CMemoryFileProvider final : public CFileProvider {
public:
    CMemoryFileProvider() = default;

    // Adds or replaces a file; `name` as a provider sees it ("maps\a.txt", no root backslash).
    void Add(std::string_view name, std::string_view bytes);
    void Add(std::string_view name, const void* data, std::size_t size);
    bool Contains(std::string_view name) const;

    std::uint32_t GetSize(const char* name) override;
    std::uint32_t Read(const char* name, void* buffer, std::uint32_t bufferSize) override;
    bool Exists(const char* name) override { return name != nullptr && Contains(name); }

private:
    struct File {
        std::string name;
        std::string bytes;
    };
    const File& FindOrFail(const char* name) const;

    std::vector<File> m_files;
};

class CMemoryFileWriteProvider final : public CFileWriteProvider {
public:
    CMemoryFileWriteProvider() = default;

    std::uint32_t Write(const char* name, const void* data, std::uint32_t size) override;

    // The last bytes written under a name (any case); null when none.
    const std::string* Find(std::string_view name) const;
    std::size_t GetCount() const { return m_files.size(); }

private:
    struct File {
        std::string name;
        std::string bytes;
    };
    std::vector<File> m_files;
};
