// The keyword data-file reader: logical lines, includes, the current directory and progress.

#include <string>
#include <vector>

#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "script/loader/ScriptLoader.h"
#include "tests/script/LoaderTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using brktest::DescribeParameters;

// Copies the shell's current directory into a std::string so EXPECT_EQ compares text, not
// pointers; the tests expect it rooted and ending in a backslash, as in "\\maps\\sub\\".
std::string CurrentDirectory() { return FileShell::GetCurrentDirectory().c_str(); }

// Reads every command, describing each (DescribeParameters) on a line of its own.
std::string ReadAll(CScriptLoader& loader)
{
    std::string text;
    // NextCommand returns null at the end of the data, so an empty file gives "" and a single
    // command gives one line with no trailing newline.
    while (loader.NextCommand() != nullptr) {
        if (!text.empty())
            text += '\n';
        // The loader is passed as the parameter set, so this describes the line NextCommand just
        // parsed.
        text += DescribeParameters(loader);
    }
    return text;
}

// Every test starts and must end at the root directory, with files served from memory.
class Loader : public ::testing::Test {
protected:
    void SetUp() override { FileShell::SetCurrentDirectory("\\"); }
    // Any loader that leaves the directory elsewhere fails the test that made it, whether it
    // stopped by reading to the end, rewinding, being destroyed or raising a fatal report.
    void TearDown() override { EXPECT_EQ(CurrentDirectory(), "\\"); }

    // Each fixture gets its own provider, so the names added in one test are not seen by another.
    CMemoryFileProvider files_;
};

struct FileCase {
    // Also used as the gtest parameter name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string text;     // the file's bytes
    const char* commands; // the commands read, one DescribeParameters line each
};

// The case's name alone, so test listings stay readable.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

// Each case gets a fresh fixture: an empty memory provider and the root directory.
class LoaderLines : public Loader, public ::testing::WithParamInterface<FileCase> {};

TEST_P(LoaderLines, AssemblesLogicalLines)
{
    const FileCase& c = GetParam();
    // Every case uses the same name, which is safe because each case has its own provider.
    files_.Add("case.txt", c.text);
    CScriptLoader loader("case.txt");
    // In "NamedOnlyLinesAreSkipped" the line "A=1 B=2" has no command name, so only "AddLight" and
    // "Next" come back.
    EXPECT_EQ(ReadAll(loader), c.commands);
    // After the end, a file with any bytes, even blanks only, reports 1.0; the empty file reports
    // 0.0.
    EXPECT_EQ(loader.GetProgress(), c.text.empty() ? 0.0 : 1.0);
}

// DescribeParameters: positional tokens joined by "|", then "|KEY=value" per named entry.
INSTANTIATE_TEST_SUITE_P(
    Files, LoaderLines,
    ::testing::Values(
        FileCase{"CommandAfterNamedParameters", "LoadObject Name=Tank {1 2 3} ; a tank\r\n",
                 "LoadObject|1 2 3|Name=Tank"},
        FileCase{"NamedOnlyLinesAreSkipped", "Pos={0 0 0} AddLight\r\nA=1 B=2\r\nNext\r\n", "AddLight|Pos=0 0 0\nNext"},
        FileCase{"BlankAndCommentLinesAreSkipped", "\r\n\r\n// only a comment\r\n; another\r\n \t \r\n\tCmd\r\n\r\n",
                 "Cmd"},
        FileCase{"EmptyFile", "", ""}, FileCase{"OnlyBlanks", " \r\n\t\n", ""},
        FileCase{"CarriageReturnsAlone", "A 1\rB 2\rC", "A|1\nB|2\nC"},
        FileCase{"LineFeedsAlone", "A 1\nB 2\n", "A|1\nB|2"}, FileCase{"LineFeedThenCarriageReturn", "A\n\rB", "A\nB"},
        FileCase{"SlashesAreDropped", "X a/b\r\nY a//b c\r\nZ /", "X|ab\nY|a\nZ"},
        FileCase{"CommentsIgnoreQuotes", "Say \"a;b\"\r\nSay <x//y>", "Say|a\nSay|x"},
        FileCase{"TrailingBlanksAreRemoved", "Say \"a  \t \r\n", "Say|a"},
        FileCase{"QuotedAngleAndBraceTokens",
                 "Window Caption=\"Start game\" Image=<menu\\bg 1.png> Pos={ 1   2 3 }\r\n",
                 "Window|Caption=Start game|Image=menu\\bg 1.png|Pos=1 2 3 "},
        // A backslash before a line end joins the next line with exactly one blank.
        FileCase{"ContinuationJoinsWithOneBlank", "Say \"a\\\r\n     b\"\r\nNext", "Say|a b\nNext"},
        FileCase{"ContinuationAfterBlanksAndComment", "Say \"a \\   // note\r\n\t\tb\"", "Say|a  b"},
        FileCase{"ContinuationAfterSemicolonComment", "Say \"a\\ ; note\nb\"", "Say|a b"},
        FileCase{"ContinuationAfterSingleSlash", "Say \"a\\ / \rb\"", "Say|a b"},
        FileCase{"ContinuationConsumesOneLineEnd", "Cmd a\\\r\n\r\nNext", "Cmd|a\nNext"},
        FileCase{"ContinuationSplitsAVector", "Pos={1 \\\r\n  2 3} Obj", "Obj|Pos=1 2 3"},
        FileCase{"SeveralContinuations", "Cmd a \\\n b \\\n c", "Cmd|a|b|c"},
        // Otherwise a backslash is an ordinary character: path names keep theirs.
        FileCase{"BackslashBeforeALetterIsKept", "Script menu\\script_menu.sss\r\n", "Script|menu\\script_menu.sss"},
        FileCase{"BackslashBeforeBlanksAndALetterIsKept", "P a\\  b", "P|a\\|b"},
        FileCase{"BackslashAtTheEndOfTheDataIsDropped", "Cmd x\\", "Cmd|x"},
        FileCase{"BackslashBeforeACommentAtTheEnd", "Cmd x\\  // note", "Cmd|x"},
        // Bytes are taken as they are; a NUL ends what the line parser sees of its line.
        FileCase{"HighBytesAreCopied", "Napis \xb9\xea\xb3\r\n", "Napis|\xb9\xea\xb3"},
        FileCase{"NulCutsTheLine", std::string("A b\0c d\r\nB", 10), "A|b\nB"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(Loader, ReadsTheFixtureLayoutWithIncludesAndDirectories)
{
    // Fixture paths are relative to this directory of the test data.
    const std::string root = "script/loader/";
    // Each pair maps a fixture file on disk to the path the loader opens in memory.
    const char* fixtures[][2] = {{"layout.txt", "levels\\fixture\\layout.txt"},
                                 {"env/desert.env", "levels\\fixture\\env\\desert.env"},
                                 {"common.inc", "levels\\fixture\\common.inc"}};
    for (const auto& f : fixtures) {
        auto bytes = brktest::ReadWholeFile(brktest::FixturePath(root + f[0]));
        // ASSERT stops the test here, so a missing fixture is not reported as a parsing failure.
        ASSERT_TRUE(bytes) << "fixture missing: " << f[0];
        files_.Add(f[1], *bytes);
    }
    // The fixtures must keep their CR LF line ends byte for byte.
    ASSERT_NE(brktest::ReadWholeFile(brktest::FixturePath(root + "layout.txt"))->find("\r\n"), std::string::npos)
        << "the fixture lost its CR LF line ends";

    // A command's description and the directory current while that command is delivered.
    struct Expected {
        const char* command;
        const char* directory;
    };
    // The directory follows the file each command came from: "\\levels\\fixture\\env\\" for lines
    // of desert.env and "\\levels\\fixture\\" for lines of layout.txt and common.inc.
    const std::vector<Expected> expected = {
        {"LAYOUT|Fixture Level", "\\levels\\fixture\\"},
        {"ENVIRONMENT|desert", "\\levels\\fixture\\env\\"},
        {"Scene|scene\\desert.scn", "\\levels\\fixture\\env\\"},
        {"Fog|Color=128 128 140|Start=10|End=200", "\\levels\\fixture\\"},
        {"Ambient|Color=0.5 1 0.25", "\\levels\\fixture\\env\\"},
        {"Camera|Pos=0 10 -20|Rot=0 30 0|FOV=60", "\\levels\\fixture\\"},
        {"AddLight|Color=255 128 0|Pos=1 2 3 |Radius=50.5", "\\levels\\fixture\\"},
        {"Window|Caption=Start game|Background=menu\\bg.png|Script=menu\\script_menu.sss", "\\levels\\fixture\\"},
        {"Object|tank_01|Hidden|1|Class=Tank|Position=-12.5 0 40", "\\levels\\fixture\\"},
        {"End", "\\levels\\fixture\\"},
    };

    CScriptLoader loader("levels\\fixture\\layout.txt");
    // The name given is relative, and the loader reports it rooted at the current directory.
    EXPECT_STREQ(loader.GetFileName(), "\\levels\\fixture\\layout.txt");
    // A Rewind before the first read must leave the loader exactly as it was when constructed.
    loader.Rewind();
    // The second pass checks that Rewind restarts at the first byte with the same commands,
    // directories and progress.
    for (int pass = 0; pass < 2; ++pass) {
        double progress = 0.0;
        for (const Expected& e : expected) {
            ASSERT_NE(loader.NextCommand(), nullptr) << "pass " << pass << ", expected " << e.command;
            EXPECT_EQ(DescribeParameters(loader), e.command);
            EXPECT_EQ(CurrentDirectory(), e.directory) << e.command;
            // Progress may stay the same across commands from an include, but it never goes back
            // within a pass.
            EXPECT_GE(loader.GetProgress(), progress);
            progress = loader.GetProgress();
        }
        // Getters on commands that came from an include, read through the including reader.
        EXPECT_EQ(loader.NextCommand(), nullptr);
        // When the end is reached, every include has closed and the directory is back at the root.
        EXPECT_EQ(CurrentDirectory(), "\\");
        EXPECT_EQ(loader.GetProgress(), 1.0);
        loader.Rewind();
    }
}

TEST_F(Loader, IncludedCommandsArriveInTheIncludingReadersParameters)
{
    files_.Add("a.txt", "#include b.txt\r\n");
    files_.Add("b.txt", "AddLight Color={255 255 255} Pos={1 2 3}\r\n");
    CScriptLoader loader("a.txt");
    // This first command comes from b.txt; a.txt's cursor then stops at the end of its 14-byte
    // include line, in a 16-byte file, which gives the 14/16 checked below.
    ASSERT_STREQ(loader.NextCommand(), "AddLight");
    // Keys match in any case ("Color" is written, "COLOR" is asked for), and each colour byte is
    // scaled by 255, so 255 becomes 1.0.
    EXPECT_EQ(loader.GetNamedParameterColor("COLOR"), CVector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(loader.GetNamedParameterVector("pos"), CVector3(1.0f, 2.0f, 3.0f));
    // Progress is this file's own: the include line has been consumed.
    EXPECT_EQ(loader.GetProgress(), 14.0 / 16.0);
}

TEST_F(Loader, IncludeOfACommentOnlyFileDeliversNothing)
{
    // The same file is included twice, which is allowed; each time it adds no commands and reading
    // resumes on the next line.
    files_.Add("a.txt", "First\r\n#include empty.txt\r\n#include empty.txt\r\nLast");
    files_.Add("empty.txt", "// nothing here\r\n; nor here\r\n");
    CScriptLoader loader("a.txt");
    EXPECT_EQ(ReadAll(loader), "First\nLast");
}

TEST_F(Loader, RelativeNamesResolveAgainstTheIncludedFilesDirectory)
{
    files_.Add("maps\\main.txt", "#include sub\\one.txt\r\nMain\r\n");
    // The names in one.txt resolve from "\\maps\\sub\\", so "..\\..\\top.txt" reaches the root.
    files_.Add("maps\\sub\\one.txt", "#include two.txt\r\n#include ..\\..\\top.txt\r\nOne\r\n");
    files_.Add("maps\\sub\\two.txt", "Two");
    files_.Add("top.txt", "Top");
    CScriptLoader loader("maps\\main.txt");
    std::vector<std::string> seen;
    // Each command name is paired with the directory current when it was delivered.
    while (const char* name = loader.NextCommand())
        seen.push_back(std::string(name) + "@" + CurrentDirectory());
    // An include's commands arrive in place of its line, depth first, each with its own file's
    // directory current.
    EXPECT_EQ(seen, (std::vector<std::string>{"Two@\\maps\\sub\\", "Top@\\", "One@\\maps\\sub\\", "Main@\\maps\\"}));
}

TEST_F(Loader, DirectoryComesBackOnRewindAndDestruction)
{
    files_.Add("dir\\a.txt", "#include inner\\b.txt\r\nAfter\r\n");
    files_.Add("dir\\inner\\b.txt", "B1\r\nB2\r\n");
    // The directory set here is relative to the root, which makes it "\\caller\\", and the loader
    // must restore it.
    FileShell::SetCurrentDirectory("caller");
    {
        // The name resolves from "\\caller\\" to "\\dir\\a.txt".
        CScriptLoader loader("..\\dir\\a.txt");
        EXPECT_EQ(CurrentDirectory(), "\\caller\\"); // idle until the first command
        ASSERT_STREQ(loader.NextCommand(), "B1");
        EXPECT_EQ(CurrentDirectory(), "\\dir\\inner\\");
        // Rewind closes the open include, puts back the caller's directory, clears the command
        // name and resets progress.
        loader.Rewind();
        EXPECT_EQ(CurrentDirectory(), "\\caller\\");
        EXPECT_EQ(loader.GetCommandName(), nullptr);
        EXPECT_EQ(loader.GetProgress(), 0.0);
        // After Rewind, the whole file reads again from the start, include included.
        EXPECT_EQ(ReadAll(loader), "B1\nB2\nAfter");
        EXPECT_EQ(CurrentDirectory(), "\\caller\\");
        loader.Rewind();
        // The loader goes out of scope while b.txt is still open, so its destructor must restore
        // the directory.
        ASSERT_STREQ(loader.NextCommand(), "B1");
    } // destroyed in the middle of the include
    EXPECT_EQ(CurrentDirectory(), "\\caller\\");
    // Returned to the root so that TearDown passes.
    FileShell::SetCurrentDirectory("\\");
}

TEST_F(Loader, IncludeIsRecognisedInAnyCaseAndWhereverItsNamedParametersStand)
{
    // "#Include" follows a named parameter on its line and is still taken as the include keyword;
    // "#INCLUDE" shows that case does not matter.
    files_.Add("a.txt", "Tag=x #Include b.txt\r\n#INCLUDE c.txt\r\n");
    files_.Add("b.txt", "B");
    files_.Add("c.txt", "C");
    CScriptLoader loader("a.txt");
    EXPECT_EQ(ReadAll(loader), "B\nC");
}

TEST_F(Loader, IncludeWithoutANameIsFatal)
{
    // The include line has only a named parameter and no positional file name.
    files_.Add("a.txt", "First\r\n#include Name=x\r\n");
    CScriptLoader loader("a.txt");
    ASSERT_STREQ(loader.NextCommand(), "First");
    // The second call reaches the include line, and CatchFatal yields the report whose module,
    // location and message are checked.
    auto fatal = brktest::CatchFatal([&] { loader.NextCommand(); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->module(), "SCRIPT");
    EXPECT_STREQ(fatal->location(), "#include");
    EXPECT_STREQ(fatal->message(), "Invalid number of parameters!");
}

TEST_F(Loader, IncludeOfAMissingFileIsTheFileSystemsFatalReport)
{
    files_.Add("a.txt", "#include missing.txt\r\n");
    CScriptLoader loader("a.txt");
    // A missing include is reported by the file system module ("FSHELL") and not by the script
    // module.
    EXPECT_FATAL(loader.NextCommand(), "FSHELL", "File does not exist!");
}

TEST_F(Loader, IncludesNest128Deep)
{
    // n0 includes n1 ... includes n128, which holds the command.
    for (int i = 0; i < CScriptLoader::kMaxIncludeDepth; ++i)
        files_.Add("n" + std::to_string(i) + ".txt",
                   "#include n" + std::to_string(i + 1) + ".txt\r\nBack" + std::to_string(i));
    // The last file's name is fixed at 128, so this test assumes kMaxIncludeDepth is 128: files n0
    // to n127 each include the next one.
    files_.Add("n128.txt", "Bottom");
    CScriptLoader loader("n0.txt");
    ASSERT_STREQ(loader.NextCommand(), "Bottom");
    // Once the innermost file ends, reading returns to n127's own next line.
    EXPECT_STREQ(loader.NextCommand(), "Back127");
}

TEST_F(Loader, IncludeNestedDeeperThan128IsFatal)
{
    // The file includes itself, so every level delivers "Before" and then opens one more level,
    // until the limit is passed.
    files_.Add("self.txt", "Before\r\n#include self.txt\r\n");
    auto fatal = brktest::CatchFatal([&] {
        // The loader lives inside the lambda, so all of its open readers are gone before TearDown
        // checks the directory.
        CScriptLoader loader("self.txt");
        while (loader.NextCommand() != nullptr) {
        }
    });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->module(), "SCRIPT");
    // The location is the name of the file whose include went too deep.
    EXPECT_STREQ(fatal->location(), "self.txt");
    EXPECT_STREQ(fatal->message(), "Include nested too deep!");
    // TearDown checks that unwinding 128 readers restored the directory.
}

TEST_F(Loader, ParametersAfterTheEndHoldTheLastParsedLine)
{
    // a.txt has no final line end, so its last line is "K=2"; b.txt ends in a line end, so its
    // last line is empty.
    files_.Add("a.txt", "Cmd 1\r\nK=2");
    files_.Add("b.txt", "Cmd 1\r\nK=2\r\n");
    CScriptLoader a("a.txt");
    ASSERT_STREQ(a.NextCommand(), "Cmd");
    EXPECT_EQ(a.NextCommand(), nullptr);
    // "K=2" has no command name, so NextCommand returns null but the parameters still hold that
    // line: no positional tokens, one named entry.
    EXPECT_EQ(DescribeParameters(a), "|K=2");
    // Asked again, the end stays the end.
    EXPECT_EQ(a.NextCommand(), nullptr);
    // A final line end leaves an empty line to parse last.
    CScriptLoader b("b.txt");
    EXPECT_EQ(ReadAll(b), "Cmd|1");
    // The empty last line of b.txt leaves no parameters at all.
    EXPECT_EQ(b.GetPositionalCount() + b.GetNamedCount(), 0u);
}

TEST_F(Loader, ProgressCountsThisFilesBytes)
{
    // Seven bytes: "A" is byte 0, the first CR LF bytes 1 and 2, "BB" bytes 3 and 4, and the final
    // CR LF bytes 5 and 6.
    files_.Add("a.txt", "A\r\nBB\r\n");
    files_.Add("b.txt", "A\r\nBB");
    files_.Add("empty.txt", "");
    CScriptLoader a("a.txt");
    EXPECT_EQ(a.GetProgress(), 0.0);
    a.NextCommand();
    EXPECT_EQ(a.GetProgress(), 1.0 / 7.0); // the cursor stops at the line end
    a.NextCommand();
    // After "BB" the cursor stops at its line end, byte 5, which gives 5/7.
    EXPECT_EQ(a.GetProgress(), 5.0 / 7.0);
    CScriptLoader b("b.txt");
    b.NextCommand();
    b.NextCommand();
    // "A\r\nBB" is 5 bytes, and after "BB" the cursor stands at byte 5, which gives 5/5.
    EXPECT_EQ(b.GetProgress(), 1.0); // last command of a file without a final line end
    CScriptLoader empty("empty.txt");
    EXPECT_EQ(empty.NextCommand(), nullptr);
    // A file with no bytes reports 0.0 even after its end has been reached.
    EXPECT_EQ(empty.GetProgress(), 0.0);
}

TEST_F(Loader, ReadsAFileAlreadyInMemoryWithoutOwningIt)
{
    files_.Add("dir\\scene.txt", "SCENE \"x\"\r\n#include part.txt\r\n");
    files_.Add("dir\\part.txt", "Part");
    // The file is opened here, so the include in it resolves from "\\dir\\".
    CMemoryFile file("dir\\scene.txt");
    {
        CScriptLoader loader(file);
        EXPECT_STREQ(loader.GetFileName(), "\\dir\\scene.txt");
        EXPECT_EQ(ReadAll(loader), "SCENE|x\nPart");
    }
    // "SCENE \"x\"\r\n" is 11 bytes and "#include part.txt\r\n" is 19, so the file still holds all
    // 30 after the loader is gone.
    EXPECT_EQ(file.GetSize(), 30u); // still ours
}

TEST_F(Loader, MissingFileIsTheFileSystemsFatalReport)
{
    // The fatal report comes from the constructor, before any command is read.
    EXPECT_FATAL(CScriptLoader("nothing.txt"), "FSHELL", "File does not exist!");
}

} // namespace
