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
    // Test seam, for a device started while AudioOut_SetNullClockManual is on: moves its clock on
    // by `frames` frames. With wait, returns once its thread has mixed every block that fell due.
    void Advance(int64_t frames, bool wait = true)
    {
        if (m_out) AudioOut_AdvanceNull(*m_out, frames, wait);
    }

private:
    std::unique_ptr<IAudioOut> m_out;
};
