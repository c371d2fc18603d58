// Arbitrary bytes as an Ogg Vorbis file in the save area (its length picks looping and a seek), made a stream
// with audio_create_stream, measured, played and mixed on a threadless device with the stream threads stepped
// by hand, sought, stopped and destroyed. Nothing may crash, hang or read past the file, however its pages
// and packets are damaged.
#include "Fuzz_Console.h"
#include "Fuzz_Builtins.h"
#include "Fuzz_SaveArea.h"

#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/ZVOpenAL/ALCdevice.h"
#include "Files/Sound/ZVOpenAL/ALu.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"
#include "Platform/Timing.h"

#include <cstdint>
#include <vector>

namespace {

int64_t OggStreamsFuzz_now = 1000;
int64_t OggStreamsFuzz_Clock()
{
    return OggStreamsFuzz_now;
}

ALCdevice_struct* OggStreamsFuzz_Start()
{
    Fuzz_Quiet();
    Timing_SetTestClock(OggStreamsFuzz_Clock, nullptr);
    ALu_SetClock(OggStreamsFuzz_Clock);
    auto* device = new ALCdevice_struct;
    ALu_SetupSpeakers(device);
    alcMakeContextCurrent(alcCreateContext(device, nullptr));
    COggAudio::SetManualThreads(true);
    g_options.newAudio = true;
    g_runnerSettings.noAudio = false;
    Audio_Init();
    return device;
}

// One frame: the engine's tick, the stream threads' pass, and a block mixed as the device would.
void OggStreamsFuzz_Tick(ALCdevice_struct* device)
{
    static std::vector<int16_t> block(2048 * 2);
    OggStreamsFuzz_now += 16667;
    AL_SetAudioTickTime(OggStreamsFuzz_now);
    Audio_Tick();
    COggAudio::StepThreads();
    ALu_Mix(device, block.data(), 2048);
    ALu_Advance(device, 2048);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ALCdevice_struct* const device = OggStreamsFuzz_Start();
    Fuzz_PutSaveFile("stream.ogg", data, size);
    const double stream = Fuzz_Real(Fuzz_CallBuiltin("audio_create_stream", {"stream.ogg"}));
    Fuzz_CallBuiltin("audio_sound_length", {stream});
    const double voice = Fuzz_Real(Fuzz_CallBuiltin("audio_play_sound", {stream, 1.0, double(size & 1)}));
    for (int frame = 0; frame < 8; ++frame) {
        if (frame == 3 && (size & 2)) Fuzz_CallBuiltin("audio_sound_set_track_position", {voice, 0.05});
        OggStreamsFuzz_Tick(device);
        Fuzz_CallBuiltin("audio_sound_get_track_position", {voice});
    }
    Fuzz_CallBuiltin("audio_stop_sound", {voice});
    OggStreamsFuzz_Tick(device);
    Fuzz_CallBuiltin("audio_destroy_stream", {stream});
    OggStreamsFuzz_Tick(device);
    alGetError();
    return 0;
}
