#pragma once

#include "Files/Graphics/Matrix_Class.h"

#include <cstdint>
#include <memory>
#include <vector>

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
    void RunScript(int script);
    void CopyFrom(const CCamera& other);

private:
    void Derive();
};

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
    CCamera* Clone(int id);
    void BeginRoom();
    void Reset();
    void FreeAll();
    int Capacity() const { return int(m_slots.size()); }

    int m_defaultId = -1;

private:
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
// How many times a 2D camera was built rather than taken from the cache (for tests).
int GR_CameraBuildCount();
