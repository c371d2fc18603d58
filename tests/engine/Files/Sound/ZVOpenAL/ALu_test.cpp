/*
 * Checks the mixer against samples and gains worked out by hand, along two routes. Gain tests fill
 * an ALsource directly and call ALu_ComputeGains, which puts the channel gains in g[0] and g[1]
 * and the pitch ratio in g[9]. The others go through the API: make a buffer and a source, play,
 * then let Mix produce interleaved stereo, left at 2 * i and right at 2 * i + 1. Mixing moves
 * offsets, processed counts and the playing state, so these are read after it. AL_SOURCE_DIRECT
 * skips panning, so input can be compared sample for sample.
 */
#include "engine/Files/Sound/ZVOpenAL/ALTestFixture.h"

#include <cmath>

using MixerTest = ALTest;

namespace {

// What the 16-bit device writes for one float bus value.
int16_t MixerTest_ToShort(float v)
{
    // The factor mirrors the division by 32768 on input, so an unchanged 16-bit sample comes back
    // exactly. Values are clamped before the cast, since converting an out-of-range float is
    // undefined, and the cast truncates toward zero: half of -1987 is -993.5 and becomes -993.
    v *= 32768.0f;
    return int16_t(v >= 32767.0f ? 32767.0f : v <= -32768.0f ? -32768.0f : v);
}

}  // namespace

TEST_F(MixerTest, GainAndPitchSampleBySample)
{
    const std::vector<int16_t> in = Ramp(600, -2000, 13);
    auto at = [&in](size_t i) { return float(in[std::min(i, in.size() - 1)]) / 32768.0f; };
    struct Case
    {
        const char* name;
        float gain, pitch;
        float (*expect)(decltype(at)&, int);
    };
    const Case cases[] = {
        {"unity", 1.0f, 1.0f, [](decltype(at)& s, int i) { return s(size_t(i)); }},
        {"half gain", 0.5f, 1.0f, [](decltype(at)& s, int i) { return s(size_t(i)) * 0.5f; }},
        {"double pitch reads every other frame", 1.0f, 2.0f,
         [](decltype(at)& s, int i) { return s(size_t(2 * i)); }},
        {"half pitch interpolates", 1.0f, 0.5f,
         [](decltype(at)& s, int i) {
             // Odd output frames fall halfway between two input frames: frame 3 is half of s(1)
             // plus half of s(2).
             const float t = (i & 1) ? 0.5f : 0.0f;
             return (1.0f - t) * s(size_t(i / 2)) + t * s(size_t(i / 2 + 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ALuint s = Source();
        alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, in)));
        alSourcei(s, AL_SOURCE_DIRECT, 1);
        // Set before the first block, so the gain holds from frame 0; a change between blocks
        // would ramp.
        alSourcef(s, AL_GAIN, c.gain);
        alSourcef(s, AL_PITCH, c.pitch);
        alSourcePlay(s);
        const std::vector<int16_t> out = Mix(256);
        for (int i = 0; i < 256; ++i) {
            const int16_t want = MixerTest_ToShort(c.expect(at, i));
            ASSERT_EQ(out[size_t(2 * i)], want) << "frame " << i;
            ASSERT_EQ(out[size_t(2 * i + 1)], want) << "frame " << i;
        }
        // The sources share one context and at unity 344 frames are still unplayed, so a source
        // left playing would be added to the next case's output.
        alSourceStop(s);
    }
}

TEST_F(MixerTest, PanningTable)
{
    struct Case
    {
        const char* name;
        float x, y, z;
        float left, right;
    };
    // From the reference distance outwards, left and right are the sine and cosine of one angle,
    // so their squares sum to 1: 45 degrees gives 0.7071 each in the middle, 22.5 degrees gives
    // 0.3827 and 0.9239 on the diagonal. At half the reference distance the result is blended
    // halfway with the centre gains: left 0.5 * 0.7071 + 0.5 * 0 = 0.3536, right 0.5 * 0.7071 +
    // 0.5 * 1 = 0.8536.
    const Case cases[] = {
        {"at the listener", 0, 0, 0, 0.70710677f, 0.70710677f},
        {"straight to the right", 3, 0, 0, 0.0f, 1.0f},
        {"straight to the left", -3, 0, 0, 1.0f, 0.0f},
        {"in front", 0, 0, -3, 0.70710677f, 0.70710677f},
        {"behind", 0, 0, 3, 0.70710677f, 0.70710677f},
        {"front right diagonal", 2, 0, -2, 0.38268343f, 0.92387953f},
        {"right, inside the reference distance", 0.5f, 0, 0, 0.35355339f, 0.85355339f},
        {"height alone is not panned", 0, 5, 0, 0.70710677f, 0.70710677f},
    };
    ALsource s;
    s.distanceModel = AL_NONE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.position[0] = c.x;
        s.position[1] = c.y;
        s.position[2] = c.z;
        float g[10];
        ALu_ComputeGains(&s, m_context, m_device.get(), 1.0f, g);
        EXPECT_NEAR(g[0], c.left, 1e-5);
        EXPECT_NEAR(g[1], c.right, 1e-5);
        EXPECT_FLOAT_EQ(g[9], 1.0f);
    }
}

TEST_F(MixerTest, DistanceConeAndGainLimits)
{
    struct Case
    {
        const char* name;
        ALenum model;
        float distance, reference, maximum, rolloff;
        float dirZ, inner, outer, outerGain, minGain, maxGain, listenerGain;
        float want;
    };
    constexpr float kMax = FLT_MAX;
    // With reference 1, inverse gives 1 / (1 + rolloff * (distance - 1)), so 1 / (1 + 2 * 2) = 0.2
    // at distance 3 with rolloff 2. Linear gives 1 - rolloff * (distance - 1) / (maximum - 1);
    // distance 30 with maximum 20 goes negative and is cut to 0. Exponent gives distance to the
    // power of -rolloff, and its clamped form first pulls 10 down to the maximum 5, hence 0.2. A
    // maximum below the reference means no attenuation.
    const Case cases[] = {
        {"no model", AL_NONE, 10, 1, kMax, 1, 0, 360, 360, 0, 0, 1, 1, 1.0f},
        {"inverse clamped", AL_INVERSE_DISTANCE_CLAMPED, 10, 1, kMax, 1, 0, 360, 360, 0, 0, 1, 1, 0.1f},
        {"inverse, rolloff 2", AL_INVERSE_DISTANCE, 3, 1, kMax, 2, 0, 360, 360, 0, 0, 1, 1, 0.2f},
        {"linear clamped", AL_LINEAR_DISTANCE_CLAMPED, 10, 1, 20, 1, 0, 360, 360, 0, 0, 1, 1,
         1.0f - 9.0f / 19.0f},
        {"linear past the maximum", AL_LINEAR_DISTANCE, 30, 1, 20, 1, 0, 360, 360, 0, 0, 1, 1, 0.0f},
        {"clamped with maximum below reference", AL_LINEAR_DISTANCE_CLAMPED, 10, 1, 0.5f, 1, 0, 360, 360, 0,
         0, 1, 1, 1.0f},
        {"exponent", AL_EXPONENT_DISTANCE, 10, 1, kMax, 1, 0, 360, 360, 0, 0, 1, 1, 0.1f},
        {"exponent clamped at the maximum", AL_EXPONENT_DISTANCE_CLAMPED, 10, 1, 5, 1, 0, 360, 360, 0, 0, 1,
         1, 0.2f},
        {"facing away, outside the cone", AL_NONE, 10, 1, kMax, 1, -1, 90, 180, 0.2f, 0, 1, 1, 0.2f},
        {"facing the listener", AL_NONE, 10, 1, kMax, 1, 1, 90, 180, 0.2f, 0, 1, 1, 1.0f},
        {"minimum gain", AL_INVERSE_DISTANCE_CLAMPED, 10, 1, kMax, 1, 0, 360, 360, 0, 0.3f, 1, 1, 0.3f},
        {"maximum gain", AL_NONE, 10, 1, kMax, 1, 0, 360, 360, 0, 0, 0.4f, 1, 0.4f},
        {"listener gain after the limits", AL_NONE, 10, 1, kMax, 1, 0, 360, 360, 0, 0, 0.4f, 0.5f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ALsource s;
        s.direct = true;  // the plain gain on every channel
        s.distanceModel = c.model;
        s.position[2] = -c.distance;
        s.referenceDistance = c.reference;
        s.maxDistance = c.maximum;
        s.rolloffFactor = c.rolloff;
        // The source sits in front of the listener, so -1 points away and takes the outer gain,
        // while +1 points at the listener and keeps full gain. Rows with no direction use 360
        // degrees, which leaves the cone without effect.
        s.direction[2] = c.dirZ;
        s.coneInnerAngle = c.inner;
        s.coneOuterAngle = c.outer;
        s.coneOuterGain = c.outerGain;
        s.minGain = c.minGain;
        s.maxGain = c.maxGain;
        // The context outlives the row, so this is written each time. It multiplies after the
        // limits: 1 is cut to 0.4, then halved to 0.2; applied before them it would give 0.4.
        m_context->listenerGain = c.listenerGain;
        float g[10];
        ALu_ComputeGains(&s, m_context, m_device.get(), 1.0f, g);
        EXPECT_NEAR(g[0], c.want, 1e-5);
        EXPECT_NEAR(g[1], c.want, 1e-5);
        EXPECT_FLOAT_EQ(g[9], 1.0f);
    }
}

TEST_F(MixerTest, DopplerRatio)
{
    ALsource s;
    s.position[2] = -10;
    s.velocity[2] = 34.33f;  // towards the listener at a tenth of the speed of sound
    float g[10];
    ALu_ComputeGains(&s, m_context, m_device.get(), 1.0f, g);
    EXPECT_NEAR(g[9], 343.3f / (343.3f - 34.33f), 1e-4);
    s.dopplerFactor = 0.0f;
    ALu_ComputeGains(&s, m_context, m_device.get(), 1.0f, g);
    EXPECT_FLOAT_EQ(g[9], 1.0f);
}

TEST_F(MixerTest, MonoSourceAtTheListenerGetsEqualGains)
{
    const std::vector<int16_t> in = Ramp(128, 3000, -41);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, in)));
    alSourcePlay(s);
    const std::vector<int16_t> out = Mix(128);
    for (int i = 0; i < 128; ++i) {
        const int16_t want = MixerTest_ToShort(float(in[size_t(i)]) / 32768.0f * 0.70710677f);
        // One step of slack, because the product with 0.7071 is not exact and the cast can land on
        // a neighbouring integer.
        EXPECT_NEAR(out[size_t(2 * i)], want, 1) << i;
        EXPECT_NEAR(out[size_t(2 * i + 1)], want, 1) << i;
    }
}

TEST_F(MixerTest, StereoSourceKeepsItsChannels)
{
    std::vector<int16_t> in;
    for (int i = 0; i < 64; ++i) {
        // Opposite signs make a swap or a mixdown of the channels show up at once.
        in.push_back(int16_t(1000 + i));
        in.push_back(int16_t(-1000 - i));
    }
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_STEREO16, in)));
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    alSourcePlay(s);
    EXPECT_EQ(Mix(64), std::vector<int16_t>(in.begin(), in.end()));
}

TEST_F(MixerTest, GainChangeRampsOverOneBlockThenStaysSilent)
{
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, std::vector<int16_t>(64, 16384))));
    alSourcei(s, AL_LOOPING, 1);
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    alSourcePlay(s);
    for (int16_t v : Mix(256)) ASSERT_EQ(v, 16384);

    alSourcef(s, AL_GAIN, 0.0f);
    float applied = -1;
    alGetSourcef(s, AL_GAIN, &applied);
    EXPECT_FLOAT_EQ(applied, 1.0f);  // the gain the mixer used last
    const std::vector<int16_t> ramp = Mix(256);
    // The ramp starts from the old gain at frame 0 and reaches the new one only where the next
    // block begins: 16384 at frame 0, 8192 at 128, 64 at 255.
    for (int i = 0; i < 256; ++i) EXPECT_NEAR(ramp[size_t(2 * i)], 16384.0 * (1.0 - i / 256.0), 1.0) << i;
    alGetSourcef(s, AL_GAIN, &applied);
    EXPECT_FLOAT_EQ(applied, 0.0f);
    for (int16_t v : Mix(256)) ASSERT_EQ(v, 0);
}

TEST_F(MixerTest, ResampledSourceAdvancesByTheFixedPointStep)
{
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_STEREO16, std::vector<int16_t>(20000, 5), 44100)));
    alSourcePlay(s);
    Mix(1000);
    // The position has 14 fraction bits: 15052 * 1000 = 15052000, shifted right by 14, is frame
    // 918.
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), (15052 * 1000) >> 14);  // trunc(0.91875 x 16384) per frame
}

TEST_F(MixerTest, LoopingBufferWrapsManyTimesInOneBlock)
{
    const std::vector<int16_t> in = Ramp(100);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, in)));
    alSourcei(s, AL_LOOPING, 1);
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    alSourcePlay(s);
    const std::vector<int16_t> out = Mix(1650);
    for (int i = 0; i < 1650; ++i) ASSERT_EQ(out[size_t(2 * i)], in[size_t(i % 100)]) << i;
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 50);
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(MixerTest, SingleBufferStopsInTheBlockItRunsOut)
{
    const std::vector<int16_t> in = Ramp(100);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, in)));
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    alSourcePlay(s);
    // The buffer ends at frame 100. The rest of the block must be silence, and the state changes
    // within this Mix, not the next.
    const std::vector<int16_t> out = Mix(256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(out[size_t(2 * i)], i < 100 ? in[size_t(i)] : 0) << i;
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(Geti(s, AL_BUFFER), 1);  // an unqueued source keeps its buffer
    alSourcePlay(s);
    EXPECT_EQ(Mix(4)[0], in[0]);  // and plays it again from the start
}

TEST_F(MixerTest, QueuedBuffersPlayInOrderAndCountAsProcessed)
{
    const std::vector<int16_t> parts[3] = {Ramp(50, 100), Ramp(50, 2000), Ramp(50, -3000)};
    std::vector<int16_t> all;
    ALuint ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = Buffer(AL_FORMAT_MONO16, parts[i]);
        all.insert(all.end(), parts[i].begin(), parts[i].end());
    }
    const ALuint s = Source();
    alSourceQueueBuffers(s, 3, ids);
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    alSourcePlay(s);
    std::vector<int16_t> out = Mix(128);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(out[size_t(2 * i)], all[size_t(i)]) << i;
    // 128 frames use up 50 + 50 and 28 of the third buffer. The offset counts from the start of
    // the current buffer, not of the queue.
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 2);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 28);

    out = Mix(128);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(out[size_t(2 * i)], i < 22 ? all[size_t(128 + i)] : 0) << i;
    EXPECT_EQ(Geti(s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 3);
    EXPECT_EQ(Geti(s, AL_BUFFER), 0);  // a queued source ends with no current buffer
    ALuint back[3];
    // Running out marked all three as processed, so no stop is needed before unqueuing.
    alSourceUnqueueBuffers(s, 3, back);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(MixerTest, SixteenBitOutputClampsAndFloatOutputCopies)
{
    const std::vector<float> in = {1.5f, -1.0f, 0.25f, -1.5f};
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO_FLOAT32, in)));
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    alSourcePlay(s);
    const std::vector<int16_t> out = Mix(4);
    // 1.5 scales to 49152 and -1.5 to -49152, which are clamped, while -1.0 fits exactly as
    // -32768. The even indexes are the left channel.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2], -32768);
    EXPECT_EQ(out[4], 8192);
    EXPECT_EQ(out[6], -32768);

    Open(AL_FORMAT_STEREO_FLOAT32, 48000);
    const ALuint f = Source();
    alSourcei(f, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO_FLOAT32, in)));
    alSourcei(f, AL_SOURCE_DIRECT, 1);
    alSourcePlay(f);
    const std::vector<float> floats = MixFloat(4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(floats[size_t(2 * i + 1)], in[size_t(i)]);
}

TEST_F(MixerTest, LateStartBeginsInsideTheNextBlock)
{
    PinnedClock() = 5000;
    Mix(1024);  // the previous block ended at 5000 us
    // The start lies 10000 us after the end of the last block, 480 frames at 48000 Hz, so the next
    // block opens with 480 silent frames. The earlier block has to be mixed first, as its end is
    // what the delay is measured from.
    AL_SetAudioTickTime(5000 + 10000);
    const std::vector<int16_t> in = Ramp(4800);
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, in, 48000)));
    alSourcei(s, AL_SOURCE_DIRECT, 1);
    alSourcePlay(s);
    const std::vector<int16_t> out = Mix(1024);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(out[size_t(2 * i)], i < 480 ? 0 : in[size_t(i - 480)]) << i;
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 1024 - 480);
}

TEST_F(MixerTest, ListenerMaskAndMissingReaderStillAdvance)
{
    const ALuint masked = Source();
    alSourcei(masked, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, Ramp(1000))));
    // The mask is taken when a source starts: this one stays silent although the mask is back at 1
    // before the mix.
    alPlayListenerMask(2);
    alSourcePlay(masked);
    alPlayListenerMask(1);
    const ALuint doubles = Source();
    // No reader handles doubles, so this source is silent, yet its offset moves on like the masked
    // one's. The mixer's message is held until the flush and appears once for the block.
    alSourcei(doubles, AL_BUFFER, ALint(Buffer(AL_FORMAT_STEREO_DOUBLE_EXT, std::vector<double>(2000, 0.5))));
    alSourcePlay(doubles);
    CConsoleRecorder console;
    AL_FlushThreadMessages();  // whatever earlier tests left behind
    console.m_text.clear();
    for (int16_t v : Mix(100)) ASSERT_EQ(v, 0);
    EXPECT_EQ(Geti(masked, AL_SAMPLE_OFFSET), 100);
    EXPECT_EQ(Geti(doubles, AL_SAMPLE_OFFSET), 100);
    AL_FlushThreadMessages();
    EXPECT_EQ(console.m_text, "no mixing function for 2 source channels 8 source bytes\n");
}

TEST_F(MixerTest, PositionsPastTheEndAreNeverRead)
{
    // Seeks to or past the end, wild pitch on a short loop, a buffer deleted while it plays:
    // the mixer must stay inside every buffer (the sanitizer build checks the reads).
    const std::vector<int16_t> in = Ramp(10);
    const ALuint once = Source();
    alSourcei(once, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, in)));
    alSourcei(once, AL_SOURCE_DIRECT, 1);
    alSourcePlay(once);
    // The seek lands on frame 10, one past the last, so the next block stops the source without
    // adding a sample to the output.
    alSourcef(once, AL_SAMPLE_OFFSET, 1.0e12f);

    const ALuint loop = Source();
    alSourcei(loop, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, in)));
    alSourcei(loop, AL_LOOPING, 1);
    alSourcei(loop, AL_SOURCE_DIRECT, 1);
    // Each step crosses the 10-frame loop two and a half times, so one subtraction is not enough
    // to wrap: 25 less 10 is still 15, outside the buffer. The reads alternate between frames 0
    // and 5.
    alSourcef(loop, AL_PITCH, 25.0f);
    alSourcePlay(loop);

    const std::vector<int16_t> out = Mix(8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[size_t(2 * i)], in[size_t((25 * i) % 10)]) << i;
    EXPECT_EQ(Geti(once, AL_SOURCE_STATE), AL_STOPPED);

    const ALuint gone = Source();
    ALuint b = Buffer(AL_FORMAT_MONO16, in);
    alSourcei(gone, AL_BUFFER, ALint(b));
    alSourcePlay(gone);
    // Deletion stops the playing source and clears its buffer; without that the following Mix
    // would still read from the deleted buffer.
    alDeleteBuffers(1, &b);
    EXPECT_EQ(Geti(gone, AL_BUFFER), 0);
    EXPECT_EQ(Geti(gone, AL_SOURCE_STATE), AL_STOPPED);
    Mix(8);

    // A stereo buffer queued before a mono one: the stereo reader stops at the change of layout.
    alSourceStop(loop);
    const ALuint mixed = Source();
    // Six values make three stereo frames. Frame 3 must be silent: reading the mono buffer's three
    // samples as stereo pairs would run past its end.
    const ALuint pair[2] = {Buffer(AL_FORMAT_STEREO16, std::vector<int16_t>{1, 2, 3, 4, 5, 6}),
                            Buffer(AL_FORMAT_MONO16, Ramp(3))};
    alSourceQueueBuffers(mixed, 2, pair);
    alSourcei(mixed, AL_SOURCE_DIRECT, 1);
    alSourcePlay(mixed);
    const std::vector<int16_t> two = Mix(8);
    EXPECT_EQ(std::vector<int16_t>(two.begin(), two.begin() + 8),
              (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST_F(MixerTest, PannedAndAttenuatedOutput)
{
    struct Case
    {
        const char* name;
        float x, z;
        ALenum model;
        float left, right;
    };
    // Each gain is pan times distance: 1 / (1 + 1) = 0.5 at distance 2, and 1 - (4 - 1) / (10 - 1)
    // = 0.667 at distance 4. Straight ahead with no model, only the 0.7071 pan remains.
    const Case cases[] = {
        {"right at distance 2, inverse clamped", 2, 0, AL_INVERSE_DISTANCE_CLAMPED, 0.0f, 0.5f},
        {"left at distance 4, linear clamped to 10", -4, 0, AL_LINEAR_DISTANCE_CLAMPED, 1.0f - 3.0f / 9.0f,
         0.0f},
        {"in front at distance 10, no model", 0, -10, AL_NONE, 0.70710677f, 0.70710677f},
    };
    const std::vector<int16_t> in = Ramp(200, -9000, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ALuint s = Source();
        alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, in)));
        alSource3f(s, AL_POSITION, c.x, 0, c.z);
        alSourcei(s, AL_DISTANCE_MODEL, c.model);
        alSourcef(s, AL_MAX_DISTANCE, 10.0f);
        alSourcePlay(s);
        const std::vector<int16_t> out = Mix(200);
        for (int i = 0; i < 200; ++i) {
            const float v = float(in[size_t(i)]) / 32768.0f;
            ASSERT_NEAR(out[size_t(2 * i)], MixerTest_ToShort(v * c.left), 1) << i;
            ASSERT_NEAR(out[size_t(2 * i + 1)], MixerTest_ToShort(v * c.right), 1) << i;
        }
        alSourceStop(s);
    }
}
