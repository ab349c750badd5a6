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
// 0, counted in 16 bits; a "\r\n" or a lone "\n" ends a row.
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
    // A text being scanned for directives: the main text or an included file's.
    struct SInput {
        const uint8_t* text;
        const SScriptPosition* positions;
        size_t length; // without the end marker
    };
    // The normalised text of a file brought in by "#include".
    struct SIncluded {
        std::vector<uint8_t> text;
        std::vector<SScriptPosition> positions;
    };

    void RunDirectives();
    void Process(const SInput& in);
    void Append(const SInput& in, size_t from, size_t to);
    void ExpandMacros();
    // Handles the directive at `at` (the "#"); answers where the scan goes on (the text between is
    // dropped).
    size_t HandleDirective(const SInput& in, size_t at, const std::string& word, SIncluded& included);
    size_t Define(const SInput& in, size_t after);
    size_t Include(const SInput& in, size_t at, size_t after, SIncluded& included);
    size_t IfDefined(const SInput& in, size_t after, bool wantDefined);
    size_t Undef(const SInput& in, size_t after);
    size_t EndIf(size_t after);
    size_t Else(const SInput& in, size_t after);
    // From `from`, the index of the "#" of the "#else" or "#endif" that matches an open section
    // (nested sections skipped whole); code 20 when none in this file.
    size_t FindSectionEnd(const SInput& in, size_t from, bool elseMatches) const;
    const SScriptInclude* FindInclude(uint16_t file) const;
    int IncludeDepth(uint16_t file) const;
    const char* DirectoryOf(uint16_t file) const;
    size_t End() const; // index of the end marker of the program's text

    CScriptProgram& m_program;
    std::vector<SBlock> m_blocks;
    std::vector<uint8_t> m_out;
    std::vector<SScriptPosition> m_outPos;
};
