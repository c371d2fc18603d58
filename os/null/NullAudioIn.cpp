/*
 * Provides an audio input that lists no devices and refuses each Open with a message naming the
 * requested device, so its push callback is never called.
 */
#include "os/Audio.h"

namespace {

class NullAudioIn : public IAudioIn
{
public:
    std::vector<std::string> Devices() override { return {}; }
    bool Open(const std::string& name, const TAudioFormat&, AudioPush, void*, std::string& why) override
    {
        why = "null audio: no capture device \"" + name + "\"";
        return false;
    }
    TAudioFormat Format() const override { return {}; }
    void Close() override {}
};

}  // namespace

std::unique_ptr<IAudioIn> AudioIn_CreateNull()
{
    return std::make_unique<NullAudioIn>();
}
