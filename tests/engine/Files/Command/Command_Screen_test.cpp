/*
 * Saves the screen to a PNG and checks the pixels, the name rules and the reports. The check for a
 * missing name needs no graphics, while the others draw a frame through the GL fixture and are
 * skipped when it is not ready. That fixture points the save area at a temporary folder and resets
 * it afterwards.
 */
#include "Files/Command/Command_Screen.h"

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Main/QuillbornM.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
std::string CommandScreenTest_errors;
void CommandScreenTest_Trap(const char* text, bool fatal)
{
    CommandScreenTest_errors += std::string(fatal ? "fatal: " : "error: ") + text + "\n";
}

// Binary mode and stream buffer iterators keep the bytes as they are, without newline conversion
// or skipped blanks. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> CommandScreenTest_Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CommandSaveScreen, AnEmptyNameIsAnError)
{
    CommandScreenTest_errors.clear();
    Error_SetTrap(CommandScreenTest_Trap);
    Command_SaveScreen(nullptr);
    Command_SaveScreen("");
    Error_SetTrap(nullptr);
    EXPECT_EQ(CommandScreenTest_errors,
              "error: Trying to save screen to empty image file name.\n"
              "error: Trying to save screen to empty image file name.\n");
}

class CommandSaveScreenGl : public GpuGlEngineTest
{
protected:
    void SetUp() override
    {
        GpuGlEngineTest::SetUp();
        // The area is put in front of the name as plain text, so it needs the closing slash.
        m_area = Test_TempDir("save") + "/";
        Runner_SetSavePrePend(m_area);
    }
    void TearDown() override
    {
        Runner_SetSavePrePend("");
        GpuGlEngineTest::TearDown();
    }
    std::string m_area;
};

TEST_F(CommandSaveScreenGl, WritesWhatTheScreenShowsAsAPng)
{
    if (!m_ready) GTEST_SKIP();
    const uint32_t white = 0xFFFFFFFFu;
    // One white pixel is enough: stretched to 8 x 8 and multiplied by the draw colour, it gives a
    // plain square.
    const int id = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF336699u, 1.0f, 0, 3);                     // red 0x99, green 0x66, blue 0x33
    GR_Texture_Draw(id, 0, 0, 0, 0, 8, 8, 0, 0x0000FF, 1.0f);  // a red square at the top left
    // Saved while the frame is still open, after the drawing it should show.
    Command_SaveScreen("shots/one.png");
    GR_D3D_EndFrame(false);

    const std::vector<uint8_t> file = CommandScreenTest_Read(m_area + "shots/one.png");
    int w = 0, h = 0;
    const uint32_t* px = PNG_Decode(file.data(), file.size(), w, h, false);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    // The index is y * 64 + x: (2, 2) lies in the square and (20, 2) beside it. With the rows
    // flipped, the square would fill rows 56 to 63 and (2, 63) would be red.
    EXPECT_EQ(px[2 * 64 + 2], 0xFF0000FFu);
    EXPECT_EQ(px[2 * 64 + 20], 0xFF336699u);
    EXPECT_EQ(px[63 * 64 + 2], 0xFF336699u);  // the square is at the top: rows are not flipped
    PNG_Release();
}

TEST_F(CommandSaveScreenGl, ANameOutsideTheSaveAreaIsRefused)
{
    if (!m_ready) GTEST_SKIP();
    CConsoleRecorder console;
    ASSERT_TRUE(GR_D3D_StartFrame());
    Command_SaveScreen("../escaped.png");
    GR_D3D_EndFrame(false);
    EXPECT_FALSE(std::filesystem::exists(m_area + "../escaped.png"));
    // The refusal goes to the console and names the file as it was asked for.
    EXPECT_NE(console.Text().find("Unable to save screen to \"../escaped.png\""), std::string::npos)
        << console.Text();
}
}  // namespace
