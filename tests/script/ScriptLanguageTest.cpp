// One table of small scripts through CScriptHost: each with the value and type of its global "r",
// or its error code with row and column (and the detail where the error carries one).

#include <gtest/gtest.h>

#include "tests/script/ScriptTestSupport.h"

namespace {

// Each row is one script and what it should produce. The expected string is compared to what
// scripttest::DescribeOutcome makes of the run. A success reads as the type and value of "r", such
// as "long:5". An error reads as "E", the code, "@row:col" and, where the error carries a detail,
// the detail in brackets, such as "E37 @0:13 [a]". For example, in "float r; r = 5 / 0;" the
// position 0:15 counts from zero and lands on the "/" that divided by zero.
struct SLanguageCase {
    const char* name;
    // Rows in the expected outcome count these line ends from zero. In "macro_error_points_at_use"
    // the third line gives row 2, and column 4 is where BAD is used, not where it was defined.
    const char* source; // "\n" stands for the line end "\r\n"
    const char* expected;
    // Left null by rows that give only three fields, so only the compact outcome is checked. When
    // set, it must match byte for byte: the message, the detail on its own line, then "col: c,
    // row: r " with each part ending in "\r\n". In "divide_zero" the detail line is empty, so two
    // line ends follow the message.
    const char* text = nullptr; // the full GetText of the error, where given
};

// The case's name alone, so test listings stay readable.
void PrintTo(const SLanguageCase& c, std::ostream* out) { *out << c.name; }

// Each entry becomes its own test, named after its name field. Names must therefore stay unique
// and use only letters, digits and underscores, or the instantiation below is rejected by gtest.
const SLanguageCase kLanguageCases[] = {
    // Operator ranks are the rows of the operator table: "+" binds tighter than "-".
    {"minus_plus", "long r; long a; long b; long c; a = 10; b = 3; c = 2; r = a - b + c;", "long:5"},
    {"plus_minus", "long r; r = 10 + 3 - 2;", "long:11"},
    {"minus_minus", "long r; r = 10 - 3 - 2;", "long:5"},
    {"minus_times_minus", "long r; r = 10 - 2 * 3 - 1;", "long:5"},
    {"times_divide", "float r; r = 2 * 6 / 3;", "float:4"},
    {"divide_times", "float r; r = 6 / 3 * 2;", "float:4"},
    {"less_equal_chain", "long r; r = 1 < 2 == 1;", "long:1"},
    {"or_and", "long r; r = 0 || 1 && 0;", "long:0"},
    {"and_or", "long r; r = 0 && 1 || 1;", "long:0"},
    {"not_plus", "long r; long a; a = 2; r = !a + 3;", "long:3"},
    {"paren", "long r; r = (10 - 3) + 2;", "long:9"},
    {"index_takes_next_operator", "long r; long a[2]; a[1] = 1; r = 3 * a[1] + 2;", "long:9"},
    {"negative_constant", "long r; long a; a = 10; r = a - -5;", "long:15"},
    {"times_negative_constant", "long r; long a; a = 2; r = a * -5;", "long:-10"},
    {"times_minus_name", "long r; long a; long b; r = a * -b;", "E43 @0:30"},
    {"unary_minus_name", "long r; long a; r = -a;", "E38 @0:20"},
    {"longest_operator", "long r; r = 2 <= 2;", "long:1"},
    {"keyword_prefix_name", "long r; long returnValue; returnValue = 4; r = returnValue;", "long:4"},

    // Types of results and conversions.
    {"divide_is_float", "float r; r = 7 / 2;", "float:3.5"},
    {"divide_negative", "float r; r = -7 / 2;", "float:-3.5"},
    {"divide_float", "float r; r = 5.0 / 2;", "float:2.5"},
    {"divide_zero", "float r; r = 5 / 0;", "E46 @0:15", "Dzielenie przez zero\r\n\r\ncol: 15, row: 0 \r\n"},
    {"divide_zero_float", "float r; r = 5 / 0.0;", "E46 @0:15"},
    {"float_sum", "float r; r = 2 + 1.5;", "float:3.5"},
    {"unsigned_difference_is_long", "float r; r = 3u - 5u;", "float:-2"},
    {"unsigned_sum_is_unsigned", "float r; r = 4294967295u + 0u;", "float:4.29497e+09"},
    {"long_plus_unsigned_is_long", "float r; r = -1 + 4294967295u;", "float:-2"},
    {"unsigned_subtract_assign", "unsigned r; r = 3; r -= 5u;", "unsigned:4294967294"},
    {"char_plus_long", "long r; r = 'a' + 1;", "long:98"},
    {"char_sum_wraps", "char r; char b; r = 200; b = 100; r = r + b;", "char:44"},
    {"string_plus_char", "string r; r = \"ab\" + 'c';", "string:abc"},
    {"string_plus_long", "string r; r = \"ab\" + 1;", "E45 @0:19"},
    {"char_times_char", "long r; r = 'a' * 'b';", "E45 @0:16"},
    {"long_wraps", "long r; r = 2147483647 + 1;", "long:-2147483648"},
    {"product_wraps", "long r; r = 65536 * 65536;", "long:0"},
    {"bit_or_float", "long r; r = 7 | 1.9;", "long:7"},
    {"bit_or_truncates", "long r; r = 3.9 | 0;", "long:3"},
    {"bit_and", "long r; r = -1 & 255;", "long:255"},
    {"and_needs_ones", "long r; r = 1 && 2;", "long:0"},
    {"and_ones", "long r; r = 1 && 1;", "long:1"},
    {"or", "long r; r = 2 || 0;", "long:1"},
    {"not_half", "long r; r = !0.5;", "long:0"},
    {"not_zero", "long r; r = !0;", "long:1"},
    {"no_short_circuit", "long r; long f(){ r = 7; return 1; } long x; x = 0 && f();", "long:7"},
    {"string_less", "long r; r = \"abc\" < \"abd\";", "long:1"},
    {"string_byte_order", "long r; r = \"B\" < \"a\";", "long:1"},
    {"string_equals_char", "long r; r = \"a\" == 'a';", "long:1"},
    {"string_equals_long", "long r; r = \"1\" == 1;", "E45 @0:16"},
    {"float_to_long", "long r; r = 3.9;", "long:3"},
    {"negative_float_to_long", "long r; r = -3.9;", "long:-3"},
    {"huge_float_to_long", "long r; float f; f = 1.0; r = f / 0.0000000000000000000000000000001;", "long:0"},
    {"char_to_long", "long r; char c; c = 200; r = c;", "long:-56"},
    {"long_to_string", "string r; long x; r = x;", "E40 @0:20"},
    {"char_to_string", "string r; r = 'q';", "string:q"},
    {"hex_constant", "long r; r = 0x1F;", "long:31"},
    {"negative_unsigned_constant", "float r; r = -12u;", "float:4.29497e+09"},
    {"float_suffix", "float r; r = 1.5f;", "float:1.5"},
    {"float_only_suffix", "float r; r = 2f;", "float:2"},
    {"new_variables_zero",
     "string r; long a; char c; float f; r = \"x\"; if(a == 0 && c == 0 && f == 0){ r = \"zero\"; }", "string:zero"},
    {"declaration_with_initialiser", "long r = 5;", "long:5"},

    // Expression syntax errors.
    {"operand_after_operand", "long r; r 5;", "E35 @0:9"},
    {"statement_not_a_name", "long r; (r) = 5;", "E24 @0:8"},
    {"name_after_name", "long r; long a; a r;", "E30 @0:16 [a]"},
    {"operand_inside_operand", "long r; long a; long b; r = a + b 5;", "E24 @0:33"},
    {"missing_right", "long r; r = 1 +;", "E39 @0:14"},
    {"missing_paren", "long r; r = (1 + 2;", "E23 @0:18"},
    {"missing_bracket", "long r; long a[3]; r = a[1;", "E31 @0:26"},
    {"unknown_procedure", "long r; r = f(1);", "E67 @0:12"},
    {"constant_not_lvalue", "long x; x = (1 = x);", "E49 @0:15"},
    {"assign_chain", "long a; long b; a = b = 1;", "E74 @0:22"},
    {"missing_semicolon_at_end", "long r", "E35 @0:6"},
    {"empty_brackets", "long r; long a[3]; r = a[];", "E43 @0:24"},
    {"unknown_name", "long r; r = zz;", "E42 @0:12"},
    {"keyword_variable", "long if;", "E36 @0:5"},
    {"variable_twice", "long a; long a;", "E37 @0:13 [a]",
     "Proba redefinicji zmiennej: a\r\na\r\ncol: 13, row: 0 \r\n"},
    {"unknown_type_before_name", "foo x;", "E30 @0:0 [foo]"},

    // Control flow.
    {"if_truncates", "long r; if(0.9){ r = 1; } else { r = 2; }", "long:2"},
    {"if_negative_true", "long r; if(-1){ r = 1; } else { r = 2; }", "long:1"},
    {"if_string", "long r; if(\"x\"){ r = 1; }", "E45 @0:8"},
    {"if_void_condition", "long r; void p(){ } if(p()){ r = 1; }", "E47 @0:20"},
    {"if_blank_before_paren", "long r; if (1){ r = 1; }", "E24 @0:10"},
    {"if_without_brace", "long r; if(1) r = 1;", "E24 @0:14"},
    {"else_needs_brace", "long r; if(1){ r = 1; } else r = 2;", "E24 @0:29"},
    {"for_sum", "long r; long i; for(i = 0; i < 10; i += 1){ r += i; }", "long:45"},
    {"for_break", "long r; long i; for(i = 0; i < 10; i += 1){ if(i == 5){ break; } r += i; }", "long:10"},
    {"for_continue_runs_step", "long r; long i; for(i = 0; i < 6; i += 1){ if(i == 2){ continue; } r += i; }",
     "long:13"},
    {"for_empty_condition", "long r; for(;;){ }", "E24 @0:13"},
    {"for_blank_before_paren", "long r; for (;1;){ }", "E24 @0:11"},
    {"for_void_condition", "long r; void p(){ } for(;p();){ }", "E75 @0:20"},
    {"break_in_global_code", "long r; r = 1; break; r = 2;", "E76 @0:15"},
    {"break_in_procedure", "long r; void p(){ break; } p();", "E76 @0:18"},
    // More arguments than the call's mask of typed arguments has bits: the later ones go the general way.
    {"call_with_33_arguments",
     "long r; long f(long a0, long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8, long a9, long "
     "a10, long a11, long a12, long a13, long a14, long a15, long a16, long a17, long a18, long a19, long a20, long "
     "a21, long a22, long a23, long a24, long a25, long a26, long a27, long a28, long a29, long a30, long a31, long a32"
     "){ return a0 + a32; } r = f(100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, "
     "23, 24, 25, 26, 27, 28, 29, 30, 31, 32);",
     "long:132"},
    {"return_inside_for_inside_if",
     "long r; long p(){ long i; for(i = 0; i < 9; i += 1){ if(i == 3){ return i; } } return 99; } r = p();", "long:3"},
    {"return_before_brace", "void p(){ return }", "E24 @0:17"},
    {"return_value_from_void", "void p(){ return 1; } p();", "E73 @0:16"},
    {"return_nothing_from_long", "long p(){ return; } long r; r = p();", "E73 @0:16"},
    {"return_ends_global_code", "long r; r = 1; return; r = 2;", "long:1"},

    // Procedures.
    {"call", "long r; long twice(long x){ return x * 2; } r = twice(21);", "long:42"},
    {"recursion", "long r; long f(long n){ if(n < 2){ return 1; } return n * f(n - 1); } r = f(10);", "long:3628800"},
    // Each argument is evaluated in the caller's scope before the parameters are bound.
    {"recursion_two_parameters",
     "long r; long gcd(long a, long b){ if(a == b){ return a; } if(a > b){ return gcd(a - b, b); } return gcd(a, b - "
     "a); } r = gcd(12, 18);",
     "long:6"},
    {"recursion_depth", "long r; long f(long n){ return f(n + 1); } r = f(0);", "E24 @0:31 [f]"},
    {"recursion_keeps_caller_locals",
     "long r; long f(long n){ long k; k = n; if(n > 0){ f(n - 1); } return k; } r = f(5);", "long:5"},
    {"by_reference", "long r; void set(long& x){ x = 9; } set(r);", "long:9"},
    {"by_reference_needs_lvalue", "long r; void set(long& x){ x = 9; } set(5);", "E72 @0:40 [ arg nr 1]"},
    {"by_reference_needs_type", "long r; float f; void set(long& x){ x = 9; } set(f);", "E71 @0:49 [ arg nr 1]"},
    {"by_value_stays_local", "long r; void set(long x){ x = 9; } r = 1; set(r);", "long:1"},
    {"argument_conversion", "long r; void p(string s){ } p(5);", "E71 @0:30 [ arg nr 1]",
     "Blad w typie przekazanego argumentu arg nr 1\r\n arg nr 1\r\ncol: 30, row: 0 \r\n"},
    {"void_argument", "long r; void q(){ } void p(long x){ } p(q());", "E70 @0:40 [ arg nr 1]"},
    {"argument_count", "long r; void p(long x){ } p(1, 2);", "E69 @0:26"},
    {"empty_argument", "long r; void p(long x, long y){ } p(1, );", "E68 @0:39"},
    {"declaration_then_definition", "long r; long f(); long f(){ return 3; } r = f();", "long:3"},
    {"forward_call_through_declaration", "long r; long f(); long g(){ return f(); } long f(){ return 4; } r = g();",
     "long:4"},
    {"defined_twice", "long f(){ return 1; } long f(){ return 2; }", "E63 @0:27"},
    {"declared_twice", "long f(); long f();", "E63 @0:15"},
    {"empty_body_is_declaration", "long r; void f(){ } void f(){ r = 2; } f();", "long:2"},
    {"procedure_named_like_global", "long f; long f(){ return 1; }", "E64 @0:13"},
    {"nested_procedure", "void p(){ void q(){ } }", "E65 @0:15"},
    {"duplicate_parameter", "void p(long a, long a){ }", "E64 @0:20"},
    {"unnamed_parameter_in_definition", "void p(long){ }", "E66 @0:5"},
    {"external_unnamed", "external void g(long);", "E66 @0:14"},
    {"external_struct", "struct S { long a; }; external void g(S s);", "E78 @0:36"},
    {"external_in_procedure", "void p(){ external void g(long a); }", "E65 @0:24"},
    {"external_with_body", "external void g(long a){ }", "E77 @0:23"},
    {"external_unbound", "long r; external void g(long a); g(1);", "E79 @0:33 [g]",
     "Proba wykonania nie dolaczonej zewnetrznej proceduryg\r\ng\r\ncol: 33, row: 0 \r\n"},
    {"global_operator", "long r; long g; long f(){ long g; g = 5; r = ::g + g; return 0; } g = 2; long q; q = f();",
     "long:7"},
    {"statement_global_operator", "long r; ::r = 1;", "E24 @0:8"},
    {"global_operator_unknown", "long r; r = ::nothere;", "E42 @0:14"},
    {"global_operator_not_name", "long r; r = ::5;", "E49 @0:14"},

    // Arrays, lists and structures.
    {"array_element", "long r; long a[3][4]; a[2][3] = 7; r = a[2][3];", "long:7"},
    {"array_rank_differs", "long r; long a[2][3]; long b[6]; b = a;", "E40 @0:35"},
    {"array_out_of_range", "long r; long a[3][4]; r = a[3][0];", "E55 @0:27"},
    {"array_too_few_indices", "long r; long a[3][4]; r = a[1];", "E54 @0:27"},
    {"array_float_index", "long r; long a[3][4]; r = a[1.0][0];", "E53 @0:27"},
    {"array_copy", "long r; long a[2][3]; long b[2][3]; a[1][2] = 6; b = a; r = b[1][2];", "long:6"},
    {"array_shapes_differ", "long r; long a[3][2]; long b[2][3]; a = b;", "E40 @0:38"},
    {"array_without_dimension", "long a[];", "E33 @0:7"},
    {"array_bad_dimension", "long a[0];", "E32 @0:7"},
    {"array_unclosed_dimension", "long a[3;", "E31 @0:8"},
    {"array_dimension_from_call", "long three(){ return 3; } long r; long a[three()]; a[2] = 5; r = a[2];", "long:5"},
    {"array_dimension_endless_recursion", "long f(long n){ return f(n + 1); } long a[f(0)];", "E24 @0:23 [f]"},
    {"array_dimension_from_variable", "long n; long a[n];", "E32 @0:15"},
    {"array_too_large", "long a[100000][100000];", "E54 @0:15"},
    {"list_keyed_add", "long r; long v<>; long x; x = 4; v[3] += x; r = v[3];", "long:4"},
    {"list_missing_key", "long r; long v<>; r = v[3];", "E55 @0:20"},
    {"list_add_plain", "long r; long v<>; long x; v += x;", "E57 @0:28"},
    {"list_add_array", "long r; long v<>; long a[2]; v += a;", "E56 @0:31"},
    {"list_add_other_type", "long r; long v<>; v[1] += 1.5;", "E56 @0:23"},
    {"list_clear", "long r; long v<>; long x; v[3] += x; v -= v; r = v[3];", "E55 @0:47"},
    {"list_remove_element", "long r; long v<>; v[1] += 5; v[2] += 6; v -= v[1]; r = v[2];", "long:6"},
    {"list_add_list", "long r; long v<>; long w<>; v[1] += 5; w += v; w += v; r = 0; r = w[1];", "E55 @0:64"},
    {"list_half_open", "long v<;", "E24 @0:7"},
    {"struct_member", "struct P { long x; float y; }; P p; long r; p.x = 5; p.y = 1.5; r = p.x + p.y;", "long:6"},
    {"struct_copy", "struct P { long x; }; P p; P q; long r; p.x = 3; q = p; r = q.x;", "long:3"},
    {"struct_member_array", "struct P { long v[3]; }; P p; long r; p.v[2] = 8; r = p.v[2];", "long:8"},
    {"member_of_call_result", "struct P { long x; }; P make(long v){ P p; p.x = v; return p; } long r; r = make(6).x;",
     "long:6"},
    {"member_of_long", "long r; long s; r = s.x;", "E51 @0:21"},
    {"member_not_name", "struct P { long x; }; P p; long r; r = p.1;", "E50 @0:40"},
    {"member_unknown", "struct P { long x; }; P p; long r; r = p.nothere;", "E52 @0:40"},
    {"struct_redefined", "struct P { long x; }; struct P { long y; };", "E27 @0:29"},
    {"struct_member_twice", "struct P { long x; long x; };", "E34 @0:24"},
    {"struct_unknown_member_type", "struct P { foo x; };", "E30 @0:11 [foo]"},
    {"struct_without_brace", "struct P long x; };", "E28 @0:9"},
    {"struct_member_without_semicolon", "struct P { long x };", "E25 @0:18"},
    {"struct_without_semicolon", "struct P { long x; } long r;", "E35 @0:21"},
    {"struct_in_procedure", "void p(){ struct P { long x; }; }", "E65 @0:16"},
    {"struct_and_other_assign", "struct P { long x; }; P p; long r; r = p;", "E40 @0:37"},

    // The preprocessor and macros.
    {"macro", "#define A 5\nlong r; r = A;", "long:5"},
    {"macro_params", "#define ADD(a,b) a+b\nlong r; r = ADD(2,3);", "long:5"},
    {"macro_nested_call_argument", "#define F(a,b) a-b\n#define G(x,y) x+y\nlong r; r = F(G(1,2),3);", "long:0"},
    {"macro_calls_macro_with_parameter", "#define SQ(x) x*x\n#define TWICE(y) SQ(y)+SQ(y)\nlong r; r = TWICE(3);",
     "long:18"},
    {"macro_in_string", "#define A 5\nstring r; r = \"A\";", "string:A"},
    {"macro_wrong_count", "#define F(a,b) a\nlong r; r = F(1);", "E18 @1:12 [in macrodefinition: F(1)]",
     "Zla liczba argumentow dla makrain macrodefinition: F(1)\r\nin macrodefinition: F(1)\r\ncol: 12, row: 1 \r\n"},
    {"macro_blank_before_paren", "#define F(a) a\nlong r; r = F (1);", "E13 @1:12"},
    {"macro_blank_before_parameter_list", "#define F (4)\nlong r; r = F;", "long:4"},
    {"macro_redefined", "#define A 1\n#define A 2\nlong r;", "E10 @1:0 [A]"},
    {"macro_undef_redefine_whole_file", "#define A 1\nlong r; r = A;\n#undef A\n#define A 2\n", "long:2"},
    {"macro_undef_unknown", "#undef NOPE\nlong r; r = 1;", "long:1"},
    {"macro_self", "#define A A\nlong r; r = A;", "E17 @1:12 [in macrodefinition: A]"},
    {"macro_continuation", "#define A 1 \\\n+ 2\nlong r; r = A;", "long:3"},
    {"macro_error_points_at_use", "#define BAD 1 +\nlong r;\nr = BAD;", "E39 @2:4"},
    {"macro_missing_name", "#define\nlong r;", "E12 @0:0"},
    {"macro_empty_parameter_list", "#define E() 1\nlong r; r = E();", "E13 @0:0"},
    {"macro_blank_parameter_list", "#define E( ) 1\nlong r;", "E13 @0:0"},
    {"macro_parameter_missing_after_comma", "#define E(a,) a\nlong r;", "E13 @0:0"},
    {"macro_parameter_not_a_name", "#define E(1) 1\nlong r;", "E14 @0:0"},
    {"macro_parameter_list_unclosed", "#define E(a b) a\nlong r;", "E15 @0:0"},
    {"ifdef_else", "#ifdef X\nlong r; r = 1;\n#else\nlong r; r = 2;\n#endif", "long:2"},
    {"ifdef_defined", "#define X\n#ifdef X\nlong r; r = 1;\n#else\nlong r; r = 2;\n#endif", "long:1"},
    {"ifndef", "#ifndef X\nlong r; r = 3;\n#endif", "long:3"},
    {"ifdef_nested", "#ifdef X\n#ifdef Y\n#endif\nlong q;\n#else\nlong r; r = 4;\n#endif", "long:4"},
    {"endif_alone", "#endif\nlong r;", "E21 @0:0"},
    {"else_twice", "#ifdef X\n#else\nlong r;\n#else\n#endif", "E22 @3:0"},
    {"else_removes_rest", "#ifndef X\nlong r; r = 1;\n#else\n#else\n#endif", "long:1"},
    {"ifdef_unclosed", "#ifdef X\nlong r;", "E20 @0:0"},
    {"unknown_directive", "#foo\nlong r;", "E9 @0:0"},
    {"hash_without_name", "long r; # 1", "E9 @0:8"},
    {"include_missing_quote", "#include x\nlong r;", "E4 @0:0"},

    // Source text: comments, literals, blanks.
    {"comment_between", "long r; r = 1/* c */+2;", "long:3"},
    {"comment_unclosed_cuts", "long r; r = 5; /* r = 6;", "long:5"},
    {"comment_in_string", "string r; r = \"/*x*/\";", "string:/*x*/"},
    {"comment_string_line_end", "string r; r = \"ab\nc\";", "E2 @0:17",
     "Oczekiwano zakonczenia stalej typu string znakiem \"\r\n\r\ncol: 17, row: 0 \r\n"},
    {"decimal_and_hex_escapes", "string r; r = \"\\65\\x41\\xG\";", "string:AAxG"},
    {"control_escapes", "long r; r = \"\\n\\t\\r\" == \"\\10\\9\\13\";", "long:1"},
    {"adjacent_literals", "string r; r = \"one\"\n\"two\";", "string:onetwo"},
    {"escaped_quote", "string r; r = \"a\\\"b /* c\";", "string:a\"b /* c"},
    {"escaped_quote_with_macro_name", "#define b 5\nstring r; r = \"a\\\"b\";", "string:a\"b"},
    {"quote_character", "char r; r = '\"'; /* \" */", "char:34"},
    {"char_missing_close", "char r; r = 'ab;", "E24 @0:14"},
    {"tabs_and_blanks_folded", "string r; r = \"a\tb  c\";", "string:a b c"},
    {"byte_ff_is_no_end", "long r; r = 1;\xff r = 2;", "E24 @0:14"},
};

// No state of its own: every case runs a fresh script through scripttest::RunScript, so one row's
// globals, macros or structures cannot leak into another's.
class ScriptLanguageTable : public ::testing::TestWithParam<SLanguageCase> {};

// One test body serves every row of the table, with the row chosen by the parameter.
TEST_P(ScriptLanguageTable, RunsToExpectedOutcome)
{
    const SLanguageCase& c = GetParam();
    // The line ends are converted before the run so that rows and columns in the expected strings
    // match the script as the host sees it. Unlike the host tests, no setup callback or file
    // provider is passed, so the cases depend on the source alone.
    const scripttest::SOutcome outcome = scripttest::RunScript(scripttest::Crlf(c.source));
    // On a mismatch the source is added to the failure message, so a failing row can be read
    // without looking it up by name.
    EXPECT_EQ(scripttest::DescribeOutcome(outcome), c.expected) << c.source;
    // Only rows that give the full text are checked a second time. The compact form alone does not
    // show the message wording or how the detail is joined to it, as in "external_unbound", where
    // the name follows the message with no blank between them.
    if (c.text) {
        EXPECT_EQ(outcome.text, c.text) << c.source;
    }
}

// The prefix "Scripts" and the name generator give each case a name such as
// Scripts/ScriptLanguageTable.RunsToExpectedOutcome/divide_zero. Such names can be picked out with
// a test filter.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptLanguageTable, ::testing::ValuesIn(kLanguageCases),
                         [](const ::testing::TestParamInfo<SLanguageCase>& info) {
                             // The name is copied into a std::string for gtest. Together with
                             // PrintTo above, this keeps listings to the case name rather than the
                             // whole struct.
                             return std::string(info.param.name);
                         });

} // namespace
