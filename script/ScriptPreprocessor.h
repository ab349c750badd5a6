#pragma once
// The script preprocessor: normalising the text (tabs, blank runs, block comments), carrying out the
// directives and expanding macro uses, in place in a program's source buffers.

#include <cstdint>
#include <string>
#include <vector>

#include "script/ScriptPosition.h"

class CScriptProgram;
struct SScriptInclude;

// Builds the position records of a file's bytes (plus one for the end marker): rows and columns from
// 0, counted in 16 bits; only "\r\n" ends a row.
std::vector<SScriptPosition> ScriptBuildPositions(const uint8_t* data, size_t size, uint16_t file);

class CScriptPreprocessor {
public:
    explicit CScriptPreprocessor(CScriptProgram& program) : m_program(program) {}

    // Normalise and run directives, expand macros, normalise and run directives again.
    void Run();

    // Steps 1-4 of normalising, on any text with its positions (the end marker included).
    static void Normalise(std::vector<uint8_t>& text, std::vector<SScriptPosition>& positions);

private:
    struct SBlock {
        bool firstRemoved = false;
        bool elseSeen = false;
    };

    void RunDirectives();
    void ExpandMacros();
    // Handles the directive at `at` (the "#"); answers where the scan goes on.
    size_t HandleDirective(size_t at, const std::string& word);
    size_t Define(size_t at, size_t after);
    size_t Include(size_t at, size_t after);
    size_t IfDefined(size_t at, size_t after, bool wantDefined);
    size_t Undef(size_t at, size_t after);
    size_t EndIf(size_t at, size_t after);
    size_t Else(size_t at, size_t after);
    // From `from`, the index of the "#" of the "#else" or "#endif" that matches an open section
    // (nested sections skipped whole); code 20 when none.
    size_t FindSectionEnd(size_t from, bool elseMatches) const;
    const SScriptInclude* FindInclude(uint16_t file) const;
    int IncludeDepth(uint16_t file) const;
    const char* DirectoryOf(uint16_t file) const;

    void Cut(size_t at, size_t count);
    void Splice(size_t at, size_t removeCount, const uint8_t* data, const SScriptPosition* positions, size_t count);
    size_t End() const; // index of the end marker

    CScriptProgram& m_program;
    std::vector<SBlock> m_blocks;
};
