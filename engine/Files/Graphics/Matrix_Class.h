#pragma once

// 4 x 4 float matrix, row-major (element r * 4 + c is row r, column c). Points are row
// vectors multiplied on the left (p' = p . M), so the translation sits in elements 12..14.
// Left-handed, depth 0 at the near plane to 1 at the far plane. Builder angles are degrees.
struct Matrix
{
    float m[16];

    void SetIdentity();
    // out = a . b; out must be neither a nor b.
    static void Multiply(Matrix& out, const Matrix& a, const Matrix& b);
    // False, leaving the matrix as it was, when the determinant is exactly 0.
    bool Invert();
    static void BuildRotationX(Matrix& out, float angle);
    static void BuildRotationY(Matrix& out, float angle);
    static void BuildRotationZ(Matrix& out, float angle);
    // Normalises the caller's axis in place.
    static void BuildRotationAxis(Matrix& out, float axis[3], float angle);
    static void BuildLookAt(Matrix& out, const float eye[3], const float target[3], const float up[3]);
    static void BuildOrtho(Matrix& out, float width, float height, float zNear, float zFar);
    static void BuildPerspective(Matrix& out, float width, float height, float zNear, float zFar);
    // Field of view in radians.
    static void BuildPerspectiveFov(Matrix& out, float fov, float aspect, float zNear, float zFar);
};

// The current matrices and their products.
enum {
    kMatrixView = 0,
    kMatrixProjection = 1,
    kMatrixWorld = 2,
    kMatrixWorldView = 3,
    kMatrixWorldViewProj = 4
};
struct WVPMatrices
{
    Matrix m[5];
};

// Angles in radians. Builds scale, then rotations, then translation into one matrix.
void Matrix_BuildFromTransform(Matrix& out, float x, float y, float z, float ax, float ay, float az, float kx,
                               float ky, float kz);
// Six planes of 4 floats, written to the frustum table of the 3D built-ins.
void Matrix_ExtractFrustumPlanes(const Matrix& m);
extern float g_FrustumPlanes[6][4];

constexpr float kDegToRad = 0.017453292f;
