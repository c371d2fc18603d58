/*
 * Checks the names given to pairs of event type and subtype, and the answer the error dialog
 * returns when there is no display. The dialog test sets a headless flag and a fake clock that
 * outlast a single call, so it puts both back before it ends.
 */
#include "Files/Runner/Runner_ErrorDialog.h"

#include "Platform/Timing.h"
#include "os/Dialog.h"

#include <gtest/gtest.h>

#include <string>

TEST(EventDisplayName, Table)
{
    struct Case
    {
        int type, subtype;
        const char* want;
    };
    // Key subtypes are virtual key codes, so 100 is 96 + 4, keypad 4. Other subtypes count from a
    // base: 25 is 10 + 15 for user event 15, and 47 is 40 + 7 for view 7.
    const Case cases[] = {
        {0, 0, "Create Event"},
        {2, 3, "Alarm Event for alarm 3"},
        {3, 2, " Step Event2"},
        {4, 5, " Step Event<undefined>"},  // a collision names the other object
        {5, 65, "Keyboard Event for A-key Key"},
        {5, 48, "Keyboard Event for 0-key Key"},
        {9, 112, "Key Press Event for F1 Key"},
        {10, 37, "Key Release Event for <Left> Key"},
        {5, 100, "Keyboard Event for Keypad-4 Key"},
        {5, 200, "Keyboard Event for <unknown> Key"},
        {6, 4, "Mouse Event for Left Pressed"},
        {6, 28, "Mouse Event for Joystick 1 Button 8"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {6, 20, "Mouse Event for <unknown>"},
        {7, 63, "Async Event: Dialog"},
        {7, 64, "Async Event: <unknown>"},
        {7, 59, "Other Event: <unknown>"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 58, "Other Event: Animation Update"},
        {8, 0, "Draw Event"},
        {14, 0, "PreCreate Event"},
        {11, 0, "<Unknown Event>"},
        {-1, 0, "<Unknown Event>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype));
        EXPECT_EQ(std::string(Event_DisplayName(c.type, c.subtype)), c.want);
    }
}

TEST(ErrorDialog, WithoutADisplayTheAnswerIsAbort)
{
    const bool saved = Dialog_IsHeadless();
    Dialog_SetHeadless(true);
    // The pauses that let the window settle before the dialog go to a timer that only counts.
    static int64_t waitedMs = 0;
    // The lambda can use a static without capturing it, but the value outlives the test, so a
    // repeated run has to start from zero again.
    waitedMs = 0;
    Timing_SetTestClock([] { return int64_t(0); }, [](int64_t ms) { waitedMs += ms; });
    for (bool mayContinue : {false, true}) {
        g_errorDialog = {"text", mayContinue};
        EXPECT_EQ(Error_ShowDialog(), 1);
    }
    Timing_SetTestClock(nullptr, nullptr);
    // The total covers both passes of the loop.
    EXPECT_EQ(waitedMs, 400);
    Dialog_SetHeadless(saved);
}
