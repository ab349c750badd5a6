/*
 * Wraps a script program, either created and owned or supplied by the caller, and forwards
 * loading, compiling, running and procedure calls to it. The math callbacks read float arguments
 * from the argument list and write a float result. RegisterMathFunctions binds them by name as
 * externals. The variadic RunProcedure forms gather null-terminated pointer arguments into
 * CArguments and pass them on as an array and a count.
 */
#include "script/ScriptHost.h"

#include <cmath>
#include <cstdarg>

namespace {

// An argument past the end of the list reads as 0.
float Arg(CScriptArgumentList& args, int32_t index)
{
    const void* storage = ScriptArgumentAt(args, index);
    return storage ? *static_cast<const float*>(storage) : 0.0f;
}

// A null result, for a procedure that returns nothing, is skipped. The long double value is
// narrowed to float.
void Store(void* result, long double value)
{
    if (result)
        *static_cast<float*>(result) = static_cast<float>(value);
}

// "cos" answers the sine and "sin" the cosine: scripts written against these names rely on it.
void MathCos(CScriptArgumentList& a, void* r, uintptr_t) { Store(r, std::sin(static_cast<long double>(Arg(a, 0)))); }
void MathSin(CScriptArgumentList& a, void* r, uintptr_t) { Store(r, std::cos(static_cast<long double>(Arg(a, 0)))); }
void MathTan(CScriptArgumentList& a, void* r, uintptr_t) { Store(r, std::tan(static_cast<long double>(Arg(a, 0)))); }
void MathCtan(CScriptArgumentList& a, void* r, uintptr_t)
{
    Store(r, 1.0L / std::tan(static_cast<long double>(Arg(a, 0))));
}
void MathAtan(CScriptArgumentList& a, void* r, uintptr_t) { Store(r, std::atan(static_cast<long double>(Arg(a, 0)))); }
void MathAtan2(CScriptArgumentList& a, void* r, uintptr_t)
{
    Store(r, std::atan2(static_cast<long double>(Arg(a, 0)), static_cast<long double>(Arg(a, 1))));
}
void MathExp(CScriptArgumentList& a, void* r, uintptr_t) { Store(r, std::exp(static_cast<long double>(Arg(a, 0)))); }
void MathLog(CScriptArgumentList& a, void* r, uintptr_t) { Store(r, std::log(static_cast<long double>(Arg(a, 0)))); }
void MathPower(CScriptArgumentList& a, void* r, uintptr_t)
{
    const long double x = Arg(a, 0);
    // For example, x = 8 and y = 1/3 gives exp2(1) = 2. A base of 0 or below goes to pow, so x =
    // -8 and y = 2 gives 64.
    const long double y = Arg(a, 1);
    // 2^(y * log2 x) for a positive base; the ordinary power where that form has no value.
    Store(r, x > 0.0L ? std::exp2(y * std::log2(x)) : std::pow(x, y));
}
void MathSqrt(CScriptArgumentList& a, void* r, uintptr_t) { Store(r, std::sqrt(static_cast<long double>(Arg(a, 0)))); }
void MathSqr(CScriptArgumentList& a, void* r, uintptr_t)
{
    const long double x = Arg(a, 0);
    Store(r, x * x);
}

struct SMathFunction {
    const char* name;
    ScriptExternalCallback callback;
};

// Script names and their callbacks, each bound with user word 0.
const SMathFunction kMathFunctions[] = {
    {"cos", MathCos},     {"sin", MathSin},     {"tan", MathTan}, {"ctan", MathCtan},
    {"atan", MathAtan},   {"atan2", MathAtan2}, {"exp", MathExp}, {"log", MathLog},
    {"power", MathPower}, {"sqrt", MathSqrt},   {"sqr", MathSqr},
};

} // namespace

// A null program is replaced by a new one that the host always owns, whatever owns says.
CScriptHost::CScriptHost(CScriptProgram* program, bool owns)
    : m_program(program ? program : new CScriptProgram()), m_owns(program ? owns : true)
{}

CScriptHost::~CScriptHost()
{
    if (m_owns)
        delete m_program;
}

const uint8_t* CScriptHost::Load(const char* path) { return m_program->Load(path); }

void CScriptHost::Compile() { m_program->Compile(); }

bool CScriptHost::CompileAndRun() { return m_program->CompileAndRun(); }

bool CScriptHost::BindExternal(ScriptExternalCallback callback, const CStr& name, uintptr_t userWord)
{
    return m_program->BindExternal(callback, name, userWord);
}

bool CScriptHost::RegisterMathFunctions()
{
    bool all = true;
    for (const SMathFunction& f : kMathFunctions)
        all = BindExternal(f.callback, CStr(f.name), 0) && all;
    return all;
}

bool CScriptHost::CallProcedure(const CStr& name) { return m_program->CallProcedure(name); }

bool CScriptHost::CallProcedureArgs(const CStr& name, const std::vector<void*>& args, void* result)
{
    return m_program->CallProcedureArgs(name, args, result);
}

namespace {

// The argument pointers of a variadic call, up to the first null: a few live on the stack, more in
// a vector.
class CArguments {
public:
    explicit CArguments(va_list list)
    {
        // The list ends at the first null, so a caller must end the arguments with a null and
        // cannot pass a null as an argument.
        while (void* arg = va_arg(list, void*)) {
            if (count_ < kInline)
                inline_[count_] = arg;
            else {
                // The first spill copies the 16 inline pointers into the vector, so Data returns
                // one contiguous array. With 17 arguments, more_ holds all 17.
                if (more_.empty())
                    more_.assign(inline_, inline_ + kInline);
                more_.push_back(arg);
            }
            ++count_;
        }
    }
    void* const* Data() const { return count_ <= kInline ? inline_ : more_.data(); }
    size_t Count() const { return count_; }

private:
    static constexpr size_t kInline = 16;
    void* inline_[kInline] = {};
    std::vector<void*> more_;
    size_t count_ = 0;
};

} // namespace

// The static form takes the host explicitly. The pointers are already copied into args before
// va_end, so the call uses no va_list.
bool CScriptHost::RunProcedure(CScriptHost* host, const CStr& name, void* result, ...)
{
    va_list list;
    va_start(list, result);
    const CArguments args(list);
    va_end(list);
    return host->m_program->CallProcedureArgs(name, args.Data(), args.Count(), result);
}

bool CScriptHost::RunProcedure(const CStr& name, void* result, ...)
{
    va_list list;
    va_start(list, result);
    const CArguments args(list);
    va_end(list);
    return m_program->CallProcedureArgs(name, args.Data(), args.Count(), result);
}

CStr CScriptHost::GetScriptDirectory() const { return m_program->GetDirectory(); }

bool RegisterMathFunctions(CScriptHost* host) { return host->RegisterMathFunctions(); }
