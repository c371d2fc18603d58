/*
 * Holds the state the library shares between threads: the current context, the last error, the
 * audio tick time and a text of waiting messages. The listener and distance calls load the current
 * context, lock it and report bad arguments through AL_SetError. Switching and destroying contexts
 * take AL_ContextGuard instead, which keeps them apart from the mixer. Messages from other threads
 * reach the console only when AL_FlushThreadMessages runs.
 */
#include "Files/Sound/ZVOpenAL/AL_Objects.h"

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
// Does not own the context; alcDestroyContext deletes it.
std::atomic<ALCcontext*> ALContext_current{nullptr};
std::atomic<int32_t> ALContext_lastError{AL_NO_ERROR};
std::atomic<int64_t> ALContext_tickTime{0};

Mutex& ALContext_MessageLock()
{
    // Built on first use, so it is ready even for a call made while other static objects are still
    // being set up.
    static Mutex lock("ALMessages");
    return lock;
}
std::string& ALContext_Messages()
{
    static std::string text;
    return text;
}
}  // namespace

Mutex& AL_ContextGuard()
{
    static Mutex guard("ALContextGuard");
    return guard;
}

// Gives the bytes of one channel's sample, not of a whole frame. An unknown format gives 0, so
// test the result before dividing by it.
int AL_BytesOfFormat(ALenum format)
{
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_QUAD8_LOKI:
            return 1;
        case AL_FORMAT_MONO16:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_QUAD16_LOKI:
            return 2;
        case AL_FORMAT_QUAD32:
        case AL_FORMAT_51CHN32:
        case AL_FORMAT_61CHN32:
        case AL_FORMAT_71CHN32:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_STEREO_FLOAT32:
            return 4;
        case AL_FORMAT_MONO_DOUBLE_EXT:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return 8;
        default:
            return 0;
    }
}

// Times AL_BytesOfFormat this is the frame size: AL_FORMAT_51CHN16 has 6 * 2 = 12 bytes.
int AL_ChannelsOfFormat(ALenum format)
{
    switch (format) {
        case AL_FORMAT_MONO8:
        case AL_FORMAT_MONO16:
        case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_MONO_DOUBLE_EXT:
            return 1;
        case AL_FORMAT_STEREO8:
        case AL_FORMAT_STEREO16:
        case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_STEREO_DOUBLE_EXT:
            return 2;
        case AL_FORMAT_QUAD8:
        case AL_FORMAT_QUAD16:
        case AL_FORMAT_QUAD32:
        case AL_FORMAT_QUAD8_LOKI:
        case AL_FORMAT_QUAD16_LOKI:
            return 4;
        case AL_FORMAT_51CHN8:
        case AL_FORMAT_51CHN16:
        case AL_FORMAT_51CHN32:
            return 6;
        case AL_FORMAT_61CHN8:
        case AL_FORMAT_61CHN16:
        case AL_FORMAT_61CHN32:
            return 7;
        case AL_FORMAT_71CHN8:
        case AL_FORMAT_71CHN16:
        case AL_FORMAT_71CHN32:
            return 8;
        default:
            return 0;
    }
}

// Frees only samples marked as owned; the records themselves go afterwards with the members that
// hold them.
ALCcontext::~ALCcontext()
{
    for (auto& entry : buffers) {
        if (entry.second->flags & kALBufferOwnsData)
            MemoryManager::Free(const_cast<uint8_t*>(entry.second->data));
    }
}

ALCcontext* AL_CurrentContext()
{
    return ALContext_current.load();
}

// Only the newest code is kept, so an earlier one nobody has read is overwritten.
void AL_SetError(ALCcontext* context, ALenum code)
{
    if (context) context->error = code;
    ALContext_lastError = code;
}

void AL_SetLastError(ALenum code)
{
    ALContext_lastError = code;
}

ALsource* AL_FindSource(ALCcontext* context, ALuint id)
{
    auto it = context->sourceById.find(id);
    return it == context->sourceById.end() ? nullptr : it->second;
}

// The caller must hold the context's lock for as long as it uses the result, since alDeleteBuffers
// destroys the record under that lock. Id 0 stands for no buffer.
ALbuffer* AL_FindBuffer(ALCcontext* context, ALuint id)
{
    if (id == 0) return nullptr;
    auto it = context->buffers.find(id);
    return it == context->buffers.end() ? nullptr : it->second.get();
}

void AL_SetAudioTickTime(int64_t microseconds)
{
    ALContext_tickTime = microseconds;
}
int64_t AL_AudioTickTime()
{
    return ALContext_tickTime.load();
}

ALenum alGetError()
{
    // Reads and clears in one step, so an error set by another thread at that moment is not lost.
    // The context's own error field keeps its value.
    return ALContext_lastError.exchange(AL_NO_ERROR);
}

// Ignores the attribute list and does not make the new context current. The device is only
// borrowed: destroying the context leaves it alone.
ALCcontext* alcCreateContext(ALCdevice_struct* device, const ALint*)
{
    auto* context = new ALCcontext;
    context->device = device;
    return context;
}

void alcDestroyContext(ALCcontext* context)
{
    if (!context) return;
    {
        // The guard waits out a mix block in progress; afterwards no device thread can find it.
        MutexLock guard(AL_ContextGuard());
        // The exchange clears the pointer only if this context is the current one. On a mismatch
        // it writes the current context into expected, hence the copy: the delete below still
        // needs the original pointer.
        ALCcontext* expected = context;
        ALContext_current.compare_exchange_strong(expected, nullptr);
    }
    delete context;
}

bool alcMakeContextCurrent(ALCcontext* context)
{
    // Makes the switch wait for a mix block in progress. A null context is accepted and leaves
    // none current.
    MutexLock guard(AL_ContextGuard());
    ALContext_current = context;
    return true;
}

ALCcontext* alcGetCurrentContext()
{
    return ALContext_current.load();
}
ALCdevice_struct* alcGetContextsDevice(ALCcontext* context)
{
    return context ? context->device : nullptr;
}

void alDistanceModel(ALenum model)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    // The range test needs the distance models to be numbered without gaps. A refused value leaves
    // the earlier model in force.
    if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED))
        context->distanceModel = model;
    else
        AL_SetError(context, AL_INVALID_VALUE);
}

void alPlayListenerMask(uint32_t mask)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    context->playListenerMask = mask;
}

void alListenerf(ALenum param, ALfloat value)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    if (param != AL_GAIN) {
        AL_SetError(context, AL_INVALID_ENUM);
    } else if (!(value >= 0.0f)) {
        // The negated comparison also brings NaN here, which a plain test for below zero would let
        // through.
        AL_SetError(context, AL_INVALID_VALUE);
    } else {
        context->listenerGain = value;
    }
}

void alListener3f(ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    float* target = param == AL_POSITION   ? context->listenerPosition
                    : param == AL_VELOCITY ? context->listenerVelocity
                                           : nullptr;
    if (!target) {
        AL_SetError(context, AL_INVALID_ENUM);
        return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void alListenerfv(ALenum param, const ALfloat* values)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    if (!values) {
        AL_SetError(context, AL_INVALID_VALUE);
        return;
    }
    switch (param) {
        case AL_POSITION:
        case AL_VELOCITY:
            // This call and alListenerf below lock the context again while it is already held
            // here, so its mutex must allow the same thread to enter twice.
            alListener3f(param, values[0], values[1], values[2]);
            break;
        case AL_GAIN:
            alListenerf(param, values[0]);
            break;
        case AL_ORIENTATION:
            // Six floats, the at vector before the up vector: 0, 0, -1, 0, 1, 0 restores the
            // defaults.
            for (int i = 0; i < 3; ++i) {
                context->listenerAt[i] = values[i];
                context->listenerUp[i] = values[3 + i];
            }
            break;
        default:
            AL_SetError(context, AL_INVALID_ENUM);
            break;
    }
}

// Formats before taking the lock, so other threads wait only for the append. Text beyond 511
// characters is cut, and no line break is added. The size limit is tested before appending, so the
// waiting text can reach 16383 + 511 = 16894 bytes before further lines are dropped.
void AL_ThreadMessage(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    MutexLock lock(ALContext_MessageLock());
    // Bounded, so a message repeated every block cannot grow without end between frames.
    if (ALContext_Messages().size() < 16384) ALContext_Messages() += line;
}

void AL_FlushThreadMessages()
{
    std::string text;
    {
        MutexLock lock(ALContext_MessageLock());
        // The swap empties the shared text at once, so the console writes without the lock and no
        // thread waits for it.
        text.swap(ALContext_Messages());
    }
    // Passed through "%s" because the text is already formatted, and a percent sign in it must not
    // be read as a format again.
    if (!text.empty()) g_debugConsole->Output("%s", text.c_str());
}
