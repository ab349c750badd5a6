// Macros take effect from their "#define" on and end at their "#undef": a use is expanded with the
// macros defined at its place in the text (included files count at the place of their "#include"),
// and an expansion is read again for the macros it names.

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
    {"use_before_define_is_a_name", "long A; long r; A = 7; r = A;\n#define A 5\n", "long:7"},
    {"define_applies_after_its_line", "long A; long r; A = 7; r = A;\n#define A 5\nr = r * 10 + A;", "long:75"},
    {"undef_ends_the_macro", "#define A 5\nlong r; r = A;\n#undef A\nlong A; A = 1; r = r + A;", "long:6"},
    {"redefine_after_undef", "#define A 1\nlong r; r = A;\n#undef A\n#define A 10\nr = r + A;", "long:11"},
    {"redefine_without_undef", "#define A 1\n#define A 2\nlong r;", "E10 @1:0 [A]"},
    {"undef_unknown_is_accepted", "#undef NOPE\nlong r; r = 1;", "long:1"},
    {"body_names_later_macro", "#define B A+1\n#define A 2\nlong r; r = B;", "long:3"},
    {"body_macro_defined_after_use", "#define B A\nlong A; long r; A = 4; r = B;\n#define A 9\n", "long:4"},
    {"body_macro_undefined_before_use", "#define A 9\n#define B A\n#undef A\nlong A; long r; A = 4; r = B;", "long:4"},
    {"expansion_rescanned", "#define ONE 1\n#define TWO ONE+ONE\n#define F(x) x*TWO\nlong r; r = F(3);", "long:4"},
    {"macro_in_argument", "#define SQ(x) x*x\n#define INC(x) x+1\nlong r; r = SQ(INC(2));", "long:5"},
    {"define_in_removed_section", "#ifdef NO\n#define A 1\n#endif\nlong A; long r; A = 2; r = A;", "long:2"},
    {"ifdef_sees_earlier_define", "#define X\n#ifdef X\n#define A 3\n#else\n#define A 4\n#endif\nlong r; r = A;",
     "long:3"},
    {"switch_by_define_and_undef",
     "long r;\n#define STEP 1\nr = STEP;\n#undef STEP\n#define STEP 10\nr = r + STEP;\n#undef STEP\n#define STEP 100\n"
     "r = r + STEP;",
     "long:111"},
    {"macro_name_in_string_kept", "#define A 5\nstring r; r = \"A\";", "string:A"},
    {"wrong_argument_count", "#define F(a,b) a\nlong r;\nr = F(1);", "E18 @2:4 [in macrodefinition: F(1)]"},
    {"error_inside_expansion_at_use", "#define A (1+)\nlong r;\nr = A;", "E39 @2:4"},
};

class ScriptMacroOrderTable : public ::testing::TestWithParam<SCase> {};

TEST_P(ScriptMacroOrderTable, ExpandsInTextOrder)
{
    const SCase& c = GetParam();
    const scripttest::SOutcome outcome = scripttest::RunScript(scripttest::Crlf(c.source));
    EXPECT_EQ(scripttest::DescribeOutcome(outcome), c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptMacroOrderTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& info) { return std::string(info.param.name); });

TEST(ScriptMacroOrder, AnIncludedDefinitionAppliesFromTheIncludeOn)
{
    CMemoryFileProvider files;
    files.Add("defs.sss", scripttest::Crlf("#define LIMIT 40\n#define TWICE(x) x+x"));
    const scripttest::SOutcome o = scripttest::RunScript(
        scripttest::Crlf(
            "long LIMIT; LIMIT = 1;\nlong r; r = LIMIT;\n#include \"defs.sss\"\nr = r + LIMIT + TWICE(1);"),
        [](CScriptHost&) {}, &files);
    EXPECT_EQ(scripttest::DescribeOutcome(o), "long:43");
}

} // namespace
