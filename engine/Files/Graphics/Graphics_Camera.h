#pragma once

#include "Files/Graphics/Matrix_Class.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class IBuffer;
struct TRoomView;

// A camera: view and projection matrices and the 2D view they were built from, with an
// optional followed instance and scripts.
class CCamera
{
public:
    CCamera();

    Matrix m_projection, m_view, m_viewProjection, m_invProjection, m_invView, m_invViewProjection;
    float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0;
    float m_speedX = 0, m_speedY = 0, m_borderX = 0, m_borderY = 0;
    float m_angle = 0;  // degrees
    int32_t m_target = -1;
    int32_t m_id = -1;
    int32_t m_beginScript = -1, m_endScript = -1, m_updateScript = -1;
    bool m_is2D = true;
    bool m_dirty = false;
    bool m_temporary = false;
    bool m_keep = false;

    void SetViewMat(const Matrix& m);
    void SetProjMat(const Matrix& m);
    void Build2D(float cx, float cy);
    void Build3D(float cx, float cy);
    void Rebuild();
    void Apply();
    void Update();
    // Moves the view toward a followed position (room size 0: no clamping) and rebuilds.
    void Follow(float targetX, float targetY, int roomWidth, int roomHeight);
    void RunBeginScript() { RunScript(m_beginScript); }
    void RunEndScript() { RunScript(m_endScript); }
    // Runs a camera script with the camera's id as the script context; not run for -1, nor
    // when there is no instance to run it with.
    void RunScript(int script);
    void CopyFrom(const CCamera& other);

private:
    void Derive();
};

// The cameras of a saved game, parsed and checked but not yet applied: one entry per slot,
// null for an empty one.
struct TSavedCameras
{
    std::vector<std::unique_ptr<CCamera>> slots;
};

// Bytes of one camera in a saved game.
constexpr size_t kSavedCameraBytes = 448;
// More slots than a saved game can hold: the slot array grows by doubling from 16, so a larger
// number is damage, not a game's cameras.
constexpr int32_t kSavedCameraMaxCapacity = 1 << 20;

class CCameraManager
{
public:
    CCamera* CreateCamera();
    void PutAt(std::unique_ptr<CCamera> camera, int index);
    CCamera* GetCamera(int id);
    int FindIndex(int id);
    void DestroyCamera(int id);
    CCamera* GetActiveCamera() const { return m_active; }
    void SetActiveCamera(int id) { m_active = GetCamera(id); }
    // A camera for one of a room's views: its rectangle, speeds, borders and followed object,
    // angle 0, built as 2D around its centre.
    CCamera* CreateFromView(const TRoomView& view);
    CCamera* Clone(int id);
    // Room start: the script instance when missing, then the view-camera table.
    void BeginRoom();
    // The view-camera table: the default camera, then the running room's view cameras.
    void RefreshViewCameras();
    // Room end: the script instance goes, and every temporary camera without keep.
    void Reset();
    void FreeAll();
    int Capacity() const { return int(m_slots.size()); }
    // The plain instance camera scripts run with; null outside a room.
    CInstance* ScriptInstance() const { return m_scriptInstance; }

    // The saved-game form: the capacity, then per slot a flag and the camera.
    void Serialize(IBuffer* buffer) const;
    // Parses and checks the saved form without changing anything; false, with the reason, on
    // a damaged stream.
    static bool Parse(IBuffer* buffer, TSavedCameras& out, std::string& why);
    // Replaces every camera with the parsed ones, each at its own id. The saved form has no
    // temporary and keep flags: a loaded camera is a new camera, with both cleared.
    void ApplySaved(TSavedCameras& saved);
    // Parse then ApplySaved; a damaged stream changes nothing.
    bool Deserialize(IBuffer* buffer, std::string& why);

    int m_defaultId = -1;

private:
    CInstance* m_scriptInstance = nullptr;
    CCamera* m_active = nullptr;
    std::vector<std::unique_ptr<CCamera>> m_slots;
    CCamera* m_viewCameras[9] = {};
    int m_searchFrom = 0;
    int m_lastFound = -1;
};

extern CCameraManager g_CM;

// Points a camera at a view rectangle (2D cameras through a cache of recent rectangles).
void GR_SetViewAreaWithCamera(float x, float y, float width, float height, float angle, CCamera* camera);
void GR_SetDefaultCameraView(float x, float y, float width, float height, float angle);
// A new camera made the default (after a data file is read).
void GR_CreateDefaultCamera();
// A version-2 project's data file starts from the default camera alone.
void Camera_ResetForVersion2();
// The id of the camera whose script runs now, -1 outside camera scripts.
int Camera_ScriptContextId();
// The position of a followed target: an object index below 100000 (its first instance that is
// neither destroyed nor deactivated) or an instance id; false when there is none.
bool Camera_FindTarget(int target, float& x, float& y);
// How many times a 2D camera was built rather than taken from the cache (for tests).
int GR_CameraBuildCount();
