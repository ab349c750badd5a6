#include "base/math/MathDispatch.h"

#include "base/math/MathRoutines.h"
#include "base/sysinfo/CpuFeatures.h"

namespace {

bool UseSse() { return BRK_MATH_HAS_SSE && cpu_has_sse(); }

#if BRK_MATH_HAS_SSE
#define BRK_PICK(sseRoutine, x87Routine) (UseSse() ? &mathsse::sseRoutine : &mathx87::x87Routine)
#else
#define BRK_PICK(sseRoutine, x87Routine) (&mathx87::x87Routine)
#endif

// First-call routines: each settles its own entry and passes the call on.
float FirstReciprocal(float x) {
    g_mathDispatch.reciprocal = BRK_PICK(Reciprocal, Reciprocal);
    return g_mathDispatch.reciprocal(x);
}
float FirstReciprocalSqrt(float x) {
    g_mathDispatch.reciprocalSqrt = BRK_PICK(ReciprocalSqrt, ReciprocalSqrt);
    return g_mathDispatch.reciprocalSqrt(x);
}
float FirstSquareRoot(float x) {
    g_mathDispatch.squareRoot = BRK_PICK(SquareRoot, SquareRoot);
    return g_mathDispatch.squareRoot(x);
}
void FirstRotateVector(CVector3& out, const CVector3& v, const float* m) {
    g_mathDispatch.rotateVector = BRK_PICK(RotateVector, RotateVector);
    g_mathDispatch.rotateVector(out, v, m);
}
void FirstRotateVectorSelf(CVector3& out, const CVector3& v, const float* m) {
    g_mathDispatch.rotateVectorSelf = BRK_PICK(RotateVector, RotateVectorSelf);
    g_mathDispatch.rotateVectorSelf(out, v, m);
}
void FirstTransformPoint(CVector3& out, const CVector3& p, const float* m) {
    g_mathDispatch.transformPoint = BRK_PICK(TransformPoint, TransformPoint);
    g_mathDispatch.transformPoint(out, p, m);
}
void FirstTransformPointSelf(CVector3& out, const CVector3& p, const float* m) {
    g_mathDispatch.transformPointSelf = BRK_PICK(TransformPoint, TransformPointSelf);
    g_mathDispatch.transformPointSelf(out, p, m);
}
void FirstMultiply34(float* out, const float* a, const float* b) {
    g_mathDispatch.multiply34 = BRK_PICK(Multiply34, Multiply34);
    g_mathDispatch.multiply34(out, a, b);
}
void FirstMultiply34Self(float* out, const float* a, const float* b) {
    g_mathDispatch.multiply34Self = BRK_PICK(Multiply34, Multiply34Self);
    g_mathDispatch.multiply34Self(out, a, b);
}
void FirstMultiply33(float* out, const float* a, const float* b) {
    g_mathDispatch.multiply33 = BRK_PICK(Multiply33, Multiply33);
    g_mathDispatch.multiply33(out, a, b);
}
void FirstMultiply33Self(float* out, const float* a, const float* b) {
    g_mathDispatch.multiply33Self = BRK_PICK(Multiply33, Multiply33Self);
    g_mathDispatch.multiply33Self(out, a, b);
}

constexpr MathDispatchTable kFirstCallTable = {
    &FirstReciprocal,     &FirstReciprocalSqrt,   &FirstSquareRoot,   &FirstRotateVector,
    &FirstRotateVectorSelf, &FirstTransformPoint, &FirstTransformPointSelf, &FirstMultiply34,
    &FirstMultiply34Self, &FirstMultiply33,       &FirstMultiply33Self,
};

constexpr MathDispatchTable kX87Table = {
    &mathx87::Reciprocal,       &mathx87::ReciprocalSqrt,   &mathx87::SquareRoot,
    &mathx87::RotateVector,     &mathx87::RotateVectorSelf, &mathx87::TransformPoint,
    &mathx87::TransformPointSelf, &mathx87::Multiply34,     &mathx87::Multiply34Self,
    &mathx87::Multiply33,       &mathx87::Multiply33Self,
};

#if BRK_MATH_HAS_SSE
constexpr MathDispatchTable kSseTable = {
    &mathsse::Reciprocal,     &mathsse::ReciprocalSqrt, &mathsse::SquareRoot,
    &mathsse::RotateVector,   &mathsse::RotateVector,   &mathsse::TransformPoint,
    &mathsse::TransformPoint, &mathsse::Multiply34,     &mathsse::Multiply34,
    &mathsse::Multiply33,     &mathsse::Multiply33,
};
#endif

} // namespace

MathDispatchTable g_mathDispatch = kFirstCallTable;

void ForceMathPath(MathPath path) {
    switch (path) {
    case MathPath::Automatic:
        g_mathDispatch = kFirstCallTable;
        break;
    case MathPath::Sse:
#if BRK_MATH_HAS_SSE
        g_mathDispatch = kSseTable;
#else
        g_mathDispatch = kX87Table;
#endif
        break;
    case MathPath::X87:
        g_mathDispatch = kX87Table;
        break;
    }
}

MathPath CurrentMathPath() {
    if (g_mathDispatch.reciprocal == &FirstReciprocal)
        return MathPath::Automatic;
#if BRK_MATH_HAS_SSE
    if (g_mathDispatch.reciprocal == &mathsse::Reciprocal)
        return MathPath::Sse;
#endif
    return MathPath::X87;
}
