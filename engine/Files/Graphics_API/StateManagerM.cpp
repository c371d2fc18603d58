/*
 * Collects numbered render and sampler states and turns the changed ones into device calls just
 * before drawing. The setters store a value in one shared block and raise the dirty bit of the
 * group that reads it; Flush then builds a description for each raised group and hands it to the
 * device. Factors, compare functions and stencil operations outside the accepted numbers are
 * replaced at flush time, so the block keeps what the caller passed. The built-in shaders' uniform
 * blocks use the same bits but go out only when Flush is told those shaders are in use. Code
 * writing through EditValues must raise its bits with MarkDirty.
 */
#include "Files/Graphics_API/StateManagerM.h"

#include "Files/Graphics/Matrix_Class.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_3D_Light.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "os/Gpu.h"

#include <cstring>

StateManager g_StateManager;

// Keeps 2 to 11, 14 and 15. The rest, such as 12, 13 or a negative number, becomes 1 and does not
// reach the blend description.
int StateManager_ColourBlend(int f)
{
    return (f >= 2 && f <= 11) || f == 14 || f == 15 ? f : 1;
}

// The alpha half accepts fewer distinct factors, so pairs fold together: 3 and 5 give 5, 4 and 6
// give 6, 7 and 9 give 7, 8 and 10 give 8. The number 9 therefore stays 9 as a colour factor but
// turns into 7 as an alpha factor.
int StateManager_AlphaBlend(int f)
{
    switch (f) {
        case 2:
            return 2;
        case 3:
        case 5:
            return 5;
        case 4:
        case 6:
            return 6;
        case 7:
        case 9:
            return 7;
        case 8:
        case 10:
            return 8;
        case 11:
        case 14:
        case 15:
            return f;
        default:
            return 1;
    }
}

int StateManager_Compare(int f)
{
    // 8 needs no test of its own: it falls outside 1 to 7 and comes back as 8, the same result as
    // for 0 or an invalid number.
    return f >= 1 && f <= 7 ? f : 8;
}
int StateManager_StencilOp(int op)
{
    return op >= 2 && op <= 8 ? op : 1;
}

// Makes no device call, so several changes to one group before a draw cost a single description.
// The old value is not compared: writing the same number again still raises the bit.
void StateManager::SetRenderState(int index, uint32_t value)
{
    TStateValues& v = m_values;
    const int32_t iv = int32_t(value);
    switch (index) {
        case 1:
            v.depthEnable = value != 0;
            // Outside version 2 projects, depth writing follows the depth test, so a separate
            // write setting (case 4) has to come after this one to survive.
            if (!g_GR_Version2Project) v.depthWrite = value != 0;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 2:
            v.fillMode = iv;
            m_dirty |= kSMDirtyRaster;
            break;
        case 4:
            v.depthWrite = value != 0;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 5:
            v.alphaTestEnable = value != 0;
            m_dirty |= kSMDirtyPixelConstants;
            break;
        case 6:
            v.colourSrc = iv;
            m_dirty |= kSMDirtyBlend;
            break;
        case 7:
            v.colourDst = iv;
            m_dirty |= kSMDirtyBlend;
            break;
        case 34:
            v.alphaSrc = iv;
            m_dirty |= kSMDirtyBlend;
            break;
        case 35:
            v.alphaDst = iv;
            m_dirty |= kSMDirtyBlend;
            break;
        case 8:
            v.cullMode = iv;
            m_dirty |= kSMDirtyRaster;
            break;
        case 9:
            v.depthFunc = iv;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 10:
            v.alphaTestRef = iv;
            m_dirty |= kSMDirtyPixelConstants;
            break;
        case 12:
            v.blendEnable = value != 0;
            m_dirty |= kSMDirtyBlend;
            break;
        case 13:
            v.fogEnable = value != 0;
            // The fog switch is stored in two uniform blocks, the pixel one and the fog one, so
            // both have to be sent again.
            m_dirty |= kSMDirtyPixelConstants | kSMDirtyFogConstants;
            break;
        case 15:
            v.fogColour = value;
            m_dirty |= kSMDirtyPixelConstants;
            break;
        case 17:
            // Fog distances are floats, so the 32-bit value goes through GPUState_BitsFloat
            // instead of the integer cast used for factors and modes.
            v.fogStart = GPUState_BitsFloat(value);
            m_dirty |= kSMDirtyFogConstants;
            break;
        case 18:
            v.fogEnd = GPUState_BitsFloat(value);
            m_dirty |= kSMDirtyFogConstants;
            break;
        case 21:
            v.lightingEnable = value != 0;
            // The lighting switch is the first word of the fog block, which is why it raises the
            // fog bit. The light bit covers the light table.
            m_dirty |= kSMDirtyFogConstants;
            break;
        case 24:
            v.colourWriteMask = iv;
            m_dirty |= kSMDirtyBlend;
            break;
        case 25:
            v.stencilEnable = value != 0;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 26:
            v.stencilFail = iv;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 27:
            v.stencilDepthFail = iv;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 28:
            v.stencilPass = iv;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 29:
            v.stencilFunc = iv;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 30:
            v.stencilRef = iv;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 31:
            v.stencilReadMask = iv;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        case 32:
            v.stencilWriteMask = iv;
            m_dirty |= kSMDirtyDepthStencil;
            break;
        default:
            break;  // shading, fog modes, alpha function and the unused slots have no device state
    }
}

void StateManager::SetSamplerState(int stage, int kind, uint32_t value)
{
    // The per-stage arrays hold eight entries, and the dirty bits end there too: stage 8 would
    // shift into bit 12, which belongs to the pixel constants.
    if (stage < 0 || stage > 7) return;
    TStateValues& v = m_values;
    switch (kind) {
        case 0:
            v.magFilter[stage] = int32_t(value);
            break;
        case 1:
            v.minFilter[stage] = int32_t(value);
            break;
        case 2:
            v.addressU[stage] = int32_t(value);
            break;
        case 3:
            v.addressV[stage] = int32_t(value);
            break;
        case 4:
            v.mipFilter[stage] = int32_t(value);
            break;
        case 5:
            v.minLod[stage] = GPUState_BitsFloat(value);
            break;
        case 6:
            v.maxLod[stage] = GPUState_BitsFloat(value);
            break;
        case 7:
            v.lodBias[stage] = GPUState_BitsFloat(value);
            break;
        case 8:
            v.maxAnisotropy[stage] = int32_t(value);
            break;
        default:
            return;  // mip enable is read by the texture binding, not the sampler
    }
    // Kept on purpose: a stage with no texture keeps its old sampler until one is bound.
    if (GR_D3D_GetStageTexture(stage)) m_dirty |= kSMDirtySampler0 << stage;
}

namespace {
void StateManager_PutI32(uint8_t* p, int32_t v)
{
    // memcpy writes into the byte block without the alignment and aliasing trouble of a pointer
    // cast.
    std::memcpy(p, &v, 4);
}
void StateManager_PutF32(uint8_t* p, float v)
{
    std::memcpy(p, &v, 4);
}

// Fills each block at fixed byte offsets, so an offset or size changed here has to change in the
// built-in shaders as well. The bits are tested but not cleared; Flush does that afterwards.
void StateManager_UploadConstants(IGpu* gpu, uint32_t dirty, const TStateValues& v)
{
    if (dirty & kSMDirtyMatrices) {
        const WVPMatrices& wvp = GR_D3D_GetWVP();
        uint8_t block[192];
        std::memcpy(block, wvp.m[kMatrixWorld].m, 64);
        std::memcpy(block + 64, wvp.m[kMatrixWorldView].m, 64);
        std::memcpy(block + 128, wvp.m[kMatrixWorldViewProj].m, 64);
        gpu->SetUniformBlock(kSMSlotMatrices, block, sizeof block);
    }
    if (dirty & kSMDirtyFogConstants) {
        uint8_t block[16];
        const float range = v.fogEnd - v.fogStart;
        StateManager_PutI32(block, v.lightingEnable ? 1 : 0);
        StateManager_PutI32(block + 4, v.fogEnable ? 1 : 0);
        StateManager_PutF32(block + 8, v.fogStart);
        // The reciprocal is worked out once here: start 100 and end 300 give 1 / 200 = 0.005. An
        // empty or reversed range gives 1, which avoids dividing by zero.
        StateManager_PutF32(block + 12, range > 0.0f ? 1.0f / range : 1.0f);
        gpu->SetUniformBlock(kSMSlotFog, block, sizeof block);
    }
    if (dirty & kSMDirtyLightConstants) {
        const TLightTable& lt = D3D_GetLightTable();
        // 4 ambient floats plus 2 kinds of 8 lights at 8 floats each: 4 + 2 * 8 * 8 = 132.
        float block[132];
        for (int c = 0; c < 4; ++c)
            block[c] =
                c == 3 ? float(lt.ambient >> 24) / 255.0f : float((lt.ambient >> (8 * c)) & 0xFF) / 255.0f;
        for (int kind = 0; kind < 2; ++kind) {
            for (int i = 0; i < 8; ++i) {
                // A light keeps its table index within its kind's half. Light 3 of kind 1 starts
                // at float 4 + 64 + 24 = 92.
                float* e = block + 4 + kind * 64 + i * 8;
                if (lt.enabled[i] && lt.kind[i] == kind) {
                    std::memcpy(e, lt.pos[i], 16);
                    std::memcpy(e + 4, lt.colour[i], 16);
                } else {
                    // Disabled lights and those of the other kind get a zero colour, so all 16
                    // entries hold defined values and nothing from the stack is sent.
                    const float none[8] = {0, 1, 0, 1, 0, 0, 0, 0};
                    std::memcpy(e, none, 32);
                }
            }
        }
        gpu->SetUniformBlock(kSMSlotLights, block, sizeof block);
    }
    if (dirty & kSMDirtyPixelConstants) {
        // Zeroed first because the fields end at byte 24 and the whole 32 bytes are sent.
        uint8_t block[32] = {};
        StateManager_PutI32(block, v.fogEnable ? 1 : 0);
        // The lowest byte of the fog colour goes first, and 0.003921569 is about 1 / 255, so a
        // byte of 255 becomes roughly 1.0.
        for (int c = 0; c < 3; ++c)
            StateManager_PutF32(block + 4 + 4 * c, float((v.fogColour >> (8 * c)) & 0xFF) * 0.003921569f);
        StateManager_PutI32(block + 16, v.alphaTestEnable ? 1 : 0);
        StateManager_PutF32(block + 20, float(v.alphaTestRef) / 255.0f);
        gpu->SetUniformBlock(kSMSlotPixel, block, sizeof block);
    }
}

TGpuSamplerState StateManager_Sampler(const TStateValues& v, int s)
{
    TGpuSamplerState d;
    // mipFilter selects between three cases: 2 asks for anisotropic filtering, 1 for linear mips,
    // and other values for neither.
    d.anisotropic = v.mipFilter[s] == 2;
    d.minLinear = v.minFilter[s] == 1;
    d.magLinear = v.magFilter[s] == 1;
    d.mipLinear = v.mipFilter[s] == 1;
    d.clampU = v.addressU[s] != 0;
    d.clampV = v.addressV[s] != 0;
    d.minLod = v.minLod[s];
    d.maxLod = v.maxLod[s];
    d.lodBias = v.lodBias[s];
    d.maxAnisotropy = v.maxAnisotropy[s];
    return d;
}
}  // namespace

// Meant to run before a draw. With builtin false the constant blocks are held back, yet blend,
// depth-stencil, raster and sampler changes still go out.
void StateManager::Flush(bool builtin)
{
    if (!m_dirty) return;
    IGpu* gpu = GR_D3D_Device();
    // Without a device the bits stay up, so nothing set so far is lost and a later call sends it.
    if (!gpu) return;
    const TStateValues& v = m_values;
    if (builtin) StateManager_UploadConstants(gpu, m_dirty, v);
    if (m_dirty & kSMDirtyBlend) {
        TGpuBlendState b;
        b.enable = v.blendEnable;
        b.srcColour = uint8_t(StateManager_ColourBlend(v.colourSrc));
        b.dstColour = uint8_t(StateManager_ColourBlend(v.colourDst));
        b.srcAlpha = uint8_t(StateManager_AlphaBlend(v.alphaSrc));
        b.dstAlpha = uint8_t(StateManager_AlphaBlend(v.alphaDst));
        b.writeMask = uint8_t(v.colourWriteMask & 15);
        gpu->SetBlendState(b);
    }
    if (m_dirty & kSMDirtyDepthStencil) {
        TGpuDepthStencilState d;
        d.depthEnable = v.depthEnable;
        d.depthWrite = v.depthWrite;
        d.depthFunc = uint8_t(StateManager_Compare(v.depthFunc));
        d.stencilEnable = v.stencilEnable;
        d.stencilReadMask = uint8_t(v.stencilReadMask);
        d.stencilWriteMask = uint8_t(v.stencilWriteMask);
        d.stencilFail = uint8_t(StateManager_StencilOp(v.stencilFail));
        d.stencilDepthFail = uint8_t(StateManager_StencilOp(v.stencilDepthFail));
        d.stencilPass = uint8_t(StateManager_StencilOp(v.stencilPass));
        d.stencilFunc = uint8_t(StateManager_Compare(v.stencilFunc));
        d.stencilRef = uint32_t(v.stencilRef);
        gpu->SetDepthStencilState(d);
    }
    if (m_dirty & kSMDirtyRaster) {
        TGpuRasterState r;
        r.wireframe = v.fillMode == 1 || v.fillMode == 2;
        // Cull modes other than 1 and 2 are passed on as 0.
        r.cull = uint8_t(v.cullMode == 1 || v.cullMode == 2 ? v.cullMode : 0);
        gpu->SetRasterState(r);
    }
    for (int s = 0; s < 8; ++s) {
        if (!(m_dirty & (kSMDirtySampler0 << s))) continue;
        gpu->SetSamplerState(s, StateManager_Sampler(v, s));
        m_dirty &= ~(kSMDirtySampler0 << s);
    }
    // After a draw with other shaders the constant bits survive. If blend and fog were dirty,
    // blend is now done and fog waits for the next call with builtin true.
    m_dirty = builtin ? 0 : (m_dirty & kSMDirtyConstants);
}

// Restores a basic drawing setup but leaves depth function, depth writing, stencil, fog, alpha
// test and sampler values as they are.
void StateManager::ResetBase()
{
    m_dirty |= kSMDirtyAllStates;
    m_values.lightingEnable = true;
    m_values.blendEnable = false;
    m_values.depthEnable = true;
    m_values.fillMode = 3;
    m_values.colourSrc = m_values.alphaSrc = 2;
    m_values.colourDst = m_values.alphaDst = 1;
    m_values.cullMode = 0;
}

// There is one saved copy, so a second Save before Restore replaces the first. Dirty bits are not
// part of it.
void StateManager::Save()
{
    m_saved = m_values;
}

void StateManager::Restore()
{
    m_values = m_saved;
    // The device may hold anything set since Save, so all groups in the value block are sent
    // again. Matrices and lights live elsewhere and are not marked.
    m_dirty |= kSMDirtyAllStates;
}

// The device keeps no per-object state for us; everything is re-sent on the next flush.
void StateManager::ReleaseAll()
{
    // Unlike Restore, this also raises the matrix and light bits.
    m_dirty = 0xFFFFFFFFu;
}
