/*
 * Reads one entry from an archive held wholly in memory. ReadZrkEntry loads the file into a byte
 * vector and passes it to ReadZrkEntryFromBytes. That function checks the header, walks every
 * directory entry checking its bounds, and keeps the first name that matches in any letter case.
 * It then copies stored data or unpacks it through Inflate. Every failure comes back as a message
 * and location instead of ending the program.
 */
#include "base/archive/ZrkEntryReader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <zlib.h>

#include "base/archive/ZrkFormat.h"
#include "base/strings/StrUtil.h"

namespace {

// Inflates exactly `size` bytes from exactly `packed` bytes. The output grows with what the stream
// really gives (never up front to the size the directory claims), so a lying size costs no memory.
bool Inflate(const unsigned char* packed, std::uint32_t packedSize, std::string& out, std::uint32_t size)
{
    // Inflate only appends, so the output starts empty whatever the caller passed in.
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(packed);
    zs.avail_in = packedSize;
    unsigned char chunk[1 << 14];
    int result = Z_OK;
    // The loop runs only while inflate answers Z_OK; the stream's end, a data error or a buffer
    // error all stop it.
    while (result == Z_OK) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        result = inflate(&zs, Z_NO_FLUSH);
        const std::size_t made = sizeof chunk - zs.avail_out;
        // The check comes before the append: with size 100, a chunk that would take the output to
        // 101 bytes is dropped and `exact` fails.
        if (out.size() + made > size)
            break; // more than the entry holds
        out.append(reinterpret_cast<const char*>(chunk), made);
        // The loop stops when a call answered Z_OK but made no output and has no input left to
        // consume.
        if (result == Z_OK && made == 0 && zs.avail_in == 0)
            break; // the input ended before the stream did
    }
    // Success needs the stream's end, every packed byte consumed (no trailing bytes) and exactly
    // `size` bytes out.
    const bool exact = result == Z_STREAM_END && zs.total_in == packedSize && out.size() == size;
    inflateEnd(&zs);
    return exact;
}

} // namespace

std::optional<zrk_failure_t> ReadZrkEntry(const char* archive_path, const char* entry_name, std::string& out)
{
    // A null path becomes the empty string, which then fails to open.
    const std::string path = archive_path != nullptr ? archive_path : "";
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return zrk_failure_t{"Could not open file!", path};
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ReadZrkEntryFromBytes(bytes.data(), bytes.size(), entry_name, path, out);
}

std::optional<zrk_failure_t> ReadZrkEntryFromBytes(const unsigned char* data, std::size_t dataSize,
                                                   const char* entry_name, const std::string& path, std::string& out)
{
    const auto failure = [&](const char* message) { return zrk_failure_t{message, path}; };
    if (dataSize < zrk::kHeaderSize)
        return failure("Could not read file!");
    // The size is clamped so the 32-bit fields can be compared with it; a buffer past 4 GiB counts
    // as UINT32_MAX bytes.
    const std::uint32_t fileSize = dataSize > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(dataSize);

    // The header and the directory, checked in the archive layer's order.
    const unsigned char* header = data;
    const std::uint32_t totalSize = zrk::GetU32(header + 4);
    const std::uint32_t directorySize = zrk::GetU32(header + 8);
    const std::uint32_t count = zrk::GetU32(header + 12);
    if (std::memcmp(header, zrk::kMagic, 4) != 0)
        return failure("Not a ZRK file!");
    if (totalSize > fileSize)
        return failure("Unexpected end of file!");
    if (directorySize == 0 || count == 0)
        return failure("Empty archive!");
    // The sum is taken in 64 bits so that a directory size near UINT32_MAX cannot wrap past the
    // file size.
    if (static_cast<std::uint64_t>(zrk::kHeaderSize) + directorySize > fileSize)
        return failure("Unexpected end of file!");
    // Each entry needs at least 17 bytes, so a 34-byte directory can claim at most 2 entries.
    if (count > directorySize / zrk::kEntryMinimumSize)
        return failure("Damaged archive!");

    const unsigned char* directory = data + zrk::kHeaderSize;
    const unsigned char* found = nullptr;
    std::uint32_t position = 0;
    // Every entry is checked, even after a match, so damage later in the directory still fails the
    // read.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t left = directorySize - position;
        if (left < zrk::kEntryMinimumSize)
            return failure("Damaged archive!");
        const unsigned char* raw = directory + position;
        const std::uint32_t length = zrk::GetU32(raw);
        const std::uint32_t size = zrk::GetU32(raw + 4);
        const std::uint32_t packedSize = zrk::GetU32(raw + 8);
        const std::uint32_t offset = zrk::GetU32(raw + 12);
        // The entry must fit in what is left of the directory and hold a NUL after its fixed part,
        // so the name is a terminated string inside the buffer.
        if (length < zrk::kEntryMinimumSize || length > left ||
            std::memchr(raw + zrk::kEntryFixedSize, 0, length - zrk::kEntryFixedSize) == nullptr)
            return failure("Damaged archive!");
        if (static_cast<std::uint64_t>(offset) + packedSize > fileSize)
            return failure("Damaged archive!");
        // Only packed entries are bounded by the ratio: a packed size of 10 allows at most 10320
        // bytes.
        if (size != packedSize && size > static_cast<std::uint64_t>(packedSize) * zrk::kMaxInflateRatio)
            return failure("Damaged archive!");
        const char* name = reinterpret_cast<const char*>(raw + zrk::kEntryFixedSize);
        if (found == nullptr && entry_name != nullptr && StrCmpNoCase(name, entry_name) == 0)
            found = raw;
        // The sum cannot wrap, because `length` never exceeds `left`.
        position += length;
    }
    if (found == nullptr)
        return zrk_failure_t{"File does not exist!", entry_name != nullptr ? entry_name : ""};

    // The entry's data: stored as it is, or one zlib stream of exactly its size.
    const std::uint32_t size = zrk::GetU32(found + 4);
    const std::uint32_t packedSize = zrk::GetU32(found + 8);
    const unsigned char* entryData = data + zrk::GetU32(found + 12);
    // Equal sizes mark stored data; its offset and size were checked in the loop.
    if (size == packedSize) {
        out.assign(reinterpret_cast<const char*>(entryData), size);
        return std::nullopt;
    }
    if (!Inflate(entryData, packedSize, out, size)) {
        // A failed inflate leaves no partial output behind.
        out.clear();
        return failure("Damaged archive!");
    }
    return std::nullopt;
}
