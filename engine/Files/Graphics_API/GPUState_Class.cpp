/*
 * Keeps two copies of the render and sampler states, the requested values and those last handed to
 * g_StateManager, with one dirty bit for each state that has to be sent. Setters change only the
 * requested copy and its bit; Flush sends the marked values and brings the applied copy level.
 * Push and Pop save and restore requested values, so a Pop reaches g_StateManager only at the next
 * Flush. SetDefaults loads both copies from the tables below and marks everything for sending.
 */
#include "Files/Graphics_API/GPUState_Class.h"

#include "Files/Base/Console.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/StateManagerM.h"

#include <cstring>

CGPUState g_GPUState;

namespace {
// Indexed by render state number, so the order of the entries matters. Float states are held as
// their bit patterns, like every value passed through SetRenderStateFloat.
const uint32_t kGPUStateRenderDefaults[kGPURenderStates] = {0,
                                                            0,
                                                            3,
                                                            2,
                                                            1,
                                                            0,
                                                            5,
                                                            6,
                                                            0,
                                                            4,
                                                            0,
                                                            5,
                                                            1,
                                                            0,
                                                            0,
                                                            0,
                                                            1,
                                                            0x00000000u /* 0.0f */,
                                                            0x3F800000u /* 1.0f */,
                                                            0,
                                                            0,
                                                            0,
                                                            0,
                                                            3,
                                                            15,
                                                            0,
                                                            1,
                                                            1,
                                                            1,
                                                            8,
                                                            0,
                                                            0xFFFFFFFFu,
                                                            0xFFFFFFFFu,
                                                            0,
                                                            5,
                                                            6};
// The values for one stage, indexed by sampler kind; SetDefaults repeats them for all eight
// stages.
const uint32_t kGPUStateSamplerDefaults[kGPUSamplerKinds] = {
    1, 1, 0, 0, 1, 0x00000000u, 0x41800000u /* 16.0f */, 0x00000000u, 16, 2};
}  // namespace

// Copies the bits without converting the number: 1.0f becomes 0x3F800000. memcpy avoids the
// undefined behaviour of reading a float through an integer pointer.
uint32_t GPUState_FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float GPUState_BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Folds the three dirty words into the one that AnyDirty tests. It has to run after every change
// to those words, or AnyDirty would answer from old data.
void CGPUState::UpdateAnyDirty()
{
    m_anyDirty = m_renderDirty | m_samplerDirty[0] | m_samplerDirty[1];
}

// The 1 is widened to 64 bits because state numbers go up to 35, beyond what a 32-bit shift can
// hold.
void CGPUState::SetRenderDirty(int index, bool dirty)
{
    if (dirty)
        m_renderDirty |= uint64_t(1) << index;
    else
        m_renderDirty &= ~(uint64_t(1) << index);
}

// The 80 entries span two words. Entry 72, which is stage 7 kind 2, is bit 8 of the second word.
void CGPUState::SetSamplerDirty(int entry, bool dirty)
{
    uint64_t& word = m_samplerDirty[entry / 64];
    const uint64_t bit = uint64_t(1) << (entry % 64);
    if (dirty)
        word |= bit;
    else
        word &= ~bit;
}

void CGPUState::SetRenderState(int index, uint32_t value)
{
    if (index < 0 || index >= kGPURenderStates || m_requestedRender[index] == value) return;
    // Compared with the applied value, not the previous request, so a change undone before the
    // flush costs nothing: with 5 applied, asking for 6 sets the bit and asking for 5 again clears
    // it.
    SetRenderDirty(index, value != m_appliedRender[index]);
    m_requestedRender[index] = value;
    UpdateAnyDirty();
}

void CGPUState::SetSamplerState(int stage, int kind, uint32_t value)
{
    if (stage < 0 || stage >= kGPUSamplerStages || kind < 0 || kind >= kGPUSamplerKinds) return;
    // Samplers are stored flat, ten kinds to a stage: stage 3 kind 4 is entry 34. Flush and Pop
    // split the number again with / and %.
    const int e = stage * kGPUSamplerKinds + kind;
    if (m_requestedSampler[e] == value) return;
    SetSamplerDirty(e, value != m_appliedSampler[e]);
    m_requestedSampler[e] = value;
    UpdateAnyDirty();
}

void CGPUState::SetRenderStateFloat(int index, float value)
{
    // The comparison is then made on bits, so 0.0f and -0.0f count as different values.
    SetRenderState(index, GPUState_FloatBits(value));
}
void CGPUState::SetSamplerStateFloat(int stage, int kind, float value)
{
    SetSamplerState(stage, kind, GPUState_FloatBits(value));
}

uint32_t CGPUState::GetRenderState(int index) const
{
    return index < 0 || index >= kGPURenderStates ? 0 : m_requestedRender[index];
}

uint32_t CGPUState::GetSamplerState(int stage, int kind) const
{
    if (stage < 0 || stage >= kGPUSamplerStages || kind < 0 || kind >= kGPUSamplerKinds) return 0;
    return m_requestedSampler[stage * kGPUSamplerKinds + kind];
}

// The value last sent by Flush, or the default if none has been sent since SetDefaults; it can
// differ from GetSamplerState while a request is waiting.
uint32_t CGPUState::GetAppliedSamplerState(int stage, int kind) const
{
    if (stage < 0 || stage >= kGPUSamplerStages || kind < 0 || kind >= kGPUSamplerKinds) return 0;
    return m_appliedSampler[stage * kGPUSamplerKinds + kind];
}

void CGPUState::Flush()
{
    CProfileSection section(kPhaseGraphicsFlush);
    if (m_renderDirty) {
        for (int i = 0; i < kGPURenderStates; ++i) {
            if (!(m_renderDirty & (uint64_t(1) << i))) continue;
            g_StateManager.SetRenderState(i, m_requestedRender[i]);
            // The applied copy must follow each value sent, as the setters decide from it whether
            // a later request is a change.
            m_appliedRender[i] = m_requestedRender[i];
        }
        m_renderDirty = 0;
    }
    if (m_samplerDirty[0] | m_samplerDirty[1]) {
        for (int e = 0; e < kGPUSamplerEntries; ++e) {
            if (!(m_samplerDirty[e / 64] & (uint64_t(1) << (e % 64)))) continue;
            g_StateManager.SetSamplerState(e / kGPUSamplerKinds, e % kGPUSamplerKinds, m_requestedSampler[e]);
            m_appliedSampler[e] = m_requestedSampler[e];
        }
        m_samplerDirty[0] = m_samplerDirty[1] = 0;
    }
    // Both groups have been cleared by now, so the summary can be zeroed without UpdateAnyDirty.
    m_anyDirty = 0;
}

// Sends every state again, including those whose requested and applied values already agree.
void CGPUState::FlushAll()
{
    // Sets the low 36 bits, one for each render state. The samplers fill the first word below and
    // 80 - 64 = 16 bits of the second; bits beyond the last entry stay 0.
    m_renderDirty = (uint64_t(1) << kGPURenderStates) - 1;
    m_samplerDirty[0] = ~uint64_t(0);
    m_samplerDirty[1] = (uint64_t(1) << (kGPUSamplerEntries - 64)) - 1;
    UpdateAnyDirty();
    Flush();
}

// Saves the requested values only, leaving dirty bits and applied values alone. With all 32 levels
// in use it reports this and saves nothing.
void CGPUState::Push()
{
    if (m_depth >= kGPUStackDepth) {
        g_debugConsole->Output("GPU state stack has run out of space\n");
        return;
    }
    std::memcpy(m_stack[m_depth].render, m_requestedRender, sizeof m_requestedRender);
    std::memcpy(m_stack[m_depth].sampler, m_requestedSampler, sizeof m_requestedSampler);
    ++m_depth;
}

void CGPUState::Pop()
{
    if (m_depth <= 0)
        g_debugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    else
        --m_depth;
    // The depth has already been lowered, so it now indexes the level saved last.
    const Entry& e = m_stack[m_depth < 0 ? 0 : m_depth];
    // Goes through the setters so that the dirty bits are worked out afresh against the applied
    // values; copying the arrays back would leave the bits wrong.
    for (int i = 0; i < kGPURenderStates; ++i)
        if (e.render[i] != m_requestedRender[i]) SetRenderState(i, e.render[i]);
    for (int s = 0; s < kGPUSamplerEntries; ++s)
        if (e.sampler[s] != m_requestedSampler[s])
            SetSamplerState(s / kGPUSamplerKinds, s % kGPUSamplerKinds, e.sampler[s]);
}

void CGPUState::SetDefaults()
{
    GR_D3D_SetLegacyDefaults();
    for (int i = 0; i < kGPURenderStates; ++i)
        m_appliedRender[i] = m_requestedRender[i] = kGPUStateRenderDefaults[i];
    for (int e = 0; e < kGPUSamplerEntries; ++e)
        m_appliedSampler[e] = m_requestedSampler[e] = kGPUStateSamplerDefaults[e % kGPUSamplerKinds];
    // Everything is marked although both copies agree, so the next Flush sends the full set of
    // defaults.
    m_renderDirty = (uint64_t(1) << kGPURenderStates) - 1;
    m_samplerDirty[0] = ~uint64_t(0);
    m_samplerDirty[1] = (uint64_t(1) << (kGPUSamplerEntries - 64)) - 1;
    UpdateAnyDirty();
    std::memset(m_stack, 0, sizeof m_stack);
    m_depth = 0;
}

// State 0 is left out, so state 1 takes bytes 0..3 and state 35 bytes 136..139. Bytes are written
// one by one to fix the order on any machine: 0x01020304 is stored as 04 03 02 01. The caller
// provides all 140 bytes.
void CGPUState::WriteRenderStates(uint8_t* out) const
{
    for (int i = 1; i < kGPURenderStates; ++i) {
        const uint32_t v = m_requestedRender[i];
        uint8_t* p = out + (i - 1) * 4;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }
}
