// The typed evaluator: nodes whose operand types the compiler settled run on plain values, with the
// same order of evaluation, steps, conversions, wrap-around and errors as the general evaluator.

#include <cstring>

#include "script/ScriptException.h"
#include "script/ScriptInterpreter.h"

namespace {

[[noreturn]] void Throw(int code, const CScriptNode& at) { throw CScriptException(code, at.position); }

// Longer texts end the run with code 3 (out of memory), as in the general evaluator.
constexpr size_t kMaxStringLength = 16u << 20;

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

// Each operator is a small function of its own, so that evaluating a node costs little more than its
// arithmetic; the dispatch jumps straight to it.
template <class Compute>
__attribute__((noinline)) UScriptCell CScriptInterpreter::Binary(SContext& ctx, const CScriptNode& node,
                                                                 Compute compute)
{
    Step(node);
    const UScriptCell a = Read(ctx, node.operands[0]); // left first
    const UScriptCell b = Read(ctx, node.operands[1]);
    return compute(a, b);
}

UScriptCell CScriptInterpreter::Not(SContext& ctx, const CScriptNode& node)
{
    Step(node);
    return Long(Read(ctx, node.operands[0]).f == 0.0f ? 1 : 0);
}

UScriptCell CScriptInterpreter::Divide(SContext& ctx, const CScriptNode& node)
{
    Step(node);
    const UScriptCell a = Read(ctx, node.operands[0]);
    const UScriptCell b = Read(ctx, node.operands[1]);
    if (b.f == 0.0f)
        Throw(46, node);
    return Float(a.f / b.f);
}

UScriptCell CScriptInterpreter::CallCell(SContext& ctx, const CScriptNode& node)
{
    Step(node);
    RunCall(ctx, node);
    return ScriptReadCell(node.procedure->result->Storage(), node.valueType);
}

UScriptCell CScriptInterpreter::EvalCell(SContext& ctx, const CScriptNode& node)
{
    using C = UScriptCell;
    switch (node.fast) {
    case EScriptFast::Local:
    case EScriptFast::Global:
    case EScriptFast::Constant: return Operand(ctx, node);
    case EScriptFast::Call: return CallCell(ctx, node);
    case EScriptFast::Not: return Not(ctx, node);
    case EScriptFast::AddAssign:
    case EScriptFast::SubtractAssign: return AddSubAssignCell(ctx, node);
    case EScriptFast::AddFloat: return Binary(ctx, node, [](C a, C b) { return Float(a.f + b.f); });
    case EScriptFast::AddLong: return Binary(ctx, node, [](C a, C b) { return Long(ScriptWrapAdd(a.l, b.l)); });
    case EScriptFast::AddChar:
        return Binary(ctx, node, [](C a, C b) { return Arithmetic(true, kScriptTypeChar, a, b); });
    case EScriptFast::SubtractFloat: return Binary(ctx, node, [](C a, C b) { return Float(a.f - b.f); });
    case EScriptFast::SubtractLong: return Binary(ctx, node, [](C a, C b) { return Long(ScriptWrapSub(a.l, b.l)); });
    case EScriptFast::MultiplyFloat: return Binary(ctx, node, [](C a, C b) { return Float(a.f * b.f); });
    case EScriptFast::MultiplyLong: return Binary(ctx, node, [](C a, C b) { return Long(ScriptWrapMul(a.l, b.l)); });
    case EScriptFast::Divide: return Divide(ctx, node);
    case EScriptFast::Less: return Binary(ctx, node, [](C a, C b) { return Long(a.f < b.f); });
    case EScriptFast::LessEqual: return Binary(ctx, node, [](C a, C b) { return Long(a.f <= b.f); });
    case EScriptFast::Greater: return Binary(ctx, node, [](C a, C b) { return Long(a.f > b.f); });
    case EScriptFast::GreaterEqual: return Binary(ctx, node, [](C a, C b) { return Long(a.f >= b.f); });
    case EScriptFast::Equal: return Binary(ctx, node, [](C a, C b) { return Long(a.f == b.f); });
    case EScriptFast::NotEqual: return Binary(ctx, node, [](C a, C b) { return Long(a.f != b.f); });
    case EScriptFast::LogicalOr: return Binary(ctx, node, [](C a, C b) { return Long(a.f != 0.0f || b.f != 0.0f); });
    // "&&" holds only when both operands equal 1, not merely when they are nonzero.
    case EScriptFast::LogicalAnd: return Binary(ctx, node, [](C a, C b) { return Long(a.f == 1.0f && b.f == 1.0f); });
    case EScriptFast::BitOr: return Binary(ctx, node, [](C a, C b) { return Long(static_cast<int32_t>(a.u | b.u)); });
    case EScriptFast::BitAnd: return Binary(ctx, node, [](C a, C b) { return Long(static_cast<int32_t>(a.u & b.u)); });
    default: Throw(24, node); // the compiler settles no other node for a value
    }
}

UScriptCell CScriptInterpreter::AddSubAssignCell(SContext& ctx, const CScriptNode& node)
{
    Step(node);
    const SScriptOperand& left = node.operands[0];
    Step(*left.node);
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

void CScriptInterpreter::RunAssign(SContext& ctx, const CScriptNode& node)
{
    Step(node);
    const SScriptOperand& left = node.operands[0];
    Step(*left.node);
    if (left.from == kScriptTypeString) {
        AssignText(ctx, *node.children[1], *static_cast<CStr*>(StorageOf(ctx, left)));
    } else {
        const UScriptCell value = Read(ctx, node.operands[1]);
        ScriptStoreCell(StorageOf(ctx, left), value, left.from);
    }
    CountCopy();
}

bool CScriptInterpreter::RunReturn(SContext& ctx, const CScriptNode& node, SScriptEscape& escape)
{
    Step(node);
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
        if (static_cast<size_t>(a.GetLength()) + static_cast<size_t>(b.GetLength()) > kMaxStringLength)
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
        if (buffer.size() - start > kMaxStringLength)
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
