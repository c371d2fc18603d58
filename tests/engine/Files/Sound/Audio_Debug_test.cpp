// The audio debug overlays drawn on the real GL device, compared with stored images: one row
// per playing, paused or stopped source with its queued buffers, and the sync-group view.
#include "engine/Files/Sound/AudioTestFixture.h"

#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Timing.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Sound/Audio_Ogg.h"
#include "os/Gpu.h"
#include "support/GpuGolden.h"
#include "support/GpuTestWindow.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define AUDIO_DEBUG_TEST_LSAN 1
#endif
#endif

namespace {
constexpr int kAudioDebugW = 480, kAudioDebugH = 200;

// The software GL driver keeps a small block from the code it generates for the overlay's
// drawing state, which the leak checker cannot name (its stack ends in generated code); the
// leak checker does not count blocks made while this test's GL device lives.
struct AudioDebugTest_DriverBlocks
{
#ifdef AUDIO_DEBUG_TEST_LSAN
    AudioDebugTest_DriverBlocks()
    {
        __lsan_disable();
    }
    ~AudioDebugTest_DriverBlocks()
    {
        __lsan_enable();
    }
#endif
};

std::string AudioDebugTest_Hex(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// Opens the GL device on an SDL window of the overlay's size; false (with why) when this
// machine has neither.
bool AudioDebugTest_OpenDevice(std::unique_ptr<IWindow>& window, std::string& why)
{
    window = GpuTest_CreateSdlWindow(kAudioDebugW, kAudioDebugH, why);
    if (!window) return false;
    {
        auto probe = GlGpu_Create();
        if (!probe->Open(window.get(), why)) return false;
    }
    return GR_D3D_InitWithBackend(GlGpu_Create(), window.get(), kAudioDebugW, kAudioDebugH, 0);
}

// Draws the overlays of the flags over black and compares the frame with the stored image.
void AudioDebugTest_Compare(uint32_t flags, const char* golden)
{
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    Overlay_Flags() = flags;
    std::vector<uint32_t> px(size_t(kAudioDebugW * kAudioDebugH), 0);
    Common_DrawOverlay();
    EXPECT_TRUE(
        GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, kAudioDebugW, kAudioDebugH, px.data()));
    EXPECT_TRUE(GR_D3D_EndFrame(true));
    Overlay_Flags() = 0;
    std::string message;
    // The debug font's edges are blended: each channel within 8 of the stored image.
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "sound", golden, px, kAudioDebugW,
                                  kAudioDebugH, 8, message))
        << message;
}

void AudioDebugTest_CloseDevice()
{
    Timing_Shutdown();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    g_GPUState.SetDefaults();
}
}  // namespace
#undef AUDIO_DEBUG_TEST_LSAN

TEST_F(AudioTest, TheDebugOverlayListsTheSourcesByState)
{
    [[maybe_unused]] const AudioDebugTest_DriverBlocks driver;
    std::string why;
    std::unique_ptr<IWindow> window = GpuTest_CreateSdlWindow(kAudioDebugW, kAudioDebugH, why);
    if (!window) GTEST_SKIP() << "no SDL window: " << why;
    {
        auto probe = GlGpu_Create();
        if (!probe->Open(window.get(), why)) GTEST_SKIP() << "no GL device: " << why;
    }
    ASSERT_TRUE(GR_D3D_InitWithBackend(GlGpu_Create(), window.get(), kAudioDebugW, kAudioDebugH, 0));
    Load("sound a wave=0\nwave " + WavHex(std::vector<int16_t>(4800, 1000)) + "\n");
    const int32_t playing = Audio_PlaySound(0, 1, 1);
    const int32_t paused = Audio_PlaySound(0, 1, 1);
    const int32_t stopped = Audio_PlaySound(0, 1, 1);
    Audio_PauseSound(paused);
    alSourceStop(SourceOf(stopped));
    // A source of no voice with two queued buffers: drawn as two bars, the first marked.
    const ALuint queue = Source();
    const ALuint bars[2] = {Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(4800, 500)),
                            Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(4800, 500))};
    alSourceQueueBuffers(queue, 2, bars);
    alSourcePlay(queue);
    Mix(1200);  // a quarter into the first buffer: its marker sits a quarter along
    ASSERT_NE(SourceOf(playing), 0u);

    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    Overlay_Flags() = kOverlayAudio;
    std::vector<uint32_t> px(size_t(kAudioDebugW * kAudioDebugH), 0);
    Common_DrawOverlay();
    EXPECT_TRUE(
        GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, kAudioDebugW, kAudioDebugH, px.data()));
    EXPECT_TRUE(GR_D3D_EndFrame(true));
    Overlay_Flags() = 0;
    std::string message;
    // The debug font's edges are blended: each channel within 8 of the stored image.
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "sound", "audio_debug_overlay", px,
                                  kAudioDebugW, kAudioDebugH, 8, message))
        << message;
    Timing_Shutdown();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    g_GPUState.SetDefaults();
}

TEST_F(AudioTest, TheSyncGroupOverlayShowsTheGroupItsBlocksAndItsLayers)
{
    [[maybe_unused]] const AudioDebugTest_DriverBlocks driver;
    std::string why;
    std::unique_ptr<IWindow> window;
    if (!AudioDebugTest_OpenDevice(window, why)) GTEST_SKIP() << "no GL device: " << why;
    Load("sound short kind=102 wave=0\nsound long kind=102 wave=1\nwave " +
         AudioDebugTest_Hex(ReadSound("tone_mono.ogg")) + "\nwave " +
         AudioDebugTest_Hex(ReadSound("layer_mono.ogg")) + "\n");
    const int g = COggAudio::CreateSyncGroup(true);
    ASSERT_EQ(g, 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 1), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(g, 0), 1);
    COggAudio::PlaySyncGroup(g);
    COggAudio::StepThreads();
    Mix(2048);  // a quarter into the first block
    Tick();
    Audio_SetSoundGain(0, 0, 0);  // the short layer silent: its line turns red

    // Without a group only the count shows; with one, the blocks and a line per layer.
    COggAudio::SetDebugGroup(-1);
    AudioDebugTest_Compare(kOverlayAudioGroups, "audio_sync_overlay_none");
    COggAudio::SetDebugGroup(g);
    AudioDebugTest_Compare(kOverlayAudioGroups, "audio_sync_overlay_group");
    COggAudio::SetDebugGroup(-1);
    COggAudio::DestroySyncGroup(g);
    AudioDebugTest_CloseDevice();
}
