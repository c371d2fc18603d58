#include "support/GpuEngine.h"

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "os/Gpu.h"
#include "support/GpuTestWindow.h"

#include <cstdio>

namespace {
bool GpuEngine_glUsed = false;
}  // namespace

// The leak checker stops every thread to scan them, and the software GL driver's rasteriser
// threads make that crash under load. A process that opened the GL device skips the check;
// the same engine paths run leak-checked on the null device.
extern "C" int __lsan_is_turned_off()
{
    return GpuEngine_glUsed ? 1 : 0;
}

void GpuEngineDrawState::Save()
{
    colour = GR_Draw_GetColour();
    alpha = GR_Draw_GetAlpha();
    depth = g_drawDepth;
}

void GpuEngineDrawState::Restore() const
{
    GR_Draw_SetAlpha(alpha);
    GR_Draw_SetColourWord(colour);  // after the alpha, which sets the word's alpha byte
    g_drawDepth = depth;
}

void GpuNullEngineTest::SetUp()
{
    m_drawState.Save();
    m_savedConsole = g_debugConsole;
    g_debugConsole = &m_console;
    m_window = GpuTest_CreateNullWindow(640, 480);
    auto gpu = std::make_unique<NullGpu>();
    m_gpu = gpu.get();
    ASSERT_TRUE(GR_D3D_InitWithBackend(std::move(gpu), m_window.get(), 640, 480, 0));
    ClearRecord();
}

void GpuNullEngineTest::TearDown()
{
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    g_GPUState.SetDefaults();
    g_GR_Version2Project = false;
    g_debugConsole = m_savedConsole;
    m_drawState.Restore();
}

void GpuNullEngineTest::ClearRecord()
{
    GR_D3D_FlushBatch();
    m_gpu->m_draws.clear();
    m_gpu->m_clears.clear();
    m_console.m_text.clear();
}

void GpuGlEngineTest::SetUp()
{
    m_drawState.Save();
    m_savedConsole = g_debugConsole;
    g_debugConsole = &m_console;
    std::string why;
    GpuEngine_glUsed = true;
    m_window = GpuTest_CreateSdlWindow(64, 64, why);
    if (!m_window) GTEST_SKIP() << "no SDL window: " << why;
    auto gpu = GlGpu_Create();
    if (!gpu->Open(m_window.get(), why)) GTEST_SKIP() << "no GL device: " << why;
    // The back end opens the device itself; this one only proved that it can.
    gpu.reset();
    ASSERT_TRUE(GR_D3D_InitWithBackend(GlGpu_Create(), m_window.get(), 64, 64, 0));
    m_ready = true;
}

void GpuGlEngineTest::TearDown()
{
    if (m_ready) {
        GR_Texture_FreeAll();
        GR_D3D_Shutdown();
        g_GPUState.SetDefaults();
    }
    m_window.reset();
    g_debugConsole = m_savedConsole;
    m_drawState.Restore();
}
