/*
 * Checks the SHA-1 routines against literal digests, against each other and for their behaviour on
 * misuse. A context goes through SHA1_Reset, any number of SHA1_Input calls and SHA1_Result, and
 * its digest may be read after that as text or bytes. SHA1_Result reports by its return value
 * whether the context is still good, so the tests check it before they compare a digest.
 */
#include "Files/Support/Support_SHA1.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
// Bytes run 11, 48, 85 and so on, and wrap at i = 7, where 270 becomes 14. As 37 is odd, any 256
// bytes in a row hold each value once.
std::vector<uint8_t> SHA1Test_Pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}
}  // namespace

TEST(SHA1, StandardVectors)
{
    EXPECT_EQ(SHA1_HexDigestOfString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // This text is 56 bytes long, so the length field no longer fits behind it and the padding
    // runs into a second block.
    EXPECT_EQ(SHA1_HexDigestOfString("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(SHA1_HexDigestOfString(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(SHA1_HexDigestOfString(nullptr), "da39a3ee5e6b4b0d3255bfef95601890afd80709");

    // One million 'a' fed as 10,000 pieces of 100 bytes, as a stream would.
    SHA1Context context;
    SHA1_Reset(&context);
    const std::string piece(100, 'a');
    // 100 is no multiple of 64, so nearly every call leaves a part block behind that the next one
    // must complete.
    for (int i = 0; i < 10000; ++i) SHA1_Input(&context, piece.data(), piece.size());
    ASSERT_TRUE(SHA1_Result(&context));
    EXPECT_EQ(SHA1_DigestText(context), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // The length is counted in bits, not bytes: 1,000,000 x 8 = 8,000,000, which still fits the
    // low word.
    EXPECT_EQ(context.length_low, 8000000u);
    EXPECT_EQ(context.length_high, 0u);
}

TEST(SHA1, DigestBytesAreTheWordsBigEndian)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&context));
    uint8_t bytes[20];
    SHA1_DigestBytes(context, bytes);
    // The words come out high byte first: 0xa9993e36 gives a9 99 3e 36.
    const uint8_t want[20] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                              0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 20), std::vector<uint8_t>(want, want + 20));
}

TEST(SHA1, BlockBoundaries)
{
    struct Case
    {
        size_t n;
        const char* want;
    };
    const Case cases[] = {
        {55, "c4622048cfef59b72875839ee7ae1cbcf55e7658"},  {56, "ddc12942656468475970fa4fa49161f52ed138e4"},
        {63, "7f8c3fa49f1297bd8b9feb964b6b419987f9f0d1"},  {64, "a334b47180c61fd522f99905ec02c36f9e848211"},
        {65, "dd27d9eb923d39687e10872c3e8133ba2f0a68a1"},  {119, "bea949473b1ec34747ce121c3293624b5d9d8f84"},
        {120, "bf05266acd3ec21592b4d42aaea97fa6f3e51926"}, {128, "3b1953091899492377f686c266b81d84b5d40f70"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<uint8_t> bytes = SHA1Test_Pattern(c.n);
        EXPECT_EQ(SHA1_HexDigest(bytes.data(), bytes.size()), c.want);
    }
}

TEST(SHA1, PiecewiseInputMatchesOneCall)
{
    const unsigned seed = 3174;
    std::mt19937 rng(seed);
    const std::vector<uint8_t> bytes = SHA1Test_Pattern(300);
    for (size_t n = 0; n <= bytes.size(); n += 7) {
        SHA1Context context;
        SHA1_Reset(&context);
        for (size_t at = 0; at < n;) {
            // The piece may be 0 bytes long, which must change nothing, or up to 69, which is more
            // than one block.
            const size_t piece = std::min<size_t>(n - at, rng() % 70);
            SHA1_Input(&context, bytes.data() + at, piece);
            at += piece;
        }
        ASSERT_TRUE(SHA1_Result(&context));
        ASSERT_EQ(SHA1_DigestText(context), SHA1_HexDigest(bytes.data(), n))
            << "seed " << seed << " length " << n;
    }
}

TEST(SHA1, InputAfterTheResultCorruptsTheContext)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    ASSERT_TRUE(SHA1_Result(&context));
    ASSERT_TRUE(SHA1_Result(&context));  // a second call changes nothing
    EXPECT_EQ(SHA1_DigestText(context), "a9993e364706816aba3e25717850c26c9cd0d89d");

    SHA1_Input(&context, "x", 0);  // an empty input is no input
    EXPECT_TRUE(SHA1_Result(&context));
    // One real byte after the result spoils the context: SHA1_Result now answers false, yet the
    // digest already computed stays readable.
    SHA1_Input(&context, "x", 1);
    EXPECT_FALSE(SHA1_Result(&context));
    EXPECT_EQ(SHA1_DigestText(context), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // A length that would pass 2^64 bits spoils a context instead of wrapping.
    SHA1_Reset(&context);
    // The counters are set by hand to 2^64 - 8 bits, a length no test could feed. One more byte
    // adds 8 bits and reaches exactly 2^64.
    context.length_low = 0xFFFFFFF8u;
    context.length_high = 0xFFFFFFFFu;
    SHA1_Input(&context, "x", 1);
    EXPECT_FALSE(SHA1_Result(&context));
    // A reset context works again.
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    EXPECT_TRUE(SHA1_Result(&context));
    // A null context is answered with false rather than read.
    EXPECT_FALSE(SHA1_Result(nullptr));
}
