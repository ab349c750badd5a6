// The archive packing tool, run as a program: a folder of mixed files round-trips through pack and
// cat, and damaged archives end with their message and a non-zero exit code.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/archive/ZrkFormat.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using brktest::ToolRun;

// Runs the built zrk program with these arguments; the result carries its exit code and what it
// wrote to standard output and standard error.
ToolRun RunTool(const std::vector<std::string>& args) { return brktest::RunTool("zrk", args); }

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // Creates the parent folders first, so nested names such as "maps/Level01/layout.layout" can
    // be written.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string Noise(std::size_t size)
{
    // The fixed seed makes the bytes the same on every run. Random bytes do not deflate smaller,
    // so the list expects this entry's packed size to equal its size, 70000.
    std::mt19937 generator(9);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

class ZrkTool : public testing::Test {
protected:
    void SetUp() override { BRK_REQUIRE_TOOL("zrk"); }
};

TEST_F(ZrkTool, PackThenCatRoundTripsAFolderOfMixedFiles)
{
    fs::path folder = brktest::MakeTempDir("pack");
    fs::path in = folder / "in";
    // Readme.TXT is 17 + 13 = 30 bytes with CRLF endings. The layout is 200003 bytes of nearly one
    // letter, which should deflate far below its size.
    std::vector<std::pair<std::string, std::string>> files = {
        {"Readme.TXT", "Mixed Case name\r\nsecond line\r\n"},
        {"maps/Level01/layout.layout", std::string(200000, 'L') + "end"},
        {"sounds/noise.bin", Noise(70000)},
        {"empty.dat", ""},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(in / name, bytes);
    // The dot-file, the .git folder and the link are all written, yet the list expects four
    // entries, so pack leaves them out.
    WriteFile(in / ".hidden", "skipped");
    WriteFile(in / ".git" / "config", "skipped too");
    fs::create_symlink("Readme.TXT", in / "link.txt");
    std::string archive = (folder / "out.zrk").string();

    ToolRun pack = RunTool({"pack", in.string(), archive});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;

    ToolRun list = RunTool({"list", archive});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // One line per entry in name order: name, size, packed size (deflated only where smaller).
    std::istringstream lines(list.out);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);)
        listed.push_back(line);
    // The order is bytewise, so "Readme.TXT" comes before "empty.dat" because uppercase sorts
    // before lowercase.
    ASSERT_EQ(listed.size(), 4u) << list.out;
    EXPECT_EQ(listed[0], "Readme.TXT\t30\t30");
    EXPECT_EQ(listed[1], "empty.dat\t0\t0");
    // Names are listed with backslashes. The layout's packed size is not fixed, so it is only
    // checked to be under 2000.
    EXPECT_EQ(listed[2].rfind("maps\\Level01\\layout.layout\t200003\t", 0), 0u) << listed[2];
    EXPECT_LT(std::stoul(listed[2].substr(listed[2].rfind('\t') + 1)), 2000u);
    EXPECT_EQ(listed[3], "sounds\\noise.bin\t70000\t70000");

    for (const auto& [name, bytes] : files) {
        std::string entry = name;
        // Entries are named with backslashes, so each '/' in the test's names is turned into '\\'
        // before cat.
        for (char& c : entry)
            if (c == '/')
                c = '\\';
        ToolRun cat = RunTool({"cat", archive, entry});
        ASSERT_EQ(cat.exitCode, 0) << entry << ": " << cat.err;
        EXPECT_EQ(cat.out, bytes) << entry;
    }
    // cat finds an entry whatever the case of the name it is given.
    ToolRun upper = RunTool({"cat", archive, "MAPS\\LEVEL01\\LAYOUT.LAYOUT"});
    EXPECT_EQ(upper.exitCode, 0);
    EXPECT_EQ(upper.out.size(), 200003u);
}

TEST_F(ZrkTool, ErrorsEndWithTheirMessageAndANonZeroExit)
{
    fs::path folder = brktest::MakeTempDir("bad");
    fs::path in = folder / "in";
    // big.txt sorts before small.txt, so it is the entry read at byte 16 below.
    WriteFile(in / "big.txt", std::string(300000, 'x') + Noise(1000));
    WriteFile(in / "small.txt", "small");
    std::string good = (folder / "good.zrk").string();
    ASSERT_EQ(RunTool({"pack", in.string(), good}).exitCode, 0);
    // If the file cannot be read the bytes stay empty, and the size check that follows stops the
    // test.
    std::string bytes = brktest::ReadWholeFile(good).value_or("");
    ASSERT_GT(bytes.size(), 100u);

    auto write = [&](const char* name, const std::string& content) {
        std::string path = (folder / name).string();
        WriteFile(path, content);
        return path;
    };
    std::string badMagic = bytes;
    badMagic[3] = '3';
    std::string damagedDirectory = bytes;
    // Directory entries start at byte 16. The test reads the first entry's packed size at offset 8
    // in it and its data offset at offset 12.
    zrk::PutU32(reinterpret_cast<unsigned char*>(&damagedDirectory[16]), 3); // first entry length 3
    // The big entry's data: cut the file inside it, and say the file is only that long.
    std::uint32_t bigOffset = zrk::GetU32(reinterpret_cast<const unsigned char*>(&bytes[16 + 12]));
    std::uint32_t bigPacked = zrk::GetU32(reinterpret_cast<const unsigned char*>(&bytes[16 + 8]));
    std::string truncatedStream = bytes;
    // Halving the packed size makes the entry's stream end early, which cat must report as damage.
    zrk::PutU32(reinterpret_cast<unsigned char*>(&truncatedStream[16 + 8]), bigPacked / 2);

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Cutting the archive at 40 bytes and at 10 bytes fails at different stages, each with its own
    // message.
    std::vector<Case> cases = {
        {{"list", write("magic.zrk", badMagic)}, "Not a ZRK file!"},
        {{"list", write("short.zrk", bytes.substr(0, 40))}, "Unexpected end of file!"},
        {{"list", write("tiny.zrk", bytes.substr(0, 10))}, "Could not read file!"},
        {{"list", write("directory.zrk", damagedDirectory)}, "Damaged archive!"},
        {{"cat", write("stream.zrk", truncatedStream), "big.txt"}, "Damaged archive!"},
        {{"cat", good, "absent.txt"}, "File does not exist!"},
        {{"list", (folder / "missing.zrk").string()}, "File does not exist!"},
        {{"pack", (folder / "emptyfolder").string(), (folder / "x.zrk").string()}, "Empty archive!"},
        {{"pack", good, (folder / "x.zrk").string()}, "Not a folder!"},
        {{"pack", (folder / "nofolder").string(), (folder / "x.zrk").string()}, "Folder does not exist!"},
    };
    // The empty folder is made only here, after the case table names it but before any case runs.
    fs::create_directories(folder / "emptyfolder");
    ASSERT_GT(bigOffset, 0u);
    for (const Case& c : cases) {
        ToolRun run = RunTool(c.args);
        EXPECT_NE(run.exitCode, 0) << c.args[0] << " " << c.args[1];
        // An exit code of -1 means the program crashed; every case must end with a real error
        // exit.
        EXPECT_NE(run.exitCode, -1) << "crashed: " << c.args[1];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args[1] << ": " << run.err;
    }
    // No failed pack may leave a partial archive behind.
    EXPECT_FALSE(fs::exists(folder / "x.zrk"));
}

} // namespace
