/*
 * Builds, multiplies and inverts 4 x 4 matrices, and derives the view frustum's planes from one.
 * Points are row vectors multiplied from the left, so translation sits in m[12] to m[14] and a
 * product applies its first factor first. The projections map depth to 0 at the near plane and 1
 * at the far one, which the near plane in Matrix_ExtractFrustumPlanes relies on. The BuildRotation
 * methods take degrees, while BuildPerspectiveFov and Matrix_BuildFromTransform take radians. The
 * planes go into the global g_FrustumPlanes, so each extraction replaces the one before.
 */
#include "Files/Graphics/Matrix_Class.h"

#include <cmath>
#include <cstring>

// Until the first frustum_build no sphere off the origin passes.
float g_FrustumPlanes[6][4] = {{-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0},
                               {-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0},
                               {-99999, -99999, -99999, 0}, {-99999, -99999, -99999, 0}};

namespace {
// A zero vector is left as it is, which avoids a division by zero; callers then carry on with
// zeros.
void MatrixClass_Normalise(float v[3])
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// The order of the factors sets the sign: x cross y gives +z, y cross x gives -z. out must not be
// a or b, since it is written while they are still being read.
void MatrixClass_Cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float MatrixClass_Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
}  // namespace

void Matrix::SetIdentity()
{
    std::memset(m, 0, sizeof m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// out must be a different object from a and b, because its elements are written while theirs are
// still needed. For row vectors the result applies a, then b.
void Matrix::Multiply(Matrix& out, const Matrix& a, const Matrix& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r * 4 + c] = a.m[r * 4 + 0] * b.m[0 * 4 + c] + a.m[r * 4 + 1] * b.m[1 * 4 + c] +
                               a.m[r * 4 + 2] * b.m[2 * 4 + c] + a.m[r * 4 + 3] * b.m[3 * 4 + c];
}

// Inverts in place by cofactors: inv collects the transposed cofactors, which are then divided by
// the determinant. For a diagonal of 2, 4, 1, 1, inv[0] is 4 and the determinant 2 * 4 = 8, so
// m[0] becomes 0.5.
bool Matrix::Invert()
{
    // This is the matrix itself, not a copy, so m may not be written until every cofactor has been
    // read.
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The first row times the first column of cofactors gives the determinant without further
    // products.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact 0 is refused, and the matrix then keeps its old values; the caller has to
    // check the result.
    if (det == 0.0f) return false;
    const float rcp = 1.0f / det;
    for (int i = 0; i < 16; ++i) m[i] = inv[i] * rcp;
    return true;
}

// At 90 degrees row 1 becomes (0, 0, -1), so +y turns to -z.
void Matrix::BuildRotationX(Matrix& out, float angle)
{
    const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
    out.SetIdentity();
    out.m[5] = c;
    out.m[6] = -s;
    out.m[9] = s;
    out.m[10] = c;
}

// At 90 degrees row 0 becomes (0, 0, 1), so +x turns to +z.
void Matrix::BuildRotationY(Matrix& out, float angle)
{
    const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
    out.SetIdentity();
    out.m[0] = c;
    out.m[2] = s;
    out.m[8] = -s;
    out.m[10] = c;
}

// At 90 degrees row 0 becomes (0, -1, 0), so +x turns to -y, which is upwards where y grows down
// the screen.
void Matrix::BuildRotationZ(Matrix& out, float angle)
{
    const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad);
    out.SetIdentity();
    out.m[0] = c;
    out.m[1] = -s;
    out.m[4] = s;
    out.m[5] = c;
}

void Matrix::BuildRotationAxis(Matrix& out, float axis[3], float angle)
{
    // Scales the caller's own array to length 1; the formula below holds only for a unit axis.
    MatrixClass_Normalise(axis);
    const float x = axis[0], y = axis[1], z = axis[2];
    const float c = std::cos(angle * kDegToRad), s = std::sin(angle * kDegToRad), t = 1.0f - c;
    out.SetIdentity();
    out.m[0] = x * x * t + c;
    // About (0, 0, 1) at 90 degrees this is 0 + 1 * 1 = 1, so +x turns to +y.
    out.m[1] = x * y * t + s * z;
    out.m[2] = x * z * t - s * y;
    out.m[4] = x * y * t - s * z;
    out.m[5] = y * y * t + c;
    out.m[6] = y * z * t + s * x;
    out.m[8] = x * z * t + s * y;
    out.m[9] = y * z * t - s * x;
    out.m[10] = z * z * t + c;
}

// The view's z axis points from the eye to the target, x is up cross z and y is z cross x, so up
// need only be roughly upright. It must not be parallel to the line of sight, as x and y would
// then come out zero.
void Matrix::BuildLookAt(Matrix& out, const float eye[3], const float target[3], const float up[3])
{
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    MatrixClass_Normalise(z);
    float u[3] = {up[0], up[1], up[2]};
    MatrixClass_Normalise(u);
    float x[3], y[3];
    MatrixClass_Cross(x, u, z);
    MatrixClass_Normalise(x);
    MatrixClass_Cross(y, z, x);
    MatrixClass_Normalise(y);
    out.SetIdentity();
    // The axes go into the columns, so multiplying a row vector by the matrix takes its dot
    // product with each axis.
    out.m[0] = x[0];
    out.m[1] = y[0];
    out.m[2] = z[0];
    out.m[4] = x[1];
    out.m[5] = y[1];
    out.m[6] = z[1];
    out.m[8] = x[2];
    out.m[9] = y[2];
    out.m[10] = z[2];
    // Moves the eye to the origin, measured along the new axes. With the eye at (0, 0, -10)
    // looking at the origin, m[14] is 10, so the origin lies at depth 10.
    out.m[12] = -MatrixClass_Dot(x, eye);
    out.m[13] = -MatrixClass_Dot(y, eye);
    out.m[14] = -MatrixClass_Dot(z, eye);
}

void Matrix::BuildOrtho(Matrix& out, float width, float height, float zNear, float zFar)
{
    out.SetIdentity();
    // Sizes that would divide by zero leave the identity matrix; the two perspective builders do
    // the same.
    if (width == 0.0f || height == 0.0f || zNear == zFar) return;
    out.m[0] = 2.0f / width;
    out.m[5] = 2.0f / height;
    // With near 1 and far 11 this is 0.1 and m[14] is -0.1, so depth 1 gives 0 and depth 11 gives
    // 1.
    out.m[10] = 1.0f / (zFar - zNear);
    out.m[14] = zNear / (zNear - zFar);
    out.m[15] = 1.0f;
}

void Matrix::BuildPerspective(Matrix& out, float width, float height, float zNear, float zFar)
{
    out.SetIdentity();
    if (width == 0.0f || height == 0.0f || zNear == zFar) return;
    // width and height are measured at the near plane, hence the factor zNear.
    out.m[0] = 2.0f * zNear / width;
    out.m[5] = 2.0f * zNear / height;
    out.m[10] = zFar / (zFar - zNear);
    // Copies the view depth into w, and m[15] = 0 takes out the constant part, so the later
    // division by w shrinks distant things. With near 1 and far 11, depth 11 gives (1.1 * 11 -
    // 1.1) / 11 = 1.
    out.m[11] = 1.0f;
    out.m[14] = -zNear * zFar / (zFar - zNear);
    out.m[15] = 0.0f;
}

void Matrix::BuildPerspectiveFov(Matrix& out, float fov, float aspect, float zNear, float zFar)
{
    out.SetIdentity();
    if (fov == 0.0f || aspect == 0.0f || zNear == zFar) return;
    // fov is the full vertical angle: a quarter turn gives 1 / tan(45 degrees) = 1. The horizontal
    // scale follows by dividing by the aspect, width over height.
    const float ys = 1.0f / std::tan(fov / 2.0f);
    out.m[5] = ys;
    out.m[0] = ys / aspect;
    out.m[10] = zFar / (zFar - zNear);
    out.m[11] = 1.0f;
    out.m[14] = -zNear * zFar / (zFar - zNear);
    out.m[15] = 0.0f;
}

// Turns about y, then x, then z, then scales and last translates, all in one matrix.
void Matrix_BuildFromTransform(Matrix& out, float x, float y, float z, float ax, float ay, float az, float kx,
                               float ky, float kz)
{
    const float sx = std::sin(ax), cx = std::cos(ax), sy = std::sin(ay), cy = std::cos(ay);
    const float sz = std::sin(az), cz = std::cos(az);
    float* o = out.m;
    // Each scale multiplies a whole column, so it acts along the axes after the turn: with az a
    // quarter turn and ky = 3, the point (1, 0, 0) lands 3 along y.
    o[0] = (cz * cy - sz * sx * sy) * kx;
    o[1] = (sz * cy + cz * sx * sy) * ky;
    o[2] = -(sy * cx) * kz;
    o[3] = 0.0f;
    o[4] = -(sz * cx) * kx;
    o[5] = cz * cx * ky;
    o[6] = sx * kz;
    o[7] = 0.0f;
    o[8] = (sz * sx * cy + cz * sy) * kx;
    o[9] = (sz * sy - cz * sx * cy) * ky;
    o[10] = cy * cx * kz;
    o[11] = 0.0f;
    o[12] = x;
    o[13] = y;
    o[14] = z;
    o[15] = 1.0f;
}

void Matrix_ExtractFrustumPlanes(const Matrix& mat)
{
    const float* m = mat.m;
    float c[4][4];
    // Gathers the columns, since each clip coordinate of a row vector is its dot product with one
    // column: c[0] gives x, c[1] y, c[2] z and c[3] w.
    for (int j = 0; j < 4; ++j) {
        c[j][0] = m[j];
        c[j][1] = m[4 + j];
        c[j][2] = m[8 + j];
        c[j][3] = m[12 + j];
    }
    for (int k = 0; k < 4; ++k) {
        // Inside means -w <= x <= w, so w + x and w - x must not be negative; y works the same
        // way. For the identity matrix the first plane is (1, 0, 0, 1), that is x >= -1. A point
        // is inside when all six planes give 0 or more.
        g_FrustumPlanes[0][k] = c[3][k] + c[0][k];
        g_FrustumPlanes[1][k] = c[3][k] - c[0][k];
        g_FrustumPlanes[2][k] = c[3][k] - c[1][k];
        g_FrustumPlanes[3][k] = c[3][k] + c[1][k];
        // Depth starts at 0 rather than -w, so the near plane is the z column alone.
        g_FrustumPlanes[4][k] = c[2][k];
        g_FrustumPlanes[5][k] = c[3][k] - c[2][k];
    }
    for (auto& p : g_FrustumPlanes) {
        // Only the normal counts towards the length; a plane without a normal is left unscaled.
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > 0.0f) {
            p[0] /= len;
            p[1] /= len;
            p[2] /= len;
            p[3] /= len;  // the distance too, so that a sphere's radius compares in world units
        }
    }
}
