// The command-line parser of the keyword data files and the getters of the parameter set.

#include <cfloat>
#include <climits>
#include <string>

#include "script/loader/ScriptParameters.h"
#include "tests/script/LoaderTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using brktest::DescribeParameters;

// One table row for the parser: the input line, the command ParseCommand should return (null when
// there is none), and the expected DescribeParameters text.
struct LineCase {
    const char* line;
    const char* command; // null: the line yields no command
    const char* tokens;  // DescribeParameters of the set
};

class ParseCommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseCommandLines, SplitsTheLineIntoTokens)
{
    const LineCase& c = GetParam();
    CScriptParameters parameters;
    // The command is the first token without "="; when every token holds "=", no command is found.
    const char* name = parameters.ParseCommand(c.line);
    if (c.command == nullptr) {
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(parameters.GetCommandName(), nullptr);
    } else {
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.command);
        // The returned pointer is the very pointer GetCommandName later hands back, not an equal
        // copy.
        EXPECT_EQ(name, parameters.GetCommandName());
    }
    // The whole description is compared, so both the positional order and the order of the named
    // entries must match.
    EXPECT_EQ(DescribeParameters(parameters), c.tokens);
}

// DescribeParameters: positional tokens joined by "|", then "|KEY=value" per named entry.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandLines,
    ::testing::Values(
        // The command is the first token without "=", wherever it stands.
        LineCase{"LoadObject Name=Tank {1 2 3}", "LoadObject", "LoadObject|1 2 3|Name=Tank"},
        LineCase{"Pos={0 0 0} AddLight", "AddLight", "AddLight|Pos=0 0 0"}, LineCase{"A=1 B=2", nullptr, "|A=1|B=2"},
        LineCase{"", nullptr, ""}, LineCase{" \t\r\n ", nullptr, ""}, LineCase{"Cmd\ta\r\nb  c", "Cmd", "Cmd|a|b|c"},
        // Quoted segments keep blanks and "=", and a quoted token can itself be named.
        LineCase{"Set Caption=\"a=b\"", "Set", "Set|Caption=a=b"},
        LineCase{"Set KEY=\"two words\"", "Set", "Set|KEY=two words"}, LineCase{"Set \"x=y z\"", "Set", "Set|x=y z"},
        LineCase{"Say \"hello world\" again", "Say", "Say|hello world|again"},
        LineCase{"Say a\"b c\"d", "Say", "Say|ab cd"},
        LineCase{"Say \"unclosed to the end", "Say", "Say|unclosed to the end"},
        LineCase{"Say \"a\\\"b\"", "Say", "Say|a\\b"}, // no escape character
        LineCase{"\"\"", "", ""},                      // an empty quoted token is a name
        // Angle brackets are quotes too; each kind keeps the other's characters.
        LineCase{"Image <menu\\bg 1.png>", "Image", "Image|menu\\bg 1.png"},
        LineCase{"Image \"<x>\" <\"y\">", "Image", "Image|<x>|\"y\""}, LineCase{"Image <open", "Image", "Image|open"},
        // Braces fold separator runs into one blank; those right after "{" go.
        LineCase{"V { 1   2 3}", "V", "V|1 2 3"}, LineCase{"V {1 2 3  }", "V", "V|1 2 3 "},
        LineCase{"V {\t1\r\n2\t\t3}", "V", "V|1 2 3"}, LineCase{"V {   }", "V", "V|"},
        LineCase{"V Pos={1 2 3}", "V", "V|Pos=1 2 3"}, LineCase{"V {a}{b} {c}", "V", "V|ab|c"},
        LineCase{"V {open  brace", "V", "V|open brace"}, LineCase{"V {\"a  b\"}", "V", "V|\"a b\""},
        // Closing brackets alone are ordinary characters.
        LineCase{"V } > ab}", "V", "V|}|>|ab}"},
        // Only the first "=" splits; the key may be empty.
        LineCase{"V a=b=c =value", "V", "V|a=b=c|=value"}, LineCase{"V K=", "V", "V|K="}));

// Each ParseCommand starts from an empty set: after the second line, position 1 and key K from the
// first line are gone.
TEST(ScriptParameters, ParseClearsTheSetOfThePreviousLine)
{
    CScriptParameters parameters;
    parameters.ParseCommand("First a b c K=1 L=2");
    parameters.ParseCommand("Second M=3");
    EXPECT_EQ(DescribeParameters(parameters), "Second|M=3");
    // A missing index gives null from FindParameter, unlike the Get family, which raises a fatal
    // error.
    EXPECT_EQ(parameters.FindParameter(1), nullptr);
    EXPECT_EQ(parameters.FindNamedParameter("K"), nullptr);

    // ClearParameters resets the command name and both counts.
    parameters.ClearParameters();
    EXPECT_EQ(parameters.GetCommandName(), nullptr);
    EXPECT_EQ(parameters.GetPositionalCount(), 0u);
    EXPECT_EQ(parameters.GetNamedCount(), 0u);
    // An all-empty set parses again after clearing.
    EXPECT_STREQ(parameters.ParseCommand("Third"), "Third");
}

TEST(ScriptParameters, NullLineYieldsNothing)
{
    CScriptParameters parameters;
    parameters.ParseCommand("A b");
    // A null line returns null and still empties the set left by "A b".
    EXPECT_EQ(parameters.ParseCommand(nullptr), nullptr);
    EXPECT_EQ(parameters.GetPositionalCount(), 0u);
}

// Position 0 holds the command, so token pN sits at index N+1: p0 at 1, p99 at 100. Looking up
// "K57" finds "k57" because named lookup ignores case.
TEST(ScriptParameters, ManyTokensGrowTheArrays)
{
    CScriptParameters parameters;
    std::string line = "Many";
    for (int i = 0; i < 100; ++i)
        line += " p" + std::to_string(i) + " k" + std::to_string(i) + "=" + std::to_string(i);
    ASSERT_STREQ(parameters.ParseCommand(line.c_str()), "Many");
    ASSERT_EQ(parameters.GetPositionalCount(), 101u);
    ASSERT_EQ(parameters.GetNamedCount(), 100u);
    EXPECT_STREQ(parameters.GetParameter(1), "p0");
    EXPECT_STREQ(parameters.GetParameter(100), "p99");
    EXPECT_STREQ(parameters.GetNamedParameter("K57"), "57");
    // A shorter line afterwards sees none of the old entries.
    parameters.ParseCommand("Few x");
    // Counts shrink with the new line: nothing from the 101 positional and 100 named entries
    // remains.
    EXPECT_EQ(DescribeParameters(parameters), "Few|x");
}

TEST(ScriptParameters, NamedLookupIgnoresCaseAndTheFirstMatchWins)
{
    CScriptParameters parameters;
    // Entries keep the line's order: NAME, Name, B, A, b. Lookup ignoring case returns the first
    // match, so "name" gives x and not y.
    parameters.ParseCommand("C NAME=x Name=y B=1 A=2 b=3");
    EXPECT_STREQ(parameters.FindNamedParameter("name"), "x");
    EXPECT_STREQ(parameters.GetNamedParameter("nAmE"), "x");
    EXPECT_TRUE(parameters.HasNamedParameter("a"));
    // Keys must match whole; the prefix "NAM" does not match NAME.
    EXPECT_FALSE(parameters.HasNamedParameter("NAM"));
    // A null key gives false rather than failing.
    EXPECT_FALSE(parameters.HasNamedParameter(nullptr));
    // With an alternative key the earliest entry matching either key wins.
    EXPECT_STREQ(parameters.FindNamedParameterAlt("A", "B"), "1");
    EXPECT_STREQ(parameters.FindNamedParameterAlt("a", "missing"), "2");
    EXPECT_STREQ(parameters.FindNamedParameterAlt("missing", "a"), "2");
    // A null alternative behaves like a single key.
    EXPECT_STREQ(parameters.FindNamedParameterAlt("A", nullptr), "2");
    EXPECT_EQ(parameters.FindNamedParameterAlt("X", "Y"), nullptr);
    EXPECT_STREQ(parameters.GetNamedParameterAltDefault("X", "Y", "dflt"), "dflt");
    // "b" meets B=1 before b=3, so the default is not used.
    EXPECT_STREQ(parameters.GetNamedParameterAltDefault("X", "b", "dflt"), "1");
}

TEST(ScriptParameters, PositionalLookup)
{
    CScriptParameters parameters;
    parameters.ParseCommand("Cmd one two");
    // Index 0 is the command name itself; -1 and indexes past the end give null.
    EXPECT_STREQ(parameters.FindParameter(0), "Cmd");
    EXPECT_STREQ(parameters.GetParameter(2), "two");
    EXPECT_EQ(parameters.FindParameter(3), nullptr);
    EXPECT_EQ(parameters.FindParameter(-1), nullptr);
    EXPECT_TRUE(parameters.HasParameter(2));
    EXPECT_FALSE(parameters.HasParameter(3));
}

// A Get without a default raises a fatal error in the SCRIPT module. Its location is the command
// name for a missing position and the first key for a missing named entry: "First", not "Second".
TEST(ScriptParameters, MissingRequiredParametersAreFatal)
{
    CScriptParameters parameters;
    parameters.ParseCommand("Cmd one two Key=v");

    auto positional = brktest::CatchFatal([&] { parameters.GetParameter(5); });
    ASSERT_TRUE(positional);
    EXPECT_STREQ(positional->module(), "SCRIPT");
    EXPECT_STREQ(positional->location(), "Cmd");
    EXPECT_STREQ(positional->message(), "Invalid number of parameters!");

    auto named = brktest::CatchFatal([&] { parameters.GetNamedParameterFloat("Missing"); });
    ASSERT_TRUE(named);
    EXPECT_STREQ(named->module(), "SCRIPT");
    EXPECT_STREQ(named->location(), "Missing");
    EXPECT_STREQ(named->message(), "Parameter not found!");

    auto alternative = brktest::CatchFatal([&] { parameters.GetNamedParameterAltInt("First", "Second"); });
    ASSERT_TRUE(alternative);
    EXPECT_STREQ(alternative->location(), "First");
    EXPECT_STREQ(alternative->message(), "Parameter not found!");

    // Every required family reports; the defaults answer instead.
    EXPECT_FATAL(parameters.GetParameterInt(3), "SCRIPT", "Invalid number of parameters!");
    EXPECT_FATAL(parameters.GetParameterFloat(3), "SCRIPT", "Invalid number of parameters!");
    EXPECT_FATAL(parameters.GetParameterVector(3), "SCRIPT", "Invalid number of parameters!");
    EXPECT_FATAL(parameters.GetParameterColor(3), "SCRIPT", "Invalid number of parameters!");
    EXPECT_FATAL(parameters.GetParameterAngles(3), "SCRIPT", "Invalid number of parameters!");
    EXPECT_FATAL(parameters.GetParameterFlag(3), "SCRIPT", "Invalid number of parameters!");
    EXPECT_FATAL(parameters.GetParameterStream(3), "SCRIPT", "Invalid number of parameters!");
    EXPECT_FATAL(parameters.GetNamedParameterStream("x"), "SCRIPT", "Parameter not found!");
    EXPECT_FATAL(parameters.GetNamedParameterVector("x"), "SCRIPT", "Parameter not found!");
    EXPECT_FATAL(parameters.GetNamedParameterColor("x"), "SCRIPT", "Parameter not found!");
    EXPECT_FATAL(parameters.GetNamedParameterAngles("x"), "SCRIPT", "Parameter not found!");
    EXPECT_FATAL(parameters.GetNamedParameterAlt("x", "y"), "SCRIPT", "Parameter not found!");
    EXPECT_FATAL(parameters.GetNamedParameterAltFloat("x", "y"), "SCRIPT", "Parameter not found!");
    EXPECT_FATAL(parameters.GetNamedParameterAltColor("x", "y"), "SCRIPT", "Parameter not found!");

    // The Default variants return their fallback for a missing index or key and raise nothing.
    EXPECT_EQ(parameters.GetParameterIntDefault(5, 7), 7);
    EXPECT_EQ(parameters.GetNamedParameterIntDefault("x", -3), -3);
    EXPECT_EQ(parameters.GetNamedParameterAltIntDefault("x", "y", 9), 9);
    EXPECT_FALSE(parameters.GetParameterFlagDefault(5, false));
    EXPECT_TRUE(parameters.GetParameterFlagDefault(5, true));
}

// With no line parsed there is no command, so the location of a missing positional is the empty
// string.
TEST(ScriptParameters, MissingPositionalOfAnEmptySetHasNoLocation)
{
    CScriptParameters parameters;
    auto fatal = brktest::CatchFatal([&] { parameters.GetParameter(1); });
    ASSERT_TRUE(fatal);
    EXPECT_STREQ(fatal->location(), "");
    EXPECT_STREQ(fatal->message(), "Invalid number of parameters!");
}

// Indexes: 42 is 1, "12abc" is 3 and reads its leading digits as 12; "abc" reads 0; the
// eleven-digit values clamp to INT_MAX and INT_MIN instead of wrapping; the quoted " +8" keeps its
// blank and plus and still gives 8. As flags, "0" at 8 is false, while "1" at 9 and "2" at 10 are
// both true.
TEST(ScriptParameters, IntegersConvertAsAtoiWithoutOverflow)
{
    CScriptParameters parameters;
    parameters.ParseCommand("N 42 -17 12abc abc 99999999999 -99999999999 \" +8\" 0 1 2");
    EXPECT_EQ(parameters.GetParameterInt(1), 42);
    EXPECT_EQ(parameters.GetParameterInt(2), -17);
    EXPECT_EQ(parameters.GetParameterInt(3), 12);
    EXPECT_EQ(parameters.GetParameterInt(4), 0);
    EXPECT_EQ(parameters.GetParameterInt(5), INT_MAX);
    EXPECT_EQ(parameters.GetParameterInt(6), INT_MIN);
    EXPECT_EQ(parameters.GetParameterInt(7), 8);
    EXPECT_EQ(parameters.GetParameterIntDefault(1, 7), 42);
    EXPECT_FALSE(parameters.GetParameterFlag(8));
    EXPECT_TRUE(parameters.GetParameterFlag(9));
    EXPECT_TRUE(parameters.GetParameterFlagDefault(10, false));
}

// 16777217 is 2^24+1, which no float holds, so it comes back exactly only because the value is a
// double. 4294967295 likewise converts exactly to the largest unsigned value. "2.5x" reads its
// leading 2.5, and "Bad=x" reads 0.
TEST(ScriptParameters, RealsAreDoublePrecisionAndDefaultsStayUnconverted)
{
    CScriptParameters parameters;
    parameters.ParseCommand("F 16777217 2.5x Id=4294967295 Half=.5 Bad=x");
    // Beyond float precision: an id written as a real comes back exactly.
    EXPECT_EQ(parameters.GetParameterFloat(1), 16777217.0);
    EXPECT_EQ(parameters.GetParameterFloat(2), 2.5);
    EXPECT_EQ(static_cast<unsigned>(parameters.GetNamedParameterFloat("id")), 4294967295u);
    EXPECT_EQ(parameters.GetNamedParameterAltFloat("X", "half"), 0.5);
    EXPECT_EQ(parameters.GetNamedParameterFloat("Bad"), 0.0);
    // The float default is widened to double, not parsed again, so the result is
    // static_cast<double>(0.1f) and not 0.1.
    EXPECT_EQ(parameters.GetParameterFloatDefault(9, 0.1f), static_cast<double>(0.1f));
    EXPECT_EQ(parameters.GetParameterFloatDefault(2, 0.1f), 2.5);
    EXPECT_EQ(parameters.GetNamedParameterFloatDefault("none", 1.25f), 1.25);
    EXPECT_EQ(parameters.GetNamedParameterAltFloatDefault("none", "HALF", 1.25f), 0.5);
}

// The braces and the quotes each make one token of several words, and the returned stream reads
// them one value at a time.
TEST(ScriptParameters, StreamsReadSeveralValues)
{
    CScriptParameters parameters;
    parameters.ParseCommand("S {1 2.5 word} List=\"4 5\"");
    std::istringstream in = parameters.GetParameterStream(1);
    int a = 0;
    double b = 0;
    std::string c;
    in >> a >> b >> c;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2.5);
    EXPECT_EQ(c, "word");
    std::istringstream named = parameters.GetNamedParameterStream("list");
    int d = 0, e = 0;
    named >> d >> e;
    EXPECT_EQ(d * 10 + e, 45);
}

// A colour text and the three components ParseColor should produce from it.
struct TripleCase {
    const char* text;
    float x, y, z;
};

class ColourTexts : public ::testing::TestWithParam<TripleCase> {};

TEST_P(ColourTexts, ScaleOnlyWhenAComponentIsAboveOne)
{
    const TripleCase& c = GetParam();
    // All three components are divided by 255 (multiplied by kUnit) only when at least one is
    // strictly above 1. "1.0 1.0 1.0" stays as written; "0.5 2 0.25" scales all three; "-5 1 1"
    // stays, since a negative value is not above 1.
    const CVector3 colour = ParseColor(c.text);
    EXPECT_EQ(colour.x, c.x) << c.text;
    EXPECT_EQ(colour.y, c.y) << c.text;
    EXPECT_EQ(colour.z, c.z) << c.text;
}

// The float nearest 1/255, which the expected values use for scaling.
constexpr float kUnit = 1.0f / 255.0f;

// In "1 x 300", reading stops at x, so 300 is never read and nothing is scaled; in "abc 5 5",
// reading stops at once and all three stay 0.
INSTANTIATE_TEST_SUITE_P(Colours, ColourTexts,
                         ::testing::Values(TripleCase{"0.5 1 0.25", 0.5f, 1.0f, 0.25f},
                                           TripleCase{"1.0 1.0 1.0", 1.0f, 1.0f, 1.0f}, // strictly above 1 scales
                                           TripleCase{"0.5 2 0.25", 0.5f * kUnit, 2.0f * kUnit, 0.25f * kUnit},
                                           TripleCase{"255 128 0", 1.0f, 128.0f * kUnit, 0.0f},
                                           TripleCase{"1.0001 0 0", 1.0001f * kUnit, 0.0f, 0.0f},
                                           TripleCase{"-5 1 1", -5.0f, 1.0f, 1.0f},
                                           // Missing or unreadable components stay 0, and reading stops at the first.
                                           TripleCase{"200", 200.0f * kUnit, 0.0f, 0.0f},
                                           TripleCase{"", 0.0f, 0.0f, 0.0f}, TripleCase{"1 x 300", 1.0f, 0.0f, 0.0f},
                                           TripleCase{"abc 5 5", 0.0f, 0.0f, 0.0f}));

TEST(ScriptParameters, ColourOf255IsWhite)
{
    // The constant is the float nearest 1/255, so 255 scales to exactly 1.
    EXPECT_EQ(ParseColor("255 255 255"), CVector3(1.0f, 1.0f, 1.0f));
    // 128/255 is about 0.50196, within the tolerance of 0.502.
    EXPECT_NEAR(ParseColor("255 128 0").y, 0.502f, 0.0005f);
}

TEST(ScriptParameters, VectorsAndAnglesAreNotScaled)
{
    // At most three values are read: the extra 99 is ignored, a single 7 leaves y and z at 0, and
    // a null text gives the zero vector.
    EXPECT_EQ(ParseVector("1 2 3"), CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(ParseVector("  -1.5\t1e3 .25 99"), CVector3(-1.5f, 1000.0f, 0.25f));
    EXPECT_EQ(ParseVector("300 400 500"), CVector3(300.0f, 400.0f, 500.0f));
    EXPECT_EQ(ParseVector("7"), CVector3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(ParseVector(nullptr), CVector3());
    const CVector3 angles = ParseAngles("180 90 -45");
    // Degrees are multiplied by pi/180 in double and only then narrowed to float, so the expected
    // values are computed the same way.
    EXPECT_EQ(angles.x, static_cast<float>(180.0 * 0.017453292519943295));
    EXPECT_EQ(angles.y, static_cast<float>(90.0 * 0.017453292519943295));
    EXPECT_EQ(angles.z, static_cast<float>(-45.0 * 0.017453292519943295));
}

TEST(ScriptParameters, TripleGettersApplyTheirConversions)
{
    CScriptParameters parameters;
    // "{255 0 0}" is one token, and each getter converts the same text in its own way.
    parameters.ParseCommand("T {255 0 0} Color={0.5 2 0.25} Pos={1 2 3} Rot={0 90 180}");
    // As a colour, 255 scales to 1; as a vector, the same token stays at 255.
    EXPECT_EQ(parameters.GetParameterColor(1), CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(parameters.GetParameterVector(1), CVector3(255.0f, 0.0f, 0.0f));
    EXPECT_EQ(parameters.GetNamedParameterColor("color"), CVector3(0.5f * kUnit, 2.0f * kUnit, 0.25f * kUnit));
    // "Colour" is missing, so the alternative "COLOR" finds Color regardless of case.
    EXPECT_EQ(parameters.GetNamedParameterAltColor("Colour", "COLOR"), parameters.GetNamedParameterColor("Color"));
    EXPECT_EQ(parameters.GetNamedParameterVector("pos"), CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(parameters.GetNamedParameterAngles("rot"), ParseAngles("0 90 180"));
    EXPECT_EQ(parameters.GetParameterAngles(1), ParseAngles("255 0 0"));

    // Defaults come back unchanged, with no scaling or conversion.
    const CVector3 fallback(2.0f, 3.0f, 400.0f);
    // The fallback holds 400, which a colour conversion would scale; it comes back unchanged
    // because defaults are never converted.
    EXPECT_EQ(parameters.GetNamedParameterAltColorDefault("None", "Other", fallback), fallback);
    EXPECT_EQ(parameters.GetNamedParameterVectorDefault("None", fallback), fallback);
    // The fallback is used only when both keys miss; here "POS" finds Pos and its parsed vector is
    // returned.
    EXPECT_EQ(parameters.GetNamedParameterAltVectorDefault("None", "POS", fallback), CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(parameters.GetNamedParameterAnglesDefault("None", fallback), fallback);
    EXPECT_EQ(parameters.GetNamedParameterAnglesDefault("ROT", fallback), ParseAngles("0 90 180"));
}

} // namespace
