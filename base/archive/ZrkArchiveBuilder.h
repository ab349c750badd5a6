#pragma once
// Builds a packed archive of many entries with the writers' entry layout: the header, the directory,
// then the data in entry order, each entry deflated when that makes it smaller. Used by the archive
// packing tool, and by tests and benchmarks that need archives.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CZrkArchiveBuilder {
public:
    // Delivers an entry's bytes when the archive is written (so large inputs need not all be held).
    using Loader = std::function<std::vector<unsigned char>()>;

    void Add(const std::string& name, std::vector<unsigned char> data);
    void Add(const std::string& name, Loader loader);
    std::size_t GetCount() const { return m_entries.size(); }

    // Writes the archive to the disk path (beside it first, then renamed into place). Errors are fatal
    // (file layer "FSHELL"; "ZRK" for the compressor and for an archive past 4 GiB, "Out of memory!").
    void WriteFile(const char* fileName) const;
    // The whole archive in memory.
    std::vector<unsigned char> Build() const;

private:
    struct Entry {
        std::string name;
        Loader loader;
    };
    template <class Sink> void Emit(Sink& sink, const char* location) const;

    std::vector<Entry> m_entries;
};
