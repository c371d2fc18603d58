// Writes the test sounds as 16-bit PCM RIFF WAVE files: audio_wavgen OUT CHANNELS RATE SECONDS.
// Each channel is a sine (220 Hz on the left, 330 Hz on the right) at a third of full scale,
// so the files are the same on every run and every machine.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
void AudioWavGen_U32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: audio_wavgen OUT CHANNELS RATE SECONDS\n");
        return 2;
    }
    const int channels = std::atoi(argv[2]);
    const int rate = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    const uint32_t frames = uint32_t(seconds * rate);
    const uint32_t bytes = frames * uint32_t(channels) * 2;
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    AudioWavGen_U32(out, 36 + bytes);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) out.push_back(uint8_t(c));
    AudioWavGen_U32(out, 16);
    const uint16_t fmt[2] = {1, uint16_t(channels)};
    for (uint16_t v : fmt) out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8));
    AudioWavGen_U32(out, uint32_t(rate));
    AudioWavGen_U32(out, uint32_t(rate * channels * 2));
    const uint16_t align[2] = {uint16_t(channels * 2), 16};
    for (uint16_t v : align) out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8));
    for (char c : {'d', 'a', 't', 'a'}) out.push_back(uint8_t(c));
    AudioWavGen_U32(out, bytes);
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double f = c == 0 ? 220.0 : 330.0;
            const auto s = int16_t(std::lround(10000.0 * std::sin(2 * M_PI * f * i / rate)));
            out.push_back(uint8_t(s));
            out.push_back(uint8_t(uint16_t(s) >> 8));
        }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) return 1;
    return 0;
}
