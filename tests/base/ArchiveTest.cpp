// Packed archives: the reader's checks and their order, lookup, stored and deflated entries, the
// archive pair as the reading provider, and the one-entry writer's exact layout.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/archive/ArchivePair.h"
#include "base/archive/PackedArchive.h"
#include "base/archive/ZrkArchiveBuilder.h"
#include "base/archive/ZrkArchiveWriter.h"
#include "base/archive/ZrkFormat.h"
#include "base/filesystem/DiskFileProvider.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/OutputFile.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes the bytes to `name` under the directory brktest::MakeTempDir answers and returns that
// path. The stream is closed when it goes out of scope on return, so the file is complete before
// the caller opens it.
std::string WriteTemp(const Bytes& bytes, const std::string& name = "archive.zrk")
{
    std::string path = brktest::MakeTempDir("zrk") + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A fixed seed gives the same bytes on every run. Random bytes do not compress, so 10 of them are
// kept stored, which the layout and round-trip tests rely on.
Bytes Random(std::size_t size, unsigned seed = 7)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(generator());
    return bytes;
}

// Text-like data from a small alphabet: compresses, but only so far (about 2:1).
Bytes Wordy(std::size_t size)
{
    // Sixteen letters carry 4 bits in each 8-bit byte, hence the ratio of about 2:1. The fixed
    // seed makes packed sizes repeat from run to run.
    std::mt19937 generator(3);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>('a' + generator() % 16);
    return bytes;
}

// Entries go to the builder in the order given. The builder, not the caller, chooses stored or
// deflated for each one.
std::string Archive(std::initializer_list<std::pair<std::string, Bytes>> entries)
{
    CZrkArchiveBuilder builder;
    for (const auto& [name, data] : entries)
        builder.Add(name, data);
    return WriteTemp(builder.Build());
}

// The buffer is exactly the entry's unpacked size, and ReadEntry must answer that count.
// FindOrFail counts a hit on the entry, as the lookup test's hit counts show.
Bytes ReadAll(CPackedArchive& archive, const char* name)
{
    const ZrkEntry& entry = archive.FindOrFail(name);
    Bytes data(entry.size);
    EXPECT_EQ(archive.ReadEntry(&entry, data.data(), entry.size), entry.size);
    return data;
}

// An archive assembled field by field, for damaged ones.
struct RawArchive {
    // The header is 16 bytes: magic, total size, directory size and entry count, each a 32-bit
    // field. The directory follows it, then the data.
    char magic[4] = {'Z', 'R', 'K', '4'};
    std::uint32_t total = 0;         // 0: the file's size
    std::uint32_t directorySize = 0; // 0 with `directory` filled: its size
    std::uint32_t count = 1;
    Bytes directory;
    Bytes data;
    // When set, directorySize is written as it stands, even 0, in place of the real directory
    // length. This lets a header disagree with the bytes that follow it.
    bool keepDirectorySize = false;

    // The buffer is `bytes` long when that is non-zero, else `length`, so the declared length can
    // differ from the bytes present. The name fills what follows the 16-byte fixed part and the
    // rest stays zero. For example, Entry(20, …, "abc") leaves one NUL after the name, while
    // "abcdefgh" keeps only "abcd" and has no NUL.
    static Bytes Entry(std::uint32_t length, std::uint32_t size, std::uint32_t packed, std::uint32_t offset,
                       const std::string& name, std::size_t bytes = 0)
    {
        Bytes entry(bytes ? bytes : length, 0);
        zrk::PutU32(entry.data(), length);
        zrk::PutU32(entry.data() + 4, size);
        zrk::PutU32(entry.data() + 8, packed);
        zrk::PutU32(entry.data() + 12, offset);
        std::memcpy(entry.data() + 16, name.data(), std::min(name.size(), entry.size() - 16));
        return entry;
    }

    // The fields are filled in after the parts are joined, so a `total` of 0 can become the final
    // length. For example, one 20-byte entry and "xyz" give 16 + 20 + 3 = 39.
    Bytes Build() const
    {
        Bytes out(16);
        std::memcpy(out.data(), magic, 4);
        out.insert(out.end(), directory.begin(), directory.end());
        out.insert(out.end(), data.begin(), data.end());
        zrk::PutU32(out.data() + 4, total ? total : static_cast<std::uint32_t>(out.size()));
        zrk::PutU32(out.data() + 8, keepDirectorySize ? directorySize : static_cast<std::uint32_t>(directory.size()));
        zrk::PutU32(out.data() + 12, count);
        return out;
    }
};

class ArchiveTest : public testing::Test {
protected:
    CDirectoryScope scope_;
};

// ---- Opening: the checks in their order ---------------------------------------------------------------

struct OpenCase {
    const char* what;
    Bytes bytes;
    const char* module;
    const char* message;
};

// gtest calls this overload to print a parameter, so failures name the case by its `what`.
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.what; }

class ArchiveOpenTable : public ArchiveTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(ArchiveOpenTable, RefusesWithItsMessage)
{
    const OpenCase& c = GetParam();
    std::string path = WriteTemp(c.bytes);
    // Each damaged file must fail inside the constructor. The archive's path is the reported
    // location.
    auto fatal = brktest::CatchFatal([&] { CPackedArchive archive(path.c_str()); });
    ASSERT_TRUE(fatal.has_value()) << c.what;
    EXPECT_STREQ(fatal->module(), c.module) << c.what;
    EXPECT_STREQ(fatal->message(), c.message) << c.what;
    EXPECT_STREQ(fatal->location(), path.c_str()) << c.what;
}

std::vector<OpenCase> OpenCases()
{
    std::vector<OpenCase> cases;
    // One 20-byte entry whose data starts at 36 = 16 + 20, the first byte after the directory.
    // Each case below alters one field of this layout.
    Bytes good = [] {
        RawArchive a;
        a.directory = RawArchive::Entry(20, 3, 3, 36, "abc");
        a.data = ToBytes("xyz");
        return a.Build();
    }();
    // Ten bytes are fewer than the 16-byte header, so the file layer's read fails before any ZRK
    // check runs.
    cases.push_back({"short header", Bytes(good.begin(), good.begin() + 10), "FSHELL", "Could not read file!"});
    {
        RawArchive a;
        std::memcpy(a.magic, "ZRK3", 4);
        a.total = 1000000; // also too long: the magic is checked first
        a.directory = RawArchive::Entry(20, 3, 3, 36, "abc");
        cases.push_back({"bad magic", a.Build(), "ZRK", "Not a ZRK file!"});
    }
    {
        RawArchive a;
        a.total = 1000000;
        a.count = 0; // also empty: the total size is checked first
        a.directory = RawArchive::Entry(20, 3, 3, 36, "abc");
        cases.push_back({"total past the end", a.Build(), "ZRK", "Unexpected end of file!"});
    }
    {
        RawArchive a;
        a.count = 0;
        a.directory = RawArchive::Entry(20, 3, 3, 36, "abc");
        cases.push_back({"no entries", a.Build(), "ZRK", "Empty archive!"});
    }
    {
        RawArchive a;
        a.keepDirectorySize = true;
        // A directory size of 0 reports the same message as a count of 0.
        a.directorySize = 0;
        a.directory = RawArchive::Entry(20, 3, 3, 36, "abc");
        cases.push_back({"no directory", a.Build(), "ZRK", "Empty archive!"});
    }
    {
        RawArchive a;
        a.keepDirectorySize = true;
        a.directorySize = 0x7FFFFFF0; // would be allocated before the read fails
        a.directory = RawArchive::Entry(20, 3, 3, 36, "abc");
        cases.push_back({"directory past the end", a.Build(), "ZRK", "Unexpected end of file!"});
    }
    {
        RawArchive a;
        a.count = 0x40000000; // the directory cannot hold them (nor could memory hold their counters)
        a.directory = RawArchive::Entry(20, 3, 3, 36, "abc");
        cases.push_back({"count the directory cannot hold", a.Build(), "ZRK", "Damaged archive!"});
    }
    {
        RawArchive a;
        a.count = 2; // room for two by size, but the first entry takes it all
        // The first entry's length of 40 uses the whole directory, so no bytes are left for the
        // second. Its offset 56 is 16 + 40.
        a.directory = RawArchive::Entry(40, 3, 3, 56, "abc");
        a.data = ToBytes("xyz");
        cases.push_back({"walk runs out of directory", a.Build(), "ZRK", "Damaged archive!"});
    }
    {
        RawArchive a;
        // A declared length of 16 leaves no room for even the NUL after the fixed part.
        a.directory = RawArchive::Entry(16, 3, 3, 36, "abc", 20);
        cases.push_back({"entry shorter than its fixed part and a NUL", a.Build(), "ZRK", "Damaged archive!"});
    }
    {
        RawArchive a;
        a.directory = RawArchive::Entry(0, 3, 3, 36, "abc", 20); // would loop on the spot
        cases.push_back({"entry of length 0", a.Build(), "ZRK", "Damaged archive!"});
    }
    {
        RawArchive a;
        // The declared length of 24 runs past the 20 directory bytes that are present.
        a.directory = RawArchive::Entry(24, 3, 3, 36, "abc", 20);
        cases.push_back({"entry past the directory", a.Build(), "ZRK", "Damaged archive!"});
    }
    {
        RawArchive a;
        // Eight name letters in 4 bytes of room leave the name without a terminator.
        a.directory = RawArchive::Entry(20, 3, 3, 36, "abcdefgh");
        cases.push_back({"no NUL in the name", a.Build(), "ZRK", "Damaged archive!"});
    }
    {
        RawArchive a;
        // The data would span 36 + 300 bytes of a 39-byte file.
        a.directory = RawArchive::Entry(20, 300, 300, 36, "abc");
        a.data = ToBytes("xyz");
        cases.push_back({"data past the end", a.Build(), "ZRK", "Damaged archive!"});
    }
    {
        RawArchive a;
        a.directory = RawArchive::Entry(20, 0xFFFFFFF0, 3, 36, "abc");
        a.data = ToBytes("xyz");
        cases.push_back({"unpacked size no stream can give", a.Build(), "ZRK", "Damaged archive!"});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Checks, ArchiveOpenTable, testing::ValuesIn(OpenCases()));

TEST_F(ArchiveTest, AMissingArchiveFileIsTheFileLayersOpenFailure)
{
    std::string path = brktest::MakeTempDir("zrk") + "/absent.zrk";
    // The failure comes from the file layer ("FSHELL"), not from the archive reader.
    EXPECT_FATAL(CArchivePair(path.c_str(), nullptr), "FSHELL", "File does not exist!");
}

// ---- Lookup and reading --------------------------------------------------------------------------------

TEST_F(ArchiveTest, LookupIgnoresCaseAndTheFirstOfEqualNamesWins)
{
    // The first two names differ only in case, so the lookup must pick between them by position.
    std::string path = Archive(
        {{"data\\a.txt", ToBytes("first")}, {"DATA\\A.TXT", ToBytes("second")}, {"other.bin", ToBytes("other")}});
    CPackedArchive archive(path.c_str());
    ASSERT_EQ(archive.GetEntryCount(), 3u);
    const ZrkEntry* entry = archive.Find("Data\\A.Txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->index, 0u);
    EXPECT_EQ(ToString(ReadAll(archive, "DATA\\A.TXT")), "first");
    EXPECT_EQ(archive.Find("data/a.txt"), nullptr); // a slash is not a separator
    // No directory part is stripped: the whole path must match.
    EXPECT_EQ(archive.Find("a.txt"), nullptr);
    // The Find above and the FindOrFail inside ReadAll each add a hit to entry 0. The shadowed
    // entry 1 is never reached.
    EXPECT_EQ(archive.GetHitCount(0), 2u);
    EXPECT_EQ(archive.GetHitCount(1), 0u);
    // For a failed lookup, the location is the name asked for, not the archive's path.
    auto fatal = brktest::CatchFatal([&] { archive.FindOrFail("missing.txt"); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->module(), "ZRK");
    EXPECT_STREQ(fatal->location(), "missing.txt");
    EXPECT_STREQ(fatal->message(), "File does not exist!");
}

TEST_F(ArchiveTest, StoredAndDeflatedEntriesRoundTrip)
{
    Bytes noise = Random(10);
    Bytes zeros(100 * 1024, 0);
    Bytes wordy = Wordy(600 * 1024); // packs to more than one 128 KiB chunk
    // The empty entry is read back through a zero-size buffer.
    Bytes empty;
    std::string path = Archive({{"noise", noise}, {"zeros", zeros}, {"wordy", wordy}, {"empty", empty}});
    CPackedArchive archive(path.c_str());

    const ZrkEntry* n = archive.Find("noise");
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->IsStored());
    EXPECT_EQ(n->packedSize, 10u);
    const ZrkEntry* z = archive.Find("zeros");
    ASSERT_NE(z, nullptr);
    EXPECT_LT(z->packedSize, 1000u);
    const ZrkEntry* w = archive.Find("wordy");
    ASSERT_NE(w, nullptr);
    // The packed stream is longer than one chunk, so reading must take input in more than one
    // step.
    EXPECT_GT(w->packedSize, zrk::kInflateChunk);
    EXPECT_LT(w->packedSize, w->size);

    EXPECT_EQ(ReadAll(archive, "noise"), noise);
    EXPECT_EQ(ReadAll(archive, "zeros"), zeros);
    EXPECT_EQ(ReadAll(archive, "wordy"), wordy);
    EXPECT_EQ(ReadAll(archive, "empty"), empty);
}

TEST_F(ArchiveTest, ABufferOneByteShortIsOutOfBufferWithTheEntrysName)
{
    std::string path = Archive({{"maps\\level.txt", ToBytes("0123456789")}});
    CPackedArchive archive(path.c_str());
    const ZrkEntry& entry = archive.FindOrFail("maps\\level.txt");
    // The buffer has room for 10 bytes, but ReadEntry is told 9 while the entry holds 10.
    char buffer[10];
    auto fatal = brktest::CatchFatal([&] { archive.ReadEntry(&entry, buffer, 9); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->module(), "ZRK");
    EXPECT_STREQ(fatal->location(), "maps\\level.txt");
    EXPECT_STREQ(fatal->message(), "Out of buffer!");
}

// A deflated entry whose stream does not give exactly its size.
struct DamageCase {
    const char* what;
    std::function<void(Bytes& stream, std::uint32_t& size)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.what; }

class ArchiveDamagedStream : public ArchiveTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(ArchiveDamagedStream, IsDamagedArchive)
{
    Bytes plain = Wordy(300 * 1024);
    // compressBound gives the worst-case length. The vector is then cut to what compress wrote, a
    // zlib stream that ends in an Adler-32 checksum.
    uLongf packedLength = compressBound(plain.size());
    Bytes stream(packedLength);
    ASSERT_EQ(compress(stream.data(), &packedLength, plain.data(), plain.size()), Z_OK);
    stream.resize(packedLength);
    std::uint32_t size = static_cast<std::uint32_t>(plain.size());
    GetParam().damage(stream, size);

    RawArchive a;
    // Offset 36 places the data right after the header and the one 20-byte entry.
    a.directory = RawArchive::Entry(20, size, static_cast<std::uint32_t>(stream.size()), 36, "big");
    a.data = stream;
    std::string path = WriteTemp(a.Build());
    CPackedArchive archive(path.c_str());
    const ZrkEntry& entry = archive.FindOrFail("big");
    // The buffer matches the size written to the directory, so the buffer check passes and only
    // the stream's disagreement can fail.
    Bytes out(size);
    auto fatal = brktest::CatchFatal([&] { archive.ReadEntry(&entry, out.data(), size); });
    ASSERT_TRUE(fatal) << GetParam().what;
    EXPECT_STREQ(fatal->module(), "ZRK");
    EXPECT_STREQ(fatal->message(), "Damaged archive!") << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ArchiveDamagedStream,
    testing::Values(DamageCase{"stream cut short", [](Bytes& s, std::uint32_t&) { s.resize(s.size() / 2); }},
                    DamageCase{"unpacks to fewer bytes than its size", [](Bytes&, std::uint32_t& n) { n += 5; }},
                    DamageCase{"unpacks to more bytes than its size", [](Bytes&, std::uint32_t& n) { n -= 5; }},
                    DamageCase{"bytes after the stream", [](Bytes& s, std::uint32_t&) { s.push_back(0); }},
                    DamageCase{"corrupted in the middle",
                               [](Bytes& s, std::uint32_t&) {
                                   // This flips 64 bytes starting a third of the way in.
                                   for (std::size_t i = s.size() / 3; i < s.size() / 3 + 64; ++i)
                                       s[i] ^= 0x5A;
                               }},
                    DamageCase{"bad checksum", [](Bytes& s, std::uint32_t&) { s.back() ^= 1; }}));

// ---- The pair as the reading provider ------------------------------------------------------------------

TEST_F(ArchiveTest, PairSearchesThePatchFirstAndReadsFromTheRoot)
{
    std::string mainPath = Archive({{"data\\a.txt", ToBytes("main a")}, {"data\\b.txt", ToBytes("main b")}});
    std::string patchPath = Archive({{"DATA\\A.TXT", ToBytes("patched a")}});
    // A non-root directory shows that the pair switches to the root while it lives and restores
    // this directory afterwards.
    FileShell::SetCurrentDirectory("\\somewhere\\");
    {
        CArchivePair pair(mainPath.c_str(), patchPath.c_str());
        // While the pair exists it is the top provider, and CMemoryFile reads through it. Once it
        // is destroyed, the disk provider is top again.
        EXPECT_EQ(CFileProvider::Top(), &pair);
        EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\");
        CMemoryFile a("data\\a.txt");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.GetData()), a.GetSize()), "patched a");
        CMemoryFile b("Data\\B.txt");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), b.GetSize()), "main b");
        // The 9 bytes of "patched a" come from the patch, not from the 6-byte main entry.
        EXPECT_EQ(pair.GetSize("data\\a.txt"), 9u);
        EXPECT_FATAL(CMemoryFile("data\\c.txt"), "ZRK", "File does not exist!");
    }
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\somewhere\\");
    EXPECT_EQ(CFileProvider::Top(), &CDiskFileProvider::Instance());
}

TEST_F(ArchiveTest, ExistenceAsksBothArchivesAndNeverReports)
{
    std::string mainPath = Archive({{"data\\a.txt", ToBytes("main a")}});
    std::string patchPath = Archive({{"data\\p.txt", ToBytes("patch only")}});
    CArchivePair pair(mainPath.c_str(), patchPath.c_str());
    struct Case {
        const char* name;
        bool exists;
    } cases[] = {
        {"data\\a.txt", true}, {"DATA\\P.TXT", true}, {"\\data\\a.txt", true}, {"data\\c.txt", false}, {"data", false},
        {"data\\", false},     {"", false},           {"..\\a.txt", false},    {".x", false},          {".", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileShell::FileExists(c.name), c.exists) << (c.name ? c.name : "(null)");
    // The query counts no hit on the entry it finds.
    const std::uint32_t before = pair.GetMain().GetHitCount(0);
    EXPECT_TRUE(FileShell::FileExists("data\\a.txt"));
    EXPECT_EQ(pair.GetMain().GetHitCount(0), before);
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\");
}

TEST_F(ArchiveTest, ExistenceOnTheDiskAndThroughAnotherProvider)
{
    const std::string folder = brktest::MakeTempDir("exists");
    std::ofstream(folder + "/Here.txt") << "x";
    FileShell::SetCurrentDirectory("\\");
    EXPECT_TRUE(FileShell::FileExists((folder + "/here.TXT").c_str())); // case-blind like reading
    EXPECT_FALSE(FileShell::FileExists((folder + "/gone.txt").c_str()));
    EXPECT_FALSE(FileShell::FileExists(folder.c_str())); // a folder is no file

    // A file of the disk read past the archives' provider.
    std::string mainPath = Archive({{"inside.txt", ToBytes("in")}});
    CArchivePair pair(mainPath.c_str(), nullptr);
    // With the pair on top, existence asks only the archives, so a real disk file is not found.
    EXPECT_FALSE(FileShell::FileExists((folder + "/Here.txt").c_str()));
    // Naming the disk provider reads past the archives.
    CMemoryFile file((folder + "/Here.txt").c_str(), CDiskFileProvider::Instance());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize()), "x");
}

// ---- The one-entry writer ------------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    std::uint32_t entryLength;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class ArchiveWriterLayout : public ArchiveTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(ArchiveWriterLayout, WritesTheExactBytes)
{
    const LayoutCase& c = GetParam();
    std::string path = brktest::MakeTempDir("writer") + "/one.zrk";
    Bytes data = Random(10);
    {
        CZrkArchiveWriter writer(path.c_str());
        EXPECT_EQ(writer.Write(c.name, data.data(), 10), 10u);
    }
    Bytes file = ToBytes(brktest::ReadWholeFile(path).value_or(""));
    // The data follows the 16-byte header and the single entry.
    std::uint32_t dataOffset = 16 + c.entryLength;
    ASSERT_EQ(file.size(), dataOffset + 10);
    EXPECT_EQ(std::memcmp(file.data(), "ZRK4", 4), 0);
    EXPECT_EQ(zrk::GetU32(&file[4]), dataOffset + 10);
    EXPECT_EQ(zrk::GetU32(&file[8]), c.entryLength);
    EXPECT_EQ(zrk::GetU32(&file[12]), 1u);
    EXPECT_EQ(zrk::GetU32(&file[16]), c.entryLength);
    EXPECT_EQ(zrk::GetU32(&file[20]), 10u);
    EXPECT_EQ(zrk::GetU32(&file[24]), 10u); // random bytes are stored as they are
    EXPECT_EQ(zrk::GetU32(&file[28]), dataOffset);
    std::size_t nameLength = std::strlen(c.name);
    EXPECT_EQ(std::memcmp(&file[32], c.name, nameLength), 0);
    // The NUL and any rounding bytes up to the data must all be zero.
    for (std::size_t i = 32 + nameLength; i < dataOffset; ++i)
        EXPECT_EQ(file[i], 0) << "padding at " << i;
    EXPECT_EQ(Bytes(file.begin() + dataOffset, file.end()), data);
}

// Each entry length is 16 fixed bytes plus the name and a NUL, rounded up to a multiple of 4. For
// example, "abc" gives 16 + 4 = 20, "abcd" gives 21 → 24, "abcdefg" gives exactly 24 and
// "abcdefgh" gives 25 → 28.
INSTANTIATE_TEST_SUITE_P(Names, ArchiveWriterLayout,
                         testing::Values(LayoutCase{"abcde", 24}, LayoutCase{"abcd", 24}, LayoutCase{"abc", 20},
                                         LayoutCase{"abcdefg", 24}, LayoutCase{"abcdefgh", 28}));

TEST_F(ArchiveTest, SavegameRoundTripThroughOutputFileAndPair)
{
    std::string path = brktest::MakeTempDir("save") + "/slot_01.sav";
    std::string text = "SAVEGAME\n";
    // The ten repeating lines make the text compress well.
    for (int i = 0; i < 2000; ++i)
        text += "Object " + std::to_string(i % 10) + "\n";
    FileShell::SetCurrentDirectory("\\levels\\");
    {
        CZrkArchiveWriter writer(path.c_str());
        // The writer switches the current directory to the root while it is alive.
        EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\");
        // Locals are destroyed in reverse order, so `out` is finished before `writer`. The archive
        // read back below holds the text as savegame.txt.
        COutputFile out("savegame.txt", static_cast<std::uint32_t>(text.size()));
        std::memcpy(out.GetData(), text.data(), text.size());
    }
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\levels\\");
    CArchivePair pair(path.c_str(), nullptr);
    const ZrkEntry* entry = pair.GetMain().Find("savegame.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_LT(entry->packedSize, entry->size); // compressed, since that is smaller
    // A differently cased name still finds the entry through the pair, now the top provider.
    CMemoryFile file("SAVEGAME.TXT");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize()), text);
}

TEST_F(ArchiveTest, ASecondWriteReplacesTheEntry)
{
    std::string path = brktest::MakeTempDir("writer") + "/two.zrk";
    {
        CZrkArchiveWriter writer(path.c_str());
        writer.Write("first.txt", "aaaaaaaaaaaa", 12);
        writer.Write("second", "bb", 2);
    }
    CPackedArchive archive(path.c_str());
    // Only the later entry is kept: the earlier name no longer exists.
    EXPECT_EQ(archive.GetEntryCount(), 1u);
    EXPECT_EQ(archive.Find("first.txt"), nullptr);
    EXPECT_EQ(ToString(ReadAll(archive, "second")), "bb");
}

TEST_F(ArchiveTest, AFailedSaveLeavesThePreviousFileIntact)
{
    std::string path = brktest::MakeTempDir("writer") + "/keep.sav";
    {
        CZrkArchiveWriter writer(path.c_str());
        writer.Write("savegame.txt", "old game", 8);
    }
    std::string before = brktest::ReadWholeFile(path).value_or("");
    try {
        // The throw destroys `out` and `writer` during unwinding. The file on disk must still be
        // the one saved before.
        CZrkArchiveWriter writer(path.c_str());
        COutputFile out("savegame.txt", 8);
        throw std::runtime_error("failure while saving");
    } catch (const std::runtime_error&) {
    }
    {
        CZrkArchiveWriter unused(path.c_str());
    } // a writer given no entry changes nothing either
    EXPECT_EQ(brktest::ReadWholeFile(path).value_or(""), before);
    CPackedArchive archive(path.c_str());
    EXPECT_EQ(ToString(ReadAll(archive, "savegame.txt")), "old game");
}

TEST_F(ArchiveTest, BuilderLaysOutDirectoryThenDataInEntryOrder)
{
    CZrkArchiveBuilder builder;
    builder.Add("a", ToBytes("1111"));
    builder.Add("bbbbb", Bytes(1000, 'z'));
    Bytes out = builder.Build();
    // "a" needs 16 + 2 = 18 → 20 bytes and "bbbbb" needs 16 + 6 = 22 → 24, so the directory takes
    // 44.
    EXPECT_EQ(zrk::GetU32(&out[8]), 20u + 24u);
    EXPECT_EQ(zrk::GetU32(&out[12]), 2u);
    EXPECT_EQ(zrk::GetU32(&out[16 + 12]), 16u + 44u);           // first data right after
    // "1111" is stored in 4 bytes, so the second entry's data starts 4 bytes after the first's.
    // Its offset field is at 16 + 20 + 12.
    EXPECT_EQ(zrk::GetU32(&out[16 + 20 + 12]), 16u + 44u + 4u); // second after the first
    EXPECT_EQ(zrk::GetU32(&out[4]), out.size());
    // The packed-size field of the second entry shows its 1000 repeated bytes were deflated.
    EXPECT_LT(zrk::GetU32(&out[16 + 20 + 8]), 1000u);
}

} // namespace
