/*
 * Calls the AL API the way a game would and checks error codes, stored properties, queue counts
 * and listener state, without mixing a single block. Sources therefore change only through calls
 * such as play, stop, seek, queue and delete. The usual pattern is a call, then alGetError, then a
 * getter that shows whether a refused call left the old value. Reading the error clears it, so it
 * is read before the next one is provoked.
 */
#include "engine/Files/Sound/ZVOpenAL/ALTestFixture.h"

#include <cmath>

using ALSourceTest = ALTest;

TEST_F(ALSourceTest, FloatPropertiesCheckTheirRanges)
{
    struct Case
    {
        const char* name;
        ALenum param;
        float value;
        ALenum error;
        float stored;
    };
    // The rows run in order on one source, so a refused row expects what was there before:
    // negative pitch finds the 0.001 left by the row above, and max gain 1.5 finds the default 1.
    // Reordering the rows can change the stored column.
    const Case cases[] = {
        {"pitch 0 is stored as 0.001", AL_PITCH, 0.0f, AL_NO_ERROR, 0.001f},
        {"negative pitch keeps the old one", AL_PITCH, -1.0f, AL_INVALID_VALUE, 0.001f},
        {"NaN gain fails every range test", AL_MIN_GAIN, NAN, AL_INVALID_VALUE, 0.0f},
        {"max gain above 1", AL_MAX_GAIN, 1.5f, AL_INVALID_VALUE, 1.0f},
        {"cone angle above 360", AL_CONE_INNER_ANGLE, 400.0f, AL_INVALID_VALUE, 360.0f},
        {"cone angle at 360", AL_CONE_OUTER_ANGLE, 360.0f, AL_NO_ERROR, 360.0f},
        {"rolloff has no upper bound", AL_ROLLOFF_FACTOR, 1000.0f, AL_NO_ERROR, 1000.0f},
        {"Doppler factor above 1", AL_DOPPLER_FACTOR, 2.0f, AL_INVALID_VALUE, 1.0f},
        {"a parameter no source has", AL_POSITION, 1.0f, AL_INVALID_ENUM, 0.0f},
    };
    const ALuint s = Source();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alSourcef(s, c.param, c.value);
        EXPECT_EQ(alGetError(), c.error);
        // alSourcef refuses the position, which is a vector set through alSource3f, so there is no
        // single float to read back and this row's stored value is unused.
        if (c.param == AL_POSITION) continue;
        float got = -1;
        alGetSourcef(s, c.param, &got);
        EXPECT_FLOAT_EQ(got, c.stored);
    }
}

TEST_F(ALSourceTest, ErrorsAreReportedOnceAndUnknownIdsOnlyByGetters)
{
    const ALuint s = Source();
    alSourcei(s, AL_LOOPING, 2);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    // An id that names no source is ignored by setters, play and stop; a getter, which has no
    // value to return, records AL_INVALID_NAME.
    alSourcef(999, AL_GAIN, 0.5f);
    alSourcePlay(999);
    alSourceStop(999);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    ALint v;
    alGetSourcei(999, AL_SOURCE_STATE, &v);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    alGetSourcei(s, AL_SOURCE_STATE, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Geti(s, AL_SOURCE_TYPE), AL_UNDETERMINED);
    EXPECT_EQ(Geti(s, AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_EQ(Geti(s, AL_MAX_DISTANCE), 2147483647);  // the largest float, saturated
}

TEST_F(ALSourceTest, DeletedSourceIsReusedAsItWasLeft)
{
    const ALuint a = Source();
    const ALuint b = Source();
    alSourcei(a, AL_LOOPING, 1);
    alSourcef(a, AL_GAIN, 0.25f);
    alSourcePlay(a);
    // Deleting works on a playing source and frees the id without resetting its fields. The next
    // owner inherits looping 1 and the playing state, and has to set whatever it relies on.
    alDeleteSources(1, &a);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    ALint state;
    alGetSourcei(a, AL_SOURCE_STATE, &state);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);

    EXPECT_EQ(Source(), a);
    EXPECT_EQ(Geti(a, AL_LOOPING), 1);
    EXPECT_EQ(Geti(a, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(Source(), b + 1);  // the free list is empty again: a new id
}

TEST_F(ALSourceTest, QueueCountsAndUnqueueOrder)
{
    const ALuint s = Source();
    const ALuint bufs[3] = {Buffer(AL_FORMAT_MONO16, Ramp(10)), Buffer(AL_FORMAT_MONO16, Ramp(10)),
                            Buffer(AL_FORMAT_MONO16, Ramp(10))};
    alSourceQueueBuffers(s, 3, bufs);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 3);
    EXPECT_EQ(Geti(s, AL_BUFFER), 1);

    ALuint out[3] = {};
    // Only processed buffers can be unqueued. This source has not played, so none are, and the
    // whole request is refused rather than cut down: all 3 stay queued.
    alSourceUnqueueBuffers(s, 2, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 3);

    // Stopping marks the whole queue as processed, even on a source that never played, which lets
    // the next unqueue take all three, oldest first.
    alSourceStop(s);
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 3);
    alSourceUnqueueBuffers(s, 3, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(out[0], bufs[0]);
    EXPECT_EQ(out[2], bufs[2]);
    EXPECT_EQ(Geti(s, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(Geti(s, AL_BUFFERS_PROCESSED), 0);
    EXPECT_EQ(Geti(s, AL_BUFFER), 0);
}

TEST_F(ALSourceTest, BufferCanOnlyBeSetWhileInitialOrStopped)
{
    const ALuint s = Source();
    const ALuint b = Buffer(AL_FORMAT_MONO16, Ramp(10));
    alSourcei(s, AL_BUFFER, ALint(b));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alSourcePlay(s);
    // Even detaching with 0 is refused during playback and leaves the buffer in place.
    alSourcei(s, AL_BUFFER, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Geti(s, AL_BUFFER), 1);
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 12345);  // names no buffer: none current
    EXPECT_EQ(Geti(s, AL_BUFFER), 0);
}

TEST_F(ALSourceTest, OffsetsReadOnlyWhilePlayingAndSeeksStayInsideTheBuffer)
{
    const ALuint s = Source();
    alSourcei(s, AL_BUFFER, ALint(Buffer(AL_FORMAT_MONO16, Ramp(4800), 48000)));
    alSourcePlay(s);
    // 0.05 s at 48000 Hz is frame 2400; the seconds getter converts the same position back.
    alSourcef(s, AL_SEC_OFFSET, 0.05f);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 2400);
    float sec = 0;
    alGetSourcef(s, AL_SEC_OFFSET, &sec);
    EXPECT_FLOAT_EQ(sec, 0.05f);
    EXPECT_EQ(Geti(s, AL_BYTE_OFFSET), 0);

    // A seek far past the end lands at the end, not at a position the mixer would read from.
    alSourcef(s, AL_SAMPLE_OFFSET, 1.0e12f);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 4800);

    alSourceStop(s);
    EXPECT_EQ(Geti(s, AL_SAMPLE_OFFSET), 0);
}

TEST_F(ALSourceTest, ListenerCallsAndDistanceModel)
{
    alListenerf(AL_GAIN, -0.1f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alListenerf(AL_PITCH, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    alListener3f(AL_DIRECTION, 0, 0, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    const float orientation[6] = {0, 0, 1, 0, 2, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_FLOAT_EQ(m_context->listenerAt[2], 1.0f);
    EXPECT_FLOAT_EQ(m_context->listenerUp[1], 2.0f);  // stored without normalising
    const float gain = 0.5f;
    alListenerfv(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(m_context->listenerGain, 0.5f);

    alDistanceModel(AL_LINEAR_DISTANCE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alDistanceModel(0xD007);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(m_context->distanceModel, AL_LINEAR_DISTANCE);
}
