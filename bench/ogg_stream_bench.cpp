// A minute of 44.1 kHz stereo Ogg Vorbis decoded through the stream path (a decoder channel
// refilling its two 16 KB buffers on a source that a threadless device moves on) against the
// decoder's own read loop into one buffer. Reports the share of one core that one second of
// music costs ("core_%"). The file is the build's test sound test_sounds/bench_music.ogg.
#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/ZVOpenAL/ALCdevice.h"
#include "Files/Sound/ZVOpenAL/ALu.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"

#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {
// The length is stated here, not measured from the file; both the percentage and the size of the
// direct read's output buffer rest on it.
constexpr double kOggBenchSeconds = 60.0;

// Loaded once, on the first call, which both benchmarks make before starting their clocks. A file
// that can't be opened gives an empty vector.
const std::vector<uint8_t>& OggBench_File()
{
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(std::string(ZV_BINARY_DIR) + "/test_sounds/bench_music.ogg", std::ios::binary);
        return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }();
    return bytes;
}

void OggBench_Report(benchmark::State& state, double seconds)
{
    // Three iterations stand for 180 s of music, so 1.8 s of elapsed time reports 1%.
    state.counters["core_%"] = 100.0 * seconds / (double(state.iterations()) * kOggBenchSeconds);
}

struct TOggBenchMemory
{
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

// Follows the fread convention: copies no more than what is left, advances the cursor and returns
// whole items, so 0 marks the end.
size_t OggBench_Read(void* out, size_t size, size_t n, void* source)
{
    auto* m = static_cast<TOggBenchMemory*>(source);
    const size_t take = std::min(size * n, m->bytes->size() - m->pos);
    std::memcpy(out, m->bytes->data() + m->pos, take);
    m->pos += take;
    return take / size;
}

void BM_OggDirectRead(benchmark::State& state)
{
    const std::vector<uint8_t>& file = OggBench_File();
    // A minute of 16-bit stereo takes 60 * 44100 * 4 = 10,584,000 bytes; the extra 64 KB leaves
    // room for a file that runs slightly over.
    std::vector<char> pcm(size_t(kOggBenchSeconds * 44100 * 4) + 65536);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TOggBenchMemory m{&file, 0};
        OggVorbis_File vf;
        // With no seek callback the decoder treats the source as a forward-only stream, and no
        // close callback is needed because the bytes belong to OggBench_File.
        const ov_callbacks cb{OggBench_Read, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) < 0) {
            state.SkipWithError("cannot open the test sound");
            return;
        }
        size_t got = 0;
        int section = 0;
        // ov_read returns the bytes written, 0 at the end and a negative value on error, so either
        // of the last two stops the loop. Each call appends after the previous output.
        for (long n; (n = ov_read(&vf, pcm.data() + got, int(std::min<size_t>(pcm.size() - got, 1 << 20)),
                                  &section)) > 0;)
            got += size_t(n);
        ov_clear(&vf);
        benchmark::DoNotOptimize(pcm.data());
    }
    OggBench_Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void BM_OggStreamPath(benchmark::State& state)
{
    const std::vector<uint8_t>& file = OggBench_File();
    auto device = std::make_unique<ALCdevice_struct>();
    device->format = AL_FORMAT_STEREO16;
    device->frequency = 44100;
    ALu_SetupSpeakers(device.get());
    ALCcontext* context = alcCreateContext(device.get(), nullptr);
    alcMakeContextCurrent(context);
    g_options.newAudio = true;
    // Set before Audio_Init; from here the timed loop drives the decoding itself through
    // StepThreads.
    COggAudio::SetManualThreads(true);
    auto sound = std::make_unique<CAudioSound>();
    sound->compressed = true;
    // A bare pointer into the static vector of OggBench_File, which outlives this sound.
    sound->compressedData = file.data();
    sound->compressedSize = int32_t(file.size());
    sound->alBuffer = 0;
    // The sound and its name are pushed as a pair so they share an index, the 0 that
    // Audio_PlaySound is given below.
    Audio_State().sounds.push_back(std::move(sound));
    Audio_State().names.emplace_back("music");
    Audio_Init();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int32_t voice = Audio_PlaySound(0, 1, 0);
        const int slot = Audio_FindVoice(voice)->slot;
        // One buffer's worth of frames per pass, as the mixer would take them.
        for (SOggChannel* c = nullptr; (c = COggAudio::FindChannel(slot, -1)) == nullptr || c->active;) {
            COggAudio::StepThreads();
            // Four bytes make one 16-bit stereo frame, so a 16 KB buffer is 4096 frames and a
            // minute takes about 646 passes.
            ALu_Advance(device.get(), kOggHalfBytes / 4);
        }
        Audio_ReleaseVoice(Audio_VoiceAt(slot));
    }
    OggBench_Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Audio is shut down while the context is still current; the context is then detached and
    // destroyed, and the device goes last, when its unique_ptr leaves scope.
    Audio_Shutdown();
    Audio_State() = TAudioState{};
    COggAudio::SetManualThreads(false);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}
}  // namespace

// One iteration is the whole minute of music, hence milliseconds and no argument.
BENCHMARK(BM_OggStreamPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OggDirectRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
