/*
 * Checks the MD5 routines against literal digests and against each other. Fixed texts and
 * patterned buffers pin the one-call helpers to known hex strings, and a context driven by hand
 * through MD5_Init, MD5_Update and MD5_Final must then give the same text as those helpers. The
 * contexts are locals, so the tests share no state and can run in any order.
 */
#include "Files/Support/Support_MD5.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
// Bytes (i x 37 + 11) mod 256: every byte value appears, so sign and byte-order slips show.
std::vector<uint8_t> MD5Test_Pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}
}  // namespace

TEST(MD5, StandardTestSuite)
{
    struct Case
    {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MD5_HexDigestOfString(c.text), c.want);
    }
    // Null stands for empty input: the digest is that of zero bytes, and in the second call this
    // holds although a length of 5 is given.
    EXPECT_EQ(MD5_HexDigestOfString(nullptr), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5_HexDigest(nullptr, 5), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, DigestBytesAreTheStateLittleEndian)
{
    MD5Context context;
    // MD5_Init has to return the context it was given, since its result goes straight into
    // MD5_Final.
    MD5_Final(MD5_Init(&context));
    // The first state word here is 0xd98c1dd4, stored low byte first as d4 1d 8c d9.
    const uint8_t want[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                              0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    EXPECT_EQ(std::vector<uint8_t>(context.digest, context.digest + 16),
              std::vector<uint8_t>(want, want + 16));
}

// Lengths around the padding edges (the length field fits after 55 bytes, not after 56)
// and the block edge, checked against an independent tool's output for the same bytes.
TEST(MD5, BlockBoundaries)
{
    struct Case
    {
        size_t n;
        const char* want;
    };
    // 119 and 120 repeat the padding edge one block later: 119 + 1 + 8 = 128 fills two blocks
    // exactly, while 120 needs a third.
    const Case cases[] = {
        {55, "d872aa0473a24da995ce4ac518ade767"},  {56, "e23567645846677c205de80f9779081b"},
        {63, "4775b66278a8fc132ff80923378216cd"},  {64, "71e123b70c7aa64826fcfe472694cd1c"},
        {65, "5949948f26e35203661075214faa3966"},  {119, "87f72c7241c5fe218bb4df8c0aba3232"},
        {120, "bf240b8b7407fba3805adeec63a03b77"}, {128, "3e93b378458b77da96b2357c3bda8cc2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<uint8_t> bytes = MD5Test_Pattern(c.n);
        EXPECT_EQ(MD5_HexDigest(bytes.data(), bytes.size()), c.want);
    }
}

TEST(MD5, PiecewiseInputMatchesOneCall)
{
    const unsigned seed = 1321;
    std::mt19937 rng(seed);
    const std::vector<uint8_t> bytes = MD5Test_Pattern(300);
    for (size_t n = 0; n <= bytes.size(); n += 7) {
        MD5Context context;
        MD5_Init(&context);
        for (size_t at = 0; at < n;) {
            // A piece is 0 to 69 bytes long. A zero piece leaves the position alone and the loop
            // draws again; a piece above 64 spans more than a whole block.
            const size_t piece = std::min<size_t>(n - at, rng() % 70);
            MD5_Update(&context, bytes.data() + at, piece);
            at += piece;
        }
        MD5_Final(&context);
        ASSERT_EQ(MD5_DigestText(context), MD5_HexDigest(bytes.data(), n))
            << "seed " << seed << " length " << n;
    }
}

TEST(MD5, OneMillionA)
{
    // 1,000,000 bytes are exactly 15,625 blocks of 64, so the padding gets a block of its own.
    const std::string text(1000000, 'a');
    EXPECT_EQ(MD5_HexDigest(text.data(), text.size()), "7707d6ae4e027c70eea2a935c2296f21");
}
