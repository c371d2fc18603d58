/*
 * Checks how sound buffers take their data: which formats and sizes alBufferData accepts, what the
 * queries report, who frees the samples, and which WAVE images become a buffer. The images are put
 * together in memory by a small builder that can also leave chunks out, reorder them or declare a
 * wrong size. A refused call is recognised by its error code and an unchanged buffer, a refused
 * image by the id 0.
 */
#include "engine/Files/Sound/ZVOpenAL/ALTestFixture.h"

#include "Platform/MemoryManager.h"

#include <string>

using ALBufferTest = ALTest;

namespace {

// A RIFF WAVE image built chunk by chunk.
struct ALBufferTest_Wav
{
    // The RIFF size stays zero in these images, so the ones that load also show that the reader
    // does not rely on it.
    std::string bytes = std::string("RIFF") + std::string(4, '\0') + "WAVE";

    // Appends tag, size and body, and returns the builder so calls can be chained. A negative
    // declared size means the body's real size; other values are written as given, even when they
    // are wrong. An odd body gets a padding byte that the size does not count: "abc" is stored as
    // size 3 and four bytes.
    ALBufferTest_Wav& Chunk(const char* tag, const std::string& body, int64_t declared = -1)
    {
        const uint32_t size = uint32_t(declared < 0 ? int64_t(body.size()) : declared);
        bytes += tag;
        for (int i = 0; i < 4; ++i) bytes += char((size >> (8 * i)) & 0xFF);
        bytes += body;
        if (body.size() & 1) bytes += '\0';
        return *this;
    }
    // The 16-byte body of a fmt chunk, low bytes first. The byte rate and the frame size are
    // derived: stereo 16-bit at 22050 Hz gives 88200 and 4.
    static std::string Fmt(int formatTag, int channels, int rate, int bits)
    {
        std::string f;
        auto put = [&f](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) f += char((v >> (8 * i)) & 0xFF);
        };
        put(uint32_t(formatTag), 2);
        put(uint32_t(channels), 2);
        put(uint32_t(rate), 4);
        put(uint32_t(rate * channels * bits / 8), 4);
        put(uint32_t(channels * bits / 8), 2);
        put(uint32_t(bits), 2);
        return f;
    }
};

}  // namespace

TEST_F(ALBufferTest, DataIsCheckedBeforeAnythingChanges)
{
    struct Case
    {
        const char* name;
        ALenum format;
        int size;
        bool nullData;
        ALenum error;
    };
    const Case cases[] = {
        {"3 bytes of stereo 16-bit", AL_FORMAT_STEREO16, 3, false, AL_INVALID_VALUE},
        {"a device-only format", AL_FORMAT_QUAD16, 8, false, AL_INVALID_ENUM},
        {"no bytes", AL_FORMAT_MONO8, 0, false, AL_INVALID_VALUE},
        {"no data", AL_FORMAT_MONO16, 8, true, AL_INVALID_VALUE},
        {"whole frames of float stereo", AL_FORMAT_STEREO_FLOAT32, 16, false, AL_NO_ERROR},
    };
    // As long as the largest size in the table, so the accepted case reads only valid bytes.
    static const uint8_t data[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, c.format, c.nullData ? nullptr : data, c.size, 22050);
        EXPECT_EQ(alGetError(), c.error);
        // Starts at -1, so the 0 expected after a refused call must have been written by the
        // query.
        ALint size = -1;
        alGetBufferi(b, AL_SIZE, &size);
        EXPECT_EQ(size, c.error == AL_NO_ERROR ? c.size : 0);
    }
}

TEST_F(ALBufferTest, Queries)
{
    // Eight floats are 32 bytes, or four stereo frames.
    const ALuint b = Buffer(AL_FORMAT_STEREO_FLOAT32, std::vector<float>(8, 0.0f), 44100);
    struct Case
    {
        ALenum param;
        ALint want;
    };
    for (const Case& c :
         {Case{AL_BITS, 32}, Case{AL_CHANNELS, 2}, Case{AL_SIZE, 32}, Case{AL_FREQUENCY, 44100}}) {
        ALint v = -1;
        alGetBufferi(b, c.param, &v);
        EXPECT_EQ(v, c.want) << std::hex << c.param;
    }
    ALint v;
    alGetBufferi(b, AL_PITCH, &v);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // No buffer has the id b + 1, since b is the only one this test made.
    alGetBufferi(b + 1, AL_SIZE, &v);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
    // The id is wrong here as well, so the expected error shows that the null pointer is checked
    // before the name.
    alGetBufferi(b + 1, AL_SIZE, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_TRUE(alIsBuffer(b));
    EXPECT_FALSE(alIsBuffer(0));
    alDeleteBuffers(1, &b);
    EXPECT_FALSE(alIsBuffer(b));

    // The byte count is per sample, not per frame: eight channels of 32 bits still give 4. An
    // unknown format gives 0 for both questions.
    EXPECT_EQ(AL_BytesOfFormat(AL_FORMAT_71CHN32), 4);
    EXPECT_EQ(AL_ChannelsOfFormat(AL_FORMAT_61CHN8), 7);
    EXPECT_EQ(AL_BytesOfFormat(AL_FORMAT_STEREO_DOUBLE_EXT), 8);
    EXPECT_EQ(AL_BytesOfFormat(0x1234), 0);
    EXPECT_EQ(AL_ChannelsOfFormat(0x1234), 0);
}

TEST_F(ALBufferTest, OwnedDataIsFreedWithTheBuffer)
{
    // The leak checker of the sanitizer build fails this test if the block is not freed.
    auto* data = static_cast<int16_t*>(MemoryManager::Alloc(64, __FILE__, __LINE__, true));
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, data, 64, 8000);
    // Hands the block over to the buffer, so the test must not free it itself. The block comes
    // from MemoryManager, the allocator that the buffer's release has to match.
    alBufferOwnData(b);
    alBufferLabel(b, "owned");
    alDeleteBuffers(1, &b);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(ALBufferTest, WaveImages)
{
    const std::string pcm16 = ALBufferTest_Wav::Fmt(1, 2, 22050, 16);
    // Eight bytes are two whole frames of the stereo 16-bit format above.
    const std::string samples(8, '\x11');
    // A size of 0 marks an image that must be refused; its channels and bits are then not looked
    // at.
    struct Case
    {
        const char* name;
        std::string image;
        ALint size;
        ALint channels;
        ALint bits;
    };
    // The refused images each break one rule: an unsupported tag or channel count, a missing or
    // misplaced chunk, a fmt body without its last field, or a bad header. In the last case 4000
    // bytes are declared but 10 are there, and with 4 bytes a frame only 8 of them are used.
    const Case cases[] = {
        {"odd LIST chunk before fmt",
         ALBufferTest_Wav().Chunk("LIST", "abc").Chunk("fmt ", pcm16).Chunk("data", samples).bytes, 8, 2, 16},
        {"mono 8-bit",
         ALBufferTest_Wav().Chunk("fmt ", ALBufferTest_Wav::Fmt(1, 1, 8000, 8)).Chunk("data", "xyz").bytes, 3,
         1, 8},
        {"long fmt chunk",
         ALBufferTest_Wav().Chunk("fmt ", pcm16 + std::string(2, '\0')).Chunk("data", samples).bytes, 8, 2,
         16},
        {"float format tag",
         ALBufferTest_Wav()
             .Chunk("fmt ", ALBufferTest_Wav::Fmt(3, 2, 22050, 32))
             .Chunk("data", samples)
             .bytes,
         0, 0, 0},
        {"data before fmt", ALBufferTest_Wav().Chunk("data", samples).Chunk("fmt ", pcm16).bytes, 0, 0, 0},
        {"three channels",
         ALBufferTest_Wav()
             .Chunk("fmt ", ALBufferTest_Wav::Fmt(1, 3, 22050, 16))
             .Chunk("data", samples)
             .bytes,
         0, 0, 0},
        {"fmt too short", ALBufferTest_Wav().Chunk("fmt ", pcm16.substr(0, 14)).Chunk("data", samples).bytes,
         0, 0, 0},
        {"no data chunk", ALBufferTest_Wav().Chunk("fmt ", pcm16).bytes, 0, 0, 0},
        {"not RIFF", "RIFX" + ALBufferTest_Wav().Chunk("fmt ", pcm16).Chunk("data", samples).bytes.substr(4),
         0, 0, 0},
        {"cut inside the header", ALBufferTest_Wav().bytes.substr(0, 10), 0, 0, 0},
        // The data chunk claims more than the image holds: only the whole frames there are used.
        {"data size past the end",
         ALBufferTest_Wav().Chunk("fmt ", pcm16).Chunk("data", std::string(10, '\x22'), 4000).bytes, 8, 2,
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length is passed separately because the images contain zero bytes.
        const ALuint id = alCreateBufferFromWav(c.image.data(), int64_t(c.image.size()));
        EXPECT_EQ(id != 0, c.size != 0);
        if (!id) continue;
        ALint size = 0, channels = 0, bits = 0;
        alGetBufferi(id, AL_SIZE, &size);
        alGetBufferi(id, AL_CHANNELS, &channels);
        alGetBufferi(id, AL_BITS, &bits);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(bits, c.bits);
    }
    // An error an earlier call (or another thread) left standing does not fail the image.
    ALint unused = 0;
    // This id names no buffer, and the error it raises is left unread on purpose so that it is
    // still pending when the next image is loaded.
    alGetBufferi(0xFFFFFFu, AL_SIZE, &unused);
    const std::string image = ALBufferTest_Wav().Chunk("fmt ", pcm16).Chunk("data", samples).bytes;
    const ALuint id = alCreateBufferFromWav(image.data(), int64_t(image.size()));
    ASSERT_NE(id, 0u);
    ALint size = 0;
    alGetBufferi(id, AL_SIZE, &size);
    EXPECT_EQ(size, 8);
}
