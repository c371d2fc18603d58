/*
 * Runs the mixer callback against the null output: Start opens it in the device's own rate,
 * channels, block size and sample kind, then unpauses it, and returns at once when an output
 * already exists.
 */
#include "Files/Sound/ZVOpenAL/ALCdevice_null.h"

#include <string>

ALCdevice_null::~ALCdevice_null()
{
    Stop();
}

void ALCdevice_null::Start()
{
    if (m_out) return;
    m_out = AudioOut_CreateNull();
    TAudioFormat block;
    block.rate = frequency;
    block.channels = AL_ChannelsOfFormat(format);
    block.frames = updateSize;
    block.sample = AL_BytesOfFormat(format) == 4 ? TAudioSample::F32 : TAudioSample::S16;
    std::string why;
    if (m_out->Open(block, ALCdevice_PullBlock, this, why)) m_out->SetPaused(false);
}

void ALCdevice_null::Stop()
{
    if (m_out) m_out->Close();
}

int64_t ALCdevice_null::FramesMixed() const
{
    return m_out ? m_out->FramesPulled() : 0;
}
