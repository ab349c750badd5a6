#pragma once
// The code words of the Layer III Huffman tables, as the standard lays them down. MpegHuffman builds
// its lookup tables from them.

#include <cstdint>

namespace mpeg {

// One code book of pairs: `size` x `size` entries in row order (x major).
struct HuffmanCodeBook {
    int size;
    const std::uint16_t* codes;
    const std::uint8_t* lengths; // without the sign bits
};

// Tables 0..15 (tables 0, 4 and 14 have no code book).
extern const HuffmanCodeBook kPairCodeBooks[16];
// The code books of tables 16..23 and of tables 24..31.
extern const HuffmanCodeBook kEscapeCodeBooks[2];
// Quadruple table A; table B is the inverted four bits of the index.
extern const std::uint8_t kQuadCodeA[16];
extern const std::uint8_t kQuadLengthA[16];

} // namespace mpeg
