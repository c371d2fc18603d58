/*
 * Script built-ins that read and change cameras held by the manager g_CM and the views of the
 * room. A handler presets its result to -1, checks its argument count, turns the first argument
 * into a CCamera or TRoomView pointer, then reads or writes through that pointer. Position, size
 * and angle edits just raise m_dirty; the view and projection matrices are rebuilt later, when a
 * matrix is read or replaced here. Small shared helpers hold the checks, so most handlers are one
 * line naming a field. The table at the end binds script names to handlers, and
 * Camera_RegisterFunctions hands it over.
 */
#include "Files/Function/Function_Camera.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Support_Array.h"

#include <string>

namespace {
// Every camera built-in answers -1 unless it succeeds; a wrong argument count is reported.
bool Camera_Args(RValue& result, int argc, int want, const char* name)
{
    // The preset comes before the count check, so an early return anywhere later leaves -1 in the
    // result. Setters never overwrite it, which means they answer -1 even when the write went
    // through.
    RValue_SetReal(&result, -1);
    if (argc == want) return true;
    // The script-facing name is passed in so that one helper can word every report: camera_apply
    // called with two arguments gives "camera_apply() - wrong number of arguments".
    const std::string text = std::string(name) + "() - wrong number of arguments";
    Error_ReportFatal(text.c_str(), false);
    return false;
}

// Null means either a wrong count, already reported, or an id for which GetCamera gave nothing,
// which passes without a report. Callers therefore just return on null. The count is tested before
// args[0] is read, so a call with no arguments never touches the argument array.
CCamera* Camera_Arg(RValue& result, int argc, RValue* args, int want, const char* name)
{
    return Camera_Args(result, argc, want, name) ? g_CM.GetCamera(Arg_GetInt32(args, 0)) : nullptr;
}

// Shared body of the view and projection setters; view picks which of the two matrices is
// replaced. The checks run from the outside in (camera, array, row length), and nothing is changed
// until they have passed.
void Camera_SetMatrix(RValue& result, int argc, RValue* args, const char* name, bool view)
{
    CCamera* c = Camera_Arg(result, argc, args, 2, name);
    if (!c) return;
    const RValue& a = args[1];
    // The array pointer and the row count are tested as well as the kind, because the code below
    // goes straight to row 0 of the array.
    if (a.Kind() != VALUE_ARRAY || !a.m_arr || a.m_arr->m_rowCount < 1) {
        Error_ReportFatal((std::string(name) + "() - array invalid (has it been created properly?)").c_str(),
                          false);
        return;
    }
    const RefArrayRow& row = a.m_arr->m_rows[0];
    // Exactly 16 entries are required: 15 or 17 are both reported and leave the camera as it was.
    if (row.m_length != 16) {
        Error_ReportFatal((std::string(name) + "() - must be 16 entries in array").c_str(), false);
        return;
    }
    // Earlier position, size or angle edits are settled before the new matrix is stored. The
    // matrix getters rebuild while m_dirty is set, so with the order reversed a rebuild would
    // follow the caller's matrix instead of preceding it.
    if (c->m_dirty) c->Rebuild();
    Matrix m;
    // Entries are copied in flat order, script element i to m[i], the same order
    // Camera_ReturnMatrix uses on the way out. Script reals are narrowed to float here.
    for (int i = 0; i < 16; ++i) m.m[i] = float(RValue_ToReal(&row.m_items[i]));
    if (view)
        c->SetViewMat(m);
    else
        c->SetProjMat(m);
}

// Turns the result into a 16-element array holding the matrix in flat order.
void Camera_ReturnMatrix(RValue& result, const Matrix& m)
{
    // The result holds the preset -1 at this point; it is released before the array takes its
    // place.
    RValue_Free(&result);
    Array_CreateFilled(&result, 16, nullptr);
    for (int i = 0; i < 16; ++i) RValue_SetReal(&result.m_arr->m_rows[0].m_items[i], m.m[i]);
}

// Taking a pointer to member lets one body serve both the integer fields (ids, scripts, target)
// and the float ones; each is widened to double for the script. If the camera isn't found the
// preset -1 stays, which a script can't tell apart from a field whose value is -1.
template <typename T>
void Camera_Get(RValue& result, int argc, RValue* args, const char* name, T CCamera::*field)
{
    if (CCamera* c = Camera_Arg(result, argc, args, 1, name)) RValue_SetReal(&result, double(c->*field));
}

// Writes two float fields from arguments 1 and 2. The dirty flag tells whether the matrices depend
// on the pair: position and size pass true, speed and border pass false. The rebuild itself is put
// off, so setting the position and then the size costs one rebuild at the next matrix read, not
// two.
void Camera_SetPair(RValue& result, int argc, RValue* args, const char* name, float CCamera::*a,
                    float CCamera::*b, bool dirty)
{
    CCamera* c = Camera_Arg(result, argc, args, 3, name);
    if (!c) return;
    c->*a = Arg_GetFloat(args, 1);
    c->*b = Arg_GetFloat(args, 2);
    if (dirty) c->m_dirty = true;
}

// Stores the script index as given, with no check that such a script exists. m_dirty stays
// untouched, since the index has no part in the matrices.
void Camera_SetScript(RValue& result, int argc, RValue* args, const char* name, int32_t CCamera::*field)
{
    if (CCamera* c = Camera_Arg(result, argc, args, 2, name)) c->*field = Arg_GetInt32(args, 1);
}

// The counterpart of Camera_Arg for views: argument 0 is the view index, and null again covers
// both a reported count error and a view Room_GetView doesn't supply.
TRoomView* Camera_View(RValue& result, int argc, RValue* args, int want, const char* name)
{
    return Camera_Args(result, argc, want, name) ? Room_GetView(Arg_GetInt32(args, 0)) : nullptr;
}
}  // namespace

void F_camera_create(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    RValue_SetReal(&result, -1);
    if (argc != 0) {
        Error_ReportFatal("camera_create() - doesn't take any arguments", false);
        return;
    }
    RValue_SetReal(&result, g_CM.CreateCamera()->m_id);
}

// The first four arguments are required and the other six are optional by position, so a later one
// can be given only together with those before it. Arguments past the tenth are ignored.
void F_camera_create_view(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (argc < 4) {
        Error_ReportFatal("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    CCamera* c = g_CM.CreateCamera();
    c->m_viewX = Arg_GetFloat(args, 0);
    c->m_viewY = Arg_GetFloat(args, 1);
    c->m_viewWidth = Arg_GetFloat(args, 2);
    c->m_viewHeight = Arg_GetFloat(args, 3);
    // Each missing argument gets its own default. A call with six arguments, for example, sets the
    // angle and the target, while both speeds become -1 and both borders 0.
    c->m_angle = argc > 4 ? Arg_GetFloat(args, 4) : 0.0f;
    c->m_target = argc > 5 ? Arg_GetInt32(args, 5) : -1;
    c->m_speedX = argc > 6 ? Arg_GetFloat(args, 6) : -1.0f;
    c->m_speedY = argc > 7 ? Arg_GetFloat(args, 7) : -1.0f;
    c->m_borderX = argc > 8 ? Arg_GetFloat(args, 8) : 0.0f;
    c->m_borderY = argc > 9 ? Arg_GetFloat(args, 9) : 0.0f;
    // The matrices are built at once, so the new camera doesn't depend on m_dirty having been
    // raised by the direct field writes above.
    c->Rebuild();
    RValue_SetReal(&result, c->m_id);
}

// Uses Camera_Args rather than Camera_Arg, so the id goes to the manager without a lookup here.
// The result is -1 whether or not a camera was destroyed.
void F_camera_destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (Camera_Args(result, argc, 1, "camera_destroy")) g_CM.DestroyCamera(Arg_GetInt32(args, 0));
}

void F_camera_apply(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* c = Camera_Arg(result, argc, args, 1, "camera_apply")) c->Apply();
}

void F_camera_get_active(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    if (!Camera_Args(result, argc, 0, "camera_get_active")) return;
    // No active camera is an ordinary state and answers -1 without a report.
    const CCamera* c = g_CM.GetActiveCamera();
    RValue_SetReal(&result, c ? c->m_id : -1);
}

void F_camera_get_default(RValue& result, CInstance*, CInstance*, int argc, RValue*)
{
    if (!Camera_Args(result, argc, 0, "camera_get_default")) return;
    // The stored default is an id, not a pointer, and is looked up on each call. An id that no
    // longer finds a camera gives -1 instead of being echoed back.
    const CCamera* c = g_CM.GetCamera(g_CM.m_defaultId);
    RValue_SetReal(&result, c ? c->m_id : -1);
}

// The lookup comes first, so an unknown id leaves the previous default in place.
void F_camera_set_default(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* c = Camera_Arg(result, argc, args, 1, "camera_set_default")) g_CM.m_defaultId = c->m_id;
}

void F_camera_set_view_mat(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_SetMatrix(r, n, a, "camera_set_view_mat", true);
}
void F_camera_set_proj_mat(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_SetMatrix(r, n, a, "camera_set_proj_mat", false);
}
void F_camera_set_update_script(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_SetScript(r, n, a, "camera_set_update_script", &CCamera::m_updateScript);
}
void F_camera_set_begin_script(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_SetScript(r, n, a, "camera_set_begin_script", &CCamera::m_beginScript);
}
void F_camera_set_end_script(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_SetScript(r, n, a, "camera_set_end_script", &CCamera::m_endScript);
}
void F_camera_set_view_pos(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_SetPair(r, n, a, "camera_set_view_pos", &CCamera::m_viewX, &CCamera::m_viewY, true);
}
void F_camera_set_view_size(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_SetPair(r, n, a, "camera_set_view_size", &CCamera::m_viewWidth, &CCamera::m_viewHeight, true);
}
void F_camera_set_view_speed(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_SetPair(r, n, a, "camera_set_view_speed", &CCamera::m_speedX, &CCamera::m_speedY, false);
}
void F_camera_set_view_border(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_SetPair(r, n, a, "camera_set_view_border", &CCamera::m_borderX, &CCamera::m_borderY, false);
}

// The angle feeds the matrices, so it raises m_dirty just as the position and size setters do.
void F_camera_set_view_angle(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* c = Camera_Arg(result, argc, args, 2, "camera_set_view_angle")) {
        c->m_angle = Arg_GetFloat(args, 1);
        c->m_dirty = true;
    }
}

// Stores the target number unchecked. No rebuild is requested, and -1 is the value
// camera_create_view uses when no target is given.
void F_camera_set_view_target(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (CCamera* c = Camera_Arg(result, argc, args, 2, "camera_set_view_target"))
        c->m_target = Arg_GetInt32(args, 1);
}

void F_camera_get_view_mat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CCamera* c = Camera_Arg(result, argc, args, 1, "camera_get_view_mat");
    if (!c) return;
    // Reading is what triggers a postponed rebuild; without this a script would get the matrix
    // from before its last position, size or angle edit.
    if (c->m_dirty) c->Rebuild();
    Camera_ReturnMatrix(result, c->m_view);
}

void F_camera_get_proj_mat(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    CCamera* c = Camera_Arg(result, argc, args, 1, "camera_get_proj_mat");
    if (!c) return;
    if (c->m_dirty) c->Rebuild();
    Matrix flip, out;
    flip.SetIdentity();
    // Element 5 is the y scale of the identity, so the product returns the projection with its y
    // axis turned over. The work is done in locals and the camera's own m_projection is not
    // altered.
    flip.m[5] = -1;
    Matrix::Multiply(out, c->m_projection, flip);
    Camera_ReturnMatrix(result, out);
}

void F_camera_get_update_script(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_update_script", &CCamera::m_updateScript);
}
void F_camera_get_begin_script(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_begin_script", &CCamera::m_beginScript);
}
void F_camera_get_end_script(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_end_script", &CCamera::m_endScript);
}
void F_camera_get_view_x(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_x", &CCamera::m_viewX);
}
void F_camera_get_view_y(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_y", &CCamera::m_viewY);
}
void F_camera_get_view_width(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_width", &CCamera::m_viewWidth);
}
void F_camera_get_view_height(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_height", &CCamera::m_viewHeight);
}
void F_camera_get_view_speed_x(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_speed_x", &CCamera::m_speedX);
}
void F_camera_get_view_speed_y(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_speed_y", &CCamera::m_speedY);
}
void F_camera_get_view_border_x(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_border_x", &CCamera::m_borderX);
}
void F_camera_get_view_border_y(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_border_y", &CCamera::m_borderY);
}
void F_camera_get_view_angle(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_angle", &CCamera::m_angle);
}
void F_camera_get_view_target(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_Get(r, n, a, "camera_get_view_target", &CCamera::m_target);
}

// View counterpart of Camera_Get: any numeric TRoomView field is returned as a double, and -1
// stays if the view isn't found.
template <typename T>
void Camera_ViewGet(RValue& r, int n, RValue* a, const char* name, T TRoomView::*field)
{
    if (TRoomView* v = Camera_View(r, n, a, 1, name)) RValue_SetReal(&r, double(v->*field));
}
// The value is read as an integer and then cast to the field's own type. The camera id and surface
// id are stored without checking that they exist.
template <typename T>
void Camera_ViewSet(RValue& r, int n, RValue* a, const char* name, T TRoomView::*field)
{
    if (TRoomView* v = Camera_View(r, n, a, 2, name)) v->*field = T(Arg_GetInt32(a, 1));
}

void F_view_get_camera(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewGet(r, n, a, "view_get_camera", &TRoomView::camera);
}
void F_view_get_visible(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewGet(r, n, a, "view_get_visible", &TRoomView::visible);
}
void F_view_get_xport(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewGet(r, n, a, "view_get_xport", &TRoomView::portX);
}
void F_view_get_yport(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewGet(r, n, a, "view_get_yport", &TRoomView::portY);
}
void F_view_get_wport(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewGet(r, n, a, "view_get_wport", &TRoomView::portWidth);
}
void F_view_get_hport(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewGet(r, n, a, "view_get_hport", &TRoomView::portHeight);
}
void F_view_get_surface_id(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewGet(r, n, a, "view_get_surface_id", &TRoomView::surface);
}
void F_view_set_camera(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewSet(r, n, a, "view_set_camera", &TRoomView::camera);
}
void F_view_set_visible(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewSet(r, n, a, "view_set_visible", &TRoomView::visible);
}
void F_view_set_xport(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewSet(r, n, a, "view_set_xport", &TRoomView::portX);
}
void F_view_set_yport(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewSet(r, n, a, "view_set_yport", &TRoomView::portY);
}
void F_view_set_wport(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewSet(r, n, a, "view_set_wport", &TRoomView::portWidth);
}
void F_view_set_hport(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewSet(r, n, a, "view_set_hport", &TRoomView::portHeight);
}
void F_view_set_surface_id(RValue& r, CInstance*, CInstance*, int n, RValue* a)
{
    Camera_ViewSet(r, n, a, "view_set_surface_id", &TRoomView::surface);
}

// The number in each row matches the argument count its handler insists on; for camera_create_view
// it is the minimum, 4. A new built-in needs a row here and a change to the count asserted below.
const TBuiltinReg kCameraBuiltins[] = {
    {"camera_create", F_camera_create, 0},
    {"camera_create_view", F_camera_create_view, 4},
    {"camera_destroy", F_camera_destroy, 1},
    {"camera_apply", F_camera_apply, 1},
    {"camera_get_active", F_camera_get_active, 0},
    {"camera_get_default", F_camera_get_default, 0},
    {"camera_set_default", F_camera_set_default, 1},
    {"camera_set_view_mat", F_camera_set_view_mat, 2},
    {"camera_set_proj_mat", F_camera_set_proj_mat, 2},
    {"camera_set_update_script", F_camera_set_update_script, 2},
    {"camera_set_begin_script", F_camera_set_begin_script, 2},
    {"camera_set_end_script", F_camera_set_end_script, 2},
    {"camera_set_view_pos", F_camera_set_view_pos, 3},
    {"camera_set_view_size", F_camera_set_view_size, 3},
    {"camera_set_view_speed", F_camera_set_view_speed, 3},
    {"camera_set_view_border", F_camera_set_view_border, 3},
    {"camera_set_view_angle", F_camera_set_view_angle, 2},
    {"camera_set_view_target", F_camera_set_view_target, 2},
    {"camera_get_view_mat", F_camera_get_view_mat, 1},
    {"camera_get_proj_mat", F_camera_get_proj_mat, 1},
    {"camera_get_update_script", F_camera_get_update_script, 1},
    {"camera_get_begin_script", F_camera_get_begin_script, 1},
    {"camera_get_end_script", F_camera_get_end_script, 1},
    {"camera_get_view_x", F_camera_get_view_x, 1},
    {"camera_get_view_y", F_camera_get_view_y, 1},
    {"camera_get_view_width", F_camera_get_view_width, 1},
    {"camera_get_view_height", F_camera_get_view_height, 1},
    {"camera_get_view_speed_x", F_camera_get_view_speed_x, 1},
    {"camera_get_view_speed_y", F_camera_get_view_speed_y, 1},
    {"camera_get_view_border_x", F_camera_get_view_border_x, 1},
    {"camera_get_view_border_y", F_camera_get_view_border_y, 1},
    {"camera_get_view_angle", F_camera_get_view_angle, 1},
    {"camera_get_view_target", F_camera_get_view_target, 1},
    {"view_get_camera", F_view_get_camera, 1},
    {"view_get_visible", F_view_get_visible, 1},
    {"view_get_xport", F_view_get_xport, 1},
    {"view_get_yport", F_view_get_yport, 1},
    {"view_get_wport", F_view_get_wport, 1},
    {"view_get_hport", F_view_get_hport, 1},
    {"view_get_surface_id", F_view_get_surface_id, 1},
    {"view_set_camera", F_view_set_camera, 2},
    {"view_set_visible", F_view_set_visible, 2},
    {"view_set_xport", F_view_set_xport, 2},
    {"view_set_yport", F_view_set_yport, 2},
    {"view_set_wport", F_view_set_wport, 2},
    {"view_set_hport", F_view_set_hport, 2},
    {"view_set_surface_id", F_view_set_surface_id, 2},
};
const size_t kCameraBuiltinCount = sizeof kCameraBuiltins / sizeof kCameraBuiltins[0];
// Stops the build if a row is added or lost by accident: 33 camera rows and 14 view rows.
static_assert(sizeof kCameraBuiltins / sizeof kCameraBuiltins[0] == 47);

void Camera_RegisterFunctions()
{
    Code_Function_RegisterTable(kCameraBuiltins, kCameraBuiltinCount);
}
