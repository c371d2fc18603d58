/*
 * Gives scripts their built-ins for splash settings, dialogs, keyboard, mouse, joysticks, gestures
 * and waiting for input. Most handlers read their arguments, call one platform helper and write a
 * real or a string into the result. The modal dialogs share a sequence: prepare the display, copy
 * the texts, serve a connected debugger while the dialog is up, then clear the input.
 * Interaction_RegisterFunctions must run before dialogs are shown, because it sets their caption;
 * it also picks the tables that fit the project's version.
 */
#include "Files/Function/Function_Interaction.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/IO/Gamepad_Slots.h"
#include "Files/IO/IO_Gesture.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/LoadSave.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Support/Support_Main.h"
#include "Main/Quillborn.h"
#include "Platform/Timing.h"
#include "os/Window.h"

#include <string>

// A forward declaration is enough, since the handlers only receive pointers to instances and never
// look inside them.
class CInstance;

namespace {
// The settings last for the whole run: a setter changes its own value and the rest keep theirs.
// Until a script says otherwise the scale is 1, and border, main and cursor are on.
struct TInteractionSplash
{
    std::string caption;
    int32_t width = 0, height = 0, colour = 0;
    double scale = 1;
    bool fullscreen = false, border = true, adapt = false, top = false, main = true, cursor = true,
         interrupt = false, stopKey = false, stopMouse = false;
};
TInteractionSplash Interaction_splash;
// Title of the dialogs below. Empty until Interaction_RegisterFunctions fills it, and read anew
// each time a dialog opens.
std::string Interaction_dialogCaption;
bool Interaction_doubleClick = true;

// Handles the window messages that have queued up, so input can arrive while a script is still
// inside one built-in.
void Interaction_Pump()
{
    Runner_ProcessMessages();
}

// Scripts receive a yes or no as the real 1 or 0.
void Interaction_SetBool(RValue& result, bool on)
{
    RValue_SetReal(&result, on ? 1.0 : 0.0);
}

void Interaction_Say(const char* line)
{
    // The line is passed as data behind "%s", so a percent sign in it is printed and not taken for
    // a format.
    g_debugConsole->Output("%s", line);
}

// The blocking waits end early when the game is asked to quit, so a closed window never hangs.
template <typename Done>
void Interaction_Wait(Done done)
{
    // Pumping comes before the test, so a key already in the queue ends the wait without any
    // sleep. The pause of 50 ms keeps the loop from using a whole processor core, at the cost of
    // noticing input up to about that much later.
    for (;;) {
        Interaction_Pump();
        if (done() || g_runnerSettings.runState == 0) return;
        Thread_Sleep(50);
    }
}

// One event is one half of a keystroke. A full press needs two calls, first with down true and
// then with down false.
void Interaction_PostKey(int key, bool down)
{
    TWindowEvent e;
    e.kind = down ? TWindowEvent::KeyDown : TWindowEvent::KeyUp;
    e.key = key;
    Window_PostSyntheticEvent(e);
}

// ---- splash and older display built-ins ----
void F_splash_set_caption(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    // A null text becomes an empty caption, because assigning a null pointer to a std::string is
    // undefined.
    Interaction_splash.caption = text ? text : "";
}
// Writes one setter per flag. The first name is the script's spelling and the second the struct
// member; they differ where the member has no underscore, as in stop_key and stopKey.
#define ZV_INTERACTION_SPLASH_FLAG(name, field)                                  \
    void F_splash_set_##name(RValue&, CInstance*, CInstance*, int, RValue* args) \
    {                                                                            \
        Interaction_splash.field = Arg_GetBool(args, 0);                         \
    }
ZV_INTERACTION_SPLASH_FLAG(fullscreen, fullscreen)
ZV_INTERACTION_SPLASH_FLAG(border, border)
ZV_INTERACTION_SPLASH_FLAG(adapt, adapt)
ZV_INTERACTION_SPLASH_FLAG(top, top)
ZV_INTERACTION_SPLASH_FLAG(main, main)
ZV_INTERACTION_SPLASH_FLAG(cursor, cursor)
ZV_INTERACTION_SPLASH_FLAG(interrupt, interrupt)
ZV_INTERACTION_SPLASH_FLAG(stop_key, stopKey)
ZV_INTERACTION_SPLASH_FLAG(stop_mouse, stopMouse)
#undef ZV_INTERACTION_SPLASH_FLAG
void F_splash_set_size(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_splash.width = Arg_GetInt32(args, 0);
    Interaction_splash.height = Arg_GetInt32(args, 1);
}
void F_splash_set_color(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_splash.colour = Arg_GetInt32(args, 0);
}
void F_splash_set_scale(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Read as a real, so fractions such as 0.5 are kept; the value is not limited to a range.
    Interaction_splash.scale = Arg_GetReal(args, 0);
}
// The splash player shows nothing on this platform and always succeeds.
void F_splash_show_any(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Input made before the call is dropped, so it does not count as fresh input afterwards.
    IO_ClearInput();
}
// Argument 1 packs two settings into one number. 0 turns both fullscreen and main off, 1 turns
// fullscreen on and leaves main as it was, and another value such as 2 turns both on.
void Interaction_ShowSettings(RValue* args)
{
    const double full = Arg_GetReal(args, 1);
    Interaction_splash.fullscreen = full != 0;
    if (full != 1) Interaction_splash.main = full != 0;
}
// Serves show_image and show_video alike. Only the settings in argument 1 are kept.
void F_show_image(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_ShowSettings(args);
    IO_ClearInput();
}
void F_show_text(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_ShowSettings(args);
    // Argument 2 is the colour here, an extra value that the image form does not read.
    Interaction_splash.colour = Arg_GetInt32(args, 2);
    IO_ClearInput();
}

// ---- dialogs ----
// A script's text for a dialog: any value printed, "#" read as a line break in legacy
// projects, always on a copy so the script's own string stays as it was.
std::string Interaction_DialogText(RValue* args, int index)
{
    // This is the copy that is then edited in place; the pointer from Arg_GetString is never
    // written through.
    std::string text = Arg_GetString(args, index);
    Support_HashToNewline(text.data());
    // The edit works on the raw characters and may move the end of the text forward. Cutting at
    // the first zero character makes the string's own length agree with what is left.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}
double Interaction_Number(const std::string& text)
{
    double value = 0;
    // A text that is no number gives 0. The reset also wipes whatever a failed conversion may have
    // put in value. "42" gives 42, and "12.5" stays 12.5, as nothing is rounded here.
    if (!String_ToDouble(text.c_str(), &value)) value = 0;
    return value;
}
// While a modal dialog blocks the main thread, a connected debugger is served from a thread
// of its own.
class CInteraction_ModalDebugger
{
public:
    // The connection is asked about once and remembered. If a debugger comes or goes while the
    // dialog is open, the destructor still stops the thread exactly when this constructor started
    // it.
    CInteraction_ModalDebugger() : m_serving(Debug_IsConnected())
    {
        if (m_serving) Debug_StartThread();
    }
    // Runs when the guard goes out of scope, so the thread also ends on an early return or an
    // exception.
    ~CInteraction_ModalDebugger()
    {
        if (m_serving) Debug_StopThread();
    }
    // A copy would stop the same thread a second time, so copying is ruled out.
    CInteraction_ModalDebugger(const CInteraction_ModalDebugger&) = delete;
    CInteraction_ModalDebugger& operator=(const CInteraction_ModalDebugger&) = delete;

private:
    // True only if this object started the thread and so has to stop it.
    bool m_serving;
};
void F_show_message(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Display_PrepareForDialog();
    if (Debug_MessagesOn()) Debug_AddMessage(1, "Show modal dialog");
    {
        // The inner block ends the debugger thread as soon as the box is closed, before the input
        // is cleared. The guard needs a name: an unnamed temporary would be destroyed before the
        // box opened.
        const CInteraction_ModalDebugger debugger;
        Support_ShowMessageBox(Interaction_DialogText(args, 0).c_str());
    }
    // The key or click that closed the dialog must not reach the game as ordinary input.
    IO_ClearInput();
}
void F_show_question(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GR_Display_PrepareForDialog();
    if (Debug_MessagesOn()) Debug_AddMessage(1, "Show modal dialog");
    // Declared before the question runs and alive until the function returns, so the thread covers
    // the whole modal wait.
    const CInteraction_ModalDebugger debugger;
    const bool yes = Question_RunModal(Interaction_dialogCaption, Interaction_DialogText(args, 0));
    // Yes answers 1 and the other outcome 0.
    RValue_SetReal(&result, yes ? 1 : 0);
    IO_ClearInput();
}
void F_get_string(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GR_Display_PrepareForDialog();
    std::string answer;
    // Both texts are copied before the guard starts the debugger thread, so the script's arguments
    // are no longer needed once it runs.
    const std::string prompt = Interaction_DialogText(args, 0);
    const std::string fallback = Interaction_DialogText(args, 1);
    const CInteraction_ModalDebugger debugger;
    // Cancelling answers an empty string, even if the dialog had already put something into
    // answer. The fallback text is not returned in that case.
    if (!InputQuery_Run(Interaction_dialogCaption, prompt, fallback, answer)) answer.clear();
    // Releases whatever the result still holds before a new string is put over it.
    RValue_Free(&result);
    RValue_CreateString(&result, answer.c_str());
    IO_ClearInput();
}
// Takes the same path as F_get_string, but the typed text goes through Interaction_Number, so an
// answer such as "abc" comes back as 0.
void F_get_integer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GR_Display_PrepareForDialog();
    std::string answer;
    const std::string prompt = Interaction_DialogText(args, 0);
    const std::string fallback = Interaction_DialogText(args, 1);
    const CInteraction_ModalDebugger debugger;
    // A cancelled dialog leaves the result unset.
    if (InputQuery_Run(Interaction_dialogCaption, prompt, fallback, answer))
        RValue_SetReal(&result, Interaction_Number(answer));
    IO_ClearInput();
}
// Answers at once with the request's number instead of the typed text, so there is no modal wait
// and no debugger guard. get_integer_async uses this handler as well.
void F_get_string_async(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GR_Display_PrepareForDialog();
    const std::string prompt = Interaction_DialogText(args, 0);
    const std::string fallback = Interaction_DialogText(args, 1);
    RValue_SetReal(&result, DialogRequest_NewInput(Interaction_dialogCaption, prompt, fallback));
}
void F_show_question_async(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GR_Display_PrepareForDialog();
    // The result identifies the request; it is not the yes or no that F_show_question gives.
    RValue_SetReal(&result,
                   DialogRequest_NewQuestion(Interaction_dialogCaption, Interaction_DialogText(args, 0)));
    IO_ClearInput();
}
void F_show_message_async(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GR_Display_PrepareForDialog();
    RValue_SetReal(&result,
                   DialogRequest_NewMessage(Interaction_dialogCaption, Interaction_DialogText(args, 0)));
    IO_ClearInput();
}
void F_get_login_async(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GR_Display_PrepareForDialog();
    const std::string user = Interaction_DialogText(args, 0);
    const std::string password = Interaction_DialogText(args, 1);
    // The login request takes just the two texts, without the caption that the other requests
    // carry.
    RValue_SetReal(&result, DialogRequest_NewLogin(user, password));
}
// A chosen file may then be read (open) or written (save) by the file built-ins: its exact
// path goes on the matching whitelist.
void Interaction_FileName(RValue& result, RValue* args, int argc, bool save)
{
    GR_Display_PrepareForDialog();
    const std::string filter = Arg_GetString(args, 0);
    const std::string name = Arg_GetString(args, 1);
    // The plain built-ins have two arguments and the _ext ones four. Testing argc lets both share
    // this code, with an empty folder and title when they were not given.
    const std::string folder = argc > 2 ? Arg_GetString(args, 2) : "";
    const std::string title = argc > 3 ? Arg_GetString(args, 3) : "";
    std::string path;
    // The save flag chooses the dialog here and the whitelist below. Both must follow the same
    // flag, or a file picked for saving would be opened up for reading instead.
    const bool chosen = save ? InputQuery_GetSaveFileName(filter, name, folder, title, path)
                             : InputQuery_GetOpenFileName(filter, name, folder, title, path);
    if (chosen) {
        // Receives the reason if the path is not accepted. It is not used, and the script gets the
        // path either way.
        std::string why;
        LoadSave_WhitelistAdd(save ? LoadSave_WriteWhitelist : LoadSave_ReadWhitelist, path, false, why);
    } else {
        // A cancelled dialog answers an empty string and adds nothing to a whitelist, whatever the
        // dialog may have left in path.
        path.clear();
    }
    RValue_Free(&result);
    RValue_CreateString(&result, path.c_str());
    IO_ClearInput();
}
// Stands behind get_open_filename and get_open_filename_ext; argc tells them apart further down.
void F_get_open_filename(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Interaction_FileName(result, args, argc, false);
}
void F_get_save_filename(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    Interaction_FileName(result, args, argc, true);
}
// Accepts a call and does nothing, leaving the result as the caller passed it. It keeps scripts
// running that use names with no action behind them here, such as the gpio and virtual keyboard
// ones.
void F_nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_show_error(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const bool abort = Arg_GetBool(args, 1);
    // The script decides through abort how the error is handled, and a null text is reported as an
    // empty one. The debugger message below is sent only if this call returns.
    Error_ReportFatal(text ? text : "", abort);
    if (Debug_MessagesOn()) Debug_AddMessage(1, "Show error");
}
void F_show_info(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Interaction_Say("show_info(str) not supported\n");
    IO_ClearInput();
}
void F_load_info(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Interaction_Say("load_info(str) not supported\n");
    RValue_SetReal(&result, 0);
}
void F_show_message_ext(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Interaction_Say("show_message_ext(str,but1,but2,but3) not impleneted\n");
    // The script gets a fixed answer, so code that reads the result can go on although no dialog
    // was shown.
    RValue_SetReal(&result, 1);
    IO_ClearInput();
}
// A string literal can't be a template argument, so each line of text is a named constant and its
// address is passed. Every instantiation is then a plain handler that prints its own line. This
// form writes no result.
template <const char* const* Line>
void F_say(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Interaction_Say(*Line);
}
// As F_say, for built-ins whose result scripts read as a number: the answer is 0, and the input is
// cleared as after a real dialog.
template <const char* const* Line>
void F_say_zero(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Interaction_Say(*Line);
    RValue_SetReal(&result, 0);
    IO_ClearInput();
}
// As F_say_zero, but for built-ins that answer with a path, so the script still receives a string,
// an empty one.
template <const char* const* Line>
void F_say_empty(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Interaction_Say(*Line);
    RValue_CreateString(&result, "");
    IO_ClearInput();
}
// These must stay named constants at namespace scope, because the templates above take their
// addresses. Each text carries its own line break, as Interaction_Say adds none.
const char* const kInteraction_MessageBackground = "message_background(back) not impleneted\n";
const char* const kInteraction_MessageButton = "message_button(spr) not impleneted\n";
const char* const kInteraction_MessageAlpha = "message_alpha(alpha) not impleneted\n";
const char* const kInteraction_MessageTextFont = "message_text_font(name,size,color,style) not impleneted\n";
const char* const kInteraction_MessageButtonFont =
    "message_button_font(name,size,color,style) not impleneted\n";
const char* const kInteraction_MessageInputFont =
    "message_input_font(name,size,color,style) not impleneted\n";
const char* const kInteraction_MessageMouseColor = "message_mouse_color(col) not impleneted\n";
const char* const kInteraction_MessageInputColor = "message_input_color(col) not impleneted\n";
const char* const kInteraction_MessagePosition = "message_position(x,y) not impleneted\n";
const char* const kInteraction_MessageSize = "message_size(w,h)not impleneted\n";
const char* const kInteraction_MessageCaption = "message_caption(show,str) not impleneted\n";
const char* const kInteraction_ShowMenu = "show_menu(str,default) not implemented.\n";
const char* const kInteraction_ShowMenuPos = "show_menu_pos(X,Y,str,default) not implemented.\n";
const char* const kInteraction_GetColor = "get_color(def) is not implemented\n";
const char* const kInteraction_GetDirectory = "get_directory(dname) not implemented.\n";
const char* const kInteraction_GetDirectoryAlt = "get_directory_alt(capt,root) not implemented.\n";

// ---- keyboard ----
void F_keyboard_get_numlock(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    IWindow* window = Window_Get();
    // Reports the lock as on only while its key, 144, is not held down. With the light on and the
    // key still pressed the answer is 0, and so it is without a window.
    Interaction_SetBool(result, window && window->NumLockOn() && !window->IsKeyDownNow(144));
}
// Synthetic keys go to our own event queue only: nothing reaches other programs.
void F_keyboard_set_numlock(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IWindow* window = Window_Get();
    // The same test as in F_keyboard_get_numlock, so the setter and the getter always agree on the
    // present state.
    const bool now = window && window->NumLockOn() && !window->IsKeyDownNow(144);
    // Nothing is posted when the wanted state is already there, because a further keystroke would
    // be one too many.
    if (now == Arg_GetBool(args, 0)) return;
    Interaction_PostKey(144, true);
    Interaction_PostKey(144, false);
}
void F_keyboard_key_press(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The mask keeps the key code within 0 to 255: 321 becomes 65, and -1 becomes 255.
    Interaction_PostKey(Arg_GetInt32(args, 0) & 0xFF, true);
}
void F_keyboard_key_release(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Masked in the same way as the press, so a press and a release with the same argument always
    // name the same key.
    Interaction_PostKey(Arg_GetInt32(args, 0) & 0xFF, false);
}
void F_keyboard_set_map(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IO_SetKeyMap(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}
void F_keyboard_get_map(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Answers the key that the given one currently stands for, which F_keyboard_set_map can
    // change.
    RValue_SetReal(&result, IO_MapKey(Arg_GetInt32(args, 0)));
}
void F_keyboard_unset_map(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Drops the whole map at once; there is no form that undoes a single key.
    IO_ResetKeyMap();
}
// The four keyboard checks have the same shape and differ only in the IO function they ask. The
// key code is handed on as given, without the mask used for synthetic keys.
void F_keyboard_check(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_SetBool(result, IO_KeyboardCheck(Arg_GetInt32(args, 0)));
}
void F_keyboard_check_pressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_SetBool(result, IO_KeyboardCheckPressed(Arg_GetInt32(args, 0)));
}
void F_keyboard_check_released(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_SetBool(result, IO_KeyboardCheckReleased(Arg_GetInt32(args, 0)));
}
void F_keyboard_check_direct(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_SetBool(result, IO_KeyboardCheckDirect(Arg_GetInt32(args, 0)));
}

// ---- mouse ----
void F_mouse_check_button(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The mouse checks pass 0 as their last argument, and so does F_mouse_clear, so a clear
    // affects the same state that the checks read.
    Interaction_SetBool(result, IO_CheckMouseButton(Arg_GetInt32(args, 0), 0));
}
void F_mouse_check_button_pressed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_SetBool(result, IO_CheckMouseButtonPressed(Arg_GetInt32(args, 0), 0));
}
void F_mouse_check_button_released(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_SetBool(result, IO_CheckMouseButtonReleased(Arg_GetInt32(args, 0), 0));
}
void F_mouse_wheel_up(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Interaction_SetBool(result, IO_MouseWheelUp(0));
}
void F_mouse_wheel_down(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Interaction_SetBool(result, IO_MouseWheelDown(0));
}

// ---- joysticks (legacy projects) and gestures (version-2 projects) ----
int Interaction_Joystick(RValue* args)
{
    // Turns the script's joystick number into the id that the Joystick_ functions called with it
    // expect.
    return Joystick_Id(Arg_GetInt32(args, 0));
}
void Interaction_JoystickPos(RValue& result, RValue* args, int axis)
{
    int32_t v = 0;
    const bool ok = Joystick_Position(Interaction_Joystick(args), axis, v);
    // Maps the raw position to about -1 to 1: 0 gives -1, 32767 gives 0 and 65534 gives 1. A
    // joystick that can't be read answers 0, the same as a centred stick.
    RValue_SetReal(&result, ok ? double(float(v) / 32767.0f - 1.0f) : 0.0);
}
void F_joystick_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_SetBool(result, Joystick_Exists(Interaction_Joystick(args)));
}
void F_joystick_direction(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, Joystick_Direction(Arg_GetInt32(args, 0)));
}
void F_joystick_name(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string name;
    int axes = 0, buttons = 0;
    bool pov = false;
    // If the query fails the name is emptied, so the script gets "" and not a half-filled text.
    if (!Joystick_Caps(Interaction_Joystick(args), name, axes, buttons, pov)) name.clear();
    RValue_CreateString(&result, name.c_str());
}
void F_joystick_axes(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string name;
    int axes = 0, buttons = 0;
    bool pov = false;
    // Joystick_Caps fills all four values together, so the ones not wanted are simply dropped. A
    // failed query answers 0.
    RValue_SetReal(&result, Joystick_Caps(Interaction_Joystick(args), name, axes, buttons, pov) ? axes : 0);
}
void F_joystick_buttons(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string name;
    int axes = 0, buttons = 0;
    bool pov = false;
    RValue_SetReal(&result,
                   Joystick_Caps(Interaction_Joystick(args), name, axes, buttons, pov) ? buttons : 0);
}
void F_joystick_has_pov(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    std::string name;
    int axes = 0, buttons = 0;
    bool pov = false;
    // The order matters: the call on the left fills pov, and && reads it only afterwards and only
    // if the query succeeded.
    Interaction_SetBool(result, Joystick_Caps(Interaction_Joystick(args), name, axes, buttons, pov) && pov);
}
void F_joystick_check_button(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int id = Interaction_Joystick(args);
    const int button = Arg_GetInt32(args, 1);
    uint32_t bits = 0;
    // Buttons count from 1 to 32, one for each bit. The range test comes first, both to skip a
    // needless query and because a shift outside 0 to 31 would be undefined.
    const bool ok = button >= 1 && button <= 32 && Joystick_Buttons(id, bits);
    // The shift binds tighter than the mask, so button 3 looks at bit 2: with bits equal to 4 the
    // answer is 1, and with 3 it is 0.
    Interaction_SetBool(result, ok && (bits >> (button - 1) & 1));
}
// The six position built-ins differ only in the axis number, 0 to 5 in the order x, y, z, r, u, v.
void F_joystick_xpos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_JoystickPos(result, args, 0);
}
void F_joystick_ypos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_JoystickPos(result, args, 1);
}
void F_joystick_zpos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_JoystickPos(result, args, 2);
}
void F_joystick_rpos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_JoystickPos(result, args, 3);
}
void F_joystick_upos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_JoystickPos(result, args, 4);
}
void F_joystick_vpos(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_JoystickPos(result, args, 5);
}
void F_joystick_pov(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t pov = 0;
    if (!Joystick_Pov(Interaction_Joystick(args), pov)) {
        RValue_SetReal(&result, -1);
        return;
    }
    // The reading is in hundredths of a degree, so 9000 becomes 90. A value past 360 is no
    // direction: 65535 would be 655.35 and is answered with -1, just like a failed read. Exactly
    // 36000 still gives 360.
    const double degrees = pov / 100.0;
    RValue_SetReal(&result, degrees > 360 ? -1 : degrees);
}
// The gesture settings: times in seconds (kept in microseconds), distances in inches, angles
// in degrees.
#define ZV_INTERACTION_GESTURE_TIME(name, field)                                         \
    void F_gesture_##name(RValue&, CInstance*, CInstance*, int, RValue* args)            \
    {                                                                                    \
        Gesture_Settings().field = Value_TruncToInt64(Arg_GetReal(args, 0) * 1000000.0); \
    }                                                                                    \
    void F_gesture_get_##name(RValue& result, CInstance*, CInstance*, int, RValue*)      \
    {                                                                                    \
        RValue_SetReal(&result, double(Gesture_Settings().field) / 1000000.0);           \
    }
// Each use writes a setter and its getter. The value is stored as the float it arrives as, with no
// change of unit, and is widened to a double when read back.
#define ZV_INTERACTION_GESTURE_FLOAT(name, field)                                   \
    void F_gesture_##name(RValue&, CInstance*, CInstance*, int, RValue* args)       \
    {                                                                               \
        Gesture_Settings().field = Arg_GetFloat(args, 0);                           \
    }                                                                               \
    void F_gesture_get_##name(RValue& result, CInstance*, CInstance*, int, RValue*) \
    {                                                                               \
        RValue_SetReal(&result, double(Gesture_Settings().field));                  \
    }
// A time of 0.25 is stored as 250000 and read back as 0.25. Parts smaller than a microsecond are
// cut off, not rounded. The time settings need the first macro; using the float one would store
// seconds where microseconds are kept.
ZV_INTERACTION_GESTURE_TIME(drag_time, dragTime)
ZV_INTERACTION_GESTURE_FLOAT(drag_distance, dragDistance)
ZV_INTERACTION_GESTURE_FLOAT(flick_speed, flickSpeed)
ZV_INTERACTION_GESTURE_TIME(double_tap_time, doubleTapTime)
ZV_INTERACTION_GESTURE_FLOAT(double_tap_distance, doubleTapDistance)
ZV_INTERACTION_GESTURE_FLOAT(pinch_distance, pinchDistance)
ZV_INTERACTION_GESTURE_FLOAT(pinch_angle_towards, pinchAngleTowards)
ZV_INTERACTION_GESTURE_FLOAT(pinch_angle_away, pinchAngleAway)
ZV_INTERACTION_GESTURE_TIME(rotate_time, rotateTime)
ZV_INTERACTION_GESTURE_FLOAT(rotate_angle, rotateAngle)
#undef ZV_INTERACTION_GESTURE_TIME
#undef ZV_INTERACTION_GESTURE_FLOAT
void F_gesture_tap_count(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Kept as an on or off flag, despite the name, so the getter answers 1 or 0 and not the number
    // that was passed in.
    Gesture_Settings().tapCount = Arg_GetBool(args, 0);
}
void F_gesture_get_tap_count(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Interaction_SetBool(result, Gesture_Settings().tapCount);
}

// ---- clearing and waiting ----
void F_keyboard_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Pending messages are handled first. Otherwise a press still in the queue would arrive after
    // the clear and set the key again.
    Interaction_Pump();
    IO_ClearKey(Arg_GetInt32(args, 0));
}
void F_mouse_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Interaction_Pump();
    const int button = Arg_GetInt32(args, 0);
    // -1 stands for all buttons and clears 1, 2 and 3 in turn. Other values are handed on as they
    // are.
    if (button == -1) {
        for (int b = 1; b <= 3; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}
void F_io_clear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Pumped first for the same reason as in F_keyboard_clear: what is still queued should be
    // cleared too.
    Interaction_Pump();
    IO_ClearInput();
}
// Only handles the queued messages and clears nothing, so a script can let input in during a long
// loop.
void F_io_handle(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Interaction_Pump();
}
void F_device_mouse_dbclick_enable(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The table gives this name no arguments, so args may be read only after argc shows that there
    // is one. A call without an argument changes nothing.
    if (argc > 0) Interaction_doubleClick = Arg_GetBool(args, 0);
}
// The waits watch the window side: the frame copy only changes at the next step.
void F_keyboard_wait(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Forgets the previous key. Without this an old press would satisfy the test below and end the
    // wait at once.
    IO_SetLastKey(0);
    Interaction_Wait([] { return IO_State().window.lastKey != 0; });
}
void F_mouse_wait(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Both copies are reset: the window side because the wait tests it, and the frame side so the
    // old button is not left there for the script to see.
    IO_State().frame.lastButton[0] = IO_State().window.lastButton[0] = 0;
    Interaction_Wait([] { return IO_State().window.lastButton[0] != 0; });
}

// Rows for all projects, whatever their version. Several names share a handler, and then the
// argument count is what differs, as with the two and four argument forms of the file dialogs. The
// count must cover the indices the handler reads without testing argc.
const TBuiltinReg kInteraction_Builtins[] = {
    {"splash_set_caption", F_splash_set_caption, 1},
    {"splash_set_fullscreen", F_splash_set_fullscreen, 1},
    {"splash_set_border", F_splash_set_border, 1},
    {"splash_set_size", F_splash_set_size, 2},
    {"splash_set_adapt", F_splash_set_adapt, 1},
    {"splash_set_top", F_splash_set_top, 1},
    {"splash_set_color", F_splash_set_color, 1},
    {"splash_set_main", F_splash_set_main, 1},
    {"splash_set_scale", F_splash_set_scale, 1},
    {"splash_set_cursor", F_splash_set_cursor, 1},
    {"splash_set_interrupt", F_splash_set_interrupt, 1},
    {"splash_set_stop_key", F_splash_set_stop_key, 1},
    {"splash_set_stop_mouse", F_splash_set_stop_mouse, 1},
    {"splash_show_video", F_splash_show_any, 2},
    {"splash_show_image", F_splash_show_any, 2},
    {"splash_show_text", F_splash_show_any, 2},
    {"show_image", F_show_image, 3},
    {"show_video", F_show_image, 3},
    {"show_text", F_show_text, 4},
    {"show_message", F_show_message, 1},
    {"show_question", F_show_question, 1},
    {"show_message_async", F_show_message_async, 1},
    {"show_question_async", F_show_question_async, 1},
    {"show_error", F_show_error, 2},
    {"show_info", F_show_info, 0},
    {"load_info", F_load_info, 1},
    {"highscore_show", F_highscore_show, 1},
    {"highscore_set_background", F_highscore_set_background, 1},
    {"highscore_set_border", F_highscore_set_border, 1},
    {"highscore_set_font", F_highscore_set_font, 3},
    {"highscore_set_strings", F_highscore_set_strings, 3},
    {"highscore_set_colors", F_highscore_set_colors, 3},
    {"highscore_show_ext", F_highscore_show_ext, 7},
    {"highscore_clear", F_highscore_clear, 0},
    {"highscore_add", F_highscore_add, 2},
    {"highscore_add_current", F_highscore_add_current, 0},
    {"highscore_value", F_highscore_value, 1},
    {"highscore_name", F_highscore_name, 1},
    {"draw_highscore", F_draw_highscore, 4},
    {"show_message_ext", F_show_message_ext, 4},
    {"message_background", F_say<&kInteraction_MessageBackground>, 1},
    {"message_button", F_say<&kInteraction_MessageButton>, 1},
    {"message_alpha", F_say<&kInteraction_MessageAlpha>, 1},
    {"message_text_font", F_say<&kInteraction_MessageTextFont>, 4},
    {"message_button_font", F_say<&kInteraction_MessageButtonFont>, 4},
    {"message_input_font", F_say<&kInteraction_MessageInputFont>, 4},
    {"message_mouse_color", F_say<&kInteraction_MessageMouseColor>, 1},
    {"message_input_color", F_say<&kInteraction_MessageInputColor>, 1},
    {"message_position", F_say<&kInteraction_MessagePosition>, 2},
    {"message_size", F_say<&kInteraction_MessageSize>, 2},
    {"message_caption", F_say<&kInteraction_MessageCaption>, 2},
    {"show_menu", F_say_zero<&kInteraction_ShowMenu>, 2},
    {"show_menu_pos", F_say_zero<&kInteraction_ShowMenuPos>, 4},
    {"get_integer", F_get_integer, 2},
    {"get_integer_async", F_get_string_async, 2},
    {"get_string", F_get_string, 2},
    {"get_string_async", F_get_string_async, 2},
    {"get_login_async", F_get_login_async, 2},
    {"get_color", F_say_zero<&kInteraction_GetColor>, 1},
    {"get_open_filename", F_get_open_filename, 2},
    {"get_save_filename", F_get_save_filename, 2},
    {"get_open_filename_ext", F_get_open_filename, 4},
    {"get_save_filename_ext", F_get_save_filename, 4},
    {"get_directory", F_say_empty<&kInteraction_GetDirectory>, 1},
    {"get_directory_alt", F_say_empty<&kInteraction_GetDirectoryAlt>, 2},
    {"keyboard_get_numlock", F_keyboard_get_numlock, 0},
    {"keyboard_set_numlock", F_keyboard_set_numlock, 1},
    {"keyboard_key_press", F_keyboard_key_press, 1},
    {"keyboard_key_release", F_keyboard_key_release, 1},
    {"keyboard_set_map", F_keyboard_set_map, 2},
    {"keyboard_get_map", F_keyboard_get_map, 1},
    {"keyboard_unset_map", F_keyboard_unset_map, 0},
    {"keyboard_check", F_keyboard_check, 1},
    {"keyboard_check_pressed", F_keyboard_check_pressed, 1},
    {"keyboard_check_released", F_keyboard_check_released, 1},
    {"keyboard_check_direct", F_keyboard_check_direct, 1},
    {"mouse_check_button", F_mouse_check_button, 1},
    {"mouse_check_button_pressed", F_mouse_check_button_pressed, 1},
    {"mouse_check_button_released", F_mouse_check_button_released, 1},
    {"mouse_wheel_up", F_mouse_wheel_up, 0},
    {"mouse_wheel_down", F_mouse_wheel_down, 0},
};

// Registered only for version-2 projects. The names exist so that scripts can call them, but all
// four do nothing.
const TBuiltinReg kInteraction_VirtualKeyboard[] = {
    {"keyboard_virtual_show", F_nothing, 4},
    {"keyboard_virtual_hide", F_nothing, 0},
    {"keyboard_virtual_status", F_nothing, 0},
    {"keyboard_virtual_height", F_nothing, 0},
};

// Registered only when the project is not version 2, in place of the virtual keyboard rows.
const TBuiltinReg kInteraction_Joysticks[] = {
    {"joystick_exists", F_joystick_exists, 1},
    {"joystick_direction", F_joystick_direction, 1},
    {"joystick_name", F_joystick_name, 1},
    {"joystick_axes", F_joystick_axes, 1},
    {"joystick_buttons", F_joystick_buttons, 1},
    {"joystick_has_pov", F_joystick_has_pov, 1},
    {"joystick_check_button", F_joystick_check_button, 2},
    {"joystick_xpos", F_joystick_xpos, 1},
    {"joystick_ypos", F_joystick_ypos, 1},
    {"joystick_zpos", F_joystick_zpos, 1},
    {"joystick_rpos", F_joystick_rpos, 1},
    {"joystick_upos", F_joystick_upos, 1},
    {"joystick_vpos", F_joystick_vpos, 1},
    {"joystick_pov", F_joystick_pov, 1},
};

// Registered for every project, after the table that depends on the version. The rows with
// F_nothing accept the call and leave the result untouched.
const TBuiltinReg kInteraction_Tail[] = {
    {"keyboard_clear", F_keyboard_clear, 1},
    {"mouse_clear", F_mouse_clear, 1},
    {"io_clear", F_io_clear, 0},
    {"io_handle", F_io_handle, 0},
    {"device_mouse_dbclick_enable", F_device_mouse_dbclick_enable, 0},
    {"keyboard_wait", F_keyboard_wait, 0},
    {"mouse_wait", F_mouse_wait, 0},
    {"browser_input_capture", F_nothing, 1},
    {"gpio_set", F_nothing, 2},
    {"gpio_clear", F_nothing, 1},
    {"gpio_get", F_nothing, 1},
    {"gpio_set_mode", F_nothing, 2},
    {"F_GPIO_Set_Function", F_nothing, 2},
};

// Registered only for version-2 projects. Each setting has a setter with one argument and a getter
// with none, and a new setting needs both rows as well as its macro line.
const TBuiltinReg kInteraction_Gestures[] = {
    {"gesture_drag_time", F_gesture_drag_time, 1},
    {"gesture_drag_distance", F_gesture_drag_distance, 1},
    {"gesture_flick_speed", F_gesture_flick_speed, 1},
    {"gesture_double_tap_time", F_gesture_double_tap_time, 1},
    {"gesture_double_tap_distance", F_gesture_double_tap_distance, 1},
    {"gesture_pinch_distance", F_gesture_pinch_distance, 1},
    {"gesture_pinch_angle_towards", F_gesture_pinch_angle_towards, 1},
    {"gesture_pinch_angle_away", F_gesture_pinch_angle_away, 1},
    {"gesture_rotate_time", F_gesture_rotate_time, 1},
    {"gesture_rotate_angle", F_gesture_rotate_angle, 1},
    {"gesture_tap_count", F_gesture_tap_count, 1},
    {"gesture_get_drag_time", F_gesture_get_drag_time, 0},
    {"gesture_get_drag_distance", F_gesture_get_drag_distance, 0},
    {"gesture_get_flick_speed", F_gesture_get_flick_speed, 0},
    {"gesture_get_double_tap_time", F_gesture_get_double_tap_time, 0},
    {"gesture_get_double_tap_distance", F_gesture_get_double_tap_distance, 0},
    {"gesture_get_pinch_distance", F_gesture_get_pinch_distance, 0},
    {"gesture_get_pinch_angle_towards", F_gesture_get_pinch_angle_towards, 0},
    {"gesture_get_pinch_angle_away", F_gesture_get_pinch_angle_away, 0},
    {"gesture_get_rotate_time", F_gesture_get_rotate_time, 0},
    {"gesture_get_rotate_angle", F_gesture_get_rotate_angle, 0},
    {"gesture_get_tap_count", F_gesture_get_tap_count, 0},
};

// Taking the array by reference lets the compiler work out N, so the count passed on always
// matches the rows. A plain pointer would lose the length.
template <size_t N>
void Interaction_Register(const TBuiltinReg (&rows)[N])
{
    Code_Function_RegisterTable(rows, N);
}
}  // namespace

// The pointer belongs to the caption string and stays good until the caption is next set, so
// callers should copy the text if they need it for longer.
const char* Interaction_DialogCaption()
{
    return Interaction_dialogCaption.c_str();
}

void Interaction_RegisterFunctions()
{
    const char* name = g_loader.header.displayName;
    // The null test comes before the look at the first character. A project without a display
    // name, or with an empty one, gets the fixed title.
    Interaction_dialogCaption = name && *name ? name : "Made with Quillborn: Vantor";
    Interaction_Register(kInteraction_Builtins);
    // Exactly one of the two tables is registered, so a script never finds both the joystick and
    // the virtual keyboard names.
    if (g_loader.version2)
        Interaction_Register(kInteraction_VirtualKeyboard);
    else
        Interaction_Register(kInteraction_Joysticks);
    Interaction_Register(kInteraction_Tail);
    if (g_loader.version2) Interaction_Register(kInteraction_Gestures);
}
