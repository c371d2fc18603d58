/*
 * Connects the mixer to the system output. Open asks for stereo float, then takes over whatever
 * format the backend really gave, and leaves it to Resume to set the output running. CheckOutput
 * has to be called repeatedly, because it finds a dead output by comparing the pulled frame count
 * with the one it saw before.
 */
#include "Files/Sound/ZVOpenAL/ALCdevice_playback.h"

#include "Files/Base/Console.h"
#include "Files/Sound/ZVOpenAL/AL_Objects.h"
#include "Platform/Timing.h"

// The sample kind picks the table and the channel count the column, so 6 channels of S16 give
// AL_FORMAT_51CHN16. One index serves both tables, so their columns must stay in the same order.
int ALCdevice_FormatOf(TAudioSample sample, int channels)
{
    static const int kFloat[] = {AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_QUAD32,  AL_FORMAT_51CHN32,
                                 AL_FORMAT_61CHN32,        AL_FORMAT_71CHN32, AL_FORMAT_MONO_FLOAT32};
    static const int kShort[] = {AL_FORMAT_STEREO16, AL_FORMAT_QUAD16,  AL_FORMAT_51CHN16,
                                 AL_FORMAT_61CHN16,  AL_FORMAT_71CHN16, AL_FORMAT_MONO16};
    int column;
    switch (channels) {
        case 2:
            column = 0;
            break;
        case 4:
            column = 1;
            break;
        case 6:
            column = 2;
            break;
        case 7:
            column = 3;
            break;
        case 8:
            column = 4;
            break;
        default:
            column = 5;
            break;
    }
    // 8-bit output is refused: the mixer writes only 16-bit and float samples.
    switch (sample) {
        case TAudioSample::F32:
            return kFloat[column];
        case TAudioSample::S16:
            return kShort[column];
        default:
            return 0;
    }
}

ALCdevice_playback::~ALCdevice_playback()
{
    Stop();
}

void ALCdevice_playback::Open(const char*)
{
    m_out = AudioOut_CreateBackend();
    TAudioFormat want;
    want.rate = 48000;
    want.channels = 2;
    want.frames = 512;
    want.sample = TAudioSample::F32;
    if (!m_out || !m_out->Open(want, ALCdevice_PullBlock, this, m_why)) {
        m_out.reset();
        AL_SetLastError(AL_INVALID_VALUE);
        return;
    }
    // The backend may settle on another format than the one asked for, so the mixer's settings
    // come from here and not from want.
    const TAudioFormat have = m_out->Format();
    const int alFormat = ALCdevice_FormatOf(have.sample, have.channels);
    if (alFormat == 0 || have.rate <= 0) {
        m_why = "unsupported output format";
        m_out->Close();
        m_out.reset();
        AL_SetLastError(AL_INVALID_VALUE);
        return;
    }
    frequency = have.rate;
    format = alFormat;
    numChannels = have.channels;
}

void ALCdevice_playback::Pause()
{
    m_paused = true;
    // Makes the next CheckOutput start timing afresh, so that time spent paused does not count as
    // a stall.
    m_lastChange = -1;
    if (m_out) m_out->SetPaused(true);
}

void ALCdevice_playback::Resume()
{
    m_paused = false;
    m_lastChange = -1;
    if (m_out) m_out->SetPaused(false);
}

void ALCdevice_playback::CheckOutput()
{
    if (!m_out || m_onNull || m_paused) return;
    const int64_t now = Timing_NowMicroseconds();
    const int64_t frames = m_out->FramesPulled();
    if (m_lastChange < 0 || frames != m_lastFrames) {
        m_lastFrames = frames;
        m_lastChange = now;
    }
    // With the count unchanged since 1000000, a check at 1500000 still passes and one at 1500001
    // reports a stall.
    const bool stalled = now - m_lastChange > 500000;
    if (!m_out->Lost() && !stalled) return;
    g_debugConsole->Output("The audio output device was lost; going on without sound output.\n");
    m_out->Close();
    const TAudioFormat was = m_out->Format();
    m_out = AudioOut_CreateNull();
    TAudioFormat block = was;
    block.frames = updateSize;
    std::string why;
    if (m_out->Open(block, ALCdevice_PullBlock, this, why)) m_out->SetPaused(false);
    // Set even when the null output failed to open; it ends all further checks.
    m_onNull = true;
}

void ALCdevice_playback::Stop()
{
    if (m_out) m_out->Close();
}

int64_t ALCdevice_playback::FramesMixed() const
{
    return m_out ? m_out->FramesPulled() : 0;
}
