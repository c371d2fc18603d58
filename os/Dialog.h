#pragma once

#include <string>
#include <vector>

// Modal message boxes. Main thread. With no display (or when told the run is headless)
// the text goes to standard error and the caller's headless answer is returned.

// Any thread.
void Dialog_SetHeadless(bool headless);
bool Dialog_IsHeadless();

// One OK button.
void Dialog_MessageBox(const std::string& caption, const std::string& text);

// Buttons in order; returns the index of the pressed one, or headlessAnswer when no box can be
// shown.
int Dialog_ShowButtons(const std::string& caption, const std::string& text,
                       const std::vector<std::string>& buttons, int headlessAnswer = 0);

// The system's file chooser (zenity, started without a shell). Main thread; blocks until
// the player answers. False when cancelled, when headless, with no display or no chooser.
bool Dialog_ChooseFile(const std::string& title, std::string& chosen);

// Main thread; false when there is no window system to hold the text.
bool Dialog_SetClipboardText(const std::string& text);
// Main thread; empty when the clipboard is empty or unreachable.
std::string Dialog_GetClipboardText();

// Text dialogs: asking the player for a line of text, a yes or no, a login or a file name.
// They run as the system's dialog program (zenity), started from an argument vector, never
// through a shell. Headless, without a display or without the program, every dialog answers
// as cancelled at once and prints one line on standard error.
//
// For tests, ZV_TEST_DIALOG_ANSWERS (when set) answers in place of any dialog: one answer a
// line, "<kind> ok [text]" or "<kind> cancel", kind one of input, question, message, login,
// open, save; the n-th line of a kind answers the n-th dialog of that kind, and a kind with no
// line left answers cancel. A login's text is the user name, a tab, then the password. With
// ZV_TEST_DIALOG_HOLD=PATH as well, a modal dialog stays up (pumping) until PATH exists, as
// one the player has not answered yet does.
enum class TDialogKind { Input, Question, Message, Login, OpenFile, SaveFile };
struct TDialogRequest
{
    TDialogKind kind = TDialogKind::Message;
    std::string caption;
    std::string prompt;    // the question or message; the file dialogs' title
    std::string text;      // default text, default user name or default file name
    std::string password;  // default password (login)
    std::string filter;    // file dialogs: "name|pattern|name|pattern..."
    std::string folder;    // file dialogs: the folder to start in
};
struct TDialogAnswer
{
    bool ok = false;       // OK or Yes
    std::string text;      // typed text, user name or chosen path
    std::string password;  // login
};

// Called while a modal dialog is up, about every 50 ms.
using Dialog_PumpFn = void (*)();

// Modal: blocks until the player answers, calling pump in the meantime. Main thread. False
// when cancelled (or no dialog could be shown). A save dialog adds the filter's first
// extension to a chosen name that has none.
bool Dialog_Run(const TDialogRequest& request, TDialogAnswer& answer, Dialog_PumpFn pump);

// Modeless: at most one open at a time; returns at once. Main thread. False when one is
// already open.
bool Dialog_Open(const TDialogRequest& request);
// True once the open dialog has closed, with the player's answer; false while it is still up
// or when none is open. Main thread; does not block.
bool Dialog_Poll(TDialogAnswer& answer);
bool Dialog_IsOpen();
// Closes the open dialog without an answer (shutdown).
void Dialog_CloseAll();

// The extension the save dialog adds for a filter: the text after the first "." that follows
// the first "|", up to the next "|" ("Text|*.txt|All|*.*" gives "txt"); empty for none.
std::string Dialog_DefaultExtension(const std::string& filter);
