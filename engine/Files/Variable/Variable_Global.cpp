// The built-in variables of the game as a whole. Their getters ignore the instance they are
// given. They register after the per-instance ones, in this order.
#include "Files/Variable/Variable_Global.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Command/Command_Room.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Zuvo.h"
#include "Files/Graphics/Graphics_Timing.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Date.h"
#include "Files/Support/Support_File.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Value.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"

#include <cstring>
#include <limits>
#include <string>

// State behind several variables below: the working folder, the caption texts (each a counted
// reference), the font page size and two "already chosen" flags. Variable_Globals_Free returns it
// to its defaults.
TVariableGlobals g_variableGlobals;
// -1 stands for no map, both at start and after Variable_Globals_Free.
int32_t g_eventDataMap = -1;

// Ends a folder name with exactly one separator, so that game code can append a file name
// directly: "/home/a" becomes "/home/a/", while "/home/a/" and a name ending in a backslash come
// back unchanged. The save, working, temporary and program folders pass through here when read.
std::string Variable_FolderValue(const std::string& text)
{
    // An empty folder stays empty (the current folder): "/" would name the root instead.
    if (text.empty()) return text;
    const char last = text.back();
    return (last == '/' || last == '\\') ? text : text + '/';
}

void Variable_BuiltIn_SetWorkingDirectory(const char* dataFilePath)
{
    // Only the first call counts, even when its path is null or has no folder part, because the
    // flag is raised before the path is looked at. Variable_Globals_Free lowers it again.
    if (g_variableGlobals.workingDirectorySet) return;
    g_variableGlobals.workingDirectorySet = true;
    const std::string path = dataFilePath ? dataFilePath : "";
    // A backslash is looked for only when the path holds no slash at all. The separator itself is
    // kept by cut + 1: "/games/a/data.bin" gives cut 8 and the folder "/games/a/". A bare file
    // name gives an empty folder, and then nothing is printed.
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    g_variableGlobals.workingDirectory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    if (g_variableGlobals.workingDirectory.empty()) return;
    const std::string rule(73, '#');
    g_debugConsole->Output("%s\n", rule.c_str());
    g_debugConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_variableGlobals.workingDirectory.c_str());
    g_debugConsole->Output("%s\n", rule.c_str());
}

// Called by Variable_BuiltIn_Free. The three caption references must be given back before the
// structure is overwritten, since the assignment would drop the pointers without lowering their
// counts.
void Variable_Globals_Free()
{
    RefString::Release(g_variableGlobals.captionScore);
    RefString::Release(g_variableGlobals.captionLives);
    RefString::Release(g_variableGlobals.captionHealth);
    g_variableGlobals = TVariableGlobals{};
    g_eventDataMap = -1;
}

uint32_t Variable_DisplayAAMask()
{
    return GR_D3D_GetMSAAMask();
}

namespace {

// Answers true in each case, so that a getter can return the call directly. A null text reads as
// the empty string.
bool VariableGlobal_String(RValue* out, const char* text)
{
    RValue_AssignString(out, text ? text : "");
    return true;
}

// ---- script arguments ----

bool VariableGlobal_GetArgumentRelative(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_actionRelative ? 1 : 0);
}
// Maps an index outside 0 to 15 to slot 0 for writing: 15 stays 15, while 16 and -1 both become 0.
// Reading does not use this; it hands the index to Script_GetArgument as it is.
int VariableGlobal_ArgumentSlot(int32_t index)
{
    return (index >= 0 && index < 16) ? index : 0;
}
bool VariableGlobal_GetArgument(CInstance*, int32_t index, RValue* out)
{
    RValue_Free(out);
    Script_GetArgument(index, out);
    return true;
}
bool VariableGlobal_SetArgument(CInstance*, int32_t index, RValue* v)
{
    // argument[i] uses its index to choose the argument, so none is left to choose an element
    // inside it; kArrayNoIndex says so. The numbered forms below pass theirs on as the element
    // index instead.
    return Script_SetArgument(VariableGlobal_ArgumentSlot(index), v, kArrayNoIndex);
}
// argument0 ... argument15: an argument the call did not pass reads undefined.
bool VariableGlobal_GetArgumentN(int n, int32_t index, RValue* out)
{
    // Covers both a call with fewer arguments and no argument list at all. With 2 arguments
    // passed, argument0 and argument1 have values and argument2 reads undefined.
    if (n >= g_scriptArguments.m_count || !g_scriptArguments.m_values) {
        RValue_SetUndefined(out);
        return true;
    }
    RValue_Free(out);
    // The index is meant for an argument that is an array, so argument0[2] arrives here with n 0
    // and index 2.
    Array_GetElement(out, &g_scriptArguments.m_values[n], index);
    return true;
}
// A table entry is a plain function pointer with no room for extra data, so the argument's number
// is fixed at compile time. Each instantiation only passes its number to the shared function
// above.
template <int N>
bool VariableGlobal_GetArg(CInstance*, int32_t index, RValue* out)
{
    return VariableGlobal_GetArgumentN(N, index, out);
}
// The writing side of the same scheme. Here the index goes along too, unlike in
// VariableGlobal_SetArgument.
template <int N>
bool VariableGlobal_SetArg(CInstance*, int32_t index, RValue* v)
{
    return Script_SetArgument(N, v, index);
}
bool VariableGlobal_GetArgumentCount(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_scriptArguments.m_count);
}

// ---- special values ----

bool VariableGlobal_GetDebugMode(CInstance*, int32_t, RValue* out)
{
    // Only the lowest bit decides, and it is inverted: a field value of 1 or 3 reads 0, and 0 or 2
    // reads 1.
    return VarValue_Real(out, (g_loader.header.debuggerOff & 1) ? 0 : 1);
}
bool VariableGlobal_GetPointerInvalid(CInstance*, int32_t, RValue* out)
{
    // The old content must go before the fields are written by hand, because the direct writes
    // below would overwrite a held string without releasing it. The payload -1 is a pointer with
    // every bit set.
    RValue_Free(out);
    out->m_i64 = -1;
    out->m_flags = 0;
    out->m_kind = VALUE_PTR;
    return true;
}
bool VariableGlobal_GetPointerNull(CInstance*, int32_t, RValue* out)
{
    // Differs from the number 0 by its kind alone: the payload is zero, but the value is marked as
    // a pointer.
    RValue_Free(out);
    out->m_i64 = 0;
    out->m_flags = 0;
    out->m_kind = VALUE_PTR;
    return true;
}
bool VariableGlobal_GetUndefined(CInstance*, int32_t, RValue* out)
{
    RValue_SetUndefined(out);
    return true;
}
bool VariableGlobal_GetNaN(CInstance*, int32_t, RValue* out)
{
    // This sets the kind to real; the next line then replaces the payload's bits, which m_i64
    // shares with the real. The pattern is a quiet NaN with the sign bit set, written out so that
    // each read gives the same bits.
    RValue_SetReal(out, 0);
    out->m_i64 = static_cast<int64_t>(0xFFF8000000000000ull);
    return true;
}
bool VariableGlobal_GetInfinity(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, std::numeric_limits<double>::infinity());
}

// ---- room ----

bool VariableGlobal_GetRoom(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Room_CurrentIndex());
}
bool VariableGlobal_SetRoom(CInstance*, int32_t, RValue* v)
{
    // Assigning room asks for a room change instead of storing a number here; the getter takes its
    // answer from Room_CurrentIndex.
    Command_RoomGoto(VarValue_Rounded(v));
    return true;
}
bool VariableGlobal_GetRoomFirst(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Room_First());
}
bool VariableGlobal_GetRoomLast(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Room_Last());
}
bool VariableGlobal_GetTransitionKind(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_common.roomTransition);
}
// Kept on purpose: transitions are not drawn, so any kind is stored as 0 with a warning.
bool VariableGlobal_SetTransitionKind(CInstance*, int32_t, RValue* v)
{
    g_common.roomTransition = VarValue_Rounded(v);
    g_debugConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
        "SV_TransitionKind() .\n");
    // The value converted above lasts only until this line, so the getter gives 0 after any
    // assignment.
    g_common.roomTransition = 0;
    return true;
}
bool VariableGlobal_GetTransitionSteps(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, 0);
}
// Accepts and drops the value. Answering true keeps an assignment in game code from counting as a
// failed write, and the getter goes on giving 0.
bool VariableGlobal_SetTransitionSteps(CInstance*, int32_t, RValue*)
{
    return true;
}

// ---- score, lives and health ----

bool VariableGlobal_GetScore(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_common.score);
}
bool VariableGlobal_SetScore(CInstance*, int32_t, RValue* v)
{
    g_common.score = VarValue_Rounded(v);
    return true;
}
bool VariableGlobal_GetLives(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_common.lives);
}
bool VariableGlobal_SetLives(CInstance*, int32_t, RValue* v)
{
    // The old value is needed to see the crossing. The event runs only when lives go from above 0
    // to below 1: 3 to 0 fires it, but 0 to -1 does not, so further losses do not repeat it. The
    // new value is stored before the event, so its handlers already read it.
    const int32_t before = g_common.lives;
    g_common.lives = VarValue_Rounded(v);
    if (before > 0 && g_common.lives < 1) PerformEvent_All(EVENT_OTHER, 6);
    return true;
}
bool VariableGlobal_GetHealth(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_common.health);
}
bool VariableGlobal_SetHealth(CInstance*, int32_t, RValue* v)
{
    const double before = g_common.health;
    // Unlike score and lives, health keeps its fraction: a drop from 1 to 0.4 fires nothing, and
    // one from 0.4 to 0 does. As with lives, the value is stored before the event runs, and a
    // health already at or below 0 does not fire it again.
    g_common.health = v->Real();
    if (before > 0 && g_common.health <= 0) PerformEvent_All(EVENT_OTHER, 9);
    return true;
}

// ---- identity and folders ----

bool VariableGlobal_GetGameId(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_loader.header.gameId);
}
bool VariableGlobal_GetGameGuid(CInstance*, int32_t, RValue* out)
{
    return VariableGlobal_String(out, "");
}
bool VariableGlobal_GetDisplayName(CInstance*, int32_t, RValue* out)
{
    return VariableGlobal_String(out, g_loader.header.displayName);
}
bool VariableGlobal_GetProjectName(CInstance*, int32_t, RValue* out)
{
    return VariableGlobal_String(out, g_loader.header.gameName);
}
bool VariableGlobal_GetSaveId(CInstance*, int32_t, RValue* out)
{
    // The temporary string lives until the end of the statement, so the text pointer stays valid
    // for the whole call. The other folder getters rely on the same rule.
    return VariableGlobal_String(out, Variable_FolderValue(Runner_GetSavePrePend()).c_str());
}
bool VariableGlobal_GetWorkingDirectory(CInstance*, int32_t, RValue* out)
{
    return VariableGlobal_String(out, Variable_FolderValue(g_variableGlobals.workingDirectory).c_str());
}
bool VariableGlobal_GetTempDirectory(CInstance*, int32_t, RValue* out)
{
    return VariableGlobal_String(out, Variable_FolderValue(Support_GetTempDirectory()).c_str());
}
bool VariableGlobal_GetProgramDirectory(CInstance*, int32_t, RValue* out)
{
    const std::string& exe = Runner_GetExePath();
    // Finds the last separator of either sort and cuts it off; Variable_FolderValue then puts a
    // slash back. "/opt/game/run" gives "/opt/game" and reads as "/opt/game/". A path with no
    // separator reads as the empty text.
    const size_t cut = exe.find_last_of("/\\");
    return VariableGlobal_String(
        out, Variable_FolderValue(cut == std::string::npos ? "" : exe.substr(0, cut)).c_str());
}

// ---- instances of the room ----

struct TVariableGlobalWalk
{
    // The position looked for, counted from 0 in list order. The counting walk does not read it.
    int32_t wanted;
    // How many instances the walk has passed so far.
    int32_t at = 0;
    int32_t id = -4;  // no one
};
// Visitor for instance_count: it counts and answers true to ask for the next instance.
bool VariableGlobal_CountVisit(CInstance*, void* user)
{
    ++static_cast<TVariableGlobalWalk*>(user)->at;
    return true;
}
bool VariableGlobal_FindVisit(CInstance* instance, void* user)
{
    TVariableGlobalWalk* walk = static_cast<TVariableGlobalWalk*>(user);
    // Compares the position before raising it. With wanted 2, the first two instances see 0 and 1
    // and are passed over, and the third sees 2 and is taken.
    if (walk->at++ != walk->wanted) return true;
    walk->id = instance->m_id;
    // False ends the walk, as the instance has been found.
    return false;
}
bool VariableGlobal_GetInstanceCount(CInstance*, int32_t, RValue* out)
{
    TVariableGlobalWalk walk{0};
    Instance_VisitList(TInstanceList::Active, -1, VariableGlobal_CountVisit, &walk);
    return VarValue_Real(out, walk.at);
}
// Walks the active list from its start on each read, so a script loop over all n instances costs
// about n * n / 2 visits. Valid indices run from 0 to instance_count - 1 as long as the list does
// not change between reads; a negative index or one past the end gives -4.
bool VariableGlobal_GetInstanceId(CInstance*, int32_t index, RValue* out)
{
    TVariableGlobalWalk walk{index};
    if (index >= 0) Instance_VisitList(TInstanceList::Active, -1, VariableGlobal_FindVisit, &walk);
    return VarValue_Real(out, walk.id);
}

// ---- input ----

bool VariableGlobal_GetMouseX(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Window_GetMouseX(0));
}
bool VariableGlobal_GetMouseY(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Window_GetMouseY(0));
}
bool VariableGlobal_GetMouseButton(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, IO_GetMouseButton(0));
}
bool VariableGlobal_SetMouseButton(CInstance*, int32_t, RValue* v)
{
    IO_SetMouseButton(VarValue_Rounded(v), 0);
    return true;
}
bool VariableGlobal_GetMouseLastButton(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, IO_GetMouseLastButton(0));
}
bool VariableGlobal_SetMouseLastButton(CInstance*, int32_t, RValue* v)
{
    IO_SetMouseLastButton(VarValue_Rounded(v), 0);
    return true;
}
bool VariableGlobal_GetKeyboardKey(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, IO_GetCurrentKey());
}
bool VariableGlobal_SetKeyboardKey(CInstance*, int32_t, RValue* v)
{
    IO_SetCurrentKey(VarValue_Rounded(v));
    return true;
}
bool VariableGlobal_GetKeyboardLastKey(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, IO_GetLastKey());
}
bool VariableGlobal_SetKeyboardLastKey(CInstance*, int32_t, RValue* v)
{
    IO_SetLastKey(VarValue_Rounded(v));
    return true;
}
bool VariableGlobal_GetKeyboardLastChar(CInstance*, int32_t, RValue* out)
{
    // One code point as UTF-8 (at most 4 bytes).
    char text[8] = {};
    // As an unsigned number a negative code becomes a very large one, so the single test below
    // replaces it as well as codes above the Unicode range.
    uint32_t c = static_cast<uint32_t>(IO_GetLastChar());
    if (c > 0x10FFFF) c = 0xFFFD;
    // A code of 0 lands here and reads as the empty text. The buffer starts zeroed and at most 4
    // of its 8 bytes are written, so a terminator is in place in each branch.
    if (c < 0x80) {
        text[0] = char(c);
    } else if (c < 0x800) {
        // Two bytes carry 5 + 6 bits: U+00E9 gives C3 A9.
        text[0] = char(0xC0 | (c >> 6));
        text[1] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4 + 6 + 6 bits: U+20AC gives E2 82 AC.
        text[0] = char(0xE0 | (c >> 12));
        text[1] = char(0x80 | ((c >> 6) & 0x3F));
        text[2] = char(0x80 | (c & 0x3F));
    } else {
        // Four bytes carry 3 + 6 + 6 + 6 bits: U+1F600 gives F0 9F 98 80.
        text[0] = char(0xF0 | (c >> 18));
        text[1] = char(0x80 | ((c >> 12) & 0x3F));
        text[2] = char(0x80 | ((c >> 6) & 0x3F));
        text[3] = char(0x80 | (c & 0x3F));
    }
    return VariableGlobal_String(out, text);
}
bool VariableGlobal_SetKeyboardLastChar(CInstance*, int32_t, RValue* v)
{
    // A value that is not a string is ignored, yet the write counts as done.
    if (v->Kind() != VALUE_STRING) return true;
    const char* text = RValue_GetStringPtr(v);
    // Without the cast, a byte from 0x80 up could turn into a negative code where char is signed.
    // An empty string stores 0.
    if (text) IO_SetLastChar(static_cast<unsigned char>(text[0]));
    return true;
}
bool VariableGlobal_GetKeyboardString(CInstance*, int32_t, RValue* out)
{
    return VariableGlobal_String(out, IO_GetKeyboardString());
}
bool VariableGlobal_SetKeyboardString(CInstance*, int32_t, RValue* v)
{
    // Any value that is not a string is handed on as null, whereas keyboard_lastchar ignores such
    // a value.
    IO_SetKeyboardString(v->Kind() == VALUE_STRING ? RValue_GetStringPtr(v) : nullptr);
    return true;
}
bool VariableGlobal_GetCursorSprite(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_common.cursorSprite);
}
bool VariableGlobal_SetCursorSprite(CInstance*, int32_t, RValue* v)
{
    g_common.cursorSprite = VarValue_Rounded(v);
    return true;
}

// ---- caption ----

bool VariableGlobal_GetShowScore(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_common.showScore ? 1 : 0);
}
bool VariableGlobal_SetShowScore(CInstance*, int32_t, RValue* v)
{
    g_common.showScore = VarValue_Flag(v);
    // Remembers that game code has made a choice, whichever way it went: show_score = false raises
    // this flag too. The lives and health setters have no such flag.
    g_variableGlobals.scoreDisplayChosen = true;
    return true;
}
bool VariableGlobal_GetShowLives(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_common.showLives ? 1 : 0);
}
bool VariableGlobal_SetShowLives(CInstance*, int32_t, RValue* v)
{
    g_common.showLives = VarValue_Flag(v);
    return true;
}
bool VariableGlobal_GetShowHealth(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_common.showHealth ? 1 : 0);
}
bool VariableGlobal_SetShowHealth(CInstance*, int32_t, RValue* v)
{
    g_common.showHealth = VarValue_Flag(v);
    return true;
}
// A held text reads as a string sharing the record; none reads as "".
bool VariableGlobal_GetHeld(RValue* out, RefString* held)
{
    if (!held) return VariableGlobal_String(out, "");
    // out takes over a new string record next, so whatever it held has to be released first.
    RValue_Free(out);
    RValue_SetFromHeldString(out, held);
    return true;
}
// Only a string is taken (one more reference); any other value leaves the text as it was.
bool VariableGlobal_SetHeld(RValue* v, RefString*& held)
{
    if (v->Kind() != VALUE_STRING || !v->m_str) return true;
    // The new reference is taken before the old one is given back, so the order is right even when
    // v and held share one record: a count of 2 goes to 3 and back to 2. The text itself is not
    // copied.
    v->m_str->Inc();
    RefString::Release(held);
    held = v->m_str;
    return true;
}
bool VariableGlobal_GetCaptionScore(CInstance*, int32_t, RValue* out)
{
    return VariableGlobal_GetHeld(out, g_variableGlobals.captionScore);
}
// Passes the pointer by reference, so the shared function can replace it. The other caption
// setters and error_last work in the same way.
bool VariableGlobal_SetCaptionScore(CInstance*, int32_t, RValue* v)
{
    return VariableGlobal_SetHeld(v, g_variableGlobals.captionScore);
}
bool VariableGlobal_GetCaptionLives(CInstance*, int32_t, RValue* out)
{
    return VariableGlobal_GetHeld(out, g_variableGlobals.captionLives);
}
bool VariableGlobal_SetCaptionLives(CInstance*, int32_t, RValue* v)
{
    return VariableGlobal_SetHeld(v, g_variableGlobals.captionLives);
}
bool VariableGlobal_GetCaptionHealth(CInstance*, int32_t, RValue* out)
{
    // "Health: " until game code sets its own.
    if (!g_variableGlobals.captionHealth) return VariableGlobal_String(out, "Health: ");
    return VariableGlobal_GetHeld(out, g_variableGlobals.captionHealth);
}
bool VariableGlobal_SetCaptionHealth(CInstance*, int32_t, RValue* v)
{
    return VariableGlobal_SetHeld(v, g_variableGlobals.captionHealth);
}

// ---- timing and clock ----

bool VariableGlobal_GetFps(CInstance*, int32_t, RValue* out)
{
    // This figure comes from the main loop's own measurement, while fps_real asks
    // Timing_FrameRate, so the two may differ.
    return VarValue_Real(out, g_loopTiming.measuredFps);
}
bool VariableGlobal_GetFpsReal(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Timing_FrameRate());
}
bool VariableGlobal_GetCurrentTime(CInstance*, int32_t, RValue* out)
{
    // Microseconds divided by 1000 give milliseconds: 1234000 reads as 1234.
    return VarValue_Real(out, double(Timing_NowMicroseconds() / 1000));
}
bool VariableGlobal_GetYear(CInstance*, int32_t, RValue* out)
{
    // tm_year counts from 1900, so 124 reads as 2024. Each clock getter calls
    // Misc_CurrentTimeStruct for itself, and nothing here ties two reads to the same moment: a
    // script that reads hour and then minute may straddle a change of hour.
    return VarValue_Real(out, Misc_CurrentTimeStruct().tm_year + 1900);
}
bool VariableGlobal_GetMonth(CInstance*, int32_t, RValue* out)
{
    // tm_mon runs from 0 to 11, so 1 is added to make January 1.
    return VarValue_Real(out, Misc_CurrentTimeStruct().tm_mon + 1);
}
bool VariableGlobal_GetDay(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Misc_CurrentTimeStruct().tm_mday);
}
bool VariableGlobal_GetWeekday(CInstance*, int32_t, RValue* out)
{
    // Passed on without a shift: 0 is Sunday and 6 is Saturday.
    return VarValue_Real(out, Misc_CurrentTimeStruct().tm_wday);
}
bool VariableGlobal_GetHour(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Misc_CurrentTimeStruct().tm_hour);
}
bool VariableGlobal_GetMinute(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Misc_CurrentTimeStruct().tm_min);
}
bool VariableGlobal_GetSecond(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Misc_CurrentTimeStruct().tm_sec);
}

// ---- current event ----

bool VariableGlobal_GetEventType(CInstance*, int32_t, RValue* out)
{
    // This and the three getters below look at the event context at the moment of the read, so a
    // value kept for later must be copied by the script.
    return VarValue_Real(out, Event_CurrentContext().eventType);
}
bool VariableGlobal_GetEventNumber(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Event_CurrentContext().eventSubtype);
}
bool VariableGlobal_GetEventObject(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Event_CurrentContext().objectIndex);
}
bool VariableGlobal_GetEventAction(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, Event_CurrentContext().actionIndex);
}

// ---- errors and graphics ----

bool VariableGlobal_GetSecureMode(CInstance*, int32_t, RValue* out)
{
    // A constant 0, with no setter registered.
    return VarValue_Real(out, 0);
}
bool VariableGlobal_GetErrorOccurred(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_errorOccurred ? 1 : 0);
}
// Kept on purpose: the payload is read as a real whatever the kind, without a conversion.
bool VariableGlobal_SetErrorOccurred(CInstance*, int32_t, RValue* v)
{
    // The threshold is inclusive: the real 0.5 sets the flag and 0.49 clears it.
    g_errorOccurred = v->m_real >= 0.5;
    return true;
}
bool VariableGlobal_GetErrorLast(CInstance*, int32_t, RValue* out)
{
    return VariableGlobal_GetHeld(out, g_errorLastText);
}
bool VariableGlobal_SetErrorLast(CInstance*, int32_t, RValue* v)
{
    // Shares the caption rules: only a string replaces the text, and the old record loses one
    // reference.
    return VariableGlobal_SetHeld(v, g_errorLastText);
}
bool VariableGlobal_GetApplicationSurface(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, static_cast<int32_t>(g_common.appSurface));
}
bool VariableGlobal_GetFontPageSize(CInstance*, int32_t, RValue* out)
{
    return VarValue_Real(out, g_variableGlobals.fontTexturePageSize);
}
bool VariableGlobal_SetFontPageSize(CInstance*, int32_t, RValue* v)
{
    // Arg_GetInt32 expects an argument array and a position; the single value serves as an array
    // of one, read at position 0.
    g_variableGlobals.fontTexturePageSize = Arg_GetInt32(v, 0);
    return true;
}

}  // namespace

void Variable_BuiltIn_RegisterGlobals()
{
    // Must stay ahead of the first registration below: it fixes the border between per-instance
    // and game-wide ids. If 120 variables are in the table by now, argument_relative gets id 120.
    // Moving or inserting a line shifts the id of each variable after it. A null setter makes a
    // variable read-only, and the names are literals because the name map keeps the pointer it is
    // given.
    g_builtinInstanceVariableCount = g_builtinVariableCount;
    Variable_BuiltIn_Add("argument_relative", VariableGlobal_GetArgumentRelative, nullptr);
    Variable_BuiltIn_Add("argument", VariableGlobal_GetArgument, VariableGlobal_SetArgument);
    // Each number appears three times in a line, in the name and in both templates, and the three
    // must agree.
    Variable_BuiltIn_Add("argument0", VariableGlobal_GetArg<0>, VariableGlobal_SetArg<0>);
    Variable_BuiltIn_Add("argument1", VariableGlobal_GetArg<1>, VariableGlobal_SetArg<1>);
    Variable_BuiltIn_Add("argument2", VariableGlobal_GetArg<2>, VariableGlobal_SetArg<2>);
    Variable_BuiltIn_Add("argument3", VariableGlobal_GetArg<3>, VariableGlobal_SetArg<3>);
    Variable_BuiltIn_Add("argument4", VariableGlobal_GetArg<4>, VariableGlobal_SetArg<4>);
    Variable_BuiltIn_Add("argument5", VariableGlobal_GetArg<5>, VariableGlobal_SetArg<5>);
    Variable_BuiltIn_Add("argument6", VariableGlobal_GetArg<6>, VariableGlobal_SetArg<6>);
    Variable_BuiltIn_Add("argument7", VariableGlobal_GetArg<7>, VariableGlobal_SetArg<7>);
    Variable_BuiltIn_Add("argument8", VariableGlobal_GetArg<8>, VariableGlobal_SetArg<8>);
    Variable_BuiltIn_Add("argument9", VariableGlobal_GetArg<9>, VariableGlobal_SetArg<9>);
    Variable_BuiltIn_Add("argument10", VariableGlobal_GetArg<10>, VariableGlobal_SetArg<10>);
    Variable_BuiltIn_Add("argument11", VariableGlobal_GetArg<11>, VariableGlobal_SetArg<11>);
    Variable_BuiltIn_Add("argument12", VariableGlobal_GetArg<12>, VariableGlobal_SetArg<12>);
    Variable_BuiltIn_Add("argument13", VariableGlobal_GetArg<13>, VariableGlobal_SetArg<13>);
    Variable_BuiltIn_Add("argument14", VariableGlobal_GetArg<14>, VariableGlobal_SetArg<14>);
    Variable_BuiltIn_Add("argument15", VariableGlobal_GetArg<15>, VariableGlobal_SetArg<15>);
    Variable_BuiltIn_Add("argument_count", VariableGlobal_GetArgumentCount, nullptr);
    Variable_BuiltIn_Add("debug_mode", VariableGlobal_GetDebugMode, nullptr);
    Variable_BuiltIn_Add("pointer_invalid", VariableGlobal_GetPointerInvalid, nullptr);
    Variable_BuiltIn_Add("pointer_null", VariableGlobal_GetPointerNull, nullptr);
    Variable_BuiltIn_Add("undefined", VariableGlobal_GetUndefined, nullptr);
    Variable_BuiltIn_Add("NaN", VariableGlobal_GetNaN, nullptr);
    Variable_BuiltIn_Add("infinity", VariableGlobal_GetInfinity, nullptr);
    Variable_BuiltIn_Add("room", VariableGlobal_GetRoom, VariableGlobal_SetRoom);
    Variable_BuiltIn_Add("room_first", VariableGlobal_GetRoomFirst, nullptr);
    Variable_BuiltIn_Add("room_last", VariableGlobal_GetRoomLast, nullptr);
    Variable_BuiltIn_Add("transition_kind", VariableGlobal_GetTransitionKind,
                         VariableGlobal_SetTransitionKind);
    Variable_BuiltIn_Add("transition_steps", VariableGlobal_GetTransitionSteps,
                         VariableGlobal_SetTransitionSteps);
    Variable_BuiltIn_Add("score", VariableGlobal_GetScore, VariableGlobal_SetScore);
    Variable_BuiltIn_Add("lives", VariableGlobal_GetLives, VariableGlobal_SetLives);
    Variable_BuiltIn_Add("health", VariableGlobal_GetHealth, VariableGlobal_SetHealth);
    Variable_BuiltIn_Add("game_id", VariableGlobal_GetGameId, nullptr);
    Variable_BuiltIn_Add("game_guid", VariableGlobal_GetGameGuid, nullptr);
    Variable_BuiltIn_Add("game_display_name", VariableGlobal_GetDisplayName, nullptr);
    Variable_BuiltIn_Add("game_project_name", VariableGlobal_GetProjectName, nullptr);
    Variable_BuiltIn_Add("game_save_id", VariableGlobal_GetSaveId, nullptr);
    Variable_BuiltIn_Add("working_directory", VariableGlobal_GetWorkingDirectory, nullptr);
    Variable_BuiltIn_Add("temp_directory", VariableGlobal_GetTempDirectory, nullptr);
    Variable_BuiltIn_Add("program_directory", VariableGlobal_GetProgramDirectory, nullptr);
    Variable_BuiltIn_Add("instance_count", VariableGlobal_GetInstanceCount, nullptr);
    Variable_BuiltIn_Add("instance_id", VariableGlobal_GetInstanceId, nullptr);
    // Adds its own group at this point, so those ids lie between instance_id and mouse_x.
    Variable_Room_Register();
    Variable_BuiltIn_Add("mouse_x", VariableGlobal_GetMouseX, nullptr);
    Variable_BuiltIn_Add("mouse_y", VariableGlobal_GetMouseY, nullptr);
    Variable_BuiltIn_Add("mouse_button", VariableGlobal_GetMouseButton, VariableGlobal_SetMouseButton);
    Variable_BuiltIn_Add("mouse_lastbutton", VariableGlobal_GetMouseLastButton,
                         VariableGlobal_SetMouseLastButton);
    Variable_BuiltIn_Add("keyboard_key", VariableGlobal_GetKeyboardKey, VariableGlobal_SetKeyboardKey);
    Variable_BuiltIn_Add("keyboard_lastkey", VariableGlobal_GetKeyboardLastKey,
                         VariableGlobal_SetKeyboardLastKey);
    Variable_BuiltIn_Add("keyboard_lastchar", VariableGlobal_GetKeyboardLastChar,
                         VariableGlobal_SetKeyboardLastChar);
    Variable_BuiltIn_Add("keyboard_string", VariableGlobal_GetKeyboardString,
                         VariableGlobal_SetKeyboardString);
    Variable_BuiltIn_Add("cursor_sprite", VariableGlobal_GetCursorSprite, VariableGlobal_SetCursorSprite);
    Variable_BuiltIn_Add("show_score", VariableGlobal_GetShowScore, VariableGlobal_SetShowScore);
    Variable_BuiltIn_Add("show_lives", VariableGlobal_GetShowLives, VariableGlobal_SetShowLives);
    Variable_BuiltIn_Add("show_health", VariableGlobal_GetShowHealth, VariableGlobal_SetShowHealth);
    Variable_BuiltIn_Add("caption_score", VariableGlobal_GetCaptionScore, VariableGlobal_SetCaptionScore);
    Variable_BuiltIn_Add("caption_lives", VariableGlobal_GetCaptionLives, VariableGlobal_SetCaptionLives);
    Variable_BuiltIn_Add("caption_health", VariableGlobal_GetCaptionHealth, VariableGlobal_SetCaptionHealth);
    Variable_BuiltIn_Add("fps", VariableGlobal_GetFps, nullptr);
    Variable_BuiltIn_Add("fps_real", VariableGlobal_GetFpsReal, nullptr);
    Variable_BuiltIn_Add("current_time", VariableGlobal_GetCurrentTime, nullptr);
    Variable_BuiltIn_Add("current_year", VariableGlobal_GetYear, nullptr);
    Variable_BuiltIn_Add("current_month", VariableGlobal_GetMonth, nullptr);
    Variable_BuiltIn_Add("current_day", VariableGlobal_GetDay, nullptr);
    Variable_BuiltIn_Add("current_weekday", VariableGlobal_GetWeekday, nullptr);
    Variable_BuiltIn_Add("current_hour", VariableGlobal_GetHour, nullptr);
    Variable_BuiltIn_Add("current_minute", VariableGlobal_GetMinute, nullptr);
    Variable_BuiltIn_Add("current_second", VariableGlobal_GetSecond, nullptr);
    Variable_BuiltIn_Add("event_type", VariableGlobal_GetEventType, nullptr);
    Variable_BuiltIn_Add("event_number", VariableGlobal_GetEventNumber, nullptr);
    Variable_BuiltIn_Add("event_object", VariableGlobal_GetEventObject, nullptr);
    Variable_BuiltIn_Add("event_action", VariableGlobal_GetEventAction, nullptr);
    Variable_BuiltIn_Add("secure_mode", VariableGlobal_GetSecureMode, nullptr);
    Variable_BuiltIn_Add("error_occurred", VariableGlobal_GetErrorOccurred, VariableGlobal_SetErrorOccurred);
    Variable_BuiltIn_Add("error_last", VariableGlobal_GetErrorLast, VariableGlobal_SetErrorLast);
    Variable_BuiltIn_Add("application_surface", VariableGlobal_GetApplicationSurface, nullptr);
    Variable_BuiltIn_Add("font_texture_page_size", VariableGlobal_GetFontPageSize,
                         VariableGlobal_SetFontPageSize);
    // Comes last, so the platform variables take the highest ids of this step.
    Zuvo_RegisterVariables();
}
