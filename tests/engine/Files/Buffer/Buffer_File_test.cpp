/*
 * Checks how buffers exchange bytes with files, surfaces and compressed data, mostly by calling
 * the script built-ins by name and then looking at the buffer through Buffer_Get. The file tests
 * share a fixture that gives them a save area, a program folder and a captured output console. The
 * surface round trip is one function run on two engines, a null one and a GL one, inside a frame
 * in the GL case. The compression test works on Buffer_Standard objects directly and never enters
 * the buffer table.
 */
#include "Files/Buffer/IBuffer.h"

#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_Global.h"
#include "Main/QuillbornM.h"
#include "harness/Harness_Call.h"
#include "Platform/MemoryManager.h"
#include "os/Folders.h"
#include "support/GpuEngine.h"
#include "support/Test_Console.h"
#include "support/Test_Env.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {
// A save area for the game "BufGame" under a temporary $XDG_DATA_HOME, and a program folder
// beside it; the buffer table is emptied after each test.
class BufferFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // Output goes to m_output for the length of one test, so that error lines can be compared as
    // text.
    void SetUp() override
    {
        m_oldOutput = g_outputConsole;
        g_outputConsole = &m_output;
    }
    void TearDown() override
    {
        // The old console has to come back here, since m_output dies with the fixture while
        // g_outputConsole lives on.
        g_outputConsole = m_oldOutput;
        Buffer_FreeAll();
    }
    static std::string Slurp(const std::string& path) { return CTestSaveArea::Slurp(path); }
    static void Put(const std::string& path, const std::string& bytes) { CTestSaveArea::Put(path, bytes); }
    // Calls a built-in that returns a number. A result of another kind becomes INT32_MIN, which no
    // test expects, so it fails the checks on ids instead of passing for 0.
    static int32_t Call(const char* name, std::initializer_list<CValueHolder> args)
    {
        CValueHolder r = Test_CallBuiltin(name, args);
        return r.Get()->Kind() == VALUE_REAL ? int32_t(r.Get()->m_real) : INT32_MIN;
    }

    // Declared before m_area, m_program and m_base, which are initialised from it in this order.
    CTestSaveArea m_files{"BufGame"};
    const std::string& m_area = m_files.Area();
    const std::string& m_program = m_files.Program();
    // Outside both roots: the folder that holds the program folder.
    const std::string m_base = std::filesystem::path(m_program).parent_path().parent_path().string() + "/";
    CTextConsole m_output;
    tagIConsole* m_oldOutput = nullptr;
};
}  // namespace

TEST_F(BufferFiles, SavesWriteOnlyTheUsedPart)
{
    const int32_t b = Call("buffer_create", {Test_Real(100), Test_Real(BUFFER_FIXED), Test_Real(1)});
    // Nothing has been written yet, so the file is empty although the buffer holds 100 bytes.
    Test_CallBuiltin("buffer_save", {Test_Real(b), Test_Str("empty.bin")});
    EXPECT_EQ(Slurp(m_area + "empty.bin"), "");
    Test_CallBuiltin("buffer_write", {Test_Real(b), Test_Real(BUFFER_TEXT), Test_Str("0123456789")});
    Test_CallBuiltin("buffer_save", {Test_Real(b), Test_Str("saves/ten.bin")});  // parent folders made
    EXPECT_EQ(Slurp(m_area + "saves/ten.bin"), "0123456789");
    // Offset 3 and length 4 pick the digits 3 to 6.
    Test_CallBuiltin("buffer_save_ext", {Test_Real(b), Test_Str("part.bin"), Test_Real(3), Test_Real(4)});
    EXPECT_EQ(Slurp(m_area + "part.bin"), "3456");
    // From offset 8 a length of 50 is cut at the used end, 10, which leaves two bytes. The 90
    // unused bytes of the buffer are not saved.
    Test_CallBuiltin("buffer_save_ext", {Test_Real(b), Test_Str("tail.bin"), Test_Real(8), Test_Real(50)});
    EXPECT_EQ(Slurp(m_area + "tail.bin"), "89");
    // A name outside the save area is refused, nothing is written there, and the save says so.
    const std::string outside = m_base + "outside.bin";
    // Recording starts just before the refused save, so the text holds its two messages and
    // nothing from the saves above.
    CConsoleRecorder debug;
    Test_CallBuiltin("buffer_save", {Test_Real(b), Test_Str(outside.c_str())});
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(debug.Text(), "Error! not allowing file operation with filename '" + outside + "'.\nFile " +
                                outside + " was not written: \"" + outside +
                                "\" lies outside the save area\n");
}

TEST_F(BufferFiles, LoadsCopyFromTheSaveAreaOrTheProgramFolder)
{
    Put(m_area + "five.bin", "abcde");
    Put(m_program + "shipped.bin", "XYZ");
    const int32_t grown = Call("buffer_load", {Test_Str("five.bin")});
    ASSERT_GE(grown, 0);
    EXPECT_EQ(Buffer_Get(grown)->Size(), 5);
    EXPECT_EQ(Buffer_Get(grown)->Kind(), BUFFER_GROW);
    const int32_t shipped = Call("buffer_load", {Test_Str("shipped.bin")});
    ASSERT_GE(shipped, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(shipped)->Data()), 3), "XYZ");
    // Into a fixed buffer of 3 bytes only 3 bytes go; a partial load picks its range.
    const int32_t fixed = Call("buffer_create", {Test_Real(3), Test_Real(BUFFER_FIXED), Test_Real(1)});
    Test_CallBuiltin("buffer_load_ext", {Test_Real(fixed), Test_Str("five.bin"), Test_Real(0)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(fixed)->Data()), 3), "abc");
    // Two bytes from file offset 3, "de", go to buffer offset 1. The "a" of the load before stays
    // in front of them.
    Test_CallBuiltin("buffer_load_partial",
                     {Test_Real(fixed), Test_Str("five.bin"), Test_Real(3), Test_Real(2), Test_Real(1)});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_Get(fixed)->Data()), 3), "ade");
    // A URL is never a file; a missing file makes no buffer.
    EXPECT_EQ(Buffer_Get(fixed)->LoadFromFile("https://five.bin", 0, -1, 0), 0);
    // The count is taken before the failed load to show that no empty buffer is left in the table
    // behind the -1.
    const int32_t before = Buffer_Count();
    EXPECT_EQ(Call("buffer_load", {Test_Str("missing.bin")}), -1);
    EXPECT_EQ(Buffer_Count(), before);
    EXPECT_EQ(m_output.m_text, "ERROR!!! :: Failed to open file: missing.bin for buffer_load()\n");
}

namespace {
// Pixels through a buffer and back: set_surface from one buffer, get_surface into others.
void BufferSurfaces_RoundTrip()
{
    constexpr int w = 4, h = 3;
    const int surface = GR_Surface_Create(w, h, -1);
    ASSERT_GE(surface, 0);
    const int32_t source = Buffer_Create(w * h * 4, BUFFER_FIXED, 1);
    IBuffer* src = Buffer_Get(source);
    // Since 7 is odd, the 48 bytes all differ even after wrapping at 256, so a swapped channel,
    // pixel or row would show.
    for (int i = 0; i < w * h * 4; ++i) src->Data()[i] = uint8_t(i * 7 + 1);
    Test_CallBuiltin("buffer_set_surface",
                     {Test_Real(source), Test_Real(surface), Test_Real(0), Test_Real(0), Test_Real(0)});
    const int32_t copy = Buffer_Create(w * h * 4, BUFFER_FIXED, 1);
    Test_CallBuiltin("buffer_get_surface",
                     {Test_Real(copy), Test_Real(surface), Test_Real(0), Test_Real(0), Test_Real(0)});
    EXPECT_EQ(std::vector<uint8_t>(Buffer_Get(copy)->Data(), Buffer_Get(copy)->Data() + w * h * 4),
              std::vector<uint8_t>(src->Data(), src->Data() + w * h * 4));
    EXPECT_EQ(Buffer_Get(copy)->UsedSize(), w * h * 4);
    // With a row gap of 4 from offset 2 the last row ends at 2 + 2 x 20 + 16 = 58.
    const int32_t gapped = Buffer_Create(58, BUFFER_FIXED, 1);
    Test_CallBuiltin("buffer_get_surface",
                     {Test_Real(gapped), Test_Real(surface), Test_Real(0), Test_Real(2), Test_Real(4)});
    IBuffer* g = Buffer_Get(gapped);
    for (int y = 0; y < h; ++y) {
        // Each row is 4 x 4 = 16 bytes and starts 16 + 4 = 20 after the one before, counted from
        // offset 2.
        EXPECT_EQ(std::vector<uint8_t>(g->Data() + 2 + y * 20, g->Data() + 2 + y * 20 + 16),
                  std::vector<uint8_t>(src->Data() + y * 16, src->Data() + y * 16 + 16))
            << "row " << y;
    }
    // Row 0 covers bytes 2 to 17, so byte 18 is the first of its gap.
    EXPECT_EQ(g->Data()[18], 0);  // the gaps stay as they were
    EXPECT_EQ(g->UsedSize(), 58);
    // One byte short of the last row's end: nothing is copied, nothing written past the end.
    const int32_t shortBuffer = Buffer_Create(57, BUFFER_FIXED, 1);
    Test_CallBuiltin("buffer_get_surface",
                     {Test_Real(shortBuffer), Test_Real(surface), Test_Real(0), Test_Real(2), Test_Real(4)});
    EXPECT_EQ(Buffer_Get(shortBuffer)->UsedSize(), 0);
    CErrorRecorder errors;
    // The buffer is valid here, so the one error recorded comes from the surface id.
    Test_CallBuiltin("buffer_get_surface",
                     {Test_Real(copy), Test_Real(9999), Test_Real(0), Test_Real(0), Test_Real(0)});
    EXPECT_EQ(errors.Text(), "surface does not exist 9999");
    GR_Surface_Free(surface, true);
    // The two fixtures below add no teardown of their own, so the buffers made here are freed
    // here.
    Buffer_FreeAll();
}

class BufferSurfacesNull : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};
class BufferSurfacesGl : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};
}  // namespace

TEST_F(BufferSurfacesNull, PixelsRoundTripThroughABuffer)
{
    BufferSurfaces_RoundTrip();
}

TEST_F(BufferSurfacesGl, PixelsRoundTripThroughABuffer)
{
    // Without a ready GL engine the test ends here and counts as passed.
    if (!m_ready) return;
    ASSERT_TRUE(GR_D3D_StartFrame());
    BufferSurfaces_RoundTrip();
    GR_D3D_EndFrame(false);
}

TEST(BufferCompression, LargeOutputGrowsStepByStep)
{
    // A megabyte of one byte compresses to about a kilobyte: inflating it takes many steps.
    Buffer_Standard big(1 << 20, BUFFER_FIXED, 1);
    big.Fill(0, -1, BUFFER_U8, Test_Real(42).Get(), -1, true);
    int32_t packedSize = 0;
    uint8_t* packed = big.Compress(0, -1, &packedSize);
    ASSERT_NE(packed, nullptr);
    // Less than 8 KB for 1 MB means the output is over 128 times the input, so no small multiple
    // of the packed size would hold it.
    EXPECT_LT(packedSize, 8192);
    Buffer_Standard in(packed, packedSize, BUFFER_FIXED, 1, true);
    // Decompress takes no input length, so the packed bytes are marked as used before it is
    // called.
    in.MarkUsed(packedSize);
    int32_t size = 0;
    uint8_t* out = in.Decompress(&size);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(size, 1 << 20);
    EXPECT_EQ(std::memcmp(out, big.Data(), size_t(size)), 0);
    // The result of Decompress belongs to the caller and goes back through MemoryManager.
    MemoryManager::Free(out);
}
