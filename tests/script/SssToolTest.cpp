// The sss tool end to end: a procedure's result is printed, a procedure without result prints
// nothing, and a refused call says why. Skipped when the tool has not been built beside the tests.

#include <fstream>
#include <string>

#include "tests/script/ScriptTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Writes in binary mode so the "\r\n" endings from Crlf reach the file byte for byte; each call
// makes a fresh temp directory.
std::string WriteScript(const std::string& source)
{
    const std::string path = brktest::MakeTempDir("sss") + "/t.sss";
    std::ofstream(path, std::ios::binary) << scripttest::Crlf(source);
    return path;
}

TEST(SssTool, PrintsTheResultOfEachBasicType)
{
    BRK_REQUIRE_TOOL("sss");
    const std::string path = WriteScript("external void print(string s);\n"
                                         "long twice(long x){ return x * 2; }\n"
                                         "float half(float x){ return x / 2; }\n"
                                         "unsigned big(){ return 4294967295u; }\n"
                                         "char letter(){ return 'q'; }\n"
                                         "string greet(string who){ return \"hi \" + who; }\n"
                                         "void say(){ print(\"said\"); }\n");
    // Each argument list is script path, procedure name, then the call's arguments as text; out is
    // the expected stdout, one line ending in "\n".
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{path, "twice", "-21"}, "-42\n"}, {{path, "half", "0.3"}, "0.15\n"},        {{path, "big"}, "4294967295\n"},
        {{path, "letter"}, "q\n"},         {{path, "greet", "there"}, "hi there\n"}, {{path, "say"}, "said\n"},
    };
    // Each case starts the tool as a separate process, and failures are tagged with the procedure
    // name.
    for (const auto& c : cases) {
        const brktest::ToolRun run = brktest::RunTool("sss", c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args[1] << ": " << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1];
    }
}

TEST(SssTool, RefusedCallsAndScriptErrors)
{
    BRK_REQUIRE_TOOL("sss");
    const std::string path = WriteScript("long twice(long x){ return x / 0; }\n");
    // With no argument for x the call is refused before it runs, giving exit code 2 and the reason
    // on stderr.
    brktest::ToolRun run = brktest::RunTool("sss", {path, "twice"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "sss: cannot run twice: wrong number of arguments\n");
    // With its argument the procedure runs into the division: exit code 1, and the script error
    // goes to stdout with "\r\n" endings.
    run = brktest::RunTool("sss", {path, "twice", "3"});
    EXPECT_EQ(run.exitCode, 1);
    // Column 29 on row 0 is the '/' in the written line.
    EXPECT_EQ(run.out, "Dzielenie przez zero\r\n\r\ncol: 29, row: 0 \r\n");
}

} // namespace
