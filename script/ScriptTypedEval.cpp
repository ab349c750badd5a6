// The typed evaluator: nodes whose operand types the compiler settled run on plain values, with the
// same order of evaluation, steps, conversions, wrap-around and errors as the general evaluator.

#include <cstring>

#include "script/ScriptException.h"
#include "script/ScriptInterpreter.h"

namespace {

[[noreturn]] void ThrowTyped(int code, const CScriptNode& at) { throw CScriptException(code, at.position); }

// Longer texts end the run with code 3 (out of memory), as in the general evaluator.
constexpr size_t kMaxTypedStringLength = 16u << 20;

[[noreturn]] void TextTooLong(const CScriptNode& at)
{
    CScriptException e(3, at.position);
    e.SetDetail("Out of memory!");
    throw e;
}

UScriptCell Long(int32_t value)
{
    UScriptCell cell;
    cell.l = value;
    return cell;
}

UScriptCell Float(float value)
{
    UScriptCell cell;
    cell.f = value;
    return cell;
}

// The arithmetic of "+=" and "-=" in the type of their sum or difference.
UScriptCell Arithmetic(bool add, uint8_t type, UScriptCell a, UScriptCell b)
{
    UScriptCell out;
    switch (type) {
    case kScriptTypeFloat: out.f = add ? a.f + b.f : a.f - b.f; break;
    case kScriptTypeChar:
        out.c = static_cast<int8_t>(static_cast<uint8_t>(a.c) + static_cast<uint8_t>(b.c)); // "+" only
        break;
    default: out.l = add ? ScriptWrapAdd(a.l, b.l) : ScriptWrapSub(a.l, b.l); break;
    }
    return out;
}

} // namespace

// Each operator is a small function of its own, reached through the node's evaluator, so that
// evaluating a node costs little more than its arithmetic.
namespace {

using C = UScriptCell;
// clang-format off
struct SAddFloat { static C Do(C a, C b) { return Float(a.f + b.f); } };
struct SAddLong { static C Do(C a, C b) { return Long(ScriptWrapAdd(a.l, b.l)); } };
struct SAddChar { static C Do(C a, C b) { return Arithmetic(true, kScriptTypeChar, a, b); } };
struct SSubtractFloat { static C Do(C a, C b) { return Float(a.f - b.f); } };
struct SSubtractLong { static C Do(C a, C b) { return Long(ScriptWrapSub(a.l, b.l)); } };
struct SMultiplyFloat { static C Do(C a, C b) { return Float(a.f * b.f); } };
struct SMultiplyLong { static C Do(C a, C b) { return Long(ScriptWrapMul(a.l, b.l)); } };
struct SLess { static C Do(C a, C b) { return Long(a.f < b.f); } };
struct SLessEqual { static C Do(C a, C b) { return Long(a.f <= b.f); } };
struct SGreater { static C Do(C a, C b) { return Long(a.f > b.f); } };
struct SGreaterEqual { static C Do(C a, C b) { return Long(a.f >= b.f); } };
struct SEqual { static C Do(C a, C b) { return Long(a.f == b.f); } };
struct SNotEqual { static C Do(C a, C b) { return Long(a.f != b.f); } };
struct SLogicalOr { static C Do(C a, C b) { return Long(a.f != 0.0f || b.f != 0.0f); } };
// "&&" holds only when both operands equal 1, not merely when they are nonzero.
struct SLogicalAnd { static C Do(C a, C b) { return Long(a.f == 1.0f && b.f == 1.0f); } };
struct SBitOr { static C Do(C a, C b) { return Long(static_cast<int32_t>(a.u | b.u)); } };
struct SBitAnd { static C Do(C a, C b) { return Long(static_cast<int32_t>(a.u & b.u)); } };
// clang-format on

} // namespace

// A binary operator's evaluator is chosen by the kinds of its two operands, so that reading a
// variable or a constant is a load.
template <class Op, int A> FScriptEval CScriptInterpreter::PickSecond(int b)
{
    switch (b) {
    case SScriptOperand::kNode: return &BinaryOf<Op, A, SScriptOperand::kNode>;
    case SScriptOperand::kConstant: return &BinaryOf<Op, A, SScriptOperand::kConstant>;
    case SScriptOperand::kGlobal: return &BinaryOf<Op, A, SScriptOperand::kGlobal>;
    case SScriptOperand::kLocal: return &BinaryOf<Op, A, SScriptOperand::kLocal>;
    default: return &BinaryOf<Op, A, kAnyKind>;
    }
}

template <class Op> FScriptEval CScriptInterpreter::PickBinary(const CScriptNode& node)
{
    const int b = node.operands[1].kind;
    switch (node.operands[0].kind) {
    case SScriptOperand::kNode: return PickSecond<Op, SScriptOperand::kNode>(b);
    case SScriptOperand::kConstant: return PickSecond<Op, SScriptOperand::kConstant>(b);
    case SScriptOperand::kGlobal: return PickSecond<Op, SScriptOperand::kGlobal>(b);
    case SScriptOperand::kLocal: return PickSecond<Op, SScriptOperand::kLocal>(b);
    default: return PickSecond<Op, kAnyKind>(b);
    }
}

UScriptCell CScriptInterpreter::Not(SContext& ctx, const CScriptNode& node)
{
    Step(node, node.leafSteps);
    return Long(Read(ctx, node.operands[0]).f == 0.0f ? 1 : 0);
}

UScriptCell CScriptInterpreter::Divide(SContext& ctx, const CScriptNode& node)
{
    Step(node, node.leafSteps);
    const UScriptCell a = Read(ctx, node.operands[0]);
    const UScriptCell b = Read(ctx, node.operands[1]);
    if (b.f == 0.0f)
        ThrowTyped(46, node);
    return Float(a.f / b.f);
}

UScriptCell CScriptInterpreter::CallCell(SContext& ctx, const CScriptNode& node)
{
    Step(node);
    RunCall(ctx, node);
    return ScriptReadCell(node.procedure->result->Storage(), node.valueType);
}

UScriptCell CScriptInterpreter::Unsettled(SContext&, const CScriptNode& node)
{
    ThrowTyped(24, node); // the compiler settles no such node for a value
}

FScriptEval CScriptInterpreter::EvaluatorFor(const CScriptNode& node)
{
    switch (node.fast) {
    case EScriptFast::Local:
    case EScriptFast::Global:
    case EScriptFast::Constant: return &Thunk<&CScriptInterpreter::Leaf>;
    case EScriptFast::Call: return &Thunk<&CScriptInterpreter::CallCell>;
    case EScriptFast::Not: return &Thunk<&CScriptInterpreter::Not>;
    case EScriptFast::AddAssign:
    case EScriptFast::SubtractAssign: return &Thunk<&CScriptInterpreter::AddSubAssignCell>;
    case EScriptFast::AddFloat: return PickBinary<SAddFloat>(node);
    case EScriptFast::AddLong: return PickBinary<SAddLong>(node);
    case EScriptFast::AddChar: return PickBinary<SAddChar>(node);
    case EScriptFast::SubtractFloat: return PickBinary<SSubtractFloat>(node);
    case EScriptFast::SubtractLong: return PickBinary<SSubtractLong>(node);
    case EScriptFast::MultiplyFloat: return PickBinary<SMultiplyFloat>(node);
    case EScriptFast::MultiplyLong: return PickBinary<SMultiplyLong>(node);
    case EScriptFast::Divide: return &Thunk<&CScriptInterpreter::Divide>;
    case EScriptFast::Less: return PickBinary<SLess>(node);
    case EScriptFast::LessEqual: return PickBinary<SLessEqual>(node);
    case EScriptFast::Greater: return PickBinary<SGreater>(node);
    case EScriptFast::GreaterEqual: return PickBinary<SGreaterEqual>(node);
    case EScriptFast::Equal: return PickBinary<SEqual>(node);
    case EScriptFast::NotEqual: return PickBinary<SNotEqual>(node);
    case EScriptFast::LogicalOr: return PickBinary<SLogicalOr>(node);
    case EScriptFast::LogicalAnd: return PickBinary<SLogicalAnd>(node);
    case EScriptFast::BitOr: return PickBinary<SBitOr>(node);
    case EScriptFast::BitAnd: return PickBinary<SBitAnd>(node);
    default: return &Thunk<&CScriptInterpreter::Unsettled>;
    }
}

UScriptCell CScriptInterpreter::EvalCell(SContext& ctx, const CScriptNode& node) { return node.eval(*this, ctx, node); }

UScriptCell CScriptInterpreter::AddSubAssignCell(SContext& ctx, const CScriptNode& node)
{
    Step(node, node.leafSteps); // with the target's
    const SScriptOperand& left = node.operands[0];
    const UScriptCell b = Read(ctx, node.operands[1]);
    // The target is read after the right operand ran (which may have moved a slot's binding).
    void* target = StorageOf(ctx, left);
    const UScriptCell a = ScriptConvertCell(ScriptReadCell(target, left.from), left.from, node.opType);
    const UScriptCell sum = Arithmetic(node.fast == EScriptFast::AddAssign, node.opType, a, b);
    const UScriptCell value = ScriptConvertCell(sum, node.opType, left.from);
    ScriptStoreCell(target, value, left.from);
    CountCopy();
    return value;
}

bool CScriptInterpreter::RunAssign(SContext& ctx, const CScriptNode& node)
{
    const SScriptOperand& left = node.operands[0];
    if (left.from == kScriptTypeString) {
        Step(node, 2); // with the target's; the text's own steps are counted as it is read
        AssignText(ctx, *node.children[1], *static_cast<CStr*>(StorageOf(ctx, left)));
    } else {
        Step(node, node.leafSteps); // with the target's
        const UScriptCell value = Read(ctx, node.operands[1]);
        ScriptStoreCell(StorageOf(ctx, left), value, left.from);
    }
    CountCopy();
    return true;
}

bool CScriptInterpreter::RunReturn(SContext& ctx, const CScriptNode& node, SScriptEscape& escape)
{
    Step(node, node.leafSteps);
    CScriptCompound& result = *ctx.procedure->result;
    ScriptStoreCell(result.Storage(), Read(ctx, node.operands[0]), static_cast<uint8_t>(result.TypeId()));
    CountCopy();
    escape.code = SScriptEscape::kReturn;
    escape.position = node.position;
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Text

void CScriptInterpreter::AssignText(SContext& ctx, const CScriptNode& source, CStr& target)
{
    if (source.valueType == kScriptTypeChar) {
        target = CStr(static_cast<char>(Operand(ctx, source).c));
        return;
    }
    switch (source.fast) {
    case EScriptFast::Join: JoinInto(ctx, source, target); return;
    case EScriptFast::Call:
        Step(source);
        RunCall(ctx, source);
        target = source.procedure->result->S();
        return;
    default: // a variable or a constant
        Step(source);
        target = TextOf(ctx, source);
        return;
    }
}

void CScriptInterpreter::JoinInto(SContext& ctx, const CScriptNode& join, CStr& target)
{
    const CScriptNode& left = *join.children[0];
    const CScriptNode& right = *join.children[1];
    auto isTextLeaf = [](const CScriptNode& n) {
        return n.valueType == kScriptTypeString &&
               (n.fast == EScriptFast::Local || n.fast == EScriptFast::Global || n.fast == EScriptFast::Constant);
    };
    if (isTextLeaf(left) && isTextLeaf(right)) {
        // Two texts: one new buffer, each part copied once.
        Step(join);
        Step(left);
        Step(right);
        const CStr& a = TextOf(ctx, left);
        const CStr& b = TextOf(ctx, right);
        if (static_cast<size_t>(a.GetLength()) + static_cast<size_t>(b.GetLength()) > kMaxTypedStringLength)
            TextTooLong(join);
        target = a + b;
        return;
    }
    // Longer joins gather their parts in one buffer; a call among the parts may join too, above.
    struct SRestore {
        std::string& buffer;
        size_t size;
        ~SRestore() { buffer.resize(size); }
    } restore{m_join, m_join.size()};
    AppendText(ctx, join, m_join);
    target = CStr(m_join.c_str() + restore.size);
}

void CScriptInterpreter::AppendText(SContext& ctx, const CScriptNode& node, std::string& buffer)
{
    if (node.valueType == kScriptTypeChar) {
        buffer.push_back(static_cast<char>(Operand(ctx, node).c));
        return;
    }
    switch (node.fast) {
    case EScriptFast::Join: {
        Step(node);
        const size_t start = buffer.size();
        AppendText(ctx, *node.children[0], buffer);
        AppendText(ctx, *node.children[1], buffer);
        if (buffer.size() - start > kMaxTypedStringLength)
            TextTooLong(node);
        // Each join's result is a text: it ends at a NUL that a char part brought in.
        const void* nul = std::memchr(buffer.data() + start, 0, buffer.size() - start);
        if (nul)
            buffer.resize(static_cast<size_t>(static_cast<const char*>(nul) - buffer.data()));
        return;
    }
    case EScriptFast::Call: {
        Step(node);
        RunCall(ctx, node);
        const CStr& text = node.procedure->result->S();
        buffer.append(text.c_str(), static_cast<size_t>(text.GetLength()));
        return;
    }
    default: {
        Step(node);
        const CStr& text = TextOf(ctx, node);
        buffer.append(text.c_str(), static_cast<size_t>(text.GetLength()));
        return;
    }
    }
}
