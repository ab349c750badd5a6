// Results that depend on when a value is read and how it converts, where a compiled node runs on plain
// values: a variable operand is read after the operands to its right ran, arguments are bound after
// all of them ran, texts end at a NUL, comparisons go through float, and a recursive call starts from
// its caller's locals.

#include <gtest/gtest.h>

#include "tests/script/ScriptTestSupport.h"

namespace {

struct SEvaluationCase {
    const char* name;
    const char* source;
    const char* expected;
};

void PrintTo(const SEvaluationCase& c, std::ostream* out) { *out << c.name; }

const SEvaluationCase kEvaluationCases[] = {
    {"operand_read_after_call", "long r; long x; long f(){ x = 10; return 1; } x = 1; r = x + f();", "long:11"},
    {"compare_read_after_call", "long r; long x; long f(){ x = 10; return 5; } x = 1; r = x > f();", "long:1"},
    {"argument_read_after_later_argument",
     "long r; long x; long g(long a, long b){ return a * 100 + b; } long f(){ x = 7; return 1; } x = 2; r = g(x, f());",
     "long:701"},
    {"text_read_after_call", "string r; string a; string f(){ a = \"z\"; return \"!\"; } a = \"y\"; r = a + f();",
     "string:z!"},
    {"add_assign_reads_target_last", "long r; long f(){ r = 10; return 1; } r = 1; r += f();", "long:11"},
    {"add_assign_value", "long r; long a; a = 1; r = (a += 2) * 10;", "long:30"},
    {"subtract_assign_char_from_long", "char r; r = 10; r -= 300;", "char:-34"},
    {"add_assign_float_to_char", "char r; r += 1.5;", "E40 @0:10"},
    {"text_ends_at_nul", "string r; char c; r = \"ab\" + c + \"cd\";", "string:abcd"},
    {"text_join_of_three", "string r; string a; a = \"b\"; r = \"a\" + a + 'c';", "string:abc"},
    {"text_join_of_call", "string r; string f(string s){ return s + s; } r = \"<\" + f(\"x\" + 'y') + \">\";",
     "string:<xyxy>"},
    {"text_from_char", "string r; char c; c = 'k'; r = c;", "string:k"},
    {"compare_through_float", "long r; long a; long b; a = 16777217; b = 16777216; r = a == b;", "long:1"},
    {"unsigned_sum_wraps", "float r; unsigned u; u = 4294967295u; r = u + 1u;", "float:0"},
    {"argument_converts_to_char", "long r; long f(char c){ return c; } r = f(200);", "long:-56"},
    {"argument_truncates_float", "long r; float f(long n){ return n; } r = f(3.9) * 2;", "long:6"},
    {"return_converts", "long r; long f(float x){ return x * 2; } r = f(-1.75);", "long:-3"},
    {"recursion_starts_from_caller_locals",
     "long r; long f(long n){ long k; if(n == 0){ return k; } k = n; return f(n - 1); } r = f(3);", "long:1"},
    {"by_reference_in_recursion", "long r; void f(long& x, long n){ if(n > 0){ x += n; f(x, n - 1); } } f(r, 4);",
     "long:10"},
    {"logical_through_float", "long r; float h; h = 0.5; r = (h + h) && 1 || 0;", "long:1"},
    {"not_of_float", "long r; float h; h = 0.25; r = !h + !0;", "long:1"},
};

class ScriptEvaluationOrder : public ::testing::TestWithParam<SEvaluationCase> {};

TEST_P(ScriptEvaluationOrder, RunsToExpectedOutcome)
{
    const SEvaluationCase& c = GetParam();
    EXPECT_EQ(scripttest::DescribeOutcome(scripttest::RunScript(c.source)), c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptEvaluationOrder, ::testing::ValuesIn(kEvaluationCases),
                         [](const ::testing::TestParamInfo<SEvaluationCase>& info) { return std::string(info.param.name); });

} // namespace
