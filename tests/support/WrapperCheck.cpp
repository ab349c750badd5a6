#include "tests/support/WrapperCheck.h"

#include <regex>

namespace brktest {

std::string ScriptCode(const std::string& text)
{
    std::string code;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
            code += ' ';
        } else if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
            code += '\n';
        } else if (text[i] == '"') {
            const std::size_t end = text.find('"', i + 1);
            code += "\"\"";
            i = end == std::string::npos ? text.size() : end;
        } else {
            code += text[i];
        }
    }
    return code;
}

std::vector<std::string> ScriptCallFaults(const std::string& code, const std::set<std::string>& allowed)
{
    std::vector<std::string> faults;
    std::set<std::string> own;
    const std::regex definition(R"((?:^|\n)\s*(?:void|long|float|string)\s+([A-Za-z_]\w*)\s*\()");
    for (std::sregex_iterator m(code.begin(), code.end(), definition), end; m != end; ++m)
        own.insert((*m)[1].str());
    const std::set<std::string> keywords = {"if", "while", "for", "return", "switch", "sizeof"};
    const std::regex call(R"(([A-Za-z_]\w*)\s*\()");
    for (std::sregex_iterator m(code.begin(), code.end(), call), end; m != end; ++m) {
        const std::string name = (*m)[1].str();
        if (!keywords.count(name) && !own.count(name) && !allowed.count(name))
            faults.push_back("calls " + name);
    }
    const std::regex directive(R"(#\s*(\w+))");
    for (std::sregex_iterator m(code.begin(), code.end(), directive), end; m != end; ++m)
        if ((*m)[1].str() != "define" && (*m)[1].str() != "include")
            faults.push_back("#" + (*m)[1].str());
    return faults;
}

} // namespace brktest
