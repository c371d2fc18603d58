// The interaction family: its names in registration order, and the built-ins that change the
// input state: clearing within a step, and keys a script presses reaching only our own queue.
#include "Files/Function/Function_Interaction.h"

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Main/Quillborn.h"
#include "harness/Harness_Call.h"
#include "os/Window.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
// A legacy project's list: the joystick names in place of the virtual keyboard, no gestures.
const std::vector<std::pair<const char*, int>> kInteractionFamilyList = {
    {"splash_set_caption", 1},
    {"splash_set_fullscreen", 1},
    {"splash_set_border", 1},
    {"splash_set_size", 2},
    {"splash_set_adapt", 1},
    {"splash_set_top", 1},
    {"splash_set_color", 1},
    {"splash_set_main", 1},
    {"splash_set_scale", 1},
    {"splash_set_cursor", 1},
    {"splash_set_interrupt", 1},
    {"splash_set_stop_key", 1},
    {"splash_set_stop_mouse", 1},
    {"splash_show_video", 2},
    {"splash_show_image", 2},
    {"splash_show_text", 2},
    {"show_image", 3},
    {"show_video", 3},
    {"show_text", 4},
    {"show_message", 1},
    {"show_question", 1},
    {"show_message_async", 1},
    {"show_question_async", 1},
    {"show_error", 2},
    {"show_info", 0},
    {"load_info", 1},
    {"highscore_show", 1},
    {"highscore_set_background", 1},
    {"highscore_set_border", 1},
    {"highscore_set_font", 3},
    {"highscore_set_strings", 3},
    {"highscore_set_colors", 3},
    {"highscore_show_ext", 7},
    {"highscore_clear", 0},
    {"highscore_add", 2},
    {"highscore_add_current", 0},
    {"highscore_value", 1},
    {"highscore_name", 1},
    {"draw_highscore", 4},
    {"show_message_ext", 4},
    {"message_background", 1},
    {"message_button", 1},
    {"message_alpha", 1},
    {"message_text_font", 4},
    {"message_button_font", 4},
    {"message_input_font", 4},
    {"message_mouse_color", 1},
    {"message_input_color", 1},
    {"message_position", 2},
    {"message_size", 2},
    {"message_caption", 2},
    {"show_menu", 2},
    {"show_menu_pos", 4},
    {"get_integer", 2},
    {"get_integer_async", 2},
    {"get_string", 2},
    {"get_string_async", 2},
    {"get_login_async", 2},
    {"get_color", 1},
    {"get_open_filename", 2},
    {"get_save_filename", 2},
    {"get_open_filename_ext", 4},
    {"get_save_filename_ext", 4},
    {"get_directory", 1},
    {"get_directory_alt", 2},
    {"keyboard_get_numlock", 0},
    {"keyboard_set_numlock", 1},
    {"keyboard_key_press", 1},
    {"keyboard_key_release", 1},
    {"keyboard_set_map", 2},
    {"keyboard_get_map", 1},
    {"keyboard_unset_map", 0},
    {"keyboard_check", 1},
    {"keyboard_check_pressed", 1},
    {"keyboard_check_released", 1},
    {"keyboard_check_direct", 1},
    {"mouse_check_button", 1},
    {"mouse_check_button_pressed", 1},
    {"mouse_check_button_released", 1},
    {"mouse_wheel_up", 0},
    {"mouse_wheel_down", 0},
    {"joystick_exists", 1},
    {"joystick_direction", 1},
    {"joystick_name", 1},
    {"joystick_axes", 1},
    {"joystick_buttons", 1},
    {"joystick_has_pov", 1},
    {"joystick_check_button", 2},
    {"joystick_xpos", 1},
    {"joystick_ypos", 1},
    {"joystick_zpos", 1},
    {"joystick_rpos", 1},
    {"joystick_upos", 1},
    {"joystick_vpos", 1},
    {"joystick_pov", 1},
    {"keyboard_clear", 1},
    {"mouse_clear", 1},
    {"io_clear", 0},
    {"io_handle", 0},
    {"device_mouse_dbclick_enable", 0},
    {"keyboard_wait", 0},
    {"mouse_wait", 0},
    {"browser_input_capture", 1},
    {"gpio_set", 2},
    {"gpio_clear", 1},
    {"gpio_get", 1},
    {"gpio_set_mode", 2},
    {"F_GPIO_Set_Function", 2},
};

// Calls the built-in through Test_CallBuiltin and reads its result as m_real without looking at
// the kind, so it suits built-ins that answer with a number or a truth value. The holder returned
// by the call lives until the end of the full expression, so the double is copied out before the
// holder goes. Calls made only for their effect ignore the return value.
double InteractionTest_Call(const char* name, std::initializer_list<CValueHolder> args)
{
    return Test_CallBuiltin(name, args).Get()->m_real;
}
}  // namespace

// Finds the family's first name in the table and compares each following entry with the list by
// position. A name added, dropped or moved in the registration therefore shifts every later
// comparison, and the first mismatch shows where the order changed.
TEST(InteractionFamily, RegistersItsNamesInOrder)
{
    Harness_Start();
    int32_t first = -1;
    // Must stop the test on failure: first would no longer be a valid start for the table reads
    // below.
    ASSERT_TRUE(Code_Function_Find("splash_set_caption", &first));
    // The last entry read is first + size - 1, so this bound keeps the whole walk inside the
    // registered part of the table.
    ASSERT_LE(first + int32_t(kInteractionFamilyList.size()), g_builtinCount);
    for (size_t i = 0; i < kInteractionFamilyList.size(); ++i) {
        SCOPED_TRACE(kInteractionFamilyList[i].first);
        const BuiltinFunctionEntry& e = g_builtinTable[first + int32_t(i)];
        EXPECT_STREQ(e.m_name, kInteractionFamilyList[i].first);
        EXPECT_EQ(e.m_argCount, kInteractionFamilyList[i].second);
    }
}

// Input fed after one IO_StartFrame becomes visible to the built-ins after the next one, hence the
// two frame starts around the key and button presses. The clears then have to take effect at once,
// without waiting for another frame.
TEST(InteractionClear, KeyboardAndMouseClearActWithinTheStep)
{
    Harness_Start();
    IO_StartFrame();
    IO_KeyDown(32, false);
    IO_MouseDown(1, 0, 0);
    IO_MouseDown(3, 0, 0);
    IO_StartFrame();
    // The press has to be seen first, otherwise the zeros expected after keyboard_clear would
    // prove nothing.
    ASSERT_EQ(InteractionTest_Call("keyboard_check_pressed", {Test_Real(32)}), 1);
    InteractionTest_Call("keyboard_clear", {Test_Real(32)});
    EXPECT_EQ(InteractionTest_Call("keyboard_check_pressed", {Test_Real(32)}), 0);
    EXPECT_EQ(InteractionTest_Call("keyboard_check", {Test_Real(32)}), 0);
    // Button -1 asks about any button; 1 and 3 were both pressed for this step.
    EXPECT_EQ(InteractionTest_Call("mouse_check_button_pressed", {Test_Real(-1)}), 1);
    InteractionTest_Call("mouse_clear", {Test_Real(0)});  // no such button: nothing
    // Button 3 still being held shows that a clear of button 0 is not taken as a clear of
    // everything.
    EXPECT_EQ(InteractionTest_Call("mouse_check_button", {Test_Real(3)}), 1);
    InteractionTest_Call("mouse_clear", {Test_Real(-1)});
    // Asking for button 0 is true when no button is held, so this one check covers both button 1
    // and button 3 after the clear.
    EXPECT_EQ(InteractionTest_Call("mouse_check_button", {Test_Real(0)}), 1);
    // Cleared on the window side too: the next step does not bring them back.
    IO_StartFrame();
    EXPECT_EQ(InteractionTest_Call("mouse_check_button", {Test_Real(-1)}), 0);
    EXPECT_EQ(InteractionTest_Call("keyboard_check", {Test_Real(32)}), 0);
}

// Sets a button on two mouse devices and expects io_clear to reset device 0 while device 4 keeps
// its value.
TEST(InteractionClear, IoClearLeavesTheOtherMouseDevicesAlone)
{
    Harness_Start();
    // The button comes first and the device second: this puts button 2 on device 4, which is read
    // back below as IO_GetMouseButton(4) == 2.
    IO_SetMouseButton(2, 4);
    IO_SetMouseButton(1, 0);
    IO_SetKeyboardString("typed");
    InteractionTest_Call("io_clear", {});
    EXPECT_EQ(IO_GetMouseButton(4), 2);
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

// Follows one key from the built-in to the key state. The built-in only queues an event; the test
// then plays the part of the pump by taking that event, passing it to Window_HandleEvent and
// starting a frame so that the key checks can see it.
TEST(InteractionKeys, APressedKeyGoesThroughOurOwnQueueOnly)
{
    Harness_Start();
    // From no key held and an empty queue, whatever an earlier test left.
    TWindowEvent e;
    // Each successful take removes one event, so the empty body runs until nothing is queued. A
    // leftover event would be taken below in place of the expected key-down.
    while (Window_TakeSyntheticEvent(e)) {
    }
    IO_ClearInput();
    // A key mapping left by another test could turn key 70 into a different key.
    IO_ResetKeyMap();
    ASSERT_FALSE(IO_IsPlayingBack());
    IO_StartFrame();
    InteractionTest_Call("keyboard_key_press", {Test_Real(70)});
    // Nothing changes until the pump delivers it, at the next drain.
    IO_StartFrame();
    // A frame start alone does not move the queued event into the key state.
    EXPECT_EQ(InteractionTest_Call("keyboard_check", {Test_Real(70)}), 0);
    ASSERT_TRUE(Window_TakeSyntheticEvent(e));
    EXPECT_EQ(e.kind, TWindowEvent::KeyDown);
    Window_HandleEvent(e);
    // The key-down has been handled but no frame has started since. The release is queued now and
    // taken into e, replacing the key-down, but it is held back until the press has had its own
    // frame.
    InteractionTest_Call("keyboard_key_release", {Test_Real(70)});
    ASSERT_TRUE(Window_TakeSyntheticEvent(e));
    // Publishes the press alone, because the release is still only in e.
    IO_StartFrame();
    EXPECT_EQ(InteractionTest_Call("keyboard_check_pressed", {Test_Real(70)}), 1);
    // Handling the release after the pressed frame gives each change a step of its own, so
    // keyboard_check_pressed and keyboard_check_released can each be checked separately.
    Window_HandleEvent(e);
    IO_StartFrame();
    EXPECT_EQ(InteractionTest_Call("keyboard_check_released", {Test_Real(70)}), 1);
    // One press and one release queued exactly two events, and both have been taken.
    EXPECT_FALSE(Window_TakeSyntheticEvent(e));
}
