/*
 * Runs over the statement trees of the global code and of every procedure, children before
 * parents, after compiling. It marks the nodes whose values are of known basic types with a fast
 * kind, a value type and an operation type. For the children of such a node it precomputes how
 * each is read: a converted constant, a local slot, a global's storage, or the child node itself.
 * An effects flag rises from children to parents, and a node stays with the general evaluator
 * wherever a typed one would read a variable in a different order. Every node then gets its
 * evaluator and runner from the interpreter.
 */
#include "script/ScriptSpecialiser.h"

#include "script/ScriptInterpreter.h"
#include "script/ScriptProgram.h"

namespace {

// Every type id from float through char counts as a number.
bool IsNumber(uint8_t type) { return type >= kScriptTypeFloat && type <= kScriptTypeChar; }

// A char counts as text too, so a char and a string join into a string.
bool IsText(uint8_t type) { return type == kScriptTypeString || type == kScriptTypeChar; }

bool Either(uint8_t a, uint8_t b, uint8_t type) { return a == type || b == type; }

// The type of "+" over two numbers: float, else long, else unsigned, else char.
uint8_t SumType(uint8_t a, uint8_t b)
{
    // For example, long + char is long, unsigned + char is unsigned and char + char is char.
    if (Either(a, b, kScriptTypeFloat))
        return kScriptTypeFloat;
    if (Either(a, b, kScriptTypeLong))
        return kScriptTypeLong;
    if (Either(a, b, kScriptTypeUnsigned))
        return kScriptTypeUnsigned;
    return kScriptTypeChar;
}

// The type of "-=" over two numbers (0 when chars only: they do not subtract).
uint8_t DifferenceType(uint8_t a, uint8_t b)
{
    // For example, char -= char gives 0, which fails the nonzero check in the "-=" case, so that
    // node stays general.
    const uint8_t type = SumType(a, b);
    return type == kScriptTypeChar ? 0 : type;
}

// A node that the typed evaluator can run for its value.
bool Typed(const CScriptNode& node) { return node.fast != EScriptFast::None && node.valueType != 0; }

bool IsVariable(const CScriptNode& node) { return node.fast == EScriptFast::Local || node.fast == EScriptFast::Global; }

// How a typed node reads a child of a number type as a value of type `to`.
SScriptOperand MakeOperand(const CScriptNode& child, uint8_t to)
{
    // A constant is converted to the target type once, here, so that its operand reads with from
    // equal to to. Chars get kinds of their own because they are stored in 1 byte rather than 4.
    SScriptOperand operand;
    operand.node = &child;
    operand.from = child.valueType;
    operand.to = to;
    const bool isChar = child.valueType == kScriptTypeChar;
    switch (child.fast) {
    case EScriptFast::Constant:
        operand.kind = SScriptOperand::kConstant;
        operand.constant = ScriptConvertCell(child.cell, child.valueType, to);
        operand.from = to;
        break;
    case EScriptFast::Global:
        operand.kind = isChar ? SScriptOperand::kGlobalChar : SScriptOperand::kGlobal;
        operand.storage = child.global->Storage();
        break;
    case EScriptFast::Local:
        operand.kind = isChar ? SScriptOperand::kLocalChar : SScriptOperand::kLocal;
        operand.slot = child.slot;
        break;
    default: operand.kind = SScriptOperand::kNode; break;
    }
    return operand;
}

// Fills the operands of a settled node that reads its children as numbers.
void SetOperands(CScriptNode& node)
{
    // Kinds that do not read their children as numbers get no operands. The operand of Return is
    // set by SpecialiseOperator with the result type.
    switch (node.fast) {
    case EScriptFast::None:
    case EScriptFast::Local:
    case EScriptFast::Global:
    case EScriptFast::Constant:
    case EScriptFast::Call:
    case EScriptFast::Join: return;
    case EScriptFast::Not: node.operands[0] = MakeOperand(*node.children[0], kScriptTypeFloat); return;
    case EScriptFast::Return: return; // filled with the procedure's result type
    case EScriptFast::Assign:
        // The target as a variable of its own type; the value converted to it.
        node.operands[0] = MakeOperand(*node.children[0], node.children[0]->valueType);
        // A string assignment leaves the value operand unset, since a string is not read as a
        // number.
        if (node.opType != kScriptTypeString)
            node.operands[1] = MakeOperand(*node.children[1], node.opType);
        return;
    case EScriptFast::AddAssign:
    case EScriptFast::SubtractAssign:
        node.operands[0] = MakeOperand(*node.children[0], node.children[0]->valueType);
        node.operands[1] = MakeOperand(*node.children[1], node.opType);
        return;
    default:
        // Every other binary kind reads both children converted to opType. For example, a
        // comparison of a long with a float reads both as float.
        node.operands[0] = MakeOperand(*node.children[0], node.opType);
        node.operands[1] = MakeOperand(*node.children[1], node.opType);
        return;
    }
}

} // namespace

void CScriptSpecialiser::Run()
{
    // The global code goes first, then the procedures in declaration order. Each tree is handled
    // on its own, with its owner's slot layout.
    SpecialiseBody(m_program.m_global);
    for (auto& procedure : m_program.m_procedures)
        SpecialiseBody(*procedure);
}

void CScriptSpecialiser::SpecialiseBody(CScriptProcedure& owner)
{

    for (auto& statement : owner.body)
        Specialise(owner, *statement);
}

void CScriptSpecialiser::Specialise(const CScriptProcedure& owner, CScriptNode& node)
{
    // Children are specialised first, so a parent sees their fast kinds, value types and effects.
    for (auto& child : node.children) {
        Specialise(owner, *child);
        node.effects = node.effects || child->effects;
    }
    // Calls and the three assignments count as effects even when their children have none.
    if (node.kind == kScriptNodeCall || node.op == EScriptOp::Assign || node.op == EScriptOp::AddAssign ||
        node.op == EScriptOp::SubtractAssign)
        node.effects = true;
    switch (node.kind) {
    case kScriptNodeName: SpecialiseName(owner, node); break;
    case kScriptNodeConstant:
        // A string constant gets a value type but no cell; its value stays in the constant.
        if (node.children.empty() && node.constant && node.constant->IsBasicValue()) {
            node.fast = EScriptFast::Constant;
            node.valueType = static_cast<uint8_t>(node.constant->TypeId());
            if (node.valueType != kScriptTypeString)
                node.cell = ScriptReadCell(node.constant->Storage(), node.valueType);
        }
        break;
    case kScriptNodeCall: SpecialiseCall(node); break;
    case kScriptNodeOperator:
        SpecialiseOperator(owner, node);
        SetOperands(node);
        // leafSteps counts the operands read directly rather than through a child node. For
        // example, a local plus a constant counts 2.
        for (const SScriptOperand& operand : node.operands)
            node.leafSteps += operand.node && operand.kind != SScriptOperand::kNode;
        break;
    default: break;
    }
    // Every node gets an evaluator and a runner, whether or not it was specialised.
    node.eval = CScriptInterpreter::EvaluatorFor(node);
    node.run = CScriptInterpreter::RunnerFor(node);
}

void CScriptSpecialiser::SpecialiseName(const CScriptProcedure& owner, CScriptNode& node)
{
    // A name with children is left to the general evaluator.
    if (!node.children.empty())
        return;
    // A non-negative slot marks a local. Only a plain basic type in the slot layout makes the name
    // typed.
    if (node.slot >= 0) {
        const CScriptTypeRef& type = owner.locals[static_cast<size_t>(node.slot)];
        if (type.form == kScriptFormPlain && type.def->IsBasic()) {
            node.fast = EScriptFast::Local;
            node.valueType = static_cast<uint8_t>(type.def->id);
        }
    } else if (node.global && node.global->IsBasicValue()) {
        node.fast = EScriptFast::Global;
        node.valueType = static_cast<uint8_t>(node.global->TypeId());
    }
}

void CScriptSpecialiser::SpecialiseCall(CScriptNode& node)
{
    const CScriptProcedure& procedure = *node.procedure;
    // typedArguments gets one bit per argument through 1u << i, so calls with more than 32
    // arguments, or with an argument count that differs from the parameter count, are left
    // general.
    if (node.children.size() != procedure.parameters.size() || node.children.size() > 32)
        return;
    // Arguments passed by value that convert to the parameter's number type travel as typed values. A
    // variable is read when the parameters are bound, after every argument: when a later argument
    // may change it, it stays with the general evaluator.
    bool laterEffects = false;
    // The scan runs from the last argument back, so laterEffects tells whether any argument after
    // i has effects. For example, in f(x, g()) with g having effects, x stays general.
    for (size_t i = node.children.size(); i-- > 0;) {
        const SScriptParameter& param = procedure.parameters[i];
        const CScriptNode& arg = *node.children[i];
        if (param.passing == kScriptByValue && param.type.form == kScriptFormPlain && param.type.def->IsBasic() &&
            IsNumber(static_cast<uint8_t>(param.type.def->id)) && Typed(arg) && IsNumber(arg.valueType) &&
            ScriptCanAssign(static_cast<uint8_t>(param.type.def->id), arg.valueType) &&
            !(IsVariable(arg) && laterEffects)) {
            node.typedArguments |= 1u << i;
            // Only the first two typed arguments get precomputed operands.
            if (i < 2) {
                node.operands[i] = MakeOperand(arg, static_cast<uint8_t>(param.type.def->id));
                node.leafSteps += node.operands[i].kind != SScriptOperand::kNode;
            }
        }
        // The flag is updated after the test, so an argument's own effects do not count against
        // it.
        laterEffects = laterEffects || arg.effects;
    }
    // The call itself is typed only for a basic result, though its arguments may have been typed
    // above.
    if (procedure.result && procedure.result->IsBasicValue()) {
        node.fast = EScriptFast::Call;
        node.valueType = static_cast<uint8_t>(procedure.result->TypeId());
    }
}

void CScriptSpecialiser::SpecialiseOperator(const CScriptProcedure& owner, CScriptNode& node)
{
    const size_t count = node.children.size();
    if (node.op == EScriptOp::If) {
        // Marks the form the "if" executor requires, so that it is checked once.
        node.opType =
            count == 3 && node.children[1]->kind == kScriptNodeSection && node.children[2]->kind == kScriptNodeSection;
        return;
    }
    if (node.op == EScriptOp::Return) {
        const CScriptCompound* result = owner.result.get();
        // A return is typed only for a number result, with a typed number operand that can be
        // assigned to the result type.
        if (count == 1 && result && result->IsBasicValue() && Typed(*node.children[0]) &&
            IsNumber(static_cast<uint8_t>(result->TypeId())) && IsNumber(node.children[0]->valueType) &&
            ScriptCanAssign(static_cast<uint8_t>(result->TypeId()), node.children[0]->valueType)) {
            node.fast = EScriptFast::Return;
            node.operands[0] = MakeOperand(*node.children[0], static_cast<uint8_t>(result->TypeId()));
        }
        return;
    }
    if (node.op == EScriptOp::Not) {
        if (count == 1 && Typed(*node.children[0]) && IsNumber(node.children[0]->valueType)) {
            node.fast = EScriptFast::Not;
            node.valueType = kScriptTypeLong;
        }
        return;
    }
    // From here on only binary nodes with two typed children are considered.
    if (count != 2 || !Typed(*node.children[0]) || !Typed(*node.children[1]))
        return;
    // The general evaluator reads a variable operand after both operands ran: when the right one may
    // change the left variable, the node stays with it ("=", "+=" and "-=" read their target last).
    const bool readsTarget =
        node.op == EScriptOp::Assign || node.op == EScriptOp::AddAssign || node.op == EScriptOp::SubtractAssign;
    // For example, in x + (x = 3) the right side changes x, so the node stays general.
    if (!readsTarget && IsVariable(*node.children[0]) && node.children[1]->effects)
        return;
    const CScriptNode& left = *node.children[0];
    const uint8_t a = left.valueType;
    const uint8_t b = node.children[1]->valueType;
    const bool numbers = IsNumber(a) && IsNumber(b);
    auto set = [&node](EScriptFast fast, uint8_t valueType, uint8_t opType) {
        node.fast = fast;
        node.valueType = valueType;
        node.opType = opType;
    };
    const bool variable = IsVariable(left);

    switch (node.op) {
    case EScriptOp::Add:
        if (numbers) {
            // For example, float + long gives AddFloat. Unsigned + char gives AddLong with
            // unsigned as its value and operation type.
            const uint8_t type = SumType(a, b);
            set(type == kScriptTypeFloat  ? EScriptFast::AddFloat
                : type == kScriptTypeChar ? EScriptFast::AddChar
                                          : EScriptFast::AddLong,
                type, type);
        } else if (IsText(a) && IsText(b)) {
            set(EScriptFast::Join, kScriptTypeString, kScriptTypeString);
        }
        break;
    case EScriptOp::Subtract:
    case EScriptOp::Multiply:
        // Char with char is left general. Any float makes the result float; otherwise it is long.
        if (numbers && !(a == kScriptTypeChar && b == kScriptTypeChar)) {
            const bool isFloat = Either(a, b, kScriptTypeFloat);
            const bool subtract = node.op == EScriptOp::Subtract;
            set(isFloat ? (subtract ? EScriptFast::SubtractFloat : EScriptFast::MultiplyFloat)
                        : (subtract ? EScriptFast::SubtractLong : EScriptFast::MultiplyLong),
                isFloat ? kScriptTypeFloat : kScriptTypeLong, isFloat ? kScriptTypeFloat : kScriptTypeLong);
        }
        break;
    case EScriptOp::Divide:
        if (numbers)
            set(EScriptFast::Divide, kScriptTypeFloat, kScriptTypeFloat);
        break;
    case EScriptOp::Less:
    case EScriptOp::LessEqual:
    case EScriptOp::Greater:
    case EScriptOp::GreaterEqual:
    case EScriptOp::Equal:
    case EScriptOp::NotEqual:
        if (numbers) {
            // The table is indexed by distance from Less, so it follows the order of the six
            // comparison operators in EScriptOp. Each compares in float and gives a long.
            static const EScriptFast kCompare[] = {EScriptFast::Less,    EScriptFast::LessEqual,
                                                   EScriptFast::Greater, EScriptFast::GreaterEqual,
                                                   EScriptFast::Equal,   EScriptFast::NotEqual};
            set(kCompare[static_cast<int>(node.op) - static_cast<int>(EScriptOp::Less)], kScriptTypeLong,
                kScriptTypeFloat);
        }
        break;
    case EScriptOp::LogicalOr:
    case EScriptOp::LogicalAnd:
        if (numbers)
            set(node.op == EScriptOp::LogicalOr ? EScriptFast::LogicalOr : EScriptFast::LogicalAnd, kScriptTypeLong,
                kScriptTypeFloat);
        break;
    case EScriptOp::BitOr:
    case EScriptOp::BitAnd:
        // Bit operations work in unsigned and give unsigned.
        if (numbers)
            set(node.op == EScriptOp::BitOr ? EScriptFast::BitOr : EScriptFast::BitAnd, kScriptTypeUnsigned,
                kScriptTypeUnsigned);
        break;
    case EScriptOp::Assign:
        // Texts only from a variable, a constant, a call or a join: those the evaluator copies once.
        if (variable && ScriptCanAssign(a, b) &&
            (a != kScriptTypeString || b == kScriptTypeChar || node.children[1]->fast != EScriptFast::None)) {
            node.fast = EScriptFast::Assign;
            node.valueType = 0; // "=" gives no value
            node.opType = a;
        }
        break;
    case EScriptOp::AddAssign:
    case EScriptOp::SubtractAssign:
        if (variable && numbers) {
            // The target keeps its own type as the value type, and the operation runs in the sum
            // or difference type, which must be assignable back to the target.
            const uint8_t type = node.op == EScriptOp::AddAssign ? SumType(a, b) : DifferenceType(a, b);
            if (type != 0 && ScriptCanAssign(a, type))
                set(node.op == EScriptOp::AddAssign ? EScriptFast::AddAssign : EScriptFast::SubtractAssign, a, type);
        }
        break;
    default: break;
    }
}
