// Feeds arbitrary bytes to the packed-archive reader: opening (every check of the header and the
// directory), lookup of every entry by its name, and reading each entry, deflated ones included.
//
// The first byte picks how the rest is used. Even: the rest is the archive file as it stands. Odd: the
// rest describes a well-formed archive (entries with their contents, stored or as real zlib streams)
// followed by damage (bytes to change), which reaches the inflate paths far sooner than random bytes
// would.

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/archive/ArchivePair.h"
#include "base/archive/PackedArchive.h"
#include "base/archive/ZrkFormat.h"
#include "base/filesystem/MemoryFile.h"
#include "fuzz/FuzzSupport.h"
#include "platform/paths/UserPaths.h"

namespace {

// Entries larger than this are not unpacked (the reader allows up to 1032 bytes per packed byte).
constexpr std::uint32_t kMaxEntryRead = 32u << 20;
// Entries up to this size get a buffer of exactly their size, so AddressSanitizer sees any write past
// it; larger ones share one buffer made once (zeroing megabytes per input would starve the fuzzer).
constexpr std::uint32_t kExactBufferLimit = 256u << 10;

unsigned char* SharedBuffer()
{
    static std::unique_ptr<unsigned char[]> buffer(new unsigned char[kMaxEntryRead]);
    return buffer.get();
}

// A zlib stream of `length` bytes of "abcabc...", made once per length (compressing for every input
// would cost more than reading the archive).
const std::vector<unsigned char>& Repetitive(std::size_t length)
{
    static std::map<std::size_t, std::vector<unsigned char>> made;
    auto found = made.find(length);
    if (found != made.end())
        return found->second;
    std::vector<unsigned char> plain(length);
    for (std::size_t k = 0; k < length; ++k)
        plain[k] = static_cast<unsigned char>('a' + k % 3);
    uLongf packed = compressBound(length);
    std::vector<unsigned char> stream(packed);
    compress(stream.data(), &packed, plain.data(), length);
    stream.resize(packed);
    return made.emplace(length, std::move(stream)).first->second;
}

std::vector<unsigned char> Described(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    struct Entry {
        std::string name;
        std::uint32_t size;
        std::vector<unsigned char> stored; // the bytes as they lie in the file
    };
    std::vector<Entry> entries;
    int count = next() % 4 + 1;
    std::uint32_t directorySize = 0;
    for (int i = 0; i < count; ++i) {
        Entry entry;
        entry.name = "entry" + std::to_string(i);
        int nameExtra = next() % 8;
        for (int k = 0; k < nameExtra; ++k)
            entry.name += static_cast<char>('A' + next() % 26);
        std::size_t length = static_cast<std::size_t>(next()) * (next() % 8 + 1);
        entry.size = static_cast<std::uint32_t>(length);
        if (next() & 1) { // deflated
            entry.stored = Repetitive(length);
        } else {
            for (std::size_t k = 0; k < length; ++k)
                entry.stored.push_back(next());
        }
        directorySize += zrk::EntryLength(entry.name.size());
        entries.push_back(std::move(entry));
    }
    std::vector<unsigned char> archive(zrk::kHeaderSize + directorySize);
    std::uint32_t position = zrk::kHeaderSize;
    for (const Entry& entry : entries) {
        auto offset = static_cast<std::uint32_t>(archive.size());
        // A deflated stream no shorter than its data would be taken as stored: store the data then.
        bool deflated = entry.stored.size() < entry.size;
        std::vector<unsigned char> bytes = entry.stored;
        if (!deflated && bytes.size() != entry.size)
            bytes = std::vector<unsigned char>(entry.size, 'a');
        zrk::PutEntry(archive.data() + position, entry.name.c_str(), entry.size,
                      static_cast<std::uint32_t>(bytes.size()), offset);
        position += zrk::EntryLength(entry.name.size());
        archive.insert(archive.end(), bytes.begin(), bytes.end());
    }
    std::memcpy(archive.data(), zrk::kMagic, 4);
    zrk::PutU32(archive.data() + 4, static_cast<std::uint32_t>(archive.size()));
    zrk::PutU32(archive.data() + 8, directorySize);
    zrk::PutU32(archive.data() + 12, static_cast<std::uint32_t>(entries.size()));
    // Damage: (position high, position low, value) triples, each XORed in.
    while (at + 3 <= size) {
        std::size_t where = (static_cast<std::size_t>(data[at]) << 8 | data[at + 1]) % archive.size();
        archive[where] ^= data[at + 2];
        at += 3;
    }
    return archive;
}

void ReadEverything(const std::string& path)
{
    CPackedArchive archive(path.c_str());
    for (std::uint32_t i = 0; i < archive.GetEntryCount(); ++i) {
        std::string name = archive.GetEntry(i).name;
        const ZrkEntry* entry = archive.Find(name.c_str());
        if (entry == nullptr)
            std::abort(); // every listed name must be found
        if (entry->size > kMaxEntryRead)
            continue;
        std::unique_ptr<unsigned char[]> exact;
        unsigned char* buffer = SharedBuffer();
        if (entry->size <= kExactBufferLimit) {
            exact.reset(new unsigned char[entry->size == 0 ? 1 : entry->size]);
            buffer = exact.get();
        }
        brkfuzz::Guarded([&] { archive.ReadEntry(entry, buffer, entry->size); });
    }
    // The same through the Vazu Dorer: the pair as the reading provider.
    const ZrkEntry& first = archive.GetEntry(0);
    if (first.size <= kMaxEntryRead && first.name[0] != '\0') {
        std::string name = first.name;
        brkfuzz::Guarded([&] {
            CArchivePair pair(path.c_str(), nullptr);
            CMemoryFile file(("\\" + name).c_str());
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > brkfuzz::kMaxInput)
        return 0;
    std::vector<unsigned char> bytes =
        (data[0] & 1) ? Described(data + 1, size - 1) : std::vector<unsigned char>(data + 1, data + size);
    static const std::string path = plat::UserDataDirectory() + "/fuzz-input.zrk";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    brkfuzz::Guarded([&] { ReadEverything(path); });
    return 0;
}
