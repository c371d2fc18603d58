// Untrusted files beside the program: the first byte, when even, makes the rest the group
// file "audiogroup1.dat", loaded for a group of WAV, in-memory Ogg and decode-on-load sounds,
// with the loader thread, the load event, the sounds' lengths and an unload; when odd, the
// rest is music decoded by the MP3 path. Nothing may crash, hang, read past the data or
// allocate without bound.
#include "Files/Run/Run_Async.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/ZVOpenAL/ALCdevice.h"
#include "Files/Sound/ZVOpenAL/ALu.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "os/Folders.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
const std::string& GroupFuzz_Folder()
{
    static const std::string folder = [] {
        const std::string f = Folders_Temp() + "zv-fuzz-audio-group/";
        std::string why;
        Folders_CreateTree(f, why);
        return f;
    }();
    return folder;
}

void GroupFuzz_Context()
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
    GroupFuzz_Context();
    if (data[0] & 1) {
        std::vector<uint8_t> bytes(data + 1, data + size);
        std::vector<int16_t> pcm;
        int rate = 0, channels = 0;
        Sound_DecodeMP3(bytes.data(), bytes.size(), pcm, rate, channels);
        return 0;
    }
    const std::string path = GroupFuzz_Folder() + "audiogroup1.dat";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    g_runnerSettings.gameFileName = GroupFuzz_Folder() + "game.win";
    g_runnerSettings.noAudio = false;
    g_options.newAudio = true;
    Audio_Init();
    TAudioState& s = Audio_State();
    AudioGroup_Create(2);
    const bool kinds[][2] = {{false, false}, {true, false}, {false, true}, {false, false}};
    for (int i = 0; i < 4; ++i) {
        auto sound = std::make_unique<CAudioSound>();
        sound->audioGroup = 1;
        sound->audioDataIndex = i;
        sound->compressed = kinds[i][0];
        sound->decompressOnLoad = kinds[i][1];
        sound->alBuffer = 0;
        s.sounds.push_back(std::move(sound));
        s.names.emplace_back("s");
        AudioGroup_AddSound(1, i);
    }
    if (AudioGroup_LoadFile(1)) {
        AudioGroup_JoinLoader(1);
        Audio_Tick();
        for (int i = 0; i < 4; ++i) Audio_GetSoundLength(i);
        Audio_PlaySound(0, 1, 0);
        AudioGroup_Unload(1);
        for (int i = 0; i < 5; ++i) Audio_Tick();
    }
    Audio_Shutdown();
    Audio_State() = TAudioState{};
    AudioGroup_FreeAll();
    Async_FreeRequests();
    alGetError();
    return 0;
}
