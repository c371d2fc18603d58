/*
 * Checks the matrix builders and the inverse by pushing points through the results or comparing
 * all sixteen elements. Points are row vectors, so the translation sits in elements 12 to 14.
 * Builders given an impossible projection must return the identity, and a failed inverse must
 * leave its matrix untouched.
 */
#include "Files/Graphics/Matrix_Class.h"

#include <gtest/gtest.h>

namespace {
// Multiplies the point, with 1 as its fourth component, by the matrix and divides by w, which must
// not be 0. The arrays must differ, since out is written while in is still being read.
void MatrixTest_Apply(const Matrix& m, const float in[3], float out[3])
{
    float w = in[0] * m.m[3] + in[1] * m.m[7] + in[2] * m.m[11] + m.m[15];
    for (int c = 0; c < 3; ++c)
        out[c] = (in[0] * m.m[c] + in[1] * m.m[4 + c] + in[2] * m.m[8 + c] + m.m[12 + c]) / w;
}

bool MatrixTest_IsIdentity(const Matrix& m)
{
    Matrix id;
    id.SetIdentity();
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != id.m[i]) return false;
    return true;
}

TEST(MatrixBuild, RotationZTurnsCounterClockwiseOnAYDownScreen)
{
    Matrix r;
    Matrix::BuildRotationZ(r, 90);
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    float a[3], b[3];
    MatrixTest_Apply(r, x, a);
    MatrixTest_Apply(r, y, b);
    EXPECT_NEAR(a[0], 0, 1e-6);
    EXPECT_NEAR(a[1], -1, 1e-6);
    EXPECT_NEAR(b[0], 1, 1e-6);
    EXPECT_NEAR(b[1], 0, 1e-6);
}

TEST(MatrixBuild, DegenerateProjectionsAreIdentity)
{
    Matrix m;
    // Each call has one value that would lead to a division by zero: no width, near equal to far,
    // and a zero field of view.
    Matrix::BuildOrtho(m, 0, 480, 1, 10);
    EXPECT_TRUE(MatrixTest_IsIdentity(m));
    Matrix::BuildPerspective(m, 640, 480, 5, 5);
    EXPECT_TRUE(MatrixTest_IsIdentity(m));
    Matrix::BuildPerspectiveFov(m, 0, 1.3f, 1, 100);
    EXPECT_TRUE(MatrixTest_IsIdentity(m));
}

TEST(MatrixBuild, OrthoMapsTheCornerToClipSpace)
{
    Matrix m;
    Matrix::BuildOrtho(m, 640, 480, 0, 1);
    const float p[3] = {320, 240, 0.5f};
    float o[3];
    MatrixTest_Apply(m, p, o);
    EXPECT_FLOAT_EQ(o[0], 1);
    EXPECT_FLOAT_EQ(o[1], 1);
    EXPECT_FLOAT_EQ(o[2], 0.5f);
}

TEST(MatrixBuild, LookAtDownTheZAxisIsATranslation)
{
    Matrix m;
    const float eye[3] = {0, 0, -10}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    Matrix::BuildLookAt(m, eye, at, up);
    Matrix want;
    want.SetIdentity();
    // The eye stands at z = -10 looking at the origin, which therefore lies 10 in front of it.
    want.m[14] = 10;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], want.m[i]) << i;
}

TEST(MatrixBuild, PerspectiveMapsNearAndFarToZeroAndOne)
{
    Matrix m;
    Matrix::BuildPerspective(m, 2, 2, 1, 100);
    const float n[3] = {0, 0, 1}, f[3] = {0, 0, 100};
    float a[3], b[3];
    MatrixTest_Apply(m, n, a);
    MatrixTest_Apply(m, f, b);
    EXPECT_NEAR(a[2], 0, 1e-6);
    EXPECT_NEAR(b[2], 1, 1e-6);
}

TEST(MatrixInvert, ZeroRowFailsAndLeavesTheMatrix)
{
    Matrix m;
    m.SetIdentity();
    // A row of zeros makes the determinant 0, so no inverse exists.
    m.m[4] = m.m[5] = m.m[6] = m.m[7] = 0;
    const Matrix before = m;
    EXPECT_FALSE(m.Invert());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], before.m[i]);
}

TEST(MatrixInvert, ProductWithTheInverseIsIdentity)
{
    Matrix a, r, inv, prod;
    float axis[3] = {1, 2, 3};
    Matrix::BuildRotationAxis(r, axis, 33);
    Matrix_BuildFromTransform(a, 5, -7, 2, 0.3f, 0.2f, 0.1f, 2, 3, 4);
    Matrix::Multiply(inv, a, r);
    // Invert works in place, so the product is copied first to be multiplied with its own inverse.
    Matrix m = inv;
    ASSERT_TRUE(inv.Invert());
    Matrix::Multiply(prod, m, inv);
    // Elements 0, 5, 10 and 15 form the diagonal.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(prod.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5) << i;
}

TEST(MatrixBuild, AxisIsNormalisedInPlace)
{
    float axis[3] = {0, 0, 5};
    Matrix a, z;
    Matrix::BuildRotationAxis(a, axis, 30);
    Matrix::BuildRotationZ(z, -30);  // the axis form turns the other way round
    // The length 5 axis is scaled to length 1 in the caller's own array, so axis cannot be const.
    EXPECT_EQ(axis[2], 1.0f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], z.m[i], 1e-6) << i;
}
}  // namespace
