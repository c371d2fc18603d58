/*
 * Synthesises a fixed set of sounds and writes each as a WAV file. Sound_Glide and Sound_Tune
 * build float samples at kSoundRate, and Sound_Wav turns a finished buffer into the bytes of a
 * file. GameAssets_WriteSounds makes all the buffers first and then writes them in list order. The
 * generators keep no state between calls.
 */
#include "gameassets/GameAssets_Sound.h"

#include "gameassets/GameAssets_Art.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {
constexpr int kSoundRate = 22050;
constexpr double kSoundPi = 3.14159265358979323846;

// The header is put together byte by byte, low byte first, so it does not depend on the machine's
// byte order. 1000 samples make 2000 data bytes and a RIFF size of 2036, which leaves out the
// first 8 bytes.
std::string Sound_Wav(const std::vector<float>& samples)
{
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); };
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out += "RIFF", u32(36 + bytes), out += "WAVEfmt ", u32(16), u16(1), u16(1), u32(kSoundRate),
        u32(kSoundRate * 2), u16(2), u16(16), out += "data", u32(bytes);
    for (float s : samples) u16(uint16_t(int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, s)) * 30000))));
    return out;
}

// A tone gliding from f0 to f1 Hz with a decaying envelope; noise mixes in a little hiss.
std::vector<float> Sound_Glide(double seconds, double f0, double f1, double noise, double decay)
{
    std::vector<float> s(size_t(seconds * kSoundRate));
    double phase = 0;
    uint32_t rng = 12345;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kSoundRate, k = t / seconds;
        // The phase is summed sample by sample because the pitch changes; the sine of frequency
        // times time would run at the wrong pitch during a glide.
        phase += 2 * kSoundPi * (f0 + (f1 - f0) * k) / kSoundRate;
        rng = rng * 1664525u + 1013904223u;
        const double hiss = (double(rng >> 8) / double(1u << 24)) * 2 - 1;
        // Besides the decay, the sound rises over its first 5 ms and falls over its last 5 ms,
        // which avoids clicks at the ends.
        const double env =
            std::exp(-decay * t) * std::fmin(1.0, t * 200) * std::fmin(1.0, (seconds - t) * 200);
        s[i] = float(0.6 * env * ((1 - noise) * std::sin(phase) + noise * hiss));
    }
    return s;
}

// A looping tune: notes of a scale over a soft square wave, a whole number of bars long.
std::vector<float> Sound_Tune(const std::vector<int>& notes, double noteSeconds, double base)
{
    std::vector<float> s;
    for (int n : notes) {
        // Twelve steps double the pitch: with base 440, note 12 is 880 Hz and note -5 about 330
        // Hz.
        const double f = base * std::pow(2.0, n / 12.0);
        const size_t count = size_t(noteSeconds * kSoundRate);
        for (size_t i = 0; i < count; ++i) {
            const double t = double(i) / kSoundRate;
            const double env = std::fmin(1.0, t * 100) * std::fmin(1.0, (noteSeconds - t) * 100);
            // The fundamental and a third of its third harmonic are the first two terms of a
            // square wave.
            const double sq = std::sin(2 * kSoundPi * f * t) + std::sin(6 * kSoundPi * f * t) / 3;
            s.push_back(float(0.3 * env * sq));
        }
    }
    return s;
}
}  // namespace

bool GameAssets_WriteSounds(const std::string& outDir, std::string& why)
{
    std::error_code ec;
    std::filesystem::create_directories(outDir + "/snd", ec);
    // The position in this list is the number in the file name, so inserting an entry renumbers
    // all that follow.
    const std::vector<std::vector<float>> sounds = {
        Sound_Tune({0, 4, 7, 12, 7, 4, 0, -5}, 0.15, 440),  // 0 start tune
        Sound_Glide(0.9, 200, 1600, 0.2, 1.5),              // 1 warp
        Sound_Glide(0.6, 90, 260, 0.5, 3),                  // 2 take-off
        Sound_Glide(0.05, 440, 440, 0, 0),                  // 3 unused
        Sound_Glide(0.08, 880, 880, 0, 10),                 // 4 menu blip
        Sound_Glide(0.7, 300, 40, 0.8, 4),                  // 5 enemy explosion
        Sound_Glide(0.12, 240, 180, 0.3, 12),               // 6 wall bounce
        Sound_Glide(0.12, 200, 150, 0.3, 12),               // 7 wall bounce, the other
        Sound_Glide(0.2, 700, 300, 0.4, 8),                 // 8 fitting hit
        Sound_Glide(0.1, 1200, 500, 0.1, 20),               // 9 ship shot
        Sound_Tune({0, 3, 7, 10, 12, 10, 7, 3, -2, 2, 5, 9, 10, 9, 5, 2}, 0.25,
                   220),                                 // 10 title music (loops)
        Sound_Tune({0, 0, 7, 7, 5, 5, 3, 3}, 0.2, 330),  // 11 walking (loops)
        Sound_Tune({0, 4, 7, 11, 12, 11, 7, 4, 2, 5, 9, 12, 14, 12, 9, 5}, 0.2,
                   262),  // 12 high scores (loops)
    };
    for (size_t i = 0; i < sounds.size(); ++i)
        if (!GameAssets_WriteText(outDir + "/snd/snd_" + std::to_string(i) + ".wav", Sound_Wav(sounds[i]),
                                  why))
            return false;
    return true;
}
