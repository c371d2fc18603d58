/*
 * Keeps the sample buffers of the current context. Ids lead to records that alBufferData fills in,
 * while the sample memory stays the caller's unless alBufferOwnData marks it for freeing. The
 * calls that touch a record fetch the context, take its lock and only then look up the id.
 * alCreateBufferFromWav parses a RIFF image and goes through those same calls; the buffer it
 * returns points into the image, which must therefore outlive it.
 */
#include "Files/Sound/ZVOpenAL/AL_Objects.h"

#include "Platform/MemoryManager.h"

#include <cstring>

namespace {

// Tests numeric ranges, so it depends on how the AL_FORMAT values are ordered. A format of unknown
// size must not pass, since alBufferData divides by the frame size.
bool ALBuffer_Accepted(ALenum format)
{
    return (format >= AL_FORMAT_MONO8 && format <= AL_FORMAT_STEREO16) ||
           (format >= AL_FORMAT_MONO_FLOAT32 && format <= AL_FORMAT_STEREO_DOUBLE_EXT);
}

// Takes a buffer out of every source of the context, so that deleting it can never leave the
// mixer reading freed memory.
void ALBuffer_Detach(ALCcontext* context, ALbuffer* b)
{
    auto detach = [b](ALsource* s) {
        if (b->queued) {
            // The links lie in the buffer and do not say which source they belong to, so the queue
            // is walked to find out whether it is this one.
            for (ALbuffer* q = s->queueHead; q; q = q->queueNext) {
                if (q != b) continue;
                (b->queuePrev ? b->queuePrev->queueNext : s->queueHead) = b->queueNext;
                (b->queueNext ? b->queueNext->queuePrev : s->queueTail) = b->queuePrev;
                --s->buffersQueued;
                // Processed may not exceed queued: with 3 queued and 3 processed, removing one
                // leaves 2 and 2.
                if (s->buffersProcessed > s->buffersQueued) s->buffersProcessed = s->buffersQueued;
                break;
            }
        }
        if (s->currentBuffer == b) {
            s->currentBuffer = nullptr;
            s->playPosition = 0;
            // Only a playing source changes state; a paused one stays paused, without a buffer.
            if (s->state == AL_PLAYING) s->state = AL_STOPPED;
        }
    };
    for (ALsource* s : context->sources) detach(s);
    // Deleted sources are reused as they were left, so a pointer kept there would come back with
    // the record.
    for (ALsource* s : context->freeSources) detach(s);
    b->queueNext = b->queuePrev = nullptr;
    b->queued = false;
}

// A cursor over the WAVE image: every read checks the bytes left first.
struct ALBuffer_WavCursor
{
    const uint8_t* p;
    int64_t left;

    // A refused step moves nothing, so the cursor cannot pass the end of the image.
    bool Skip(int64_t n)
    {
        if (n < 0 || n > left) return false;
        p += n;
        left -= n;
        return true;
    }
    bool Tag(char out[4])
    {
        if (left < 4) return false;
        std::memcpy(out, p, 4);
        return Skip(4);
    }
    // Puts the value together from single bytes, low byte first, so neither alignment nor the
    // host's byte order matters: 0x44 0xAC gives 0xAC44, which is 44100.
    bool U16(uint32_t& v)
    {
        if (left < 2) return false;
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        return Skip(2);
    }
    bool U32(uint32_t& v)
    {
        if (left < 4) return false;
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return Skip(4);
    }
};

}  // namespace

void alGenBuffers(ALsizei n, ALuint* ids)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context || !ids) return;
    MutexLock lock(context->lock);
    for (ALsizei i = 0; i < n; ++i) {
        auto b = std::make_unique<ALbuffer>();
        b->id = context->nextBufferId++;
        ids[i] = b->id;
        context->buffers[b->id] = std::move(b);
    }
}

void alDeleteBuffers(ALsizei n, const ALuint* ids)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context || !ids) return;
    MutexLock lock(context->lock);
    for (ALsizei i = 0; i < n; ++i) {
        ALbuffer* b = AL_FindBuffer(context, ids[i]);
        // Unknown ids are skipped without an error, and so is the second occurrence of an id
        // listed twice.
        if (!b) continue;
        ALBuffer_Detach(context, b);
        // The record has no destructor that frees samples, so owned ones must go before erase
        // drops the pointer to them.
        if (b->flags & kALBufferOwnsData) MemoryManager::Free(const_cast<uint8_t*>(b->data));
        context->buffers.erase(ids[i]);
    }
}

// Stores the pointer and not the bytes, so the memory must stay valid for as long as the buffer
// uses it. Nothing is written before every check has passed; a refused call leaves the earlier
// contents in place.
void alBufferData(ALuint id, ALenum format, const void* data, ALsizei size, ALsizei frequency)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    ALbuffer* b = AL_FindBuffer(context, id);
    if (!b) return;
    if (size <= 0) return AL_SetError(context, AL_INVALID_VALUE);
    if (!ALBuffer_Accepted(format)) return AL_SetError(context, AL_INVALID_ENUM);
    // AL_FORMAT_STEREO16 gives 2 * 2 = 4, so 4096 bytes make 1024 frames and 10 bytes are refused.
    const int frameSize = AL_BytesOfFormat(format) * AL_ChannelsOfFormat(format);
    // A buffer with no samples or no rate would leave the mixer reading nothing forever.
    if (size % frameSize != 0 || !data || frequency <= 0) return AL_SetError(context, AL_INVALID_VALUE);
    b->format = format;
    b->data = static_cast<const uint8_t*>(data);
    b->size = size;
    b->frequency = frequency;
    b->frameSize = frameSize;
    b->frames = size / frameSize;
    b->loopStart = 0;
}

// Leaves *out untouched on every failure, which AL_BufferHolds relies on.
void alGetBufferi(ALuint id, ALenum param, ALint* out)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    if (!out) return AL_SetError(context, AL_INVALID_VALUE);
    ALbuffer* b = AL_FindBuffer(context, id);
    if (!b) return AL_SetError(context, AL_INVALID_NAME);
    switch (param) {
        case AL_FREQUENCY:
            *out = b->frequency;
            return;
        // Counts one channel's sample, so AL_FORMAT_STEREO16 gives 16.
        case AL_BITS:
            *out = AL_BytesOfFormat(b->format) * 8;
            return;
        case AL_CHANNELS:
            *out = AL_ChannelsOfFormat(b->format);
            return;
        case AL_SIZE:
            *out = b->size;
            return;
        default:
            return AL_SetError(context, AL_INVALID_ENUM);
    }
}

bool alIsBuffer(ALuint id)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return false;
    MutexLock lock(context->lock);
    return AL_FindBuffer(context, id) != nullptr;
}

void alBufferLabel(ALuint id, const char* text)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    if (ALbuffer* b = AL_FindBuffer(context, id)) b->label = text ? text : "";
}

void alBufferOwnData(ALuint id)
{
    ALCcontext* context = AL_CurrentContext();
    if (!context) return;
    MutexLock lock(context->lock);
    // Only a mark: the memory is released by alDeleteBuffers or with the context, through
    // MemoryManager, so it must come from there.
    if (ALbuffer* b = AL_FindBuffer(context, id)) b->flags |= kALBufferOwnsData;
}

bool AL_BufferHolds(ALuint buffer, int64_t bytes)
{
    // Zero is refused first, because a failed query also leaves held at 0 and would compare equal.
    if (buffer == 0 || bytes <= 0) return false;
    ALint held = 0;
    alGetBufferi(buffer, AL_SIZE, &held);
    return held == bytes;
}

// Walks the chunks after the RIFF header up to the first data chunk and returns 0 for whatever it
// cannot use. No lock is held here, as each call below takes its own.
ALuint alCreateBufferFromWav(const void* image, int64_t length)
{
    if (!image || length <= 0) return 0;
    ALBuffer_WavCursor in{static_cast<const uint8_t*>(image), length};
    char tag[4];
    if (!in.Tag(tag) || std::memcmp(tag, "RIFF", 4) != 0 || !in.Skip(4)) return 0;
    if (!in.Tag(tag) || std::memcmp(tag, "WAVE", 4) != 0) return 0;
    bool haveFormat = false;
    uint32_t channels = 0, rate = 0, bits = 0;
    while (in.left >= 4) {
        uint32_t size;
        if (!in.Tag(tag) || !in.U32(size)) return 0;
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            uint32_t formatTag, skip;
            // Byte rate and block align are read into skip and ignored. Bytes past the standard 16
            // are stepped over, such as the last 2 of an 18-byte chunk.
            if (size < 16 || !in.U16(formatTag) || !in.U16(channels) || !in.U32(rate) || !in.U32(skip) ||
                !in.U16(skip) || !in.U16(bits) || !in.Skip(int64_t(size) - 16))
                return 0;
            // Tag 1 is plain PCM, the only encoding taken.
            if (formatTag != 1) return 0;
            haveFormat = true;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            if (!haveFormat) return 0;
            ALenum format = 0;
            if (channels == 1 && (bits == 8 || bits == 16))
                format = bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
            if (channels == 2 && (bits == 8 || bits == 16))
                format = bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
            // A larger rate would turn negative in the ALsizei cast below.
            if (format == 0 || rate == 0 || rate > 0x7FFFFFFF) return 0;
            // A truncated image: only the bytes that are really there, in whole frames.
            const int64_t frameSize = int64_t(channels) * (bits / 8);
            int64_t bytes = int64_t(size) < in.left ? int64_t(size) : in.left;
            // With 601 bytes left of a 1000-byte chunk in 16-bit stereo, 601 % 4 = 1 is dropped
            // and 600 remain.
            bytes -= bytes % frameSize;
            if (bytes <= 0 || bytes > 0x7FFFFFFF) return 0;
            // An error an earlier call or another thread left standing must not cost the sound
            // its samples: whether the calls worked is read from the buffer.
            ALuint id = 0;
            alGenBuffers(1, &id);
            if (id == 0) return 0;
            alBufferData(id, format, in.p, ALsizei(bytes), ALsizei(rate));
            if (!AL_BufferHolds(id, bytes)) {
                alDeleteBuffers(1, &id);
                return 0;
            }
            return id;
        } else if (!in.Skip(size)) {
            return 0;
        }
        // RIFF pads a chunk of odd size with one byte that its size does not count; at the end of
        // the image the pad may be absent.
        if ((size & 1) && in.left > 0) in.Skip(1);
    }
    return 0;
}
