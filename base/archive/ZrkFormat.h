#pragma once
// The "ZRK4" packed-archive format, shared by the reader and the writers. All integers are unsigned
// 32-bit little-endian.
//
//   header (16 bytes): magic "ZRK4", total size (end of the last entry's data), directory size,
//                      entry count
//   directory:         entries one after another, each: entry length (distance to the next entry),
//                      size (unpacked), packed size, data offset (from the start of the file), then
//                      the name, NUL-terminated and padded with NULs to the entry length
//   data:              at the offsets the directory gives; stored as they are when size equals packed
//                      size, else one zlib stream (header, deflate data, Adler-32) of exactly size bytes

#include <cstdint>
#include <cstring>
#include <vector>

namespace zrk {

inline constexpr char kMagic[4] = {'Z', 'R', 'K', '4'};
inline constexpr std::uint32_t kHeaderSize = 16;
inline constexpr std::uint32_t kEntryFixedSize = 16; // the four numbers before the name
// The shortest entry a directory can hold: the fixed part and a name of one NUL.
inline constexpr std::uint32_t kEntryMinimumSize = kEntryFixedSize + 1;
// Input read and inflated at a time.
inline constexpr std::uint32_t kInflateChunk = 0x20000;
// No deflate stream unpacks to more than this many bytes per packed byte (a 258-byte match costs at
// least two bits); a larger size is damage.
inline constexpr std::uint64_t kMaxInflateRatio = 1032;

inline std::uint32_t GetU32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void PutU32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// The writers' entry length for a name of `nameLength` characters: the length rounded down to a
// multiple of 4, plus 20 (room for the fixed part, the name and at least one NUL).
inline std::uint32_t EntryLength(std::size_t nameLength)
{
    return static_cast<std::uint32_t>(nameLength & ~static_cast<std::size_t>(3)) + 20;
}

// Builds one directory entry (EntryLength(strlen(name)) bytes) at `out`.
void PutEntry(unsigned char* out, const char* name, std::uint32_t size, std::uint32_t packedSize, std::uint32_t offset);

// The writers' compressor: zlib's one-call compressor at the default level into a buffer of
// size x 1.001 + 16 bytes. Answers the bytes to store: the compressed ones (kept in `scratch`) when
// they are fewer than `size`, else `data` itself; their count is the packed size. A memory failure is
// the fatal "Out of memory!", any other failure "Internal compressor error!" (module "ZRK",
// `location` the archive's name).
struct PackedData {
    const unsigned char* bytes;
    std::uint32_t size;
};
PackedData Compress(const void* data, std::uint32_t size, std::vector<unsigned char>& scratch, const char* location);

} // namespace zrk
