// Line ends of script files: "\r\n" and a lone "\n" both end a line, for the directives, the macro
// facility, string literals and the rows of error positions. Every case runs once per line end.

#include <gtest/gtest.h>

#include "tests/script/ScriptTestSupport.h"

namespace {

// One table row. The source uses "\n" for every line end, and expected is compared with
// DescribeOutcome, so it is either "type:value" or "E<code> @row:col" with an optional "[detail]".
struct SLineEndCase {
    const char* name;
    const char* source; // "\n" stands for the line end under test
    const char* expected;
};

// Lets gtest print a failing parameter by its case name instead of dumping the struct's raw
// fields.
void PrintTo(const SLineEndCase& c, std::ostream* out) { *out << c.name; }

const SLineEndCase kLineEndCases[] = {
    {"define_ends_at_line_end", "#define WIN_RUN 3\nlong r; r = WIN_RUN;", "long:3"},
    {"empty_define_then_ifdef", "#define WIN_RUN\n#ifdef WIN_RUN\nlong r; r = 1;\n#else\nlong r; r = 2;\n#endif",
     "long:1"},
    {"ifndef_section", "#ifndef X\nlong r; r = 3;\n#endif\n", "long:3"},
    {"undef_name_ends_at_line_end", "#define X 1\n#undef X\n#ifdef X\nlong r; r = 1;\n#else\nlong r; r = 2;\n#endif",
     "long:2"},
    {"continued_definition", "#define A 1 + \\\n 2\nlong r; r = A;", "long:3"},
    {"continued_definition_joins_tight", "#define A 1\\\n2\nlong r; r = A;", "long:12"},
    {"arguments_across_lines", "#define F(a,b) a-b\nlong r; r = F(5,\n2);", "long:3"},
    {"adjacent_literals", "string r; r = \"one\"\n\"two\";", "string:onetwo"},
    {"literal_across_line_end", "string r; r = \"ab\nc\";", "E2 @0:17"},
    {"literal_in_include_across_line_end", "#include \"a\nb\"\nlong r;", "E2 @0:11"},
    {"error_row_after_lines", "long r;\nlong q;\nq = ;\n", "E39 @2:2"},
    {"error_row_after_directives", "#define A 1\n\n#ifdef A\nlong r; r = A +;\n#endif", "E39 @3:14"},
    {"error_in_expansion_reports_use_row", "#define A 1 +\nlong r;\nr = A;", "E39 @2:4"},
    {"blank_lines_count", "\n\n\n\nlong r; r = ;", "E39 @4:10"},
};

struct SEnding {
    const char* name;
    const char* text;
};

// Combine pairs every case with both entries, and each name becomes the suffix of the generated
// test name.
const SEnding kEndings[] = {{"crlf", "\r\n"}, {"lf", "\n"}};

// Replaces each '\n' with the ending and copies every other character as it is, so "a\nb" becomes
// "a\r\nb" for crlf and stays the same for lf.
std::string WithEnding(const std::string& text, const char* ending)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += ending;
        else
            out += c;
    }
    return out;
}

class ScriptLineEndTable : public ::testing::TestWithParam<std::tuple<SLineEndCase, SEnding>> {};

TEST_P(ScriptLineEndTable, EveryLineEndReadsAlike)
{
    const auto& [c, ending] = GetParam();
    // On a mismatch the untranslated source is printed beside the outcome.
    const scripttest::SOutcome outcome = scripttest::RunScript(WithEnding(c.source, ending.text));
    EXPECT_EQ(scripttest::DescribeOutcome(outcome), c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptLineEndTable,
                         ::testing::Combine(::testing::ValuesIn(kLineEndCases), ::testing::ValuesIn(kEndings)),
                         [](const auto& info) {
                             // Builds names such as "blank_lines_count_crlf", so the case names
                             // must stay valid identifiers.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(ScriptLineEnd, ALoneCarriageReturnIsNoLineEnd)
{
    // Row 0 and column 10 point at the '=', so the '\r' counts as one column and does not start a
    // new row.
    const scripttest::SOutcome o = scripttest::RunScript("long r;\rr = ;");
    ASSERT_TRUE(o.failed);
    EXPECT_EQ(o.row, 0);
    EXPECT_EQ(o.col, 10);
}

TEST(ScriptLineEnd, IncludedFilesOfEitherEndingKeepTheirRows)
{
    CMemoryFileProvider files;
    // The third line starts with a space, so the second "a" lies at row 2, column 6 of this file.
    files.Add("lf.sss", "#define A 40\nlong a;\n long a;");
    files.Add("crlf.sss", "#define B 2\r\nlong b;\r\n");
    const scripttest::SOutcome fails = scripttest::RunScript(
        "#include \"lf.sss\"\r\nlong r;", [](CScriptHost&) {}, &files);
    ASSERT_TRUE(fails.failed);
    EXPECT_EQ(fails.code, 37);
    // The row counts lines inside the included file, because the main file has only two rows.
    EXPECT_EQ(fails.row, 2);
    EXPECT_EQ(fails.col, 6);

    // This file holds A without the repeated declaration, and B comes from the crlf file, so 40 +
    // 2 gives 42.
    files.Add("ok.sss", "#define A 40\nlong a;\n");
    const scripttest::SOutcome mixed = scripttest::RunScript(
        "#include \"ok.sss\"\n#include \"crlf.sss\"\r\nlong r; r = A + B;", [](CScriptHost&) {}, &files);
    EXPECT_EQ(scripttest::DescribeOutcome(mixed), "long:42");
}

} // namespace
