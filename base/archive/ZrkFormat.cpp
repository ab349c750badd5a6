/*
 * Builds directory entries and chooses the bytes to store for each entry's data, following the
 * layout in ZrkFormat.h.
 */
#include "base/archive/ZrkFormat.h"

#include <zlib.h>

#include "base/errors/ErrorLog.h"

namespace zrk {

void PutEntry(unsigned char* out, const char* name, std::uint32_t size, std::uint32_t packedSize, std::uint32_t offset)
{
    std::size_t nameLength = std::strlen(name);
    std::uint32_t length = EntryLength(nameLength);
    // Zeroing the whole entry pads the name with NULs: a 7-character name gets length 24, so its
    // bytes fill offsets 16 to 22 and 23 stays NUL.
    std::memset(out, 0, length);
    PutU32(out, length);
    PutU32(out + 4, size);
    PutU32(out + 8, packedSize);
    PutU32(out + 12, offset);
    std::memcpy(out + kEntryFixedSize, name, nameLength);
}

PackedData Compress(const void* data, std::uint32_t size, std::vector<unsigned char>& scratch, const char* location)
{
    // The buffer size is computed in double; a size of 0 gives a 16-byte buffer.
    auto bound = static_cast<std::uint64_t>(size * 1.001 + 16.0);
    scratch.resize(bound);
    uLongf packed = static_cast<uLongf>(bound);
    int result = ::compress(scratch.data(), &packed, static_cast<const Bytef*>(data), size);
    if (result == Z_MEM_ERROR)
        ErrorLog::Fatal("ZRK", location, "Out of memory!");
    else if (result != Z_OK)
        ErrorLog::Fatal("ZRK", location, "Internal compressor error!");
    // Compressed bytes are kept only when they are strictly fewer. Otherwise the data is stored
    // raw with packed size equal to size, which is what the reader takes to mean stored data; an
    // empty entry is always stored.
    if (packed < size)
        return PackedData{scratch.data(), static_cast<std::uint32_t>(packed)};
    return PackedData{static_cast<const unsigned char*>(data), size};
}

} // namespace zrk
