/*
 * Captures sound through SDL and passes it on to the caller's push function. Open starts SDL's
 * audio, opens a named device and stores what the stream needs; from then on SDL calls the static
 * callback on its own audio thread, which turns a byte count into frames. A successful Open holds
 * one reference on SDL's audio subsystem, and Close gives it back, so the two must stay paired.
 */
#include "os/Audio.h"

#include <SDL.h>

namespace {

class SdlAudioIn : public IAudioIn
{
public:
    ~SdlAudioIn() override { Close(); }
    SdlAudioIn() = default;
    SdlAudioIn(const SdlAudioIn&) = delete;
    SdlAudioIn& operator=(const SdlAudioIn&) = delete;

    std::vector<std::string> Devices() override
    {
        std::vector<std::string> names;
        // SDL counts subsystem starts, so listing the devices and quitting again leaves a capture
        // that is already open running.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
        const int n = SDL_GetNumAudioDevices(1);
        for (int i = 0; i < n; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 1);
            if (name) names.emplace_back(name);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return names;
    }

    bool Open(const std::string& name, const TAudioFormat& want, AudioPush push, void* user,
              std::string& why) override
    {
        Close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = std::string("SDL audio: ") + SDL_GetError();
            return false;
        }
        SDL_AudioSpec ask{}, have{};
        ask.freq = want.rate;
        ask.format = want.sample == TAudioSample::S16 ? AUDIO_S16SYS : AUDIO_F32SYS;
        ask.channels = Uint8(want.channels);
        ask.samples = Uint16(want.frames);
        ask.callback = &SdlAudioIn::Callback;
        ask.userdata = this;
        m_push = push;
        m_user = user;
        // The device's own rate is kept; the engine resamples. SDL converts format and channels.
        m_device = SDL_OpenAudioDevice(name.c_str(), 1, &ask, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_device == 0) {
            why = std::string("SDL audio capture: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        m_format = want;
        m_format.rate = have.freq;
        m_format.frames = have.samples;
        // Whatever is not S16 was asked for as F32, so the frame size follows the same choice: two
        // S16 channels take 2 * 2 = 4 bytes a frame.
        m_frameBytes =
            want.channels * AudioFormat_BytesPerSample(want.sample == TAudioSample::S16 ? TAudioSample::S16
                                                                                        : TAudioSample::F32);
        m_format.sample = want.sample == TAudioSample::S16 ? TAudioSample::S16 : TAudioSample::F32;
        // SDL opens a device paused. The callback starts only here, after m_frameBytes and
        // m_format describe the new stream.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    TAudioFormat Format() const override { return m_format; }

    void Close() override
    {
        // A zero device means no reference is held, so a repeated Close quits nothing twice.
        if (!m_device) return;
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static void SDLCALL Callback(void* userdata, Uint8* stream, int len)
    {
        auto* self = static_cast<SdlAudioIn*>(userdata);
        self->m_push(self->m_user, stream, len / self->m_frameBytes);
    }

    SDL_AudioDeviceID m_device = 0;
    TAudioFormat m_format;
    AudioPush m_push = nullptr;
    void* m_user = nullptr;
    int m_frameBytes = 4;
};

}  // namespace

std::unique_ptr<IAudioIn> SdlAudioIn_Create()
{
    return std::make_unique<SdlAudioIn>();
}
