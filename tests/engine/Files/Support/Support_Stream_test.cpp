/*
 * Exercises MemoryStream, a growing byte buffer with a read and write position, and the two
 * operations built on it: unpacking a zlib record and undoing a byte substitution. Most tests fill
 * a stream from hex text or typed writes, read it back, and check both the value and where the
 * position ended up. Writes leave the position behind the data, so a stream that was just written
 * is set back to 0 before it is unpacked.
 */
#include "Files/Support/Support_Stream.h"

#include "Platform/MemoryManager.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
std::string StreamTest_Hex(const MemoryStream& s)
{
    char* text = s.ToHex();
    std::string out = text ? text : "<none>";
    MemoryManager::Free(text);
    return out;
}

// A zlib record of the text with its int32 length word in front.
std::vector<unsigned char> StreamTest_Packed(const std::string& text)
{
    // compressBound gives the worst case; compress then stores the real size in n, and the vector
    // is cut to it. The length word counts these packed bytes, not the size of the text.
    uLongf n = compressBound(text.size());
    std::vector<unsigned char> z(n);
    compress(z.data(), &n, reinterpret_cast<const Bytef*>(text.data()), text.size());
    z.resize(n);
    std::vector<unsigned char> out(4);
    const int32_t len = static_cast<int32_t>(n);
    std::memcpy(out.data(), &len, 4);
    out.insert(out.end(), z.begin(), z.end());
    return out;
}
}  // namespace

TEST(MemoryStream, GrowsToTheFirstWriteThenDoubles)
{
    MemoryStream s(0);
    EXPECT_EQ(StreamTest_Hex(s), "<none>");
    // GetSize reports the grown size, not the bytes written: the third write ends at 12 but
    // doubles 8 to 16, and the fourth fits without growing.
    const uint32_t sizes[] = {4, 8, 16, 16};
    for (uint32_t want : sizes) {
        s.WriteInt32(302);
        EXPECT_EQ(s.GetSize(), want);
    }
    EXPECT_EQ(StreamTest_Hex(s), "2E0100002E0100002E0100002E010000");
    MemoryStream t(0);
    t.WriteInt64(-2);
    t.WriteDouble(1.0);
    t.WriteString("ab");
    t.WriteString(nullptr);
    // Numbers are stored low byte first. A string is an int32 byte count and its bytes with no
    // terminator, and a null string is a count of 0.
    EXPECT_EQ(StreamTest_Hex(t), "FEFFFFFFFFFFFFFF000000000000F03F02000000616200000000");
}

TEST(MemoryStream, LoadHexTakesTheLeadingPairs)
{
    struct Case
    {
        const char* text;
        const char* bytes;
        uint32_t size;
    };
    const Case cases[] = {
        {"0aFF3", "\x0A\xFF", 2},
        {"12G4", "\x12", 1},
        {"G0", "", 0},
        {"abcdef", "\xAB\xCD\xEF", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MemoryStream s(0);
        s.LoadHex(c.text);
        ASSERT_EQ(s.GetSize(), c.size);
        if (c.size) EXPECT_EQ(std::memcmp(s.GetData(), c.bytes, c.size), 0);
        EXPECT_EQ(s.GetPosition(), 0u);
    }
    MemoryStream kept(0);
    kept.WriteInt32(7);
    // Empty hex text leaves the stream as it was instead of clearing it.
    kept.LoadHex("");
    EXPECT_EQ(kept.GetSize(), 4u);
}

TEST(MemoryStream, ReadsStopAtTheEnd)
{
    MemoryStream s(0);
    s.LoadHex("0A0000000B000000");
    EXPECT_EQ(s.ReadInt32(), 10);
    // A typed read that does not fit gives 0 and consumes nothing, which is why the next ReadInt32
    // still finds the 11.
    EXPECT_EQ(s.ReadInt64(), 0);  // only 4 bytes remain
    EXPECT_EQ(s.GetPosition(), 4u);
    EXPECT_EQ(s.ReadInt32(), 11);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.GetPosition(), 8u);
    EXPECT_EQ(s.ReadDouble(), 0.0);
    // Origin 2 counts from the end (8 - 4 = 4) and origin 1 from the position (4 + 2 = 6). An
    // unknown origin such as 9 moves nothing.
    EXPECT_EQ(s.Seek(-4, 2), 4u);
    EXPECT_EQ(s.Seek(2, 1), 6u);
    EXPECT_EQ(s.Seek(1, 9), 6u);
    char out[8] = {};
    // Unlike the typed reads, a raw read hands out what is left: 2 of the 8 bytes asked for.
    EXPECT_EQ(s.Read(out, 8), 2u);
    EXPECT_EQ(s.Read(out, 8), 0u);
    EXPECT_EQ(s.Read(nullptr, 8), 0u);
}

TEST(MemoryStream, ReadStringAllocatesOnlyWhatIsThere)
{
    MemoryStream s(0);
    s.LoadHex("0A000000616263");  // says 10 bytes, has 3
    char* text = nullptr;
    EXPECT_EQ(s.ReadString(&text), 3);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    MemoryManager::Free(text);
    MemoryStream big(0);
    big.LoadHex("FFFFFF7F41");  // a length near 2^31 over one byte
    EXPECT_EQ(big.ReadString(&text), 1);
    EXPECT_STREQ(text, "A");
    MemoryManager::Free(text);
    MemoryStream none(0);
    none.LoadHex("00000000");
    // text still holds the address freed above, so this also shows that an empty string overwrites
    // it with null.
    EXPECT_EQ(none.ReadString(&text), 0);
    EXPECT_EQ(text, nullptr);
}

TEST(MemoryStream, InitFromCopiesOrViews)
{
    MemoryStream src(0);
    src.LoadHex("0102030405");
    src.SetPosition(1);
    MemoryStream copy(0);
    // The copy starts at the source's position, 1, and moves it on by the 3 bytes taken.
    EXPECT_EQ(copy.InitFrom(&src, 3, false), 3u);
    EXPECT_EQ(src.GetPosition(), 4u);
    EXPECT_EQ(StreamTest_Hex(copy), "020304");
    MemoryStream view(0);
    EXPECT_EQ(view.InitFrom(&src, 10, true), 1u);  // a view never reaches past the source
    EXPECT_EQ(view.GetData(), src.GetData() + 4);
    MemoryStream whole(0);
    // A count of 0 takes the whole source from its first byte, wherever its position stands.
    EXPECT_EQ(whole.InitFrom(&src, 0, false), 5u);
    EXPECT_EQ(src.GetPosition(), 5u);
    // Writing into a view makes it a copy of its own; the source is untouched.
    view.SetPosition(1);
    // Four bytes at position 1 do not fit a view of one byte, so the view has to get memory of its
    // own.
    view.WriteInt32(-1);
    EXPECT_NE(view.GetData(), src.GetData() + 4);
    EXPECT_EQ(src.GetData()[4], 5);
}

TEST(MemoryStream, DecompressesALengthPrefixedRecord)
{
    CConsoleRecorder console;
    const std::string text(40000, 'z');
    std::vector<unsigned char> packed = StreamTest_Packed(text + "end");
    MemoryStream src(0);
    src.Write(packed.data(), static_cast<int64_t>(packed.size()));
    src.SetPosition(0);
    // The caller owns the stream that comes back.
    std::unique_ptr<MemoryStream> out(ZDecompressStream(&src));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetSize(), 40003u);
    EXPECT_EQ(std::memcmp(out->GetData() + 40000, "end", 3), 0);
    EXPECT_EQ(out->GetPosition(), 0u);
    EXPECT_NE(console.Text().find("ZDecompressStream "), std::string::npos);
    EXPECT_NE(console.Text().find("Done ZDecompressStream\n"), std::string::npos);
}

TEST(MemoryStream, DecompressFailuresAnswerNone)
{
    CConsoleRecorder console;
    std::vector<unsigned char> packed = StreamTest_Packed("hello hello hello");
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // The cut removes the four checksum bytes and two bytes of packed data, while the length word
    // still promises them.
    std::vector<unsigned char> truncated(packed.begin(), packed.end() - 6);
    std::vector<unsigned char> zeroLength = packed;
    std::memset(zeroLength.data(), 0, 4);  // the whole record, length word included, is no zlib stream
    std::vector<unsigned char> damaged = packed;
    // Byte 8 lies behind the length word (4 bytes) and the zlib header (2), inside the packed
    // data.
    damaged[8] ^= 0x55;
    const Case cases[] = {{"truncated", truncated}, {"zero length word", zeroLength}, {"damaged", damaged}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream src(0);
        src.Write(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
        src.SetPosition(0);
        EXPECT_EQ(ZDecompressStream(&src), nullptr);
    }
}

TEST(MemoryStream, UnscrambleUndoesTheScrambleTable)
{
    uint8_t table[256];
    Support_ScrambleTable(1234, table);
    // 256 entries that cover all 256 values cannot repeat one, so each scrambled byte has exactly
    // one way back.
    bool seen[256] = {};
    for (uint8_t b : table) seen[b] = true;
    for (bool s : seen) EXPECT_TRUE(s);  // a permutation
    const char plain[] = "show_debug_message(score);";
    MemoryStream s(0);
    s.Write(plain, sizeof plain - 1);
    s.WriteInt32(0x41414141);
    // Scrambling is a plain table lookup for each byte; Unscramble has to rebuild the table from
    // the same seed, 1234, and apply its inverse.
    for (size_t i = 0; i < sizeof plain - 1; ++i) s.GetData()[i] = table[static_cast<uint8_t>(plain[i])];
    s.Unscramble(1234, 0, sizeof plain - 1);
    EXPECT_EQ(std::memcmp(s.GetData(), plain, sizeof plain - 1), 0);
    EXPECT_EQ(s.GetData()[sizeof plain - 1], 0x41);  // beyond the count: untouched
}
