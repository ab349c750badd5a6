// Packed-archive speed: looking up an entry among 10,000, and inflating large entries beside zlib's own
// one-call uncompress of the same stream (the ratio of the two is the figure that matters: reading
// from the archive file in 128 KiB chunks should cost little over inflating from memory).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "base/archive/PackedArchive.h"
#include "base/archive/ZrkArchiveBuilder.h"
#include "base/archive/ZrkFormat.h"

namespace {

// The number of entries in the lookup archive; EntryName gives each index its own name, and the
// queries run through all of them.
constexpr int kEntryCount = 10000;

// Makes one temporary folder on the first call and returns the same path after that. mkdtemp fills
// the X's of the pattern in place, and if it fails the archives are written straight into /tmp.
std::string TempFolder()
{
    static std::string folder = [] {
        char pattern[] = "/tmp/brk-bench-archive-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

std::string EntryName(int i)
{
    char name[64];
    // Indices spread over 37 group folders by i % 37, so entry 40 becomes
    // data\Objects\Group03\object_00040.txt; the width 05 keeps all 10,000 names the same length.
    std::snprintf(name, sizeof name, "data\\Objects\\Group%02d\\object_%05d.txt", i % 37, i);
    return name;
}

// An archive of 10,000 small entries, written once per run.
CPackedArchive& ManyEntries()
{
    // Built on the first call and kept for the whole run, so both lookup benchmarks search the
    // same archive and pay for building it only once.
    static std::unique_ptr<CPackedArchive> archive = [] {
        CZrkArchiveBuilder builder;
        for (int i = 0; i < kEntryCount; ++i) {
            std::string text = "OBJECT " + std::to_string(i) + "\n";
            builder.Add(EntryName(i), std::vector<unsigned char>(text.begin(), text.end()));
        }
        std::string path = TempFolder() + "/many.zrk";
        builder.WriteFile(path.c_str());
        auto opened = std::make_unique<CPackedArchive>(path.c_str());
        std::remove(path.c_str()); // the open file stays readable
        return opened;
    }();
    return *archive;
}

// Names asked in a shuffled order, in another letter case than stored.
const std::vector<std::string>& Queries()
{
    // The upper-cased names match only if the lookup ignores letter case, as strcasecmp does in
    // the linear walk. The fixed seed 1 gives the same shuffled order on every run.
    static std::vector<std::string> queries = [] {
        std::vector<std::string> names;
        for (int i = 0; i < kEntryCount; ++i) {
            std::string name = EntryName(i);
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            names.push_back(name);
        }
        std::shuffle(names.begin(), names.end(), std::mt19937(1));
        return names;
    }();
    return queries;
}

void BM_ArchiveLookup10000(benchmark::State& state)
{
    CPackedArchive& archive = ManyEntries();
    const auto& queries = Queries();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(archive.Find(queries[i].c_str()));
        // Wraps to the start after the last query, so a long run cycles through all 10,000 names
        // in the same order.
        i = (i + 1) % queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArchiveLookup10000);

// For comparison: the plain walk over the directory that an index spares.
void BM_ArchiveLinearWalk10000(benchmark::State& state)
{
    CPackedArchive& archive = ManyEntries();
    const auto& queries = Queries();
    std::size_t i = 0;
    for (auto _ : state) {
        const char* query = queries[i].c_str();
        const ZrkEntry* found = nullptr;
        // Stops at the first match. Because the queries are shuffled, a query finds its entry
        // about halfway through the directory on average, so each lookup takes roughly 5,000
        // comparisons.
        for (std::uint32_t e = 0; e < archive.GetEntryCount() && found == nullptr; ++e)
            if (::strcasecmp(archive.GetEntry(e).name, query) == 0)
                found = &archive.GetEntry(e);
        benchmark::DoNotOptimize(found);
        i = (i + 1) % queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArchiveLinearWalk10000);

// Large entries of text-like data (about 3:1 under deflate), one per size.
struct LargeEntry {
    std::unique_ptr<CPackedArchive> archive;
    std::vector<unsigned char> packed; // the entry's zlib stream, for uncompress
    std::uint32_t size = 0;
};

LargeEntry& Large(std::uint32_t size)
{
    // One archive per requested size, found by a linear search over the few sizes in use. The
    // inflate and uncompress benchmarks of one size therefore share exactly the same data.
    static std::vector<std::pair<std::uint32_t, std::unique_ptr<LargeEntry>>> made;
    for (auto& [s, entry] : made)
        if (s == size)
            return *entry;
    // Seeded with the size, so the data for each size is the same on every run.
    std::mt19937 generator(size);
    std::vector<unsigned char> data(size);
    static const char* kWords[] = {"tank ", "harvester ", "base ", "laser ", "shield ", "0.05 ", "1 ", "\n"};
    // Appends words from the list, and after one word in four a random lowercase letter. The bound
    // on i may cut the last word short, so the data is exactly size bytes.
    for (std::size_t i = 0; i < data.size();) {
        const char* word = kWords[generator() % 8];
        for (const char* c = word; *c != 0 && i < data.size(); ++c)
            data[i++] = static_cast<unsigned char>(*c);
        if (generator() % 4 == 0 && i < data.size())
            data[i++] = static_cast<unsigned char>('a' + generator() % 26);
    }
    CZrkArchiveBuilder builder;
    builder.Add("big.txt", data);
    std::string path = TempFolder() + "/large" + std::to_string(size) + ".zrk";
    builder.WriteFile(path.c_str());
    auto entry = std::make_unique<LargeEntry>();
    entry->archive = std::make_unique<CPackedArchive>(path.c_str());
    entry->size = size;
    const ZrkEntry& e = entry->archive->FindOrFail("big.txt");
    // Reads the entry's packed bytes straight from the archive file at its offset, so uncompress
    // gets the same stream that ReadEntry inflates; a short read aborts the run.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    entry->packed.resize(e.packedSize);
    std::fseek(file, e.offset, SEEK_SET);
    if (std::fread(entry->packed.data(), 1, e.packedSize, file) != e.packedSize)
        std::abort();
    std::fclose(file);
    // As with the many-entry archive, the file is removed while the archive still has it open.
    std::remove(path.c_str());
    made.emplace_back(size, std::move(entry));
    return *made.back().second;
}

void BM_ArchiveInflate(benchmark::State& state)
{
    LargeEntry& large = Large(static_cast<std::uint32_t>(state.range(0)));
    const ZrkEntry& entry = large.archive->FindOrFail("big.txt");
    std::vector<unsigned char> out(large.size);
    for (auto _ : state)
        benchmark::DoNotOptimize(large.archive->ReadEntry(&entry, out.data(), large.size));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * large.size);
    // Unpacked size over packed size; for a 1 MiB entry at about 3:1 this is about 3.
    state.counters["ratio"] = static_cast<double>(large.size) / entry.packedSize;
}
BENCHMARK(BM_ArchiveInflate)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state)
{
    LargeEntry& large = Large(static_cast<std::uint32_t>(state.range(0)));
    std::vector<unsigned char> out(large.size);
    for (auto _ : state) {
        // Reset on every iteration, because uncompress overwrites it with the number of bytes it
        // wrote.
        uLongf length = large.size;
        if (::uncompress(out.data(), &length, large.packed.data(), large.packed.size()) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * large.size);
}
BENCHMARK(BM_ZlibUncompress)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
