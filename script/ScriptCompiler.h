#pragma once
// The compiler of a preprocessed script: statements, declarations (variables, procedures, `external`
// procedures, structures), the statements if, for, return, break and continue, constants, and the
// expression parser that turns expressions into operator trees.

#include <memory>
#include <string>
#include <vector>

#include "script/ScriptNode.h"
#include "script/ScriptProgram.h"

// One entry of the operator table: the rank is the row number (from 1), and a lower rank binds tighter.
struct SScriptOperator {
    const char* text;
    enum Parse : uint8_t { kNone, kPrefix, kBinary, kIndex } parse;
    EScriptOp op;
    int rank;
};

// The operator table, in rank order (exposed for the interpreter and the tests).
const SScriptOperator* ScriptOperatorTable(size_t* count);

class CScriptCompiler {
public:
    explicit CScriptCompiler(CScriptProgram& program);

    // Compiles the whole preprocessed text of the program.
    void CompileProgram();

    // Reads one literal at the cursor into a new unnamed variable; null (cursor unchanged) when the
    // text there is no literal.
    std::unique_ptr<CScriptCompound> ReadConstant(SScriptCursor& cursor);
    // Reads a string literal (escapes, adjacent literals joined): codes 1 and 2.
    std::string ReadStringLiteral(SScriptCursor& cursor);

private:
    using Holder = std::unique_ptr<CScriptNode>;

    // Where a block's statements and variables go while it is compiled.
    struct SBlock {
        std::vector<std::unique_ptr<CScriptNode>>* statements;
        CScriptProcedure* procedure; // null at global level
        CScriptProcedure* owner;     // whose frame holds the block's variables (the global code's too)
        int id;                      // the block's entry in the owner's block list
        bool global;                 // procedures, structures and externals may be declared here
        bool topLevel;               // outside every block: variables are the program's globals
    };
    // The variables declared in one block of the body being compiled, and the enclosing block.
    struct SBlockVars {
        int parent;
        std::vector<std::pair<std::string, int32_t>> vars; // name and slot
    };
    std::vector<SBlockVars>& BlocksOf(const SBlock& block)
    {
        return block.owner == &m_program.m_global ? m_globalBlocks : m_procedureBlocks;
    }
    // Resolves the name nodes of a finished body to the slots of its blocks and parameters.
    void ResolveLocals(CScriptProcedure& owner, const std::vector<SBlockVars>& blocks);
    // Resolves the names that name no local variable to the globals, once every global is known.
    void ResolveGlobals();

    // Statements.
    bool CompileBlock(SBlock& block);
    Holder CompileStatement(SBlock& block);
    Holder CompileIf(SBlock& block, const SScriptPosition& at);
    Holder CompileFor(SBlock& block, const SScriptPosition& at);
    Holder CompileReturn();
    Holder CompileEscape(const char* keyword, EScriptOp op, const SScriptPosition& at);
    void CompileStruct(SBlock& block);
    void CompileExternal(SBlock& block);
    // Tries a procedure header at the cursor; answers false (nothing consumed) when the text is none.
    bool TryProcedure(SBlock& block, bool external);
    // A variable declaration behind its type name: true when it ended with ";", false when an
    // initialiser follows (the cursor is then back on the variable's name).
    bool CompileVariable(SBlock& block, const CScriptTypeDef* type);
    // Reads "[" dimensions "]" or "<>" behind a declared name into the type reference.
    void ReadDeclarator(CScriptTypeRef& type);
    Holder CompileSection(SBlock& outer, const char* name);
    void ExpectOpenBrace();
    void CheckCompoundSize(const CScriptTypeRef& type, const SScriptPosition& at) const;

    // Expressions.
    bool ParseExpression(Holder& out);
    bool ReadItem(Holder& holder, bool& isOperand, bool operandPrecedes);
    const SScriptOperator* FindOperator() const;
    void RunParse(const SScriptOperator& op, Holder& out);
    void ParseBinary(const SScriptOperator& op, Holder& out);
    void ParsePrefix(const SScriptOperator& op, Holder& out);
    void ParseIndex(const SScriptOperator& op, Holder& out);
    void CompileCallArguments(CScriptNode& call);
    void Attach(CScriptNode& parent, Holder child);

    // Counts one more level of nesting: code 24 naming the limit when it is passed.
    void EnterNesting();

    // Scanning.
    void SkipBlanks(); // blanks and line ends
    void SkipSpaces(); // blanks only
    std::string ReadName();
    // Reads a bracketed list behind its "(" up to and including the ")": `readOne` reads one element;
    // the end of the text is code 23, anything but "," or ")" behind an element is `badSeparator`.
    template <class ReadOne> void ReadList(int badSeparator, ReadOne&& readOne);
    bool IsKeyword(const std::string& name) const;
    [[noreturn]] void Fail(int code) const;
    [[noreturn]] void Fail(int code, const SScriptPosition& at) const;
    [[noreturn]] void Fail(int code, const SScriptPosition& at, const std::string& detail) const;

    CScriptProgram& m_program;
    SScriptCursor m_cursor;
    SScriptCursor m_itemStart; // where the last item read began (after its blanks)
    int m_nesting = 0;
    int m_block = 0; // the block being compiled, in the current owner's block list
    std::vector<SBlockVars> m_globalBlocks;
    std::vector<SBlockVars> m_procedureBlocks;
};
