// The preprocessor carries out every directive first and then expands every macro use with the macros
// the directives left: a use before its "#define" is expanded, a macro removed by "#undef" and not defined
// again is expanded nowhere, and after "#undef" and a new "#define" every use takes the last body
// (included files' definitions too). An expansion is read again for the macros it names.

#include <gtest/gtest.h>

#include "tests/script/ScriptTestSupport.h"

namespace {

struct SCase {
    const char* name;
    const char* source; // "\n" stands for the line end "\r\n"
    const char* expected;
};

void PrintTo(const SCase& c, std::ostream* out) { *out << c.name; }

const SCase kCases[] = {
    {"use_before_define_is_expanded", "long r; r = A;\n#define A 5\n", "long:5"},
    {"define_applies_to_the_whole_file", "long r; r = A;\n#define A 5\nr = r * 10 + A;", "long:55"},
    {"undef_removes_it_everywhere", "long A; A = 1;\n#define A 5\nlong r; r = A;\n#undef A\n", "long:1"},
    {"redefine_after_undef_takes_the_last_body", "#define A 1\nlong r; r = A;\n#undef A\n#define A 10\nr = r + A;",
     "long:20"},
    {"redefine_without_undef", "#define A 1\n#define A 2\nlong r;", "E10 @1:0 [A]"},
    {"undef_unknown_is_accepted", "#undef NOPE\nlong r; r = 1;", "long:1"},
    {"body_names_later_macro", "#define B A+1\n#define A 2\nlong r; r = B;", "long:3"},
    {"expansion_rescanned", "#define ONE 1\n#define TWO ONE+ONE\n#define F(x) x*TWO\nlong r; r = F(3);", "long:4"},
    {"macro_in_argument", "#define SQ(x) x*x\n#define INC(x) x+1\nlong r; r = SQ(INC(2));", "long:5"},
    {"define_in_removed_section", "#ifdef NO\n#define A 1\n#endif\nlong A; long r; A = 2; r = A;", "long:2"},
    {"ifdef_sees_earlier_define", "#define X\n#ifdef X\n#define A 3\n#else\n#define A 4\n#endif\nlong r; r = A;",
     "long:3"},
    {"switch_by_define_and_undef",
     "long r;\n#define STEP 1\nr = STEP;\n#undef STEP\n#define STEP 10\nr = r + STEP;\n#undef STEP\n#define STEP 100\n"
     "r = r + STEP;",
     "long:300"},
    {"macro_name_in_string_kept", "#define A 5\nstring r; r = \"A\";", "string:A"},
    {"wrong_argument_count", "#define F(a,b) a\nlong r;\nr = F(1);", "E18 @2:4 [in macrodefinition: F(1)]"},
    {"error_inside_expansion_at_use", "#define A (1+)\nlong r;\nr = A;", "E39 @2:4"},
};

class ScriptMacroOrderTable : public ::testing::TestWithParam<SCase> {};

TEST_P(ScriptMacroOrderTable, ExpandsWithTheTableTheDirectivesLeft)
{
    const SCase& c = GetParam();
    const scripttest::SOutcome outcome = scripttest::RunScript(scripttest::Crlf(c.source));
    EXPECT_EQ(scripttest::DescribeOutcome(outcome), c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptMacroOrderTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& info) { return std::string(info.param.name); });

TEST(ScriptMacroOrder, AnIncludedDefinitionAppliesToTheWholeFile)
{
    CMemoryFileProvider files;
    files.Add("defs.sss", scripttest::Crlf("#define LIMIT 40\n#define TWICE(x) x+x"));
    const scripttest::SOutcome o = scripttest::RunScript(
        scripttest::Crlf("long r; r = LIMIT;\n#include \"defs.sss\"\nr = r + LIMIT + TWICE(1);"), [](CScriptHost&) {},
        &files);
    EXPECT_EQ(scripttest::DescribeOutcome(o), "long:82");
}

} // namespace
