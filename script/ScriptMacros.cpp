/*
 * Keeps the table of macros and rewrites script text with each macro use replaced by its
 * expansion. ParseDefinition reads the text after a define into a CScriptMacro, which Add stores
 * only under a name not yet taken. ReadCallArguments splits the parenthesised arguments of a use.
 * Expand copies literals, character constants and numbers unchanged and passes each name found in
 * the table to ExpandCall, which expands the arguments, puts them in place of the parameters in
 * the body and runs Expand again on the result. The two recurse with a growing depth, and m_work
 * adds up the bytes produced until ResetWork clears it, so runaway expansions end with code 17.
 */
#include "script/ScriptMacros.h"

#include "script/ScriptException.h"
#include "script/ScriptText.h"

namespace {

// Views the text as unsigned bytes, so the byte tests below see values from 0 to 255.
const uint8_t* Bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Leaves p behind the name. When the byte at p cannot start a name (a digit, "+", the end), it
// returns an empty string and p does not move.
std::string ReadName(const uint8_t*& p, const uint8_t* end)
{
    const uint8_t* start = p;
    if (p < end && ScriptIsIdentStart(*p)) {
        ++p;
        while (p < end && ScriptIsIdentChar(*p))
            ++p;
    }
    return std::string(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
}

// Bounds one text under construction; it is called after each append, so a text that keeps growing
// stops as soon as it passes the limit.
void CheckSize(const std::string& text)
{
    if (text.size() > CScriptMacroTable::kMaxExpansionSize)
        throw CScriptException(17);
}

} // namespace

// m_work is mutable so the const expansion methods can count. The total grows across every call
// until ResetWork, so it bounds a whole pass and not one call.
void CScriptMacroTable::CountWork(size_t bytes) const
{
    m_work += bytes;
    if (m_work > kMaxExpansionWork)
        throw CScriptException(17);
}

// Only blanks are skipped: a line end stops the skip, so a directive whose name stands on the next
// line reads an empty name.
std::string CScriptMacroTable::ReadMacroName(const uint8_t*& p, const uint8_t* end)
{
    while (p < end && *p == ' ')
        ++p;
    return ReadName(p, end);
}

CScriptMacro CScriptMacroTable::ParseDefinition(const uint8_t*& p, const uint8_t* end)
{
    CScriptMacro macro;
    macro.name = ReadMacroName(p, end);
    if (macro.name.empty())
        throw CScriptException(12);

    // Only a "(" directly after the name starts a parameter list; in "NAME (x)" there is no list
    // and the body is "(x)".
    if (p < end && *p == '(') {
        macro.hasParameters = true;
        ++p;
        // Every parameter list names at least one parameter: "()" lacks a name like "(a,)" does.
        for (;;) {
            while (p < end && *p == ' ')
                ++p;
            // A list cut off by a line end or by the end of the text also ends with 13, while a
            // parameter that begins with a digit ends with 14.
            if (p >= end || *p == ',' || *p == ')' || ScriptIsLineEnd(p, end))
                throw CScriptException(13);
            if (!ScriptIsIdentStart(*p))
                throw CScriptException(14);
            macro.parameters.push_back(ReadName(p, end));
            while (p < end && *p == ' ')
                ++p;
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == ')') {
                ++p;
                break;
            }
            // After a parameter name only "," or ")" may follow, so "(a b)" ends here with code
            // 15.
            throw CScriptException(15);
        }
    }

    // The body: the rest of the line after one blank; a backslash before the line end (after at most
    // one blank) joins the next line, dropping the line end and one blank after it.
    if (p < end && *p == ' ')
        ++p;
    while (p < end && !ScriptIsLineEnd(p, end)) {
        const uint8_t c = *p;
        // A blank before the line end, the text end or a backslash is dropped, so the body keeps
        // no trailing blank; any other blank is kept.
        if (c == ' ') {
            const uint8_t* next = p + 1;
            if (next >= end || ScriptIsLineEnd(next, end) || *next == '\\') {
                ++p;
                continue;
            }
            macro.body += ' ';
            ++p;
            continue;
        }
        // Trace: "1 \", then a line end, then " 2" gives the body "12", because the blank before
        // the backslash and the one after the line end are both dropped. A backslash not followed
        // by a line end is kept as an ordinary character.
        if (c == '\\') {
            const uint8_t* q = p + 1;
            if (q < end && *q == ' ')
                ++q;
            if (const size_t lineEnd = ScriptLineEndLength(q, end)) {
                q += lineEnd;
                if (q < end && *q == ' ')
                    ++q;
                // A continuation with nothing after it ends with code 16.
                if (q >= end)
                    throw CScriptException(16);
                p = q;
                continue;
            }
        }
        macro.body += static_cast<char>(c);
        ++p;
    }
    return macro;
}

void CScriptMacroTable::ReadCallArguments(const uint8_t*& p, const uint8_t* end, std::vector<std::string>& args)
{
    args.clear();
    if (p >= end || *p != '(')
        throw CScriptException(13);
    ++p;
    std::string current;
    bool any = false; // something was read (a "," or a character): "()" has no argument
    for (;;) {
        if (p >= end)
            throw CScriptException(19);
        const uint8_t c = *p;
        if (c == ')') {
            ++p;
            // "()" adds no argument, so it never matches a macro's parameters, since every list
            // has at least one. "(a,)" gives "a" and an empty last argument, because the comma set
            // `any`.
            if (any || !current.empty())
                args.push_back(std::move(current));
            return;
        }
        // Line ends inside the arguments vanish without leaving a blank, so an argument split as
        // "a", line end, "b" reads as "ab".
        if (const size_t lineEnd = ScriptLineEndLength(p, end)) {
            p += lineEnd;
            continue;
        }
        if (c == ',') {
            args.push_back(std::move(current));
            current.clear();
            any = true;
            ++p;
            // Blanks and line ends after a comma are skipped, so the next argument does not start
            // with them.
            while (p < end && (*p == ' ' || ScriptIsLineEnd(p, end)))
                p += *p == ' ' ? 1 : ScriptLineEndLength(p, end);
            continue;
        }
        // An inner group is copied whole, commas included, so "f(g(a,b),c)" gives the two
        // arguments "g(a,b)" and "c". The level reaches 0 again only at the ")" that matches the
        // group's "(".
        if (c == '(') {
            int level = 0;
            while (true) {
                if (p >= end)
                    throw CScriptException(23);
                // A literal inside the group is copied whole, so a parenthesis within it does not
                // change the level.
                if (*p == '"') {
                    const uint8_t* start = p;
                    ScriptSkipLiteral(p, end);
                    current.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
                    continue;
                }
                if (*p == '(')
                    ++level;
                else if (*p == ')')
                    --level;
                current += static_cast<char>(*p++);
                if (level == 0)
                    break;
            }
            any = true;
            continue;
        }
        if (c == '"') {
            const uint8_t* start = p;
            ScriptSkipLiteral(p, end);
            current.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
            any = true;
            continue;
        }
        // A run of blanks becomes one blank, or none before "," or ")". "( a , b )" therefore
        // reads " a" and "b": the blank at the start is kept, and blanks after a comma were
        // already skipped.
        if (c == ' ') {
            while (p < end && *p == ' ')
                ++p;
            if (p < end && *p != ',' && *p != ')')
                current += ' ';
            continue;
        }
        current += static_cast<char>(c);
        any = true;
        ++p;
    }
}

void CScriptMacroTable::Add(const CScriptMacro& macro)
{
    // Find compares the whole name, so the table holds at most one macro for each name.
    if (Find(macro.name)) {
        CScriptException e(10);
        e.SetDetail(macro.name.c_str());
        throw e;
    }
    m_macros.push_back(macro);
}

void CScriptMacroTable::Remove(std::string_view name)
{
    // Names are unique (see Add), so the first match is the only one.
    for (auto it = m_macros.begin(); it != m_macros.end(); ++it) {
        if (it->name == name) {
            m_macros.erase(it);
            return;
        }
    }
    throw CScriptException(11);
}

// Returns a pointer into m_macros, so it stays valid only until Add, Remove or Clear changes the
// vector.
const CScriptMacro* CScriptMacroTable::Find(std::string_view name) const
{
    for (const CScriptMacro& m : m_macros)
        if (m.name == name)
            return &m;
    return nullptr;
}

std::string CScriptMacroTable::Expand(std::string_view text, int depth) const
{
    std::string out;
    out.reserve(text.size());
    const uint8_t* p = Bytes(text);
    const uint8_t* end = p + text.size();
    std::vector<std::string> args;
    while (p < end) {
        const uint8_t c = *p;
        // Literals are copied unchanged, so names inside them are never expanded.
        if (c == '"') {
            const uint8_t* start = p;
            ScriptSkipLiteral(p, end);
            out.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
            continue;
        }
        if (ScriptIsCharConstant(p, end)) {
            out.append(reinterpret_cast<const char*>(p), 3);
            p += 3;
            continue;
        }
        if (ScriptIsIdentStart(c)) {
            std::string name = ReadName(p, end);
            const CScriptMacro* macro = Find(name);
            if (!macro) {
                out += name;
                continue;
            }
            args.clear();
            // A use of a macro with parameters must be followed directly by "("; otherwise
            // ReadCallArguments ends with code 13.
            if (macro->hasParameters)
                ReadCallArguments(p, end, args);
            // depth + 1 counts nesting, so a macro that reaches itself passes kMaxExpansionDepth
            // and ends with code 17.
            const std::string expansion = ExpandCall(name, args, depth + 1);
            CountWork(expansion.size());
            out += expansion;
            CheckSize(out);
            continue;
        }
        if (ScriptIsDigit(c)) {
            // A number with letters behind it (1e5, 0x1F, 3u) is no name.
            while (p < end && ScriptIsIdentChar(*p))
                out += static_cast<char>(*p++);
            continue;
        }
        out += static_cast<char>(c);
        ++p;
    }
    return out;
}

std::string CScriptMacroTable::ExpandCall(std::string_view name, const std::vector<std::string>& args, int depth) const
{
    // The caller has already raised the depth: Expand passes depth + 1, and the preprocessor
    // starts at 0.
    if (depth > kMaxExpansionDepth)
        throw CScriptException(17);
    const CScriptMacro* macro = Find(name);
    if (!macro)
        throw CScriptException(11);
    // A mismatch such as two arguments for a one-parameter macro ends with code 18.
    if (args.size() != macro->parameters.size())
        throw CScriptException(18);

    std::vector<std::string> expanded;
    expanded.reserve(args.size());
    // Each argument is expanded once, at this depth, before it is put in place, however often its
    // parameter appears in the body.
    for (const std::string& arg : args)
        expanded.push_back(Expand(arg, depth));

    // Parameters are replaced first, so that a macro called inside the body receives the arguments
    // of this use; the result is then expanded like any text.
    std::string substituted;
    const uint8_t* p = Bytes(macro->body);
    const uint8_t* end = p + macro->body.size();
    while (p < end) {
        const uint8_t c = *p;
        if (c == '"') {
            const uint8_t* start = p;
            // A literal in the body that is not closed ends with code 2.
            if (ScriptSkipLiteral(p, end) != EScriptLiteralEnd::Closed)
                throw CScriptException(2);
            substituted.append(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
            continue;
        }
        if (ScriptIsCharConstant(p, end)) {
            substituted.append(reinterpret_cast<const char*>(p), 3);
            p += 3;
            continue;
        }
        if (ScriptIsIdentStart(c)) {
            std::string token = ReadName(p, end);
            size_t i = 0;
            // Only whole names match a parameter. With parameters (a,b) and arguments "1" and "x",
            // the body "a+ab" becomes "1+ab".
            for (; i < macro->parameters.size(); ++i)
                if (macro->parameters[i] == token)
                    break;
            if (i < macro->parameters.size())
                substituted += expanded[i];
            else
                substituted += token;
            CheckSize(substituted);
            continue;
        }
        if (ScriptIsDigit(c)) {
            while (p < end && ScriptIsIdentChar(*p))
                substituted += static_cast<char>(*p++);
            continue;
        }
        substituted += static_cast<char>(c);
        ++p;
    }
    // The substituted body counts toward the pass total and is expanded again, so macros used in
    // the body, including names that came in through the arguments, are expanded at this same
    // depth.
    CountWork(substituted.size());
    return Expand(substituted, depth);
}
