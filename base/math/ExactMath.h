#pragma once
// The world's own arithmetic routines: each gives the same bits on every x86-64 processor, with every
// compiler flag the project allows and with every C library, because it is made only of operations
// IEEE 754 rounds exactly (+, -, *, /, sqrt), exact ones (floor, frexp, ldexp, copysign) and constants,
// in a fixed order. The C library's sin, cos, atan2 ... pick a routine by processor when the program
// loads and may change between its versions; the math table's reciprocal and reciprocal square root
// are the processor's approximations on the SSE path. Neither may decide the world: the world step,
// the computer opponent, the level manager's callbacks and the savegame call these instead. Drawing,
// sound and tools may keep the faster ones.
//
// Accuracy: the double routines are within a few units in the last place of the true value for the
// arguments the game uses (angles within a few thousand radians, logarithms and powers of normal
// numbers); the float overloads compute in double and round once. Special values follow the C
// library's rules: NaN in gives NaN out, atan2 keeps the signs of zero and of infinity.
// Angles are in radians. Any thread.

#include <cmath>

#include "base/math/Vector3.h"

namespace exactmath {

double Sin(double x);
double Cos(double x);
double Tan(double x);
// In [-pi/2, pi/2].
double Atan(double x);
// The angle of (x, y) from the positive x axis, in [-pi, pi].
double Atan2(double y, double x);
// In [-pi/2, pi/2]; NaN outside [-1, 1].
double Asin(double x);
// In [0, pi]; NaN outside [-1, 1].
double Acos(double x);
double Exp(double x);
// NaN below 0, minus infinity at 0.
double Log(double x);
// x to the power y; a negative x only with a whole y (else NaN).
double Pow(double x, double y);

inline float Sin(float x) { return static_cast<float>(Sin(static_cast<double>(x))); }
inline float Cos(float x) { return static_cast<float>(Cos(static_cast<double>(x))); }
inline float Tan(float x) { return static_cast<float>(Tan(static_cast<double>(x))); }
inline float Atan(float x) { return static_cast<float>(Atan(static_cast<double>(x))); }
inline float Atan2(float y, float x)
{
    return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Asin(float x) { return static_cast<float>(Asin(static_cast<double>(x))); }
inline float Acos(float x) { return static_cast<float>(Acos(static_cast<double>(x))); }
inline float Pow(float x, float y) { return static_cast<float>(Pow(static_cast<double>(x), static_cast<double>(y))); }

// 1 / x and 1 / sqrt(x), each correctly rounded (0 gives infinity).
inline float Reciprocal(float x) { return 1.0f / x; }
inline float ReciprocalSqrt(float x) { return 1.0f / std::sqrt(x); }

// 1 / |v|; the zero vector gives infinity (above FLT_MAX), which callers test before scaling.
inline float InverseLength(const CVector3& v) { return ReciprocalSqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Scales v to unit length; a zero vector is left unchanged.
void NormalizeIfNonZero(CVector3& v);

} // namespace exactmath
