// The content generators (tools/) must make the same bytes whatever compiler builds them. The order in
// which a call's arguments are evaluated is the compiler's choice, so a call with two or more random
// draws among its arguments gives other content under another compiler. This check reads the tools'
// sources and names every such call with its line; the draws are the generators' noise and random
// sources (`x.Next()`, `x.Below(n)`) and the C library's `rand()`.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The text with comments and the insides of string and character literals blanked (line ends kept).
std::string CodeOnly(const std::string& text)
{
    std::string out = text;
    for (std::size_t i = 0; i < out.size();) {
        if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const std::size_t end = std::min(
                out.size(), out.find("*/", i + 2) == std::string::npos ? out.size() : out.find("*/", i + 2) + 2);
            for (; i < end; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
        } else if (out.compare(i, 2, "R\"") == 0) {
            const std::size_t open = out.find('(', i);
            const std::string close = ")" + out.substr(i + 2, open - i - 2) + "\"";
            const std::size_t found = out.find(close, open);
            const std::size_t end = found == std::string::npos ? out.size() : found + close.size();
            for (++i; i + 1 < end; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            i = end;
        } else if (out[i] == '"' ||
                   (out[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(out[i - 1]))))) {
            const char quote = out[i++];
            while (i < out.size() && out[i] != quote && out[i] != '\n') {
                if (out[i] == '\\' && i + 1 < out.size())
                    out[i++] = ' ';
                out[i++] = ' ';
            }
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The lines of the calls in `source` that have two or more random draws among their arguments. A block
// in braces that holds a statement (a lambda's body) is its own code: its draws are not the call's.
std::vector<int> CallsWithSeveralDraws(const std::string& source)
{
    static const std::regex kDraw(R"((\.|->)\s*(Next|Below)\s*\(|(^|[^\w.>:])(rand)\s*\(\s*\))");
    const std::string code = CodeOnly(source);
    std::vector<bool> draw_at(code.size(), false);
    for (auto it = std::sregex_iterator(code.begin(), code.end(), kDraw); it != std::sregex_iterator(); ++it)
        draw_at[static_cast<std::size_t>((*it)[4].matched ? it->position(4) : it->position())] = true;

    // The matching close of every bracket.
    std::vector<std::size_t> match(code.size(), std::string::npos), stack;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '(' || c == '{' || c == '[')
            stack.push_back(i);
        else if ((c == ')' || c == '}' || c == ']') && !stack.empty()) {
            match[stack.back()] = i;
            stack.pop_back();
        }
    }
    static const char* const kNotCalls[] = {"if", "while", "for", "switch", "return", "sizeof", "catch"};
    std::vector<int> lines;
    for (std::size_t open = 0; open < code.size(); ++open) {
        if (code[open] != '(' || match[open] == std::string::npos)
            continue;
        // A call: a name (or a template's closing angle) before the parenthesis.
        std::size_t before = open;
        while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1])))
            --before;
        if (before == 0 || !(IsWordChar(code[before - 1]) || code[before - 1] == '>'))
            continue;
        std::size_t word = before;
        while (word > 0 && IsWordChar(code[word - 1]))
            --word;
        const std::string name = code.substr(word, before - word);
        if (std::find(std::begin(kNotCalls), std::end(kNotCalls), name) != std::end(kNotCalls))
            continue;
        int draws = 0;
        for (std::size_t i = open + 1; i < match[open]; ++i) {
            if (code[i] == '{' && match[i] != std::string::npos &&
                code.substr(i, match[i] - i).find(';') != std::string::npos) {
                i = match[i];
                continue;
            }
            if (draw_at[i])
                ++draws;
        }
        if (draws >= 2) {
            const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + open, '\n'));
            if (lines.empty() || lines.back() != line)
                lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

TEST(ContentToolsDrawOrder, TheCheckFindsACallWithSeveralDrawsAmongItsArguments)
{
    const struct {
        const char* what;
        const char* source;
        std::vector<int> lines;
    } cases[] = {
        {"two draws in two arguments", "f(n.Next(), n.Next());", {1}},
        {"draws inside nested calls of the arguments",
         "Prism(m, {x, y}, 3 + std::abs(n.Next()),\n  g(n.Next()), 5);",
         {1}},
        {"two draws in one argument", "v.push_back(n.Next() - n.Next());", {1}},
        {"a draw through a pointer and a bounded draw", "Place(r->Next(), random.Below(3));", {1}},
        {"the C library's draws", "Put(rand(), rand() % 4);", {1}},
        {"one draw a statement", "const double a = n.Next();\nconst double b = n.Next();\nf(a, b);", {}},
        {"one draw an argument's call", "f(std::abs(n.Next()), 2);", {}},
        {"a conditional's draws are sequenced", "m = r.Below(5) == 0 ? -9 : (r.Below(3) == 0 ? r.Below(3) : 1);", {}},
        {"a lambda's statements are its own", "Synth(1.0, [&](double) { x = n.Next(); return n.Next(); });", {}},
        {"draws named in comments and strings", "f(a, b); // n.Next(), n.Next()\ng(\"n.Next() n.Next()\", 1);", {}},
        {"a condition is no call", "if (n.Next() > 0 && n.Next() > 0)\n  f();", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallsWithSeveralDraws(c.source), c.lines) << c.what;
}

TEST(ContentToolsDrawOrder, NoGeneratorLeavesTheOrderOfItsDrawsToTheCompiler)
{
    const fs::path tools = fs::path(BRK_SOURCE_DIR) / "tools";
    std::string offences;
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tools)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        for (int line : CallsWithSeveralDraws(text.str()))
            offences += fs::relative(entry.path(), BRK_SOURCE_DIR).string() + ":" + std::to_string(line) + "\n";
    }
    EXPECT_GE(files, 10); // the generators were found
    EXPECT_EQ(offences, "") << "calls with two or more random draws among their arguments";
}

} // namespace
