// The input state driven end to end: SDL events pushed in-process, drained by the runner's
// pump into the window side, latched at each step; and the record and playback files.
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Main/Quillborn.h"
#include "Main/QuillbornM.h"
#include "os/Window.h"
#include "support/Support_Runner.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
// Each test pushes SDL events and then calls Step, where they take effect. Events pushed between
// two Steps fall into the same frame, which is how the tests build a press and release too quick
// to be seen as held.
class InputSdl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Runner_MarkMainThread();
        Window_SetBackendName("sdl");
        Window_ResetState();
        ASSERT_TRUE(Window_Create(64, 64));
        // Cleared before IO_Init, which acts on these flags, so a test starts neither recording
        // nor playing back.
        g_runnerSettings.recordFlag = g_runnerSettings.playbackFlag = false;
        IO_Init();
        Step();  // the first latch drops what came before it
    }
    void TearDown() override
    {
        IO_End();
        Window_Destroy();
        Window_SetBackendName("");
        g_runnerSettings.recordFlag = g_runnerSettings.playbackFlag = false;
        // The recording test sets this and the save folder; left in place, they would carry over
        // into the next test.
        g_runnerSettings.recordFile.clear();
        Runner_SetSavePrePend("");
    }
    // The order matters: the pump moves queued events to the window side and IO_StartFrame latches
    // them from there. Swapped, an event would show up one step late.
    static void Step()
    {
        Runner_ProcessMessages();
        IO_StartFrame();
    }
    // SDL_PushEvent gives 1 when the event is queued and 0 when it is filtered out, so a dropped
    // event fails here and not in a puzzling check later. The ASSERT ends only this helper, not
    // the test that called it.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Keycode and scancode are passed separately so that a test can make them disagree, as they do
    // on other keyboard layouts.
    static void Key(bool down, SDL_Keycode sym, SDL_Scancode code, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat ? 1 : 0;
        Push(e);
    }
    // Takes 'A' to 'Z' only. SDL's letter keycodes are the lower-case characters and its letter
    // scancodes run in alphabetical order, so 'Q' gives 'q' and SDL_SCANCODE_A + 16.
    static void Letter(bool down, char upper, bool repeat = false)
    {
        Key(down, SDL_Keycode(upper - 'A' + 'a'), SDL_Scancode(SDL_SCANCODE_A + (upper - 'A')), repeat);
    }
    // An SDL text event holds 32 bytes with the closing zero, so text beyond 31 bytes would be cut
    // off.
    static void Text(const std::string& text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
        Push(e);
    }
    static void Button(bool down, Uint8 button, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
};
}  // namespace

TEST_F(InputSdl, AKeyDownAndUpBetweenTwoStepsIsPressedAndReleasedButNotDown)
{
    Letter(true, 'A');
    Letter(false, 'A');
    Step();
    EXPECT_TRUE(IO_KeyIsPressed('A'));
    EXPECT_TRUE(IO_KeyIsReleased('A'));
    EXPECT_FALSE(IO_KeyIsDown('A'));
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 'A');
    // keyboard_check(vk_nokey) holds although a key was released this step.
    EXPECT_TRUE(IO_KeyboardCheck(0));
    Step();
    EXPECT_FALSE(IO_KeyIsPressed('A'));
    EXPECT_FALSE(IO_KeyIsReleased('A'));
}

TEST_F(InputSdl, TheCurrentKeyGoesBackToAHeldKeyAndAutoRepeatNeverPressesAgain)
{
    struct Case
    {
        const char* name;
        char key;
        bool down, repeat;
        int current;
        bool pressedA;
    };
    // The rows run in order and each builds on the keys held by the one before. A is still held
    // while B is down, so releasing B makes A current again without counting as a new press.
    const Case cases[] = {
        {"A down", 'A', true, false, 'A', true},         {"A repeats", 'A', true, true, 'A', false},
        {"B down over A", 'B', true, false, 'B', false}, {"B up: back to A", 'B', false, false, 'A', false},
        {"A up: none", 'A', false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Letter(c.down, c.key, c.repeat);
        Step();
        EXPECT_EQ(IO_GetCurrentKey(), c.current);
        EXPECT_EQ(IO_KeyIsPressed('A'), c.pressedA);
    }
}

TEST_F(InputSdl, RightAltGivesTheGenericAndTheRightCodeEachThroughTheKeyMap)
{
    // Right Alt arrives as both 18 and 165. The map turns 18 into 200 and leaves 165 alone, so 200
    // and 165 are down while 18 is not; 164 stays up as well.
    IO_SetKeyMap(18, 200);
    Key(true, SDLK_RALT, SDL_SCANCODE_RALT);
    Step();
    EXPECT_TRUE(IO_KeyIsDown(200));
    EXPECT_TRUE(IO_KeyIsDown(165));
    EXPECT_FALSE(IO_KeyIsDown(18));
    EXPECT_FALSE(IO_KeyIsDown(164));
    Key(false, SDLK_RALT, SDL_SCANCODE_RALT);
    Step();
    EXPECT_TRUE(IO_KeyIsReleased(200));
    EXPECT_TRUE(IO_KeyIsReleased(165));
    // TearDown has no step for the key map, so the test puts it back itself.
    IO_ResetKeyMap();
}

TEST_F(InputSdl, LettersFollowTheLayoutAndOtherKeysTheirPosition)
{
    // On AZERTY the key in the W position types Z; the arrow keys have no layout.
    Key(true, SDLK_z, SDL_SCANCODE_W);
    Key(true, SDLK_LEFT, SDL_SCANCODE_LEFT);
    // A French layout types & on this key. It is not a letter, so its position decides and it
    // counts as '1'.
    Key(true, SDLK_AMPERSAND, SDL_SCANCODE_1);
    Step();
    EXPECT_TRUE(IO_KeyIsDown('Z'));
    EXPECT_FALSE(IO_KeyIsDown('W'));
    EXPECT_TRUE(IO_KeyIsDown(37));
    EXPECT_TRUE(IO_KeyIsDown('1'));
}

TEST_F(InputSdl, TypedTextRestartsWhenFullAndBackspaceOnNothingOnlySetsTheLastCharacter)
{
    Key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastChar(), 8);

    std::string typed;
    for (int i = 0; i < 1023; ++i) typed += char('a' + i % 26);
    // Pieces of 30 characters fit in one SDL text event: 34 full ones and a last one of 3 make
    // 1,023.
    for (size_t at = 0; at < typed.size(); at += 30) Text(typed.substr(at, 30));
    Step();
    EXPECT_EQ(std::strlen(IO_GetKeyboardString()), 1023u);
    Text("\xC3\xA9");  // one more character: the 1,023rd and it remain
    Step();
    // The full string is dropped except for its last character, index 1022, which is 'i' (1022 %
    // 26 = 8). With the two UTF-8 bytes of the new character that makes 3 bytes. The last
    // character is kept as the code point 0xE9, and the backspace below takes away both bytes at
    // once.
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1, typed[1022]) + "\xC3\xA9");
    EXPECT_EQ(IO_GetLastChar(), 0xE9);
    Key(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    Step();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1, typed[1022]));
}

TEST_F(InputSdl, AClickBetweenTwoStepsIsAReleaseOnlyAndKeepsTheLastButton)
{
    Button(true, SDL_BUTTON_LEFT, 5, 6);
    Button(false, SDL_BUTTON_LEFT, 5, 6);
    Step();
    // Keys behave differently: a key tapped between two steps still counts as pressed, while a
    // button has to be down at the step itself.
    EXPECT_FALSE(IO_ButtonPressed(1, 0));
    EXPECT_TRUE(IO_ButtonReleased(1, 0));
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_EQ(IO_GetMouseLastButton(0), 1);
    // SDL's right button is our 2, held across the step.
    Button(true, SDL_BUTTON_RIGHT, 5, 6);
    Step();
    EXPECT_TRUE(IO_ButtonPressed(2, 0));
    // Here -1 asks for whichever button and 0 for none, so they give opposite answers while one is
    // held.
    EXPECT_TRUE(IO_CheckMouseButton(-1, 0));
    EXPECT_FALSE(IO_CheckMouseButton(0, 0));
    EXPECT_EQ(IO_GetMouseButton(0), 2);
}

TEST_F(InputSdl, ARecordingPlaysBackAsTheSameFrameStatesAndPlaybackWinsOverRecording)
{
    const std::string area = Test_TempDir("area") + "/";
    Runner_SetSavePrePend(area);
    Runner_ParseTokens({"-record", "input.rec"});
    // SetUp has already called IO_Init with both flags clear; this second call, after the save
    // folder and tokens are set, starts the recording.
    IO_Init();
    std::vector<TInputCopy> frames;
    const auto record = [&] {
        Step();
        frames.push_back(IO_State().frame);
    };
    Letter(true, 'Q');
    Text("qu");
    record();
    // SDL's middle button is our 3, the one asked about after the playback has run out.
    Button(true, SDL_BUTTON_MIDDLE, 1, 2);
    record();
    Letter(false, 'Q');
    Button(false, SDL_BUTTON_MIDDLE, 1, 2);
    record();
    IO_End();
    // One record for each of the three steps, measured after IO_End has finished the file.
    EXPECT_EQ(std::filesystem::file_size(area + "input.rec"), 3u * kInputRecordSize);

    // Both flags: playback wins and reads the file named last, which is not truncated.
    Runner_ParseTokens({"-playback", "missing.rec", "-record", "input.rec"});
    IO_Init();
    IO_ClearInput();
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        Letter(true, 'Z');  // live input is ignored during playback
        Step();
        // Compares every byte of the frame, padding included, so playback has to give back the
        // exact bytes and not just equal fields.
        EXPECT_EQ(std::memcmp(&IO_State().frame, &frames[i], sizeof(TInputCopy)), 0);
    }
    EXPECT_FALSE(IO_KeyIsDown('Z'));
    // Past the end the frame keeps its state apart from the per-step flags.
    Step();
    // The third and last record held this release. The step after it has no record to read, so the
    // flag clears while the typed text stays.
    EXPECT_FALSE(IO_ButtonReleased(3, 0));
    EXPECT_STREQ(IO_GetKeyboardString(), "qu");
    IO_End();
    // Still three records after four steps with the record flag set, so playback neither emptied
    // the file nor added to it.
    EXPECT_EQ(std::filesystem::file_size(area + "input.rec"), 3u * kInputRecordSize);
}

TEST_F(InputSdl, TheDisplaysAreListedWithThePartOfARectangleOnEach)
{
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    // The expected numbers need a display that covers the origin and reaches past 100.5 and 100,
    // so that the rectangle's right and bottom edges are not cut.
    ASSERT_TRUE(bounds.x <= 0 && bounds.y <= 0 && bounds.w > 200 && bounds.h > 200);
    std::vector<double> rects;
    // Each display adds eight numbers: the edges of the part of the rectangle on it, then the
    // display's own edges, as left, top, right, bottom. A 1024 by 768 display at the origin would
    // give 0, 0, 100.5, 100, 0, 0, 1024, 768.
    const int count = Window_GetMonitorRects(-50, -50, 100.5, 100, rects);
    ASSERT_GE(count, 1);
    ASSERT_EQ(rects.size(), size_t(count) * 8);
    const double right = bounds.x + bounds.w, bottom = bounds.y + bounds.h;
    const std::vector<double> first(rects.begin(), rects.begin() + 8);
    // The rectangle is cut at the first display's top-left corner (the desktop's origin).
    const double left = std::max(-50.0, double(bounds.x)), top = std::max(-50.0, double(bounds.y));
    EXPECT_EQ(first, (std::vector<double>{left, top, 100.5, 100, double(bounds.x), double(bounds.y), right,
                                          bottom}));
}
