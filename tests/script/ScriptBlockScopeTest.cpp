// Variables declared in blocks: a name must be new in its own block (and among the parameters of a
// procedure); a block's variable hides one of the same name outside the block, at global level and
// in procedures, in the blocks of if and for and in blocks nested in them.

#include <gtest/gtest.h>

#include "tests/script/ScriptTestSupport.h"

namespace {

// One script, run alone, and the outcome it must reach.
struct SCase {
    const char* name;
    const char* source;
    // In "global_block_twice", "E37 @0:28 [t]" is row 0 and zero-based column 28, the second "t"
    // of "long t; long t;"; each E37 case repeats a name in one block or a parameter's name.
    const char* expected; // the global "r", or the error as "E<code> @row:col [detail]"
};

// Prints only the name, so test listings stay readable.
void PrintTo(const SCase& c, std::ostream* out) { *out << c.name; }

// Cases marked "long:0" read a block variable before assigning it, so a new block variable reads
// as 0; "global_block_variable_is_no_global" fails at column 38, the "t" after "::", because a
// block variable is not global.
const SCase kCases[] = {
    // Global code.
    {"global_sibling_blocks", "long r; if(1){ long t; } if(1){ long t; r = t; }", "long:0"},
    {"global_sibling_blocks_other_types", "long r; if(1){ long t; t = 2; r = t; } if(1){ string t; t = \"x\"; }",
     "long:2"},
    {"global_inner_hides_global", "long r; long t; t = 1; if(1){ long t; t = 5; } r = t;", "long:1"},
    {"global_inner_reads_outer", "long r; long t; t = 3; if(1){ r = t; }", "long:3"},
    {"global_after_block_variable", "long r; if(1){ long t; t = 4; } long t; t = 6; r = t;", "long:6"},
    {"global_block_twice", "long r; if(1){ long t; long t; }", "E37 @0:28 [t]"},
    {"global_else_block", "long r; long t; t = 1; if(0){ } else { long t; t = 2; } r = t;", "long:1"},
    {"global_for_block", "long r; long i; long t; t = 7; for(i = 0; i < 3; i += 1){ long t; t = i; } r = t;", "long:7"},
    {"global_for_block_reads_own", "long r; long i; for(i = 0; i < 3; i += 1){ float t; t = i; r = t * 2; }", "long:4"},
    {"global_nested_blocks", "long r; long t; t = 1; if(1){ long t; t = 2; if(1){ long t; t = 3; } r = t; }", "long:2"},
    {"global_nested_reads_middle", "long r; long t; t = 1; if(1){ long t; t = 2; if(1){ r = t; } }", "long:2"},
    {"global_block_variable_is_no_global", "long r; if(1){ long t; t = 4; } r = ::t;", "E42 @0:38"},

    // Procedures.
    {"procedure_sibling_blocks_other_types",
     "long r; void p(){ if(1){ long t; t = 1; r = t; } if(1){ float t; t = 2.5; r = r + t; } } p();", "long:3"},
    {"procedure_inner_other_type",
     "long r; long p(){ long t; t = 1; if(1){ string t; t = \"x\"; } return t; } r = p();", "long:1"},
    {"procedure_inner_hides_outer", "long r; void p(){ long t; t = 1; if(1){ long t; t = 5; } r = t; } p();", "long:1"},
    {"procedure_inner_reads_outer", "long r; void p(){ long t; t = 8; if(1){ r = t; } } p();", "long:8"},
    {"procedure_inner_hides_global", "long r; long t; void p(){ if(1){ long t; t = 8; } t = 2; } p(); r = t;",
     "long:2"},
    {"procedure_for_block",
     "long r; long p(){ long i; long t; t = 9; for(i = 0; i < 2; i += 1){ long t; t = i; } return t; } r = p();",
     "long:9"},
    {"procedure_nested_blocks",
     "long r; long p(){ long t; t = 1; if(1){ long t; t = 2; for(;t < 3;){ long t; t = 3; break; } r = t; } return t; "
     "} long q; q = p(); r = r * 10 + q;",
     "long:21"},
    {"procedure_block_twice", "void p(){ if(1){ long t; long t; } }", "E37 @0:30 [t]"},
    {"procedure_body_twice", "void p(){ long t; long t; }", "E37 @0:23 [t]"},
    {"procedure_block_parameter", "void p(long a){ if(1){ long a; } }", "E37 @0:28 [a]"},
    {"procedure_body_parameter", "void p(long a){ long a; }", "E37 @0:21 [a]"},
    {"procedure_recursion_block_locals",
     "long r; long f(long n){ if(n > 0){ long k; k = n; f(n - 1); r = r * 10 + k; } return 0; } f(3);", "long:123"},
};

// No state is shared between cases: each run builds its script from its source alone.
class ScriptBlockScope : public ::testing::TestWithParam<SCase> {};

TEST_P(ScriptBlockScope, RunsToExpectedOutcome)
{
    // RunScript runs the source, and DescribeOutcome turns the result into the form "type:value"
    // or "E<code> @row:col [detail]".
    const SCase& c = GetParam();
    // The source is printed when the check fails, so the script can be read without looking up the
    // case.
    EXPECT_EQ(scripttest::DescribeOutcome(scripttest::RunScript(c.source)), c.expected) << c.source;
}

// The names in kCases become the test names, so each one must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptBlockScope, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCase>& info) { return std::string(info.param.name); });

} // namespace
