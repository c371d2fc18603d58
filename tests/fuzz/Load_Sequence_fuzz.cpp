// Reads arbitrary bytes as a whole data file the way start-up does: the pre-scan (container,
// header, code, strings, variables, the built-in table), then every chunk reader in file order,
// then the preparation of the constants, scripts, time lines, objects and rooms read. Nothing
// may crash, hang, read past the data or keep growing from one file to the next.
#include "Fuzz_Console.h"
#include "Fuzz_Loader.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/ZVOpenAL/ALCdevice.h"
#include "Files/Sound/ZVOpenAL/ALu.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Files/timeline/TimeLine_Main.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void LoadSequenceFuzz_Start()
{
    Fuzz_Quiet();
    // Unreachable objects are freed on this thread: no collector thread to race the next input.
    GC_SetThreadMode(false);
    g_runnerSettings.headless = true;
    // Sounds are read onto a device without a thread.
    auto* device = new ALCdevice_struct;
    ALu_SetupSpeakers(device);
    alcMakeContextCurrent(alcCreateContext(device, nullptr));
    TTexturePixelLimits limits;
    limits.perTexture = 1 << 16;
    limits.total = 1 << 18;
    TXTR_SetPixelLimits(limits);
    Code_Constant_Init();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (LoadSequenceFuzz_Start(), true);
    (void)ready;
    // A copy of exactly the bytes given (the readers patch it), so reading one past the end is caught.
    std::vector<uint8_t> image(data, data + size);
    uint8_t* p = image.empty() ? nullptr : image.data();
    std::string why;
    if (Loader_PreScan(p, size, why) && Loader_ProcessChunks(p, size)) {
        Code_Constant_Prepare();
        Script_Prepare();
        TimeLine_Prepare();
        Object_Prepare();
        Room_Prepare();
    }
    // What the load made goes with it, so that one input's allocations are its own (the leak
    // check then looks only at inputs that really keep memory).
    Fuzz_ForgetLoadedGame();
    alGetError();
    return 0;
}
