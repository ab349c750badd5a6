/*
 * Walks the compiled node tree of a script: Evaluate turns expression nodes into CScriptValue
 * records (borrowed references to variables and constants, or owned temporaries and copies), and
 * the statement runners execute bodies, if and for, passing break, continue and return upward in
 * an SScriptEscape record and answering false while one is pending. A call evaluates its arguments
 * in the caller's activation, enters the next activation of the procedure through CActivation,
 * binds the parameters (as plain cells on the typed path, through the program's call scratch and
 * BindArgument otherwise), then runs the body or hands an argument list to an external callback.
 * Temporaries of a statement live in m_temporaries until the statement ends, and index expressions
 * collect their indices in m_indices. Runs are bounded by the program's call depth, a step budget
 * and a native-stack limit, and every script error is thrown as a CScriptException carrying a code
 * and, where known, a position.
 */
#include "script/ScriptInterpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

#include "base/errors/ErrorLog.h"
#include "platform/process/StopSignal.h"
#include "script/ScriptConvert.h"
#include "script/ScriptException.h"

namespace {

// Both helpers throw at a place in the source; the second also attaches a detail text to the
// error.
[[noreturn]] void Throw(int code, const CScriptNode& at) { throw CScriptException(code, at.position); }

[[noreturn]] void Throw(int code, const SScriptPosition& at, const std::string& detail)
{
    CScriptException e(code, at);
    e.SetDetail(detail.c_str());
    throw e;
}

// Longer texts end the run with code 3 (out of memory): doubling a string in a loop must not
// exhaust the memory.
constexpr size_t kMaxStringLength = 16u << 20;

// Callers pass the argument's number counted from 1 (index + 1), so the first argument reads " arg
// nr 1".
std::string ArgumentDetail(size_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, " arg nr %zu", number);
    return text;
}

// How deep the native stack may grow below the outermost run before a script error ends the run:
// deep recursion of a script (calls, nested statements) must end in an error, not a crash.
size_t StackBudget()
{
    // Computed once per process: the soft stack limit when getrlimit reports a finite one, else 8
    // MiB, capped at 256 MiB; three quarters of it are the budget. An 8 MiB limit gives 6 MiB.
    static const size_t budget = [] {
        rlimit limit{};
        size_t total = 8u << 20;
        if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            total = static_cast<size_t>(limit.rlim_cur);
        if (total > (256u << 20))
            total = 256u << 20;
        return total / 4 * 3;
    }();
    return budget;
}

// Enters a procedure for one call: the next activation becomes current, its locals copied from the
// activation that was current (a recursive call starts from its caller's locals); the destructor
// leaves it again, also when an exception passes. Activations are kept for the next call at that
// depth, up to a few: no allocation on the way in once a depth has been reached.
class CActivation {
public:
    // Precondition: frames[active] exists and is the caller's frame. A new frame is built from
    // procedure.locals only the first time this depth is reached; later calls at that depth reuse
    // it.
    CActivation(CScriptProcedure& procedure, int& depth) : m_procedure(procedure), m_depth(depth)
    {
        const size_t next = procedure.active + 1;
        if (next == procedure.frames.size())
            procedure.frames.push_back(std::make_unique<CScriptFrame>(procedure.locals));
        const CScriptFrame& caller = *procedure.frames[procedure.active];
        CScriptFrame& frame = *procedure.frames[next];
        // Only the locals after the parameters are copied from the caller; the parameter slots are
        // filled afterwards by RunCall, RunCallGeneral or CallProcedureArgs.
        for (size_t i = procedure.parameters.size(); i < frame.own.size(); ++i)
            frame.own[i]->Assign(*caller.own[i]);
        procedure.active = next;
        ++m_depth;
    }
    ~CActivation()
    {
        // BindArgument may point a parameter's slot at the caller's variable; pointing the slots
        // back at the frame's own compounds keeps a later call at this depth from writing through
        // that old binding.
        if (m_procedure.referenceParameters) {
            CScriptFrame& frame = m_procedure.Current();
            for (size_t i = 0; i < m_procedure.parameters.size(); ++i)
                frame.slots[i] = frame.own[i].get();
        }
        // Only the topmost frame is freed, and only while more than kKeptFrames exist, so the
        // vector shrinks back to 32 frames as deep calls return.
        if (m_procedure.frames.size() > kKeptFrames && m_procedure.active + 1 == m_procedure.frames.size())
            m_procedure.frames.pop_back();
        --m_procedure.active;
        --m_depth;
    }
    CActivation(const CActivation&) = delete;
    CActivation& operator=(const CActivation&) = delete;

    CScriptFrame& Frame() const { return m_procedure.Current(); }

private:
    // Activations deeper than this are freed when their call ends.
    static constexpr size_t kKeptFrames = 32;

    CScriptProcedure& m_procedure;
    int& m_depth;
};

} // namespace

// The program's scratch entry of one general call: taken at the top of the program's entries while
// the call's arguments are evaluated and bound, left empty and given back when the call is done.
class CScriptCallScratch {
public:
    // Entries are held by unique_ptr, so m_entry stays valid when a nested call, made while this
    // call's arguments are evaluated, pushes a further entry and the vector reallocates.
    CScriptCallScratch(CScriptProgram& program, size_t count) : m_program(program)
    {
        if (program.m_callScratchTop == program.m_callScratch.size())
            program.m_callScratch.push_back(std::make_unique<CScriptProgram::SCallScratch>());
        m_entry = program.m_callScratch[program.m_callScratchTop++].get();
        // Cells are zeroed and values sized to the argument count; the values start empty because
        // the destructor cleared them after the entry's last use.
        m_entry->cells.assign(count, UScriptCell{});
        m_entry->values.resize(count);
    }
    ~CScriptCallScratch()
    {
        // Clearing destroys the argument values before the entry is handed to the next call at
        // this nesting level; the vectors keep their capacity for it.
        m_entry->values.clear();
        --m_program.m_callScratchTop;
    }
    CScriptCallScratch(const CScriptCallScratch&) = delete;
    CScriptCallScratch& operator=(const CScriptCallScratch&) = delete;

    std::vector<UScriptCell>& Cells() { return m_entry->cells; }
    std::vector<CScriptValue>& Values() { return m_entry->values; }

private:
    CScriptProgram& m_program;
    CScriptProgram::SCallScratch* m_entry;
};

// ---------------------------------------------------------------------------------------------------
// Conversions

float CScriptInterpreter::GetFloatValue(const CScriptCompound& var, const CScriptNode& at)
{
    // A long, unsigned or char converts numerically (a char by its signed value); any other type,
    // strings included, and any non-basic value raise 45.
    if (!var.IsBasicValue())
        Throw(45, at);
    switch (var.TypeId()) {
    case kScriptTypeFloat: return var.F();
    case kScriptTypeLong: return static_cast<float>(var.L());
    case kScriptTypeUnsigned: return static_cast<float>(var.U());
    case kScriptTypeChar: return static_cast<float>(var.C());
    default: Throw(45, at);
    }
}

uint32_t CScriptInterpreter::GetUnsignedValue(const CScriptCompound& var, const CScriptNode& at)
{
    // A float is handed to ScriptFloatToBits rather than cast; long and unsigned share U(); a char
    // is sign-extended first, so char -1 gives 0xFFFFFFFF.
    if (!var.IsBasicValue())
        Throw(45, at);
    switch (var.TypeId()) {
    case kScriptTypeFloat: return ScriptFloatToBits(var.F());
    case kScriptTypeLong:
    case kScriptTypeUnsigned: return var.U();
    case kScriptTypeChar: return static_cast<uint32_t>(static_cast<int32_t>(var.C()));
    default: Throw(45, at);
    }
}

int32_t CScriptInterpreter::GetLongValue(const CScriptCompound& var, const CScriptNode& at)
{
    // Reinterprets the 32 bits of GetUnsignedValue as signed: unsigned 0xFFFFFFFF reads as -1, and
    // a float gives whatever ScriptFloatToBits gives.
    return static_cast<int32_t>(GetUnsignedValue(var, at));
}

std::string CScriptInterpreter::GetStringValue(const CScriptCompound& var, const CScriptNode& at)
{
    if (!var.IsBasicValue())
        Throw(45, at);
    // The length is passed, so a text keeps any bytes after an embedded NUL; a char becomes a
    // one-character string.
    if (var.TypeId() == kScriptTypeString)
        return std::string(var.S().c_str(), static_cast<size_t>(var.S().GetLength()));
    if (var.TypeId() == kScriptTypeChar)
        return std::string(1, static_cast<char>(var.C()));
    Throw(45, at);
}

// The text of a string or char value, a char written into `one`; errors as GetStringValue.
static const char* StringText(const CScriptCompound& var, char (&one)[2], const CScriptNode& at)
{
    // Only one[0] is written: the caller must pass a zeroed buffer so that one[1] ends the text. A
    // string's text is read in place and lives as long as var.
    if (var.IsBasicValue()) {
        if (var.TypeId() == kScriptTypeString)
            return var.S().c_str();
        if (var.TypeId() == kScriptTypeChar) {
            one[0] = static_cast<char>(var.C());
            return one;
        }
    }
    Throw(45, at);
}

CScriptCompound* CScriptInterpreter::MakeTemporary(int32_t typeId) const
{
    // Type ids start at 1: id n is m_types[n - 1]. The caller takes ownership, and every caller
    // here hands the compound to SetOwned.
    return new CScriptCompound(m_program.m_types[static_cast<size_t>(typeId - 1)].get());
}

CScriptCompound* CScriptInterpreter::Target(const CScriptValue& value, const CScriptNode& at)
{
    CScriptCompound* var = value.var;
    if (!value.elementFlag)
        return var;
    // The element index is read as a signed 32-bit key, so 0xFFFFFFFF looks up key -1; the search
    // is linear, the first element with that key wins, an element without a key entry never
    // matches, and no match raises 55.
    const int64_t key = static_cast<int32_t>(value.elementIndex);
    for (size_t i = 0; i < var->elements.size(); ++i)
        if (i < var->keys.size() && var->keys[i] == key)
            return var->elements[i].get();
    Throw(55, at);
}

void CScriptInterpreter::StepSliceSpent(const CScriptNode& at, uint64_t cost)
{
    // A stop request ends the run through the platform before any step accounting.
    if (plat::StopRequested())
        plat::EndOnStop();
    // The budget is split into the current slice (m_stepsLeft) and a reserve; a charge that both
    // together cannot pay zeroes them and ends the run with 24, naming the running procedure or
    // the global code.
    const uint64_t left = m_program.m_stepsLeft + m_program.m_stepReserve;
    if (left < cost) {
        m_program.m_stepsLeft = m_program.m_stepReserve = 0;
        const std::string name = m_running == nullptr || m_running->name.empty() ? std::string("the global code")
                                                                                 : "procedure " + m_running->name;
        Throw(24, at.position, "step budget exceeded in " + name);
    }
    const uint64_t rest = left - cost;
    // The rest is cut into at most one slice plus the reserve: with a slice S, a rest of 2.5·S
    // leaves S in m_stepsLeft and 1.5·S in m_stepReserve.
    m_program.m_stepsLeft = std::min(rest, kScriptStepSlice);
    m_program.m_stepReserve = rest - m_program.m_stepsLeft;
}

void CScriptInterpreter::StackExhausted(const CScriptNode& at) { Throw(24, at.position, "stack exhausted"); }

// Steps are counted only when the program has a nonzero step budget.
CScriptInterpreter::CScriptInterpreter(CScriptProgram& program)
    : m_program(program), m_counting(program.m_stepBudget != 0)
{
    const char* base = program.m_stackBase;
    // The limit is set only when there is a base and subtracting the budget cannot go below
    // address zero; otherwise m_stackLimit keeps the value the class gives it.
    if (base && reinterpret_cast<uintptr_t>(base) > StackBudget())
        m_stackLimit = base - StackBudget();
}

// ---------------------------------------------------------------------------------------------------
// Statements

bool CScriptInterpreter::RunBody(CScriptProcedure& procedure)
{
    // A script error unwinds the whole run, so only a normal return restores the caller's.
    const CScriptProcedure* caller = m_running;
    m_running = &procedure;
    // RunStatements answers false both after a return statement and when a statement stops early,
    // so false here is not an error.
    const bool completed = RunStatements(procedure);
    m_running = caller;
    return completed;
}

bool CScriptInterpreter::RunStatements(CScriptProcedure& procedure)
{
    SScriptEscape escape;
    // The temporaries of a statement are kept above those of the statements that called this body.
    SContext ctx{&procedure, &procedure.Current(), &m_temporaries};
    // Temporaries made by a statement are dropped right after it, back to the size on entry; those
    // below belong to the statements of the callers and stay.
    const size_t base = m_temporaries.size();
    for (const auto& statement : procedure.body) {
        const bool completed = RunStatementIn(ctx, *statement, escape);
        if (m_temporaries.size() != base)
            m_temporaries.resize(base);
        // A break or continue that reaches a procedure body has no loop to end: 76 at its
        // position.
        if (escape.code == SScriptEscape::kBreak || escape.code == SScriptEscape::kContinue)
            throw CScriptException(76, escape.position);
        // A return ends the body; its value has already been stored in procedure.result by
        // ExecuteReturn.
        if (escape.code == SScriptEscape::kReturn || !completed)
            return false;
    }
    return true;
}

template <int T> FScriptRun CScriptInterpreter::PickAssignValue(int v)
{
    switch (v) {
    case SScriptOperand::kNode: return &AssignOf<T, SScriptOperand::kNode>;
    case SScriptOperand::kConstant: return &AssignOf<T, SScriptOperand::kConstant>;
    case SScriptOperand::kGlobal: return &AssignOf<T, SScriptOperand::kGlobal>;
    case SScriptOperand::kLocal: return &AssignOf<T, SScriptOperand::kLocal>;
    default: return &AssignOf<T, kAnyKind>;
    }
}

FScriptRun CScriptInterpreter::RunnerFor(const CScriptNode& node)
{
    switch (node.fast) {
    case EScriptFast::Assign:
        // A 4-byte number into a variable: chosen by the kinds of both; texts and chars generally.
        if (node.opType != kScriptTypeString && node.opType != kScriptTypeChar) {
            if (node.operands[0].kind == SScriptOperand::kGlobal)
                return PickAssignValue<SScriptOperand::kGlobal>(node.operands[1].kind);
            if (node.operands[0].kind == SScriptOperand::kLocal)
                return PickAssignValue<SScriptOperand::kLocal>(node.operands[1].kind);
        }
        // Texts, chars and targets that are neither global nor local take the general assignment.
        return &RunAssignThunk;
    case EScriptFast::Return: return &RunThunk<&CScriptInterpreter::RunReturn>;
    case EScriptFast::None:
        if (node.kind == kScriptNodeOperator && node.op == EScriptOp::If)
            return &RunThunk<&CScriptInterpreter::ExecuteIf>;
        return &RunThunk<&CScriptInterpreter::RunStatementGeneral>;
    // Other fast kinds: a node that TypedNumber accepts runs through RunDropped, any other through
    // the general runner.
    default: return TypedNumber(node) ? &RunDropped : &RunThunk<&CScriptInterpreter::RunStatementGeneral>;
    }
}

// The native stack is checked where it grows without bound: at calls, and at if and for, whose
// nesting the compiler limits.
bool CScriptInterpreter::RunStatementGeneral(SContext& ctx, const CScriptNode& node, SScriptEscape& escape)
{
    CheckStack(node);
    if (node.op == EScriptOp::If)
        return ExecuteIf(ctx, node, escape);
    if (node.op == EScriptOp::For)
        return ExecuteFor(ctx, node, escape);
    if (node.kind == kScriptNodeCall) {
        // A call statement is charged its step here, since it does not pass through Evaluate;
        // RunCall leaves the result in the procedure without the copy ExecuteCall makes.
        Step(node);
        RunCall(ctx, node); // the result is dropped
        return true;
    }
    CScriptValue value;
    // Temporaries made while evaluating an expression statement are dropped as soon as it is done.
    const size_t kept = ctx.temporaries->size();
    const bool flag = Evaluate(ctx, &node, value, escape);
    ctx.temporaries->resize(kept);
    return flag;
}

bool CScriptInterpreter::Truth(SContext& ctx, const CScriptNode& condition, const CScriptNode& at)
{
    // A typed condition is read as a long without building values: a long result directly, any
    // other type converted by OperandAs.
    if (TypedNumber(condition)) {
        // No escape arises in a typed node; a comparison gives its long at once.
        if (condition.valueType == kScriptTypeLong)
            return condition.eval(*this, ctx, condition).l != 0;
        return OperandAs(ctx, condition, kScriptTypeLong).l != 0;
    }
    // An escape inside the condition is refused; a condition without value is code 47 for "if", 75
    // for "for".
    SScriptEscape own;
    CScriptValue value;
    Evaluate(ctx, &condition, value, own);
    if (own.code != SScriptEscape::kNone)
        throw CScriptException(76, own.position);
    if (value.kind == CScriptValue::kNone)
        Throw(at.op == EScriptOp::For ? 75 : 47, at);
    // The value is tested through GetLongValue, so a float condition is tested by the bits
    // GetUnsignedValue gives for it, not by a numeric cast.
    return GetLongValue(*Target(value, at), at) != 0;
}

bool CScriptInterpreter::ExecuteIf(SContext& ctx, const CScriptNode& node, SScriptEscape& escape)
{
    CheckStack(node);
    // The compiler marks a well-formed node (opType 1) so that its form is not checked at every run.
    if (node.opType != 1 && (node.children.size() != 3 || node.children[1]->kind != kScriptNodeSection ||
                             node.children[2]->kind != kScriptNodeSection))
        Throw(47, node);
    // children[0] is the condition, children[1] the section run when it holds, children[2] the
    // other one.
    const bool truth = Truth(ctx, *node.children[0], node);
    return RunSection(ctx, *node.children[truth ? 1 : 2], escape);
}

bool CScriptInterpreter::ExecuteFor(SContext& ctx, const CScriptNode& node, SScriptEscape& escape)
{
    // The shape must be exactly INITIALIZE, CASE_SECTION holding one condition node, NEXT_SECTION
    // and PROGRAM_SECTION, in that order; anything else raises 48.
    if (node.children.size() != 4 || node.children[0]->text != "INITIALIZE" ||
        node.children[1]->text != "CASE_SECTION" || node.children[2]->text != "NEXT_SECTION" ||
        node.children[3]->text != "PROGRAM_SECTION" || node.children[1]->children.size() != 1)
        Throw(48, node);
    const CScriptNode& init = *node.children[0];
    const CScriptNode& condition = *node.children[1]->children[0];
    const CScriptNode& next = *node.children[2];
    const CScriptNode& body = *node.children[3];

    // Neither the initialization nor the step section may break, continue or return: any of these
    // escaping raises 76.
    if (!RunSection(ctx, init, escape))
        throw CScriptException(76, escape.position);
    for (;;) {
        // One step per round, so a loop with an empty body still draws on the step budget.
        Step(node);
        const bool truth = Truth(ctx, condition, node);
        if (!truth)
            return true;
        if (!RunSection(ctx, body, escape)) {
            // break ends the loop normally and continue goes on to the step section, both clearing
            // the escape; a return leaves with the escape intact for the enclosing statements.
            if (escape.code == SScriptEscape::kBreak) {
                escape.code = SScriptEscape::kNone;
                return true;
            }
            if (escape.code != SScriptEscape::kContinue)
                return false;
            escape.code = SScriptEscape::kNone;
        }
        if (!RunSection(ctx, next, escape))
            throw CScriptException(76, escape.position);
    }
}

bool CScriptInterpreter::Evaluate(SContext& ctx, const CScriptNode* node, CScriptValue& out, SScriptEscape& escape)
{
    // out is cleared first, so a null node answers true with no value (kind kNone), which callers
    // turn into their own error codes.
    out.Clear();
    if (!node)
        return true;
    // Each evaluated node costs one step, charged before its kind is checked.
    Step(*node);
    switch (node->kind) {
    case kScriptNodeOperator: return ExecuteOperator(ctx, *node, out, escape);
    case kScriptNodeConstant:
        if (!node->children.empty())
            Throw(24, *node);
        out.SetBorrowed(CScriptValue::kConstant, node->constant.get());
        return true;
    case kScriptNodeName: {
        if (!node->children.empty())
            Throw(24, *node);
        // A local is found through the active frame's slot, which may point at a caller's variable
        // passed by reference; otherwise the global the compiler attached is used, and lastly a
        // lookup by name and hash at run time.
        CScriptCompound* var = node->slot >= 0 ? ctx.frame->slots[static_cast<size_t>(node->slot)] : node->global;
        if (!var)
            var = m_program.FindGlobal(node->text, node->hash);
        if (!var)
            Throw(42, *node);
        // Names give borrowed references, so an assignment writes into the variable itself.
        out.SetBorrowed(CScriptValue::kReference, var);
        return true;
    }
    case kScriptNodeCall: return ExecuteCall(ctx, *node, out);
    default: Throw(24, *node);
    }
}

// ---------------------------------------------------------------------------------------------------
// Calls

bool CScriptInterpreter::ExecuteCall(SContext& ctx, const CScriptNode& node, CScriptValue& out)
{
    // The procedure's result compound is reused by its next call, so the value is copied into an
    // owned kCopy value that outlives this call.
    RunCall(ctx, node);
    if (node.procedure->result)
        out.SetOwned(CScriptValue::kCopy, new CScriptCompound(*node.procedure->result));
    return true;
}

void CScriptInterpreter::RunCall(SContext& ctx, const CScriptNode& node)
{
    CScriptProcedure& procedure = *node.procedure;
    // The call that would reach the depth limit is refused.
    if (m_program.m_callDepth + 1 >= CScriptProgram::kMaxCallDepth)
        Throw(24, node.position, procedure.name);
    CheckStack(node);
    const size_t count = node.children.size();
    // 69 when the number of arguments differs from the number of parameters.
    if (count != procedure.parameters.size())
        Throw(69, node);
    // The typed path needs every argument typed: with 3 arguments the mask must be exactly 0b111.
    // More than kTypedArguments arguments, or any untyped one, take the general path.
    if (count > kTypedArguments || node.typedArguments != (1u << count) - 1) {
        RunCallGeneral(ctx, node);
        return;
    }
    // Every argument is a number settled by the compiler: the values travel as plain cells. They are
    // all evaluated in the caller's activation before any parameter is bound, so that a recursive call
    // reads its caller's parameters, not the ones it has just bound.
    UScriptCell cells[kTypedArguments];
    // The first two arguments come from operands the compiler prepared and are read directly;
    // later ones are converted by OperandAs to the parameter's type id.
    for (size_t i = 0; i < count; ++i)
        cells[i] = i < 2
                       ? Read(ctx, node.operands[i])
                       : OperandAs(ctx, *node.children[i], static_cast<uint8_t>(procedure.parameters[i].type.def->id));
    CActivation activation(procedure, m_program.m_callDepth);
    CScriptFrame& frame = activation.Frame();
    for (size_t i = 0; i < count; ++i) {
        CScriptCompound& param = *frame.own[i];
        // Each cell is stored, by the parameter's own type, into the frame's own compound, which
        // is what a by-value parameter reads.
        ScriptStoreCell(param.Storage(), cells[i], static_cast<uint8_t>(param.TypeId()));
        CountCopy();
    }
    Enter(node, frame);
}

// Argument i of a call travels as a typed value. The mask has a bit for each of the first 32 arguments
// only (a call with more has none set): a shift by 32 or more is undefined.
static bool IsTypedArgument(const CScriptNode& node, size_t i)
{
    return i < 32 && (node.typedArguments >> i & 1u) != 0;
}

void CScriptInterpreter::RunCallGeneral(SContext& ctx, const CScriptNode& node)
{
    CScriptProcedure& procedure = *node.procedure;
    const size_t count = node.children.size();
    // Every argument is evaluated in the caller's activation before any parameter is bound. Numbers
    // settled by the compiler travel as plain values; the others as values of the general evaluator,
    // held in the program's scratch entry of this call.
    CScriptCallScratch scratch(m_program, count);
    std::vector<UScriptCell>& cells = scratch.Cells();
    std::vector<CScriptValue>& values = scratch.Values();
    for (size_t i = 0; i < count; ++i) {
        const CScriptNode& arg = *node.children[i];
        if (IsTypedArgument(node, i)) {
            cells[i] = OperandAs(ctx, arg, static_cast<uint8_t>(procedure.parameters[i].type.def->id));
            continue;
        }
        SScriptEscape own;
        Evaluate(ctx, &arg, values[i], own);
        // An argument may not break, continue or return (76); an argument without a value raises
        // 70 naming it from 1.
        if (own.code != SScriptEscape::kNone)
            throw CScriptException(76, own.position);
        if (values[i].kind == CScriptValue::kNone)
            Throw(70, arg.position, ArgumentDetail(i + 1));
    }

    CActivation activation(procedure, m_program.m_callDepth);
    CScriptFrame& frame = activation.Frame();
    for (size_t i = 0; i < count; ++i) {
        if (IsTypedArgument(node, i)) {
            CScriptCompound& param = *frame.own[i];
            ScriptStoreCell(param.Storage(), cells[i], static_cast<uint8_t>(param.TypeId()));
            CountCopy();
        } else {
            // Untyped arguments go through BindArgument, by reference or by value.
            BindArgument(node, i, values[i], frame);
        }
    }
    Enter(node, frame);
}

namespace {

// A call of a script procedure while it runs: the innermost of the program's call sites.
class CCallSite {
public:
    // The sites form a linked stack through caller: the constructor pushes this call, the
    // destructor pops back to its caller, also when an exception passes. The position is held by
    // pointer and must outlive the site.
    CCallSite(const SScriptCallSite*& top, const SScriptPosition& position) : m_top(top), m_site{&position, top}
    {
        top = &m_site;
    }
    ~CCallSite() { m_top = m_site.caller; }
    CCallSite(const CCallSite&) = delete;
    CCallSite& operator=(const CCallSite&) = delete;

private:
    const SScriptCallSite*& m_top;
    SScriptCallSite m_site;
};

} // namespace

void CScriptInterpreter::Enter(const CScriptNode& node, CScriptFrame& frame)
{
    CScriptProcedure& procedure = *node.procedure;
    // A script procedure runs its body with its call site pushed, so an external call inside it
    // can report the chain of calls.
    if (procedure.kind != kScriptProcedureExternal) {
        const CCallSite site(m_program.m_callSites, node.position);
        RunBody(procedure);
        return;
    }
    // An external procedure without a bound callback raises 79 with its name.
    if (!procedure.callback)
        Throw(79, node.position, procedure.name);
    const size_t count = procedure.parameters.size();
    // The callback writes into the storage of the procedure's result, or gets null when the
    // procedure has none.
    void* result = procedure.result ? procedure.result->Storage() : nullptr;
    if (procedure.argumentsInUse) {
        // The callback of this procedure calls it again: this call gets a list of its own.
        CScriptArgumentList list;
        // Each argument carries the storage behind the parameter's slot, so a by-reference
        // parameter exposes the caller's variable itself.
        for (size_t i = 0; i < count; ++i)
            list.AddElement(new SScriptArgument{frame.slots[i]->Storage()}, true);
        CallExternal(node, list, result);
        return;
    }
    // Otherwise the procedure's own list is reused: grown to the parameter count once, after which
    // only its storage pointers are rewritten.
    CScriptArgumentList& list = procedure.arguments;
    while (static_cast<size_t>(list.GetCount()) < count)
        list.AddElement(new SScriptArgument{nullptr}, true);
    auto* argument = list.GetHeadNode();
    for (size_t i = 0; i < count; ++i, argument = argument->next)
        argument->element->storage = frame.slots[i]->Storage();
    // The guard clears the in-use mark when the callback ends, normally or by exception, so the
    // next call reuses the shared list.
    struct CInUse {
        bool& flag;
        ~CInUse() { flag = false; }
    } inUse{procedure.argumentsInUse};
    procedure.argumentsInUse = true;
    CallExternal(node, list, result);
}

namespace {

// The call being made, for a fatal report raised inside the program's callback (an object a script
// names that is nowhere): the script's file and the call's line. A call made in a file the script
// includes (a helper shared by many scripts) is named after the outermost call of its chain made in
// the script itself, the line a modder wrote: "script line 62 > helper line 63".
class CCallPlace final : public ErrorLog::ReportPlace {
public:
    CCallPlace(const CScriptProgram& program, const SScriptPosition& position, const SScriptCallSite* callers)
        : program_(program), position_(position), callers_(callers)
    {
        ErrorLog::PushReportPlace(this);
    }
    ~CCallPlace() { ErrorLog::PopReadingFile(); }
    CCallPlace(const CCallPlace&) = delete;
    CCallPlace& operator=(const CCallPlace&) = delete;
    std::string Describe() const override
    {
        // The chain runs from innermost to outermost, so the last site found in file 0 is the
        // outermost call made in the script itself; sites in other files are passed over.
        const SScriptPosition* outermost = nullptr;
        for (const SScriptCallSite* site = callers_; site != nullptr; site = site->caller)
            if (site->position->file == 0)
                outermost = site->position;
        const std::string here = Line(position_);
        if (outermost == nullptr)
            return here;
        const std::string there = Line(*outermost);
        // When the outermost script site is this very line, it is shown once.
        return there == here ? here : there + " > " + here;
    }

private:
    std::string Line(const SScriptPosition& position) const
    {
        const CStr& file = program_.FileOf(position);
        // A file whose name is empty is shown as "script".
        return std::string(file.GetLength() > 0 ? file.c_str() : "script") + " line " +
               std::to_string(static_cast<long>(position.row) + 1);
    }

    const CScriptProgram& program_;
    const SScriptPosition& position_;
    const SScriptCallSite* callers_;
};

} // namespace

void CScriptInterpreter::CallExternal(const CScriptNode& node, CScriptArgumentList& list, void* result)
{
    CScriptProcedure& procedure = *node.procedure;
    // place is built before this call's site is pushed, so its chain holds only the callers, while
    // the call's own position is kept apart.
    const CCallPlace place(m_program, node.position, m_program.m_callSites);
    // A run of the script the callback makes (a call back by name) goes on from this call.
    const CCallSite site(m_program.m_callSites, node.position);
    try {
        procedure.callback(list, result, procedure.userWord);
    } catch (CScriptException& error) {
        // A callback's own error has no place in the source: it is the place of the call.
        if (error.GetPosition() == nullptr)
            error.SetPosition(node.position);
        // The same exception object is rethrown, its position set above when it had none;
        // exceptions of other types pass through unchanged.
        throw;
    }
}

void CScriptInterpreter::BindArgument(const CScriptNode& node, size_t index, CScriptValue& value, CScriptFrame& frame)
{
    const SScriptParameter& param = node.procedure->parameters[index];
    const CScriptNode& argNode = *node.children[index];
    CScriptCompound* source = Target(value, argNode);
    // A by-reference argument must be a variable or element (72) whose compound is plain and of
    // the parameter's exact type (71); the slot then points at it until the activation ends.
    if (param.passing == kScriptByReference) {
        if (value.kind != CScriptValue::kReference)
            Throw(72, argNode.position, ArgumentDetail(index + 1));
        if (!source->IsPlain() || source->type.def != param.type.def)
            Throw(71, argNode.position, ArgumentDetail(index + 1));
        frame.slots[index] = source;
        return;
    }
    // A by-value argument is copied into the frame's own compound; a failed Assign becomes 71
    // naming the argument.
    try {
        frame.own[index]->Assign(*source);
    } catch (const CScriptException&) {
        Throw(71, argNode.position, ArgumentDetail(index + 1));
    }
}

namespace {

// Copies a value of a basic type between a variable and outside storage of exactly that type.
void LoadFromStorage(CScriptCompound& var, const void* storage)
{
    // Each copy is counted in g_scriptCopyWork. Strings copy as CStr, chars as one signed byte,
    // and every other type as 4 raw bytes.
    ++g_scriptCopyWork;
    switch (var.TypeId()) {
    case kScriptTypeString: var.S() = *static_cast<const CStr*>(storage); break;
    case kScriptTypeChar: var.C() = *static_cast<const int8_t*>(storage); break;
    default: std::memcpy(var.Storage(), storage, 4); break;
    }
}

// The reverse of LoadFromStorage: the variable's value is written into the outside storage, with
// the same three cases.
void StoreToStorage(const CScriptCompound& var, void* storage)
{
    ++g_scriptCopyWork;
    switch (var.TypeId()) {
    case kScriptTypeString: *static_cast<CStr*>(storage) = var.S(); break;
    case kScriptTypeChar: *static_cast<int8_t*>(storage) = var.C(); break;
    default: std::memcpy(storage, var.Storage(), 4); break;
    }
}

} // namespace

// Precondition: count equals the procedure's parameter count and args[i] points at storage of
// exactly parameter i's type; neither is checked here.
bool CScriptInterpreter::CallProcedureArgs(CScriptProcedure& procedure, void* const* args, size_t count, void* result)
{
    // The depth check comes first and throws without a position, since a call by name has no call
    // node.
    if (m_program.m_callDepth + 1 >= CScriptProgram::kMaxCallDepth) {
        CScriptException e(24);
        e.SetDetail(procedure.name.c_str());
        throw e;
    }
    // A parameter of any non-basic type refuses the call with false, before an activation is made
    // or anything runs.
    for (const SScriptParameter& param : procedure.parameters)
        if (!param.type.def->IsBasic())
            return false;
    CActivation activation(procedure, m_program.m_callDepth);
    CScriptFrame& frame = activation.Frame();
    // A parameter passed by reference works on the caller's storage for the length of the call.
    struct SUnbind {
        CScriptFrame& frame;
        size_t count = 0;
        ~SUnbind()
        {
            for (size_t i = 0; i < count; ++i)
                frame.own[i]->UnbindStorage();
        }
    } unbind{frame, count};
    // unbind is declared after the activation, so it is destroyed first: the parameters drop the
    // caller's storage before the activation is left.
    for (size_t i = 0; i < count; ++i) {
        // A by-reference parameter works directly on args[i]; a by-value one gets a copy and
        // leaves args[i] untouched.
        if (procedure.parameters[i].passing == kScriptByReference)
            frame.own[i]->BindStorage(args[i]);
        else
            LoadFromStorage(*frame.own[i], args[i]);
    }
    RunBody(procedure);
    // The result is written out only when the body ends without an error, and only when a result
    // pointer is given; true is answered also after an early return.
    if (procedure.result && result)
        StoreToStorage(*procedure.result, result);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Operators

void CScriptInterpreter::EvaluateOperands(SContext& ctx, const CScriptNode& node, size_t count, CScriptValue* values,
                                          SScriptEscape& escape, bool basic)
{
    // All operands are evaluated before any is checked; then a missing value raises 74 and, when
    // basic operands are asked for, a non-basic one raises 44.
    if (node.children.size() != count)
        Throw(43, node);
    for (size_t i = 0; i < count; ++i)
        Evaluate(ctx, node.children[i].get(), values[i], escape);
    for (size_t i = 0; i < count; ++i)
        if (values[i].kind == CScriptValue::kNone)
            Throw(74, node);
    if (basic)
        for (size_t i = 0; i < count; ++i)
            if (!Target(values[i], node)->IsBasicValue())
                Throw(44, node);
}

bool CScriptInterpreter::ExecuteOperator(SContext& ctx, const CScriptNode& node, CScriptValue& out,
                                         SScriptEscape& escape)
{
    CScriptValue operands[2];
    switch (node.op) {
    case EScriptOp::Global: ExecuteGlobal(node, out); return true;
    case EScriptOp::Member: ExecuteMember(ctx, node, out, escape); return true;
    case EScriptOp::Index: ExecuteIndex(ctx, node, out); return true;
    case EScriptOp::Not: {
        // ! gives long 1 when its operand reads as 0.0 as a float, else 0: !0 is 1, !2.5 is 0.
        EvaluateOperands(ctx, node, 1, operands, escape, true);
        CScriptCompound* result = MakeTemporary(kScriptTypeLong);
        out.SetOwned(CScriptValue::kTemporary, result);
        result->L() = GetFloatValue(*Target(operands[0], node), node) == 0.0f ? 1 : 0;
        return true;
    }
    case EScriptOp::Divide:
    case EScriptOp::Multiply:
    case EScriptOp::Add:
    case EScriptOp::Subtract:
        // Arithmetic, comparisons and the logical and bit operators all require basic operands.
        EvaluateOperands(ctx, node, 2, operands, escape, true);
        ExecuteArithmetic(node, node.op, *Target(operands[0], node), *Target(operands[1], node), out);
        return true;
    case EScriptOp::Less:
    case EScriptOp::LessEqual:
    case EScriptOp::Greater:
    case EScriptOp::GreaterEqual:
    case EScriptOp::Equal:
    case EScriptOp::NotEqual:
        EvaluateOperands(ctx, node, 2, operands, escape, true);
        ExecuteCompare(node, *Target(operands[0], node), *Target(operands[1], node), out);
        return true;
    case EScriptOp::LogicalOr:
    case EScriptOp::LogicalAnd: {
        // Both operands are evaluated first, calls in them included; neither operator skips its
        // second operand.
        EvaluateOperands(ctx, node, 2, operands, escape, true);
        const float a = GetFloatValue(*Target(operands[0], node), node);
        const float b = GetFloatValue(*Target(operands[1], node), node);
        // With the rule below, 2 || 0 gives 1 while 2 && 1 gives 0.
        CScriptCompound* result = MakeTemporary(kScriptTypeLong);
        out.SetOwned(CScriptValue::kTemporary, result);
        // "&&" holds only when both operands equal 1, not merely when they are nonzero.
        result->L() = node.op == EScriptOp::LogicalOr ? (a != 0.0f || b != 0.0f) : (a == 1.0f && b == 1.0f);
        return true;
    }
    case EScriptOp::BitOr:
    case EScriptOp::BitAnd: {
        EvaluateOperands(ctx, node, 2, operands, escape, true);
        // Floats reach the bit operators through GetUnsignedValue, and the result is always
        // unsigned.
        const uint32_t a = GetUnsignedValue(*Target(operands[0], node), node);
        const uint32_t b = GetUnsignedValue(*Target(operands[1], node), node);
        CScriptCompound* result = MakeTemporary(kScriptTypeUnsigned);
        out.SetOwned(CScriptValue::kTemporary, result);
        result->U() = node.op == EScriptOp::BitOr ? (a | b) : (a & b);
        return true;
    }
    case EScriptOp::Assign: ExecuteAssign(ctx, node, out, escape); return true;
    case EScriptOp::AddAssign:
    case EScriptOp::SubtractAssign: ExecuteAddSubAssign(ctx, node, out, escape); return true;
    case EScriptOp::Return: return ExecuteReturn(ctx, node, out, escape);
    case EScriptOp::Break:
    case EScriptOp::Continue:
        // The escape is set before the shape check; false tells the enclosing statements to stop
        // so the loop can act on it.
        escape.code = node.op == EScriptOp::Break ? SScriptEscape::kBreak : SScriptEscape::kContinue;
        escape.position = node.position;
        if (!node.children.empty())
            Throw(43, node);
        return false;
    case EScriptOp::If: return ExecuteIf(ctx, node, escape);
    case EScriptOp::For: return ExecuteFor(ctx, node, escape);
    // Any other operator raises 24.
    default: Throw(24, node);
    }
}

void CScriptInterpreter::ExecuteArithmetic(const CScriptNode& node, EScriptOp op, const CScriptCompound& left,
                                           const CScriptCompound& right, CScriptValue& out)
{
    // The result type is chosen in this order: / always gives a float (a zero divisor raises 46),
    // then float if either side is, then long or unsigned, then string concatenation, then char
    // addition; anything else raises 45.
    const int32_t a = left.TypeId();
    const int32_t b = right.TypeId();
    auto either = [a, b](int32_t id) { return a == id || b == id; };

    if (op == EScriptOp::Divide) {
        const float x = GetFloatValue(left, node);
        const float y = GetFloatValue(right, node);
        if (y == 0.0f)
            Throw(46, node);
        CScriptCompound* result = MakeTemporary(kScriptTypeFloat);
        out.SetOwned(CScriptValue::kTemporary, result);
        result->F() = x / y;
        return;
    }
    if (either(kScriptTypeFloat)) {
        const float x = GetFloatValue(left, node);
        const float y = GetFloatValue(right, node);
        CScriptCompound* result = MakeTemporary(kScriptTypeFloat);
        out.SetOwned(CScriptValue::kTemporary, result);
        result->F() = op == EScriptOp::Add ? x + y : op == EScriptOp::Subtract ? x - y : x * y;
        return;
    }
    // Mixed long and unsigned give a long; a char beside a long or unsigned is sign-extended by
    // GetLongValue. The 32-bit result is stored through L() whatever the chosen type.
    const bool isLong = either(kScriptTypeLong);
    if (isLong || either(kScriptTypeUnsigned)) {
        const int32_t x = GetLongValue(left, node);
        const int32_t y = GetLongValue(right, node);
        // "+" of unsigned operands stays unsigned; "-" and "*" give a long.
        const bool unsignedSum = !isLong && op == EScriptOp::Add;
        CScriptCompound* result = MakeTemporary(unsignedSum ? kScriptTypeUnsigned : kScriptTypeLong);
        out.SetOwned(CScriptValue::kTemporary, result);
        result->L() = op == EScriptOp::Add        ? ScriptWrapAdd(x, y)
                      : op == EScriptOp::Subtract ? ScriptWrapSub(x, y)
                                                  : ScriptWrapMul(x, y);
        return;
    }
    if (op == EScriptOp::Add && either(kScriptTypeString)) {
        // Both sides must be text or char: "a" + 1 raises 45 in GetStringValue. The length limit
        // is checked after joining, before anything is stored.
        std::string text = GetStringValue(left, node);
        text += GetStringValue(right, node);
        if (text.size() > kMaxStringLength) {
            CScriptException e(3, node.position);
            e.SetDetail("Out of memory!");
            throw e;
        }
        CScriptCompound* result = MakeTemporary(kScriptTypeString);
        out.SetOwned(CScriptValue::kTemporary, result);
        result->S() = CStr(text.c_str());
        return;
    }
    if (op == EScriptOp::Add && either(kScriptTypeChar)) {
        CScriptCompound* result = MakeTemporary(kScriptTypeChar);
        out.SetOwned(CScriptValue::kTemporary, result);
        // Reached only when neither side is float, long, unsigned or string; the bytes add modulo
        // 256: 200 + 100 gives 44.
        result->C() = static_cast<int8_t>(static_cast<uint8_t>(left.C()) + static_cast<uint8_t>(right.C()));
        return;
    }
    Throw(45, node);
}

void CScriptInterpreter::ExecuteCompare(const CScriptNode& node, const CScriptCompound& left,
                                        const CScriptCompound& right, CScriptValue& out)
{
    bool holds = false;
    if (left.TypeId() == kScriptTypeString || right.TypeId() == kScriptTypeString) {
        // Compared in place, without copies: a char stands as a one-character text.
        char leftChar[2] = {};
        char rightChar[2] = {};
        // A string beside a number raises 45 in StringText.
        const char* a = StringText(left, leftChar, node);
        const char* b = StringText(right, rightChar, node);
        const int c = std::strcmp(a, b); // unsigned bytes up to the first NUL
        switch (node.op) {
        case EScriptOp::Less: holds = c < 0; break;
        case EScriptOp::LessEqual: holds = c <= 0; break;
        case EScriptOp::Greater: holds = c > 0; break;
        case EScriptOp::GreaterEqual: holds = c >= 0; break;
        case EScriptOp::Equal: holds = c == 0; break;
        // The default branch serves NotEqual, the one comparison left.
        default: holds = c != 0; break;
        }
    } else {
        // Numbers of any basic kind compare as floats: long 3 equals float 3.0.
        const float a = GetFloatValue(left, node);
        const float b = GetFloatValue(right, node);
        switch (node.op) {
        case EScriptOp::Less: holds = a < b; break;
        case EScriptOp::LessEqual: holds = a <= b; break;
        case EScriptOp::Greater: holds = a > b; break;
        case EScriptOp::GreaterEqual: holds = a >= b; break;
        case EScriptOp::Equal: holds = a == b; break;
        default: holds = a != b; break;
        }
    }
    CScriptCompound* result = MakeTemporary(kScriptTypeLong);
    out.SetOwned(CScriptValue::kTemporary, result);
    result->L() = holds ? 1 : 0;
}

void CScriptInterpreter::ExecuteAssign(SContext& ctx, const CScriptNode& node, CScriptValue& out, SScriptEscape& escape)
{
    CScriptValue operands[2];
    EvaluateOperands(ctx, node, 2, operands, escape, false);
    // Only a variable or an element may be assigned (49); assigning to a list key that does not
    // exist raises 55 in Target.
    if (operands[0].kind != CScriptValue::kReference)
        Throw(49, node);
    CScriptCompound* target = Target(operands[0], node);
    const CScriptCompound* source = Target(operands[1], node);
    // A failed Assign becomes 40.
    try {
        target->Assign(*source);
    } catch (const CScriptException&) {
        Throw(40, node);
    }
    // An assignment gives no value, so using it as an operand fails with 74 in EvaluateOperands.
    out.Clear();
}

void CScriptInterpreter::ExecuteAddSubAssign(SContext& ctx, const CScriptNode& node, CScriptValue& out,
                                             SScriptEscape& escape)
{
    CScriptValue operands[2];
    EvaluateOperands(ctx, node, 2, operands, escape, false);
    CScriptValue& leftValue = operands[0];
    // The left side must be a variable or an element and not an array (49).
    if (leftValue.kind != CScriptValue::kReference || leftValue.var->IsArray())
        Throw(49, node);
    CScriptCompound* left = leftValue.var;
    CScriptCompound* right = operands[1].elementFlag ? Target(operands[1], node) : operands[1].var;
    // Lists and form-3 containers take only values whose type matches the container's (56); any
    // other left side is a basic += or -=.
    if (left->IsList() || left->IsIndexed()) {
        if (right->type.def != left->type.def)
            Throw(56, node);
        if (node.op == EScriptOp::AddAssign)
            AddToContainer(node, leftValue, *right);
        else
            RemoveFromContainer(node, leftValue, *right);
    } else {
        AddSubAssignBasic(node, *Target(leftValue, node), *right);
    }
    // The answer is the left operand itself.
    out.Clear();
    // The fields are set directly so that the element index and flag of the left side carry over.
    out.kind = CScriptValue::kReference;
    out.var = leftValue.var;
    out.elementIndex = leftValue.elementIndex;
    out.elementFlag = leftValue.elementFlag;
}

// "+=" on a list or a form-3 variable: copies of the elements of a container, or one plain value
// (under its key, for a list).
void CScriptInterpreter::AddToContainer(const CScriptNode& node, const CScriptValue& leftValue, CScriptCompound& right)
{
    CScriptCompound* left = leftValue.var;
    auto append = [left](const CScriptCompound& element, int64_t key) {
        left->elements.push_back(std::make_unique<CScriptCompound>(element));
        left->keys.push_back(key);
    };
    // A container on the right adds copies of all its elements, without keys; a list accepts only
    // another list (56).
    if (right.IsList() || right.IsIndexed() || right.IsArray()) {
        if (left->IsList() && !right.IsList())
            Throw(56, node);
        // The size limit is checked before copying and again at the end; either raises 54.
        if (static_cast<int64_t>(left->elements.size() + right.elements.size()) > m_program.MaxArrayElements())
            Throw(54, node);
        // Appending a container to itself copies its elements as they were.
        const size_t n = right.elements.size();
        for (size_t i = 0; i < n; ++i)
            append(*right.elements[i], CScriptCompound::kNoKey);
    } else if (left->IsIndexed()) {
        append(right, CScriptCompound::kNoKey);
    } else {
        // A plain value goes into a list only through an element, list[k] += v, which adds it
        // under key k; without one 57.
        if (!leftValue.elementFlag)
            Throw(57, node);
        append(right, static_cast<int32_t>(leftValue.elementIndex));
    }
    // keys is padded to the element count so the two stay the same length.
    left->keys.resize(left->elements.size(), CScriptCompound::kNoKey);
    if (static_cast<int64_t>(left->elements.size()) > m_program.MaxArrayElements())
        Throw(54, node);
}

// "-=" on a list or a form-3 variable: the container itself empties it; otherwise the very element
// given is removed.
void CScriptInterpreter::RemoveFromContainer(const CScriptNode& node, const CScriptValue& leftValue,
                                             CScriptCompound& right)
{
    CScriptCompound* left = leftValue.var;
    // c -= c empties c.
    if (&right == left) {
        left->elements.clear();
        left->keys.clear();
        return;
    }
    if (!right.IsPlain())
        Throw(56, node);
    // On a list, the left side must be the list itself, not one of its elements (57).
    if (left->IsList() && leftValue.elementFlag)
        Throw(57, node);
    // The element is found by identity, not by value: c -= c[2] removes that element object, while
    // an equal value held elsewhere is not in c and raises 81.
    size_t i = 0;
    while (i < left->elements.size() && left->elements[i].get() != &right)
        ++i;
    if (i == left->elements.size())
        Throw(81, node);
    left->elements.erase(left->elements.begin() + static_cast<ptrdiff_t>(i));
    if (i < left->keys.size())
        left->keys.erase(left->keys.begin() + static_cast<ptrdiff_t>(i));
}

// "+=" and "-=" on a basic variable: the sum by the rules of "+", the difference by those of "-="
// (an unsigned difference stays unsigned; chars and texts do not subtract), then assigned.
void CScriptInterpreter::AddSubAssignBasic(const CScriptNode& node, CScriptCompound& target,
                                           const CScriptCompound& right)
{
    if (!target.IsBasicValue() || !right.IsBasicValue())
        Throw(44, node);
    CScriptValue sum;
    const int32_t a = target.TypeId();
    const int32_t b = right.TypeId();
    // += always, and -= with a float, go through ExecuteArithmetic, so they follow its type rules:
    // unsigned 5 += unsigned 3 stays unsigned.
    if (node.op == EScriptOp::AddAssign || a == kScriptTypeFloat || b == kScriptTypeFloat) {
        ExecuteArithmetic(node, node.op == EScriptOp::AddAssign ? EScriptOp::Add : EScriptOp::Subtract, target, right,
                          sum);
    } else if (a == kScriptTypeLong || b == kScriptTypeLong || a == kScriptTypeUnsigned || b == kScriptTypeUnsigned) {
        // -= on long or unsigned keeps unsigned only when neither side is long; the difference is
        // stored through L() as 32 bits whatever the chosen type.
        const bool isLong = a == kScriptTypeLong || b == kScriptTypeLong;
        CScriptCompound* result = MakeTemporary(isLong ? kScriptTypeLong : kScriptTypeUnsigned);
        sum.SetOwned(CScriptValue::kTemporary, result);
        result->L() = ScriptWrapSub(GetLongValue(target, node), GetLongValue(right, node));
    } else {
        Throw(45, node);
    }
    try {
        // The result is assigned back into the target; a failure becomes 40.
        target.Assign(*sum.var);
    } catch (const CScriptException&) {
        Throw(40, node);
    }
}

void CScriptInterpreter::ExecuteGlobal(const CScriptNode& node, CScriptValue& out)
{
    // global needs exactly one bare name; it is looked up by text only, passing over any local of
    // that name.
    if (node.children.empty())
        Throw(49, node);
    const CScriptNode& name = *node.children[0];
    if (node.children.size() != 1 || name.kind != kScriptNodeName || !name.children.empty())
        Throw(49, name);
    CScriptCompound* var = m_program.FindGlobal(name.text);
    if (!var)
        Throw(42, name);
    out.SetBorrowed(CScriptValue::kReference, var);
}

void CScriptInterpreter::ExecuteMember(SContext& ctx, const CScriptNode& node, CScriptValue& out, SScriptEscape& escape)
{
    if (node.children.size() != 2)
        Throw(43, node);
    CScriptValue left;
    // The left side shares the caller's escape record.
    Evaluate(ctx, node.children[0].get(), left, escape);
    const CScriptNode& name = *node.children[1];
    if (name.kind != kScriptNodeName || !name.children.empty())
        Throw(50, node);
    if (left.kind != CScriptValue::kReference && left.kind != CScriptValue::kCopy)
        Throw(51, node);
    CScriptCompound* instance = Target(left, node);
    // Only a plain structure with allocated members can be entered (51).
    if (!instance->IsPlain() || instance->elements.empty())
        Throw(51, node);
    const auto& members = instance->type.def->members;
    size_t i = 0;
    // A member's position in the type's list is also its position in elements; a name not found,
    // or one beyond the elements, raises 52.
    while (i < members.size() && members[i].name != name.text)
        ++i;
    if (i == members.size() || i >= instance->elements.size())
        Throw(52, node);
    out.SetBorrowed(CScriptValue::kReference, instance->elements[i].get());
    // A member of a temporary structure (a call's result) lives until the statement ends.
    if (left.kind == CScriptValue::kCopy)
        ctx.temporaries->push_back(std::move(left));
}

void CScriptInterpreter::ExecuteIndex(SContext& ctx, const CScriptNode& node, CScriptValue& out)
{
    // Gives the storage back also when the evaluation fails.
    struct SRelease {
        std::vector<int64_t>& indices;
        size_t first;
        ~SRelease() { indices.resize(first); }
    } release{m_indices, m_indices.size()};
    // release.first marks where this expression's indices start in the shared m_indices; index
    // expressions nested inside the indices push above it and are released by their own SRelease.
    IndexStep(ctx, node, release.first, out);
}

void CScriptInterpreter::IndexStep(SContext& ctx, const CScriptNode& node, size_t first, CScriptValue& out)
{
    if (node.children.size() != 2)
        Throw(43, node);
    {
        SScriptEscape own;
        CScriptValue index;
        // Each step evaluates its own index before the part it indexes, so the outer node's index
        // is pushed before the inner node's.
        Evaluate(ctx, node.children[1].get(), index, own);
        if (own.code != SScriptEscape::kNone)
            throw CScriptException(76, own.position);
        if (index.kind == CScriptValue::kNone)
            Throw(53, node);
        const CScriptCompound* var = Target(index, node);
        // Only long or unsigned indices are accepted (53); an unsigned above 0x7FFFFFFF turns
        // negative through GetLongValue.
        if (!var->IsBasicValue() || (var->TypeId() != kScriptTypeLong && var->TypeId() != kScriptTypeUnsigned))
            Throw(53, node);
        m_indices.push_back(GetLongValue(*var, node));
    }
    const CScriptNode& inner = *node.children[0];
    if (inner.kind == kScriptNodeOperator && inner.op == EScriptOp::Index) {
        // An inner index operator adds its index to the same run of indices and finishes the
        // lookup.
        IndexStep(ctx, inner, first, out);
        return;
    }
    SScriptEscape own;
    CScriptValue base;
    Evaluate(ctx, &inner, base, own);
    // Taken after the evaluation, which may index too and so move the storage.
    const size_t count = m_indices.size() - first;
    const int64_t* indices = m_indices.data() + first;
    if (own.code != SScriptEscape::kNone)
        throw CScriptException(76, own.position);
    // The base must be a container variable: not a copy, not a list element and not plain (53).
    if (base.kind != CScriptValue::kReference || base.elementFlag || base.var->IsPlain())
        Throw(53, node);
    CScriptCompound* var = base.var;
    if (var->IsList()) {
        // A list takes exactly one index; the element is looked up by key only when the value is
        // used, through Target, so list[k] += v can add a new key.
        if (count != 1)
            Throw(54, node);
        out.SetBorrowed(CScriptValue::kReference, var);
        out.elementIndex = static_cast<uint32_t>(indices[0]);
        out.elementFlag = 1;
        return;
    }
    if (var->IsArray()) {
        const auto& dims = var->type.dims;
        if (count != dims.size())
            Throw(54, node);
        int64_t number = 0;
        for (size_t k = 0; k < dims.size(); ++k) {
            // The indices were pushed outer node first, so they are read back reversed: with dims
            // {3, 4} and indices pushed as 2 then 1, the 1 is checked against 3 and the 2 against
            // 4, giving (0·3 + 1)·4 + 2 = 6. An index outside 0 to dims[k] - 1 raises 55.
            const int64_t index = indices[dims.size() - 1 - k]; // written order: innermost first
            if (index < 0 || index >= dims[k])
                Throw(55, node);
            number = number * dims[k] + index;
        }
        out.SetBorrowed(CScriptValue::kReference, var->elements[static_cast<size_t>(number)].get());
        return;
    }
    // An element list indexed by position; a negative index answers the element count.
    if (count != 1)
        Throw(54, node);
    // c[-1] on five elements gives long 5 as a copy, which cannot be assigned to (49).
    if (indices[0] < 0) {
        CScriptCompound* size = MakeTemporary(kScriptTypeLong);
        size->L() = static_cast<int32_t>(var->elements.size());
        out.SetOwned(CScriptValue::kCopy, size);
        return;
    }
    if (indices[0] >= static_cast<int64_t>(var->elements.size()))
        Throw(55, node);
    out.SetBorrowed(CScriptValue::kReference, var->elements[static_cast<size_t>(indices[0])].get());
}

bool CScriptInterpreter::ExecuteReturn(SContext& ctx, const CScriptNode& node, CScriptValue& out, SScriptEscape& escape)
{
    // return takes at most one expression (43). A value must be given exactly when the procedure
    // has a result and must be assignable to it; otherwise 73.
    if (node.children.size() > 1)
        Throw(43, node);
    CScriptCompound* result = ctx.procedure->result.get();
    if (node.children.empty()) {
        if (result)
            Throw(73, node);
    } else {
        CScriptValue value;
        Evaluate(ctx, node.children[0].get(), value, escape);
        if (value.kind == CScriptValue::kNone) {
            if (result)
                Throw(73, node);
        } else {
            if (!result)
                Throw(73, node);
            try {
                // The value goes into procedure.result, where ExecuteCall copies it from.
                result->Assign(*Target(value, node));
            } catch (const CScriptException&) {
                Throw(73, node);
            }
        }
    }
    // false with kReturn stops every enclosing statement up to RunStatements.
    escape.code = SScriptEscape::kReturn;
    escape.position = node.position;
    out.Clear();
    return false;
}

bool CScriptInterpreter::EvaluateConstant(CScriptProgram& program, const CScriptNode& node, int64_t& value)
{
    // A run scope and a fresh interpreter, so a constant expression is evaluated by the same code
    // as a run.
    CScriptProgram::CRunScope run(program);
    CScriptInterpreter interpreter(program);
    // Only globals are in reach: the global code's own frame does not exist while it is compiled.
    SContext ctx{&program.m_global, nullptr, &interpreter.m_temporaries};
    SScriptEscape escape;
    CScriptValue result;
    interpreter.Evaluate(ctx, &node, result, escape);
    // A variable, even a global, is not a constant; neither is a missing value or an escape.
    if (result.kind == CScriptValue::kNone || result.kind == CScriptValue::kReference || escape.code != 0)
        return false;
    const CScriptCompound& var = *result.var;
    if (!var.IsBasicValue() || var.TypeId() == kScriptTypeString)
        return false;
    // An unsigned widens without sign (0xFFFFFFFF gives 4294967295); long and char keep their sign
    // through GetLongValue (-1 stays -1), and a float takes the same path.
    value = var.TypeId() == kScriptTypeFloat      ? static_cast<int64_t>(GetLongValue(var, node))
            : var.TypeId() == kScriptTypeUnsigned ? static_cast<int64_t>(var.U())
                                                  : static_cast<int64_t>(GetLongValue(var, node));
    return true;
}
