// Reads arbitrary bytes as a data file and hands its SOND, AGRP and AUDO chunks to the audio
// engine's readers, then prepares the sounds on a threadless device: WAV images become
// buffers, kind-103 Ogg blobs are decoded whole and the length of every sound is asked (which
// opens Ogg blobs). The first byte, when odd, runs the same without groups. Nothing may crash,
// hang, read past the data or allocate without bound.
#include "Main/Quillborn_Settings.h"
#include "Files/Runner/Runner_FormReader.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/ZVOpenAL/ALCdevice.h"
#include "Files/Sound/ZVOpenAL/ALu.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
void AudioFuzz_Context()
{
    static ALCdevice_struct* device = nullptr;
    if (device) return;
    device = new ALCdevice_struct;
    ALu_SetupSpeakers(device);
    alcMakeContextCurrent(alcCreateContext(device, nullptr));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    AudioFuzz_Context();
    // A copy of exactly the bytes given, so reading one past the end is caught.
    std::vector<uint8_t> image(data + 1, data + size);
    const uint8_t* p = image.empty() ? nullptr : image.data();
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(p, image.size(), chunks, why)) return 0;
    g_loader.image = image.data();
    g_loader.size = image.size();
    g_options.newAudio = true;
    g_runnerSettings.noAudio = false;
    for (const TChunkRef& c : chunks) {
        const std::string tag = Form_TagText(c.tag);
        const uint8_t* payload = p + c.offset;
        if (tag == "SOND") Audio_Load(payload, c.length, p);
        if (tag == "AGRP" && !(data[0] & 1)) AudioGroup_Load(payload, c.length, p);
        if (tag == "AUDO") Audio_WAVs(payload, c.length, p, 0);
    }
    Audio_Init();
    Audio_PrepareSounds();
    for (int i = 0; i < Audio_SoundCount(); ++i) Audio_GetSoundLength(i);
    Audio_Shutdown();
    Audio_State() = TAudioState{};
    AudioGroup_FreeAll();
    alGetError();
    g_loader.image = nullptr;
    g_loader.size = 0;
    return 0;
}
