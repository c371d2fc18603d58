#pragma once

#include <cstdint>

// The engine-level record of every render and sampler state, in the classic numbering.
// Setters record a request; Flush (called by the batcher just before a draw) hands the
// changed values to the render-state cache.
constexpr int kGPURenderStates = 36;
constexpr int kGPUSamplerStages = 8;
constexpr int kGPUSamplerKinds = 10;
constexpr int kGPUSamplerEntries = kGPUSamplerStages * kGPUSamplerKinds;
constexpr int kGPUStackDepth = 32;

class CGPUState
{
public:
    CGPUState() { SetDefaults(); }

    void SetRenderState(int index, uint32_t value);
    void SetSamplerState(int stage, int kind, uint32_t value);
    void SetRenderStateFloat(int index, float value);
    void SetSamplerStateFloat(int stage, int kind, float value);
    // Requested values; 0 out of range.
    uint32_t GetRenderState(int index) const;
    uint32_t GetSamplerState(int stage, int kind) const;
    uint32_t GetAppliedSamplerState(int stage, int kind) const;
    bool AnyDirty() const { return m_anyDirty != 0; }

    void Flush();
    void FlushAll();
    void Push();
    void Pop();
    void SetDefaults();
    // Requested render states 1..35 as 35 little-endian 32-bit values (140 bytes).
    void WriteRenderStates(uint8_t* out) const;

    int StackDepth() const { return m_depth; }

private:
    void UpdateAnyDirty();
    void SetRenderDirty(int index, bool dirty);
    void SetSamplerDirty(int entry, bool dirty);

    uint64_t m_renderDirty = 0;
    uint64_t m_samplerDirty[2] = {0, 0};
    uint32_t m_appliedRender[kGPURenderStates];
    uint32_t m_appliedSampler[kGPUSamplerEntries];
    uint32_t m_requestedRender[kGPURenderStates];
    uint32_t m_requestedSampler[kGPUSamplerEntries];
    uint64_t m_anyDirty = 0;
    struct Entry
    {
        uint32_t render[kGPURenderStates];
        uint32_t sampler[kGPUSamplerEntries];
    } m_stack[kGPUStackDepth];
    int m_depth = 0;
};

extern CGPUState g_GPUState;

uint32_t GPUState_FloatBits(float f);
float GPUState_BitsFloat(uint32_t bits);
