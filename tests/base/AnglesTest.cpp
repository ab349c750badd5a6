// The angle helpers: a vector from a heading and a pitch, the heading and pitch read back from it, and
// the rotation matrix of the same angles.
#include <gtest/gtest.h>

#include "base/math/Angles.h"

namespace {

void expect_angles_vec(const CVector3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

} // namespace

TEST(Angles, AVectorFromAnglesGivesThemBackAndTheMatrixTurnsTheSameWay)
{
    const CVector3 a(0.7f, -0.3f, 0.0f);
    const CVector3 v = vector_from_angles(a);
    EXPECT_NEAR(v.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(vector_heading(v), 0.7f, 1e-6f);
    EXPECT_NEAR(vector_pitch(v), -0.3f, 1e-6f);
    // The rotation matrix of the same angles turns (0, 0, 1) the same way.
    expect_angles_vec(matrix_from_angles(a).RotateVector(CVector3(0, 0, 1)), v.x, v.y, v.z);
    // Zero angles contribute nothing.
    const CMatrix3 m = matrix_from_angles(CVector3(0, 0, 0));
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(m.e[i], (i % 4 == 0) ? 1.0f : 0.0f);
}
