/*
 * Turns a CScriptProgram's text into node trees: top-level statements fill the global procedure's
 * body, procedure definitions fill their own records' bodies, and struct definitions are appended
 * to the program's types. A scanner on m_cursor reads names, constants and operators.
 * ParseExpression, with ParseBinary, ParsePrefix and ParseIndex, builds expression trees by
 * comparing the ranks in kOperators; whenever an item read ahead belongs to an outer level,
 * m_cursor is rewound to m_itemStart. Every error is thrown as a CScriptException with a numeric
 * code and a position. CompileProgram drives the run: once the text is read, it binds names to
 * local slots, then to globals, resets frames and runs the specialiser.
 */
#include "script/ScriptCompiler.h"

#include <cstdlib>
#include <cstring>

#include "script/ScriptException.h"
#include "script/ScriptInterpreter.h"
#include "script/ScriptSpecialiser.h"
#include "script/ScriptText.h"

namespace {

// Rank = row number. "/" before "*", "+" before "-", "||" before "|" and "&", "&&" after them.
const SScriptOperator kOperators[] = {
    {"::", SScriptOperator::kPrefix, EScriptOp::Global, 1},
    {".", SScriptOperator::kBinary, EScriptOp::Member, 2},
    {"[", SScriptOperator::kIndex, EScriptOp::Index, 3},
    {"!", SScriptOperator::kPrefix, EScriptOp::Not, 4},
    {"/", SScriptOperator::kBinary, EScriptOp::Divide, 5},
    {"*", SScriptOperator::kBinary, EScriptOp::Multiply, 6},
    {"+", SScriptOperator::kBinary, EScriptOp::Add, 7},
    {"-", SScriptOperator::kBinary, EScriptOp::Subtract, 8},
    {"<", SScriptOperator::kBinary, EScriptOp::Less, 9},
    {"<=", SScriptOperator::kBinary, EScriptOp::LessEqual, 10},
    {">", SScriptOperator::kBinary, EScriptOp::Greater, 11},
    {">=", SScriptOperator::kBinary, EScriptOp::GreaterEqual, 12},
    {"==", SScriptOperator::kBinary, EScriptOp::Equal, 13},
    {"!=", SScriptOperator::kBinary, EScriptOp::NotEqual, 14},
    {"||", SScriptOperator::kBinary, EScriptOp::LogicalOr, 15},
    {"|", SScriptOperator::kBinary, EScriptOp::BitOr, 16},
    {"&", SScriptOperator::kBinary, EScriptOp::BitAnd, 17},
    {"&&", SScriptOperator::kBinary, EScriptOp::LogicalAnd, 18},
    {"=", SScriptOperator::kBinary, EScriptOp::Assign, 19},
    {"+=", SScriptOperator::kBinary, EScriptOp::AddAssign, 20},
    {"-=", SScriptOperator::kBinary, EScriptOp::SubtractAssign, 21},
    {"return", SScriptOperator::kNone, EScriptOp::Return, 22},
    {"break", SScriptOperator::kNone, EScriptOp::Break, 23},
    {"continue", SScriptOperator::kNone, EScriptOp::Continue, 24},
    {"if", SScriptOperator::kNone, EScriptOp::If, 25},
};
// OperatorOf finds a node's row from its op's offset to EScriptOp::Global, so the rows must stay
// in the enum's order starting at Global. A lower rank binds tighter: in "a + b * c" the "*" (6)
// is folded into the right operand of "+" (7).
constexpr size_t kOperatorCount = sizeof kOperators / sizeof kOperators[0];

// Only IsKeyword reads this list, when CompileVariable checks a new variable's name; statement
// keywords are recognised separately by CompileStatement.
const char* const kKeywords[] = {"struct", "if", "return", "for", "break", "continue", "external"};

// Nodes deeper than this end compilation with code 24, so that running and freeing a tree never
// recurses without bound.
constexpr int kMaxTreeDepth = 400;

// The details of code 24 when a limit is passed, naming the limit.
const char* const kTreeDepthPassed = "expression tree deeper than 400 levels";
// Used by EnterNesting once m_nesting passes CScriptProgram::kMaxNesting.
const char* const kNestingPassed = "expressions and blocks nested deeper than 200 levels";

} // namespace

// Exposes the operator table, writing its row count through count unless count is null.
const SScriptOperator* ScriptOperatorTable(size_t* count)
{
    if (count)
        *count = kOperatorCount;
    return kOperators;
}

// The cursor's text pointer and position pointer start at the first element of m_text and
// m_positions. end is set one element before the text buffer's last element, so scanning stops
// short of it. m_itemStart starts equal to the cursor, so a rewind before any item is read returns
// to the beginning.
CScriptCompiler::CScriptCompiler(CScriptProgram& program) : m_program(program)
{
    m_cursor.p = program.m_text.data();
    m_cursor.pos = program.m_positions.data();
    m_cursor.end = program.m_text.data() + program.m_text.size() - 1;
    m_itemStart = m_cursor;
}

// ---------------------------------------------------------------------------------------------------
// Scanning

void CScriptCompiler::Fail(int code) const { throw CScriptException(code, m_cursor.Position()); }

void CScriptCompiler::Fail(int code, const SScriptPosition& at) const { throw CScriptException(code, at); }

// Attaches a detail text to the exception, such as the unknown type name for code 30, the taken
// name for code 37 or the limit's wording for code 24.
void CScriptCompiler::Fail(int code, const SScriptPosition& at, const std::string& detail) const
{
    CScriptException e(code, at);
    e.SetDetail(detail.c_str());
    throw e;
}

// Each caller decrements m_nesting itself after the nested work, and a thrown failure skips that
// decrement. One level is taken per expression, call argument list, block or operator parse.
void CScriptCompiler::EnterNesting()
{
    if (++m_nesting > CScriptProgram::kMaxNesting)
        Fail(24, m_cursor.Position(), kNestingPassed);
}

// Skips spaces, CR and LF, but not tabs. SkipSpaces below skips only spaces and is used where a
// line end must not be crossed, such as around "&" in a parameter or before a declaration's ";".
void CScriptCompiler::SkipBlanks()
{
    while (!m_cursor.AtEnd()) {
        const int c = m_cursor.Peek();
        if (c != ' ' && c != '\r' && c != '\n')
            break;
        m_cursor.Advance();
    }
}

// Needs no end test: Peek past the end gives a negative value, which is never a space.
void CScriptCompiler::SkipSpaces()
{
    while (m_cursor.Peek() == ' ')
        m_cursor.Advance();
}

// Reads a list whose "(" was already consumed, up to and including ")". "()" returns at once, the
// end of the text fails with 23, and anything other than "," or ")" after an element fails with
// badSeparator. After a "," readOne runs again, so in "(a,)" readOne meets the ")" and must reject
// it itself.
template <class ReadOne> void CScriptCompiler::ReadList(int badSeparator, ReadOne&& readOne)
{
    SkipBlanks();
    if (m_cursor.Peek() == ')') {
        m_cursor.Advance();
        return;
    }
    for (;;) {
        SkipBlanks();
        if (m_cursor.AtEnd())
            Fail(23);
        readOne();
        SkipBlanks();
        if (m_cursor.AtEnd())
            Fail(23);
        if (m_cursor.Peek() == ',') {
            m_cursor.Advance();
            continue;
        }
        if (m_cursor.Peek() == ')') {
            m_cursor.Advance();
            return;
        }
        Fail(badSeparator);
    }
}

// When the cursor is not on an identifier start, returns an empty string without moving; callers
// take that as "no name here".
std::string CScriptCompiler::ReadName()
{
    const uint8_t* start = m_cursor.p;
    if (ScriptIsIdentStart(m_cursor.Peek())) {
        m_cursor.Advance();
        while (ScriptIsIdentChar(m_cursor.Peek()))
            m_cursor.Advance();
    }
    return std::string(reinterpret_cast<const char*>(start), static_cast<size_t>(m_cursor.p - start));
}

bool CScriptCompiler::IsKeyword(const std::string& name) const
{
    for (const char* k : kKeywords)
        if (name == k)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Constants

std::string CScriptCompiler::ReadStringLiteral(SScriptCursor& cursor)
{
    // The scanning helpers work on m_cursor, which `cursor` may be.
    const SScriptCursor saved = m_cursor;
    m_cursor = cursor;
    SkipBlanks();
    // Blanks and line ends before the opening quote are skipped; any other byte there fails with
    // code 1.
    if (m_cursor.Peek() != '"')
        Fail(1);
    std::string text;
    for (;;) {
        // Runs once for each joined literal and consumes its opening quote.
        m_cursor.Advance(); // the opening quote
        for (;;) {
            const int c = m_cursor.Peek();
            if (c < 0)
                break; // the end of the text ends the literal silently
            // A literal may not span lines: a line end before the closing quote fails with code 2.
            if (ScriptIsLineEnd(m_cursor.p, m_cursor.end))
                Fail(2);
            m_cursor.Advance();
            if (c == '"')
                break;
            if (c != '\\') {
                text += static_cast<char>(c);
                continue;
            }
            const int e = m_cursor.Peek();
            if (e < 0)
                break;
            // A backslash followed by decimal digits takes every digit that follows and keeps the
            // low 8 bits of their value; for example, \300 gives 300 & 0xFF = 44.
            if (ScriptIsDigit(e)) {
                unsigned value = 0;
                while (ScriptIsDigit(m_cursor.Peek())) {
                    value = value * 10 + static_cast<unsigned>(m_cursor.Peek() - '0');
                    m_cursor.Advance();
                }
                text += static_cast<char>(value & 0xFF);
                continue;
            }
            // \x is a hex escape only when a hex digit follows. Every following hex digit is read
            // and the low 8 bits are kept, so \x1FF gives 0xFF. A bare \x falls to the default
            // below and yields x.
            if (e == 'x' && ScriptHexValue(m_cursor.Peek(1)) >= 0) {
                m_cursor.Advance();
                unsigned value = 0;
                while (ScriptHexValue(m_cursor.Peek()) >= 0) {
                    value = value * 16 + static_cast<unsigned>(ScriptHexValue(m_cursor.Peek()));
                    m_cursor.Advance();
                }
                text += static_cast<char>(value & 0xFF);
                continue;
            }
            m_cursor.Advance();
            switch (e) {
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            default: text += static_cast<char>(e); break; // \" \' \\ and any other byte
            }
        }
        // Adjacent literals, separated only by blanks and line ends, join.
        const SScriptCursor afterQuote = m_cursor;
        // If the next non-blank is not a quote, the cursor returns to just behind the closing
        // quote, so the blanks after the literal stay unread.
        SkipBlanks();
        if (m_cursor.Peek() != '"') {
            m_cursor = afterQuote;
            break;
        }
    }
    const SScriptCursor reached = m_cursor;
    // m_cursor is restored before cursor receives the reached position, so when cursor is m_cursor
    // itself it ends at the reached position rather than the saved one.
    m_cursor = saved;
    cursor = reached;
    return text;
}

// Reads a constant at cursor, not at m_cursor except through ReadStringLiteral, and advances
// cursor past it. It returns null with cursor untouched when no constant starts there. make takes
// a basic type id as a 1-based index into m_program.m_types, so the basic types must occupy the
// first entries of that list.
std::unique_ptr<CScriptCompound> CScriptCompiler::ReadConstant(SScriptCursor& cursor)
{
    auto make = [this](int32_t id) {
        return std::make_unique<CScriptCompound>(
            CScriptTypeRef(m_program.m_types[static_cast<size_t>(id - 1)].get(), kScriptFormPlain));
    };
    const int c = cursor.Peek();
    if (c == '\'') {
        // A char constant is exactly one byte between single quotes, with no escapes. When the
        // text ends after the opening quote, the error points one byte further; otherwise it
        // points where the closing quote should be, so 'ab' fails at the b.
        if (cursor.Peek(1) < 0 || cursor.Peek(2) != '\'') {
            SScriptCursor at = cursor;
            at.Advance(cursor.Peek(1) < 0 ? 1 : 2);
            throw CScriptException(24, at.Position());
        }
        auto value = make(kScriptTypeChar);
        value->C() = static_cast<int8_t>(cursor.Peek(1));
        cursor.Advance(3);
        return value;
    }
    if (c == '"') {
        const std::string text = ReadStringLiteral(cursor);
        auto value = make(kScriptTypeString);
        value->S() = CStr(text.c_str());
        return value;
    }

    // A leading "-" belongs to the constant only when a digit follows; ReadItem lets a "-" reach
    // here only where no operand precedes it.
    size_t i = 0;
    const bool negative = c == '-';
    if (negative)
        i = 1;
    if (!ScriptIsDigit(cursor.Peek(i)))
        return nullptr;
    // Only a lowercase x marks hex: "0X1" reads as the long 0 and leaves "X1" unread.
    const bool hex = cursor.Peek(i) == '0' && (cursor.Peek(i + 1) == 'x');
    if (!hex) {
        // A float: digits, then "." or "f", more digits, an optional "f".
        size_t j = i;
        while (ScriptIsDigit(cursor.Peek(j)))
            ++j;
        const int mark = cursor.Peek(j);
        if (mark == '.' || mark == 'f' || mark == 'F') {
            size_t k = j + 1;
            size_t lastDigit = j;
            if (mark == '.') {
                while (ScriptIsDigit(cursor.Peek(k)))
                    ++k;
                lastDigit = k;
                if (cursor.Peek(k) == 'f' || cursor.Peek(k) == 'F')
                    ++k;
            }
            // The number text starts at cursor.p, so it includes a "-", and it stops before any f.
            // "-1.5f" gives "-1.5" and advances 5; "3f" gives "3"; "2." gives "2.", which atof
            // reads as 2.
            const std::string number(reinterpret_cast<const char*>(cursor.p), mark == '.' ? lastDigit : j);
            auto value = make(kScriptTypeFloat);
            value->F() = static_cast<float>(std::atof(number.c_str()));
            cursor.Advance(k);
            return value;
        }
    }
    // Integers accumulate modulo 2^32, and a "-" negates in unsigned arithmetic: "-1" stores
    // 0xFFFFFFFF as a long, and "-5u" stores 0xFFFFFFFB as an unsigned.
    uint32_t number = 0;
    if (hex) {
        i += 2;
        while (true) {
            const int d = cursor.Peek(i);
            const int v = (d >= '0' && d <= '9')   ? d - '0'
                          : (d >= 'a' && d <= 'f') ? d - 'a' + 10
                          : (d >= 'A' && d <= 'F') ? d - 'A' + 10
                                                   : -1;
            if (v < 0)
                break;
            number = number * 16 + static_cast<uint32_t>(v);
            ++i;
        }
    } else {
        while (ScriptIsDigit(cursor.Peek(i))) {
            number = number * 10 + static_cast<uint32_t>(cursor.Peek(i) - '0');
            ++i;
        }
    }
    if (negative)
        number = 0u - number;
    const bool isUnsigned = cursor.Peek(i) == 'u' || cursor.Peek(i) == 'U';
    auto value = make(isUnsigned ? kScriptTypeUnsigned : kScriptTypeLong);
    value->U() = number;
    cursor.Advance(i + (isUnsigned ? 1 : 0));
    return value;
}

// ---------------------------------------------------------------------------------------------------
// Statements

void CScriptCompiler::CompileProgram()
{
    // The global body, scope and locals are cleared first, so compilation always starts from an
    // empty global state.
    CScriptProcedure& global = m_program.m_global;
    global.body.clear();
    global.scope->Clear();
    global.locals.clear();
    // Block 0 is the root of the top-level block tree, and its parent -1 ends the walk in
    // ResolveLocals. Top-level variables go to the global scope, not to this record, so names that
    // only they match are left for ResolveGlobals.
    m_globalBlocks.assign(1, SBlockVars{-1, {}});
    m_block = 0;
    // The fields, in order, are: statements, procedure (null at the top level), owner, id, global
    // and topLevel.
    SBlock block{&global.body, nullptr, &global, 0, true, true};
    for (;;) {
        SkipBlanks();
        if (m_cursor.AtEnd())
            break;
        Holder node = CompileStatement(block);
        if (node)
            global.body.push_back(std::move(node));
    }
    // Locals come first because ResolveGlobals only looks up names whose slot is still negative;
    // procedure bodies were already resolved as each definition ended.
    ResolveLocals(global, m_globalBlocks);
    ResolveGlobals();
    global.ResetFrames();
    CScriptSpecialiser(m_program).Run();
}

namespace {

// Visits every name node in pre-order. The depth limit enforced in Attach bounds this recursion.
template <class Visit> void VisitNames(CScriptNode& node, Visit&& visit)
{
    if (node.kind == kScriptNodeName)
        visit(node);
    for (auto& child : node.children)
        VisitNames(*child, visit);
}

} // namespace

// Binds each name to a slot. It first searches the variables of the node's own block, then those
// of each parent block, so an inner declaration hides an outer one; in a procedure it then tries
// the parameters by index. Because this runs after the whole body is read, every variable a block
// declares is listed, including any declared after the use. Parameters hold slots 0..n-1 and block
// variables the following ones, matching owner.locals.
void CScriptCompiler::ResolveLocals(CScriptProcedure& owner, const std::vector<SBlockVars>& blocks)
{
    const bool isProcedure = &owner != &m_program.m_global;
    auto resolve = [&](CScriptNode& node) {
        for (int b = node.block; b >= 0; b = blocks[static_cast<size_t>(b)].parent)
            for (const auto& [name, slot] : blocks[static_cast<size_t>(b)].vars)
                if (name == node.text) {
                    node.slot = slot;
                    return;
                }
        if (isProcedure)
            for (size_t i = 0; i < owner.parameters.size(); ++i)
                if (owner.parameters[i].name == node.text) {
                    node.slot = static_cast<int32_t>(i);
                    return;
                }
    };
    for (auto& statement : owner.body)
        VisitNames(*statement, resolve);
}

// Every name left without a local slot, in the top-level statements and in every procedure body,
// is looked up among the program's globals by text and hash.
void CScriptCompiler::ResolveGlobals()
{
    auto resolve = [this](CScriptNode& node) {
        if (node.slot < 0)
            node.global = m_program.FindGlobal(node.text, node.hash);
    };
    for (auto& statement : m_program.m_global.body)
        VisitNames(*statement, resolve);
    for (auto& procedure : m_program.m_procedures)
        for (auto& statement : procedure->body)
            VisitNames(*statement, resolve);
}

// Reads statements until "}" or the end of the text and leaves the "}" for the caller. At the end
// of the text it answers true without taking a nesting level. Otherwise the answer says whether
// any statement, even a lone ";", was read.
bool CScriptCompiler::CompileBlock(SBlock& block)
{
    if (m_cursor.AtEnd())
        return true;
    EnterNesting();
    bool any = false;
    for (;;) {
        SkipBlanks();
        if (m_cursor.AtEnd() || m_cursor.Peek() == '}')
            break;
        any = true;
        Holder node = CompileStatement(block);
        if (node)
            block.statements->push_back(std::move(node));
    }
    --m_nesting;
    return any;
}

// Chooses a statement's kind from its first name: an empty ";", a keyword statement, a procedure
// head, a variable declaration after a type name, or otherwise an expression closed by ";".
// Procedures and structs add nothing to the statement list.
CScriptCompiler::Holder CScriptCompiler::CompileStatement(SBlock& block)
{
    SkipBlanks();
    if (m_cursor.Peek() == ';') {
        m_cursor.Advance();
        return nullptr;
    }
    // A statement that starts with neither an identifier nor ";", such as a number or "(", fails
    // with code 24.
    if (!ScriptIsIdentStart(m_cursor.Peek()))
        Fail(24);
    const SScriptCursor start = m_cursor;
    const std::string name = ReadName();

    // CompileIf and CompileFor test the byte right after the keyword without skipping blanks, so
    // "if (x)" fails with code 24 and only "if(x)" is accepted.
    if (name == "if")
        return CompileIf(block, start.Position());
    if (name == "for")
        return CompileFor(block, start.Position());
    if (name == "return")
        return CompileReturn();
    if (name == "break")
        return CompileEscape("break", EScriptOp::Break, start.Position());
    if (name == "continue")
        return CompileEscape("continue", EScriptOp::Continue, start.Position());
    if (name == "struct") {
        CompileStruct(block);
        return nullptr;
    }
    if (name == "external") {
        CompileExternal(block);
        return nullptr;
    }

    // TryProcedure rewinds itself when the text is no procedure head; the cursor is reset here
    // anyway and then moved back behind the first name.
    m_cursor = start;
    if (TryProcedure(block, false))
        return nullptr;
    m_cursor = start;
    ReadName();

    // For a type name T, "T x = 5;" declares x; CompileVariable then sees no ";" and rewinds to x,
    // so the statement becomes the expression "x = 5".
    if (const CScriptTypeDef* type = m_program.FindType(name)) {
        if (CompileVariable(block, type))
            return nullptr; // a declaration ended by ";"
        // Otherwise the cursor stands on the variable's name: the rest is an expression statement.
    } else {
        // An unknown name followed by one space and another name reads as a declaration with an
        // unknown type, failing with code 30 and naming it.
        if (m_cursor.Peek() == ' ' && ScriptIsIdentStart(m_cursor.Peek(1)))
            Fail(30, start.Position(), name);
        m_cursor = start;
    }
    Holder tree;
    ParseExpression(tree);
    SkipBlanks();
    if (m_cursor.Peek() != ';')
        Fail(35);
    m_cursor.Advance();
    return tree;
}

// Multiplies the dimensions one at a time and fails with code 54 as soon as the product passes
// MaxArrayElements. With a limit of 1000, [40][30] fails at the second dimension because 1200 >
// 1000. When def is set, the whole type's Cells() are checked too.
void CScriptCompiler::CheckCompoundSize(const CScriptTypeRef& type, const SScriptPosition& at) const
{
    const int64_t limit = m_program.MaxArrayElements();
    int64_t count = 1;
    for (int32_t d : type.dims) {
        count *= d;
        if (count > limit)
            Fail(54, at);
    }
    if (type.def && type.Cells() > limit)
        Fail(54, at);
}

// Reads either one or more "[size]" groups, making an array, or "<>", making a list, never both. A
// size is any expression EvaluateConstant can evaluate, and it must lie between 1 and INT32_MAX.
// "[]" fails with 33, a missing "]" with 31, and any other size with 32 at the size's start.
void CScriptCompiler::ReadDeclarator(CScriptTypeRef& type)
{
    if (m_cursor.Peek() == '[') {
        type.form = kScriptFormArray;
        while (m_cursor.Peek() == '[') {
            m_cursor.Advance();
            SkipSpaces();
            if (m_cursor.Peek() == ']')
                Fail(33);
            const SScriptPosition at = m_cursor.Position();
            Holder expr;
            ParseExpression(expr);
            SkipSpaces();
            if (m_cursor.Peek() != ']')
                Fail(31);
            m_cursor.Advance();
            int64_t size = 0;
            if (!CScriptInterpreter::EvaluateConstant(m_program, *expr, size) || size <= 0 || size > INT32_MAX)
                Fail(32, at);
            type.dims.push_back(static_cast<int32_t>(size));
            const CScriptTypeDef* def = type.def;
            // Only the dimension product is checked per bracket; the caller checks the full type
            // with its definition afterwards.
            type.def = nullptr; // only the dimensions while they are read
            CheckCompoundSize(type, at);
            type.def = def;
        }
        return;
    }
    // A "<" not directly followed by ">" fails with code 24 at the byte behind the "<".
    if (m_cursor.Peek() == '<') {
        if (m_cursor.Peek(1) != '>') {
            m_cursor.Advance();
            Fail(24);
        }
        m_cursor.Advance(2);
        type.form = kScriptFormList;
    }
}

// Answers true for a declaration closed by ";". When something else follows, it rewinds to the
// variable's name and answers false, so the caller parses the rest as an expression. In both cases
// the variable stays declared.
bool CScriptCompiler::CompileVariable(SBlock& block, const CScriptTypeDef* type)
{
    // A space or line end must directly follow the type name, and the name must not be empty, a
    // keyword or a procedure's name; each of these fails with 36.
    if (m_cursor.Peek() != ' ' && m_cursor.Peek() != '\r' && m_cursor.Peek() != '\n')
        Fail(36);
    SkipBlanks();
    const SScriptCursor nameAt = m_cursor;
    const std::string name = ReadName();
    if (name.empty() || IsKeyword(name) || m_program.FindProcedure(name))
        Fail(36, nameAt.Position());

    CScriptTypeRef ref(type, kScriptFormPlain, name);
    ReadDeclarator(ref);
    CheckCompoundSize(ref, nameAt.Position());

    // Outside every block the name must be new among the globals; inside a block new in that block
    // and among the procedure's parameters. A block's variable hides one of the same name outside.
    if (block.topLevel) {
        if (m_program.FindGlobal(name))
            Fail(37, nameAt.Position(), name);
        m_program.m_global.scope->AddOwned(std::make_unique<CScriptCompound>(ref, name));
    } else {
        SBlockVars& vars = BlocksOf(block)[static_cast<size_t>(block.id)];
        // block.procedure is null at the top level, so parameter names are only checked inside
        // procedure bodies.
        bool taken = block.procedure && block.procedure->FindParameter(name);
        for (const auto& entry : vars.vars)
            taken = taken || entry.first == name;
        if (taken)
            Fail(37, nameAt.Position(), name);
        // The slot is the variable's index in the owner's locals, after the parameters: in a
        // procedure with 2 parameters, the first block variable gets slot 2.
        vars.vars.emplace_back(name, static_cast<int32_t>(block.owner->locals.size()));
        block.owner->locals.push_back(ref);
    }

    SkipSpaces();
    if (m_cursor.Peek() == ';') {
        m_cursor.Advance();
        return true;
    }
    m_cursor = nameAt;
    return false;
}

// Blanks and line ends may stand before the "{"; anything else fails with 24.
void CScriptCompiler::ExpectOpenBrace()
{
    SkipBlanks();
    if (m_cursor.Peek() != '{')
        Fail(24);
    m_cursor.Advance();
}

// Opens a new block whose parent is the outer one. Its id is its index in the block list, and
// m_block holds that id while the section is read, so names record it. The caller consumed the
// "{", and the "}" is required here (24). A section is never top-level, so its variables become
// locals of the owner, even at the top level.
CScriptCompiler::Holder CScriptCompiler::CompileSection(SBlock& outer, const char* name)
{
    Holder section = std::make_unique<CScriptNode>(kScriptNodeSection, name, m_cursor.Position());
    std::vector<SBlockVars>& blocks = BlocksOf(outer);
    const int id = static_cast<int>(blocks.size());
    blocks.push_back(SBlockVars{outer.id, {}});
    SBlock inner{&section->children, outer.procedure, outer.owner, id, outer.global, false};
    m_block = id;
    CompileBlock(inner);
    m_block = outer.id;
    if (m_cursor.Peek() != '}')
        Fail(24);
    m_cursor.Advance();
    return section;
}

// The node always gets three children: condition, then and else. A missing else becomes an empty
// section, so the shape never changes.
CScriptCompiler::Holder CScriptCompiler::CompileIf(SBlock& block, const SScriptPosition& at)
{
    if (m_cursor.Peek() != '(')
        Fail(24);
    m_cursor.Advance();
    Holder node = std::make_unique<CScriptNode>(kScriptNodeOperator, "if", at);
    node->op = EScriptOp::If;
    Holder condition;
    ParseExpression(condition);
    SkipBlanks();
    if (m_cursor.Peek() != ')')
        Fail(24);
    m_cursor.Advance();
    ExpectOpenBrace();
    Holder thenSection = CompileSection(block, "then");
    Holder elseSection;
    const SScriptCursor afterThen = m_cursor;
    SkipBlanks();
    // else counts only as a whole word after the then-section, possibly behind line ends; the
    // length test keeps memcmp inside the text.
    if (m_cursor.end - m_cursor.p >= 4 && std::memcmp(m_cursor.p, "else", 4) == 0 &&
        !ScriptIsIdentChar(m_cursor.Peek(4))) {
        m_cursor.Advance(4);
        ExpectOpenBrace();
        elseSection = CompileSection(block, "else");
    } else {
        // Without an else, the cursor returns to just behind the "}", leaving the blanks for the
        // next statement.
        m_cursor = afterThen;
        elseSection = std::make_unique<CScriptNode>(kScriptNodeSection, "else", m_cursor.Position());
    }
    Attach(*node, std::move(condition));
    Attach(*node, std::move(thenSection));
    Attach(*node, std::move(elseSection));
    return node;
}

// Builds four sections in this order: initialisers, condition, step expressions and body. The
// initialisers and steps may be empty, but the condition may not: "for(;;)" fails with code 24 at
// the second ";".
CScriptCompiler::Holder CScriptCompiler::CompileFor(SBlock& block, const SScriptPosition& at)
{
    if (m_cursor.Peek() != '(')
        Fail(24);
    m_cursor.Advance();
    Holder node = std::make_unique<CScriptNode>(kScriptNodeOperator, "for", at);
    node->op = EScriptOp::For;
    Holder init = std::make_unique<CScriptNode>(kScriptNodeSection, "INITIALIZE", m_cursor.Position());
    Holder cond = std::make_unique<CScriptNode>(kScriptNodeSection, "CASE_SECTION", m_cursor.Position());
    Holder next = std::make_unique<CScriptNode>(kScriptNodeSection, "NEXT_SECTION", m_cursor.Position());

    // Zero or more expressions separated by "," and ended by `close`.
    auto list = [this](CScriptNode& section, char close) {
        SkipBlanks();
        if (m_cursor.Peek() == close) {
            m_cursor.Advance();
            return;
        }
        for (;;) {
            Holder expr;
            ParseExpression(expr);
            Attach(section, std::move(expr));
            SkipBlanks();
            if (m_cursor.Peek() == ',') {
                m_cursor.Advance();
                continue;
            }
            if (m_cursor.Peek() == close) {
                m_cursor.Advance();
                return;
            }
            Fail(24);
        }
    };
    list(*init, ';');
    SkipBlanks();
    if (m_cursor.Peek() == ';')
        Fail(24);
    Holder condition;
    ParseExpression(condition);
    Attach(*cond, std::move(condition));
    SkipBlanks();
    if (m_cursor.Peek() != ';')
        Fail(24);
    m_cursor.Advance();
    list(*next, ')');
    ExpectOpenBrace();
    Holder body = CompileSection(block, "PROGRAM_SECTION");
    Attach(*node, std::move(init));
    Attach(*node, std::move(cond));
    Attach(*node, std::move(next));
    Attach(*node, std::move(body));
    return node;
}

// With a value, ParseExpression stops on the closing ";", which is also left for the next
// statement. A value that yields no tree fails with 24.
CScriptCompiler::Holder CScriptCompiler::CompileReturn()
{
    // The node carries the position reached behind the keyword.
    Holder node = std::make_unique<CScriptNode>(kScriptNodeOperator, "return", m_cursor.Position());
    node->op = EScriptOp::Return;
    SkipBlanks();
    if (m_cursor.Peek() == ';')
        return node; // the ";" stays and reads as an empty statement
    Holder expr;
    ParseExpression(expr);
    if (!expr)
        Fail(24);
    Attach(*node, std::move(expr));
    return node;
}

// break and continue must be followed, after any blanks, by ";", which is consumed here.
CScriptCompiler::Holder CScriptCompiler::CompileEscape(const char* keyword, EScriptOp op, const SScriptPosition& at)
{
    SkipBlanks();
    if (m_cursor.Peek() != ';')
        Fail(24);
    m_cursor.Advance();
    Holder node = std::make_unique<CScriptNode>(kScriptNodeOperator, keyword, at);
    node->op = op;
    return node;
}

// Structs may be defined only in a global block (65), which includes sections nested in top-level
// statements. The type is added only after its closing "};", so no member can have the struct's
// own type: FindType fails with code 30.
void CScriptCompiler::CompileStruct(SBlock& block)
{
    if (!block.global)
        Fail(65);
    SkipSpaces();
    const SScriptPosition nameAt = m_cursor.Position();
    const std::string name = ReadName();
    if (name.empty())
        Fail(26, nameAt);
    if (m_program.FindType(name))
        Fail(27, nameAt);
    SkipBlanks();
    if (m_cursor.Peek() != '{')
        Fail(28);
    m_cursor.Advance();

    auto def = std::make_unique<CScriptTypeDef>(name, kScriptTypeStruct, 0);
    for (;;) {
        SkipBlanks();
        if (m_cursor.AtEnd())
            Fail(25);
        if (m_cursor.Peek() == '}')
            break;
        if (!ScriptIsIdentStart(m_cursor.Peek()))
            Fail(26);
        const SScriptPosition typeAt = m_cursor.Position();
        const std::string typeName = ReadName();
        const CScriptTypeDef* memberType = m_program.FindType(typeName);
        if (!memberType)
            Fail(30, typeAt, typeName);
        // A space must directly follow a member's type name; a line end or "[" there fails with
        // 24.
        if (m_cursor.Peek() != ' ')
            Fail(24);
        SkipBlanks();
        const SScriptPosition memberAt = m_cursor.Position();
        const std::string memberName = ReadName();
        if (memberName.empty())
            Fail(26);
        CScriptTypeRef ref(memberType, kScriptFormPlain, memberName);
        ReadDeclarator(ref);
        for (const CScriptTypeRef& m : def->members)
            if (m.name == memberName)
                Fail(34, memberAt);
        CheckCompoundSize(ref, memberAt);
        def->members.push_back(ref);
        def->size += memberType->size;
        // cells accumulates each member's Cells(), and the running total fails with 54 once it
        // passes MaxArrayElements.
        def->cells += ref.Cells();
        if (def->cells > m_program.MaxArrayElements())
            Fail(54, memberAt);
        SkipSpaces();
        if (m_cursor.Peek() != ';')
            Fail(25);
        m_cursor.Advance();
    }
    m_cursor.Advance(); // "}"
    SkipBlanks();
    if (m_cursor.Peek() != ';')
        Fail(35);
    m_cursor.Advance();
    m_program.m_types.push_back(std::move(def));
}

// external must be followed by a procedure head ending in ";"; anything else fails with 77.
void CScriptCompiler::CompileExternal(SBlock& block)
{
    SkipSpaces();
    if (!TryProcedure(block, true))
        Fail(77);
}

// Recognises "type name(" and returns false, with the cursor back at its start, when the text
// lacks that shape; for example, "T x;" stops at the ";" where "(" was expected. Once "(" is seen
// the parse is committed, and every later mismatch throws.
bool CScriptCompiler::TryProcedure(SBlock& block, bool external)
{
    const SScriptCursor start = m_cursor;
    const std::string returnType = ReadName();
    if (returnType.empty())
        return false;
    const int sep = m_cursor.Peek();
    if (sep != ' ' && sep != '\r' && sep != '\n') {
        m_cursor = start;
        return false;
    }
    SkipBlanks();
    const SScriptPosition nameAt = m_cursor.Position();
    const std::string name = ReadName();
    if (name.empty() || m_cursor.Peek() != '(') {
        m_cursor = start;
        return false;
    }
    m_cursor.Advance();

    // The parameter list.
    std::vector<SScriptParameter> params;
    ReadList(24, [&] {
        const SScriptPosition typeAt = m_cursor.Position();
        const std::string typeName = ReadName();
        if (typeName.empty())
            Fail(24);
        const CScriptTypeDef* type = m_program.FindType(typeName);
        if (!type)
            Fail(30, typeAt, typeName);
        SScriptParameter param;
        param.type = CScriptTypeRef(type, kScriptFormPlain);
        SkipSpaces();
        // An "&" between type and name, with optional spaces around it, passes the parameter by
        // reference.
        if (m_cursor.Peek() == '&') {
            param.passing = kScriptByReference;
            m_cursor.Advance();
            SkipSpaces();
        }
        const SScriptPosition paramAt = m_cursor.Position();
        param.name = ReadName();
        param.type.name = param.name;
        // A parameter name may be empty in a declaration, and duplicates among named parameters
        // fail with 64. Definitions and externals reject unnamed parameters later with 66.
        if (!param.name.empty())
            for (const SScriptParameter& p : params)
                if (p.name == param.name)
                    Fail(64, paramAt);
        params.push_back(param);
    });

    // The head must be followed by ";" for a declaration or "{" for a definition, otherwise it
    // fails with 35; either is consumed here.
    SkipBlanks();
    const int after = m_cursor.Peek();
    if (after != ';' && after != '{')
        Fail(35);
    const bool hasBody = after == '{';
    if (external && hasBody)
        Fail(77);
    m_cursor.Advance();

    // void gives no result record; any other return type must be a known type, or it fails with 30
    // at the head's start.
    const CScriptTypeDef* resultType = nullptr;
    if (returnType != "void") {
        resultType = m_program.FindType(returnType);
        if (!resultType)
            Fail(30, start.Position(), returnType);
    }

    // An external must be global, must not share a name with a global or type, must have named
    // parameters of basic types and a basic result, and must not clash with an existing procedure.
    // Its locals are just its parameters' types.
    if (external) {
        if (hasBody)
            Fail(77);
        if (!block.global)
            Fail(65, nameAt);
        if (m_program.FindGlobal(name) || m_program.FindType(name))
            Fail(64, nameAt);
        for (const SScriptParameter& p : params) {
            if (!p.type.def->IsBasic())
                Fail(78, nameAt);
            if (p.name.empty())
                Fail(66, nameAt);
        }
        if (resultType && !resultType->IsBasic())
            Fail(78, nameAt);
        if (m_program.FindProcedure(name))
            Fail(63, nameAt);
        auto proc = std::make_unique<CScriptProcedure>();
        proc->name = name;
        proc->parameters = std::move(params);
        proc->referenceParameters = false;
        for (const SScriptParameter& p : proc->parameters)
            proc->referenceParameters = proc->referenceParameters || p.passing == kScriptByReference;
        if (resultType)
            proc->result = std::make_unique<CScriptCompound>(CScriptTypeRef(resultType, kScriptFormPlain));
        proc->kind = kScriptProcedureExternal;
        for (const SScriptParameter& p : proc->parameters)
            proc->locals.push_back(p.type);
        proc->ResetFrames();
        m_program.m_procedures.push_back(std::move(proc));
        return true;
    }

    if (!block.global)
        Fail(65, nameAt);
    if (m_program.FindGlobal(name) || m_program.FindType(name))
        Fail(64, nameAt);

    // An existing record may only be completed by a definition. A second definition, a definition
    // after an external, or any second declaration fails with code 63.
    CScriptProcedure* existing = m_program.FindProcedure(name);
    if (existing && (existing->kind == kScriptProcedureExternal || !existing->body.empty() || !hasBody))
        Fail(63, nameAt);

    // Reusing the record keeps the procedure pointer that earlier calls stored in their nodes.
    CScriptProcedure* proc = existing;
    if (!proc) {
        m_program.m_procedures.push_back(std::make_unique<CScriptProcedure>());
        proc = m_program.m_procedures.back().get();
        proc->name = name;
    }
    // A definition takes over the record of an earlier declaration, so that calls compiled against
    // the declaration reach the definition.
    proc->parameters = std::move(params);
    proc->referenceParameters = false;
    for (const SScriptParameter& p : proc->parameters)
        proc->referenceParameters = proc->referenceParameters || p.passing == kScriptByReference;
    proc->result.reset();
    if (resultType)
        proc->result = std::make_unique<CScriptCompound>(CScriptTypeRef(resultType, kScriptFormPlain));
    proc->kind = hasBody ? kScriptProcedureScript : kScriptProcedureDeclared;
    proc->locals.clear();
    for (const SScriptParameter& p : proc->parameters)
        proc->locals.push_back(p.type);
    proc->ResetFrames();
    // A declaration ends here, with kind Declared and no body.
    if (!hasBody)
        return true;

    for (const SScriptParameter& p : proc->parameters)
        if (p.name.empty())
            Fail(66, nameAt);
    proc->body.clear();
    // The body's blocks are numbered afresh; the block of the declaration resumes afterwards.
    const int outerBlock = m_block;
    // m_procedureBlocks restarts with a root block 0 for each body. The body's block is neither
    // global nor top-level, so struct and procedure definitions inside it fail with 65, and its
    // variables become the procedure's locals.
    m_procedureBlocks.assign(1, SBlockVars{-1, {}});
    m_block = 0;
    SBlock body{&proc->body, proc, proc, 0, false, false};
    CompileBlock(body);
    m_block = outerBlock;
    if (m_cursor.Peek() != '}')
        Fail(24);
    m_cursor.Advance();
    // An empty body for an already-declared procedure fails with 63, because an empty body is how
    // the earlier test tells a declaration from a definition.
    if (existing && proc->body.empty())
        Fail(63, nameAt);
    // Locals are resolved now against this procedure's block list, which the next definition
    // replaces. Frames are reset again because the body added locals.
    ResolveLocals(*proc, m_procedureBlocks);
    proc->ResetFrames();
    proc->hasBody = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Expressions

void CScriptCompiler::Attach(CScriptNode& parent, Holder child)
{
    // Refuses a child whose depth already reached kMaxTreeDepth, failing with code 24 at the
    // child's position and naming the limit.
    if (child->depth >= kMaxTreeDepth)
        Fail(24, child->position, kTreeDepthPassed);
    parent.Attach(std::move(child));
}

// Picks the longest table text that matches at the cursor, so "<=" wins over "<", "&&" over "&"
// and "+=" over "+". Only texts that fit before the end are compared.
const SScriptOperator* CScriptCompiler::FindOperator() const
{
    const SScriptOperator* best = nullptr;
    size_t bestLength = 0;
    const size_t left = static_cast<size_t>(m_cursor.end - m_cursor.p);
    for (const SScriptOperator& op : kOperators) {
        const size_t length = std::strlen(op.text);
        if (length > bestLength && length <= left && std::memcmp(m_cursor.p, op.text, length) == 0) {
            best = &op;
            bestLength = length;
        }
    }
    return best;
}

// Reads one item and reports in isOperand whether it is an operand (name, call, constant or
// parenthesised expression) or an operator. m_itemStart marks where the item began, so callers can
// rewind to an operator and let RunParse read it again. It returns false, with m_itemStart on the
// current byte, at the end of the text or on anything that starts no item, such as ";", ")", ","
// or "]".
bool CScriptCompiler::ReadItem(Holder& holder, bool& isOperand, bool operandPrecedes)
{
    SkipBlanks();
    m_itemStart = m_cursor;
    if (m_cursor.AtEnd())
        return false;
    const int c = m_cursor.Peek();
    const SScriptPosition at = m_cursor.Position();

    if (ScriptIsIdentStart(c)) {
        std::string name = ReadName();
        isOperand = true;
        // A name directly followed by "(" is a call. The procedure must already be declared or
        // defined (67), and its arguments are read at once.
        if (m_cursor.Peek() == '(') {
            CScriptProcedure* proc = m_program.FindProcedure(name);
            if (!proc)
                Fail(67, at);
            holder = std::make_unique<CScriptNode>(kScriptNodeCall, std::move(name), at);
            holder->procedure = proc;
            m_cursor.Advance();
            CompileCallArguments(*holder);
            return true;
        }
        holder = std::make_unique<CScriptNode>(kScriptNodeName, std::move(name), at);
        holder->block = m_block;
        return true;
    }
    // A "-" starts a negative constant only where no operand precedes it, so "a -1" subtracts
    // while "a = -1" reads the constant -1. A "-" before a name is always the binary operator.
    if (c == '-' && !operandPrecedes) {
        if (auto constant = ReadConstant(m_cursor)) {
            holder = std::make_unique<CScriptNode>(kScriptNodeConstant, std::string(), at);
            holder->constant = std::move(constant);
            isOperand = true;
            return true;
        }
    }
    // Operators are tried before constants and parentheses. No operator text starts with a digit,
    // a quote or "(", so those never match here.
    if (const SScriptOperator* op = FindOperator()) {
        holder = std::make_unique<CScriptNode>(kScriptNodeOperator, op->text, at);
        holder->op = op->op;
        m_cursor.Advance(std::strlen(op->text));
        isOperand = false;
        return true;
    }
    if (auto constant = ReadConstant(m_cursor)) {
        holder = std::make_unique<CScriptNode>(kScriptNodeConstant, std::string(), at);
        holder->constant = std::move(constant);
        isOperand = true;
        return true;
    }
    // A parenthesised expression becomes a single operand, and its ")" must follow (23).
    if (c == '(') {
        m_cursor.Advance();
        ParseExpression(holder);
        SkipBlanks();
        if (m_cursor.Peek() != ')')
            Fail(23);
        m_cursor.Advance();
        isOperand = true;
        return true;
    }
    return false;
}

// The argument count must equal the procedure's parameter count, otherwise it fails with 69 at the
// call. An empty argument, as in "f(,x)", fails with 68.
void CScriptCompiler::CompileCallArguments(CScriptNode& call)
{
    EnterNesting();
    ReadList(68, [&] {
        if (m_cursor.Peek() == ',' || m_cursor.Peek() == ')')
            Fail(68);
        Holder arg;
        ParseExpression(arg);
        if (!arg)
            Fail(68);
        Attach(call, std::move(arg));
    });
    if (call.children.size() != call.procedure->parameters.size())
        Fail(69, call.position);
    --m_nesting;
}

static const SScriptOperator& OperatorOf(const CScriptNode& node)
{
    return kOperators[static_cast<size_t>(node.op) - static_cast<size_t>(EScriptOp::Global)];
}

// Dispatches to the parser for the operator's kind, one nesting level deeper; rows of kind kNone
// fail with code 24 here.
void CScriptCompiler::RunParse(const SScriptOperator& op, Holder& out)
{
    EnterNesting();
    switch (op.parse) {
    case SScriptOperator::kBinary: ParseBinary(op, out); break;
    case SScriptOperator::kPrefix: ParsePrefix(op, out); break;
    case SScriptOperator::kIndex: ParseIndex(op, out); break;
    default: Fail(24);
    }
    --m_nesting;
}

// Alternates operands and operators. An operand is taken only while out is still empty; two
// operands in a row fail with 35. An operator is read again by RunParse, which extends out. For "a
// + b * c;", a becomes out, and "+" runs ParseBinary, which folds "b * c" into its right side
// because 6 < 7; the ";" then ends the expression, giving +(a, *(b, c)). The answer is false when
// an operator's parse came last and true when a lone operand did.
bool CScriptCompiler::ParseExpression(Holder& out)
{
    EnterNesting();
    Holder work;
    bool isOperand = false;
    if (!ReadItem(work, isOperand, false) || !work)
        Fail(24);
    bool answer = true;
    for (;;) {
        if (!isOperand) {
            const SScriptOperator& op = OperatorOf(*work);
            m_cursor = m_itemStart;
            work.reset();
            RunParse(op, out);
            if (!ReadItem(work, isOperand, true)) {
                answer = false;
                break;
            }
            continue;
        }
        if (out)
            Fail(35, work->position);
        out = std::move(work);
        const SScriptPosition remembered = m_cursor.Position();
        if (!ReadItem(work, isOperand, true))
            break;
        if (isOperand)
            Fail(35, remembered);
    }
    // Rewinds over the blanks and the item ReadItem read last, so the caller finds the terminator
    // (";", ")", "]" or ",") itself.
    m_cursor = m_itemStart;
    --m_nesting;
    return answer;
}

// Runs with the cursor on the operator and the left operand in out, failing with 38 when there is
// none. The new node takes out as its first child and becomes out. The right operand is read with
// no operand preceding it, so a "-1" there is a constant.
void CScriptCompiler::ParseBinary(const SScriptOperator& op, Holder& out)
{
    const SScriptPosition opAt = m_cursor.Position();
    if (!out)
        Fail(38, opAt);
    m_cursor.Advance(std::strlen(op.text));
    const SScriptCursor afterOp = m_cursor;
    Holder node = std::make_unique<CScriptNode>(kScriptNodeOperator, op.text, opAt);
    node->op = op.op;
    Attach(*node, std::move(out));
    out = std::move(node);
    CScriptNode& self = *out;

    Holder work;
    bool isOperand = false;
    if (!ReadItem(work, isOperand, false))
        Fail(39, opAt);
    if (!isOperand) {
        const SScriptOperator& next = OperatorOf(*work);
        // If a looser operator directly follows this one, the parse ends with only the left child
        // and the cursor behind this operator. A tighter one is parsed as the start of the right
        // operand.
        if (next.rank > op.rank) {
            m_cursor = afterOp;
            return;
        }
        work.reset();
        m_cursor = m_itemStart;
        RunParse(next, work);
    } else {
        const SScriptCursor behindOperand = m_cursor;
        Holder item;
        if (!ReadItem(item, isOperand, true)) {
            Attach(self, std::move(work));
            return;
        }
        if (isOperand)
            Fail(24, behindOperand.Position());
        const SScriptOperator& next = OperatorOf(*item);
        m_cursor = m_itemStart;
        // An operator of equal or looser rank after the right operand ends the parse here, so "a -
        // b - c" groups as (a - b) - c. A tighter one, such as "*" after "a + b", takes the
        // operand as its left side.
        if (next.rank >= op.rank) {
            Attach(self, std::move(work));
            return;
        }
        RunParse(next, work);
    }
    // In this loop an operator of equal rank still joins the right operand; only a strictly looser
    // one ends the loop and leaves the cursor on it.
    for (;;) {
        Holder item;
        if (!ReadItem(item, isOperand, true)) {
            Attach(self, std::move(work));
            return;
        }
        if (isOperand)
            Fail(24);
        const SScriptOperator& next = OperatorOf(*item);
        m_cursor = m_itemStart;
        if (next.rank > op.rank) {
            Attach(self, std::move(work));
            return;
        }
        RunParse(next, work);
    }
}

// Builds a prefix node such as "!" or "::" around the operand that follows. Following operators of
// equal or tighter rank join the operand first, so "!a.b" negates a.b, while "!a + b" stops before
// the "+".
void CScriptCompiler::ParsePrefix(const SScriptOperator& op, Holder& out)
{
    const SScriptPosition opAt = m_cursor.Position();
    m_cursor.Advance(std::strlen(op.text));
    const SScriptPosition afterOp = m_cursor.Position();
    Holder node = std::make_unique<CScriptNode>(kScriptNodeOperator, op.text, opAt);
    node->op = op.op;

    Holder work;
    bool isOperand = false;
    if (!ReadItem(work, isOperand, false))
        Fail(39, afterOp);
    // An operator that starts the operand must bind tighter than this prefix; otherwise the parse
    // fails with code 24 at that operator.
    if (!isOperand) {
        const SScriptOperator& next = OperatorOf(*work);
        if (next.rank > op.rank)
            Fail(24, work->position);
        work.reset();
        m_cursor = m_itemStart;
        RunParse(next, work);
    }
    for (;;) {
        Holder item;
        if (!ReadItem(item, isOperand, true))
            break;
        if (isOperand)
            Fail(24);
        const SScriptOperator& next = OperatorOf(*item);
        m_cursor = m_itemStart;
        if (next.rank > op.rank)
            break;
        RunParse(next, work);
    }
    m_cursor = m_itemStart;
    if (!work)
        Fail(39);
    Attach(*node, std::move(work));
    // When out already held a tree, that tree becomes the node's second child, after the operand.
    if (out)
        Attach(*node, std::move(out));
    out = std::move(node);
}

// Wraps out in one index node for each directly adjacent "[...]", so "m[1][2]" becomes
// Index(Index(m, 1), 2). "[]" leaves a node holding only the indexed child. out must hold the
// indexed operand, otherwise it fails with 38.
void CScriptCompiler::ParseIndex(const SScriptOperator& op, Holder& out)
{
    if (!out)
        Fail(38);
    while (m_cursor.Peek() == '[') {
        Holder node = std::make_unique<CScriptNode>(kScriptNodeOperator, op.text, m_cursor.Position());
        node->op = op.op;
        Attach(*node, std::move(out));
        m_cursor.Advance();
        SkipBlanks();
        if (m_cursor.Peek() != ']') {
            Holder index;
            ParseExpression(index);
            SkipBlanks();
            if (m_cursor.Peek() != ']')
                Fail(31);
            Attach(*node, std::move(index));
        }
        m_cursor.Advance();
        out = std::move(node);
    }
    // An operand directly behind "]" fails with 24. An operator behind it goes to RunParse with
    // the indexed node as its left side, without any rank comparison.
    Holder item;
    bool isOperand = false;
    if (!ReadItem(item, isOperand, true)) {
        m_cursor = m_itemStart;
        return;
    }
    if (isOperand)
        Fail(24, item->position); // an operand directly behind "]"
    const SScriptOperator& next = OperatorOf(*item);
    m_cursor = m_itemStart;
    RunParse(next, out);
}
