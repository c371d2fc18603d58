/*
 * Draws a text table of the current context's sources over the screen, with one row for a source
 * that is playing, paused or stopped. Audio_DrawDebug measures the columns, takes the context's
 * lock and walks the sources, and a helper draws each row with its queued buffers as boxes.
 */
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/ZVOpenAL/AL_Objects.h"

namespace {
constexpr float kAudioDebugLine = 14.0f;

// Zero doubles as the "not shown" answer: Audio_DrawDebug skips a source whose state falls to the
// default.
uint32_t AudioDebug_Colour(int32_t state)
{
    switch (state) {
        case AL_PLAYING:
            return 0xFFFFFFFFu;
        case AL_PAUSED:
            return 0xFF00FFFFu;
        case AL_STOPPED:
            return 0xFF0000FFu;
        default:
            return 0;
    }
}

void AudioDebug_Row(const ALsource* s, float y, float w3, float w5, float w8)
{
    const uint32_t colour = AudioDebug_Colour(s->state);
    // Source ids count from 1 and voice slots from 0, so source 5 is looked up as voice 4.
    const int index = int(s->id) - 1;
    const CAudioVoice* v = Audio_VoiceAt(index);
    const bool bound = v && v->active;
    const ALbuffer* current = s->currentBuffer;
    float x = 10;
    Common_DrawOutlinedText(x, y, 0x0FF00000u, colour, "%d", int(s->id));
    x += w3;
    Common_DrawOutlinedText(x, y, 0x0FF00000u, colour, "%d", bound && current ? int(current->id) : -1);
    x += w3;
    Common_DrawOutlinedText(x, y, 0x0FF00000u, colour, "%d", s->buffersProcessed);
    x += w3;
    Common_DrawOutlinedText(x, y, 0x0FF00000u, colour, "%d", s->buffersQueued);
    x += w3;
    // Gain is shown in 65536ths, so 0.5 reads 32768.
    Common_DrawOutlinedText(x, y, 0x0FF00000u, colour, "%d", int(s->gain * 65536.0f));
    x += w5;
    Common_DrawOutlinedText(x, y, 0x0FF00000u, colour, "%-10s", current ? current->label.c_str() : "none");
    x += 2 * w8;
    Common_DrawOutlinedText(x, y, 0x0FF00000u, colour, "%08x", s->playPosition);
    x += w8;
    for (const ALbuffer* b = s->queueHead; b; b = b->queueNext, x += 105) {
        Common_DrawRectangle(x, y, 100, kAudioDebugLine, colour);
        Common_DrawOutlinedText(x + 40, y, 0, 0xFFFF0000u, "%d", int(b->id));
        // The marker needs a frame count above zero to divide by; frame 11025 of 44100 puts it 25
        // units into the 100-wide box.
        if (b == current && b->frames > 0)
            Common_DrawRectangle(x + float(s->playPosition) * 100.0f / float(b->frames), y, 1,
                                 kAudioDebugLine, 0xFFFF0000u);
    }
}
}  // namespace

void Audio_DrawDebug()
{
    ALCcontext* context = alcGetCurrentContext();
    if (!context) return;
    const float w3 = Common_TextWidth("MMM", 3), w5 = Common_TextWidth("MMMMM", 5);
    const float w8 = Common_TextWidth("MMMMMMMM", 8);
    // Held until the function returns, so the rows read sources and queue links under the lock.
    MutexLock lock(context->lock);
    Common_DrawOutlinedText(10, 100, 0x0FF00000u, 0xFFFFFFFFu, "Audio Debug!");
    Common_DrawOutlinedText(10, 100 + kAudioDebugLine, 0x0FF00000u, 0xFFFFFFFFu, "Active Sources");
    float y = 100 + 2 * kAudioDebugLine;
    for (const ALsource* s : context->sources) {
        if (AudioDebug_Colour(s->state) == 0) continue;
        AudioDebug_Row(s, y, w3, w5, w8);
        y += kAudioDebugLine;
    }
}
