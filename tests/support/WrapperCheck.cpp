/*
 * Checks a script's text for calls and directives outside an allowed set. ScriptCode first blanks
 * out comments and the contents of string literals, so that neither can pass for code.
 * ScriptCallFaults then takes that result and gathers the script's own procedure definitions
 * through OwnProcedures. It reports every other called name that is not a keyword or in the
 * caller's allowed set, and after those every '#' directive other than define and include. The
 * helpers share one idea of a word: letters, digits and '_', with a name starting on a letter or
 * '_'.
 */
#include "tests/support/WrapperCheck.h"

#include <cctype>

namespace brktest {

std::string ScriptCode(const std::string& text)
{
    std::string code;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            // i lands on the closing '/', so the loop's ++i steps past it; an unclosed comment
            // runs to the end of the text.
            i = end == std::string::npos ? text.size() : end + 1;
            code += ' ';
        } else if (text.compare(i, 2, "//") == 0) {
            // The newline is kept so that line starts, which OwnProcedures depends on, survive;
            // with no newline the rest of the text is comment.
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
            code += '\n';
        } else if (text[i] == '"') {
            const std::size_t end = text.find('"', i + 1);
            code += "\"\"";
            // The next '"' closes the literal; with none, the rest of the text is dropped.
            i = end == std::string::npos ? text.size() : end;
        } else {
            code += text[i];
        }
    }
    return code;
}

namespace {

// The script language's letters, as the checks read names: ASCII letters, digits and '_'.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::size_t SkipBlanks(const std::string& code, std::size_t i)
{
    while (i < code.size() && IsBlank(code[i]))
        ++i;
    return i;
}

std::size_t WordEnd(const std::string& code, std::size_t i)
{
    while (i < code.size() && IsWordChar(code[i]))
        ++i;
    return i;
}

// The procedures the script defines: at a line's start (after blanks), a result type, blanks, the name and
// its opening parenthesis.
std::set<std::string> OwnProcedures(const std::string& code)
{
    std::set<std::string> own;
    for (std::size_t line = 0; line < code.size(); ++line) {
        // Only the text's start or a position just after a newline can begin a definition.
        if (line > 0 && code[line - 1] != '\n')
            continue;
        const std::size_t type = SkipBlanks(code, line);
        const std::size_t typeEnd = WordEnd(code, type);
        const std::string word = code.substr(type, typeEnd - type);
        if (word != "void" && word != "long" && word != "float" && word != "string")
            continue;
        const std::size_t name = SkipBlanks(code, typeEnd);
        // A blank must separate type and name, so `long(x)` defines nothing.
        if (name == typeEnd || name >= code.size() || !IsNameStart(code[name]))
            continue;
        const std::size_t nameEnd = WordEnd(code, name);
        const std::size_t paren = SkipBlanks(code, nameEnd);
        if (paren < code.size() && code[paren] == '(')
            own.insert(code.substr(name, nameEnd - name));
    }
    return own;
}

} // namespace

std::vector<std::string> ScriptCallFaults(const std::string& code, const std::set<std::string>& allowed)
{
    std::vector<std::string> faults;
    const std::set<std::string> own = OwnProcedures(code);
    const std::set<std::string> keywords = {"if", "while", "for", "return", "switch", "sizeof"};
    // A call: a name (the run of word characters from its first letter or '_') with an opening
    // parenthesis after it.
    for (std::size_t i = 0; i < code.size();) {
        if (!IsWordChar(code[i])) {
            ++i;
            continue;
        }
        const std::size_t end = WordEnd(code, i);
        std::size_t start = i;
        // Leading digits are skipped, so in `2foo(` the call is of foo; a run of digits alone
        // leaves start at end and is ignored.
        while (start < end && !IsNameStart(code[start]))
            ++start;
        const std::size_t paren = SkipBlanks(code, end);
        if (start < end && paren < code.size() && code[paren] == '(') {
            const std::string name = code.substr(start, end - start);
            // Each occurrence adds its own fault, so a name called twice is reported twice.
            if (!keywords.count(name) && !own.count(name) && !allowed.count(name))
                faults.push_back("calls " + name);
        }
        // Jumping to the run's end examines each word once and never reads its tail as a separate
        // name.
        i = end;
    }
    // A directive: '#', blanks, and its word.
    for (std::size_t hash = code.find('#'); hash != std::string::npos; hash = code.find('#', hash + 1)) {
        const std::size_t word = SkipBlanks(code, hash + 1);
        const std::size_t wordEnd = WordEnd(code, word);
        // A '#' with no word after it, as before '(' or at the end, reports nothing.
        if (wordEnd == word)
            continue;
        const std::string directive = code.substr(word, wordEnd - word);
        if (directive != "define" && directive != "include")
            faults.push_back("#" + directive);
    }
    return faults;
}

} // namespace brktest
