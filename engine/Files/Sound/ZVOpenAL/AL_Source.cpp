/*
 * Implements the OpenAL source calls: creating and deleting sources, setting and reading their
 * properties, starting and stopping them, and managing their buffer queues. Each public call takes
 * the current context, locks it, looks the id up and then reads or changes the ALsource record. No
 * sound is produced here: play state, position, queue links and gain settings are left in the
 * record, where the mixer in ALu.cpp picks them up under the same lock. Setters and play controls
 * ignore an unknown source id without raising an error, while the two getters report
 * AL_INVALID_NAME.
 */
#include "Files/Sound/ZVOpenAL/AL_Objects.h"

#include <cmath>

namespace {

bool ALSource_InRange(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}  // NaN fails

// A seek lands inside the current buffer: at most its frame count, which the mixer then
// treats as the end (a wrap for a looping source). Guards the float to integer conversion.
uint32_t ALSource_ClampFrame(double frame, const ALbuffer* buffer)
{
    // Without a buffer the limit is 0, so the result is frame 0 whatever was asked for.
    const double last = buffer ? double(buffer->frames) : 0.0;
    // Written as a negated comparison so that NaN goes to 0 along with negative values.
    if (!(frame >= 0.0)) return 0;
    return uint32_t(frame < last ? frame : last);
}

// Maps a plain float property to its field and its inclusive range, so that alSourcef,
// alGetSourcef and alGetSourcei share one table. Pitch, gain and the offsets are absent because
// their callers treat them specially. For an unknown param it returns false with field null, and
// callers turn that into AL_INVALID_ENUM.
bool ALSource_FloatParam(ALsource* s, ALenum param, float*& field, float& lo, float& hi)
{
    lo = 0.0f;
    // Parameters that set no upper limit of their own accept any non-negative value, infinity
    // included.
    hi = INFINITY;
    switch (param) {
        case AL_CONE_INNER_ANGLE:
            field = &s->coneInnerAngle;
            hi = 360.0f;
            return true;
        case AL_CONE_OUTER_ANGLE:
            field = &s->coneOuterAngle;
            hi = 360.0f;
            return true;
        case AL_MIN_GAIN:
            field = &s->minGain;
            hi = 1.0f;
            return true;
        case AL_MAX_GAIN:
            field = &s->maxGain;
            hi = 1.0f;
            return true;
        case AL_CONE_OUTER_GAIN:
            field = &s->coneOuterGain;
            hi = 1.0f;
            return true;
        case AL_DOPPLER_FACTOR:
            field = &s->dopplerFactor;
            hi = 1.0f;
            return true;
        case AL_REFERENCE_DISTANCE:
            field = &s->referenceDistance;
            return true;
        case AL_ROLLOFF_FACTOR:
            field = &s->rolloffFactor;
            return true;
        case AL_MAX_DISTANCE:
            field = &s->maxDistance;
            return true;
        default:
            field = nullptr;
            return false;
    }
}

bool ALSource_PlayingOrPaused(const ALsource* s)
{
    return s->state == AL_PLAYING || s->state == AL_PAUSED;
}

float ALSource_SecOffset(const ALsource* s)
{
    // The offset counts from the start of the current buffer, not of the whole queue. The
    // frequency test keeps the division below from dividing by zero.
    if (!ALSource_PlayingOrPaused(s) || !s->currentBuffer || s->currentBuffer->frequency <= 0) return 0.0f;
    return float(s->playPosition) / float(s->currentBuffer->frequency);
}

float ALSource_SampleOffset(const ALsource* s)
{
    return ALSource_PlayingOrPaused(s) ? float(s->playPosition) : 0.0f;
}

}  // namespace

void alGenSources(ALsizei n, ALuint* ids)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context || !ids) return;
    MutexLock lock(context->lock);
    for (ALsizei i = 0; i < n; ++i) {
        ALsource* s;
        if (!context->freeSources.empty()) {
            // The record also keeps its id, so a deleted id can come back from a later call.
            s = context->freeSources.back();  // kept on purpose: a reused record keeps its old state
            context->freeSources.pop_back();
        } else {
            // The store owns the records, and the lists and the id map hold bare pointers into it.
            // Holding each record by unique_ptr keeps those pointers valid when the vector grows.
            context->sourceStore.push_back(std::make_unique<ALsource>());
            s = context->sourceStore.back().get();
            s->id = context->nextSourceId++;
        }
        context->sources.push_back(s);
        context->sourceById[s->id] = s;
        ids[i] = s->id;
    }
}

void alDeleteSources(ALsizei n, const ALuint* ids)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context || !ids) return;
    MutexLock lock(context->lock);
    for (ALsizei i = 0; i < n; ++i) {
        ALsource* s = AL_FindSource(context, ids[i]);
        if (!s) continue;
        // The record is taken out of the lookup map and the mixer's list but not destroyed; it
        // moves to the free list for alGenSources. Erasing the id first means that a repeated id
        // in the same call is no longer found by a map lookup.
        context->sourceById.erase(s->id);
        std::erase(context->sources, s);
        context->freeSources.push_back(s);
    }
}

void alSourcef(ALuint id, ALenum param, ALfloat value)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    ALsource* s = AL_FindSource(context, id);
    if (!s) return;
    float* field;
    float lo, hi;
    switch (param) {
        case AL_PITCH:
            if (!(value >= 0.0f)) return AL_SetError(context, AL_INVALID_VALUE);
            // A pitch of 0 is accepted but stored as 0.001, so the read position still creeps
            // forward instead of standing still.
            s->pitch = std::fmax(value, 0.001f);
            return;
        case AL_GAIN:
            if (!(value >= 0.0f)) return AL_SetError(context, AL_INVALID_VALUE);
            s->gain = value;
            return;
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET:
        case AL_BYTE_OFFSET:
            if (!(value >= 0.0f)) return AL_SetError(context, AL_INVALID_VALUE);
            // A byte offset is checked for range and then ignored, and so is a seek on a source
            // with no buffer.
            if (param == AL_BYTE_OFFSET || !s->currentBuffer) return;
            // Seconds are scaled in double by the buffer's rate: 0.5 s at 44100 Hz gives frame
            // 22050. The sub-frame fraction is left as it was.
            s->playPosition = ALSource_ClampFrame(
                param == AL_SEC_OFFSET ? double(value) * s->currentBuffer->frequency : double(value),
                s->currentBuffer);
            return;
        default:
            if (!ALSource_FloatParam(s, param, field, lo, hi)) return AL_SetError(context, AL_INVALID_ENUM);
            if (!ALSource_InRange(value, lo, hi)) return AL_SetError(context, AL_INVALID_VALUE);
            *field = value;
            return;
    }
}

void alSource3f(ALuint id, ALenum param, ALfloat x, ALfloat y, ALfloat z)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    ALsource* s = AL_FindSource(context, id);
    if (!s) return;
    float* v = param == AL_POSITION    ? s->position
               : param == AL_DIRECTION ? s->direction
               : param == AL_VELOCITY  ? s->velocity
                                       : nullptr;
    // An unknown param is refused before any component is written. The values themselves are
    // stored unchecked, which is why ALu_ComputeGains tests for non-finite results.
    if (!v) return AL_SetError(context, AL_INVALID_ENUM);
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void alSourcei(ALuint id, ALenum param, ALint value)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    ALsource* s = AL_FindSource(context, id);
    if (!s) return;
    switch (param) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            if (value != 0 && value != 1) return AL_SetError(context, AL_INVALID_VALUE);
            (param == AL_LOOPING ? s->looping : s->relative) = value == 1;
            return;
        case AL_BUFFER: {
            // The buffer can't be swapped while the source is playing or paused, because the play
            // position refers to the current buffer.
            if (s->state != AL_INITIAL && s->state != AL_STOPPED)
                return AL_SetError(context, AL_INVALID_VALUE);
            ALbuffer* b = AL_FindBuffer(context, ALuint(value));
            s->currentBuffer = b;
            // Position and fraction belong to the old buffer and must not carry over. alSourcePlay
            // rewinds to frame 0 anyway unless the source has been paused in between.
            s->fraction = 0;
            if (b) {
                s->playPosition = uint32_t(b->loopStart);
            } else {
                s->playPosition = 0;
                s->buffersProcessed = 0;
            }
            return;
        }
        case AL_DISTANCE_MODEL:
            s->distanceModel = value;
            return;
        case AL_SOURCE_DIRECT:
            s->direct = value != 0;
            return;
        default:
            return AL_SetError(context, AL_INVALID_ENUM);
    }
}

void alGetSourcef(ALuint id, ALenum param, ALfloat* out)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    if (!out) return AL_SetError(context, AL_INVALID_VALUE);
    ALsource* s = AL_FindSource(context, id);
    if (!s) return AL_SetError(context, AL_INVALID_NAME);
    float* field;
    float lo, hi;
    switch (param) {
        case AL_PITCH:
            *out = s->pitch;
            return;
        // Reports the gain the mixer last used, not the last value set. A value given to alSourcef
        // shows up here once ALu_Mix has mixed a block of this source.
        case AL_GAIN:
            *out = s->appliedGain;
            return;
        case AL_SEC_OFFSET:
            *out = ALSource_SecOffset(s);
            return;
        case AL_SAMPLE_OFFSET:
            *out = ALSource_SampleOffset(s);
            return;
        case AL_BYTE_OFFSET:
            *out = 0.0f;
            return;
        default:
            if (!ALSource_FloatParam(s, param, field, lo, hi)) return AL_SetError(context, AL_INVALID_ENUM);
            *out = *field;
            return;
    }
}

void alGetSourcei(ALuint id, ALenum param, ALint* out)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    if (!out) return AL_SetError(context, AL_INVALID_VALUE);
    ALsource* s = AL_FindSource(context, id);
    if (!s) return AL_SetError(context, AL_INVALID_NAME);
    float* field;
    float lo, hi;
    switch (param) {
        case AL_SOURCE_RELATIVE:
            *out = s->relative;
            return;
        case AL_LOOPING:
            *out = s->looping;
            return;
        // Tells whether a buffer is attached, as 1 or 0, and not which one.
        case AL_BUFFER:
            *out = s->currentBuffer ? 1 : 0;
            return;
        case AL_SOURCE_STATE:
            *out = s->state;
            return;
        case AL_BUFFERS_QUEUED:
            *out = s->buffersQueued;
            return;
        case AL_BUFFERS_PROCESSED:
            *out = s->buffersProcessed;
            return;
        case AL_SOURCE_TYPE:
            *out = s->sourceType;
            return;
        case AL_DISTANCE_MODEL:
            *out = s->distanceModel;
            return;
        case AL_SEC_OFFSET:
            *out = ALint(ALSource_SecOffset(s));
            return;
        case AL_SAMPLE_OFFSET:
            *out = ALint(ALSource_SampleOffset(s));
            return;
        case AL_BYTE_OFFSET:
            *out = 0;
            return;
        case AL_CONE_INNER_ANGLE:
        case AL_CONE_OUTER_ANGLE:
        case AL_REFERENCE_DISTANCE:
        case AL_ROLLOFF_FACTOR:
        case AL_MAX_DISTANCE:
        case AL_DOPPLER_FACTOR:
            // The result can be ignored because all six cases above are in the table, so field is
            // set.
            ALSource_FloatParam(s, param, field, lo, hi);
            // Truncated, saturating: the default maximum distance is the largest float.
            *out = *field >= 2147483647.0f ? 2147483647 : ALint(*field);
            return;
        default:
            return AL_SetError(context, AL_INVALID_ENUM);
    }
}

void alSourcePlay(ALuint id)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    ALsource* s = AL_FindSource(context, id);
    if (!s) return;
    // Remembered before the state is overwritten, as it decides between resuming and restarting.
    const int32_t previous = s->state;
    s->state = AL_PLAYING;
    // The mask is copied at the moment of play; a later change to the context's mask does not
    // reach a source already playing.
    s->listenerMask = context->playListenerMask;
    // ALu_Mix subtracts its last mix time from this to start the sound part-way into a block, so
    // both must be on the same microsecond clock.
    s->playTime = AL_AudioTickTime();
    // Makes the mixer start at the full target gain instead of ramping from gains left by an
    // earlier sound.
    s->firstMix = true;
    // A paused source resumes where it was. Any other state, AL_PLAYING included, starts again at
    // the beginning of the current buffer.
    if (previous != AL_PAUSED) {
        s->playPosition = 0;
        s->fraction = 0;
    }
    s->firstBlockFrames = 0;
}

void alSourcePause(ALuint id)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    // Position and fraction stay untouched so that alSourcePlay can resume from them.
    if (ALsource* s = AL_FindSource(context, id)) s->state = AL_PAUSED;
}

void alSourceStop(ALuint id)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    if (ALsource* s = AL_FindSource(context, id)) {
        s->state = AL_STOPPED;
        // Stopping counts the whole queue as played, which lets alSourceUnqueueBuffers take all of
        // it back.
        s->buffersProcessed = s->buffersQueued;
    }
}

void alSourceQueueBuffers(ALuint id, ALsizei n, const ALuint* buffers)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context || !buffers) return;
    MutexLock lock(context->lock);
    ALsource* s = AL_FindSource(context, id);
    if (!s) return;
    for (ALsizei i = 0; i < n; ++i) {
        ALbuffer* b = AL_FindBuffer(context, buffers[i]);
        // A buffer sits in one queue at most: queuing it twice would link it into a loop.
        if (!b || b->queued) continue;
        b->queued = true;
        // Appends at the tail of a doubly linked list. The buffer's queueNext is not written here,
        // so it must already be null, as alSourceUnqueueBuffers leaves it.
        b->queuePrev = s->queueTail;
        if (s->queueTail)
            s->queueTail->queueNext = b;
        else
            s->queueHead = b;
        s->queueTail = b;
        ++s->buffersQueued;
    }
    // The mixer skips a source without a current buffer, so the first queued one becomes current.
    if (!s->currentBuffer) s->currentBuffer = s->queueHead;
}

void alSourceUnqueueBuffers(ALuint id, ALsizei n, ALuint* buffers)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    ALsource* s = AL_FindSource(context, id);
    if (!s || n <= 0) return;
    // The request is refused as a whole when fewer than n buffers are finished, so nothing is
    // removed in part.
    if (s->buffersProcessed < n || !buffers) return AL_SetError(context, AL_INVALID_VALUE);
    for (ALsizei i = 0; i < n && s->queueHead; ++i) {
        // Buffers come off the head, so ids are returned in the order they were queued.
        ALbuffer* b = s->queueHead;
        s->queueHead = b->queueNext;
        if (s->queueHead)
            s->queueHead->queuePrev = nullptr;
        else
            s->queueTail = nullptr;
        b->queueNext = b->queuePrev = nullptr;
        b->queued = false;
        // After alSourceStop the current buffer can be among those removed, and keeping it would
        // let the source play a buffer it no longer holds.
        if (s->currentBuffer == b) s->currentBuffer = nullptr;
        buffers[i] = b->id;
        --s->buffersQueued;
        --s->buffersProcessed;
    }
}

void alSourceListenerMask(ALuint id, uint32_t mask)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    // Overrides the mask taken at play time; the next alSourcePlay replaces it again.
    if (ALsource* s = AL_FindSource(context, id)) s->listenerMask = mask;
}
