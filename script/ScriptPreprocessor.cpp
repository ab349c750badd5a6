/*
 * Turns a script's text and its per-byte positions into preprocessed text. Run normalises blanks
 * and comments, runs the directives, expands macros, then normalises and runs the directives
 * again. Each stage replaces m_program.m_text and m_program.m_positions together, one position per
 * byte, both ending with one end-marker entry. Process copies the text between directives to m_out
 * and passes each "#word" to HandleDirective. The conditional directives share the m_blocks stack,
 * #define and #undef change the program's macro table, and #include reads a file that Process
 * scans where the directive stood. Errors carry the position of the byte they concern.
 */
#include "script/ScriptPreprocessor.h"

#include <cstring>

#include "script/ScriptException.h"
#include "script/ScriptProgram.h"
#include "script/ScriptText.h"

#include "base/filesystem/DirectoryScope.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"

std::vector<SScriptPosition> ScriptBuildPositions(const uint8_t* data, size_t size, uint16_t file)
{
    std::vector<SScriptPosition> positions(size + 1);
    uint16_t row = 0;
    uint16_t col = 0;
    // The loop runs to size inclusive, so the end marker gets a position too. For "ab", line end,
    // "cd", the positions are a(0,0) b(0,1) line end(0,2) c(1,0) d(1,1) marker(1,2); a "\r" before
    // "\n" just takes one more column.
    for (size_t i = 0; i <= size; ++i) {
        SScriptPosition& pos = positions[i];
        pos.row = static_cast<int16_t>(row);
        pos.col = static_cast<int16_t>(col);
        pos.file = file;
        // The byte after a line end ("\r\n" or "\n") starts the next row.
        if (i < size && data[i] == '\n') {
            ++row;
            col = 0;
        } else {
            ++col;
        }
    }
    return positions;
}

namespace {

// Folds every run of blanks into one blank (the first blank's position stays).
void FoldBlanks(std::vector<uint8_t>& text, std::vector<SScriptPosition>& positions)
{
    size_t out = 0;
    // The text always ends with its end marker, which stays out of the fold and is moved behind
    // the last kept byte. "a   b" becomes "a b".
    const size_t last = text.size() - 1; // the end marker
    for (size_t i = 0; i < last; ++i) {
        // Only blanks are folded: line ends are kept, and a blank after a line end still counts as
        // the first of its run.
        if (text[i] == ' ' && out > 0 && text[out - 1] == ' ')
            continue;
        text[out] = text[i];
        positions[out] = positions[i];
        ++out;
    }
    text[out] = text[last];
    positions[out] = positions[last];
    text.resize(out + 1);
    positions.resize(out + 1);
}

} // namespace

void CScriptPreprocessor::Normalise(std::vector<uint8_t>& text, std::vector<SScriptPosition>& positions)
{
    // Tabs become blanks before the fold, so mixed runs of tabs and blanks fold into one blank;
    // the end marker is left untouched.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\t')
            text[i] = ' ';
    FoldBlanks(text, positions);

    // Block comments; string literals and character constants are copied unchanged.
    std::vector<uint8_t> out;
    std::vector<SScriptPosition> outPos;
    out.reserve(text.size());
    outPos.reserve(text.size());
    const uint8_t* begin = text.data();
    const uint8_t* end = begin + text.size() - 1;
    const uint8_t* p = begin;
    auto copy = [&](const uint8_t* from, const uint8_t* to) {
        out.insert(out.end(), from, to);
        outPos.insert(outPos.end(), positions.begin() + (from - begin), positions.begin() + (to - begin));
    };
    while (p < end) {
        if (*p == '"') {
            const uint8_t* start = p;
            // A literal that runs into a line end ends with code 2, at the position where the scan
            // stopped.
            if (ScriptSkipLiteral(p, end) == EScriptLiteralEnd::LineEnd)
                throw CScriptException(2, positions[static_cast<size_t>(p - begin)]);
            copy(start, p);
            continue;
        }
        if (ScriptIsCharConstant(p, end)) {
            copy(p, p + 3);
            p += 3;
            continue;
        }
        if (*p == '/' && p + 1 < end && p[1] == '*') {
            const SScriptPosition at = positions[static_cast<size_t>(p - begin)];
            const uint8_t* q = p + 2;
            while (q + 1 < end && !(q[0] == '*' && q[1] == '/'))
                ++q;
            if (q + 1 >= end) {
                p = end; // never closed: the rest of the text goes
                break;
            }
            p = q + 2;
            if (out.empty() || out.back() != ' ') {
                out.push_back(' ');
                outPos.push_back(at);
            }
            continue;
        }
        copy(p, p + 1);
        ++p;
    }
    // The marker and its position go last, so the layout stays one position per byte with the
    // marker at the end.
    out.push_back(text.back());
    outPos.push_back(positions.back());
    text.swap(out);
    positions.swap(outPos);
    FoldBlanks(text, positions);
    text.shrink_to_fit();
    positions.shrink_to_fit();
}

// The index of the end marker, which is also the length of the text without it.
size_t CScriptPreprocessor::End() const { return m_program.m_text.size() - 1; }

void CScriptPreprocessor::Run()
{
    // Directives run before expansion, so the macro table is filled when expansion starts. The
    // second normalise and directive pass handles the text that expansion produced; m_blocks is
    // cleared at the start of each pass.
    Normalise(m_program.m_text, m_program.m_positions);
    RunDirectives();
    ExpandMacros();
    Normalise(m_program.m_text, m_program.m_positions);
    RunDirectives();
}

void CScriptPreprocessor::RunDirectives()
{
    m_blocks.clear();
    m_out.clear();
    m_outPos.clear();
    m_out.reserve(m_program.m_text.size());
    m_outPos.reserve(m_program.m_text.size());
    // The length excludes the end marker, so Process never treats the marker as text.
    const SInput input{m_program.m_text.data(), m_program.m_positions.data(), End()};
    Process(input);
    m_out.push_back(m_program.m_text.back());
    m_outPos.push_back(m_program.m_positions.back());
    m_program.m_text.swap(m_out);
    m_program.m_positions.swap(m_outPos);
    // Swapping with empty vectors frees the old buffers instead of keeping their capacity between
    // passes.
    std::vector<uint8_t>().swap(m_out);
    std::vector<SScriptPosition>().swap(m_outPos);
}

void CScriptPreprocessor::Append(const SInput& in, size_t from, size_t to)
{
    // Output that would pass kMaxSourceSize ends with code 3 at the first byte that does not fit.
    if (m_out.size() + (to - from) > CScriptProgram::kMaxSourceSize) {
        CScriptException e(3, in.positions[from]);
        e.SetDetail("Out of memory!");
        throw e;
    }
    m_out.insert(m_out.end(), in.text + from, in.text + to);
    m_outPos.insert(m_outPos.end(), in.positions + from, in.positions + to);
}

// The text is scanned once from the start and copied to the output, less the directives and the
// sections they remove. An included file is scanned the same way where its directive stood, so every
// directive is met once, in the order of the text.
void CScriptPreprocessor::Process(const SInput& in)
{
    const uint8_t* begin = in.text;
    const uint8_t* end = begin + in.length;
    // Text is copied lazily, in runs from `copied` up to each directive, so plain text is appended
    // in as few inserts as possible.
    size_t copied = 0; // the input before this index is in the output
    size_t i = 0;
    while (i < in.length) {
        const uint8_t c = begin[i];
        if (c == '"') {
            const uint8_t* p = begin + i;
            // Literals are skipped so that a "#" inside them is not taken as a directive. A
            // literal that is not closed ends with code 5.
            if (ScriptSkipLiteral(p, end) != EScriptLiteralEnd::Closed)
                throw CScriptException(5, in.positions[static_cast<size_t>(p - begin)]);
            i = static_cast<size_t>(p - begin);
            continue;
        }
        if (ScriptIsCharConstant(begin + i, end)) {
            i += 3;
            continue;
        }
        if (c != '#') {
            ++i;
            continue;
        }
        const SScriptPosition at = in.positions[i];
        size_t j = i + 1;
        // A "#" without a name behind it, for example before a digit or a blank, ends with code 9.
        if (j >= in.length || !ScriptIsIdentStart(begin[j]))
            throw CScriptException(9, at);
        while (j < in.length && ScriptIsIdentChar(begin[j]))
            ++j;
        const std::string word(reinterpret_cast<const char*>(begin + i), j - i);
        Append(in, copied, i);
        SIncluded included;
        try {
            // Each handler returns the index where scanning goes on, past the directive or at the
            // next directive of a skipped section. Its errors are placed at the "#".
            i = HandleDirective(in, i, word, included);
        } catch (CScriptException& e) {
            e.SetPosition(at);
            throw;
        }
        copied = i;
        if (!included.text.empty()) {
            // Errors inside the included text keep their own places.
            const SInput nested{included.text.data(), included.positions.data(), included.text.size() - 1};
            // The included text goes to m_out at this point, before the rest of this input. It
            // uses the same m_blocks stack as the text that includes it.
            Process(nested);
        }
    }
    Append(in, copied, in.length);
}

size_t CScriptPreprocessor::HandleDirective(const SInput& in, size_t at, const std::string& word, SIncluded& included)
{
    const size_t after = at + word.size();
    // `word` includes the "#" and must match exactly, so "#defines" and "#DEFINE" end with code 9.
    if (word == "#define")
        return Define(in, after);
    if (word == "#include")
        return Include(in, at, after, included);
    if (word == "#ifndef")
        return IfDefined(in, after, false);
    if (word == "#ifdef")
        return IfDefined(in, after, true);
    if (word == "#undef")
        return Undef(in, after);
    if (word == "#endif")
        return EndIf(after);
    if (word == "#else")
        return Else(in, after);
    throw CScriptException(9);
}

size_t CScriptPreprocessor::Define(const SInput& in, size_t after)
{
    // ParseDefinition leaves p on the line end, so that line end stays in the output.
    const uint8_t* p = in.text + after;
    CScriptMacro macro = CScriptMacroTable::ParseDefinition(p, in.text + in.length);
    m_program.m_macros.Add(macro);
    return static_cast<size_t>(p - in.text);
}

const SScriptInclude* CScriptPreprocessor::FindInclude(uint16_t file) const
{
    // File numbers are given in the order of the records, from 1.
    const auto& includes = m_program.m_includes;
    // File 0 is the main script, which has no record, and a record whose number does not match its
    // place also gives null.
    if (file == 0 || file > includes.size())
        return nullptr;
    const SScriptInclude& record = includes[file - 1u];
    return record.file == file ? &record : nullptr;
}

int CScriptPreprocessor::IncludeDepth(uint16_t file) const
{
    int depth = 1;
    // Counts the file and each file above it: the main script is 1, and a file included from it is
    // 2.
    while (const SScriptInclude* record = FindInclude(file)) {
        ++depth;
        if (record->parentFile >= file)
            break; // parents always have smaller numbers
        file = record->parentFile;
    }
    return depth;
}

const char* CScriptPreprocessor::DirectoryOf(uint16_t file) const
{
    // File 0, and any number without a record, resolves to the script's own directory.
    if (const SScriptInclude* record = FindInclude(file))
        return record->directory.c_str();
    return m_program.m_scriptDirectory.c_str();
}

size_t CScriptPreprocessor::Include(const SInput& in, size_t at, size_t after, SIncluded& included)
{
    const uint8_t* begin = in.text;
    const uint8_t* end = begin + in.length;
    const uint8_t* p = begin + after;
    // Blanks and line ends may stand between "#include" and the quoted name; anything else there
    // ends with code 4.
    while (p < end && (*p == ' ' || *p == '\r' || *p == '\n'))
        ++p;
    if (p >= end || *p != '"')
        throw CScriptException(4);
    ++p;
    const uint8_t* nameStart = p;
    // The name may not span a line end, and an unclosed name ends with code 5.
    while (p < end && *p != '"') {
        if (ScriptIsLineEnd(p, end))
            throw CScriptException(5);
        ++p;
    }
    if (p >= end)
        throw CScriptException(5);
    const std::string name(reinterpret_cast<const char*>(nameStart), static_cast<size_t>(p - nameStart));
    ++p;

    const uint16_t holder = in.positions[at].file;
    // The depth of the including file is checked before anything is read, and the number of
    // includes is capped as well; both end with code 8.
    if (IncludeDepth(holder) > CScriptProgram::kMaxIncludeDepth)
        throw CScriptException(8);
    if (m_program.m_includes.size() >= CScriptProgram::kMaxIncludes)
        throw CScriptException(8);

    CStr directory;
    {
        // Names are taken relative to the including file's directory; both scopes put the current
        // directory back, also when the read fails.
        const CDirectoryScope holderDirectory(DirectoryOf(holder));
        const CDirectoryScope includeDirectory(name.c_str());
        // Only the part after the last backslash is opened. The current directory at that moment
        // is recorded so that includes within this file resolve from it through DirectoryOf.
        const size_t slash = name.rfind('\\');
        const std::string fileName = slash == std::string::npos ? name : name.substr(slash + 1);
        directory = FileShell::GetCurrentDirectory().c_str();
        const CMemoryFile file(fileName.c_str());
        included.text.assign(file.GetData(), file.GetData() + file.GetSize());
    }

    // One above the last record's number, which keeps FindInclude's rule that record k holds
    // number k + 1.
    const uint16_t number =
        m_program.m_includes.empty() ? 1 : static_cast<uint16_t>(m_program.m_includes.back().file + 1);
    included.positions = ScriptBuildPositions(included.text.data(), included.text.size(), number);
    // The end marker gives the file the same layout as the main text, which Normalise and Process
    // rely on.
    included.text.push_back(0xFF);
    Normalise(included.text, included.positions);

    SScriptInclude record;
    record.name = CStr(name.c_str());
    record.directory = directory;
    record.file = number;
    record.parentFile = holder;
    // The directive's own position, in the including file, is kept with the record.
    record.directive = in.positions[at];
    m_program.m_includes.push_back(record);
    return static_cast<size_t>(p - begin);
}

size_t CScriptPreprocessor::FindSectionEnd(const SInput& in, size_t from, bool elseMatches) const
{
    const uint8_t* begin = in.text;
    const uint8_t* end = begin + in.length;
    // Returns the index of the "#" of the "#endif" (or, when elseMatches is set, the "#else") that
    // ends the section at this level, so Process meets that directive next and handles it itself.
    // Reaching the end of the text ends with code 20.
    const uint8_t* p = begin + from;
    int nesting = 0;
    while (p < end) {
        if (*p == '"') {
            ScriptSkipLiteral(p, end);
            continue;
        }
        if (ScriptIsCharConstant(p, end)) {
            p += 3;
            continue;
        }
        if (*p != '#') {
            ++p;
            continue;
        }
        const uint8_t* q = p + 1;
        while (q < end && ScriptIsIdentChar(*q))
            ++q;
        const std::string_view word(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
        // A nested conditional raises the level, so its "#else" and "#endif" are passed over.
        // Literals are skipped, so a "#" inside them is ignored.
        if (word == "#ifdef" || word == "#ifndef") {
            ++nesting;
        } else if (word == "#endif") {
            if (nesting == 0)
                return static_cast<size_t>(p - begin);
            --nesting;
        } else if (word == "#else" && nesting == 0 && elseMatches) {
            return static_cast<size_t>(p - begin);
        }
        p = q;
    }
    throw CScriptException(20);
}

size_t CScriptPreprocessor::IfDefined(const SInput& in, size_t after, bool wantDefined)
{
    const uint8_t* p = in.text + after;
    const std::string name = CScriptMacroTable::ReadMacroName(p, in.text + in.length);
    if (name.empty())
        throw CScriptException(12);
    const size_t nameEnd = static_cast<size_t>(p - in.text);
    const bool defined = m_program.m_macros.Find(name) != nullptr;
    // A block is pushed whether or not its first section is kept, and the matching "#endif" pops
    // it.
    SBlock block;
    size_t next = nameEnd;
    if (defined != wantDefined) {
        // For "#ifdef A x #else y #endif" with A not defined, scanning jumps to "#else"; Else sees
        // firstRemoved and keeps "y".
        next = FindSectionEnd(in, nameEnd, true);
        block.firstRemoved = true;
    }
    m_blocks.push_back(block);
    return next;
}

size_t CScriptPreprocessor::Undef(const SInput& in, size_t after)
{
    const uint8_t* p = in.text + after;
    const std::string name = CScriptMacroTable::ReadMacroName(p, in.text + in.length);
    if (name.empty())
        throw CScriptException(12);
    // An unknown name is ignored here, while Remove alone would end with code 11.
    if (m_program.m_macros.Find(name))
        m_program.m_macros.Remove(name);
    return static_cast<size_t>(p - in.text);
}

size_t CScriptPreprocessor::EndIf(size_t after)
{
    // An "#endif" without an open block ends with code 21.
    if (m_blocks.empty())
        throw CScriptException(21);
    m_blocks.pop_back();
    return after;
}

size_t CScriptPreprocessor::Else(const SInput& in, size_t after)
{
    // An "#else" without an open block, or a second one in the same block, ends with code 22.
    if (m_blocks.empty() || m_blocks.back().elseSeen)
        throw CScriptException(22);
    SBlock& block = m_blocks.back();
    block.elseSeen = true;
    // When the first section was kept, the else section is skipped up to the "#endif" of this
    // level; with elseMatches off, an "#else" does not stop the skip. When the first section was
    // removed, scanning goes on into the else section.
    if (!block.firstRemoved)
        return FindSectionEnd(in, after, false);
    return after;
}

void CScriptPreprocessor::ExpandMacros()
{
    if (m_program.m_macros.Empty())
        return;
    // The work count covers this whole pass, across every use in the text.
    m_program.m_macros.ResetWork();
    // One pass builds the new text: every use is replaced by its expansion, which is complete in
    // itself (every macro inside it has been expanded), so the scan goes on behind it.
    const std::vector<uint8_t>& text = m_program.m_text;
    const std::vector<SScriptPosition>& positions = m_program.m_positions;
    std::vector<uint8_t> out;
    std::vector<SScriptPosition> outPos;
    out.reserve(text.size());
    outPos.reserve(text.size());
    const uint8_t* begin = text.data();
    // `end` excludes the marker, which the final flush copies.
    const uint8_t* end = begin + End();
    const uint8_t* p = begin;
    const uint8_t* copied = begin; // start of the text not yet copied to `out`
    auto flush = [&](const uint8_t* upTo) {
        out.insert(out.end(), copied, upTo);
        outPos.insert(outPos.end(), positions.begin() + (copied - begin), positions.begin() + (upTo - begin));
        copied = upTo;
    };
    std::vector<std::string> args;
    while (p < end) {
        if (*p == '"') {
            ScriptSkipLiteral(p, end);
            continue;
        }
        if (ScriptIsCharConstant(p, end)) {
            p += 3;
            continue;
        }
        // Numbers are skipped whole, so the "e5" in "1e5" is not taken as a name.
        if (ScriptIsDigit(*p)) {
            while (p < end && ScriptIsIdentChar(*p))
                ++p;
            continue;
        }
        if (!ScriptIsIdentStart(*p)) {
            ++p;
            continue;
        }
        const uint8_t* nameStart = p;
        while (p < end && ScriptIsIdentChar(*p))
            ++p;
        // Looked up in place: most names are no macro, so no string is built for them.
        const std::string_view name(reinterpret_cast<const char*>(nameStart), static_cast<size_t>(p - nameStart));
        const CScriptMacro* macro = m_program.m_macros.Find(name);
        if (!macro)
            continue;
        const SScriptPosition at = positions[static_cast<size_t>(nameStart - begin)];
        args.clear();
        if (macro->hasParameters) {
            // A use of a macro with parameters that lacks a "(" right after its name ends with
            // code 13 at the name.
            if (p >= end || *p != '(')
                throw CScriptException(13, at);
            try {
                CScriptMacroTable::ReadCallArguments(p, end, args);
            } catch (CScriptException& e) {
                e.SetPosition(at);
                e.SetDetail(("in macrodefinition: " + std::string(name)).c_str());
                throw;
            }
        }
        std::string expansion;
        try {
            expansion = m_program.m_macros.ExpandCall(name, args, 0);
        } catch (CScriptException& e) {
            // Rebuilds the use for the message, such as "F(1,x)", from the arguments as they were
            // read.
            std::string use(name);
            if (macro->hasParameters) {
                use += '(';
                for (size_t k = 0; k < args.size(); ++k)
                    use += (k ? "," : "") + args[k];
                use += ')';
            }
            e.SetPosition(at);
            e.SetDetail(("in macrodefinition: " + use).c_str());
            throw;
        }
        // Copies the text before the name, then moves `copied` past the name and its arguments, so
        // the use itself is never copied.
        flush(nameStart);
        copied = p;
        // An output that would pass kMaxSourceSize ends with code 3 at the use.
        if (out.size() + expansion.size() > CScriptProgram::kMaxSourceSize) {
            CScriptException e(3, at);
            e.SetDetail("Out of memory!");
            throw e;
        }
        out.insert(out.end(), expansion.begin(), expansion.end());
        // Every byte of the expansion takes the position of the macro name, so errors found later
        // inside it point at the use.
        outPos.insert(outPos.end(), expansion.size(), at);
    }
    flush(end + 1); // the rest and the end marker
    m_program.m_text.swap(out);
    m_program.m_positions.swap(outPos);
}
