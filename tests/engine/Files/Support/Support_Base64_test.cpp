/*
 * Checks the Base64 encoder, its size functions and the decoder against known texts, tight buffers
 * and damaged input. The decoder is given a fixed capacity and returns no count here, so the tests
 * fill the block beforehand and judge by which bytes changed. Base64_EncodedSize and
 * Base64_DecodedLength tell a caller how much room to provide; the first is exact, while the
 * second may be too high but not too low. The last test holds it to that on random text.
 */
#include "Files/Support/Support_Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {
struct Base64Vector
{
    const char* plain;
    const char* encoded;
};
// Lengths 0 to 6 meet every remainder by three: one byte over ends in "==", two in "=", none
// without padding.
constexpr Base64Vector kBase64Vectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

// Decodes into a block of capacity bytes followed by guard bytes, and answers the whole block.
std::string Base64Test_Decode(const char* text, int32_t capacity, bool terminate)
{
    // The four '#' after the capacity are the guard; any '#' left inside it marks a byte the
    // decoder didn't write.
    std::string block(static_cast<size_t>(capacity) + 4, '#');
    Base64_Decode(text, capacity, block.data(), terminate);
    EXPECT_EQ(block.substr(static_cast<size_t>(capacity)), "####") << "wrote past the capacity";
    return block.substr(0, static_cast<size_t>(capacity));
}
}  // namespace

TEST(Base64, StandardVectorsBothWays)
{
    for (const auto& v : kBase64Vectors) {
        SCOPED_TRACE(v.plain);
        const int32_t n = static_cast<int32_t>(std::strlen(v.plain));
        // The size counts the closing zero byte: one plain byte needs 4 + 1 = 5.
        EXPECT_EQ(Base64_EncodedSize(n), static_cast<int64_t>(std::strlen(v.encoded)) + 1);
        EXPECT_EQ(Base64_EncodeToString(v.plain, n), v.encoded);

        const int32_t length = Base64_DecodedLength(v.encoded);
        EXPECT_EQ(length, n);
        // Two bytes more than the text hold the zero byte and one that stays untouched.
        EXPECT_EQ(Base64Test_Decode(v.encoded, n + 2, true), std::string(v.plain) + '\0' + '#');
        EXPECT_EQ(Base64Test_Decode(v.encoded, n, false), v.plain);

        // Without its padding the text decodes to the same bytes.
        std::string bare = v.encoded;
        // For the empty text nothing is found, and npos + 1 wraps to 0, so the erase is still
        // valid.
        bare.erase(bare.find_last_not_of('=') + 1);
        EXPECT_EQ(Base64_DecodedLength(bare.c_str()), n);
        EXPECT_EQ(Base64Test_Decode(bare.c_str(), n, false), v.plain);
    }
}

TEST(Base64, EncodeOfNothingWritesOnlyTheZeroByte)
{
    char out[4] = {'#', '#', '#', '#'};
    Base64_Encode("abc", 0, out);
    EXPECT_EQ(std::string(out, 2), std::string("\0#", 2));
    Base64_Encode("abc", -3, out);
    // A negative length and a null source both count as nothing to encode, and again write no more
    // than the zero byte.
    Base64_Encode(nullptr, 3, out);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], '#');
    Base64_Encode("abc", 3, nullptr);  // no destination: nothing happens
    // Every byte value survives the round trip, and no line breaks appear in long output.
    std::string all;
    // 768 bytes divide evenly by three, giving 768 / 3 * 4 = 1024 characters and no padding.
    for (int i = 0; i < 256 * 3; ++i) all += static_cast<char>(i & 255);
    const std::string text = Base64_EncodeToString(all.data(), static_cast<int32_t>(all.size()));
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.find_first_of("\r\n="), std::string::npos);
    EXPECT_EQ(Base64Test_Decode(text.c_str(), 768, false), all);
}

TEST(Base64, DecodeCapacityWithAndWithoutTerminator)
{
    struct Case
    {
        const char* name;
        int32_t capacity;
        bool terminate;
        std::string want;
    };
    // With the terminator asked for, the text may fill at most capacity - 1 bytes, and the zero
    // byte is written only if the text ends before that limit. "abc" in 5 bytes gets its zero; in
    // 4 it fills all three and gets none. An ended text therefore needs its length plus 2.
    const Case cases[] = {
        {"room for the zero byte", 5, true, std::string("abc\0#", 5)},
        {"full: no zero byte", 4, true, "abc#"},
        {"terminator keeps the last byte free", 3, true, "ab#"},
        {"one byte with terminator holds nothing", 1, true, "#"},
        {"exact room without terminator", 3, false, "abc"},
        {"short room without terminator", 2, false, "ab"},
        {"no room", 0, false, ""},
        {"negative room", -4, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block(8, '#');
        Base64_Decode("YWJj", c.capacity, block.data(), c.terminate);
        EXPECT_EQ(block.substr(0, c.want.size()), c.want);
        EXPECT_EQ(block.substr(c.want.size()), std::string(8 - c.want.size(), '#'));
    }
}

TEST(Base64, DecodeStopsAtPaddingOrAForeignCharacter)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::string want;
    };
    // Each character carries 6 bits and only whole bytes come out: two characters (12 bits) give
    // one byte, three (18 bits) give two, and a lone one none.
    const Case cases[] = {
        {"a space ends the text; YW gives one byte", "YW Jj", "a"},
        {"a line break is not skipped", "YWJj\nYWJj", "abc"},
        {"nothing after the first '='", "YQ==YWJj", "a"},
        {"three characters give two bytes", "YWI", "ab"},
        {"a lone character gives nothing", "YWJjY", "abc"},
        {"a foreign first character gives nothing", "*YWJj", ""},
        {"high bytes are foreign", "YW\xc3\xa9Jj", "a"},
        {"url-safe characters are foreign", "YW-_", "a"},
        {"empty text", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block(16, '#');
        Base64_Decode(c.text, 16, block.data(), true);
        // 16 bytes are ample, so the zero byte must directly follow the result.
        EXPECT_EQ(block.substr(0, c.want.size() + 1), c.want + '\0');
    }
    std::string block(4, '#');
    Base64_Decode(nullptr, 4, block.data(), true);
    EXPECT_EQ(block, std::string("\0###", 4));
}

TEST(Base64, DecodedLengthTable)
{
    struct Case
    {
        const char* text;
        int32_t want;
    };
    // Whole groups count three bytes; two characters over add 1, three add 2, one adds nothing.
    // "YWJjYW" gives 3 + 1 = 4. The last row gives 6 although the decoder would stop at the space
    // after one byte.
    const Case cases[] = {
        {"YWJj", 3},
        {"YWI=", 2},
        {"YQ==", 1},
        {"", 0},
        {"YWJjYWJj", 6},
        {"YWJjYW", 4},
        {"YWJjYWI", 5},
        {"YWJjY", 3},
        {"Y", 0},
        // Only the last group is looked at: earlier foreign characters do not shorten it.
        {"YW JYWJj", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64_DecodedLength(c.text), c.want);
    }
    EXPECT_EQ(Base64_DecodedLength(nullptr), 0);
}

// The decoded length sizes decode buffers, so it must never be below what the decoder
// produces, whatever the text holds.
TEST(Base64, DecodedLengthCoversTheDecoderOnRandomText)
{
    // A fixed seed makes each run the same, and a failure prints it with the text.
    const unsigned seed = 20261217;
    std::mt19937 rng(seed);
    const char pool[] = "ABCxyz019+/= \n-*";
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 24, ' ');
        // The - 1 leaves out the literal's closing zero byte, which would cut the text short.
        for (char& ch : text) ch = pool[rng() % (sizeof(pool) - 1)];
        const int32_t length = Base64_DecodedLength(text.c_str());
        // Bytes written are the leading ones on which two differently filled blocks agree.
        std::string zeros(64, '\0'), ones(64, '\xff');
        // No terminator here, as its zero byte would be counted as decoded. At most 23 characters
        // give 17 bytes, well within 64.
        Base64_Decode(text.c_str(), 64, zeros.data(), false);
        Base64_Decode(text.c_str(), 64, ones.data(), false);
        // An untouched byte is 00 in one block and FF in the other, so the first difference marks
        // the end of the output.
        int32_t written = 0;
        while (written < 64 && zeros[written] == ones[written]) ++written;
        ASSERT_LE(written, length) << "seed " << seed << " text \"" << text << "\"";
    }
}
