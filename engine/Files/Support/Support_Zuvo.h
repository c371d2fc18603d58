#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct RValue;

// The platform services behind the platform built-ins: the operating-system code, opening
// addresses and documents, digests of texts and files, the GUI size, virtual keys and the
// pause event of a deactivated window. Main thread.

// The operating-system type code (os_linux) for the platform variables, the debugger and the
// gamepad mapping.
constexpr int32_t kZuvoOSType = 6;
int32_t Zuvo_GetOSType();

// url_open once its argument is known to be one string. A text without ':' (or whose only
// ':' is its second character, a drive letter) names a file of the save area or the program
// folder; only program-folder documents are handed on. A missing file reports "Protocol
// missing from URL. ..." and a "file:/" address "file URI protocol not support." (both
// non-fatal, result 0). Otherwise the answer is OpenURL's: 0 opened, 1 not.
int32_t Zuvo_OpenURL(const char* url);

// The digests the built-ins answer with, in lower-case hexadecimal.
enum class TZuvoDigest { MD5, SHA1 };
// Of the UTF-8 bytes of text (up to its terminator), or with utf16 of its UTF-16 code units,
// each least significant byte first: a code point at or above 0x10000 feeds its surrogate
// pair, and a malformed sequence feeds U+FFFD. A null text counts as empty.
std::string Zuvo_DigestOfText(TZuvoDigest kind, const char* text, bool utf16);
// Of the bytes of a file named as game code names it: the save area's copy when there is
// one, else the program folder's; the empty text when neither can be read.
std::string Zuvo_DigestOfFile(TZuvoDigest kind, const char* name);
// The UTF-16 code units of a UTF-8 text (count at most capacity) from *text onwards; *text
// advances past the code points taken. A surrogate pair is never split across two calls.
size_t Zuvo_Utf8ToUtf16Units(const char** text, uint16_t* out, size_t capacity);

// display_set_gui_size: a fixed GUI size, no maximise, the scales 1 and no offsets.
void Zuvo_SetGUISize(int32_t width, int32_t height);
// display_set_gui_maximise: the GUI follows the window; up to four values (x scale, y scale,
// x offset, y offset) are taken from values, count of them.
void Zuvo_SetGUIMaximise(const float* values, int count);
// The GUI size when set, else the back buffer's.
int32_t Zuvo_GetGUIWidth();
int32_t Zuvo_GetGUIHeight();

// virtual_key_add: the handle (slot + 1) of a new button in use but not shown, or -1 when
// the table is full.
int32_t Zuvo_AddVirtualKey(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key);
// virtual_key_delete, _show and _hide by handle; a handle outside the table reports
// "Illegal virtual key handle" (non-fatal) and changes nothing.
enum class TZuvoKeyChange { Delete, Show, Hide };
void Zuvo_ChangeVirtualKey(int64_t handle, TZuvoKeyChange change);

// zvg_player_run: the next pass of the runner runs game (the program folder's file when only
// the program folder has it, else the save area's) and returns to exitGame (the save area's,
// none when empty) when it ends. The main loop then stops this game without its end events.
// A game name that does not resolve asks for nothing.
void Zuvo_RequestGame(const char* game, const char* exitGame);

// The window procedure saw the game window deactivated: the next frame's platform step marks
// the frame as paused.
void Zuvo_RegisterPauseEvent();
// The frame step's platform step: the achievement queue, then the pause flags ("Pause event
// has been registered for this frame" / "... unregistered" on the debug console).
void Zuvo_PauseEventStep();
// Whether this frame follows a pause event (os_is_paused).
bool Zuvo_IsPaused();

// A value script code counts as a number (a real, an integer or a truth value).
bool Zuvo_IsNumber(const RValue& value);

// The analytics back end's side, empty on this platform: an event by name, and an event
// with count (key, value) pairs.
struct TAnalyticsService
{
    void (*event)(const char* name) = nullptr;
    void (*eventExt)(const char* name, int count, const char* const* keys, const double* values) = nullptr;
};
TAnalyticsService& Analytics_Service();
// analytics_event_ext over its arguments (the name, then string-number pairs; a last
// unpaired argument is ignored). A pair that is not a string and a number reports
// "malformed analytics parameter must be string, number pair" (non-fatal) and sends nothing.
void Zuvo_AnalyticsEventExt(int argc, const RValue* args);
