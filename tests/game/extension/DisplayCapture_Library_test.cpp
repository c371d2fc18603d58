// The game's desktop-capture library, as the game's own package declares it (the extension
// lines of game/data.manifest), in a small bytecode game beside which the library lies: its
// functions answer with the display's size, and copy pixels only under X11.
#include "support/Support_Runner.h"
#include "support/Test_BytecodeGame.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Xvfb.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {
// The package lines of the game's manifest, as they stand.
std::string DisplayCapture_PackageLines()
{
    std::stringstream in(Test_ReadText(Test_SourceDir() + "/game/data.manifest"));
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("extension ", 0) == 0 || line.rfind("extfile ", 0) == 0 ||
            line.rfind("extfunction ", 0) == 0)
            out += line + "\n";
    return out;
}

// Prints init, mode, measure, the four words the measurement wrote, the display's size, then
// the result of copying the 2 x 2 pixels at the rectangle's corner and the first pixel's alpha.
const char* const kDisplayCapture_Code =
    ".code say args=1\n    push.v arg.#0\n    call.i string 1\n    call.i $PRINT 1\n    popz.v\n"
    ".code display_capture_init\n    exit.i\n"
    ".code ctl_create\n"
    "    call.i display_capture_init_raw 0\n    call.i say 1\n    popz.v\n"
    "    push.d 1\n    pop.i.d global.a\n    push.v global.a\n"
    "    call.i display_capture_mode 1\n    call.i say 1\n    popz.v\n"
    // mb = buffer_create(16, buffer_fixed, 1); px = buffer_create(16, buffer_fixed, 1)
    "    push.d 1\n    pop.i.d global.a\n    push.v global.a\n    push.d 0\n    pop.i.d global.b\n    push.v "
    "global.b\n"
    "    push.d 16\n    pop.i.d global.c\n    push.v global.c\n    call.i buffer_create 3\n    pop.i.v "
    "global.mb\n"
    "    push.v global.a\n    push.v global.b\n    push.v global.c\n    call.i buffer_create 3\n    pop.i.v "
    "global.px\n"
    "    push.v global.mb\n    call.i buffer_get_address 1\n    call.i display_capture_measure_raw 1\n"
    "    call.i say 1\n    popz.v\n"
    "    push.d 6\n    pop.i.d global.s32\n"
    "    push.v global.s32\n    push.d 0\n    pop.i.d global.o\n    push.v global.o\n    push.v global.mb\n"
    "    call.i buffer_peek 3\n    call.i say 1\n    popz.v\n"
    "    push.v global.s32\n    push.d 4\n    pop.i.d global.o\n    push.v global.o\n    push.v global.mb\n"
    "    call.i buffer_peek 3\n    call.i say 1\n    popz.v\n"
    "    push.v global.s32\n    push.d 8\n    pop.i.d global.o\n    push.v global.o\n    push.v global.mb\n"
    "    call.i buffer_peek 3\n    call.i say 1\n    popz.v\n"
    "    push.v global.s32\n    push.d 12\n    pop.i.d global.o\n    push.v global.o\n    push.v global.mb\n"
    "    call.i buffer_peek 3\n    call.i say 1\n    popz.v\n"
    "    call.i display_get_width 0\n    call.i say 1\n    popz.v\n"
    "    call.i display_get_height 0\n    call.i say 1\n    popz.v\n"
    // The rectangle becomes 2 x 2 at its corner: buffer_poke(mb, 8, buffer_s32, 2) and at 12.
    "    push.d 2\n    pop.i.d global.two\n"
    "    push.v global.two\n    push.v global.s32\n    push.d 8\n    pop.i.d global.o\n    push.v global.o\n"
    "    push.v global.mb\n    call.i buffer_poke 4\n    popz.v\n"
    "    push.v global.two\n    push.v global.s32\n    push.d 12\n    pop.i.d global.o\n    push.v global.o\n"
    "    push.v global.mb\n    call.i buffer_poke 4\n    popz.v\n"
    "    push.v global.px\n    call.i buffer_get_address 1\n    push.v global.mb\n    call.i "
    "buffer_get_address 1\n"
    "    call.i display_capture_buffer_raw 2\n    call.i say 1\n    popz.v\n"
    // buffer_peek(px, 3, buffer_u8): the first pixel's alpha.
    "    push.d 1\n    pop.i.d global.u8\n    push.v global.u8\n    push.d 3\n    pop.i.d global.o\n    "
    "push.v global.o\n"
    "    push.v global.px\n    call.i buffer_peek 3\n    call.i say 1\n    popz.v\n";

struct TDisplayCaptureRun
{
    int exitCode;
    std::string printed, output;
};

TDisplayCaptureRun DisplayCapture_Run(const std::string& name, const std::string& env)
{
    const std::string dir = Test_TempDir("capture_" + name);
    const std::string game = dir + "/game.win", log = dir + "/out.txt", source = dir + "/game.asm";
    EXPECT_TRUE(Test_WriteText(source, kDisplayCapture_Code));
    const std::vector<uint8_t> bytes = Test_DataFile(
        kTestBytecodeHeader + std::string("bytecode ") + source + "\nscript say say\n" +
        "script display_capture_init display_capture_init\n" + DisplayCapture_PackageLines() +
        "object ctl\nevent 0 0 ctl_create\nroom only width=64 height=64 speed=30\ninstance 10 10 0 100001\n");
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(Test_WriteFile(game, bytes));
    EXPECT_TRUE(
        Test_WriteText(dir + "/display_capture.so", Test_ReadText(Test_BinaryDir() + "/display_capture.so")));
    const TRunResult r =
        Test_RunRunner({"-game", game, "-headless", "-debugoutput", log}, "ZV_TEST_MAX_FRAMES=2 " + env);
    return {r.exitCode, Test_PrintedLines(Test_ReadText(log)), r.output};
}

// The lines up to the display's size, and the two capture lines after them.
void DisplayCapture_Expect(const TDisplayCaptureRun& r, const std::string& capture)
{
    std::stringstream in(r.printed);
    std::string lines[11];
    for (std::string& l : lines) std::getline(in, l);
    EXPECT_EQ(lines[0] + lines[1] + lines[2], "111") << r.output;  // init, mode, measure
    EXPECT_EQ(lines[3] + "," + lines[4], "0,0");
    EXPECT_EQ(lines[5], lines[7]) << "the measured width is the display's";
    EXPECT_EQ(lines[6], lines[8]) << "the measured height is the display's";
    EXPECT_NE(lines[5], "0");
    EXPECT_EQ(lines[9] + "," + lines[10], capture);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}
}  // namespace

TEST(DisplayCaptureLibrary, MeasuresTheDisplayAndCopiesNoPixelsOffscreen)
{
    const auto r = DisplayCapture_Run("offscreen", "");
    // Only X11 lets a program read the desktop: the copy fails and the buffer stays as it was.
    DisplayCapture_Expect(r, "0,0");
}

TEST(DisplayCaptureLibrary, CopiesTheDesktopsPixelsUnderX11)
{
    CTestXvfb server;
    if (!server.Running()) GTEST_SKIP() << server.Why();
    const auto r = DisplayCapture_Run("x11", "SDL_VIDEODRIVER=x11 DISPLAY=" + server.Display());
    DisplayCapture_Expect(r, "1,255");
    EXPECT_NE(r.printed.find("640\n480\n640\n480\n"), std::string::npos) << r.printed;
}
