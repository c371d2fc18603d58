#include "Files/Graphics_API/VertexBuilderM.h"
#include "Main/Quillborn.h"
#include "os/Process.h"
#include "support/GpuEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <zlib.h>

namespace {
// A w x h PNG of one opaque colour, made here so the test needs no file of its own.
std::string SplashTest_Png(int w, int h)
{
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        for (int x = 0; x < w; ++x) raw += std::string("\xC8\x28\x28\xFF", 4);
    }
    auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto chunk = [&](const char* type, const std::string& data) {
        const std::string body = type + data;
        return be32(uint32_t(data.size())) + body +
               be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    packed.resize(size);
    const std::string ihdr = be32(uint32_t(w)) + be32(uint32_t(h)) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

class SplashTest : public GpuNullEngineTest
{
protected:
    void TearDown() override
    {
        Splash_Draw(-1);
        std::remove(m_path.c_str());
        GpuNullEngineTest::TearDown();
    }
    std::string m_path = Process_ExecutableFolder() + "splash.png";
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
