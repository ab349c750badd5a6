#pragma once
// The macro facility of the script preprocessor: macro records, reading a "#define" definition,
// reading the arguments of a use, and the textual expansion of uses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CScriptMacro {
public:
    std::string name;
    std::string body;
    std::vector<std::string> parameters;
    bool hasParameters = false; // defined with a parenthesised list directly after the name
};

class CScriptMacroTable {
public:
    // Expansions nested deeper than this (a macro that reaches itself) end with code 17.
    static constexpr int kMaxExpansionDepth = 256;
    // An expansion that grows beyond this many bytes ends with code 17, and so does a pass of
    // expansions that produces more than kMaxExpansionWork bytes in all (uses nested in arguments
    // double the text at every level).
    static constexpr size_t kMaxExpansionSize = 1u << 20;
    static constexpr size_t kMaxExpansionWork = 32u << 20;

    // Reads what follows "#define" at p (up to the end of its line and its continuations): codes 12
    // to 16. `p` is left on the line end (or the end of the text) that ends the definition.
    static CScriptMacro ParseDefinition(const uint8_t*& p, const uint8_t* end);
    // Skips blanks on the current line and reads a name; empty when none follows.
    static std::string ReadMacroName(const uint8_t*& p, const uint8_t* end);
    // Reads the arguments of a use; `p` stands directly behind the macro name (code 13 when no "("
    // follows, 19 at the end of the text, 23 for an unclosed inner parenthesis). `p` is left behind
    // the closing ")".
    static void ReadCallArguments(const uint8_t*& p, const uint8_t* end, std::vector<std::string>& args);

    void Add(const CScriptMacro& macro); // code 10 (detail: the name) when the name is taken
    void Remove(std::string_view name);  // code 11 when there is none
    const CScriptMacro* Find(std::string_view name) const;
    void Clear() { m_macros.clear(); }
    // Starts counting the work of a new expansion pass.
    void ResetWork() const { m_work = 0; }
    bool Empty() const { return m_macros.empty(); }

    // The text with every macro use expanded.
    std::string Expand(std::string_view text, int depth = 0) const;
    // The expansion of one use: codes 11, 18, 2, 17.
    std::string ExpandCall(std::string_view name, const std::vector<std::string>& args, int depth = 0) const;

private:
    void CountWork(size_t bytes) const;

    std::vector<CScriptMacro> m_macros;
    mutable size_t m_work = 0;
};
