#pragma once
// The math library's table of routines that exist twice, once with SSE instructions and once as a
// plain scalar (x87-style) path. Each entry starts at a first-call routine that asks cpu_has_sse(),
// stores the chosen routine and calls it; from then on a call costs one indirect jump.
//
// Vectors are rows: a point p maps to p x R + t, a direction d to d x R. Matrices are passed as their
// floats: nine for a 3x3 (row by row), twelve for a 3x4 (the 3x3 part, then the translation). The
// "separate" entries need a result apart from their operands; the "self" entries allow the result to
// be the first operand (the vector, or the matrix A of A x B).

struct CVector3;

struct MathDispatchTable {
    float (*reciprocal)(float x);
    float (*reciprocalSqrt)(float x);
    float (*squareRoot)(float x);
    void (*rotateVector)(CVector3& out, const CVector3& v, const float* m33);
    void (*rotateVectorSelf)(CVector3& out, const CVector3& v, const float* m33);
    void (*transformPoint)(CVector3& out, const CVector3& p, const float* m34);
    void (*transformPointSelf)(CVector3& out, const CVector3& p, const float* m34);
    void (*multiply34)(float* out, const float* a, const float* b);
    void (*multiply34Self)(float* out, const float* a, const float* b);
    void (*multiply33)(float* out, const float* a, const float* b);
    void (*multiply33Self)(float* out, const float* a, const float* b);
};

extern MathDispatchTable g_mathDispatch;

enum class MathPath {
    Automatic, // back to the first-call routines (the processor test, or BRANDELKORUM_MATH_PATH, decides)
    Sse,
    X87,
};

// For tests and benchmarks: sets every entry to one path, or back to the first-call routines.
void ForceMathPath(MathPath path);
// The path the reciprocal entry has settled on (Automatic while no call has been made).
MathPath CurrentMathPath();

// A fast reciprocal; on the SSE path the processor's approximation (about 12 bits).
inline float Reciprocal(float x) { return g_mathDispatch.reciprocal(x); }
// A fast reciprocal square root; on the SSE path the processor's approximation. 0 gives infinity.
inline float ReciprocalSqrt(float x) { return g_mathDispatch.reciprocalSqrt(x); }
inline float SquareRoot(float x) { return g_mathDispatch.squareRoot(x); }
