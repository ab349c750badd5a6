#pragma once
// A node of the compiled operator tree: its operation record (kind, token text, source position,
// the constant of a constant node) and its children. The children of an operator node are its
// operands (left first); those of a call node its arguments; those of a section its statements.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptCell.h"
#include "script/ScriptOperand.h"
#include "script/ScriptPosition.h"
#include "script/ScriptTypes.h"

class CScriptProcedure;

enum EScriptNodeKind : int32_t {
    kScriptNodeOperator = 2,
    kScriptNodeConstant = 3,
    kScriptNodeName = 5,
    kScriptNodeCall = 6,
    kScriptNodeSection = 7, // a named list of statements: "then", "else", "INITIALIZE", ...
};

// The operators and statement keywords that a node runs, resolved once when the node is made.
enum class EScriptOp : uint8_t {
    None,
    Global,
    Member,
    Index,
    Not,
    Divide,
    Multiply,
    Add,
    Subtract,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Equal,
    NotEqual,
    LogicalOr,
    BitOr,
    BitAnd,
    LogicalAnd,
    Assign,
    AddAssign,
    SubtractAssign,
    Return,
    Break,
    Continue,
    If,
    For,
};

// How the typed evaluator runs a node whose operand types the compiler settled; None leaves the node
// to the general evaluator.
enum class EScriptFast : uint8_t {
    None,
    Local,    // a local variable of a basic type, by slot
    Global,   // a global variable of a basic type
    Constant, // a constant of a basic type
    Call,     // a call of a procedure with a result of a basic type
    AddFloat,
    AddLong, // long or unsigned: the same 32 bits
    AddChar,
    SubtractFloat,
    SubtractLong,
    MultiplyFloat,
    MultiplyLong,
    Divide,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Equal,
    NotEqual,
    Not,
    LogicalOr,
    LogicalAnd,
    BitOr,
    BitAnd,
    AddAssign,      // to a typed variable: the sum in the type `opType`, then assigned
    SubtractAssign, // likewise
    Join,           // "+" of texts and chars
    Assign,         // "=" to a typed variable from a value that converts (the node has no value)
    Return,         // "return" of a value that converts to the procedure's result
};

class CScriptNode;
class CScriptInterpreter;
struct SScriptContext;
struct SScriptEscape;
using FScriptEval = UScriptCell (*)(CScriptInterpreter&, SScriptContext&, const CScriptNode&);
using FScriptRun = bool (*)(CScriptInterpreter&, SScriptContext&, const CScriptNode&, SScriptEscape&);

class CScriptNode {
public:
    CScriptNode(int32_t kind, std::string text, const SScriptPosition& position)
        : kind(kind), text(std::move(text)), position(position), hash(ScriptNameHash(this->text))
    {}

    // Attaches a subtree as the next child; the node's depth grows to cover it.
    void Attach(std::unique_ptr<CScriptNode> child)
    {
        if (child->depth + 1 > depth)
            depth = static_cast<uint16_t>(child->depth + 1);
        children.push_back(std::move(child));
    }

    int32_t kind;
    std::string text;
    SScriptPosition position;
    EScriptOp op = EScriptOp::None;
    CScriptProcedure* procedure = nullptr;     // of a call node
    std::unique_ptr<CScriptCompound> constant; // of a constant node
    std::vector<std::unique_ptr<CScriptNode>> children;
    uint32_t hash; // of the text, for name lookups
    // Of a name node: the slot of the local variable it names in the running frame, or the global
    // variable it names; neither when the name names no variable (looked up again when it runs).
    int32_t slot = -1;
    CScriptCompound* global = nullptr;
    int32_t block = 0; // the block the node was compiled in (for resolving names)
    // Settled by the compiler for the typed evaluator: how the node runs, the basic type of its value
    // (0 when not known or when it has none), the type its arithmetic is done in, the constant's
    // value, and for a call the arguments (bit i for argument i) passed as typed values.
    EScriptFast fast = EScriptFast::None;
    FScriptEval eval = nullptr; // runs the node for its value when it has one
    FScriptRun run = nullptr;   // runs the node as a statement
    uint8_t valueType = 0;
    uint8_t opType = 0;
    UScriptCell cell{};
    uint32_t typedArguments = 0;
    SScriptOperand operands[2]; // the first two children, as a typed node reads them
    uint8_t leafSteps = 1;      // the node's own step and those of its variable and constant operands
    // The subtree calls a procedure or assigns: a variable read before it may change while it runs.
    bool effects = false;
    uint16_t depth = 1; // levels of the subtree below and including this node
};
