#pragma once
// Angles of direction and turn, shared by the world's steps and the scene graph: headings and pitches of
// vectors, and the rotation a triple of angles gives. They compute with exactly rounded routines, so the
// world's steps may use them.
//
// Angles are radians: a triple is (heading about Y, pitch about X, bank about Z), applied bank, then
// pitch, then heading. Vectors are rows: a point p maps to p x R + t.

#include "base/math/Matrix3.h"
#include "base/math/Matrix34.h"
#include "base/math/Vector3.h"

float vector_heading(const CVector3& v); // atan2(x, z)
float vector_pitch(const CVector3& v);   // -atan2(y, sqrt(x^2 + z^2))
// (0, 0, 1) turned by the second angle about X, then by the first about Y.
CVector3 vector_from_angles(const CVector3& a);
// One axis rotation per non-zero angle: bank (Z), then pitch (X), then heading (Y).
CMatrix3 matrix_from_angles(const CVector3& a);
// The same as a 3 x 4 matrix with zero translation.
CMatrix34 matrix34_from_angles(const CVector3& a);
// A 3 x 4 matrix with this 3 x 3 part and zero translation, and the 3 x 3 part of a 3 x 4 matrix.
CMatrix34 to_matrix34(const CMatrix3& m);
CMatrix3 to_matrix3(const CMatrix34& m);
