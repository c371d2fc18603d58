#include "os/Audio.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

SDL_AudioFormat SdlAudioOut_Format(TAudioSample s)
{
    return s == TAudioSample::U8 ? AUDIO_U8 : s == TAudioSample::S16 ? AUDIO_S16SYS : AUDIO_F32SYS;
}

// A playback device node of the kernel's sound layer (/dev/snd/pcmC<card>D<device>p).
bool SdlAudioOut_HasSoundCard()
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("pcmC", 0) == 0 && !name.empty() && name.back() == 'p') return true;
    }
    return false;
}

// SDL's ALSA driver on a machine without a sound card prints the library's own complaints
// on standard error before it fails; it is not tried there.
bool SdlAudioOut_WouldTryAlsaForNothing()
{
    const char* asked = SDL_getenv("SDL_AUDIODRIVER");
    if (asked && *asked && SDL_strcasecmp(asked, "alsa") != 0) return false;
    return !SdlAudioOut_HasSoundCard();
}

class SdlAudioOut : public IAudioOut
{
public:
    ~SdlAudioOut() override { Close(); }
    SdlAudioOut() = default;
    SdlAudioOut(const SdlAudioOut&) = delete;
    SdlAudioOut& operator=(const SdlAudioOut&) = delete;

    bool Open(const TAudioFormat& want, AudioPull pull, void* user, std::string& why) override
    {
        Close();
        if (SdlAudioOut_WouldTryAlsaForNothing()) {
            why = "no sound card";
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = std::string("SDL audio: ") + SDL_GetError();
            return false;
        }
        SDL_AudioSpec ask{}, have{};
        ask.freq = want.rate;
        ask.format = SdlAudioOut_Format(want.sample);
        ask.channels = Uint8(want.channels);
        ask.samples = Uint16(want.frames);
        ask.callback = &SdlAudioOut::Callback;
        ask.userdata = this;
        m_pull = pull;
        m_user = user;
        // SDL converts sample format and channel count; only the rate may differ from the ask.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &ask, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_device == 0) {
            // No usable device (the default driver of a machine without sound opens but
            // fails here): leave SDL audio as it was and let the caller use the null output.
            why = std::string("SDL audio: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        m_format = want;
        m_format.rate = have.freq;
        m_format.frames = have.samples;
        m_frameBytes = want.channels * AudioFormat_BytesPerSample(want.sample);
        m_driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
        m_frames = 0;
        return true;
    }

    TAudioFormat Format() const override { return m_format; }

    void SetPaused(bool paused) override
    {
        if (m_device) SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
    }

    void Close() override
    {
        if (!m_device) return;
        SDL_CloseAudioDevice(m_device);  // waits for a running callback
        m_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int64_t FramesPulled() const override { return m_frames.load(); }
    std::string DriverName() const override { return m_driver; }
    // SDL disables a device that was removed or whose driver failed.
    bool Lost() const override
    {
        return m_device != 0 && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
    }

private:
    static void SDLCALL Callback(void* userdata, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlAudioOut*>(userdata);
        const int frames = len / self->m_frameBytes;
        self->m_pull(self->m_user, stream, frames);
        self->m_frames += frames;
    }

    SDL_AudioDeviceID m_device = 0;
    TAudioFormat m_format;
    AudioPull m_pull = nullptr;
    void* m_user = nullptr;
    int m_frameBytes = 4;
    std::atomic<int64_t> m_frames{0};
    std::string m_driver;
};

}  // namespace

std::unique_ptr<IAudioOut> SdlAudioOut_Create()
{
    return std::make_unique<SdlAudioOut>();
}
