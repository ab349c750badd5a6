#pragma once
// The interpreter of compiled scripts: statements, blocks, if and for, procedure calls (script and
// external), the operator executors and the typed conversions they rest on.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/ScriptCell.h"
#include "script/ScriptNode.h"
#include "script/ScriptProgram.h"

// What a running body evaluates its nodes in.
struct SScriptContext {
    CScriptProcedure* procedure;            // the procedure being run (the global record for global code)
    CScriptFrame* frame;                    // its activation
    std::vector<CScriptValue>* temporaries; // values kept until the running statement ends
};

class CScriptInterpreter {
public:
    // The function that runs a node the compiler settled for its value (see CScriptSpecialiser).
    static FScriptEval EvaluatorFor(const CScriptNode& node);
    // The function that runs a node as a statement.
    static FScriptRun RunnerFor(const CScriptNode& node);

    explicit CScriptInterpreter(CScriptProgram& program);

    // Runs the statements of a procedure's body (or the global code) with an escape status of its
    // own: true when it ran to its end, false when a return statement ended it.
    bool RunBody(CScriptProcedure& procedure);
    bool CallProcedureArgs(CScriptProcedure& procedure, void* const* args, size_t count, void* result);

    // Evaluates a constant expression (an array dimension) in the global scope: false when it yields
    // no value, a variable, or a value that is not a number.
    static bool EvaluateConstant(CScriptProgram& program, const CScriptNode& node, int64_t& value);

    // Conversions of a variable's value; code 45 where the type does not convert.
    static float GetFloatValue(const CScriptCompound& var, const CScriptNode& at);
    static int32_t GetLongValue(const CScriptCompound& var, const CScriptNode& at);
    static uint32_t GetUnsignedValue(const CScriptCompound& var, const CScriptNode& at);
    static std::string GetStringValue(const CScriptCompound& var, const CScriptNode& at);

private:
    using Temporaries = std::vector<CScriptValue>;
    using SContext = SScriptContext;

    SCRIPT_ALWAYS_INLINE bool RunSection(SContext& ctx, const CScriptNode& section, SScriptEscape& escape)
    {
        for (const auto& statement : section.children)
            if (!RunStatementIn(ctx, *statement, escape))
                return false;
        return true;
    }
    SCRIPT_ALWAYS_INLINE bool RunStatementIn(SContext& ctx, const CScriptNode& node, SScriptEscape& escape)
    {
        Step(node);
        if (node.run)
            return node.run(*this, ctx, node, escape);
        return RunStatementGeneral(ctx, node, escape);
    }
    // Statements the typed evaluator does not run: if, for, calls without result, the rest.
    __attribute__((noinline)) bool RunStatementGeneral(SContext& ctx, const CScriptNode& node, SScriptEscape& escape);
    bool Evaluate(SContext& ctx, const CScriptNode* node, CScriptValue& out, SScriptEscape& escape);
    bool ExecuteIf(SContext& ctx, const CScriptNode& node, SScriptEscape& escape);
    bool ExecuteFor(SContext& ctx, const CScriptNode& node, SScriptEscape& escape);
    bool ExecuteCall(SContext& ctx, const CScriptNode& node, CScriptValue& out);
    // Runs a call without making a value of it: the result stays in the procedure's result variable.
    void RunCall(SContext& ctx, const CScriptNode& node);
    void RunCallGeneral(SContext& ctx, const CScriptNode& node);
    // Runs the entered procedure: its body, or the callback of an external procedure.
    void Enter(const CScriptNode& node, CScriptFrame& frame);
    // Runs an external procedure's callback; an error it raises without a place gets the call's.
    void CallExternal(const CScriptNode& node, CScriptArgumentList& list, void* result);
    // Calls of up to this many arguments, all settled numbers, take no allocation.
    static constexpr size_t kTypedArguments = 8;
    void BindArgument(const CScriptNode& node, size_t index, CScriptValue& value, CScriptFrame& frame);
    bool ExecuteOperator(SContext& ctx, const CScriptNode& node, CScriptValue& out, SScriptEscape& escape);

    // Operators.
    void EvaluateOperands(SContext& ctx, const CScriptNode& node, size_t count, CScriptValue* values,
                          SScriptEscape& escape, bool basic);
    void ExecuteArithmetic(const CScriptNode& node, EScriptOp op, const CScriptCompound& left,
                           const CScriptCompound& right, CScriptValue& out);
    void ExecuteCompare(const CScriptNode& node, const CScriptCompound& left, const CScriptCompound& right,
                        CScriptValue& out);
    void ExecuteAssign(SContext& ctx, const CScriptNode& node, CScriptValue& out, SScriptEscape& escape);
    void ExecuteAddSubAssign(SContext& ctx, const CScriptNode& node, CScriptValue& out, SScriptEscape& escape);
    void AddToContainer(const CScriptNode& node, const CScriptValue& leftValue, CScriptCompound& right);
    void RemoveFromContainer(const CScriptNode& node, const CScriptValue& leftValue, CScriptCompound& right);
    void AddSubAssignBasic(const CScriptNode& node, CScriptCompound& target, const CScriptCompound& right);
    void ExecuteGlobal(const CScriptNode& node, CScriptValue& out);
    void ExecuteMember(SContext& ctx, const CScriptNode& node, CScriptValue& out, SScriptEscape& escape);
    void ExecuteIndex(SContext& ctx, const CScriptNode& node, CScriptValue& out);
    void IndexStep(SContext& ctx, const CScriptNode& node, size_t first, CScriptValue& out);
    bool ExecuteReturn(SContext& ctx, const CScriptNode& node, CScriptValue& out, SScriptEscape& escape);

    // The typed evaluator (nodes the compiler settled, see CScriptSpecialiser): values in plain cells,
    // variables by slot, no temporaries.
    UScriptCell EvalCell(SContext& ctx, const CScriptNode& node);
    // A typed operand: variables and constants read in place, other nodes evaluated.
    SCRIPT_ALWAYS_INLINE UScriptCell Operand(SContext& ctx, const CScriptNode& node)
    {
        switch (node.fast) {
        case EScriptFast::Local:
            Step(node);
            return ScriptReadCell(ctx.frame->slots[static_cast<size_t>(node.slot)]->Storage(), node.valueType);
        case EScriptFast::Global: Step(node); return ScriptReadCell(node.global->Storage(), node.valueType);
        case EScriptFast::Constant: Step(node); return node.cell;
        default: return EvalCell(ctx, node);
        }
    }
    SCRIPT_ALWAYS_INLINE UScriptCell OperandAs(SContext& ctx, const CScriptNode& node, uint8_t type)
    {
        return ScriptConvertCell(Operand(ctx, node), node.valueType, type);
    }
    // Reads an operand; a variable or constant operand's step is counted by the node that reads it
    // (its `leafSteps`), together with its own.
    SCRIPT_ALWAYS_INLINE UScriptCell Read(SContext& ctx, const SScriptOperand& operand)
    {
        UScriptCell cell;
        switch (operand.kind) {
        case SScriptOperand::kConstant: return operand.constant;
        case SScriptOperand::kGlobal: std::memcpy(&cell, operand.storage, 4); break;
        case SScriptOperand::kLocal:
            std::memcpy(&cell, ctx.frame->slots[static_cast<size_t>(operand.slot)]->Storage(), 4);
            break;
        case SScriptOperand::kGlobalChar: cell.c = *static_cast<const int8_t*>(operand.storage); break;
        case SScriptOperand::kLocalChar:
            cell.c = *static_cast<const int8_t*>(ctx.frame->slots[static_cast<size_t>(operand.slot)]->Storage());
            break;
        default: cell = operand.node->eval(*this, ctx, *operand.node); break;
        }
        return operand.from == operand.to ? cell : ScriptConvertCell(cell, operand.from, operand.to);
    }
    // Read with the operand's kind known when the evaluator was chosen (kAnyKind: looked at here).
    static constexpr int kAnyKind = 99;
    template <int Kind> SCRIPT_ALWAYS_INLINE UScriptCell ReadKind(SContext& ctx, const SScriptOperand& operand)
    {
        if constexpr (Kind == kAnyKind) {
            return Read(ctx, operand);
        } else if constexpr (Kind == SScriptOperand::kConstant) {
            return operand.constant;
        } else {
            UScriptCell cell;
            if constexpr (Kind == SScriptOperand::kGlobal)
                std::memcpy(&cell, operand.storage, 4);
            else if constexpr (Kind == SScriptOperand::kLocal)
                std::memcpy(&cell, ctx.frame->slots[static_cast<size_t>(operand.slot)]->Storage(), 4);
            else
                cell = operand.node->eval(*this, ctx, *operand.node);
            return operand.from == operand.to ? cell : ScriptConvertCell(cell, operand.from, operand.to);
        }
    }
    template <class Op, int A, int B>
    static UScriptCell BinaryOf(CScriptInterpreter& self, SContext& ctx, const CScriptNode& node)
    {
        self.Step(node, node.leafSteps);
        const UScriptCell a = self.ReadKind<A>(ctx, node.operands[0]); // left first
        const UScriptCell b = self.ReadKind<B>(ctx, node.operands[1]);
        return Op::Do(a, b);
    }
    // "=" of a number to a variable, with the kinds of target and value known.
    template <int T, int V>
    static bool AssignOf(CScriptInterpreter& self, SContext& ctx, const CScriptNode& node, SScriptEscape&)
    {
        self.Step(node, node.leafSteps); // with the target's
        const SScriptOperand& target = node.operands[0];
        const UScriptCell value = self.ReadKind<V>(ctx, node.operands[1]);
        void* storage = T == SScriptOperand::kGlobal ? const_cast<void*>(target.storage)
                                                     : ctx.frame->slots[static_cast<size_t>(target.slot)]->Storage();
        std::memcpy(storage, &value, 4);
        self.CountCopy();
        return true;
    }
    template <int T> static FScriptRun PickAssignValue(int v);
    template <class Op, int A> static FScriptEval PickSecond(int b);
    template <class Op> static FScriptEval PickBinary(const CScriptNode& node);
    // The storage of a variable operand (a target of "=", "+=", "-=").
    SCRIPT_ALWAYS_INLINE void* StorageOf(SContext& ctx, const SScriptOperand& operand) const
    {
        if (operand.kind == SScriptOperand::kGlobal || operand.kind == SScriptOperand::kGlobalChar)
            return const_cast<void*>(operand.storage);
        return ctx.frame->slots[static_cast<size_t>(operand.slot)]->Storage();
    }
    template <bool (CScriptInterpreter::*Method)(SContext&, const CScriptNode&, SScriptEscape&)>
    static bool RunThunk(CScriptInterpreter& self, SContext& ctx, const CScriptNode& node, SScriptEscape& escape)
    {
        return (self.*Method)(ctx, node, escape);
    }
    static bool RunDropped(CScriptInterpreter& self, SContext& ctx, const CScriptNode& node, SScriptEscape&)
    {
        node.eval(self, ctx, node); // the value is dropped
        return true;
    }
    static bool RunAssignThunk(CScriptInterpreter& self, SContext& ctx, const CScriptNode& node, SScriptEscape&)
    {
        return self.RunAssign(ctx, node);
    }
    template <UScriptCell (CScriptInterpreter::*Method)(SContext&, const CScriptNode&)>
    static UScriptCell Thunk(CScriptInterpreter& self, SContext& ctx, const CScriptNode& node)
    {
        return (self.*Method)(ctx, node);
    }
    UScriptCell Leaf(SContext& ctx, const CScriptNode& node) { return Operand(ctx, node); }
    UScriptCell Not(SContext& ctx, const CScriptNode& node);
    UScriptCell Divide(SContext& ctx, const CScriptNode& node);
    UScriptCell CallCell(SContext& ctx, const CScriptNode& node);
    UScriptCell Unsettled(SContext& ctx, const CScriptNode& node);
    // The truth of a condition: its value read as a long is not 0.
    bool Truth(SContext& ctx, const CScriptNode& condition, const CScriptNode& at);
    static bool TypedNumber(const CScriptNode& node)
    {
        return node.fast != EScriptFast::None && node.valueType >= kScriptTypeFloat &&
               node.valueType <= kScriptTypeChar;
    }
    UScriptCell AddSubAssignCell(SContext& ctx, const CScriptNode& node);
    bool RunAssign(SContext& ctx, const CScriptNode& node);
    bool RunReturn(SContext& ctx, const CScriptNode& node, SScriptEscape& escape);
    // Text: a join written into the target with one copy of each part; parts appended to a buffer.
    void AssignText(SContext& ctx, const CScriptNode& source, CStr& target);
    void JoinInto(SContext& ctx, const CScriptNode& join, CStr& target);
    void AppendText(SContext& ctx, const CScriptNode& node, std::string& buffer);
    const CStr& TextOf(SContext& ctx, const CScriptNode& leaf) const
    {
        if (leaf.fast == EScriptFast::Constant)
            return leaf.constant->S();
        return leaf.fast == EScriptFast::Local ? ctx.frame->slots[static_cast<size_t>(leaf.slot)]->S()
                                               : leaf.global->S();
    }
    SCRIPT_ALWAYS_INLINE void CountCopy()
    {
        if (m_counting)
            ++g_scriptCopyWork;
    }

    // The variable a value stands for: a list element reference resolves to the first element with
    // its key (code 55 when there is none).
    static CScriptCompound* Target(const CScriptValue& value, const CScriptNode& at);
    CScriptCompound* MakeTemporary(int32_t typeId) const;

    // Counts one step, and the variables copied since the last step, against the budget (code 24
    // when it is spent).
    SCRIPT_ALWAYS_INLINE void Step(const CScriptNode& at, uint64_t steps = 1)
    {
        if (m_counting) {
            const uint64_t cost = steps + g_scriptCopyWork;
            g_scriptCopyWork = 0;
            if (m_program.m_stepsLeft < cost)
                StepSliceSpent(at, cost);
            else
                m_program.m_stepsLeft -= cost;
        }
    }
    // The slice is spent: reads the stop flag, then takes the next slice from the budget (code 24,
    // naming the running procedure, when the budget is spent).
    void StepSliceSpent(const CScriptNode& at, uint64_t cost);
    // Code 24 when the native stack has grown too deep below the outermost run.
    void CheckStack(const CScriptNode& at)
    {
        if (static_cast<const char*>(__builtin_frame_address(0)) < m_stackLimit)
            StackExhausted(at);
    }
    [[noreturn]] static void StackExhausted(const CScriptNode& at);
    bool RunStatements(CScriptProcedure& procedure);

    CScriptProgram& m_program;
    bool m_counting;                             // a step budget is set
    const CScriptProcedure* m_running = nullptr; // the procedure whose body runs
    const char* m_stackLimit = nullptr;          // the lowest frame address a run may reach
    std::string m_join;                          // the parts of the joins being evaluated
    Temporaries m_temporaries;                   // values kept until their statement ends
    // The indices of the index expressions being evaluated, outermost expression's first: each
    // expression uses the part above where it started, so nested ones share the storage.
    std::vector<int64_t> m_indices;
};
