/*
 * Drives the camera manager g_CM and its cameras, both directly and through the script builtins,
 * and checks state, error texts and console output. The fixture empties g_CM around each test, so
 * ids start from 0 and a test can name cameras by number. The save tests build a known set of
 * cameras, serialize it to bytes, and then either load those bytes over changed cameras or damage
 * them and expect a refusal that changes nothing. The script tests add a loaded one-script game,
 * whose output tells which camera and which instance a script ran as.
 */
#include "Files/Graphics/Graphics_Camera.h"

#include "support/Test_Buffer.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Object/Instance_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Script/Script_Main.h"
#include "harness/Harness_Call.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
class CameraTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // g_CM is global and outlives a test, so it is emptied on both sides: before, so that the
    // first camera gets id 0, and after, so that none leaks into another suite.
    void SetUp() override { g_CM.FreeAll(); }
    void TearDown() override { g_CM.FreeAll(); }
};

// Runs a builtin by name and returns its result as printed text, so ids and numbers are compared
// as strings such as "-1". The text is a copy and outlasts the temporary result.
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
        // A speed of -1 means no limit: the first case moves 450 in one update. A room size of 0
        // means no clamping on that axis.
        float border, speed, tx, ty;
        int roomW, roomH;
        float wantX, wantY;
    };
    // Worked values for a 100 x 100 view starting at 0,0. Centres: 500.7 floors to 500, less half
    // the view gives 450. Clamped: a room 520 wide allows at most 520 - 100 = 420, while y stays
    // 250 because 1000 leaves room. Speed: keeping 160 inside a border of 10 needs x = 70, but one
    // update may move only 4; a target y of 20 already lies between 10 and 90, so y stays 0.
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
    // Ids are slot numbers counted from 0, which holds only because SetUp emptied the manager.
    EXPECT_EQ(CameraTest_Call("camera_create", {}), "0");
    EXPECT_EQ(CameraTest_Call("camera_create", {}), "1");
    EXPECT_EQ(
        CameraTest_Call("camera_create_view", {Test_Real(0), Test_Real(0), Test_Real(320), Test_Real(240)}),
        "2");
    EXPECT_EQ(CameraTest_Call("camera_get_view_target", {Test_Real(2)}), "-1");
    // camera_create_view leaves the speed unlimited at -1, unlike camera_create, whose speed of 0
    // is checked on camera 0 below.
    EXPECT_EQ(CameraTest_Call("camera_get_view_speed_x", {Test_Real(2)}), "-1");
    EXPECT_EQ(CameraTest_Call("camera_get_view_border_y", {Test_Real(2)}), "0");
    EXPECT_EQ(CameraTest_Call("camera_get_view_speed_x", {Test_Real(0)}), "0");
    // The lowest free slot is reused.
    CameraTest_Call("camera_destroy", {Test_Real(1)});
    EXPECT_EQ(CameraTest_Call("camera_create", {}), "1");
    g_CM.SetActiveCamera(2);
    EXPECT_EQ(CameraTest_Call("camera_get_active", {}), "2");
    // Destroying the active camera must also clear the active id, or camera_get_active would go on
    // naming an empty slot.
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
    // Entry 5 is the y scale. For a view 50 high it is 2 / 50 = 0.04, here with its sign turned.
    EXPECT_FLOAT_EQ(float(proj.Get()->m_arr->m_rows[0].m_items[5].m_real), -2.0f / 50.0f);

    // Collects the error texts raised from here on, which lets the test carry on after each one.
    // It is cleared between calls so that each comparison sees one message.
    CErrorRecorder errors;
    // An identity matrix without its last entry: well formed except for its length.
    CValueHolder fifteen =
        Test_Array({{Test_Real(1), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(1),
                     Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(1), Test_Real(0),
                     Test_Real(0), Test_Real(0), Test_Real(0)}});
    // Entry 12 is among the fifteen values supplied, so copying them before checking the length
    // would reach it.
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
    // The build counter is not reset for a test, so the checks compare against this starting
    // value.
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
    // Only the angle differs from the cached rectangle, and that alone must cause one more build.
    // The angle then reads back as 360 - 90 = 270.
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
    // Points view 3 at no camera again, so that id 7 does not stay in the table after this test.
    CameraTest_Call("view_set_camera", {Test_Real(3), Test_Real(-1)});
}

namespace {
// Three cameras away from their defaults in slots 0 and 2, slot 1 empty.
void CameraTest_MakeSavedSet()
{
    CCamera* a = g_CM.CreateCamera();
    g_CM.CreateCamera();
    CCamera* c = g_CM.CreateCamera();
    // Slot 1 was filled only to push the next camera into slot 2; emptying it leaves a gap, so the
    // save has to record empty slots too.
    g_CM.DestroyCamera(1);
    a->m_viewX = 10.5f;
    a->m_viewY = 20.25f;
    a->m_viewWidth = 64;
    a->m_viewHeight = 48;
    a->m_angle = 30;
    // Builds the matrices from the rectangle and angle just set. The load test compares the saved
    // matrices with a fresh rebuild, so those fields must not change after this call.
    a->Rebuild();
    a->m_speedX = 3;
    a->m_speedY = -1;
    a->m_borderX = 8;
    a->m_borderY = 9;
    a->m_target = 100007;
    a->m_beginScript = 4;
    a->m_endScript = 5;
    a->m_updateScript = 6;
    // Set after Rebuild, so that the flag is true in the save whatever Rebuild does with it.
    a->m_dirty = true;
    Matrix perspective;
    Matrix::BuildPerspective(perspective, 1, -0.75f, 1, 32000);
    // The perspective projection makes this the camera that is not 2D, so the save covers both
    // kinds.
    c->SetProjMat(perspective);
    c->m_target = 2;
    c->m_temporary = true;  // a room's own copy
}

// Serializes the current cameras into a copy of the bytes, independent of the buffer and of later
// changes. Two such copies can be compared to show that no saved state changed.
std::vector<uint8_t> CameraTest_Saved()
{
    CTestBuffer buffer;
    g_CM.Serialize(&buffer);
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.UsedSize());
}
}  // namespace

TEST_F(CameraTest, SavedCamerasComeBackWholeAndCamerasMadeSinceAreGone)
{
    CameraTest_MakeSavedSet();
    const std::vector<uint8_t> saved = CameraTest_Saved();
    // Capacity 16, a flag per slot, 448 bytes per camera; the rectangle follows the matrices.
    ASSERT_EQ(saved.size(), 4u + 16 * 4 + 2 * 448);
    float x = 0;
    // Skips the capacity, slot 0's flag and the camera's id, 4 bytes each, then 96 floats of
    // matrices: 12 + 384 = offset 396, where the view's x is stored.
    std::memcpy(&x, &saved[4 + 4 + 4 + 96 * 4], 4);
    EXPECT_FLOAT_EQ(x, 10.5f);

    // Play on: a camera moves, another is made in the empty slot and one beyond, one goes.
    g_CM.GetCamera(0)->m_viewX = 99;
    g_CM.GetCamera(0)->SetViewMat(Matrix());
    g_CM.CreateCamera();
    // Slot 40 lies past the capacity of 16, so the array grows to 56 slots. The later size check
    // counts 56 flags but still two cameras.
    g_CM.PutAt(std::make_unique<CCamera>(), 40);
    // Makes a camera active so that the check after loading can show that the load clears it.
    g_CM.SetActiveCamera(0);

    CTestBuffer in(saved.data(), saved.size());
    std::string why;
    ASSERT_TRUE(g_CM.Deserialize(&in, why)) << why;
    EXPECT_EQ(CameraTest_Saved().size(), 4u + 56 * 4 + 2 * 448);  // the slot array does not shrink
    EXPECT_EQ(g_CM.GetCamera(1), nullptr);
    EXPECT_EQ(g_CM.GetCamera(40), nullptr);
    EXPECT_EQ(g_CM.GetActiveCamera(), nullptr);
    const CCamera* a = g_CM.GetCamera(0);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->m_viewX, 10.5f);
    EXPECT_FLOAT_EQ(a->m_borderY, 9);
    EXPECT_FLOAT_EQ(a->m_speedY, -1);
    EXPECT_FLOAT_EQ(a->m_angle, 30);
    EXPECT_EQ(a->m_target, 100007);
    EXPECT_EQ(a->m_beginScript, 4);
    EXPECT_EQ(a->m_endScript, 5);
    EXPECT_EQ(a->m_updateScript, 6);
    EXPECT_TRUE(a->m_dirty);
    EXPECT_TRUE(a->m_is2D);
    // Recomputes the matrices from the loaded rectangle and angle. Equal entries show that the
    // loaded matrices fit those fields and that the identity view set above is gone.
    CCamera rebuilt;
    rebuilt.CopyFrom(*a);
    rebuilt.Rebuild();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a->m_view.m[i], rebuilt.m_view.m[i]) << i;
    const CCamera* c = g_CM.GetCamera(2);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->m_is2D);
    EXPECT_EQ(c->m_target, 2);
    // The inverse of an orthographic projection has 0 in this entry, so a nonzero value shows that
    // the perspective inverse came back.
    EXPECT_NE(c->m_invProjection.m[11], 0.0f);
    // Not in the save: a loaded camera is a new one, neither temporary nor kept, whatever
    // the camera of that id was.
    EXPECT_FALSE(c->m_temporary);
    EXPECT_FALSE(c->m_keep);
    EXPECT_FALSE(a->m_temporary);
}

// Mended: a damaged camera section is refused whole; the cameras stay as they were.
TEST_F(CameraTest, DamagedSavedCamerasChangeNothing)
{
    CameraTest_MakeSavedSet();
    const std::vector<uint8_t> saved = CameraTest_Saved();
    // The address is kept, not just the contents: a refused load must leave the same camera object
    // in place, so pointers to it stay valid.
    const CCamera* first = g_CM.GetCamera(0);
    // Returns a copy of the save with one 4-byte value replaced. Offset 0 is the capacity, 4 is
    // slot 0's flag and 8 is the id stored with the camera in that slot.
    auto patch = [&](size_t at, int32_t value) {
        std::vector<uint8_t> bytes = saved;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    // Holds a zero flag for each of its slots, so the capacity does fit the byte count and only
    // the upper limit can refuse it.
    std::vector<uint8_t> absurd(4 + size_t(kSavedCameraMaxCapacity + 1) * 4, 0);
    const int32_t tooMany = kSavedCameraMaxCapacity + 1;
    std::memcpy(absurd.data(), &tooMany, 4);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    // The cut at 100 bytes passes the capacity check, since 16 slots need at least 4 + 64 = 68
    // bytes, and ends inside the first camera, which runs from offset 8 to 456.
    const Case cases[] = {
        {"empty", {}, "camera capacity does not fit the save"},
        {"negative capacity", patch(0, -1), "camera capacity does not fit the save"},
        {"capacity past the bytes", patch(0, 0x7FFFFFFF), "camera capacity does not fit the save"},
        {"absurd capacity", absurd, "camera capacity does not fit the save"},
        {"bad flag", patch(4, 2), "camera slot 0 has a bad flag"},
        {"camera in another slot", patch(8, 5), "camera 5 is saved in slot 0"},
        {"cut in a camera", std::vector<uint8_t>(saved.begin(), saved.begin() + 100), "cameras cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestBuffer buffer(c.bytes.data(), c.bytes.size());
        std::string why;
        EXPECT_FALSE(g_CM.Deserialize(&buffer, why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(CameraTest_Saved(), saved);
        EXPECT_EQ(g_CM.GetCamera(0), first);
    }
    // A step of 7 is no multiple of 4, so the cuts fall inside values as well as between them. The
    // cameras are compared once, after all the cuts.
    for (size_t cut = 0; cut < saved.size(); cut += 7) {
        CTestBuffer buffer(saved.data(), cut);
        std::string why;
        ASSERT_FALSE(g_CM.Deserialize(&buffer, why)) << cut;
    }
    EXPECT_EQ(CameraTest_Saved(), saved);
}

namespace {
// A game with one script, fixture_camera, that reports the camera and the instance it ran as.
class CameraScriptTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        CompiledCode_Link();
        m_file =
            std::make_unique<CLoadedFile>("gen8\n" + Test_FixtureCompiledLine() + "script fixture_camera\n");
        ASSERT_TRUE(Script_Load(m_file->Payload("SCPT"), m_file->Length("SCPT"), m_file->Image()));
        ASSERT_TRUE(Script_Prepare());
    }
    // Resets the cameras before the scripts they refer to are freed, and keeps m_file until after
    // Script_Free because the scripts were loaded from its data.
    void TearDown() override
    {
        g_CM.Reset();
        Script_Free();
        m_file.reset();
        CameraTest::TearDown();
    }
    CObjectWorld m_world{false};
    std::unique_ptr<CLoadedFile> m_file;
};
}  // namespace

TEST_F(CameraScriptTest, ScriptsRunAsTheCameraInstanceWhileARoomRunsOrAsTheGame)
{
    // Takes id 0, so the camera under test is 1 and the script's report cannot match by a default
    // of 0.
    g_CM.CreateCamera();
    CCamera* camera = g_CM.CreateCamera();
    // Index 0 is fixture_camera, the one script loaded; -1 below means no script, so RunEndScript
    // prints nothing even once a room runs.
    camera->m_beginScript = 0;
    camera->m_endScript = -1;
    CConsoleCapture console;
    camera->RunBeginScript();  // no room has begun: no instance to run it with
    camera->RunEndScript();
    EXPECT_EQ(console.Text(), "");

    g_CM.BeginRoom();
    const CInstance* instance = g_CM.ScriptInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->m_objectIndex, -1);
    EXPECT_EQ(instance->m_x, 0);
    g_CM.BeginRoom();
    EXPECT_EQ(g_CM.ScriptInstance(), instance);  // made once
    camera->RunBeginScript();
    EXPECT_EQ(console.Text(), "camera script for camera 1 as the camera instance\n");
    // The context id is back at -1 once the script has returned.
    EXPECT_EQ(Camera_ScriptContextId(), -1);

    // With the object runtime on, scripts run as the game even without a room.
    g_CM.Reset();
    EXPECT_EQ(g_CM.ScriptInstance(), nullptr);
    // g_loader is global, so the flag is on only for this one call and does not reach later tests.
    g_loader.gcOn = true;
    camera->RunBeginScript();
    g_loader.gcOn = false;
    // The captured text accumulates, so the line from the first run is still in front of the new
    // one.
    EXPECT_EQ(console.Text(),
              "camera script for camera 1 as the camera instance\n"
              "camera script for camera 1 as the game\n");
}
