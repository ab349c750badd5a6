// The Vazu Dorer: name resolution, the current directory, the provider stacks, the whole-file objects
// and the disk file's error table.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/filesystem/DirectoryScope.h"
#include "base/filesystem/DiskFile.h"
#include "base/filesystem/DiskFileProvider.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/FileStream.h"
#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "base/filesystem/OutputFile.h"
#include "tests/support/TestSupport.h"

namespace {

// Every test starts from the root and leaves the current directory as it found it.
class FileSystemTest : public testing::Test {
protected:
    // Built before each test body and destroyed after it. With no argument it moves to the root,
    // as the nested scope in the DirectoryScope test shows.
    CDirectoryScope scope_;
};

// Opens in binary mode so the bytes are written with no line-ending translation.
void WriteDiskFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Runs the body with the working directory set to a fresh folder (the disk provider opens names
// relative to it).
class WorkingDirectory {
public:
    // getcwd with a null buffer allocates the path itself. It is copied into previous_ before
    // being freed, and a failed chdir is reported without stopping the test.
    WorkingDirectory() : folder_(brktest::MakeTempDir("fs"))
    {
        char* previous = ::getcwd(nullptr, 0);
        previous_ = previous;
        std::free(previous);
        EXPECT_EQ(::chdir(folder_.c_str()), 0);
    }
    // Returns to the saved directory. A failure here is ignored because a destructor cannot report
    // it.
    ~WorkingDirectory() { (void)::chdir(previous_.c_str()); }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::string previous_;
};

struct PathCase {
    const char* current;
    const char* name;
    const char* resolved; // null: fatal "Invalid path!"
};

// Lets gtest print a case as the current directory plus the name when a parameterised test fails.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.current << " + " << c.name; }

class ResolvePathTable : public FileSystemTest, public testing::WithParamInterface<PathCase> {};

TEST_P(ResolvePathTable, ResolvesOrRefuses)
{
    const PathCase& c = GetParam();
    // The current directory must read back exactly first, so a failure below is about the name and
    // not about the setup.
    FileShell::SetCurrentDirectory(c.current);
    ASSERT_STREQ(FileShell::GetCurrentDirectory().c_str(), c.current);
    if (c.resolved != nullptr) {
        EXPECT_STREQ(FileShell::ResolvePath(c.name).c_str(), c.resolved);
    } else {
        // A refused name raises a fatal FSHELL error that carries the name itself as its location.
        auto fatal = brktest::CatchFatal([&] { FileShell::ResolvePath(c.name); });
        ASSERT_TRUE(fatal.has_value()) << c.name;
        EXPECT_STREQ(fatal->module(), "FSHELL");
        EXPECT_STREQ(fatal->location(), c.name);
        EXPECT_STREQ(fatal->message(), "Invalid path!");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResolvePathTable,
    testing::Values(PathCase{"\\", "a.txt", "\\a.txt"}, PathCase{"\\data\\", "x.txt", "\\data\\x.txt"},
                    PathCase{"\\data\\", "..\\x.txt", "\\x.txt"}, PathCase{"\\a\\b\\", "...\\x.txt", "\\x.txt"},
                    PathCase{"\\a\\b\\c\\", "....\\x", "\\x"}, PathCase{"\\a\\b\\", ".\\x", "\\a\\b\\x"},
                    PathCase{"\\a\\b\\", ".\\..\\y", "\\a\\y"}, PathCase{"\\a\\b\\", "..", "\\a\\"},
                    PathCase{"\\a\\b\\", ".", "\\a\\b\\"}, PathCase{"\\a\\b\\", "", "\\a\\b\\"},
                    PathCase{"\\a\\b\\", "\\c\\d.txt", "\\c\\d.txt"},
                    PathCase{"\\a\\", "b/c.txt", "\\a\\b/c.txt"}, // a slash is an ordinary character
                    PathCase{"\\", "..\\x", nullptr}, PathCase{"\\a\\", "...\\x", nullptr},
                    PathCase{"\\", ".x", nullptr}, PathCase{"\\a\\", "../x", nullptr},
                    PathCase{"\\a\\", "..x", nullptr}));

TEST_F(FileSystemTest, NullNameResolvesToTheCurrentDirectory)
{
    FileShell::SetCurrentDirectory("\\maps\\");
    // A null name resolves to the current directory itself, trailing backslash included.
    EXPECT_STREQ(FileShell::ResolvePath(nullptr).c_str(), "\\maps\\");
}

TEST_F(FileSystemTest, SetCurrentDirectoryAppendsTheBackslashAndKeepsTheOldOneOnFailure)
{
    // A relative directory is resolved against the current one, and a trailing backslash is added
    // when it is missing.
    FileShell::SetCurrentDirectory("maps");
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\maps\\");
    FileShell::SetCurrentDirectory("level1\\");
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\maps\\level1\\");
    FileShell::SetCurrentDirectory("\\other");
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\other\\");
    // A refused directory raises the fatal error and leaves the previous current directory in
    // place.
    EXPECT_FATAL(FileShell::SetCurrentDirectory("..\\..\\x"), "FSHELL", "Invalid path!");
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\other\\");
}

TEST_F(FileSystemTest, DirectoryScopeSetsTheFilesDirectoryAndRestoresTheOld)
{
    FileShell::SetCurrentDirectory("\\old\\");
    {
        CCountedString path;
        path = "maps\\level1\\layout.txt";
        // A file path enters its directory part relative to the current one. A bare file name
        // stays where it is, and each scope restores its predecessor when destroyed.
        CDirectoryScope inner(path);
        EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\old\\maps\\level1\\");
        {
            CDirectoryScope root;
            EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\");
        }
        EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\old\\maps\\level1\\");
        CCountedString bare;
        bare = "layout.txt";
        CDirectoryScope unchanged(bare);
        EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\old\\maps\\level1\\");
    }
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\old\\");
}

TEST_F(FileSystemTest, ProvidersGetTheResolvedNameWithoutTheRootAndStackInOrder)
{
    CMemoryFileProvider lower;
    lower.Add("x.txt", "lower");
    lower.Add("data\\y.txt", "why");
    {
        CMemoryFileProvider upper;
        upper.Add("x.txt", "upper");
        EXPECT_EQ(CFileProvider::Top(), &upper);
        FileShell::SetCurrentDirectory("\\data\\");
        CMemoryFile x("..\\x.txt");
        EXPECT_STREQ(x.GetName().c_str(), "\\x.txt");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(x.GetData()), x.GetSize()), "upper");
        EXPECT_FATAL(CMemoryFile("y.txt"), "FSHELL", "File does not exist!"); // only the top answers
    }
    EXPECT_EQ(CFileProvider::Top(), &lower);
    // The current directory is still \data\, so Y.TXT resolves to data\Y.TXT and is found as
    // data\y.txt, which shows that lookup ignores case.
    CMemoryFile y("Y.TXT");
    EXPECT_EQ(FileShell::GetFileSize("y.txt"), 3u);
    // A copy owns its own bytes: its data pointer differs from the original's while the contents
    // match.
    CMemoryFile copy(y);
    EXPECT_NE(copy.GetData(), y.GetData());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetData()), copy.GetSize()), "why");
}

TEST_F(FileSystemTest, DiskProviderIsTheBottomOfBothStacks)
{
    EXPECT_EQ(CFileProvider::Top(), &CDiskFileProvider::Instance());
    EXPECT_EQ(CFileWriteProvider::Top(), &CDiskFileWriteProvider::Instance());
    {
        CMemoryFileWriteProvider writes;
        EXPECT_EQ(CFileWriteProvider::Top(), &writes);
    }
    EXPECT_EQ(CFileWriteProvider::Top(), &CDiskFileWriteProvider::Instance());
}

TEST_F(FileSystemTest, FileStreamDropsCarriageReturnsAndNuls)
{
    CMemoryFileProvider files;
    // The length 20 keeps the embedded NUL in the string. The stream drops it and both carriage
    // returns, which leaves the 17 characters checked below.
    files.Add("text.txt", std::string("first\r\nse\0cond\r\nlast", 20));
    CFileStream stream("text.txt");
    EXPECT_STREQ(stream.GetText(), "first\nsecond\nlast");
    EXPECT_EQ(stream.GetLength(), 17u);
    std::string line;
    ASSERT_TRUE(std::getline(stream, line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(std::getline(stream, line));
    EXPECT_EQ(line, "second");
    // The stream reads the cleaned text as an istream, so it can be rewound and read word by word.
    // After the word first, the position is 5.
    stream.seekg(0);
    std::string word;
    stream >> word;
    EXPECT_EQ(word, "first");
    EXPECT_EQ(stream.tellg(), 5);
}

TEST_F(FileSystemTest, OutputFileWritesItsZeroedBufferWhenDestroyed)
{
    CMemoryFileWriteProvider writes;
    FileShell::SetCurrentDirectory("\\save\\");
    {
        // Nothing reaches the write provider while the file is alive. The zeroed buffer is written
        // under save\blank.bin only when the destructor runs.
        COutputFile out("blank.bin", 10);
        EXPECT_STREQ(out.GetName().c_str(), "\\save\\blank.bin");
        EXPECT_EQ(writes.GetCount(), 0u);
    }
    const std::string* written = writes.Find("save\\blank.bin");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(*written, std::string(10, '\0'));
}

TEST_F(FileSystemTest, OutputFileUnwoundByAnErrorWritesNothing)
{
    CMemoryFileWriteProvider writes;
    // The exception unwinds the destructor, which must not write the half-filled buffer.
    try {
        COutputFile out("half.bin", 4);
        out.GetData()[0] = 'x';
        throw std::runtime_error("failure while filling");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(writes.GetCount(), 0u);
}

TEST_F(FileSystemTest, DiskReadsFindNamesWithoutRegardToCase)
{
    WorkingDirectory work;
    ASSERT_EQ(::mkdir("Data", 0700), 0);
    ASSERT_EQ(::mkdir("Data/Maps", 0700), 0);
    WriteDiskFile("Data/Maps/Level.TXT", "level text");
    // Lower-case names with backslashes find Data/Maps/Level.TXT on a disk whose names keep their
    // case.
    CMemoryFile file("data\\maps\\level.txt");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize()), "level text");
    CFileStream stream("DATA\\MAPS\\LEVEL.txt");
    EXPECT_STREQ(stream.GetText(), "level text");
}

TEST_F(FileSystemTest, DiskWriterReplacesTheFileAndKeepsItsCase)
{
    WorkingDirectory work;
    ASSERT_EQ(::mkdir("Saves", 0700), 0);
    WriteDiskFile("Saves/Slot.txt", "old contents that are longer");
    {
        // The existing Saves/Slot.txt is found through a lower-case name and overwritten. Its
        // longer old contents are cut to the 3 new bytes, and no lower-case twin file is created.
        COutputFile out("saves\\slot.txt", 3);
        std::memcpy(out.GetData(), "new", 3);
    }
    EXPECT_EQ(brktest::ReadWholeFile(work.Folder() + "/Saves/Slot.txt").value_or(""), "new");
    EXPECT_FALSE(brktest::ReadWholeFile(work.Folder() + "/saves/slot.txt").has_value());
    // A directory that does not exist is refused with Invalid path!.
    EXPECT_FATAL(COutputFile("nowhere\\x.txt", 1), "FSHELL", "Invalid path!");
}

TEST_F(FileSystemTest, DiskProviderRefusesASmallBuffer)
{
    WorkingDirectory work;
    WriteDiskFile("five.txt", "12345");
    char buffer[5];
    // The read succeeds when the buffer holds the whole file exactly (5 bytes into 5). It fails
    // when the file is one byte larger than the buffer.
    EXPECT_EQ(CDiskFileProvider::Instance().Read("five.txt", buffer, 5), 5u);
    auto fatal = brktest::CatchFatal([&] { CDiskFileProvider::Instance().Read("five.txt", buffer, 4); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Out of buffer!");
    EXPECT_STREQ(fatal->location(), "five.txt");
}

// The error table of the disk file: each failure, its message and its location.
TEST(DiskFileErrors, OpenAndCreate)
{
    std::string folder = brktest::MakeTempDir("errors");
    std::string missing = folder + "/missing.txt";
    CDiskFile file;
    // These tests bypass the providers and hand real paths to CDiskFile. Each failure names the
    // path it was given as its location.
    auto fatal = brktest::CatchFatal([&] { file.OpenRead(missing.c_str()); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->module(), "FSHELL");
    EXPECT_STREQ(fatal->location(), missing.c_str());
    EXPECT_STREQ(fatal->message(), "File does not exist!");

    // Opening a directory for reading is reported as Access denied!, and creating a file inside
    // missing directories as Invalid path!. After these failures no file is open.
    EXPECT_FATAL(file.OpenRead(folder.c_str()), "FSHELL", "Access denied!");
    EXPECT_FATAL(file.Create((folder + "/no/such/file").c_str()), "FSHELL", "Invalid path!");
    EXPECT_FALSE(file.IsOpen());

    if (::geteuid() != 0) { // the superuser reads everything
        std::string locked = folder + "/locked.txt";
        WriteDiskFile(locked, "x");
        ::chmod(locked.c_str(), 0);
        EXPECT_FATAL(file.OpenRead(locked.c_str()), "FSHELL", "Access denied!");
        EXPECT_FATAL(file.Create(locked.c_str()), "FSHELL", "Access denied!");
    }
}

TEST(DiskFileErrors, OperationsWithoutAFileHaveNoLocation)
{
    CDiskFile file;
    char byte = 0;
    // With no file open, each operation fails with its own message and an empty location.
    for (auto& [action, message] : std::vector<std::pair<std::function<void()>, const char*>>{
             {[&] { file.Read(&byte, 1); }, "Could not read file!"},
             {[&] { file.Write(&byte, 1); }, "Could not write file!"},
             {[&] { file.Seek(0, CDiskFile::kSeekSet); }, "Could not seek file!"}}) {
        auto fatal = brktest::CatchFatal(action);
        ASSERT_TRUE(fatal);
        EXPECT_STREQ(fatal->message(), message);
        EXPECT_STREQ(fatal->location(), "");
    }
    file.Close(); // nothing held: nothing happens
}

TEST(DiskFileErrors, ReadWriteSeekAndAttach)
{
    std::string folder = brktest::MakeTempDir("errors");
    std::string path = folder + "/three.txt";
    WriteDiskFile(path, "abc");
    CDiskFile file(path.c_str());
    char buffer[8];
    // Asking for 4 bytes of a 3-byte file fails, because a short read counts as a failure.
    EXPECT_FATAL(file.Read(buffer, 4), "FSHELL", "Could not read file!"); // fewer than asked
    EXPECT_FATAL(file.Write("x", 1), "FSHELL", "Invalid file handle!");   // opened for reading
    EXPECT_FATAL(file.Seek(-10, CDiskFile::kSeekSet), "FSHELL", "Invalid function arguments!");
    // A valid seek returns the new offset, and the 2 bytes read from offset 1 are bc.
    EXPECT_EQ(file.Seek(1, CDiskFile::kSeekSet), 1);
    file.Read(buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    // Attaching the handle -1 fails, and the location is the new name passed to Attach rather than
    // the open file's path.
    auto fatal = brktest::CatchFatal([&] { file.Attach("other", -1); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->message(), "Could not reassign file handle!");
    EXPECT_STREQ(fatal->location(), "other");
    file.Close();

    // Opened for writing only, so reading from it is refused while writing and closing succeed.
    CDiskWriteFile writer((folder + "/out.txt").c_str());
    EXPECT_FATAL(writer.Read(buffer, 1), "FSHELL", "Invalid file handle!"); // opened for writing
    writer.Write("data", 4);
    writer.Close();
    EXPECT_EQ(brktest::ReadWholeFile(folder + "/out.txt").value_or(""), "data");
}

TEST(DiskFileErrors, AFullDiskIsReported)
{
    struct stat info {};
    // /dev/full opens like a file but fails every write for lack of space, which is reported as
    // Disk full!.
    if (::stat("/dev/full", &info) != 0)
        GTEST_SKIP() << "/dev/full is not available";
    CDiskFile file;
    file.Create("/dev/full");
    auto fatal = brktest::CatchFatal([&] { file.Write("xyz", 3); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->message(), "Disk full!");
    EXPECT_STREQ(fatal->location(), "/dev/full");
}

TEST(DiskFileErrors, TheReplacingFileLeavesTheOldFileUntilCommitted)
{
    std::string folder = brktest::MakeTempDir("replace");
    std::string target = folder + "/keep.txt";
    WriteDiskFile(target, "old");
    {
        // While the file is uncommitted, the writes do not reach the target. Destroyed without
        // Commit, the new bytes are dropped and the old contents stay.
        CReplacingFile file(target.c_str());
        file.File().Write("new", 3);
        EXPECT_EQ(brktest::ReadWholeFile(target).value_or(""), "old");
    } // not committed: dropped
    EXPECT_EQ(brktest::ReadWholeFile(target).value_or(""), "old");
    {
        CReplacingFile file(target.c_str());
        file.File().Write("new", 3);
        file.Commit();
    }
    EXPECT_EQ(brktest::ReadWholeFile(target).value_or(""), "new");
    // No temporary file is left beside it.
    int entries = 0;
    // Counting every entry after both scopes checks that neither the dropped attempt nor the
    // committed one left an extra file beside keep.txt.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 1);
}

} // namespace
