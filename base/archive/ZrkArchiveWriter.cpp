/*
 * Writes an archive of one entry through a file that replaces its target. The constructor writes a
 * header whose directory size and count are zero. Write puts the packed data after room for the
 * one directory entry, then goes back to write the real header and entry. The destructor renames
 * the file into place only after a Write, and only when no exception began unwinding after
 * construction.
 */
#include "base/archive/ZrkArchiveWriter.h"

#include <cstring>
#include <exception>

#include "base/archive/ZrkFormat.h"

CZrkArchiveWriter::CZrkArchiveWriter(const char* fileName)
    : m_scope(), m_file(fileName), m_uncaughtAtStart(std::uncaught_exceptions())
{
    unsigned char header[zrk::kHeaderSize] = {};
    std::memcpy(header, zrk::kMagic, 4);
    zrk::PutU32(header + 4, zrk::kHeaderSize);
    m_file.File().Write(header, sizeof header);
}

CZrkArchiveWriter::~CZrkArchiveWriter() noexcept(false)
{
    // Only a complete archive replaces the target; otherwise the temporary file goes away with m_file.
    if (m_written && std::uncaught_exceptions() <= m_uncaughtAtStart)
        m_file.Commit();
}

std::uint32_t CZrkArchiveWriter::Write(const char* name, const void* data, std::uint32_t size)
{
    CDiskFile& file = m_file.File();
    const char* location = file.GetName().c_str();
    std::uint32_t length = zrk::EntryLength(std::strlen(name));
    // The data starts after the header and the single entry; for the name "save" EntryLength gives
    // 4 + 20 = 24, so dataOffset is 40.
    std::uint32_t dataOffset = zrk::kHeaderSize + length;

    file.Seek(dataOffset, CDiskFile::kSeekSet);
    zrk::PackedData packed = zrk::Compress(data, size, m_scratch, location);
    file.Write(packed.bytes, packed.size);

    std::vector<unsigned char> entry(length);
    zrk::PutEntry(entry.data(), name, size, packed.size, dataOffset);
    unsigned char header[zrk::kHeaderSize];
    std::memcpy(header, zrk::kMagic, 4);
    zrk::PutU32(header + 4, dataOffset + packed.size);
    zrk::PutU32(header + 8, length);
    zrk::PutU32(header + 12, 1);
    // The header and entry are written last because they need the packed size that Compress just
    // gave.
    file.Seek(0, CDiskFile::kSeekSet);
    file.Write(header, sizeof header);
    file.Write(entry.data(), length);
    m_written = true;
    return size;
}
