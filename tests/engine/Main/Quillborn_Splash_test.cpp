#include "Files/Graphics/PNG_Writer.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Main/Quillborn.h"
#include "Main/Quillborn_Settings.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// A w x h PNG of one opaque colour, made here so the test needs no file of its own.
std::string SplashTest_Png(int w, int h)
{
    const std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFFC82828u);
    std::vector<uint8_t> png;
    std::string why;
    if (!PNG_Encode(pixels.data(), w, h, png, why)) return {};
    return std::string(png.begin(), png.end());
}

// The picture lies beside a game file in a folder of the test's own: tests of this suite run
// side by side in separate processes, and one beside the test program would be shared.
class SplashTest : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        m_savedGame = g_runnerSettings.gameFileName;
        const std::string folder = Test_TempDir("game");
        g_runnerSettings.gameFileName = folder + "/game.win";
        m_path = folder + "/splash.png";
    }
    void TearDown() override
    {
        Splash_Draw(-1);
        std::remove(m_path.c_str());
        g_runnerSettings.gameFileName = m_savedGame;
        GpuNullEngineTest::TearDown();
    }
    std::string m_path;
    std::string m_savedGame;
};
}  // namespace

TEST_F(SplashTest, PictureIsFittedIntoTheWindowKeepingItsAspect)
{
    // 640 x 480 window, a 2:1 picture: full width, centred vertically (y from 80 to 400).
    const std::string png = SplashTest_Png(64, 32);
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    ClearRecord();
    Splash_Draw(0);
    GR_D3D_FlushBatch();
    ASSERT_FALSE(m_gpu->m_draws.empty());
    const auto& draw = m_gpu->m_draws.back();
    ASSERT_EQ(draw.vertices.size() % sizeof(VertexPosColourTex), 0u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (size_t at = 0; at < draw.vertices.size(); at += sizeof(VertexPosColourTex)) {
        VertexPosColourTex v;
        std::memcpy(&v, draw.vertices.data() + at, sizeof v);
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    }
    EXPECT_FLOAT_EQ(minX, 0);
    EXPECT_FLOAT_EQ(maxX, 640);
    EXPECT_FLOAT_EQ(minY, 80);
    EXPECT_FLOAT_EQ(maxY, 400);
}

TEST_F(SplashTest, NoPictureDrawsNothing)
{
    std::remove(m_path.c_str());
    ClearRecord();
    Splash_Draw(0);
    GR_D3D_FlushBatch();
    EXPECT_TRUE(m_gpu->m_draws.empty());
}
