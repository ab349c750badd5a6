#pragma once
// Lookup tables for the Layer III Huffman codes, built once from the code books.
//
// Each code book becomes a tree of lookup tables: the first level is indexed by the next
// `rootBits` bits of the stream; an entry is either a leaf (symbol and the bits it uses at that
// level) or a link to a deeper table indexed by the following bits.

#include <cstdint>

namespace mpeg {

struct HuffmanLookup {
    // Entry: leaf = bit 31 clear, bits 0..4 bits used at this level, bits 8..15 the symbol
    // (x << 4 | y for pairs, the 4-bit value for quadruples); link = bit 31 set, bits 0..4 the width
    // of the deeper table, bits 5..30 its offset in `entries`.
    const std::uint32_t* entries = nullptr;
    int rootBits = 0;
};

// A quadruple with its sign bits, looked up by the next 10 bits of the stream (the longest code, 6
// bits, plus four sign bits): the four values and the bits they take.
struct QuadEntry {
    std::int8_t values[4];
    std::uint8_t bits;
};

struct HuffmanTables {
    HuffmanLookup pairs[32]; // by table number; tables 0, 4 and 14 are empty
    int linbits[32];
    HuffmanLookup quadA;
    HuffmanLookup quadB;
    QuadEntry quads[2][1024]; // tables A and B
};

// The shared lookup tables, built on first use.
const HuffmanTables& GetHuffmanTables();

// Decodes one symbol from a big-endian bit window (the next bits of the stream in the top bits of
// `window`, at least 32 valid). Answers the symbol and adds the bits used to `bitsUsed`.
inline int HuffmanDecode(const HuffmanLookup& lookup, std::uint64_t window, int& bitsUsed)
{
    int width = lookup.rootBits;
    const std::uint32_t* table = lookup.entries;
    int used = 0;
    for (;;) {
        const std::uint32_t e = table[(window << used) >> (64 - width)];
        if (!(e & 0x80000000u)) {
            bitsUsed += used + static_cast<int>(e & 31);
            return static_cast<int>((e >> 8) & 0xff);
        }
        used += width;
        width = static_cast<int>(e & 31);
        table = lookup.entries + ((e >> 5) & 0x3ffffff);
    }
}

} // namespace mpeg
