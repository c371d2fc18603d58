#pragma once

#include <cstdint>

// Sits between the numbered render and sampler states and the device's state: keeps the
// values, turns them into blend, depth-stencil, raster and sampler descriptions, and hands a
// description to the device only when a value behind it changed since the last draw. Also
// owns the four uniform blocks of the built-in shaders.
enum : uint32_t {
    kSMDirtyMatrices = 1u << 0,
    kSMDirtyBlend = 1u << 1,
    kSMDirtyDepthStencil = 1u << 2,
    kSMDirtyRaster = 1u << 3,
    kSMDirtySampler0 = 1u << 4,  // + stage, stages 0..7
    kSMDirtyPixelConstants = 1u << 12,
    kSMDirtyFogConstants = 1u << 13,
    kSMDirtyLightConstants = 1u << 14,
    kSMDirtyConstants =
        kSMDirtyMatrices | kSMDirtyPixelConstants | kSMDirtyFogConstants | kSMDirtyLightConstants,
    kSMDirtyAllStates = 0x3FFEu,  // bits 1..13
};

// Uniform slots of the built-in shaders' blocks.
enum { kSMSlotMatrices = 0, kSMSlotFog = 1, kSMSlotLights = 2, kSMSlotPixel = 3 };

// The value block, saved and restored as one.
struct TStateValues
{
    int32_t colourSrc = 2, colourDst = 1, alphaSrc = 2, alphaDst = 1;
    int32_t colourWriteMask = 15;
    bool blendEnable = false, depthEnable = true;
    int32_t depthFunc = 4;
    bool depthWrite = true, lightingEnable = true;
    int32_t cullMode = 0;
    int32_t fillMode = 3;
    int32_t magFilter[8] = {1, 1, 1, 1, 1, 1, 1, 1}, minFilter[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int32_t mipFilter[8] = {1, 1, 1, 1, 1, 1, 1, 1}, addressU[8] = {}, addressV[8] = {};
    float minLod[8] = {}, maxLod[8] = {16, 16, 16, 16, 16, 16, 16, 16}, lodBias[8] = {};
    int32_t maxAnisotropy[8] = {16, 16, 16, 16, 16, 16, 16, 16};
    bool alphaTestEnable = false;
    int32_t alphaTestRef = 0;
    bool fogEnable = false;
    uint32_t fogColour = 0;
    float fogStart = 0.0f, fogEnd = 1.0f;
    bool stencilEnable = false;
    int32_t stencilRef = 0, stencilReadMask = 0xFF, stencilWriteMask = 0xFF, stencilFunc = 8;
    int32_t stencilFail = 1, stencilDepthFail = 1, stencilPass = 1;
};

class StateManager
{
public:
    void SetRenderState(int index, uint32_t value);
    void SetSamplerState(int stage, int kind, uint32_t value);
    void Flush(bool builtin);
    void ResetBase();
    void Save();
    void Restore();
    void ReleaseAll();
    // A texture was bound on a stage that had none (or the sampler must be re-made).
    void MarkSamplerDirty(int stage) { m_dirty |= kSMDirtySampler0 << stage; }
    void MarkDirty(uint32_t bits) { m_dirty |= bits; }
    uint32_t Dirty() const { return m_dirty; }
    const TStateValues& Values() const { return m_values; }
    TStateValues& EditValues() { return m_values; }

private:
    uint32_t m_dirty = 0xFFFFFFFFu;
    TStateValues m_values;
    TStateValues m_saved;
};

extern StateManager g_StateManager;

// The classic enumerations and their device counterparts.
int StateManager_ColourBlend(int factor);
int StateManager_AlphaBlend(int factor);
int StateManager_Compare(int func);
int StateManager_StencilOp(int op);
