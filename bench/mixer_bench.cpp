// The mixer under load: N looping voices (mono and stereo, three sample rates, spread around the
// listener) mixed into 1024-frame blocks of a 44.1 kHz stereo 16-bit device. Reports the share
// of one core that one second of audio costs ("core_%"). Baseline: a plain loop that adds the
// same number of unresampled 16-bit voices with a fixed gain into the same float bus and
// converts it, which is the least any mixer must do.
#include "Files/Sound/ZVOpenAL/ALCdevice.h"
#include "Files/Sound/ZVOpenAL/ALu.h"
#include "Files/Sound/ZVOpenAL/ZVOpenAL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kMixerBenchRate = 44100;
constexpr int kMixerBenchBlock = 1024;

// Samples are interleaved, and adding c puts the second channel one step above the first. A
// whole-number hz with frames equal to rate gives whole cycles, so the tone joins up with itself
// when it loops.
std::vector<int16_t> MixerBench_Tone(int frames, int channels, float hz, int rate)
{
    std::vector<int16_t> v(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[size_t(i) * channels + c] =
                int16_t(8000.0f * std::sin(6.2831853f * hz * float(i) / float(rate)) + c);
    return v;
}

struct MixerBench_Scene
{
    std::unique_ptr<ALCdevice_struct> device = std::make_unique<ALCdevice_struct>();
    ALCcontext* context = nullptr;
    // Holds the samples for as long as the scene lives. Growing the outer vector moves the inner
    // ones without moving their storage, so pointers already passed to alBufferData stay valid.
    std::vector<std::vector<int16_t>> data;

    explicit MixerBench_Scene(int voices)
    {
        device->format = AL_FORMAT_STEREO16;
        device->frequency = kMixerBenchRate;
        ALu_SetupSpeakers(device.get());
        context = alcCreateContext(device.get(), nullptr);
        alcMakeContextCurrent(context);
        const int rates[3] = {44100, 22050, 48000};
        ALuint buffers[6];
        alGenBuffers(6, buffers);
        for (int b = 0; b < 6; ++b) {
            // Buffers 0 to 3 are mono at 44100, 22050, 48000 and 44100 Hz; 4 and 5 are stereo at
            // 22050 and 48000 Hz.
            const int channels = b < 4 ? 1 : 2;
            const int rate = rates[b % 3];
            data.push_back(MixerBench_Tone(rate, channels, 220.0f * float(b + 1), rate));
            // The size is in bytes, two per sample: the stereo second at 48000 Hz has 96000
            // samples, so 192000 bytes.
            alBufferData(buffers[b], channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                         data.back().data(), ALsizei(data.back().size() * 2), rate);
        }
        std::vector<ALuint> sources(static_cast<size_t>(voices));
        alGenSources(voices, sources.data());
        for (int i = 0; i < voices; ++i) {
            const ALuint s = sources[size_t(i)];
            // Spaces the voices evenly on a circle of radius 4 in the x-z plane; with 64 voices,
            // number 16 sits a quarter turn round, at about (0, 0, 4).
            const float angle = 6.2831853f * float(i) / float(voices);
            alSourcei(s, AL_BUFFER, ALint(buffers[i % 6]));
            alSourcei(s, AL_LOOPING, 1);
            alSource3f(s, AL_POSITION, 4.0f * std::cos(angle), 0.0f, 4.0f * std::sin(angle));
            // Pitch steps through 0.9, 0.95, 1.0, 1.05 and 1.1. Five pitches against six buffers
            // repeat a pairing only after 30 voices.
            alSourcef(s, AL_PITCH, 0.9f + 0.2f * float(i % 5) / 4.0f);
            alSourcef(s, AL_GAIN, 0.1f);
            alSourcePlay(s);
        }
    }
    // The context stops being current before it is destroyed, and the device outlives both calls
    // because members are released after this body.
    ~MixerBench_Scene()
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
};

void MixerBench_Report(benchmark::State& state, double seconds)
{
    // A block lasts 1024 / 44100 s, about 23.2 ms, so 100 iterations make 2.32 s of audio;
    // spending 0.0232 s on them reports 1%.
    const double audio = double(state.iterations()) * kMixerBenchBlock / kMixerBenchRate;
    state.counters["core_%"] = 100.0 * seconds / audio;
}

void BM_Mixer(benchmark::State& state)
{
    MixerBench_Scene scene(int(state.range(0)));
    std::vector<int16_t> out(size_t(kMixerBenchBlock) * 2);
    // The clock starts after the scene is built, so tone generation and source setup stay out of
    // core_%.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ALu_Mix(scene.device.get(), out.data(), kMixerBenchBlock);
        ALu_Advance(scene.device.get(), kMixerBenchBlock);
        benchmark::DoNotOptimize(out.data());
    }
    MixerBench_Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void BM_PlainLoopBaseline(benchmark::State& state)
{
    const int voices = int(state.range(0));
    const std::vector<int16_t> tone = MixerBench_Tone(kMixerBenchRate, 1, 440.0f, kMixerBenchRate);
    std::vector<float> bus(size_t(kMixerBenchBlock) * 2);
    std::vector<int16_t> out(bus.size());
    size_t pos = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::fill(bus.begin(), bus.end(), 0.0f);
        for (int v = 0; v < voices; ++v) {
            const float gl = 0.05f + 0.001f * v, gr = 0.05f - 0.001f * v;
            for (int f = 0; f < kMixerBenchBlock; ++f) {
                // Each voice reads 7 samples further on than the one before, and the modulo wraps
                // the one-second tone: at pos 44032, voice 0 is back at sample 0 when f is 68.
                const float s =
                    float(tone[(pos + size_t(f) + size_t(v) * 7) % tone.size()]) * (1.0f / 32768.0f);
                bus[size_t(2 * f)] += gl * s;
                bus[size_t(2 * f + 1)] += gr * s;
            }
        }
        // Clamping comes before the cast because converting an out-of-range float to int16_t is
        // undefined; a bus value of 1.2 scales to 39321.6 and is stored as 32767.
        for (size_t i = 0; i < bus.size(); ++i)
            out[i] = int16_t(std::fmax(-32768.0f, std::fmin(32767.0f, bus[i] * 32768.0f)));
        pos += kMixerBenchBlock;
        benchmark::DoNotOptimize(out.data());
    }
    MixerBench_Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

// The argument is the voice count, and both benchmarks use the same two so their results can be
// compared pair by pair.
BENCHMARK(BM_Mixer)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoopBaseline)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
