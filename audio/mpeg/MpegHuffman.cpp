/*
 * Builds, once, the multi-level lookup tables that HuffmanDecode walks for the Layer III pair and
 * quadruple code books, plus a direct 1024-entry table per quadruple book with the sign bits
 * folded in. Code records from each book go through Build and BuildLevel into one pool per book,
 * and BuildAll puts those pools into the HuffmanTables that GetHuffmanTables hands out. The
 * Storage holding the pools is never freed, so the pointers in HuffmanTables stay valid for the
 * life of the program.
 */
#include "audio/mpeg/MpegHuffman.h"

#include <algorithm>
#include <vector>

#include "audio/mpeg/MpegHuffmanData.h"

namespace mpeg {
namespace {

// Both caps keep a table width within the 5-bit width field of an entry.
constexpr int kRootBitsMax = 9;
constexpr int kSubBitsMax = 7;

struct Code {
    std::uint32_t bits;
    int length;
    int symbol;
};

// Builds the table of `width` bits for codes whose first `depth` bits are already consumed; answers
// its offset in the pool. The pool may grow (and move) while deeper tables are built.
int BuildLevel(std::vector<std::uint32_t>& pool, const std::vector<Code>& codes, int depth, int width)
{
    const int base = static_cast<int>(pool.size());
    pool.resize(base + (std::size_t{1} << width), 0);
    std::vector<std::vector<Code>> deeper(std::size_t{1} << width);
    for (const Code& code : codes) {
        const int rest = code.length - depth;
        const std::uint32_t tail = code.bits & ((1u << rest) - 1);
        // A code that ends at this level fills every entry whose top `rest` bits equal its tail:
        // with width 3 and a 1-bit tail of 1, first is 4 and count is 4, so entries 4 to 7 all
        // hold it.
        if (rest <= width) {
            const std::uint32_t first = tail << (width - rest);
            const std::uint32_t count = 1u << (width - rest);
            for (std::uint32_t i = 0; i < count; ++i)
                pool[base + first + i] =
                    static_cast<std::uint32_t>(rest) | (static_cast<std::uint32_t>(code.symbol) << 8);
        } else {
            // Longer codes are grouped by their next `width` bits, and each group gets its own
            // deeper table.
            deeper[tail >> (rest - width)].push_back(code);
        }
    }
    for (std::size_t key = 0; key < deeper.size(); ++key) {
        if (deeper[key].empty())
            continue;
        int longest = 0;
        for (const Code& code : deeper[key])
            longest = std::max(longest, code.length - depth - width);
        // The sub-table is as wide as the longest remaining code, capped at 7 bits; codes longer
        // than that get a further level.
        const int subWidth = std::min(longest, kSubBitsMax);
        // The recursion can reallocate the pool, so the link keeps an offset rather than a
        // pointer, and it is written only after the deeper table exists.
        const int offset = BuildLevel(pool, deeper[key], depth + width, subWidth);
        pool[base + key] =
            0x80000000u | static_cast<std::uint32_t>(subWidth) | (static_cast<std::uint32_t>(offset) << 5);
    }
    return base;
}

struct Built {
    std::vector<std::uint32_t> pool;
    int rootBits = 0;
};

Built Build(const std::vector<Code>& codes)
{
    Built built;
    int longest = 0;
    for (const Code& code : codes)
        longest = std::max(longest, code.length);
    built.rootBits = std::min(longest, kRootBitsMax);
    BuildLevel(built.pool, codes, 0, built.rootBits);
    return built;
}

std::vector<Code> PairCodes(const HuffmanCodeBook& book)
{
    std::vector<Code> codes;
    for (int x = 0; x < book.size; ++x)
        for (int y = 0; y < book.size; ++y) {
            const int i = x * book.size + y;
            // The symbol is packed as x << 4 | y, the layout the pair decoders unpack.
            codes.push_back({book.codes[i], book.lengths[i], (x << 4) | y});
        }
    return codes;
}

struct Storage {
    Built books[16];
    Built escape[2];
    Built quadA;
    Built quadB;
    HuffmanTables tables{};
};

Storage* BuildAll()
{
    auto* s = new Storage;
    for (int t = 0; t < 16; ++t)
        if (kPairCodeBooks[t].size)
            s->books[t] = Build(PairCodes(kPairCodeBooks[t]));
    for (int e = 0; e < 2; ++e)
        s->escape[e] = Build(PairCodes(kEscapeCodeBooks[e]));
    std::vector<Code> quadA, quadB;
    for (int i = 0; i < 16; ++i) {
        quadA.push_back({kQuadCodeA[i], kQuadLengthA[i], i});
        // Quadruple book B is a fixed 4-bit code in which value i is sent as 15 - i.
        quadB.push_back({static_cast<std::uint32_t>(15 - i), 4, i});
    }
    s->quadA = Build(quadA);
    s->quadB = Build(quadB);

    static const int kLinbits[32] = {0, 0, 0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0,
                                     1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
    HuffmanTables& h = s->tables;
    for (int t = 0; t < 32; ++t) {
        // Tables 16 to 23 share escape book 0 and tables 24 to 31 share book 1; they differ only
        // in linbits.
        const Built* b = t < 16 ? &s->books[t] : &s->escape[t < 24 ? 0 : 1];
        if (!b->pool.empty())
            h.pairs[t] = {b->pool.data(), b->rootBits};
        h.linbits[t] = kLinbits[t];
    }
    h.quadA = {s->quadA.pool.data(), s->quadA.rootBits};
    h.quadB = {s->quadB.pool.data(), s->quadB.rootBits};
    for (int t = 0; t < 2; ++t)
        for (std::uint64_t bits = 0; bits < 1024; ++bits) {
            // The 10 index bits go to the top of the window, the rest being zero, as HuffmanDecode
            // expects.
            const std::uint64_t window = bits << 54;
            int used = 0;
            const int symbol = HuffmanDecode(t ? h.quadB : h.quadA, window, used);
            QuadEntry& entry = h.quads[t][bits];
            for (int k = 0; k < 4; ++k) {
                // Value k is bit 3 - k of the symbol; each nonzero value consumes one following
                // sign bit, where 1 means negative. Symbol 1010 therefore reads two sign bits, and
                // `bits` ends up as the code length plus 2.
                int v = (symbol >> (3 - k)) & 1;
                if (v) {
                    if ((window << used) >> 63)
                        v = -v;
                    ++used;
                }
                entry.values[k] = static_cast<std::int8_t>(v);
            }
            entry.bits = static_cast<std::uint8_t>(used);
        }
    return s;
}

} // namespace

const HuffmanTables& GetHuffmanTables()
{
    // Built once and kept for the life of the program.
    static const Storage* storage = BuildAll();
    return storage->tables;
}

} // namespace mpeg
