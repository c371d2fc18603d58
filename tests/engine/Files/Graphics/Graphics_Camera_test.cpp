#include "Files/Graphics/Graphics_Camera.h"

#include "Files/Graphics_API/Graphics_View.h"
#include "harness/Harness_Call.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
class CameraTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override { g_CM.FreeAll(); }
    void TearDown() override { g_CM.FreeAll(); }
};

std::string CameraTest_Call(const char* name, std::initializer_list<CValueHolder> args)
{
    return Test_Print(Test_CallBuiltin(name, args).Get());
}
}  // namespace

TEST_F(CameraTest, FollowKeepsTheBorderAndStaysInTheRoom)
{
    struct Case
    {
        const char* name;
        float border, speed, tx, ty;
        int roomW, roomH;
        float wantX, wantY;
    };
    const Case cases[] = {
        // A border of twice the view centres on the floored position.
        {"centres", 200, -1, 500.7f, 300.2f, 0, 0, 450, 250},
        {"clamped to a narrow room", 200, -1, 500.7f, 300.2f, 520, 1000, 420, 250},
        {"speed limits each update", 10, 4, 160, 20, 0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCamera cam;
        cam.m_viewWidth = cam.m_viewHeight = 100;
        cam.m_borderX = cam.m_borderY = c.border;
        cam.m_speedX = cam.m_speedY = c.speed;
        cam.Follow(c.tx, c.ty, c.roomW, c.roomH);
        EXPECT_FLOAT_EQ(cam.m_viewX, c.wantX);
        EXPECT_FLOAT_EQ(cam.m_viewY, c.wantY);
    }
    // A camera made by camera_create has speeds 0, so it does not move.
    CCamera still;
    still.m_viewWidth = still.m_viewHeight = 100;
    still.Follow(500, 500, 0, 0);
    EXPECT_FLOAT_EQ(still.m_viewX, 0);
}

TEST_F(CameraTest, IdsSlotsAndTheActiveCamera)
{
    EXPECT_EQ(CameraTest_Call("camera_create", {}), "0");
    EXPECT_EQ(CameraTest_Call("camera_create", {}), "1");
    EXPECT_EQ(
        CameraTest_Call("camera_create_view", {Test_Real(0), Test_Real(0), Test_Real(320), Test_Real(240)}),
        "2");
    EXPECT_EQ(CameraTest_Call("camera_get_view_target", {Test_Real(2)}), "-1");
    EXPECT_EQ(CameraTest_Call("camera_get_view_speed_x", {Test_Real(2)}), "-1");
    EXPECT_EQ(CameraTest_Call("camera_get_view_border_y", {Test_Real(2)}), "0");
    EXPECT_EQ(CameraTest_Call("camera_get_view_speed_x", {Test_Real(0)}), "0");
    // The lowest free slot is reused.
    CameraTest_Call("camera_destroy", {Test_Real(1)});
    EXPECT_EQ(CameraTest_Call("camera_create", {}), "1");
    g_CM.SetActiveCamera(2);
    EXPECT_EQ(CameraTest_Call("camera_get_active", {}), "2");
    CameraTest_Call("camera_destroy", {Test_Real(2)});
    EXPECT_EQ(CameraTest_Call("camera_get_active", {}), "-1");
    EXPECT_EQ(CameraTest_Call("camera_get_view_x", {Test_Real(2)}), "-1");  // unknown id
    EXPECT_EQ(CameraTest_Call("camera_get_default", {}), "-1");
    CameraTest_Call("camera_set_default", {Test_Real(1)});
    EXPECT_EQ(CameraTest_Call("camera_get_default", {}), "1");
}

TEST_F(CameraTest, MatrixArraysAreCheckedAndErrorsDoNotEndTheGame)
{
    CameraTest_Call("camera_create_view", {Test_Real(0), Test_Real(0), Test_Real(100), Test_Real(50)});
    CValueHolder view = Test_CallBuiltin("camera_get_view_mat", {Test_Real(0)});
    ASSERT_EQ(view.Get()->Kind(), VALUE_ARRAY);
    EXPECT_EQ(view.Get()->m_arr->m_rows[0].m_length, 16);
    // The projection handed out has its y axis negated.
    CValueHolder proj = Test_CallBuiltin("camera_get_proj_mat", {Test_Real(0)});
    EXPECT_FLOAT_EQ(float(proj.Get()->m_arr->m_rows[0].m_items[5].m_real), -2.0f / 50.0f);

    CErrorRecorder errors;
    CValueHolder fifteen =
        Test_Array({{Test_Real(1), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(1),
                     Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(1), Test_Real(0),
                     Test_Real(0), Test_Real(0), Test_Real(0)}});
    const float before = g_CM.GetCamera(0)->m_view.m[12];
    Test_CallBuiltin("camera_set_view_mat", {Test_Real(0), fifteen});
    EXPECT_EQ(errors.Text(), "camera_set_view_mat() - must be 16 entries in array");
    EXPECT_EQ(g_CM.GetCamera(0)->m_view.m[12], before);
    errors.Clear();
    Test_CallBuiltin("camera_set_proj_mat", {Test_Real(0), Test_Real(3)});
    EXPECT_EQ(errors.Text(), "camera_set_proj_mat() - array invalid (has it been created properly?)");
    errors.Clear();
    Test_CallBuiltin("camera_create", {Test_Real(1)});
    EXPECT_EQ(errors.Text(), "camera_create() - doesn't take any arguments");
    errors.Clear();
    Test_CallBuiltin("camera_create_view", {Test_Real(1)});
    EXPECT_EQ(errors.Text(), "camera_create_view() - must have at least 4 arguments");
    errors.Clear();
    Test_CallBuiltin("camera_get_view_x", {});
    EXPECT_EQ(errors.Text(), "camera_get_view_x() - wrong number of arguments");
}

TEST_F(CameraTest, PointingTwiceAtTheSameRectangleUsesTheCache)
{
    GR_CreateDefaultCamera();
    const int builds = GR_CameraBuildCount();
    GR_SetDefaultCameraView(10, 20, 64, 48, 0);
    GR_SetDefaultCameraView(10, 20, 64, 48, 0);
    EXPECT_EQ(GR_CameraBuildCount(), builds + 1);
    EXPECT_EQ(g_CM.GetActiveCamera(), g_CM.GetCamera(g_CM.m_defaultId));
    // Applying the camera recomputes the stored view area from its matrices.
    const TViewArea& a = GR_GetViewArea();
    EXPECT_NEAR(a.x, 10, 1e-3);
    EXPECT_NEAR(a.y, 20, 1e-3);
    EXPECT_NEAR(a.w, 64, 1e-3);
    EXPECT_NEAR(a.h, 48, 1e-3);
    EXPECT_NEAR(a.angle, 0, 1e-3);
    GR_SetDefaultCameraView(10, 20, 64, 48, 90);
    EXPECT_EQ(GR_CameraBuildCount(), builds + 2);
    // The angle is read back from the matrices' up vector, measured the other way round.
    EXPECT_NEAR(GR_GetViewArea().angle, 270, 1e-2);
}

TEST_F(CameraTest, ViewSettersWriteTheViewTable)
{
    CameraTest_Call("view_set_camera", {Test_Real(3), Test_Real(7)});
    EXPECT_EQ(CameraTest_Call("view_get_camera", {Test_Real(3)}), "7");
    CameraTest_Call("view_set_wport", {Test_Real(3), Test_Real(320)});
    EXPECT_EQ(CameraTest_Call("view_get_wport", {Test_Real(3)}), "320");
    EXPECT_EQ(CameraTest_Call("view_get_xport", {Test_Real(8)}), "-1");
    CameraTest_Call("view_set_camera", {Test_Real(3), Test_Real(-1)});
}
