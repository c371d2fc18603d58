/*
 * Shows the modal code error dialog and turns event and key numbers into readable text. The dialog
 * works from one shared record, which has to be filled in before the call, and its answer comes
 * back as a number. Event naming has one entry point, which picks a wording by event type and
 * calls the key, mouse, other or async helper for the subtype. Formatted names sit in static
 * buffers, so a returned pointer holds its text only until a later call formats into the same
 * buffer. Numbers without a name give a placeholder string, not null.
 */
#include "Files/Runner/Runner_ErrorDialog.h"

#include "Main/Quillborn.h"
#include "Platform/Timing.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/timeline/TimeLine_Main.h"
#include "os/Dialog.h"
#include "os/Process.h"

#include <cstdio>
#include <vector>

// Only read in this file: the text to show, and whether the dialog offers Ignore.
TErrorDialogRecord g_errorDialog;
bool g_breakOnError = false;

namespace {
// Separate from the key name buffer because a key event formats the key's name into this one; with
// a single buffer, snprintf would read and write the same memory.
char ErrorDialog_eventName[512];
char ErrorDialog_keyName[64];

// The range is tested before the table is touched, so a negative or too large index is harmless.
// Null entries mark gaps in the numbering and give the same placeholder.
const char* ErrorDialog_Pick(const char* const* names, int count, int index)
{
    return index >= 0 && index < count && names[index] ? names[index] : "<unknown>";
}
}  // namespace

// Returns 1 for Abort and 0 for Ignore. Blocks until one of them is chosen, since Copy only leads
// to another round of the dialog.
int Error_ShowDialog()
{
    if (g_breakOnError) Process_BreakIntoDebugger();
    // Messages are pumped twice, with a pause before each, so those arriving during the first pump
    // or the second pause are still handled before the dialog opens.
    Thread_Sleep(100);
    Runner_ProcessMessages();
    Thread_Sleep(100);
    Runner_ProcessMessages();
    // Buttons in dialog order; Esc does not close it, so only a button ends it.
    for (;;) {
        std::vector<std::string> buttons = {"Abort"};
        // Ignore shifts the position of Copy: index 1 is Copy without it and Ignore with it. The
        // answer is therefore compared by label, not by index.
        if (g_errorDialog.mayContinue) buttons.push_back("Ignore");
        buttons.push_back("Copy");
        const int chosen =
            Dialog_ShowButtons("Code Error", g_errorDialog.text.empty() ? " " : g_errorDialog.text, buttons);
        // An index outside the list, such as -1, falls back to entry 0, which is Abort.
        const std::string& label =
            buttons[size_t(chosen >= 0 && size_t(chosen) < buttons.size() ? chosen : 0)];
        if (label == "Abort") return 1;
        if (label == "Ignore") return 0;
        // With no text the clipboard keeps what it had, and the dialog simply opens again.
        if (!g_errorDialog.text.empty()) Dialog_SetClipboardText(g_errorDialog.text);
    }
}

// Fixed names come from the table; letters, digits, keypad digits and function keys are formatted
// into the shared key buffer. The table and the ranges do not overlap.
const char* Key_DisplayName(int code)
{
    static const struct
    {
        int code;
        const char* name;
    } kNamed[] = {
        {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
        {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
        {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
        {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
        {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
    };
    for (const auto& k : kNamed)
        if (k.code == code) return k.name;
    // These codes equal their ASCII characters, so 65 gives "A-key".
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        std::snprintf(ErrorDialog_keyName, sizeof ErrorDialog_keyName, "%c-key", code);
    } else if (code >= 96 && code <= 105) {
        std::snprintf(ErrorDialog_keyName, sizeof ErrorDialog_keyName, "Keypad-%d", code - 96);
    } else if (code >= 112 && code <= 123) {
        // 112 is F1 and 123 is F12.
        std::snprintf(ErrorDialog_keyName, sizeof ErrorDialog_keyName, "F%d", code - 111);
    } else {
        return "<unknown>";
    }
    return ErrorDialog_keyName;
}

const char* Mouse_EventName(int subtype)
{
    // The position in the table is the subtype, so the null entries must stay: removing one would
    // shift every later name. Subtype 50 is "Glob Left Button" and 60 is "Mouse Wheel Up".
    static const char* const kNames[] = {
        "Left Button",
        "Right Button",
        "Middle Button",
        "No Button",
        "Left Pressed",
        "Right Pressed",
        "Middle Pressed",
        "Left Released",
        "Right Released",
        "Middle Released",
        "Mouse Enter",
        "Mouse Leave",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        "Joystick 1 Left",
        "Joystick 1 Right",
        "Joystick 1 Up",
        "Joystick 1 Down",
        nullptr,
        "Joystick 1 Button 1",
        "Joystick 1 Button 2",
        "Joystick 1 Button 3",
        "Joystick 1 Button 4",
        "Joystick 1 Button 5",
        "Joystick 1 Button 6",
        "Joystick 1 Button 7",
        "Joystick 1 Button 8",
        nullptr,
        nullptr,
        "Joystick 2 Left",
        "Joystick 2 Right",
        "Joystick 2 Up",
        "Joystick 2 Down",
        nullptr,
        "Joystick 2 Button 1",
        "Joystick 2 Button 2",
        "Joystick 2 Button 3",
        "Joystick 2 Button 4",
        "Joystick 2 Button 5",
        "Joystick 2 Button 6",
        "Joystick 2 Button 7",
        "Joystick 2 Button 8",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        "Glob Left Button",
        "Glob Right Button",
        "Glob Middle Button",
        "Glob Left Pressed",
        "Glob Right Pressed",
        "Glob Middle Pressed",
        "Glob Left Released",
        "Glob Right Released",
        "Glob Middle Released",
        nullptr,
        "Mouse Wheel Up",
        "Mouse Wheel Down",
    };
    return ErrorDialog_Pick(kNames, int(sizeof kNames / sizeof kNames[0]), subtype);
}

const char* Other_EventName(int subtype)
{
    static const char* const kNames[] = {
        "Outside Room", "Intersect Boundary", "Game Start",    "Game End",    "Room Start",
        "Room End",     "No More Lives",      "Animation End", "End Of Path", "No More Health"};
    static char formatted[32];
    if (subtype >= 0 && subtype <= 9) return kNames[subtype];
    // Sixteen user events, numbered from 0 in the text: subtype 12 gives "User Defined 2".
    if (subtype >= 10 && subtype <= 25) {
        std::snprintf(formatted, sizeof formatted, "User Defined %d", subtype - 10);
        return formatted;
    }
    if (subtype == 30) return "Close Button";
    if (subtype >= 40 && subtype <= 47) {
        std::snprintf(formatted, sizeof formatted, "Outside View %d", subtype - 40);
        return formatted;
    }
    if (subtype >= 50 && subtype <= 57) {
        std::snprintf(formatted, sizeof formatted, "Boundary View %d", subtype - 50);
        return formatted;
    }
    if (subtype == 58) return "Animation Update";
    return "<unknown>";
}

const char* Async_EventName(int subtype)
{
    static const char* const kNames[] = {"Image Loaded", "Sound Loaded",    "HTTP",           "Dialog",
                                         nullptr,        nullptr,           nullptr,          "Cloud",
                                         "Networking",   "Steam",           "Social",         "Push",
                                         "Save-Load",    "Audio Recording", "Audio Playback", "System Event"};
    // Async subtypes start at 60, so 68 picks entry 8, "Networking", while 64 lands on a gap.
    return ErrorDialog_Pick(kNames, int(sizeof kNames / sizeof kNames[0]), subtype - 60);
}

// The result is either a literal or the shared event buffer, so a caller that needs two names at
// once must copy the first. Text too long for the buffer is cut off by snprintf.
const char* Event_DisplayName(int type, int subtype)
{
    char* out = ErrorDialog_eventName;
    const size_t n = sizeof ErrorDialog_eventName;
    switch (type) {
        case 0:
            return "Create Event";
        case 1:
            return "Destroy Event";
        case 2:
            std::snprintf(out, n, "Alarm Event for alarm %d", subtype);
            break;
        case 3:
            std::snprintf(out, n, " Step Event%d", subtype);
            break;
        // Kept on purpose: a collision event is named as a step event with the other object's name.
        case 4:
            std::snprintf(out, n, " Step Event%s", Object_Name(subtype));
            break;
        case 5:
            std::snprintf(out, n, "Keyboard Event for %s Key", Key_DisplayName(subtype));
            break;
        case 6:
            std::snprintf(out, n, "Mouse Event for %s", Mouse_EventName(subtype));
            break;
        case 7:
            // Type 7 covers two families, split at 60: subtype 58 is "Animation Update", and 62 is
            // the async event "HTTP".
            if (subtype < 60)
                std::snprintf(out, n, "Other Event: %s", Other_EventName(subtype));
            else
                std::snprintf(out, n, "Async Event: %s", Async_EventName(subtype));
            break;
        case 8:
            return "Draw Event";
        case 9:
            std::snprintf(out, n, "Key Press Event for %s Key", Key_DisplayName(subtype));
            break;
        case 10:
            std::snprintf(out, n, "Key Release Event for %s Key", Key_DisplayName(subtype));
            break;
        case 14:
            return "PreCreate Event";
        default:
            return "<Unknown Event>";
    }
    return out;
}
