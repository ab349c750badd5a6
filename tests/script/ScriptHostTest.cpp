// The embedding interface: calls by name, arguments through pointers, external callbacks, the math
// functions, error texts, includes and the limits that keep bad scripts from crashing the program.

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <string>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "platform/process/StopSignal.h"
#include "script/ScriptProgram.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using scripttest::Crlf;

// A host over a script held by a memory provider, compiled (not run).
class HostFixture : public ::testing::Test {
protected:
    void Compile(const std::string& source)
    {
        files.Add("t.sss", Crlf(source));
        host.Load("t.sss");
        host.Compile();
    }

    CMemoryFileProvider files;
    CScriptHost host;
};

TEST_F(HostFixture, CallProcedureRefusesWhatItCannotCall)
{
    Compile("long n;\n"
            "void plain(){ n += 1; }\n"
            "void withParam(long x){ n = 100; }\n"
            "long withResult(){ n = 200; return 1; }\n"
            "external void ext();\n"
            "void returns(){ n += 10; return; n = 300; }\n");
    const CScriptCompound* n = host.GetProgram()->FindGlobal("n");
    EXPECT_FALSE(host.CallProcedure(CStr("withParam")));
    EXPECT_FALSE(host.CallProcedure(CStr("withResult")));
    EXPECT_FALSE(host.CallProcedure(CStr("ext")));
    EXPECT_FALSE(host.CallProcedure(CStr("nothere")));
    EXPECT_EQ(n->L(), 0);
    EXPECT_TRUE(host.CallProcedure(CStr("plain")));
    EXPECT_EQ(n->L(), 1);
    EXPECT_FALSE(host.CallProcedure(CStr("returns"))); // a return statement ended the body
    EXPECT_EQ(n->L(), 11);
}

TEST_F(HostFixture, CallProcedureKeepsLocalsBetweenCalls)
{
    Compile("long seen;\nvoid count(){ long k; k += 1; seen = k; }\n");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(host.CallProcedure(CStr("count")));
    EXPECT_EQ(host.GetProgram()->FindGlobal("seen")->L(), 3);
}

TEST_F(HostFixture, RunProcedurePassesValuesAndReferences)
{
    Compile("void byRef(long& x){ x = x + 5; }\n"
            "void byValue(long x){ x = 99; }\n"
            "string greet(string who, float f){ return \"hi \" + who; }\n"
            "float mix(long a, unsigned b, char c){ return a + b + c; }\n"
            "void three(long a, long b, long c){ }\n");
    int32_t value = 10;
    EXPECT_TRUE(CScriptHost::RunProcedure(&host, CStr("byRef"), nullptr, &value, nullptr));
    EXPECT_EQ(value, 15);
    EXPECT_TRUE(host.RunProcedure(CStr("byValue"), nullptr, &value, nullptr));
    EXPECT_EQ(value, 15);

    CStr who("there");
    float f = 1.0f;
    CStr result;
    EXPECT_TRUE(CScriptHost::RunProcedure(&host, CStr("greet"), &result, &who, &f, nullptr));
    EXPECT_STREQ(result.c_str(), "hi there");

    int32_t a = -3;
    uint32_t b = 10;
    int8_t c = 2;
    float sum = 0;
    EXPECT_TRUE(CScriptHost::RunProcedure(&host, CStr("mix"), &sum, &a, &b, &c, nullptr));
    EXPECT_FLOAT_EQ(sum, 9.0f);

    EXPECT_FALSE(CScriptHost::RunProcedure(&host, CStr("three"), nullptr, &a, &a, nullptr));
    EXPECT_FALSE(CScriptHost::RunProcedure(&host, CStr("nothere"), nullptr, nullptr));
}

TEST_F(HostFixture, ErrorInsideCallRestoresTheProcedure)
{
    Compile("long calls;\nvoid p(long& x){ calls += 1; x = 1 / 0; }\n");
    int32_t value = 4;
    try {
        CScriptHost::RunProcedure(&host, CStr("p"), nullptr, &value, nullptr);
        FAIL() << "expected a script error";
    } catch (const CScriptException& e) {
        EXPECT_EQ(e.GetCode(), 46);
    }
    int32_t other = 7;
    EXPECT_THROW(CScriptHost::RunProcedure(&host, CStr("p"), nullptr, &other, nullptr), CScriptException);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(other, 7);
    EXPECT_EQ(host.GetProgram()->FindGlobal("calls")->L(), 2);
}

void AddAndDouble(CScriptArgumentList& args, void* result, uintptr_t user)
{
    auto* x = static_cast<int32_t*>(ScriptArgumentAt(args, 0));
    const auto* name = static_cast<const CStr*>(ScriptArgumentAt(args, 1));
    *x += static_cast<int32_t>(user);
    *static_cast<float*>(result) = static_cast<float>(name->GetLength());
}

TEST_F(HostFixture, ExternalCallbackReadsArgumentsAndWritesReferences)
{
    Compile(
        "long r; float len;\nexternal float ext(long& x, string s);\nvoid run(){ r = 1; len = ext(r, \"four\"); }\n");
    EXPECT_TRUE(host.BindExternal(AddAndDouble, CStr("ext"), 41));
    EXPECT_FALSE(host.BindExternal(AddAndDouble, CStr("run"), 0));
    EXPECT_FALSE(host.BindExternal(AddAndDouble, CStr("nothere"), 0));
    ASSERT_TRUE(host.CallProcedure(CStr("run")));
    EXPECT_EQ(host.GetProgram()->FindGlobal("r")->L(), 42);
    EXPECT_FLOAT_EQ(host.GetProgram()->FindGlobal("len")->F(), 4.0f);
}

// Calls the script's "inner" while its own external runs, once, from the outer call (argument 1).
CScriptHost* g_reentrantHost = nullptr;
void Reenter(CScriptArgumentList& args, void* result, uintptr_t)
{
    const int32_t depth = *static_cast<int32_t*>(ScriptArgumentAt(args, 0));
    const CStr text = *static_cast<const CStr*>(ScriptArgumentAt(args, 1));
    if (depth == 1)
        g_reentrantHost->CallProcedure(CStr("inner"));
    if (text == CStr("throw"))
        throw CScriptException(32);
    // Read after the inner call: the outer call's arguments are still its own.
    *static_cast<int32_t*>(result) = *static_cast<int32_t*>(ScriptArgumentAt(args, 0)) * 100 +
                                     static_cast<const CStr*>(ScriptArgumentAt(args, 1))->GetLength();
}

TEST_F(HostFixture, AnExternalCalledAgainFromItsOwnCallbackKeepsEachCallsArguments)
{
    Compile("external long ext(long depth, string text);\nlong outer; long inner1; long after;\n"
            "void inner(){ inner1 = ext(2, \"abc\"); }\n"
            "void run(){ outer = ext(1, \"abcdefg\"); }\n"
            "void fail(){ after = ext(3, \"throw\"); }\n"
            "void again(){ after = ext(4, \"ab\"); }\n");
    g_reentrantHost = &host;
    ASSERT_TRUE(host.BindExternal(Reenter, CStr("ext"), 0));
    ASSERT_TRUE(host.CallProcedure(CStr("run")));
    EXPECT_EQ(host.GetProgram()->FindGlobal("inner1")->L(), 203);
    EXPECT_EQ(host.GetProgram()->FindGlobal("outer")->L(), 107);
    // A callback that throws leaves the next call its arguments.
    EXPECT_THROW(host.CallProcedure(CStr("fail")), CScriptException);
    ASSERT_TRUE(host.CallProcedure(CStr("again")));
    EXPECT_EQ(host.GetProgram()->FindGlobal("after")->L(), 402);
    g_reentrantHost = nullptr;
}

// Ends the program with a fatal report naming its argument, as the program's lookup of a name a script
// gives does when nothing bears it.
void FindOrEnd(CScriptArgumentList& args, void*, uintptr_t)
{
    ErrorLog::Fatal("RTS", static_cast<const CStr*>(ScriptArgumentAt(args, 0))->c_str(), "Could not find object!");
}

// Calls the script's procedure its argument names, as a callback that asks the script does.
CScriptHost* g_askedHost = nullptr;
void AskScript(CScriptArgumentList& args, void*, uintptr_t)
{
    g_askedHost->CallProcedure(*static_cast<const CStr*>(ScriptArgumentAt(args, 0)));
}

// `text` as a regular expression that matches it alone.
std::string Literally(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// A fatal report raised inside a callback names the script's file and the call's line; a call made in
// a file the script includes (a helper shared by many scripts) is named after the outermost call of its
// chain made in the script itself, a call back into the script through a callback counted in the chain.
TEST(ScriptCallPlaceDeathTest, AReportInACallbackNamesTheScriptsOutermostCallBeforeTheCallsLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string helper = "external void Find(string name);\n"
                               "void Place(string name)\n"
                               "{\n"
                               "    Find(name);\n" // line 4
                               "}\n"
                               "void Ask(){ Find(\"Asked\"); }\n"; // line 6
    const std::string script = "#include \"lib.sss\"\n"
                               "external void Back(string procedure);\n"
                               "void PlaceHere(string name)\n"
                               "{\n"
                               "    Place(name);\n" // line 5
                               "}\n"
                               "void Direct(){ Find(\"Direct\"); }\n"      // line 7
                               "void Nested(){ PlaceHere(\"Nested\"); }\n" // line 8
                               "void Through(){ Back(\"Ask\"); }\n";       // line 9
    struct Case {
        const char* procedure;
        std::string location;
    };
    const Case cases[] = {
        {"Direct", "t.sss line 7: Direct"},
        {"Nested", "t.sss line 8 > lib.sss line 4: Nested"},
        {"Ask", "lib.sss line 6: Asked"},
        {"Through", "t.sss line 9 > lib.sss line 6: Asked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        EXPECT_EXIT(
            {
                ErrorLog::SetFatalThrows(false); // the report as the program makes it, then the end
                CMemoryFileProvider files;
                files.Add("t.sss", Crlf(script));
                files.Add("lib.sss", Crlf(helper));
                CScriptHost host;
                host.Load("t.sss");
                host.Compile();
                host.BindExternal(FindOrEnd, CStr("Find"), 0);
                host.BindExternal(AskScript, CStr("Back"), 0);
                g_askedHost = &host;
                host.CallProcedure(CStr(c.procedure));
            },
            testing::ExitedWithCode(1), Literally("RTS Error [" + c.location + "]: Could not find object!"));
    }
}

TEST_F(HostFixture, MathFunctions)
{
    Compile("external float cos(float x); external float sin(float x); external float tan(float x);\n"
            "external float ctan(float x); external float atan(float x); external float atan2(float x, float y);\n"
            "external float exp(float x); external float log(float x); external float power(float x, float y);\n"
            "external float sqrt(float x); external float sqr(float x);\n"
            "float c; float s; float q; float p; float n; float a; float e; float t;\n"
            "void run(){ c = cos(0.0); s = sin(0.0); q = sqr(-3.0); p = power(2.0, 10.0); n = power(-2.0, 3.0);\n"
            "a = atan2(1.0, 0.0); e = log(exp(1.0)); t = ctan(1.0) * tan(1.0) + sqrt(16.0) + atan(0.0); }\n");
    EXPECT_TRUE(RegisterMathFunctions(&host));
    ASSERT_TRUE(host.CallProcedure(CStr("run")));
    auto value = [&](const char* name) { return host.GetProgram()->FindGlobal(name)->F(); };
    EXPECT_FLOAT_EQ(value("c"), 0.0f); // "cos" answers the sine
    EXPECT_FLOAT_EQ(value("s"), 1.0f); // "sin" answers the cosine
    EXPECT_FLOAT_EQ(value("q"), 9.0f);
    EXPECT_FLOAT_EQ(value("p"), 1024.0f);
    EXPECT_FLOAT_EQ(value("n"), -8.0f);
    EXPECT_FLOAT_EQ(value("a"), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(value("e"), 1.0f);
    EXPECT_FLOAT_EQ(value("t"), 5.0f);
}

TEST_F(HostFixture, RegisterMathFunctionsReportsMissingDeclarations)
{
    Compile("external float sqrt(float x);\nfloat r;\nvoid run(){ r = sqrt(9.0); }\n");
    EXPECT_FALSE(host.RegisterMathFunctions());
    ASSERT_TRUE(host.CallProcedure(CStr("run")));
    EXPECT_FLOAT_EQ(host.GetProgram()->FindGlobal("r")->F(), 3.0f);
}

TEST(ScriptHost, CompileWithoutLoadIsCode60WithoutPosition)
{
    CScriptHost host;
    try {
        host.Compile();
        FAIL() << "expected code 60";
    } catch (const CScriptException& e) {
        EXPECT_EQ(e.GetCode(), 60);
        EXPECT_EQ(e.GetPosition(), nullptr);
        EXPECT_STREQ(e.GetText().c_str(), "Nie zaladowany skrypt\r\n\r\n");
    }
}

TEST(ScriptException, TextsOfMessageDetailAndPosition)
{
    const scripttest::SOutcome o = scripttest::RunScript(Crlf("long x;\n  long x;"));
    ASSERT_TRUE(o.failed);
    EXPECT_EQ(o.text, "Proba redefinicji zmiennej: x\r\nx\r\ncol: 7, row: 1 \r\n");

    CScriptException memory(3);
    EXPECT_STREQ(memory.GetMessage().c_str(), "");
    memory.SetDetail("Out of memory!");
    EXPECT_STREQ(memory.GetMessage().c_str(), "Out of memory!");
    EXPECT_STREQ(CScriptException(11).GetMessage().c_str(), " Nie znaleziono makra");
    EXPECT_STREQ(CScriptException(83).GetMessage().c_str(), "bledny obecny katalog");
    EXPECT_STREQ(CScriptException(1).GetMessage().c_str(), "Oczekiwano stalej typu string lecz nie napotkano znaku \"");

    // The column is a 16-bit number: beyond 32767 it prints negative.
    SScriptPosition far;
    far.row = 2;
    far.col = static_cast<int16_t>(40000);
    CScriptException e(24, far);
    const CScriptException copy(e);
    EXPECT_STREQ(copy.GetText().c_str(), "Blad skladni\r\n\r\ncol: -25536, row: 2 \r\n");
}

TEST(ScriptSource, PreprocessedTextFoldsBlanksAndComments)
{
    CMemoryFileProvider files;
    files.Add("t.sss", Crlf("a/*x*/b  c /* y */ d\t\te \"s  /*t*/\""));
    CScriptProgram program;
    program.Load("t.sss");
    EXPECT_THROW(program.Compile(), CScriptException); // not a valid script, but preprocessed
    EXPECT_EQ(program.GetPreprocessedText(), "a b c d e \"s /*t*/\"");
}

TEST(ScriptSource, IncludesResolveAgainstTheirOwnDirectory)
{
    CMemoryFileProvider files;
    files.Add("scripts\\main.sss", Crlf("#include \"lib\\a.sss\"\nlong r; r = A + B;"));
    files.Add("scripts\\lib\\a.sss", Crlf("#include \"b.sss\"\n#define A 40"));
    files.Add("scripts\\lib\\b.sss", Crlf("#define B 2"));
    CScriptHost host;
    host.Load("scripts\\main.sss");
    EXPECT_STREQ(host.GetScriptDirectory().c_str(), "\\scripts\\");
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\");
    ASSERT_TRUE(host.CompileAndRun());
    EXPECT_EQ(host.GetProgram()->FindGlobal("r")->L(), 42);
    const auto& includes = host.GetProgram()->GetIncludes();
    ASSERT_EQ(includes.size(), 2u);
    EXPECT_STREQ(includes[0].directory.c_str(), "\\scripts\\lib\\");
    EXPECT_EQ(includes[1].parentFile, includes[0].file);
    EXPECT_STREQ(FileShell::GetCurrentDirectory().c_str(), "\\");
}

TEST(ScriptSource, ErrorInIncludedFileCarriesItsPosition)
{
    CMemoryFileProvider files;
    files.Add("inc.sss", Crlf("long a;\n long a;"));
    const scripttest::SOutcome o = scripttest::RunScript(
        Crlf("#include \"inc.sss\"\nlong r;"), [](CScriptHost&) {}, &files);
    ASSERT_TRUE(o.failed);
    EXPECT_EQ(o.code, 37);
    EXPECT_EQ(o.row, 1);
    EXPECT_EQ(o.col, 6);
}

// A chain of files, each including the next; the last defines r.
std::string IncludeChain(CMemoryFileProvider& files, int length)
{
    for (int i = 1; i <= length; ++i) {
        const std::string body =
            i < length ? "#include \"f" + std::to_string(i + 1) + ".sss\"\n" : std::string("long r; r = 7;\n");
        files.Add("f" + std::to_string(i) + ".sss", Crlf(body));
    }
    return Crlf("#include \"f1.sss\"\n");
}

TEST(ScriptSource, IncludesNestAtMost128Deep)
{
    {
        // The directive in the 127th included file (depth 128) is carried out.
        CMemoryFileProvider files;
        const scripttest::SOutcome o = scripttest::RunScript(
            IncludeChain(files, 128), [](CScriptHost&) {}, &files);
        EXPECT_EQ(scripttest::DescribeOutcome(o), "long:7");
    }
    {
        // The one in the 128th (depth 129) is code 8.
        CMemoryFileProvider files;
        const scripttest::SOutcome o = scripttest::RunScript(
            IncludeChain(files, 129), [](CScriptHost&) {}, &files);
        EXPECT_TRUE(o.failed);
        EXPECT_EQ(o.code, 8);
    }
    {
        // A file that includes itself ends with code 8 too.
        CMemoryFileProvider files;
        files.Add("self.sss", Crlf("#include \"self.sss\"\n"));
        const scripttest::SOutcome o = scripttest::RunScript(
            Crlf("#include \"self.sss\"\n"), [](CScriptHost&) {}, &files);
        EXPECT_EQ(o.code, 8);
    }
    {
        // Every copy of a file that includes itself carries many directives: each is met once.
        CMemoryFileProvider files;
        std::string body = "#include \"many.sss\"\n";
        for (int i = 0; i < 500; ++i)
            body += "#undef A\n";
        files.Add("many.sss", Crlf(body));
        const scripttest::SOutcome o = scripttest::RunScript(
            Crlf("#include \"many.sss\"\n"), [](CScriptHost&) {}, &files);
        EXPECT_EQ(o.code, 8);
    }
    {
        // A file that includes itself twice would double at every level: the number of includes
        // is bounded as well.
        CMemoryFileProvider files;
        files.Add("twice.sss", Crlf("#include \"twice.sss\"\n#include \"twice.sss\"\n"));
        const scripttest::SOutcome o = scripttest::RunScript(
            Crlf("#include \"twice.sss\"\n"), [](CScriptHost&) {}, &files);
        EXPECT_EQ(o.code, 8);
    }
}

TEST(ScriptSource, MissingIncludeIsReportedByTheFileSystem)
{
    EXPECT_FATAL(scripttest::RunScript(Crlf("#include \"nothere.sss\"\n")), "FSHELL", "File does not exist!");
}

TEST(ScriptLimits, DeepExpressionsEndInAnError)
{
    std::string parens = "long r; r = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";";
    EXPECT_EQ(scripttest::RunScript(parens).code, 24);

    std::string chain = "long r; r = 1";
    for (int i = 0; i < 20000; ++i)
        chain += "-1";
    EXPECT_EQ(scripttest::RunScript(chain + ";").code, 24);

    std::string nots = "long r; r = " + std::string(5000, '!') + "1;";
    EXPECT_EQ(scripttest::RunScript(nots).code, 24);

    std::string blocks = "long r; ";
    for (int i = 0; i < 3000; ++i)
        blocks += "if(1){ ";
    EXPECT_EQ(scripttest::RunScript(blocks).code, 24);
}

TEST(ScriptLimits, RecursionStopsAtDepth1000)
{
    // 999 nested calls run; the 1000th is refused with code 24 naming the procedure.
    const char* source = "long r; long f(long n){ if(n > 0){ return f(n - 1) + 1; } return 0; }\n";
    EXPECT_EQ(scripttest::DescribeOutcome(scripttest::RunScript(Crlf(std::string(source) + "r = f(998);"))),
              "long:998");
    const scripttest::SOutcome o = scripttest::RunScript(Crlf(std::string(source) + "r = f(999);"));
    EXPECT_EQ(o.code, 24);
    EXPECT_EQ(o.detail, "f");
}

TEST(ScriptLimits, DeepRecursionThroughNestedStatementsEndsInAnError)
{
    // Each level nests statements as well; whichever limit comes first (the call depth or the
    // native stack), the run ends in a script error instead of a crash.
    std::string source = "long r; long f(long n){ if(n > 0){ if(1){ for(;1;){ if(1){ if(1){ return f(n - 1) + 1; } } } "
                         "} } return 0; }\n";
    EXPECT_EQ(scripttest::DescribeOutcome(scripttest::RunScript(Crlf(source + "r = f(200);"))), "long:200");
    EXPECT_EQ(scripttest::RunScript(Crlf(source + "r = f(100000);")).code, 24);
}

TEST(ScriptLimits, StepBudgetEndsEndlessLoops)
{
    const scripttest::SOutcome o = scripttest::RunScript(
        "long r; for(;1;){ r += 1; }", [](CScriptHost& host) { host.GetProgram()->SetStepBudget(10000); });
    EXPECT_EQ(o.code, 24);
    EXPECT_EQ(o.detail, "step budget exceeded in the global code");
    // A budget over many slices counts the same: the error names the procedure whose loop ran away,
    // at the loop's statement.
    const scripttest::SOutcome deep = scripttest::RunScript(
        Crlf("long r;\nvoid spin(){\n  for(;1;){ r += 1; }\n}\nvoid outer(){ spin(); }\nouter();"),
        [](CScriptHost& host) { host.GetProgram()->SetStepBudget(10 * kScriptStepSlice + 7); });
    EXPECT_EQ(deep.code, 24);
    EXPECT_EQ(deep.detail, "step budget exceeded in procedure spin");
    EXPECT_EQ(deep.row, 2);
}

// Under a budget the run reads the process's stop flag every slice of steps: a script that has not
// returned when SIGTERM came ends the process with the signal's exit status.
TEST(ScriptLimitsDeathTest, TheStopFlagEndsALongRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            plat::RequestStopForTest(SIGTERM);
            scripttest::RunScript("long r; for(;1;){ r += 1; }",
                                  [](CScriptHost& host) { host.GetProgram()->SetStepBudget(kScriptGameStepBudget); });
        },
        testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(ScriptLimits, LargestArray)
{
    CMemoryFileProvider files;
    files.Add("t.sss", "struct S { long a[2000]; }; S s[1000];");
    CScriptProgram program;
    program.Load("t.sss");
    try {
        program.Compile();
        FAIL() << "expected code 54";
    } catch (const CScriptException& e) {
        EXPECT_EQ(e.GetCode(), 54);
    }
}

TEST(ScriptLimits, GrowingListsAndStringsEndInAnError)
{
    const scripttest::SOutcome list =
        scripttest::RunScript("long r; long v<>; v[1] += 1; long i; for(i = 0; i < 64; i += 1){ v += v; }",
                              [](CScriptHost& host) { host.GetProgram()->SetMaxArrayElements(4096); });
    EXPECT_EQ(list.code, 54);

    const scripttest::SOutcome text =
        scripttest::RunScript("string r; r = \"x\"; long i; for(i = 0; i < 64; i += 1){ r = r + r; }");
    EXPECT_EQ(text.code, 3);
    EXPECT_EQ(text.text, "Out of memory!\r\nOut of memory!\r\ncol: 61, row: 0 \r\n");
}

TEST(ScriptLimits, DoublingMacrosEndInAnError)
{
    std::string uses;
    for (int i = 0; i < 40; ++i)
        uses += "D(";
    uses += "1";
    for (int i = 0; i < 40; ++i)
        uses += ")";
    const scripttest::SOutcome o = scripttest::RunScript(Crlf("#define D(x) x+x\nlong r; r = " + uses + ";"));
    EXPECT_EQ(o.code, 17);
    EXPECT_EQ(o.row, 1);
    EXPECT_EQ(o.col, 12);
}

TEST(ScriptLimits, CopiesCountAgainstTheStepBudget)
{
    // Few statements, but each call copies a scope holding a large array.
    const scripttest::SOutcome o =
        scripttest::RunScript("long r; void p(long n){ long big[50000]; if(n > 0){ p(n - 1); } } p(500);",
                              [](CScriptHost& host) { host.GetProgram()->SetStepBudget(1000000); });
    EXPECT_EQ(o.code, 24);
    EXPECT_EQ(o.detail, "step budget exceeded in procedure p");
}

TEST(ScriptProgram, LoadingAgainForgetsStructures)
{
    CMemoryFileProvider files;
    files.Add("a.sss", "struct P { long x; }; P p;");
    files.Add("b.sss", "P q;");
    CScriptHost host;
    host.Load("a.sss");
    host.Compile();
    host.Load("b.sss");
    try {
        host.Compile();
        FAIL() << "expected code 30";
    } catch (const CScriptException& e) {
        EXPECT_EQ(e.GetCode(), 30);
    }
}

} // namespace

namespace {

TEST(ScriptLimits, DepthErrorsNameTheLimitPassed)
{
    const std::string nesting = "expressions and blocks nested deeper than 200 levels";
    const std::string tree = "expression tree deeper than 400 levels";

    const scripttest::SOutcome parens =
        scripttest::RunScript("long r; r = " + std::string(300, '(') + "1" + std::string(300, ')') + ";");
    EXPECT_EQ(parens.code, 24);
    EXPECT_EQ(parens.detail, nesting);

    std::string blocks = "long r; ";
    for (int i = 0; i < 300; ++i)
        blocks += "if(1){ ";
    const scripttest::SOutcome nested = scripttest::RunScript(blocks);
    EXPECT_EQ(nested.code, 24);
    EXPECT_EQ(nested.detail, nesting);
    EXPECT_NE(nested.text.find(nesting), std::string::npos) << nested.text;

    // A long chain of one operator nests no parse but grows the tree one level per operator.
    std::string chain = "long r; r = 1";
    for (int i = 0; i < 500; ++i)
        chain += "-1";
    const scripttest::SOutcome deep = scripttest::RunScript(chain + ";");
    EXPECT_EQ(deep.code, 24);
    EXPECT_EQ(deep.detail, tree);

    // Just below the limits both compile.
    std::string shallow = "long r; r = 1";
    for (int i = 0; i < 300; ++i)
        shallow += "-1";
    EXPECT_EQ(scripttest::DescribeOutcome(scripttest::RunScript(shallow + ";")), "long:-299");
}

} // namespace
