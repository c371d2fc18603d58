#pragma once

#include "Files/Sound/ZVOpenAL/ALCdevice.h"

#include "os/Audio.h"

#include <memory>

// The device of last resort: keeps time with the clock, mixing `updateSize`-frame blocks as
// they fall due and discarding them, so sounds still start, advance and stop with no output.
class ALCdevice_null : public ALCdevice_struct
{
public:
    ~ALCdevice_null() override;
    void Start() override;
    void Stop() override;
    int64_t FramesMixed() const override;

private:
    std::unique_ptr<IAudioOut> m_out;
};
