/*
 * Checks how vertex requests gather into batches and reach the device, using a device that records
 * its draws. Reserved vertices stay pending until GR_D3D_FlushBatch, or until a request arrives
 * that cannot join them; the tests then read counts, state, bytes and offsets back from
 * m_gpu->m_draws. Pending vertices and render state carry over from one call to the next, so a
 * test flushes before it counts the last batch, and loops over several cases clear the record
 * before each one.
 */
#include "Files/Graphics_API/VertexBuilderM.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/StateManagerM.h"
#include "support/GpuEngine.h"

#include <cstring>
#include <vector>

namespace {
class VertexBatch : public GpuNullEngineTest
{
protected:
    // Created on first use and kept for the rest of the test, so repeated calls name the same
    // texture and cannot split a batch by themselves. The 2 by 2 pixels at four bytes each make
    // the 16 bytes passed as the size.
    GPUTexture* Texture()
    {
        if (m_texture < 0) {
            const uint32_t px[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
            m_texture = GR_Texture_CreateFromPixels(2, 2, reinterpret_cast<const uint8_t*>(px), sizeof px);
        }
        return GR_Texture_GetGPUTexture(m_texture);
    }
    // Reserves six plain triangle-list vertices of 24 bytes, not a GR_D3D_AllocQuad quad, so
    // batches built from it count as ordinary triangles. A null texture is a valid argument and
    // differs from Texture() when batches are compared.
    void Quad(GPUTexture* t)
    {
        auto* v = static_cast<VertexPosColourTex*>(GR_D3D_AllocVerts(kPrimTriangleList, t, 24, 6));
        std::memset(v, 0, 6 * sizeof *v);
    }
    int m_texture = -1;
};

TEST_F(VertexBatch, SameTextureAndStateMergeIntoOneDraw)
{
    Quad(Texture());
    Quad(Texture());
    GR_D3D_FlushBatch();
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);
    EXPECT_EQ(m_gpu->m_draws[0].draw.vertexCount, 12);
    EXPECT_EQ(m_gpu->m_draws[0].draw.topology, EGpuTopology::Triangles);
}

// Only a batch that holds nothing but quads of GR_D3D_AllocQuad may be drawn from four
// vertices a quad; one request of other triangles in it (or before it) keeps all six.
TEST_F(VertexBatch, OnlyBatchesOfQuadsAloneAreMarkedAsQuads)
{
    struct Case
    {
        const char* name;
        const char* requests;  // q a quad, t three vertices of other triangles
        bool quads;
    };
    const Case cases[] = {{"quads", "qq", true},
                          {"triangles after quads", "qqt", false},
                          {"quads after triangles", "ttqq", false},
                          {"triangles", "tt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the draws of earlier cases would still be counted and the size check below
        // would fail from the second case on.
        m_gpu->m_draws.clear();
        for (const char* r = c.requests; *r; ++r) {
            void* v = *r == 'q' ? static_cast<void*>(GR_D3D_AllocQuad(Texture()))
                                : GR_D3D_AllocVerts(kPrimTriangleList, Texture(), 24, 3);
            // A quad reserves room for six vertices even when its writer fills only four, so
            // clearing all six stays inside the reservation.
            std::memset(v, 0, (*r == 'q' ? 6 : 3) * sizeof(VertexPosColourTex));
        }
        GR_D3D_FlushBatch();
        // Mixed requests still merge: "qqt" is one draw of 6 + 6 + 3 = 15 vertices, and only its
        // quads mark is lost.
        ASSERT_EQ(m_gpu->m_draws.size(), 1u);
        EXPECT_EQ(m_gpu->m_draws[0].draw.quads, c.quads);
    }
}

// A quad's writer gives four corners; every draw is recorded with the six vertices TL, TR, BR,
// BR, BL, TL of each quad wherever it sits among other triangles, and a batch of quads alone
// goes to the device as four vertices a quad.
TEST_F(VertexBatch, QuadsAreDrawnAsTheirSixVerticesAndUploadedAsFourCorners)
{
    struct Case
    {
        const char* name;
        const char* requests;  // q a quad, t three vertices of other triangles
        int uploaded;          // vertices the next draw's offset shows were uploaded
    };
    // Quads alone upload four vertices each, so "qqq" takes 3 * 4 = 12. One triangle in the batch
    // brings back six a quad: "qtq" takes 6 + 3 + 6 = 15 and "tq" takes 3 + 6 = 9.
    const Case cases[] = {{"quads", "qqq", 12},
                          {"triangles between quads", "qtq", 15},
                          {"quads after triangles", "tqq", 15},
                          {"a quad after triangles", "tq", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecord();
        std::vector<float> want;
        // Every vertex written gets its own number as x, so a swapped, lost or repeated vertex
        // shows up in the comparison.
        float mark = 1;
        for (const char* r = c.requests; *r; ++r) {
            if (*r == 'q') {
                VertexPosColourTex* v = GR_D3D_AllocQuad(Texture());
                const float tl = mark++, tr = mark++, br = mark++, bl = mark++;
                const float corners[4] = {tl, tr, br, bl};
                for (int k = 0; k < 4; ++k) v[k] = {0, 0, 0xFFFFFFFFu, corners[k], 0, 0};
                // The first quad of "qqq" writes 1, 2, 3, 4 and must be recorded as 1, 2, 3, 3, 4,
                // 1.
                want.insert(want.end(), {tl, tr, br, br, bl, tl});
            } else {
                auto* v =
                    static_cast<VertexPosColourTex*>(GR_D3D_AllocVerts(kPrimTriangleList, Texture(), 24, 3));
                for (int k = 0; k < 3; ++k) {
                    v[k] = {0, 0, 0xFFFFFFFFu, mark, 0, 0};
                    want.push_back(mark++);
                }
            }
        }
        GR_D3D_FlushBatch();
        // A probe draw with the same 24-byte vertices: it starts where the upload before it ended,
        // so its offset reveals how much the batch under test really took. Its own contents are
        // never compared.
        GR_D3D_AllocVerts(kPrimTriangleList, nullptr, 24, 3);
        GR_D3D_FlushBatch();
        ASSERT_EQ(m_gpu->m_draws.size(), 2u);
        // The difference of offsets below means something only while both draws lie in the same
        // buffer.
        ASSERT_EQ(m_gpu->m_draws[0].draw.buffer, m_gpu->m_draws[1].draw.buffer);
        const TNullGpuDraw& d = m_gpu->m_draws[0];
        ASSERT_EQ(d.draw.vertexCount, int(want.size()));
        ASSERT_EQ(d.vertices.size(), want.size() * 24);
        for (size_t i = 0; i < want.size(); ++i) {
            VertexPosColourTex out;
            std::memcpy(&out, d.vertices.data() + i * 24, 24);
            EXPECT_EQ(out.x, want[i]) << "vertex " << i;
        }
        // For "qqq" the distance is 12 * 24 = 288 bytes, although the recorded draw holds 18
        // vertices, or 432 bytes.
        EXPECT_EQ(m_gpu->m_draws[1].draw.byteOffset - d.draw.byteOffset, size_t(c.uploaded) * 24);
    }
}

// The pending quad must be drawn with the blend state in force when it was requested, not the one
// set by the time of the flush. The recorded factor is therefore 6 for the first draw and 2, that
// of mode 1, for the second.
TEST_F(VertexBatch, StateChangeBetweenRequestsSplitsAndFirstKeepsOldState)
{
    Quad(Texture());
    GR_D3D_SetBlendMode(1);  // additive
    Quad(Texture());
    GR_D3D_FlushBatch();
    ASSERT_EQ(m_gpu->m_draws.size(), 2u);
    EXPECT_EQ(m_gpu->m_draws[0].blend.dstColour, 6);
    EXPECT_EQ(m_gpu->m_draws[1].blend.dstColour, 2);
}

// What counts is the state at the next request, not the calls in between: mode 1 is undone before
// the second quad, so nothing differs and the two merge.
TEST_F(VertexBatch, SetAndResetBeforeTheDrawKeepsOneBatch)
{
    Quad(Texture());
    GR_D3D_SetBlendMode(1);
    GR_D3D_SetBlendMode(0);
    Quad(Texture());
    GR_D3D_FlushBatch();
    EXPECT_EQ(m_gpu->m_draws.size(), 1u);
}

// Each step changes one thing: the second request differs from the first in texture only, the
// third from the second in vertex size only. Either difference alone must start a new draw.
TEST_F(VertexBatch, DifferentTextureOrFormatSplits)
{
    Quad(Texture());
    Quad(nullptr);
    GR_D3D_AllocVerts(kPrimTriangleList, nullptr, 16, 3);
    GR_D3D_FlushBatch();
    EXPECT_EQ(m_gpu->m_draws.size(), 3u);
}

// Joining two strips would connect the end of one to the start of the next, so even identical
// requests stay apart. The 64 bytes cleared are four vertices of 16.
TEST_F(VertexBatch, StripsFansAndLineStripsNeverMerge)
{
    for (int prim : {kPrimLineStrip, kPrimTriangleStrip, kPrimTriangleFan}) {
        SCOPED_TRACE(prim);
        ClearRecord();
        std::memset(GR_D3D_AllocVerts(prim, nullptr, 16, 4), 0, 64);
        std::memset(GR_D3D_AllocVerts(prim, nullptr, 16, 4), 0, 64);
        GR_D3D_FlushBatch();
        EXPECT_EQ(m_gpu->m_draws.size(), 2u);
    }
}

TEST_F(VertexBatch, FanIsDrawnAsTriangleList)
{
    auto* v = static_cast<VertexPosColour*>(GR_D3D_AllocVerts(kPrimTriangleFan, nullptr, 16, 5));
    for (int i = 0; i < 5; ++i) v[i] = {float(i), 0, 0, 0xFFFFFFFFu};
    GR_D3D_FlushBatch();
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);
    const TNullGpuDraw& d = m_gpu->m_draws[0];
    EXPECT_EQ(d.draw.topology, EGpuTopology::Triangles);
    ASSERT_EQ(d.draw.vertexCount, 9);
    // A fan of n vertices becomes n - 2 triangles that share vertex 0, so five vertices give three
    // triangles and nine list vertices.
    const float want[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    for (int i = 0; i < 9; ++i) {
        VertexPosColour out;
        std::memcpy(&out, d.vertices.data() + i * 16, 16);
        EXPECT_EQ(out.x, want[i]) << "vertex " << i;
    }
}

TEST_F(VertexBatch, FullSizeRequestAfterPendingOnesFlushesThemFirst)
{
    GR_D3D_AllocVerts(kPrimTriangleList, nullptr, 16, 100);
    GR_D3D_AllocVerts(kPrimTriangleList, nullptr, 16, 0x4000);
    // No flush has been called yet: the second request itself had to send the 100 pending
    // vertices, while its own 16384 stay pending until the flush below.
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);
    EXPECT_EQ(m_gpu->m_draws[0].draw.vertexCount, 100);
    GR_D3D_FlushBatch();
    ASSERT_EQ(m_gpu->m_draws.size(), 2u);
    EXPECT_EQ(m_gpu->m_draws[1].draw.vertexCount, 0x4000);
}

TEST_F(VertexBatch, OversizedBatchGetsARingBufferOfItsOwnSize)
{
    GR_D3D_AllocVerts(kPrimTriangleFan, nullptr, 24, 0x4000);
    GR_D3D_FlushBatch();
    // The fan grows when turned into a list: 16382 triangles of three 24-byte vertices need
    // 1179504 bytes. The next check guards the premise that this exceeds 0x90000, or 589824,
    // bytes.
    const size_t bytes = size_t(0x4000 - 2) * 3 * 24;
    ASSERT_GT(bytes, size_t(0x90000));
    bool found = false;
    // Looks for an exact size, so a buffer that was merely rounded up would not pass.
    for (const auto& b : m_gpu->m_buffers) found = found || b.second.size() == bytes;
    EXPECT_TRUE(found);
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);
    EXPECT_EQ(m_gpu->m_draws[0].draw.vertexCount, (0x4000 - 2) * 3);
}

// The second flush continues behind the first one's 6 * 16 = 96 bytes instead of starting a new
// buffer or overwriting vertices already handed to a draw.
TEST_F(VertexBatch, AppendsIntoTheCurrentBufferWithinAFrame)
{
    GR_D3D_AllocVerts(kPrimTriangleList, nullptr, 16, 6);
    GR_D3D_FlushBatch();
    GR_D3D_AllocVerts(kPrimTriangleList, nullptr, 16, 6);
    GR_D3D_FlushBatch();
    ASSERT_EQ(m_gpu->m_draws.size(), 2u);
    EXPECT_EQ(m_gpu->m_draws[0].draw.buffer, m_gpu->m_draws[1].draw.buffer);
    EXPECT_EQ(m_gpu->m_draws[1].draw.byteOffset, 96u);
}

// State changes must reach the device even when no vertices wait, so a flush may not return early
// on an empty batch before applying them.
TEST_F(VertexBatch, FlushWithNothingPendingStillAppliesState)
{
    GR_D3D_SetBlendMode(1);
    GR_D3D_FlushBatch();
    EXPECT_FALSE(g_GPUState.AnyDirty());
    EXPECT_EQ(g_StateManager.Values().colourDst, 2);
    EXPECT_TRUE(m_gpu->m_draws.empty());
}

// A size of 20 bytes matches no known vertex layout here. The reservation still succeeds; the
// flush ends with both messages in the console and no draw.
TEST_F(VertexBatch, UnknownFormatIsLoggedAndNotDrawn)
{
    GR_D3D_AllocVerts(kPrimTriangleList, nullptr, 20, 3);
    GR_D3D_FlushBatch();
    EXPECT_NE(m_console.m_text.find("Invalid vertex format: 0x14\n"), std::string::npos);
    EXPECT_NE(m_console.m_text.find("Draw failed due to invalid input layout\n"), std::string::npos);
    EXPECT_TRUE(m_gpu->m_draws.empty());
}

// Lets a caller reserve for the worst case and give back the rest: of 12 vertices reserved, 6 are
// returned and 6 drawn.
TEST_F(VertexBatch, UnreserveTakesBackVertices)
{
    GR_D3D_AllocVerts(kPrimTriangleList, nullptr, 16, 12);
    GR_D3D_UnreserveVerts(6);
    GR_D3D_FlushBatch();
    ASSERT_EQ(m_gpu->m_draws.size(), 1u);
    EXPECT_EQ(m_gpu->m_draws[0].draw.vertexCount, 6);
}
}  // namespace
