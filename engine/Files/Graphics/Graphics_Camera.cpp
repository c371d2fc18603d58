/*
 * Keeps the game's cameras and turns a camera's view rectangle and angle into the matrices and
 * view area used for drawing. The manager owns cameras in a slot array where a camera's id is its
 * slot index, and clears its own raw pointers when a camera goes. Rebuild picks a 2D or 3D build
 * from the fields, Derive refreshes the product and inverses, and Apply sends the result to the
 * device. Setting the view area of a 2D camera first tries a small cache of recent builds. Saved
 * cameras are parsed in full before the live ones are replaced.
 */
#include "Files/Graphics/Graphics_Camera.h"

#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/IO/IO_SaveReader.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Script/Script_Main.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CCameraManager g_CM;

namespace {
constexpr float kCameraEpsilon = 0.00001f;

// One remembered 2D build. A stamp of -1 marks an unused entry; otherwise it is the clock value of
// the last use.
struct CameraCacheEntry
{
    int64_t stamp = -1;
    CCamera camera;
};
CameraCacheEntry Camera_cache[16];
int64_t Camera_clock = 0;
int Camera_builds = 0;
int Camera_contextId = -1;

// The running room's size; false without a room.
bool Camera_RoomSize(int& width, int& height)
{
    const CRoom* room = Room_Current();
    if (!room) return false;
    width = room->m_width;
    height = room->m_height;
    return true;
}

// The order of this list is the order of the matrices in a saved game, for Serialize and Parse
// alike, so changing it breaks existing saves. n must be 0 to 5.
Matrix* Camera_Matrices(CCamera& c, int n)
{
    Matrix* all[6] = {&c.m_projection,    &c.m_view,    &c.m_viewProjection,
                      &c.m_invProjection, &c.m_invView, &c.m_invViewProjection};
    return all[n];
}

// Treats the point as the row vector (x, y, 0, 1) and divides by the resulting w; a w of 0 leaves
// it undivided.
void Camera_Transform(const Matrix& m, float x, float y, float out[2])
{
    const float px = x * m.m[0] + y * m.m[4] + m.m[12];
    const float py = x * m.m[1] + y * m.m[5] + m.m[13];
    const float pw = x * m.m[3] + y * m.m[7] + m.m[15];
    out[0] = pw != 0 ? px / pw : px;
    out[1] = pw != 0 ? py / pw : py;
}

bool Camera_Zero(float v)
{
    return v == 0.0f;
}  // NaN counts as non-zero

// The eye sits straight in front of the target on the z axis, so the angle only turns the up
// vector: 0 degrees gives (0, 1, 0), 90 degrees about (-1, 0, 0).
void Camera_LookAt(Matrix& out, float cx, float cy, float eyeZ, float angle)
{
    const float a = -angle * kDegToRad;
    const float eye[3] = {cx, cy, eyeZ}, at[3] = {cx, cy, 0.0f}, up[3] = {std::sin(a), std::cos(a), 0.0f};
    Matrix::BuildLookAt(out, eye, at, up);
}
}  // namespace

CCamera::CCamera()
{
    for (Matrix* m :
         {&m_projection, &m_view, &m_viewProjection, &m_invProjection, &m_invView, &m_invViewProjection})
        m->SetIdentity();
}

// Has to follow a change to m_view or m_projection, or the product and inverses go stale. CopyFrom
// can do without it because it copies the derived matrices too.
void CCamera::Derive()
{
    Matrix::Multiply(m_viewProjection, m_view, m_projection);
    m_invView = m_view;
    m_invView.Invert();
    m_invProjection = m_projection;
    m_invProjection.Invert();
    m_invViewProjection = m_viewProjection;
    m_invViewProjection.Invert();
    const float* p = m_projection.m;
    const float* v = m_view.m;
    // 2D means no perspective term, no mixing of axes in the projection, and a view depth that
    // does not depend on world x and y. A rotation about z still passes, as the elements it
    // changes are not tested.
    m_is2D = Camera_Zero(p[11]) && Camera_Zero(p[4]) && Camera_Zero(p[8]) && Camera_Zero(p[1]) &&
             Camera_Zero(p[9]) && Camera_Zero(p[2]) && Camera_Zero(p[6]) && Camera_Zero(v[2]) &&
             Camera_Zero(v[6]);
}

void CCamera::SetViewMat(const Matrix& m)
{
    m_view = m;
    Derive();
}

void CCamera::SetProjMat(const Matrix& m)
{
    m_projection = m;
    Derive();
}

// The eye at z -16000 with a depth range of 0 to 32000 brings world z from -16000 to 16000 into
// view. Size and angle are read from the fields, so set them before the call.
void CCamera::Build2D(float cx, float cy)
{
    Camera_LookAt(m_view, cx, cy, -16000.0f, m_angle);
    Matrix::BuildOrtho(m_projection, m_viewWidth, m_viewHeight, 0.0f, 32000.0f);
    Derive();
    m_dirty = false;
}

// The eye stands one view width away from a near plane 1 wide at distance 1, so the plane z 0
// shows the view rectangle: for 640 by 480 the near plane is 1 by 0.75, and 640 times that at z 0.
void CCamera::Build3D(float cx, float cy)
{
    Camera_LookAt(m_view, cx, cy, -m_viewWidth, m_angle);
    Matrix::BuildPerspective(m_projection, 1.0f, -(m_viewHeight / m_viewWidth), 1.0f, 32000.0f);
    Derive();
    m_dirty = false;
}

// The current projection decides the kind: m[11] is nonzero for perspective. The fields hold the
// top left corner, so x 100 with width 640 gives centre 420.
void CCamera::Rebuild()
{
    const float cx = m_viewX + m_viewWidth / 2, cy = m_viewY + m_viewHeight / 2;
    if (m_projection.m[11] != 0.0f)
        Build3D(cx, cy);
    else
        Build2D(cx, cy);
}

void CCamera::Apply()
{
    if (m_dirty) Rebuild();
    // The area is read back from the matrices, not the fields, so it also fits matrices set
    // directly. The middles of the four clip-space edges are taken back to world space and their
    // distances give width and height.
    if (m_projection.m[11] == 0.0f) {
        float l[2], r[2], t[2], b[2];
        Camera_Transform(m_invViewProjection, -1, 0, l);
        Camera_Transform(m_invViewProjection, 1, 0, r);
        Camera_Transform(m_invViewProjection, 0, -1, t);
        Camera_Transform(m_invViewProjection, 0, 1, b);
        const float w = std::hypot(r[0] - l[0], r[1] - l[1]);
        const float h = std::hypot(b[0] - t[0], b[1] - t[1]);
        const float cx = m_invView.m[12], cy = m_invView.m[13];
        float dx = b[0] - t[0], dy = b[1] - t[1];
        const float len = std::hypot(dx, dy);
        if (len > 0) {
            dx /= len;
            dy /= len;
        }
        // Rounding can push dy just past 1, where acos has no result, hence the clamp. acos covers
        // half a turn; a negative dx selects the other half.
        float a = std::acos(dy < -1 ? -1 : dy > 1 ? 1 : dy);
        if (dx < 0) a = 6.2831855f - a;
        GR_StoreViewArea(cx - w / 2, cy - h / 2, w, h, a * 360.0f / 6.2831855f);
    } else {
        int rw = 1, rh = 1;
        if (!Camera_RoomSize(rw, rh)) rw = rh = 1;
        GR_StoreViewArea(0, 0, float(rw), float(rh), 0);
    }
    // Clip-space y is negated only in the copy sent to the device; m_projection and the inverses
    // stay unflipped.
    Matrix flip, proj;
    flip.SetIdentity();
    flip.m[5] = -1;
    Matrix::Multiply(proj, m_projection, flip);
    GR_D3D_SetMatrices(nullptr, &m_view, &proj);
}

// An update script replaces following: with one set, m_target is ignored. A target that is not
// found leaves the view in place. The dirty check comes last so that a camera the script marked
// dirty is rebuilt in the same update.
void CCamera::Update()
{
    if (m_updateScript >= 0) {
        RunScript(m_updateScript);
    } else if (m_target >= 0) {
        float tx = 0, ty = 0;
        int rw = 0, rh = 0;
        if (!Camera_RoomSize(rw, rh)) rw = rh = 0;
        if (Camera_FindTarget(m_target, tx, ty)) Follow(tx, ty, rw, rh);
    }
    if (m_dirty) Rebuild();
}

// First finds where the borders want the view, then clamps that to the room, then applies the
// speed limit. With the limit last, a distant position is approached over several calls.
void CCamera::Follow(float targetX, float targetY, int roomWidth, int roomHeight)
{
    const float ix = std::floor(targetX), iy = std::floor(targetY);
    auto follow = [](float border, float size, float view, float at) {
        // Borders that meet in the middle centre the target. Otherwise the view moves just far
        // enough: with border 100, size 640, view 0 and target 600, it goes to 60.
        if (2 * border >= size) return at - size / 2;
        if (view > at - border) return at - border;
        if (at + border > view + size) return at + border - size;
        return view;
    };
    float nx = follow(m_borderX, m_viewWidth, m_viewX, ix);
    float ny = follow(m_borderY, m_viewHeight, m_viewY, iy);
    if (roomWidth > 0 && roomHeight > 0) {
        // A room narrower than the view leaves x negative, on purpose.
        nx = std::max(0.0f, nx);
        if (nx + m_viewWidth > float(roomWidth)) nx = float(roomWidth) - m_viewWidth;
        ny = std::max(0.0f, ny);
        if (ny + m_viewHeight > float(roomHeight)) ny = float(roomHeight) - m_viewHeight;
    }
    auto limit = [](float from, float to, float speed) {
        // A negative speed means no limit, 0 holds the view still, and 4 moves it from 0 toward 60
        // by 4 a call.
        if (speed < 0) return to;
        if (to < from - speed) return from - speed;
        if (to > from + speed) return from + speed;
        return to;
    };
    m_viewX = limit(m_viewX, nx, m_speedX);
    m_viewY = limit(m_viewY, ny, m_speedY);
    Rebuild();
}

void CCamera::RunScript(int script)
{
    if (script < 0) return;
    // With the object runtime on, scripts run as the game itself; otherwise as the manager's
    // plain instance, which exists only while a room runs.
    CInstance* self = GC_IsEnabled() ? Variable_GlobalSelf() : g_CM.ScriptInstance();
    if (!self) return;
    // Put back after the call, so a script that runs another camera's script gets its own id back.
    const int saved = Camera_contextId;
    Camera_contextId = m_id;
    CValueHolder result;
    Script_Perform(script, self, self, 0, result.Get(), nullptr);
    Camera_contextId = saved;
}

int Camera_ScriptContextId()
{
    return Camera_contextId;
}

bool Camera_FindTarget(int target, float& x, float& y)
{
    if (target < 0) return false;
    CInstance* found = nullptr;
    if (target < kInstanceFirstId) {
        const CObject* object = Object_Find(target);
        if (!object) return false;
        for (CInstance* instance : object->m_instances)
            if (instance->IsActive()) {
                found = instance;
                break;
            }
    } else {
        found = Instance_FindById(target);
        if (found && !found->IsActive()) found = nullptr;
    }
    if (!found) return false;
    x = found->m_x;
    y = found->m_y;
    return true;
}

// Leaves out the id, speeds, borders, target, scripts and flags, so a cached view can be put into
// a camera without changing what it is or follows.
void CCamera::CopyFrom(const CCamera& o)
{
    m_projection = o.m_projection;
    m_view = o.m_view;
    m_viewProjection = o.m_viewProjection;
    m_invProjection = o.m_invProjection;
    m_invView = o.m_invView;
    m_invViewProjection = o.m_invViewProjection;
    m_viewX = o.m_viewX;
    m_viewY = o.m_viewY;
    m_viewWidth = o.m_viewWidth;
    m_viewHeight = o.m_viewHeight;
    m_angle = o.m_angle;
}

// Takes the first free slot; when none is free the array doubles and the first new slot is used.
// Growing moves the owning pointers, not the cameras, so pointers already handed out stay valid.
CCamera* CCameraManager::CreateCamera()
{
    for (size_t i = size_t(m_searchFrom); i < m_slots.size(); ++i)
        if (!m_slots[i]) {
            PutAt(std::make_unique<CCamera>(), int(i));
            return m_slots[i].get();
        }
    const size_t at = m_slots.size();
    m_slots.resize(at == 0 ? 16 : at * 2);
    PutAt(std::make_unique<CCamera>(), int(at));
    return m_slots[at].get();
}

// A negative index asks for a free slot: CreateCamera reserves one and its placeholder is replaced
// at once. Otherwise the array grows to reach the index (index 100 in 16 slots gives 116), and a
// camera already there is destroyed first so that pointers to it are cleared.
void CCameraManager::PutAt(std::unique_ptr<CCamera> camera, int index)
{
    if (index < 0) {
        CCamera* c = CreateCamera();
        const int id = c->m_id;
        camera->m_id = id;
        m_slots[size_t(id)] = std::move(camera);
        return;
    }
    if (size_t(index) >= m_slots.size()) {
        size_t n = m_slots.empty() ? 16 : m_slots.size() * 2;
        if (size_t(index) >= n) n = size_t(index) + 16;
        m_slots.resize(n);
    }
    if (m_slots[size_t(index)]) DestroyCamera(index);
    camera->m_id = index;
    m_slots[size_t(index)] = std::move(camera);
}

// Tries the last slot found, then the view cameras, then a full scan. m_lastFound indexes m_slots
// without a bounds check, so code that empties the array must reset it to -1.
CCamera* CCameraManager::GetCamera(int id)
{
    if (m_lastFound >= 0 && m_slots[size_t(m_lastFound)] && m_slots[size_t(m_lastFound)]->m_id == id)
        return m_slots[size_t(m_lastFound)].get();
    for (CCamera* c : m_viewCameras)
        if (c && c->m_id == id) return c;
    if (id == -1) return nullptr;
    const int slot = FindIndex(id);
    if (slot < 0) return nullptr;
    m_lastFound = slot;
    return m_slots[size_t(slot)].get();
}

int CCameraManager::FindIndex(int id)
{
    if (id == -1) return -1;
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i] && m_slots[i]->m_id == id) return int(i);
    return -1;
}

// The raw pointers and the remembered slot are cleared before the camera is freed, or they would
// dangle. m_defaultId is left alone.
void CCameraManager::DestroyCamera(int id)
{
    const int slot = FindIndex(id);
    if (slot < 0) return;
    CCamera* c = m_slots[size_t(slot)].get();
    if (m_active == c) m_active = nullptr;
    for (CCamera*& v : m_viewCameras)
        if (v == c) v = nullptr;
    if (m_lastFound == slot) m_lastFound = -1;
    m_slots[size_t(slot)].reset();
}

CCamera* CCameraManager::CreateFromView(const TRoomView& view)
{
    CCamera* c = CreateCamera();
    c->m_viewX = view.x;
    c->m_viewY = view.y;
    c->m_viewWidth = view.width;
    c->m_viewHeight = view.height;
    c->m_speedX = float(view.hspeed);
    c->m_speedY = float(view.vspeed);
    c->m_borderX = float(view.hborder);
    c->m_borderY = float(view.vborder);
    c->m_target = view.object;
    c->m_angle = 0;
    c->Build2D(view.x + view.width / 2, view.y + view.height / 2);
    return c;
}

// The assignment also overwrites the id, so the new one is kept aside and put back. m_keep comes
// over from the source, so the clone of a kept camera survives Reset.
CCamera* CCameraManager::Clone(int id)
{
    const CCamera* from = GetCamera(id);
    if (!from) return nullptr;
    CCamera* c = CreateCamera();
    const int newId = c->m_id;
    *c = *from;
    c->m_id = newId;
    c->m_temporary = true;
    return c;
}

void CCameraManager::BeginRoom()
{
    if (!m_scriptInstance) {
        // A plain instance: no object, so it takes no object's settings or events.
        m_scriptInstance = new CInstance(0, 0, 0, -1, false);
        m_scriptInstance->m_objectIndex = -1;
        m_scriptInstance->m_object = nullptr;
    }
    RefreshViewCameras();
}

void CCameraManager::RefreshViewCameras()
{
    // The table is searched by GetCamera, so it is emptied before it is filled again.
    for (CCamera*& v : m_viewCameras) v = nullptr;
    CCamera* defaultCamera = GetCamera(m_defaultId);
    const CRoom* room = Room_Current();
    // The table has 9 entries, one for the default camera and the rest for views, so kRoomViews
    // may not exceed 8.
    CCamera* views[kRoomViews] = {};
    for (int i = 0; i < kRoomViews; ++i) {
        const int id = room ? room->m_views[i].camera : -1;
        views[i] = id == -1 ? nullptr : GetCamera(id);
    }
    m_viewCameras[0] = defaultCamera;
    for (int i = 0; i < kRoomViews; ++i) m_viewCameras[i + 1] = views[i];
}

void CCameraManager::Reset()
{
    delete m_scriptInstance;
    m_scriptInstance = nullptr;
    for (auto& c : m_slots)
        if (c && c->m_temporary && !c->m_keep) DestroyCamera(c->m_id);
    for (CCamera*& v : m_viewCameras) v = nullptr;
}

// The write order is the format, and Parse reads the same sequence. After its flag a camera takes
// 448 bytes: 4 for the id, 384 for six matrices, 36 for nine floats, 16 for four integers and 8
// for two flags.
void CCameraManager::Serialize(IBuffer* buffer) const
{
    Buffer_WriteS32(buffer, int32_t(m_slots.size()));
    for (const auto& slot : m_slots) {
        Buffer_WriteS32(buffer, slot ? 1 : 0);
        if (!slot) continue;
        CCamera& c = *slot;
        Buffer_WriteS32(buffer, c.m_id);
        for (int n = 0; n < 6; ++n)
            for (float f : Camera_Matrices(c, n)->m) Buffer_WriteF32(buffer, f);
        for (float f : {c.m_viewX, c.m_viewY, c.m_viewWidth, c.m_viewHeight, c.m_speedX, c.m_speedY,
                        c.m_borderX, c.m_borderY, c.m_angle})
            Buffer_WriteF32(buffer, f);
        for (int32_t v : {c.m_target, c.m_beginScript, c.m_endScript, c.m_updateScript, int32_t(c.m_is2D),
                          int32_t(c.m_dirty)})
            Buffer_WriteS32(buffer, v);
    }
}

bool CCameraManager::Parse(IBuffer* buffer, TSavedCameras& out, std::string& why)
{
    out.slots.clear();
    CSaveReader r(buffer);
    int32_t capacity = 0;
    r.Count(capacity, 4);  // every slot holds at least its flag
    if (!r.Ok() || capacity > kSavedCameraMaxCapacity)
        return why = "camera capacity does not fit the save", false;
    out.slots.resize(size_t(capacity));
    for (int32_t slot = 0; slot < capacity; ++slot) {
        int32_t flag = 0;
        r.S32(flag);
        if (!r.Ok()) return why = "cameras cut short", false;
        if (flag == 0) continue;
        if (flag != 1) return why = "camera slot " + std::to_string(slot) + " has a bad flag", false;
        if (buffer->Remaining() < kSavedCameraBytes) return why = "cameras cut short", false;
        auto c = std::make_unique<CCamera>();
        r.S32(c->m_id);
        for (int n = 0; n < 6; ++n)
            for (float& f : Camera_Matrices(*c, n)->m) r.F32(f);
        for (float* f : {&c->m_viewX, &c->m_viewY, &c->m_viewWidth, &c->m_viewHeight, &c->m_speedX,
                         &c->m_speedY, &c->m_borderX, &c->m_borderY, &c->m_angle})
            r.F32(*f);
        for (int32_t* v : {&c->m_target, &c->m_beginScript, &c->m_endScript, &c->m_updateScript}) r.S32(*v);
        r.Flag(c->m_is2D);
        r.Flag(c->m_dirty);
        if (!r.Ok()) return why = "cameras cut short", false;
        // The manager relies on ids being slot indices, so a mismatch is refused before it can
        // reach the lookups.
        if (c->m_id != slot)
            return why = "camera " + std::to_string(c->m_id) + " is saved in slot " + std::to_string(slot),
                   false;
        out.slots[size_t(slot)] = std::move(c);
    }
    return true;
}

void CCameraManager::ApplySaved(TSavedCameras& saved)
{
    // The old cameras live on in this local until the function returns, by which time the pointers
    // to them have been cleared.
    std::vector<std::unique_ptr<CCamera>> before = std::move(m_slots);
    m_slots.clear();
    m_active = nullptr;
    m_lastFound = -1;
    for (CCamera*& v : m_viewCameras) v = nullptr;
    // The array never shrinks while the game runs.
    m_slots.resize(std::max(before.size(), saved.slots.size()));
    for (size_t i = 0; i < saved.slots.size(); ++i) {
        if (!saved.slots[i]) continue;
        // A loaded camera is a new one: neither temporary nor kept, whatever had its id.
        saved.slots[i]->m_temporary = false;
        saved.slots[i]->m_keep = false;
        PutAt(std::move(saved.slots[i]), int(i));
    }
    saved.slots.clear();
    // Looks cameras up by id, so the slots must be filled by now. m_defaultId is kept and then
    // names the loaded camera with that id.
    RefreshViewCameras();
}

bool CCameraManager::Deserialize(IBuffer* buffer, std::string& why)
{
    TSavedCameras saved;
    if (!Parse(buffer, saved, why)) return false;
    ApplySaved(saved);
    return true;
}

// Unlike Reset, this drops permanent cameras and the default id too, so GR_CreateDefaultCamera has
// to run before a default view can be set.
void CCameraManager::FreeAll()
{
    delete m_scriptInstance;
    m_scriptInstance = nullptr;
    m_slots.clear();
    m_active = nullptr;
    m_lastFound = -1;
    for (CCamera*& v : m_viewCameras) v = nullptr;
    m_defaultId = -1;
}

void GR_SetViewAreaWithCamera(float x, float y, float width, float height, float angle, CCamera* camera)
{
    if (!camera) return;
    ++Camera_clock;
    if (camera->m_is2D) {
        // A hit copies the matrices instead of building them and renews the stamp. A NaN in the
        // rectangle matches nothing, so it leads to a new build.
        for (CameraCacheEntry& e : Camera_cache) {
            const CCamera& c = e.camera;
            if (e.stamp >= 0 && std::fabs(c.m_viewX - x) <= kCameraEpsilon &&
                std::fabs(c.m_viewY - y) <= kCameraEpsilon &&
                std::fabs(c.m_viewWidth - width) <= kCameraEpsilon &&
                std::fabs(c.m_viewHeight - height) <= kCameraEpsilon &&
                std::fabs(c.m_angle - angle) <= kCameraEpsilon) {
                e.stamp = Camera_clock;
                camera->CopyFrom(c);
                camera->Apply();
                return;
            }
        }
        camera->m_viewX = x;
        camera->m_viewY = y;
        camera->m_viewWidth = width;
        camera->m_viewHeight = height;
        camera->m_angle = angle;
        camera->Build2D(x + width / 2, y + height / 2);
        ++Camera_builds;
        camera->Apply();
        // An unused entry is taken first; otherwise the smallest stamp, the least recently used
        // entry, gives way.
        CameraCacheEntry* slot = &Camera_cache[0];
        for (CameraCacheEntry& e : Camera_cache) {
            if (e.stamp < 0) {
                slot = &e;
                break;
            }
            if (e.stamp < slot->stamp) slot = &e;
        }
        slot->camera.CopyFrom(*camera);
        slot->stamp = Camera_clock;
        return;
    }
    // Here the matrices are set directly and the camera's rectangle fields stay as they were.
    // Apply stores the whole room for a perspective view, so the requested rectangle is stored
    // after it.
    Matrix view, proj;
    Camera_LookAt(view, x + width / 2, y + height / 2, -width, angle);
    Matrix::BuildPerspective(proj, 1.0f, -(height / width), 1.0f, 32000.0f);
    camera->SetViewMat(view);
    camera->SetProjMat(proj);
    camera->Apply();
    GR_StoreViewArea(x, y, width, height, angle);
}

void GR_SetDefaultCameraView(float x, float y, float width, float height, float angle)
{
    CCamera* c = g_CM.GetCamera(g_CM.m_defaultId);
    GR_SetViewAreaWithCamera(x, y, width, height, angle, c);
    if (c) g_CM.SetActiveCamera(c->m_id);
}

void GR_CreateDefaultCamera()
{
    g_CM.m_defaultId = g_CM.CreateCamera()->m_id;
}

int GR_CameraBuildCount()
{
    return Camera_builds;
}

// The data-file reader of a version-2 project starts from the default camera alone.
void Camera_ResetForVersion2()
{
    // With the slot array emptied first, the new default camera gets id 0.
    g_CM.FreeAll();
    GR_CreateDefaultCamera();
}
