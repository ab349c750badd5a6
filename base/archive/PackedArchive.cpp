/*
 * Opens one archive file and validates its header and directory before anything can use it.
 * LoadDirectory decodes entries whose names point into the kept raw directory block, which is why
 * m_directory must outlive m_entries. BuildIndex hashes those names into an open-addressed table
 * that Lookup probes, and Find and FindOrFail count hits while Contains does not. ReadEntry copies
 * stored entries and inflates the rest with zlib, demanding exact sizes, and every failure goes
 * through Fail, which does not return.
 */
#include "base/archive/PackedArchive.h"

#include <cstring>
#include <zlib.h>

#include "base/archive/ZrkFormat.h"
#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"

namespace {

constexpr const char* kArchiveModule = "ZRK";

// Folds only A-Z; bytes of 128 and above hash unchanged.
unsigned char LowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// FNV-1a over the case-folded name.
std::uint32_t HashName(const char* name)
{
    std::uint32_t hash = 2166136261u;
    for (const auto* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
        hash = (hash ^ LowerAscii(*p)) * 16777619u;
    return hash;
}

// Ends an inflate stream however the reading ends, fatal reports included.
struct InflateStream {
    z_stream stream{};
    bool open = false;
    ~InflateStream()
    {
        // The flag keeps the stream from being ended before inflateInit has succeeded, or a second
        // time after ReadEntry's own inflateEnd.
        if (open)
            inflateEnd(&stream);
    }
};

} // namespace

void CPackedArchive::Fail(const char* location, const char* message) const
{
    ErrorLog::FatalNoReturn(kArchiveModule, location, message);
}

CPackedArchive::CPackedArchive(const char* fileName) : m_file(fileName)
{
    LoadDirectory();
    BuildIndex();
}

CPackedArchive::~CPackedArchive() = default;

void CPackedArchive::LoadDirectory()
{
    const char* location = m_file.GetName().c_str();
    std::int64_t end = m_file.Seek(0, CDiskFile::kSeekEnd);
    // Offsets are 32-bit: only the first 4 GiB can be addressed.
    m_fileSize = end > static_cast<std::int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<std::uint32_t>(end);
    m_file.Seek(0, CDiskFile::kSeekSet);

    unsigned char header[zrk::kHeaderSize];
    m_file.Read(header, sizeof header);
    std::uint32_t totalSize = zrk::GetU32(header + 4);
    std::uint32_t directorySize = zrk::GetU32(header + 8);
    std::uint32_t count = zrk::GetU32(header + 12);
    if (std::memcmp(header, zrk::kMagic, 4) != 0)
        Fail(location, "Not a ZRK file!");
    if (totalSize > m_fileSize)
        Fail(location, "Unexpected end of file!");
    if (directorySize == 0 || count == 0)
        Fail(location, "Empty archive!");
    // Checked before anything is allocated: the directory must lie inside the file, and hold its count.
    if (static_cast<std::uint64_t>(zrk::kHeaderSize) + directorySize > m_fileSize)
        Fail(location, "Unexpected end of file!");
    // Every entry takes at least kEntryMinimumSize bytes, so this bounds count before reserve and
    // the loop rely on it.
    if (count > directorySize / zrk::kEntryMinimumSize)
        Fail(location, "Damaged archive!");

    m_directory.reset(new unsigned char[directorySize]);
    m_file.Read(m_directory.get(), directorySize);

    m_entries.reserve(count);
    std::uint32_t position = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each accepted entry has length <= left, so position never passes directorySize and this
        // subtraction cannot wrap.
        std::uint32_t left = directorySize - position;
        if (left < zrk::kEntryMinimumSize)
            Fail(location, "Damaged archive!");
        const unsigned char* raw = m_directory.get() + position;
        std::uint32_t length = zrk::GetU32(raw);
        ZrkEntry entry{reinterpret_cast<const char*>(raw + zrk::kEntryFixedSize), zrk::GetU32(raw + 4),
                       zrk::GetU32(raw + 8), zrk::GetU32(raw + 12), i};
        // Requiring a NUL inside the entry's own bytes makes entry.name a terminated C string that
        // ends within the directory block.
        if (length < zrk::kEntryMinimumSize || length > left ||
            std::memchr(raw + zrk::kEntryFixedSize, 0, length - zrk::kEntryFixedSize) == nullptr)
            Fail(location, "Damaged archive!");
        if (static_cast<std::uint64_t>(entry.offset) + entry.packedSize > m_fileSize)
            Fail(location, "Damaged archive!");
        if (!entry.IsStored() && entry.size > static_cast<std::uint64_t>(entry.packedSize) * zrk::kMaxInflateRatio)
            Fail(location, "Damaged archive!");
        m_entries.push_back(entry);
        position += length;
    }
    // The () value-initialises every counter to zero.
    m_hits.reset(new std::uint32_t[count]());
}

void CPackedArchive::BuildIndex()
{
    // Slots are a power of two, at least 16 and at least twice the entry count. So the mask acts
    // as a modulus and at least half the slots stay empty, which ends every probe loop; for
    // example, 20 entries need 40 slots and get 64.
    std::size_t slots = 16;
    while (slots < m_entries.size() * 2)
        slots *= 2;
    m_index.assign(slots, 0);
    std::size_t mask = slots - 1;
    for (const ZrkEntry& entry : m_entries) {
        for (std::size_t slot = HashName(entry.name) & mask;; slot = (slot + 1) & mask) {
            std::uint32_t held = m_index[slot];
            if (held == 0) {
                // Stored as index + 1 so that 0 can mean an empty slot.
                m_index[slot] = entry.index + 1;
                break;
            }
            if (StrCmpNoCase(m_entries[held - 1].name, entry.name) == 0)
                break; // a later entry of an equal name is never found
        }
    }
}

const ZrkEntry* CPackedArchive::Lookup(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    std::size_t mask = m_index.size() - 1;
    for (std::size_t slot = HashName(name) & mask;; slot = (slot + 1) & mask) {
        std::uint32_t held = m_index[slot];
        if (held == 0)
            return nullptr;
        const ZrkEntry& entry = m_entries[held - 1];
        if (StrCmpNoCase(entry.name, name) == 0)
            return &entry;
    }
}

const ZrkEntry* CPackedArchive::Find(const char* name)
{
    const ZrkEntry* entry = Lookup(name);
    if (entry != nullptr)
        ++m_hits[entry->index];
    return entry;
}

const ZrkEntry& CPackedArchive::FindOrFail(const char* name)
{
    const ZrkEntry* entry = Find(name);
    if (entry == nullptr)
        Fail(name, "File does not exist!");
    return *entry;
}

std::uint32_t CPackedArchive::ReadEntry(const ZrkEntry* entry, void* buffer, std::uint32_t bufferSize)
{
    if (bufferSize < entry->size)
        Fail(entry->name, "Out of buffer!");
    const char* location = m_file.GetName().c_str();
    m_file.Seek(entry->offset, CDiskFile::kSeekSet);
    if (entry->IsStored()) {
        m_file.Read(buffer, entry->size);
        return entry->size;
    }

    std::uint32_t chunkSize = entry->packedSize < zrk::kInflateChunk ? entry->packedSize : zrk::kInflateChunk;
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[chunkSize == 0 ? 1 : chunkSize]);
    InflateStream inflater;
    if (inflateInit(&inflater.stream) != Z_OK)
        Fail(location, "Out of memory!");
    inflater.open = true;
    z_stream& zs = inflater.stream;
    zs.next_out = static_cast<Bytef*>(buffer);
    zs.avail_out = entry->size;

    bool ended = false;
    std::uint32_t remaining = entry->packedSize;
    while (remaining > 0 && !ended) {
        std::uint32_t take = remaining < zrk::kInflateChunk ? remaining : zrk::kInflateChunk;
        m_file.Read(chunk.get(), take);
        remaining -= take;
        zs.next_in = chunk.get();
        zs.avail_in = take;
        // The whole chunk is handed on before the next is read: output room running out first means
        // the stream holds more than the entry's size.
        while (zs.avail_in > 0) {
            int result = inflate(&zs, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                ended = true;
                break;
            }
            // When the stream holds more than the entry, output room reaches 0 with input left.
            // The next inflate can make no progress and returns Z_BUF_ERROR, which falls through
            // to the damaged report.
            if (result == Z_MEM_ERROR)
                Fail(location, "Out of memory!");
            if (result != Z_OK)
                Fail(location, "Damaged archive!");
        }
    }
    std::uint32_t delivered = static_cast<std::uint32_t>(zs.total_out);
    // Bytes after the stream end leave total_in short of packedSize, and a stream that ends early
    // leaves total_out short of size; both are reported as damaged.
    bool exact = ended && zs.total_in == entry->packedSize && zs.total_out == entry->size;
    // Cleared first, so the guard's destructor does not end the stream a second time.
    inflater.open = false;
    if (inflateEnd(&zs) != Z_OK || !exact)
        Fail(location, "Damaged archive!");
    return delivered;
}
