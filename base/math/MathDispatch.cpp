#include "base/math/MathDispatch.h"

#include "base/math/MathRoutines.h"
#include "base/sysinfo/CpuFeatures.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

constexpr MathDispatchTable kX87Table = {
    &mathx87::Reciprocal,       &mathx87::ReciprocalSqrt, &mathx87::SquareRoot,         &mathx87::RotateVector,
    &mathx87::RotateVectorSelf, &mathx87::TransformPoint, &mathx87::TransformPointSelf, &mathx87::Multiply34,
    &mathx87::Multiply34Self,   &mathx87::Multiply33,     &mathx87::Multiply33Self,
};

#if BRK_MATH_HAS_SSE
constexpr MathDispatchTable kSseTable = {
    &mathsse::Reciprocal,   &mathsse::ReciprocalSqrt, &mathsse::SquareRoot,     &mathsse::RotateVector,
    &mathsse::RotateVector, &mathsse::TransformPoint, &mathsse::TransformPoint, &mathsse::Multiply34,
    &mathsse::Multiply34,   &mathsse::Multiply33,     &mathsse::Multiply33,
};
#endif

// BRANDELKORUM_MATH_PATH, read once: "sse" or "x87" forces that table over the processor test (a test
// hook: the world must play the same battle on either path); anything else, or nothing, leaves the
// choice to the test. "sse" where the build has no SSE path gives the x87 table.
MathPath PathFromEnvironment()
{
    static const MathPath path = [] {
        const char* value = std::getenv("BRANDELKORUM_MATH_PATH");
        if (value && std::strcmp(value, "sse") == 0)
            return MathPath::Sse;
        if (value && std::strcmp(value, "x87") == 0)
            return MathPath::X87;
        return MathPath::Automatic;
    }();
    return path;
}

// The table the processor test picks, unless the environment forces one.
const MathDispatchTable& ChosenTable()
{
    const MathPath forced = PathFromEnvironment();
#if BRK_MATH_HAS_SSE
    if (forced == MathPath::Sse || (forced == MathPath::Automatic && cpu_has_sse()))
        return kSseTable;
#endif
    return kX87Table;
}

// The first-call routine of one entry: settles that entry from the chosen table and passes the call on.
template <auto Entry, class Routine> struct FirstCall;

template <auto Entry, class Result, class... Args> struct FirstCall<Entry, Result (*)(Args...)> {
    static Result Call(Args... args)
    {
        g_mathDispatch.*Entry = ChosenTable().*Entry;
        return (g_mathDispatch.*Entry)(args...);
    }
};

template <auto Entry>
constexpr auto kFirst = &FirstCall<Entry, std::remove_reference_t<decltype(g_mathDispatch.*Entry)>>::Call;

constexpr MathDispatchTable kFirstCallTable = {
    kFirst<&MathDispatchTable::reciprocal>,         kFirst<&MathDispatchTable::reciprocalSqrt>,
    kFirst<&MathDispatchTable::squareRoot>,         kFirst<&MathDispatchTable::rotateVector>,
    kFirst<&MathDispatchTable::rotateVectorSelf>,   kFirst<&MathDispatchTable::transformPoint>,
    kFirst<&MathDispatchTable::transformPointSelf>, kFirst<&MathDispatchTable::multiply34>,
    kFirst<&MathDispatchTable::multiply34Self>,     kFirst<&MathDispatchTable::multiply33>,
    kFirst<&MathDispatchTable::multiply33Self>,
};

} // namespace

MathDispatchTable g_mathDispatch = kFirstCallTable;

void ForceMathPath(MathPath path)
{
    switch (path) {
    case MathPath::Automatic: g_mathDispatch = kFirstCallTable; break;
    case MathPath::Sse:
#if BRK_MATH_HAS_SSE
        g_mathDispatch = kSseTable;
#else
        g_mathDispatch = kX87Table;
#endif
        break;
    case MathPath::X87: g_mathDispatch = kX87Table; break;
    }
}

MathPath CurrentMathPath()
{
    if (g_mathDispatch.reciprocal == kFirstCallTable.reciprocal)
        return MathPath::Automatic;
#if BRK_MATH_HAS_SSE
    if (g_mathDispatch.reciprocal == &mathsse::Reciprocal)
        return MathPath::Sse;
#endif
    return MathPath::X87;
}
