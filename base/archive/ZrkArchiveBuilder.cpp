/*
 * Collects named entries, each a loader yielding its bytes, and writes them as one archive to a
 * file or a memory vector. Emit sizes the directory from the names alone and seeks past header and
 * directory. Then, per entry, it calls the loader once, compresses the bytes, writes the packed
 * data and fills that entry's directory slot in memory. Only then does it seek back to 0 and write
 * the header and directory, so each sink must allow a seek back after later writes.
 */
#include "base/archive/ZrkArchiveBuilder.h"

#include <cstring>
#include <memory>

#include "base/archive/ZrkFormat.h"
#include "base/errors/ErrorLog.h"
#include "base/filesystem/DiskFile.h"

namespace {

// Writes at positions of an archive file being built.
struct FileSink {
    CDiskFile& file;
    void Seek(std::uint64_t position) { file.Seek(static_cast<std::int64_t>(position), CDiskFile::kSeekSet); }
    void Write(const unsigned char* bytes, std::uint32_t count) { file.Write(bytes, count); }
};

struct MemorySink {
    std::vector<unsigned char>& out;
    std::size_t position = 0;
    void Seek(std::uint64_t to) { position = static_cast<std::size_t>(to); }
    void Write(const unsigned char* bytes, std::uint32_t count)
    {
        // A write past the end grows the vector and zero-fills any gap. So the first data write
        // after Seek(offset) leaves zeros at the front, which the header and directory overwrite
        // at the end.
        if (out.size() < position + count)
            out.resize(position + count);
        if (count != 0)
            std::memcpy(out.data() + position, bytes, count);
        position += count;
    }
};

} // namespace

void CZrkArchiveBuilder::Add(const std::string& name, std::vector<unsigned char> data)
{
    // The vector sits behind a shared pointer and the lambda returns a copy, so every Emit gets
    // the full data and the builder can be emitted more than once.
    auto shared = std::make_shared<std::vector<unsigned char>>(std::move(data));
    m_entries.push_back(Entry{name, [shared] { return *shared; }});
}

void CZrkArchiveBuilder::Add(const std::string& name, Loader loader)
{
    m_entries.push_back(Entry{name, std::move(loader)});
}

template <class Sink> void CZrkArchiveBuilder::Emit(Sink& sink, const char* location) const
{
    std::uint64_t directorySize = 0;
    for (const Entry& entry : m_entries)
        directorySize += zrk::EntryLength(entry.name.size());
    std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));

    // The data first, in entry order after the directory; then the header and directory in front.
    std::uint64_t offset = zrk::kHeaderSize + directorySize;
    std::uint64_t entryPosition = 0;
    std::vector<unsigned char> scratch;
    sink.Seek(offset);
    for (const Entry& entry : m_entries) {
        std::vector<unsigned char> data = entry.loader();
        if (data.size() > UINT32_MAX)
            ErrorLog::Fatal("ZRK", entry.name.c_str(), "Out of buffer!");
        auto size = static_cast<std::uint32_t>(data.size());
        zrk::PackedData packed = zrk::Compress(data.data(), size, scratch, location);
        // Checked in 64 bits before the 32-bit casts below, since an archive whose data ends past
        // 4 GiB cannot record its offsets.
        if (offset + packed.size > UINT32_MAX)
            ErrorLog::Fatal("ZRK", location, "Out of buffer!"); // offsets are 32-bit
        sink.Write(packed.bytes, packed.size);
        zrk::PutEntry(directory.data() + entryPosition, entry.name.c_str(), size, packed.size,
                      static_cast<std::uint32_t>(offset));
        entryPosition += zrk::EntryLength(entry.name.size());
        offset += packed.size;
    }
    unsigned char header[zrk::kHeaderSize];
    std::memcpy(header, zrk::kMagic, 4);
    zrk::PutU32(header + 4, static_cast<std::uint32_t>(offset));
    zrk::PutU32(header + 8, static_cast<std::uint32_t>(directorySize));
    zrk::PutU32(header + 12, static_cast<std::uint32_t>(m_entries.size()));
    sink.Seek(0);
    sink.Write(header, sizeof header);
    sink.Write(directory.data(), static_cast<std::uint32_t>(directory.size()));
}

void CZrkArchiveBuilder::WriteFile(const char* fileName) const
{
    CReplacingFile file(fileName);
    FileSink sink{file.File()};
    Emit(sink, fileName);
    // Commit is reached only after Emit has written every entry, the header and the directory.
    file.Commit();
}

std::vector<unsigned char> CZrkArchiveBuilder::Build() const
{
    std::vector<unsigned char> out;
    MemorySink sink{out};
    Emit(sink, "memory");
    return out;
}
