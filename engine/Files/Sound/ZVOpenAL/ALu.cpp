/*
 * Mixes the playing sources of the current context into a device's output format and moves their
 * play positions on. For each block ALu_Mix picks the audible sources, works out their channel
 * gains, resamples them into a scratch buffer, adds that to a float bus and converts the bus to
 * the output format. It leaves play positions alone, so ALu_Advance has to follow with the same
 * frame count, or the same audio is mixed again. ALu_SetupSpeakers must have filled the device's
 * speaker map and panning table beforehand, since the gain calculation reads both.
 */
#include "Files/Sound/ZVOpenAL/ALu.h"

#include "Platform/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kALuPi = 3.1415927f;
constexpr float kALuHalfPi = 1.5707964f;
// Column numbers in a panning table row, and the values held in speakerMap. There are nine, which
// is why the channel loops stop at 9.
constexpr int kALuFrontLeft = 0, kALuFrontRight = 1, kALuFrontCentre = 2, kALuLowFrequency = 3,
              kALuBackLeft = 4, kALuBackRight = 5, kALuBackCentre = 6, kALuSideLeft = 7, kALuSideRight = 8;

// Mixer state kept between blocks; touched only under the current context's lock.
struct ALuState
{
    // Interleaved sum of the sources for one block, in device channels. It and scratch grow on
    // demand and never shrink, so steady mixing does not allocate.
    std::vector<float> bus;
    // One source's resampled frames, interleaved in the source's own channels.
    std::vector<float> scratch;
    std::vector<ALsource*> playing;
    // Zero means that no block has been mixed since the last reset, which turns the delayed start
    // in ALu_Mix off.
    int64_t lastMixTime = 0;
    ALu_ClockFn clock = nullptr;
};
ALuState& ALu_State()
{
    static ALuState state;
    return state;
}

int64_t ALu_Now()
{
    ALuState& st = ALu_State();
    return st.clock ? st.clock() : Timing_NowMicroseconds();
}

// ---- vectors ----
float ALu_Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
void ALu_Normalise(float v[3])
{
    const float len = std::sqrt(ALu_Dot(v, v));
    // A zero vector stays zero instead of turning into NaN.
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}
void ALu_Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
// Expresses a world vector in listener axes by projecting it on right (u), up (v) and forward (n).
// Forward is negated, so a point one unit ahead of the listener gets z = -1.
void ALu_ToListener(const float u[3], const float v[3], const float n[3], const float in[3], float out[3])
{
    out[0] = ALu_Dot(u, in);
    out[1] = ALu_Dot(v, in);
    out[2] = -ALu_Dot(n, in);
}

float ALu_Attenuation(int model, float d, float r, float m, float rolloff)
{
    const bool clamped = model == AL_INVERSE_DISTANCE_CLAMPED || model == AL_LINEAR_DISTANCE_CLAMPED ||
                         model == AL_EXPONENT_DISTANCE_CLAMPED;
    if (clamped) {
        // An inverted range can't be clamped to, so the source is left unattenuated.
        if (m < r) return 1.0f;
        d = std::min(std::max(d, r), m);
    }
    switch (model) {
        case AL_INVERSE_DISTANCE:
        case AL_INVERSE_DISTANCE_CLAMPED: {
            // With r = 1, rolloff 1 and d = 4 the gain is 1 / (1 + 3) = 0.25. A denominator that
            // is not positive gives 1 instead of an infinite or negative gain.
            const float denominator = r + rolloff * (d - r);
            return r > 0.0f && denominator > 0.0f ? r / denominator : 1.0f;
        }
        case AL_LINEAR_DISTANCE:
        case AL_LINEAR_DISTANCE_CLAMPED:
            // With r = 1, m = 11, rolloff 1 and d = 6 the gain is 1 - 5 / 10 = 0.5. A rolloff
            // above 1 can take it below zero; the minimum gain in ALu_ComputeGains lifts it again.
            return m != r ? 1.0f - rolloff * (std::min(d, m) - r) / (m - r) : 1.0f;
        case AL_EXPONENT_DISTANCE:
        case AL_EXPONENT_DISTANCE_CLAMPED:
            // With r = 1, d = 4 and rolloff 2 the gain is 4 to the power -2, or 0.0625.
            return d > 0.0f && r > 0.0f ? std::pow(d / r, -rolloff) : 1.0f;
        default:
            return 1.0f;
    }
}

float ALu_ConeGain(float angle, float inner, float outer, float outerGain)
{
    if (angle > outer) return outerGain;
    if (angle < inner) return 1.0f;
    // Fades linearly between the cones: inner 30, outer 90, outer gain 0.5 and an angle of 60 give
    // 0.5 * -0.5 + 1 = 0.75. Equal cones would divide by zero, hence the test.
    return outer > inner ? (angle - inner) / (outer - inner) * (outerGain - 1.0f) + 1.0f : 1.0f;
}

// ---- sample readers ----
// Fixed-point step of a source through its buffer per output frame (14-bit fraction).
int64_t ALu_Step(const ALsource* s, const ALbuffer* b, const ALCdevice_struct* d)
{
    // A 22050 Hz buffer at pitch 1 on a 44100 Hz device steps by 8192, half a source frame per
    // output frame. pitchRatio is the Doppler ratio that ALu_Mix stores before reading;
    // ALu_Advance uses the stored value again so that both move alike.
    float step = s->pitchRatio * s->pitch * float(b->frequency) / float(d->frequency) * 16384.0f;
    // The negated test catches NaN too, for which the integer conversion would be undefined.
    if (!(step >= 0.0f)) step = 0.0f;
    if (step > 1.0e9f) step = 1.0e9f;  // a wild pitch must not overflow the frame arithmetic
    return int64_t(step);
}

// Moves a read position that has run past the end of its buffer: wraps a looping source
// (as often as needed), or passes on to the queue successor. False at the end of the sound.
bool ALu_NextPosition(const ALbuffer*& b, uint64_t& pos, bool looping)
{
    while (pos >= uint64_t(b->frames)) {
        // The length test keeps the modulo from dividing by zero. With 100 frames, loop start 20
        // and position 185 the result is 20 + 85 % 80 = 25.
        if (looping && b->frames > b->loopStart) {
            pos = uint64_t(b->loopStart) + (pos - uint64_t(b->frames)) % uint64_t(b->frames - b->loopStart);
            return true;
        }
        if (!b->queueNext) return false;
        // The overshoot carries into the next buffer, so position 130 in a 100-frame buffer
        // becomes frame 30 of its successor. The loop tests again because that one may be shorter
        // still.
        pos -= uint64_t(b->frames);
        b = b->queueNext;
    }
    return true;
}

inline float ALu_SampleU8(const uint8_t* p)
{
    // Unsigned 8-bit audio is silent at 128, so 0 maps to -1 and 255 to just under 1.
    return (float(*p) - 128.0f) * (1.0f / 128.0f);
}
inline float ALu_SampleS16(const uint8_t* p)
{
    int16_t v;
    // Copied bytewise because the data pointer need not be aligned for the sample type.
    std::memcpy(&v, p, 2);
    return float(v) * (1.0f / 32768.0f);
}
inline float ALu_SampleF32(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

template <int Channels, int Bytes, float (*Fetch)(const uint8_t*)>
int ALu_Read(float* scratch, int frames, const ALbuffer* buffer, const ALsource* s, const ALCdevice_struct* d)
{
    // Fixed for the whole block from the first buffer. The position is held in locals and the
    // source is left unchanged, so ALu_Advance has to repeat the movement.
    const int64_t step = ALu_Step(s, buffer, d);
    const bool looping = s->looping;
    const ALbuffer* b = buffer;
    uint64_t pos = s->playPosition;
    uint64_t f = s->fraction;
    int written = 0;
    while (written < frames) {
        // Checked before every read: a seek or a queue of short buffers may leave the position
        // past the end.
        if (pos >= uint64_t(b->frames)) {
            // A queued buffer of another layout waits for the next block and its own reader.
            if (!ALu_NextPosition(b, pos, looping) || b->format != buffer->format) break;
        }
        const uint8_t* cur = b->data + pos * uint64_t(b->frameSize);
        // Picks the frame to interpolate towards. At the end of the buffer a looping source blends
        // into its loop start, and any other repeats the last frame so that nothing is read past
        // the data.
        const uint64_t nextIndex =
            pos + 1 < uint64_t(b->frames) ? pos + 1 : (looping ? uint64_t(b->loopStart) : pos);
        const uint8_t* next = b->data + nextIndex * uint64_t(b->frameSize);
        const float t = float(f) * (1.0f / 16384.0f);
        for (int c = 0; c < Channels; ++c) {
            const float a = Fetch(cur + c * Bytes), z = Fetch(next + c * Bytes);
            scratch[written * Channels + c] = (1.0f - t) * a + t * z;
        }
        ++written;
        // Whole frames carry from the fraction into the position. A step of 24576 (1.5 frames) on
        // a fraction of 8192 makes 32768, which moves two frames and leaves 0.
        f += uint64_t(step);
        pos += f >> 14;
        f &= 0x3FFF;
    }
    // May be less than asked for when the sound ends or the queued format changes; ALu_Mix applies
    // gains to that many frames.
    return written;
}

using ALu_Reader = int (*)(float*, int, const ALbuffer*, const ALsource*, const ALCdevice_struct*);
// Indexed by channel count (0..2) and bytes per sample (0..4).
const ALu_Reader kALuReaders[3][5] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, ALu_Read<1, 1, ALu_SampleU8>, ALu_Read<1, 2, ALu_SampleS16>, nullptr,
     ALu_Read<1, 4, ALu_SampleF32>},
    {nullptr, ALu_Read<2, 1, ALu_SampleU8>, ALu_Read<2, 2, ALu_SampleS16>, nullptr,
     ALu_Read<2, 4, ALu_SampleF32>},
};

// Weight of a stereo source channel (0 left, 1 right) on a device channel.
float ALu_StereoWeight(int deviceChannels, int sourceChannel, int j)
{
    const bool left = sourceChannel == 0;
    // Outputs are numbered in the device order of the maps in ALu_SpeakerLayout, so the two must
    // change together.
    switch (deviceChannels) {
        case 1:
            return 0.5f;
        case 2:
            return j == sourceChannel ? 1.0f : 0.0f;
        case 4:
            return (left ? (j == 0 || j == 2) : (j == 1 || j == 3)) ? 1.0f : 0.0f;
        case 6:
            // Centre and low-frequency outputs take half of each side, so a signal equal on both
            // sides keeps its level.
            if (j == 2 || j == 3) return 0.5f;
            return (left ? (j == 0 || j == 4) : (j == 1 || j == 5)) ? 1.0f : 0.0f;
        case 7:
            if (j == 2 || j == 3) return 0.5f;
            // Output 4 is the back centre here, and it receives nothing from a stereo source.
            return (left ? (j == 0 || j == 5) : (j == 1 || j == 6)) ? 1.0f : 0.0f;
        case 8:
            if (j == 2 || j == 3) return 0.5f;
            return (left ? (j == 0 || j == 4 || j == 6) : (j == 1 || j == 5 || j == 7)) ? 1.0f : 0.0f;
        default:
            return 0.0f;
    }
}

void ALu_ConvertBus(const ALCdevice_struct* d, const float* bus, void* out, int samples)
{
    switch (AL_BytesOfFormat(d->format)) {
        case 2: {
            auto* o = static_cast<int16_t*>(out);
            for (int i = 0; i < samples; ++i) {
                const float v = bus[i] * 32768.0f;
                // Saturates before the conversion: a sum of 1.0 becomes 32768, which does not fit
                // and is held at 32767.
                o[i] = int16_t(v >= 32767.0f ? 32767.0f : v <= -32768.0f ? -32768.0f : v);
            }
            break;
        }
        case 4:
            std::memcpy(out, bus, size_t(samples) * sizeof(float));
            break;
        default:
            break;
    }
}

void ALu_WriteSilence(const ALCdevice_struct* d, void* out, int frames)
{
    const int bytes = AL_BytesOfFormat(d->format);
    // Unsigned 8-bit output rests at 0x80; a zero byte there would be full negative deflection.
    std::memset(out, bytes == 1 ? 0x80 : 0, size_t(frames) * AL_ChannelsOfFormat(d->format) * bytes);
}

}  // namespace

void ALu_SetClock(ALu_ClockFn clock)
{
    ALu_State().clock = clock;
}

void ALu_ResetTiming()
{
    MutexLock guard(AL_ContextGuard());
    ALu_State().lastMixTime = 0;
}

void ALu_ComputeGains(const ALsource* s, const ALCcontext* c, const ALCdevice_struct* d, float gain,
                      float out[10])
{
    // Fills out[0] to out[8] with the gain of each device output and out[9] with the Doppler pitch
    // ratio.
    const float df = s->dopplerFactor * c->dopplerFactor;
    float p[3], dir[3], sv[3], lv[3] = {0, 0, 0};
    if (!s->relative) {
        // Builds the listener's axes from the forward and up vectors. Forward (0, 0, -1) crossed
        // with up (0, 1, 0) gives right (1, 0, 0).
        float n[3] = {c->listenerAt[0], c->listenerAt[1], c->listenerAt[2]};
        float v[3] = {c->listenerUp[0], c->listenerUp[1], c->listenerUp[2]};
        ALu_Normalise(n);
        ALu_Normalise(v);
        float u[3];
        ALu_Cross(n, v, u);
        ALu_Normalise(u);
        const float rel[3] = {s->position[0] - c->listenerPosition[0],
                              s->position[1] - c->listenerPosition[1],
                              s->position[2] - c->listenerPosition[2]};
        ALu_ToListener(u, v, n, rel, p);
        ALu_ToListener(u, v, n, s->direction, dir);
        ALu_ToListener(u, v, n, s->velocity, sv);
        ALu_ToListener(u, v, n, c->listenerVelocity, lv);
    } else {
        // A relative source is already in listener axes, and the listener's own velocity stays
        // zero for it.
        std::memcpy(p, s->position, sizeof p);
        std::memcpy(dir, s->direction, sizeof dir);
        std::memcpy(sv, s->velocity, sizeof sv);
    }
    const float d2 = std::sqrt(ALu_Dot(p, p));
    // An overflowing or NaN position counts as distance zero instead of spreading into the gains.
    const float dist = std::isfinite(d2) ? d2 : 0.0f;
    float toListener[3] = {-p[0], -p[1], -p[2]};
    if (dist > 0.0f)
        for (float& x : toListener) x /= dist;
    ALu_Normalise(dir);

    const float r = s->referenceDistance, m = s->maxDistance;
    const float a = ALu_Attenuation(s->distanceModel, dist, r, m, s->rolloffFactor);
    // Rounding can push the product slightly past 1, where acos returns NaN.
    const float cosAngle = std::clamp(ALu_Dot(toListener, dir), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle) * 180.0f / kALuPi;
    float g = ALu_ConeGain(angle, s->coneInnerAngle, s->coneOuterAngle, s->coneOuterGain) * a * gain;
    // The order matters: if the limits cross, the minimum wins. Listener gain comes after both, so
    // it can still take a source below its minimum.
    g = std::min(g, s->maxGain);
    g = std::max(g, s->minGain);
    g *= c->listenerGain;

    for (int i = 0; i < 10; ++i) out[i] = 0.0f;
    // A direct source goes to all outputs at the same gain, without panning or Doppler, though
    // distance and cones still count.
    if (s->direct) {
        for (int i = 0; i < d->numChannels && i < 9; ++i) out[i] = g;
        out[9] = 1.0f;
        return;
    }

    float ratio = 1.0f;
    if (df != 0.0f) {
        const float ss = c->speedOfSound * c->dopplerVelocity;
        const float limit = ss / df;
        // Holds speeds below the speed of sound as scaled by the Doppler factor, so that the ratio
        // neither divides by zero nor changes sign.
        auto clampVelocity = [limit](float x) {
            return x >= limit ? limit - 1.0f : x <= -limit ? 1.0f - limit : x;
        };
        const float vss = clampVelocity(ALu_Dot(toListener, sv));
        const float vls = clampVelocity(ALu_Dot(toListener, lv));
        // Both speeds are measured along the line from source to listener. With a sound speed of
        // 343, factor 1 and a source approaching at 34.3, the ratio is 343 / 308.7, about 1.11.
        ratio = (ss - df * vls) / (ss - df * vss);
        if (!std::isfinite(ratio) || ratio < 0.0f) ratio = 1.0f;
    }
    out[9] = ratio;

    float x = p[0], z = p[2];
    // Inside the reference distance x and z shrink below unit length, so a source passing through
    // the listener blends across the outputs instead of jumping from side to side.
    const float big = std::max(dist, r);
    if (big > 0.0f) {
        x /= big;
        z /= big;
    }
    if (!std::isfinite(x) || !std::isfinite(z)) x = z = 0.0f;
    const float sum = std::fabs(x) + std::fabs(z);
    // Turns the direction into a table row without trigonometry: ahead is 0, right 128, behind 256
    // and left 384. ALu_FillPanning inverts the same formula.
    int row = sum > 0.0f ? int(std::fabs(x) * 128.0f / sum + 0.5f) : 0;
    if (z > 0.0f) row = 256 - row;
    if (x < 0.0f) row = 512 - row;
    // A direction just left of straight ahead can give 512, which must wrap to row 0.
    row = ((row % 512) + 512) % 512;
    const float directional = std::sqrt(x * x + z * z);
    // Whatever is not directional is spread evenly at equal power. A stereo source at the listener
    // has directional 0, so each of two outputs gets 0.707.
    const float ambient = (1.0f / std::sqrt(float(std::max(d->numChannels, 1)))) * (1.0f - directional);
    for (int i = 0; i < d->numChannels && i < 9; ++i) {
        const int speaker = d->speakerMap[i];
        out[i] =
            speaker == kALuLowFrequency ? g : (d->panningTable[row][speaker] * directional + ambient) * g;
    }
}

void ALu_ApplyGains(int sourceChannels, const float* scratch, int deviceChannels, float* bus, float* previous,
                    const float* next, int rampLength, int busOffset, int frames)
{
    // A zero ramp length gives a zero step, so the block plays at the previous gains, which
    // ALu_Mix has just set to the current ones for a new sound.
    const float k = rampLength > 0 ? 1.0f / float(rampLength) : 0.0f;
    for (int i = 0; i < sourceChannels; ++i) {
        for (int j = 0; j < deviceChannels && j < 9; ++j) {
            const float w = sourceChannels == 1   ? 1.0f
                            : sourceChannels == 2 ? ALu_StereoWeight(deviceChannels, i, j)
                                                  : 0.0f;
            float g = previous[j] * w;
            // Moving from 0.2 to 0.68 over 480 frames adds 0.001 per frame, which avoids clicks
            // when a gain changes between blocks.
            const float step = (next[j] * w - g) * k;
            int n = 0;
            float* out = bus + size_t(busOffset) * deviceChannels + j;
            const float* in = scratch + i;
            if (std::fabs(step) > 1.1920929e-7f) {
                const int count = std::min(frames, rampLength);
                for (int f = 0; f < count; ++f) {
                    out[size_t(f) * deviceChannels] += g * in[size_t(f) * sourceChannels];
                    g += step;
                }
                n = count;
                if (n == rampLength) g = next[j];
                // Kept on purpose: a later source channel on the same output starts from here.
                previous[j] = g;
            }
            // Plays what the ramp did not cover at a steady gain, and skips gains too small to
            // matter.
            if (std::fabs(g) > 0.001f && n < frames) {
                for (int f = n; f < frames; ++f)
                    out[size_t(f) * deviceChannels] += g * in[size_t(f) * sourceChannels];
            }
        }
    }
}

void ALu_Mix(ALCdevice_struct* d, void* out, int frames)
{
    if (frames <= 0) return;
    // The context guard is taken before the context's own lock, here and in ALu_Advance. Keep that
    // order, as reversing it in one place could deadlock.
    MutexLock guard(AL_ContextGuard());
    ALCcontext* context = AL_CurrentContext();
    if (!context) {
        ALu_WriteSilence(d, out, frames);
        return;
    }
    MutexLock lock(context->lock);
    ALuState& st = ALu_State();
    const int deviceChannels = std::max(AL_ChannelsOfFormat(d->format), 1);

    // Sources are gathered first so that the scratch buffer can be sized for the widest of them
    // before any is read.
    st.playing.clear();
    int widest = 1;
    for (ALsource* s : context->sources) {
        if (s->state != AL_PLAYING || !s->currentBuffer || !(s->listenerMask & d->listenerMask)) continue;
        st.playing.push_back(s);
        widest = std::max(widest, AL_ChannelsOfFormat(s->currentBuffer->format));
    }
    const size_t busSize = size_t(deviceChannels) * frames;
    if (st.bus.size() < busSize) st.bus.resize(busSize);
    if (st.scratch.size() < size_t(widest) * frames) st.scratch.resize(size_t(widest) * frames);
    std::fill(st.bus.begin(), st.bus.begin() + busSize, 0.0f);

    for (ALsource* s : st.playing) {
        const ALbuffer* b = s->currentBuffer;
        int offset = 0;
        s->firstBlockFrames = 0;
        // A sound started since the last block begins at its own point in this one rather than at
        // the block edge. Started 5000 microseconds after the last mix at 44100 Hz, it gets offset
        // 220, and a 512-frame block then plays 292 frames.
        if (s->playPosition == 0 && st.lastMixTime > 0) {
            const int64_t u = (s->playTime - st.lastMixTime) * int64_t(b->frequency) / 1000000;
            if (u >= 1 && u < frames) {
                offset = int(u);
                s->firstBlockFrames = frames - offset;
            }
        }
        const int blockFrames = frames - offset;
        int rampLength = blockFrames;
        // A new sound has no earlier gains to ramp from, so its current ones are stored as
        // previous and the ramp is switched off.
        if (s->firstMix) {
            s->appliedGain = s->gain;
            ALu_ComputeGains(s, context, d, s->gain, s->previousGains);
            s->firstMix = false;
            rampLength = 0;
        }
        float gains[10];
        ALu_ComputeGains(s, context, d, s->gain, gains);
        const int channels = AL_ChannelsOfFormat(b->format), bytes = AL_BytesOfFormat(b->format);
        // The bounds are checked before indexing, because the table ends at two channels and four
        // bytes.
        const ALu_Reader reader = channels <= 2 && bytes <= 4 ? kALuReaders[channels][bytes] : nullptr;
        if (!reader || !b->data) {
            if (b->data)
                AL_ThreadMessage("no mixing function for %d source channels %d source bytes\n", channels,
                                 bytes);
            continue;
        }
        // Must come before the reader runs, as ALu_Step multiplies by it.
        s->pitchRatio = gains[9];
        const int m = reader(st.scratch.data(), blockFrames, b, s, d);
        ALu_ApplyGains(channels, st.scratch.data(), deviceChannels, st.bus.data(), s->previousGains, gains,
                       rampLength, offset, std::min(m, blockFrames));
        // The targets of this block become the starting point of the next ramp.
        std::memcpy(s->previousGains, gains, sizeof gains);
        s->appliedGain = s->gain;
    }
    ALu_ConvertBus(d, st.bus.data(), out, int(busSize));
    // Stamped after the block, so that a later play time can be measured from here.
    st.lastMixTime = ALu_Now();
}

void ALu_Advance(ALCdevice_struct* d, int frames)
{
    MutexLock guard(AL_ContextGuard());
    ALCcontext* context = AL_CurrentContext();
    if (!context || frames <= 0) return;
    MutexLock lock(context->lock);
    for (ALsource* s : context->sources) {
        // The listener mask is not tested, so a source this listener can't hear still keeps time.
        if (s->state != AL_PLAYING || !s->currentBuffer) continue;
        const ALbuffer* b = s->currentBuffer;
        // A sound that began part-way into the block moves by the frames it had, not by the whole
        // block.
        const int64_t n = s->firstBlockFrames > 0 ? s->firstBlockFrames : frames;
        s->firstBlockFrames = 0;
        const uint64_t f = uint64_t(s->fraction) + uint64_t(ALu_Step(s, b, d)) * uint64_t(n);
        uint64_t pos = uint64_t(s->playPosition) + (f >> 14);
        s->fraction = uint32_t(f & 0x3FFF);
        bool stopped = false;
        // Follows the same wrap and queue rules as ALu_NextPosition, but also counts finished
        // buffers. Position 120 over queued buffers of 100 and 50 frames ends at frame 20 of the
        // second, with one more processed.
        while (pos >= uint64_t(b->frames)) {
            if (s->looping && b->frames > b->loopStart) {
                pos =
                    uint64_t(b->loopStart) + (pos - uint64_t(b->frames)) % uint64_t(b->frames - b->loopStart);
                break;
            }
            if (s->queueHead) {
                pos -= uint64_t(b->frames);
                ++s->buffersProcessed;
                if (b->queueNext) {
                    b = b->queueNext;
                    continue;
                }
                // The queue has run dry; clearing this lets alSourceQueueBuffers choose a new
                // current buffer.
                s->currentBuffer = nullptr;
            }
            stopped = true;
            break;
        }
        if (stopped) {
            s->state = AL_STOPPED;
            s->playPosition = 0;
            s->fraction = 0;
        } else {
            s->currentBuffer = const_cast<ALbuffer*>(b);
            s->playPosition = uint32_t(pos);
        }
    }
}

namespace {
struct ALuSpeaker
{
    // Zero is straight ahead and positive angles go to the right.
    float degrees;
    int channel;
};
// The speakers of an output layout from left round to right (their angles and mix channels),
// and the mix channel of each output in the device's order.
struct ALuSpeakerLayout
{
    const ALuSpeaker* speakers;
    const int* map;
    // count leaves out the low-frequency output, which has no direction, so 5.1 has 5 speakers but
    // 6 outputs.
    int count, outputs;
};

ALuSpeakerLayout ALu_SpeakerLayout(int channels)
{
    // These tables are static because the returned layout points into them. Each speaker list must
    // stay in ascending angle order, since ALu_FillPanning looks for neighbouring pairs.
    static const ALuSpeaker kMono[] = {{0, kALuFrontCentre}};
    static const ALuSpeaker kStereo[] = {{-90, kALuFrontLeft}, {90, kALuFrontRight}};
    static const ALuSpeaker kQuad[] = {
        {-135, kALuBackLeft}, {-45, kALuFrontLeft}, {45, kALuFrontRight}, {135, kALuBackRight}};
    static const ALuSpeaker k51[] = {{-110, kALuBackLeft},
                                     {-30, kALuFrontLeft},
                                     {0, kALuFrontCentre},
                                     {30, kALuFrontRight},
                                     {110, kALuBackRight}};
    static const ALuSpeaker k61[] = {{-90, kALuSideLeft},  {-30, kALuFrontLeft}, {0, kALuFrontCentre},
                                     {30, kALuFrontRight}, {90, kALuSideRight},  {180, kALuBackCentre}};
    static const ALuSpeaker k71[] = {{-150, kALuBackLeft}, {-90, kALuSideLeft},  {-30, kALuFrontLeft},
                                     {0, kALuFrontCentre}, {30, kALuFrontRight}, {90, kALuSideRight},
                                     {150, kALuBackRight}};
    static const int kMapMono[] = {kALuFrontCentre};
    static const int kMapStereo[] = {kALuFrontLeft, kALuFrontRight};
    static const int kMapQuad[] = {kALuFrontLeft, kALuFrontRight, kALuBackLeft, kALuBackRight};
    static const int kMap51[] = {kALuFrontLeft,    kALuFrontRight, kALuFrontCentre,
                                 kALuLowFrequency, kALuBackLeft,   kALuBackRight};
    static const int kMap61[] = {kALuFrontLeft,  kALuFrontRight, kALuFrontCentre, kALuLowFrequency,
                                 kALuBackCentre, kALuSideLeft,   kALuSideRight};
    static const int kMap71[] = {kALuFrontLeft, kALuFrontRight, kALuFrontCentre, kALuLowFrequency,
                                 kALuSideLeft,  kALuSideRight,  kALuBackLeft,    kALuBackRight};
    switch (channels) {
        case 1:
            return {kMono, kMapMono, 1, 1};
        case 4:
            return {kQuad, kMapQuad, 4, 4};
        case 6:
            return {k51, kMap51, 5, 6};
        case 7:
            return {k61, kMap61, 6, 7};
        case 8:
            return {k71, kMap71, 7, 8};
        // Any other channel count is treated as stereo.
        default:
            return {kStereo, kMapStereo, 2, 2};
    }
}

// The panning table: for each of 512 directions round the listener, the gain of each mix
// channel, shared between the two speakers either side of it (or all on the one speaker).
void ALu_FillPanning(ALCdevice_struct* d, const ALuSpeakerLayout& layout)
{
    const ALuSpeaker* speakers = layout.speakers;
    const int count = layout.count;
    float angle[8];
    for (int s = 0; s < count; ++s) angle[s] = speakers[s].degrees * kALuPi / 180.0f;
    for (int p = 0; p < 512; ++p) {
        float* row = d->panningTable[p];
        for (int i = 0; i < 9; ++i) row[i] = 0.0f;
        if (count == 1) {
            row[speakers[0].channel] = 1.0f;
            continue;
        }
        const float fp = float(p);
        // Inverts the row formula of ALu_ComputeGains one quadrant at a time: row 64 gives 45
        // degrees and row 320 gives -135. Within each range the divisor stays above zero.
        float theta = p < 128   ? std::atan(fp / (128.0f - fp))
                      : p < 256 ? std::atan((fp - 128.0f) / (256.0f - fp)) + kALuHalfPi
                      : p < 384 ? std::atan((fp - 256.0f) / (384.0f - fp)) - kALuPi
                                : std::atan((fp - 384.0f) / (512.0f - fp)) - kALuHalfPi;
        bool placed = false;
        for (int s = 0; s + 1 < count && !placed; ++s) {
            if (angle[s] <= theta && theta < angle[s + 1]) {
                // Runs from 0 at the left speaker to 90 degrees at the right one, so the squares
                // of the two gains add up to 1 and loudness holds steady. Stereo row 0 gives 0.707
                // on both sides.
                const float alpha = kALuHalfPi * (theta - angle[s]) / (angle[s + 1] - angle[s]);
                row[speakers[s].channel] = std::cos(alpha);
                row[speakers[s + 1].channel] = std::sin(alpha);
                placed = true;
            }
        }
        if (!placed) {
            const int last = count - 1;
            // Directions behind the listener fall between the last speaker and the first. Adding a
            // full turn puts the angle past the last one: for stereo, -180 becomes 180, halfway
            // across the rear gap.
            if (theta < angle[0]) theta += 2.0f * kALuPi;
            const float alpha = kALuHalfPi * (theta - angle[last]) / (2.0f * kALuPi + angle[0] - angle[last]);
            row[speakers[last].channel] = std::cos(alpha);
            row[speakers[0].channel] = std::sin(alpha);
        }
    }
}
}  // namespace

// Has to run again whenever the device format changes, because the output count, speaker map and
// panning table all follow from it.
void ALu_SetupSpeakers(ALCdevice_struct* d)
{
    const ALuSpeakerLayout layout = ALu_SpeakerLayout(AL_ChannelsOfFormat(d->format));
    d->numChannels = layout.outputs;
    for (int i = 0; i < 9; ++i) d->speakerMap[i] = i < layout.outputs ? layout.map[i] : 0;
    ALu_FillPanning(d, layout);
}
