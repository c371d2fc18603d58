// The background members called as game code calls them, on the null GPU: what they draw is
// read back from the recorded vertices.
#include "Files/Background/Background_Main.h"

#include "Files/Background/Background_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {
class BackgroundBuiltins : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void TearDown() override
    {
        Background_Free();
        Sprite_Free();
        g_loader.version2 = false;
        GpuNullEngineTest::TearDown();
    }
    // The colours of the vertices drawn since the last call.
    std::set<uint32_t> DrawnColours()
    {
        GR_D3D_FlushBatch();
        std::set<uint32_t> colours;
        for (const TNullGpuDraw& d : m_gpu->m_draws)
            for (size_t i = 0; i + sizeof(VertexPosColourTex) <= d.vertices.size();
                 i += sizeof(VertexPosColourTex)) {
                VertexPosColourTex v;
                std::memcpy(&v, d.vertices.data() + i, sizeof v);
                colours.insert(v.colour);
            }
        ClearRecord();
        return colours;
    }
};

// draw_background_general draws frame 0 of a sprite in version-2 projects and a background in
// legacy ones, each with its four corner colours (it used to draw nothing in the first and use
// only the first colour in the second).
TEST_F(BackgroundBuiltins, GeneralDrawsWithTheFourCornerColoursInBothProjectKinds)
{
    const std::vector<uint32_t> white(8 * 8, 0xFFFFFFFFu);
    for (const bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "version 2: a sprite" : "legacy: a background");
        g_loader.version2 = version2;
        int index;
        if (version2) {
            index = Sprite_AddEmpty();
            ASSERT_TRUE(
                Sprite_Data(index)->LoadFromPixels(white.data(), 8, 8, 1, false, false, false, 0, 0, true));
        } else {
            index = Background_AddNew();
            Background_Data(index)->CreateFromColour(8, 8, 0xFFFFFF, true);
        }
        DrawnColours();
        const THarnessResult r = Harness_Call({"draw_background_general", "r:" + std::to_string(index), "r:0",
                                               "r:0", "r:8", "r:8", "r:10", "r:10", "r:1", "r:1", "r:0",
                                               "r:255", "r:65280", "r:16711680", "r:65535", "r:1"});
        EXPECT_TRUE(r.errors.empty());
        EXPECT_EQ(DrawnColours(), (std::set<uint32_t>{0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu}));
    }
}
}  // namespace
