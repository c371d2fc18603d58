// Drawing skeletons: the entry points for an instance's own skeleton and for the draw
// built-ins, the slot renderer that feeds the vertex batch, and the bounding-box outlines.
#include "Files/Animation/SkeletonInstance_Class.h"

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skel_Clipping.h"
#include "Files/Animation/Skel_Skeleton.h"
#include "Files/Animation/Skel_State.h"
#include "Files/Animation/Skeleton_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/ShaderM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Object/Instance_Class.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// Render-state numbers of the four blend factors, and the blend constants the slots use.
enum : int {
    kSkelDraw_SrcBlend = 6,
    kSkelDraw_DestBlend = 7,
    kSkelDraw_SrcBlendAlpha = 34,
    kSkelDraw_DestBlendAlpha = 35
};
enum : uint32_t {
    kSkelDraw_One = 2,
    kSkelDraw_InvSrcColour = 4,
    kSkelDraw_SrcAlpha = 5,
    kSkelDraw_InvSrcAlpha = 6,
    kSkelDraw_DestColour = 9
};

// (source, destination) per slot blend mode, straight then premultiplied alpha.
constexpr uint32_t kSkelDraw_Blends[4][2][2] = {
    {{kSkelDraw_SrcAlpha, kSkelDraw_InvSrcAlpha}, {kSkelDraw_One, kSkelDraw_InvSrcAlpha}},
    {{kSkelDraw_SrcAlpha, kSkelDraw_One}, {kSkelDraw_One, kSkelDraw_One}},
    {{kSkelDraw_DestColour, kSkelDraw_InvSrcAlpha}, {kSkelDraw_DestColour, kSkelDraw_InvSrcAlpha}},
    {{kSkelDraw_One, kSkelDraw_InvSrcColour}, {kSkelDraw_One, kSkelDraw_InvSrcColour}},
};

constexpr uint16_t kSkelDraw_QuadTriangles[6] = {0, 1, 2, 2, 3, 0};

// Kept between calls: world vertices of the slot being drawn, and the tint-black uniform of
// the shader seen last with the value it was given.
struct TSkelDrawState
{
    std::vector<float> world = std::vector<float>(8);
    const CShader* shader = nullptr;
    int uniform = -1;
    bool uniformStale = true;
    float tint[4] = {};
};
TSkelDrawState SkelDraw_state;

// A colour channel product as a byte: truncated, and held to 0..255 so that a channel over 1
// never spills into its neighbour.
uint32_t SkelDraw_Byte(float v)
{
    const float b = v * 255.0f;
    return !(b > 0) ? 0u : b >= 255.0f ? 255u : uint32_t(b);
}

const char* SkelDraw_Name(const char* name)
{
    return name && *name ? name : nullptr;
}

// The animation on track 0 and the skin become the named ones (the first animation and the
// default skin for none), changed only when they differ from what the skeleton has, so that
// an instance's own skeleton keeps its place in the animation from draw to draw.
void SkelDraw_Choose(CSkeletonInstance& s, const char* animation, const char* skin, bool setupPose)
{
    if (!s.m_skeletonData || !s.m_skeleton) return;
    const CSkelData& data = *s.m_skeletonData;
    const TSkelAnimation* wanted = animation                   ? data.FindAnimation(animation)
                                   : data.m_animations.empty() ? nullptr
                                                               : data.m_animations.front().get();
    if (wanted && s.GetAnimationName(0) != wanted->name) s.SetAnimation(wanted->name.c_str());
    const TSkelSkin* skinWanted = skin ? data.FindSkin(skin) : data.DefaultSkin();
    if (skinWanted && s.m_skeleton->m_skin != skinWanted) {
        s.m_skeleton->SetSkin(skinWanted);
        setupPose = true;
    }
    if (setupPose) s.m_skeleton->SetSlotsToSetupPose();
}

void SkelDraw_Line(float x1, float y1, float x2, float y2, bool shader, uint32_t colour)
{
    if (!shader) {
        GR_Draw_Line(x1, y1, x2, y2);
        return;
    }
    auto* v = static_cast<VertexPosColourTex*>(
        GR_D3D_AllocVerts(kPrimLineList, GR_D3D_GetWhiteTexture(), kVertexFormatPosColourTex, 2));
    if (!v) return;
    const float z = GR_Draw_GetDepth();
    v[0] = {0, 0, colour, x1, y1, z};
    v[1] = {0, 0, colour, x2, y2, z};
}

// Triangles (count indices) of one slot into the batch, in pieces the batch can take.
template <typename TIndex>
void SkelDraw_Triangles(GPUTexture* texture, const float* xy, const float* uv, const TIndex* indices,
                        size_t count, uint32_t colour)
{
    const size_t most = size_t(GR_D3D_GetMaxBatchVerts()) / 3 * 3;
    const float z = GR_Draw_GetDepth();
    for (size_t at = 0; at < count; at += most) {
        const size_t n = std::min(most, count - at) / 3 * 3;
        if (n == 0) break;
        auto* v = static_cast<VertexPosColourTex*>(
            GR_D3D_AllocVerts(kPrimTriangleList, texture, kVertexFormatPosColourTex, int(n)));
        if (!v) return;
        for (size_t i = 0; i < n; ++i) {
            const size_t k = size_t(indices[at + i]);
            v[i] = {uv[2 * k], uv[2 * k + 1], colour, xy[2 * k], xy[2 * k + 1], z};
        }
    }
}

// The indices of a mesh all name its vertices (checked when it was read); still, a vertex
// count of 0 draws nothing.
bool SkelDraw_MeshUsable(const CSkelMeshAttachment& m)
{
    return m.m_vertexCount > 0 && m.m_uvs.size() >= size_t(m.m_vertexCount) * 2 && !m.m_triangles.empty();
}

constexpr int kSkelDraw_BlendStates[4] = {kSkelDraw_SrcBlend, kSkelDraw_DestBlend, kSkelDraw_SrcBlendAlpha,
                                          kSkelDraw_DestBlendAlpha};

// The blend factors of a slot's blend mode, for colour and alpha alike.
void SkelDraw_SetSlotBlend(int blendMode, bool premultiplied)
{
    const uint32_t* f = kSkelDraw_Blends[std::clamp(blendMode, 0, 3)][premultiplied ? 1 : 0];
    g_GPUState.SetRenderState(kSkelDraw_SrcBlend, f[0]);
    g_GPUState.SetRenderState(kSkelDraw_SrcBlendAlpha, f[0]);
    g_GPUState.SetRenderState(kSkelDraw_DestBlend, f[1]);
    g_GPUState.SetRenderState(kSkelDraw_DestBlendAlpha, f[1]);
}

// The current shader's tint-black uniform, looked up again only when the shader changes.
void SkelDraw_FindTintUniform(TSkelDrawState& st)
{
    const CShader* shader = Shader_GetCurrent();
    if (shader == st.shader) return;
    st.shader = shader;
    st.uniform = -1;
    if (shader && shader->m_object >= 0)
        st.uniform = ShaderObject_GetUniform(ShaderObject_Get(shader->m_object), "qb_SpineTintBlackColour");
    st.uniformStale = true;
}

// What a region or mesh attachment draws: its colour, its world vertices (left in st.world),
// texture coordinates, indices and texture. A mesh that cannot be drawn gives no indices.
struct TSkelDrawPiece
{
    TSkelColour colour{1, 1, 1, 1};
    const float* uvs = nullptr;
    const uint16_t* triangles = nullptr;
    size_t indexCount = 0;
    int32_t texture = -1;
};
TSkelDrawPiece SkelDraw_Piece(CSkeleton& skeleton, CSkelSlot& slot, const CSkelAttachment& attachment,
                              TSkelDrawState& st)
{
    TSkelDrawPiece piece;
    if (attachment.m_kind == ESkelAttachment::Region) {
        const auto& region = static_cast<const CSkelRegionAttachment&>(attachment);
        piece.colour = region.m_colour;
        region.ComputeWorldVertices(*slot.m_bone, st.world.data());
        piece.uvs = region.m_uvs;
        piece.triangles = kSkelDraw_QuadTriangles;
        piece.indexCount = 6;
        piece.texture = region.m_texture;
    } else if (attachment.m_kind == ESkelAttachment::Mesh) {
        const auto& mesh = static_cast<const CSkelMeshAttachment&>(attachment);
        piece.colour = mesh.m_colour;
        if (SkelDraw_MeshUsable(mesh)) {
            const size_t need = size_t(mesh.m_vertexCount) * 2;
            if (st.world.size() < need) st.world.resize(need);
            mesh.ComputeWorldVertices(skeleton, slot, st.world.data());
            piece.uvs = mesh.m_uvs.data();
            piece.triangles = mesh.m_triangles.data();
            piece.indexCount = mesh.m_triangles.size();
        }
        piece.texture = mesh.m_texture;
    }
    return piece;
}

// The slot's dark colour to the tint-black uniform, when the shader has one; the batch drawn
// so far is flushed first whenever the value changes.
void SkelDraw_Tint(TSkelDrawState& st, const CSkelSlot& slot, float cr, float cg, float cb, float alpha)
{
    if (st.uniform < 0) return;
    const float dark[4] = {slot.m_hasDark ? slot.m_dark.r * cr : 0.0f,
                           slot.m_hasDark ? slot.m_dark.g * cg : 0.0f,
                           slot.m_hasDark ? slot.m_dark.b * cb : 0.0f, alpha};
    if (!st.uniformStale && std::memcmp(dark, st.tint, sizeof dark) == 0) return;
    GR_D3D_FlushBatch();
    Shader_WriteFloats(st.uniform, dark, 4);
    std::memcpy(st.tint, dark, sizeof dark);
    st.uniformStale = false;
}
}  // namespace

void CSkeletonSprite::Draw(float frame, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha)
{
    CInstance* instance = Skeleton_CurrentInstance();
    CSkeletonInstance* skeleton = instance ? instance->GetSkeleton() : nullptr;
    if (!skeleton || skeleton->m_sprite != this) {
        DrawSkeleton(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    // Game code run by the skeleton's events may destroy it: it stays until this call ends.
    const TSkeletonBusy busy(skeleton);
    Skel_SetYDown(true);
    skeleton->Pose(frame, x, y, xscale, yscale, angle, instance, nullptr);
    RenderSkeleton(*skeleton, colour, alpha);
    if (skeleton->m_drawCollision) skeleton->DrawBounds();
}

CSkeletonInstance& CSkeletonSprite::OwnOrTemporary(CInstance* instance,
                                                   std::unique_ptr<CSkeletonInstance>& temporary)
{
    CSkeletonInstance* own = instance ? instance->GetSkeleton() : nullptr;
    if (own && own->m_sprite == this) return *own;
    temporary = std::make_unique<CSkeletonInstance>(*this);
    return *temporary;
}

void CSkeletonSprite::DrawSkeleton(const char* animation, const char* skin, float frame, float x, float y,
                                   float xscale, float yscale, float angle, uint32_t colour, float alpha,
                                   CInstance* instance)
{
    if (!m_skeletonData) return;
    Skel_SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temporary;
    CSkeletonInstance& s = OwnOrTemporary(instance, temporary);
    const TSkeletonBusy busy(temporary ? nullptr : &s);
    SkelDraw_Choose(s, SkelDraw_Name(animation), SkelDraw_Name(skin), false);
    s.Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    RenderSkeleton(s, colour, alpha);
}

void CSkeletonSprite::DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y,
                                       float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    if (!m_skeletonData) return;
    Skel_SetYDown(true);
    CSkeletonInstance s(*this);
    SkelDraw_Choose(s, SkelDraw_Name(animation), SkelDraw_Name(skin), true);
    s.PoseAtTime(time, x, y, xscale, yscale, angle);
    RenderSkeleton(s, colour, alpha);
}

void CSkeletonSprite::DrawSkeletonInstance(const CSkeletonInstance& source, const char* animation,
                                           const char* skin, float frame, float x, float y, float xscale,
                                           float yscale, float angle, uint32_t colour, float alpha)
{
    if (!source.m_skeleton) return;
    Skel_SetYDown(true);
    CSkeletonInstance s(source, true);
    SkelDraw_Choose(s, SkelDraw_Name(animation), SkelDraw_Name(skin), true);
    s.Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    // The setup pose above let go of the attachments made at run time that the source shows.
    for (size_t i = 0; i < source.m_skeleton->m_slots.size() && i < s.m_skeleton->m_slots.size(); ++i)
        if (const CSkelAttachment* a = source.m_skeleton->m_slots[i].m_attachment)
            s.SetAttachment(source.m_skeleton->m_slots[i].m_data->name.c_str(), a->m_name.c_str(), true);
    RenderSkeleton(s, colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xscale,
                                    float yscale, float angle)
{
    if (!m_skeletonData) return;
    Skel_SetYDown(true);
    CSkeletonInstance s(*this);
    SkelDraw_Choose(s, SkelDraw_Name(animation), nullptr, false);
    s.Pose(frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    s.DrawBounds();
}

void CSkeletonSprite::RenderSkeleton(CSkeletonInstance& instance, uint32_t colour, float alpha)
{
    if (!instance.m_skeleton) return;
    CSkeleton& skeleton = *instance.m_skeleton;
    TSkelDrawState& st = SkelDraw_state;
    const bool blendModes = Graphics_SkeletonBlendModes();
    uint32_t saved[4] = {};
    if (blendModes)
        for (int i = 0; i < 4; ++i) saved[i] = g_GPUState.GetRenderState(kSkelDraw_BlendStates[i]);
    const float cr = float(colour & 0xFF) / 255.0f, cg = float((colour >> 8) & 0xFF) / 255.0f;
    const float cb = float((colour >> 16) & 0xFF) / 255.0f;
    SkelDraw_FindTintUniform(st);

    for (CSkelSlot* slot : skeleton.m_drawOrder) {
        const CSkelAttachment* attachment = slot->m_attachment;
        if (!attachment) {
            if (m_clipper) m_clipper->ClipEnd(*slot);
            continue;
        }
        if (blendModes) SkelDraw_SetSlotBlend(slot->m_data->blendMode, m_premultiplied);
        if (attachment->m_kind == ESkelAttachment::Clipping) {
            if (!m_clipper) m_clipper = std::make_unique<CSkelClipper>();
            m_clipper->ClipStart(skeleton, *slot, static_cast<const CSkelClippingAttachment&>(*attachment));
            continue;
        }
        const TSkelDrawPiece piece = SkelDraw_Piece(skeleton, *slot, *attachment, st);
        const TSkelColour& a = piece.colour;
        const uint32_t packed = SkelDraw_Byte(skeleton.m_colour.r * slot->m_colour.r * a.r * cr) |
                                (SkelDraw_Byte(skeleton.m_colour.g * slot->m_colour.g * a.g * cg) << 8) |
                                (SkelDraw_Byte(skeleton.m_colour.b * slot->m_colour.b * a.b * cb) << 16) |
                                (SkelDraw_Byte(skeleton.m_colour.a * slot->m_colour.a * a.a * alpha) << 24);
        SkelDraw_Tint(st, *slot, cr, cg, cb, alpha);

        GPUTexture* gpu = piece.texture >= 0 ? GR_Texture_GetGPUTexture(piece.texture) : nullptr;
        if (piece.indexCount > 0 && gpu) {
            if (m_clipper && m_clipper->IsClipping()) {
                m_clipper->ClipTriangles(st.world.data(), piece.uvs, piece.triangles, piece.indexCount);
                const std::vector<uint32_t>& clipped = m_clipper->Triangles();
                if (!clipped.empty())
                    SkelDraw_Triangles(gpu, m_clipper->Vertices().data(), m_clipper->UVs().data(),
                                       clipped.data(), clipped.size(), packed);
            } else {
                SkelDraw_Triangles(gpu, st.world.data(), piece.uvs, piece.triangles, piece.indexCount,
                                   packed);
            }
        }
        if (m_clipper) m_clipper->ClipEnd(*slot);
    }
    if (m_clipper) m_clipper->ClipEnd();
    if (blendModes)
        for (int i = 0; i < 4; ++i) g_GPUState.SetRenderState(kSkelDraw_BlendStates[i], saved[i]);
}

void CSkeletonInstance::DrawBounds()
{
    if (!m_skeleton || m_bounds.Count() == 0) return;
    const bool shader = Shader_GetCurrent() != nullptr;
    const uint32_t colour = GR_Draw_GetColour();
    const float l = m_bounds.m_minX, t = m_bounds.m_minY, r = m_bounds.m_maxX, b = m_bounds.m_maxY;
    SkelDraw_Line(l, t, l, b, shader, colour);
    SkelDraw_Line(l, b, r, b, shader, colour);
    SkelDraw_Line(r, b, r, t, shader, colour);
    SkelDraw_Line(r, t, l, t, shader, colour);
    for (int32_t i = 0; i < m_bounds.Count(); ++i) {
        const std::vector<float>& p = m_bounds.Polygon(i);
        const size_t n = p.size() / 2;
        for (size_t k = 0; k < n; ++k) {
            const size_t j = (k + 1) % n;
            SkelDraw_Line(p[2 * k], p[2 * k + 1], p[2 * j], p[2 * j + 1], shader, colour);
        }
    }
}
