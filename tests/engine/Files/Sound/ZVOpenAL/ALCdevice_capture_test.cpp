/*
 * Checks that recorded audio of several rates, channel counts and sample types comes out of a
 * capture device as 16-bit mono at 16 kHz. Packets enter either by a direct OnPacket call or
 * through a fake endpoint that keeps the device's push callback; both paths end in the device's
 * ring, which alcCaptureSamples empties. Sound is kept only between alcCaptureStart and
 * alcCaptureStop. Packets outside that span still take up room in the ring, but as zeros.
 */
#include "engine/Files/Sound/ZVOpenAL/ALTestFixture.h"

#include "Files/Sound/ZVOpenAL/ALCdevice_capture.h"

#include <cmath>
#include <string>

namespace {

TAudioFormat CaptureTest_Format(int rate, int channels, TAudioSample sample)
{
    TAudioFormat f;
    f.rate = rate;
    f.channels = channels;
    f.sample = sample;
    return f;
}

// A capture device fed by the test: only its ring, no endpoint.
struct CaptureTest_Device
{
    ALCdevice_capture device{nullptr, "test"};
    // The size is in samples: 32000 samples of two bytes make a ring of 64000 bytes. No endpoint
    // does this here, so the ring must exist before the first OnPacket.
    CaptureTest_Device() { device.CreateRing(32000); }

    // Asks for exactly what is held, so the ring is empty afterwards and the result's size is the
    // number of samples recorded.
    std::vector<int16_t> Drain()
    {
        std::vector<int16_t> out(size_t(device.AvailableSamples()));
        alcCaptureSamples(&device, out.data(), ALsizei(out.size()));
        return out;
    }
};

}  // namespace

TEST(AudioCapture, PacketsBecomeSixteenBitMonoAtSixteenKilohertz)
{
    struct Case
    {
        const char* name;
        int rate, channels;
        TAudioSample sample;
        int frames;
        size_t want;
    };
    // The wanted count is frames * 16000 / rate, whatever the channel count: 480 frames at 48 kHz
    // give 160 samples, 30000 give 10000, and 1500 frames at 8 kHz give 3000.
    const Case cases[] = {
        {"10 ms of mono float at 16 kHz keeps every sample", 16000, 1, TAudioSample::F32, 160, 160},
        {"48 kHz stereo float: one sample per three frames", 48000, 2, TAudioSample::F32, 480, 160},
        {"16-bit mono at 16 kHz is stored as it is", 16000, 1, TAudioSample::S16, 160, 160},
        {"16-bit mono at 48 kHz is resampled too", 48000, 1, TAudioSample::S16, 480, 160},
        {"a packet larger than the scratch area", 48000, 2, TAudioSample::F32, 30000, 10000},
        {"8 kHz gives two samples a frame", 8000, 1, TAudioSample::F32, 1500, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so no samples or resampling state carry over from the case
        // before.
        CaptureTest_Device t;
        alcCaptureStart(&t.device);
        std::vector<float> floats(size_t(c.frames) * c.channels);
        std::vector<int16_t> shorts(floats.size());
        // Neighbouring values differ, so a sample taken from the wrong frame or channel shows up.
        // The floats stay within -0.5 and 0.5. The shorts wrap only in the large case, which sends
        // floats instead.
        for (size_t i = 0; i < floats.size(); ++i) {
            floats[i] = float((i * 37) % 2000) / 2000.0f - 0.5f;
            shorts[i] = int16_t(i * 11);
        }
        const bool isShort = c.sample == TAudioSample::S16;
        t.device.OnPacket(isShort ? static_cast<const void*>(shorts.data()) : floats.data(), c.frames,
                          CaptureTest_Format(c.rate, c.channels, c.sample));
        const std::vector<int16_t> got = t.Drain();
        ASSERT_EQ(got.size(), c.want);
        // How many input frames make one output sample: 3 at 48 kHz and 1 at 16 kHz. At 8 kHz the
        // division gives 0, which skips the value loop below, so that case checks the count alone.
        const int stride = c.rate / 16000;
        for (size_t k = 0; stride >= 1 && k < got.size() && k < 2000; ++k) {
            const size_t frame = k * size_t(stride);
            // Only 16-bit input already at 16 kHz is copied unchanged. Other input passes through
            // float and is cut towards zero, so at 48 kHz sample 1 comes from frame 3, whose 33
            // becomes 32.999 and then 32. Stereo is the mean of both scaled channels: -0.5 and
            // -0.4815 give -16080.
            int16_t want;
            if (isShort && c.rate == 16000)
                want = shorts[frame];
            else if (isShort)
                want = int16_t(std::trunc(float(shorts[frame]) / 32768.0f * 32767.0f));
            else if (c.channels == 1)
                want = int16_t(std::trunc(floats[frame] * 32767.0f));
            else
                want = int16_t(
                    std::trunc((floats[2 * frame] * 32767.0f + floats[2 * frame + 1] * 32767.0f) * 0.5f));
            ASSERT_EQ(got[k], want) << "sample " << k;
        }
    }
}

TEST(AudioCapture, StoppedDeviceRecordsSilenceAndReadsReturnWhatIsHeld)
{
    CaptureTest_Device t;
    // A loud, constant signal, so zeros in the result can only come from the device not having
    // been started.
    const std::vector<float> loud(300, 0.75f);
    t.device.OnPacket(loud.data(), 300, CaptureTest_Format(16000, 1, TAudioSample::F32));
    ALint held = 0;
    alcGetIntegerv(&t.device, ALC_CAPTURE_SAMPLES, 1, &held);
    EXPECT_EQ(held, 300);
    // The fill value 123 shows where copying stopped: 1000 samples are asked for but only 300 are
    // held.
    std::vector<int16_t> out(1000, 123);
    alcCaptureSamples(&t.device, out.data(), 1000);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(out[size_t(i)], 0) << i;
    EXPECT_EQ(out[300], 123);  // 600 bytes copied, no more
    EXPECT_EQ(t.device.AvailableSamples(), 0);
}

TEST(AudioCapture, FullRingKeepsWholeSamples)
{
    CaptureTest_Device t;  // 64000 bytes: 31999 whole samples fit
    alcCaptureStart(&t.device);
    // The two bytes of -2 differ, so a ring that kept half a sample would shift later reads to
    // another value.
    const std::vector<int16_t> in(40000, -2);
    t.device.OnPacket(in.data(), 40000, CaptureTest_Format(16000, 1, TAudioSample::S16));
    EXPECT_EQ(t.device.AvailableSamples(), 31999);
    std::vector<int16_t> out(100);
    // Frees room for the next packet. 31899 old samples remain, so 7, 8 and 9 must follow at
    // indexes 31899 to 31901.
    alcCaptureSamples(&t.device, out.data(), 100);
    const int16_t more[3] = {7, 8, 9};
    t.device.OnPacket(more, 3, CaptureTest_Format(16000, 1, TAudioSample::S16));
    std::vector<int16_t> rest(40000);
    alcCaptureSamples(&t.device, rest.data(), 40000);
    EXPECT_EQ(rest[31898], -2);
    EXPECT_EQ(rest[31899], 7);
    EXPECT_EQ(rest[31901], 9);
}

namespace {
// A capture endpoint the test drives: it keeps the device's own rate (16 kHz) and delivers
// only when the test hands it a packet.
class CaptureTest_Endpoint : public IAudioIn
{
public:
    std::vector<std::string> Devices() override { return {"test microphone"}; }
    // Keeps what the device asked for in m_asked, and reports the same format with the rate fixed
    // at 16 kHz in m_format. The callback and its user pointer are stored for Deliver.
    bool Open(const std::string& name, const TAudioFormat& want, AudioPush push, void* user,
              std::string&) override
    {
        m_name = name;
        m_asked = want;
        m_format = want;
        m_format.rate = 16000;
        m_push = push;
        m_user = user;
        return true;
    }
    TAudioFormat Format() const override { return m_format; }
    // Dropping the callback makes a later Deliver do nothing, and lets the test see that the
    // endpoint was closed.
    void Close() override { m_push = nullptr; }

    // One packet of float samples whose 16-bit values count on from `first`.
    void Deliver(int first, int frames)
    {
        std::vector<float> packet(static_cast<size_t>(frames));
        // The device multiplies by 32767 and cuts the fraction, so the added half keeps float
        // rounding from giving the number below: 1 is sent as 1.5 / 32767 and arrives as 1.
        for (int i = 0; i < frames; ++i) packet[size_t(i)] = (float(first + i) + 0.5f) / 32767.0f;
        if (m_push) m_push(m_user, packet.data(), frames);
    }

    std::string m_name;
    TAudioFormat m_asked, m_format;
    AudioPush m_push = nullptr;
    void* m_user = nullptr;
};
}  // namespace

TEST(AudioCapture, EndpointPacketsFillTheRingOnlyWhileStarted)
{
    auto owned = std::make_unique<CaptureTest_Endpoint>();
    // The device takes ownership in the next line. This pointer stays usable because the device is
    // a local object that outlives the last check.
    CaptureTest_Endpoint* endpoint = owned.get();
    ALCdevice_capture device(std::move(owned), "test microphone");
    device.CaptureOpen(16000, 32000);
    ASSERT_TRUE(device.IsOpen());
    EXPECT_EQ(endpoint->m_name, "test microphone");
    EXPECT_EQ(endpoint->m_asked.rate, 16000);
    EXPECT_EQ(endpoint->m_asked.channels, 1);
    EXPECT_EQ(endpoint->m_asked.sample, TAudioSample::F32);

    // Packets before the start and after the stop become silence; in between the samples
    // follow in order, across packets of any size.
    endpoint->Deliver(1, 1024);
    alcCaptureStart(&device);
    // Three packets of 1000, 24 and 3000 frames carry the values 1 to 4024 without a gap.
    endpoint->Deliver(1, 1000);
    endpoint->Deliver(1001, 24);
    endpoint->Deliver(1025, 3000);
    alcCaptureStop(&device);
    endpoint->Deliver(1, 500);
    std::vector<int16_t> got(size_t(device.AvailableSamples()));
    ASSERT_EQ(got.size(), 1024u + 4024u + 500u);
    alcCaptureSamples(&device, got.data(), ALsizei(got.size()));
    for (size_t i = 0; i < got.size(); ++i) {
        // The first 1024 samples are silence, so index 1024 must hold 1 and index 5047 must hold
        // 4024. The 500 after that are silence again.
        const int want = i < 1024 || i >= 1024 + 4024 ? 0 : int(i) - 1023;
        ASSERT_EQ(got[i], want) << "sample " << i;
    }

    EXPECT_TRUE(alcCaptureCloseDevice(&device));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(endpoint->m_push, nullptr) << "closing the device closes its endpoint";
}

TEST(AudioCapture, UnknownDeviceNameOpensNothing)
{
    CConsoleRecorder console;
    EXPECT_EQ(alcCaptureOpenDevice("no such microphone", 16000, AL_FORMAT_MONO16, 32000), nullptr);
    EXPECT_NE(console.m_text.find("could not find device no such microphone\n"), std::string::npos);
}
