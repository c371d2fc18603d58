/*
 * Carries out the game-level actions an event can call: yes/no questions, score, lives, health and
 * captions, room changes, saving, messages and window settings. Handlers take arguments from an
 * RValue array, and the questions leave their answer in the result value. Position and counter
 * actions share the flag g_actionRelative, which makes an argument an offset from the current
 * value. Counters sit in g_common and caption strings in g_variableGlobals, so a question sees
 * what an earlier set action stored. ActionGame_Table hands out the table that ties each action
 * name to its handler.
 */
#include "Files/Function/Function_Action.h"

#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Command/Command_Query.h"
#include "Files/Command/Command_Room.h"
#include "Files/Command/Command_Screen.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/IO/IO_GameSave.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Score.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Support/Support_File.h"
#include "Files/Support/Support_Main.h"
#include "Files/Support/Support_Random.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"
#include "Platform/Timing.h"
#include "os/Dialog.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <string>

namespace {
// The answer is stored as a real, 1 or 0, and not as a value of boolean kind.
void ActionGame_Bool(RValue& r, bool yes)
{
    RValue_SetReal(&r, yes ? 1 : 0);
}

// The comparison choice of the score, lives, health and number questions.
bool ActionGame_Compare(double value, double against, int op)
{
    // Any op other than 1 or 2 means equality, so 5 against 5 with op 0 is true. The equality is
    // exact, with no epsilon, unlike F_action_if_variable.
    if (op == 1) return value < against;
    if (op == 2) return value > against;
    return value == against;
}

// With g_actionRelative set, an instance at x 100 and an argument of 20 give 120; without it they
// give 20. A null self also falls back to the absolute value, so callers may work out the position
// before they test self.
float ActionGame_X(const CInstance* self, const RValue* a, int i)
{
    const float x = Arg_GetFloat(a, i);
    return g_actionRelative && self ? self->m_x + x : x;
}
float ActionGame_Y(const CInstance* self, const RValue* a, int i)
{
    const float y = Arg_GetFloat(a, i);
    return g_actionRelative && self ? self->m_y + y : y;
}

// A value printed as text with '#' turned into line breaks (outside version-2 projects).
std::string ActionGame_Text(const RValue* value)
{
    // The converted text is a block this function must free. It is copied into the std::string
    // first, after the '#' replacement has been done in place, and a null block becomes an empty
    // string.
    char* text = Math_ValueToString(value);
    Support_HashToNewline(text);
    std::string out = text ? text : "";
    MemoryManager::Free(text);
    return out;
}

RefString* ActionGame_NewText(const char* text)
{
    return RefString::CreateFromText(text ? text : "");
}

// The new string is built before the old one is released, because text may point into the string
// being held. The reverse order could read released memory.
void ActionGame_SetCaption(RefString*& held, const char* text)
{
    RefString* fresh = ActionGame_NewText(text);
    RefString::Release(held);
    held = fresh;
}

// The Other event fired on every instance when a count drops from above 0 to 0 or below.
void ActionGame_NoMore(double before, double after, int subtype)
{
    // A drop from 1 to 0 fires the event, but a further change from 0 to -1 does not, so staying
    // at or below zero never repeats it.
    if (before > 0 && after <= 0) PerformEvent_All(EVENT_OTHER, subtype);
}

}  // namespace

// Clears the score and lives captions but keeps an existing health caption, filling in the default
// only where it is null. The two released pointers are set to null so a later release cannot act
// on them again.
void Caption_Create()
{
    TVariableGlobals& g = g_variableGlobals;
    RefString::Release(g.captionScore), RefString::Release(g.captionLives);
    g.captionScore = g.captionLives = nullptr;
    if (!g.captionHealth) g.captionHealth = ActionGame_NewText("Health: ");
}

// The health caption has to be null before Caption_Create runs, since that function leaves a
// non-null one alone. Without this step a caption set by the game would survive the reset.
void Caption_Reset()
{
    RefString::Release(g_variableGlobals.captionHealth);
    g_variableGlobals.captionHealth = nullptr;
    g_common.captionChanged = false;
    Caption_Create();
}

// Fills box as left, top, right, bottom. A 640 by 480 room gives 220, 140, 420, 340; a room under
// 200 in either direction gives a negative left or top.
void Action_HighscoreBox(int32_t roomWidth, int32_t roomHeight, int32_t box[4])
{
    box[0] = (roomWidth >> 1) - 100, box[1] = (roomHeight >> 1) - 100;
    box[2] = (roomWidth >> 1) + 100, box[3] = (roomHeight >> 1) + 100;
}

// ---- questions ----

void F_action_if(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The argument is passed on as it is, not reduced to 1 or 0, so whoever reads the result
    // decides what counts as true.
    RValue::Assign(&r, &a[0]);
}
void F_action_if_empty(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x = ActionGame_X(self, a, 0), y = ActionGame_Y(self, a, 1);
    const int32_t all = Arg_GetInt32(a, 2);
    // A nonzero third argument selects the Command_PlaceEmpty test and zero selects
    // Command_PlaceFree. Without an instance the answer is 0 and neither test is called.
    ActionGame_Bool(r,
                    self && (all != 0 ? Command_PlaceEmpty(self, x, y, -3) : Command_PlaceFree(self, x, y)));
}
void F_action_if_collision(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const float x = ActionGame_X(self, a, 0), y = ActionGame_Y(self, a, 1);
    const int32_t all = Arg_GetInt32(a, 2);
    // The null test stands outside the negation. With no instance both this question and
    // F_action_if_empty therefore answer 0, though otherwise they are opposites for the same
    // arguments.
    ActionGame_Bool(r,
                    self && !(all != 0 ? Command_PlaceEmpty(self, x, y, -3) : Command_PlaceFree(self, x, y)));
}
void F_action_if_object(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const int32_t object = Arg_GetInt32(a, 0);
    const float x = ActionGame_X(self, a, 1), y = ActionGame_Y(self, a, 2);
    ActionGame_Bool(r, self && Command_PlaceMeeting(self, x, y, object));
}
void F_action_if_number(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t object = Arg_GetInt32(a, 0), number = Arg_GetInt32(a, 1), op = Arg_GetInt32(a, 2);
    ActionGame_Bool(r, ActionGame_Compare(Command_InstanceNumber(object), number, op));
}
void F_action_if_dice(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double sides = Arg_GetReal(a, 0);
    // One side or fewer is a certain yes. Returning here also keeps zero and negative ranges away
    // from Random_Int and draws no random number.
    if (sides <= 1) return ActionGame_Bool(r, true);
    // Scaling to thousandths lets fractional sides count: 2.5 sides become a range of 2500, where
    // a plain integer conversion would lose the half.
    const int32_t m = int32_t(std::nearbyint(sides * 1000));
    ActionGame_Bool(r, Random_Int(m) < 1001);
}
void F_action_if_question(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const std::string text = ActionGame_Text(&a[0]);
    // No is the first button, so a run without a display answers no.
    const bool yes = Dialog_ShowButtons("", text, {"No", "Yes"}) == 1;
    // Input gathered while the dialog was open is dropped, so the click or key that closed it is
    // not seen by the game as well.
    IO_ClearInput();
    ActionGame_Bool(r, yes);
}
void F_action_if_mouse(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t button = Arg_GetInt32(a, 0);
    // For buttons 1 to 3 the answer is yes while the button is held and also when it has just been
    // released. Any other number, such as 0, asks instead whether none of the three is held.
    if (button >= 1 && button <= 3)
        return ActionGame_Bool(r, IO_ButtonDown(button, 0) || IO_ButtonReleased(button, 0));
    ActionGame_Bool(r, !IO_ButtonDown(1, 0) && !IO_ButtonDown(2, 0) && !IO_ButtonDown(3, 0));
}
void F_action_if_aligned(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    self = Instance_OfSelf(self);
    const double h = Arg_GetReal(a, 0), v = Arg_GetReal(a, 1);
    if (!self) return ActionGame_Bool(r, false);
    // The nearest grid line is found by rounding, then the distance to it is tested. With h 32, x
    // 64.0005 is 0.0005 from 64 and counts as aligned, while x 70 is 6 away and does not. A
    // spacing of zero or less skips that axis, which also avoids dividing by zero.
    if (h > 0 && std::fabs(self->m_x - std::nearbyint(self->m_x / h) * h) >= 0.001)
        return ActionGame_Bool(r, false);
    if (v > 0) return ActionGame_Bool(r, std::fabs(self->m_y - std::nearbyint(self->m_y / v) * v) < 0.001);
    ActionGame_Bool(r, true);
}
void F_action_if_variable(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t op = Arg_GetInt32(a, 2);
    const int c = DS_CompareValues(&a[0], &a[1], Math_GetEpsilon(), false);
    // Only the sign of c matters. Ops 3 and 4 add "at most" and "at least", which
    // ActionGame_Compare does not know, and any other op falls back to equality.
    const bool yes = op == 1 ? c < 0 : op == 2 ? c > 0 : op == 3 ? c <= 0 : op == 4 ? c >= 0 : c == 0;
    ActionGame_Bool(r, yes);
}
void F_action_if_score(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double value = Arg_GetReal(a, 0);
    ActionGame_Bool(r, ActionGame_Compare(g_common.score, value, Arg_GetInt32(a, 1)));
}
void F_action_if_life(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The limit is read as a whole number here, while the score and health questions read theirs
    // as a real.
    const int32_t value = Arg_GetInt32(a, 0);
    ActionGame_Bool(r, ActionGame_Compare(g_common.lives, value, Arg_GetInt32(a, 1)));
}
void F_action_if_health(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double value = Arg_GetReal(a, 0);
    ActionGame_Bool(r, ActionGame_Compare(g_common.health, value, Arg_GetInt32(a, 1)));
}
void F_action_if_sound(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t sound = Arg_GetInt32(a, 0);
    // While the newer audio system is active it alone gives the answer. The older sound record is
    // looked up only otherwise, and a sound without a record counts as not playing.
    if (Audio_Active()) return ActionGame_Bool(r, Audio_IsPlaying(sound));
    const CSound* legacy = Sound_Data(sound);
    ActionGame_Bool(r, legacy && Sound_IsPlaying(legacy->m_fileName.c_str(), legacy->m_slot));
}
void F_action_if_next_room(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    ActionGame_Bool(r, Room_CurrentIndex() != Room_Last());
}
void F_action_if_previous_room(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    ActionGame_Bool(r, Room_CurrentIndex() != Room_First());
}

// ---- game state ----

void F_action_set_score(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t value = Arg_GetInt32(a, 0);
    g_common.score = g_actionRelative ? g_common.score + value : value;
}
void F_action_set_life(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t value = Arg_GetInt32(a, 0), before = g_common.lives;
    g_common.lives = g_actionRelative ? before + value : value;
    // The new count is stored before the event runs, so instances reacting to it read the new
    // value. With 1 life, a relative -1 stores 0 and fires subtype 6.
    ActionGame_NoMore(before, g_common.lives, 6);
}
void F_action_set_health(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const double value = Arg_GetReal(a, 0), before = g_common.health;
    // Health is not clamped: 80 with a relative 50 becomes 130, and it may also fall below zero.
    g_common.health = g_actionRelative ? before + value : value;
    ActionGame_NoMore(before, g_common.health, 9);
}
void F_action_set_caption(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Arguments come in pairs, a show flag followed by its caption, for score, lives and health in
    // that order.
    g_common.captionChanged = true;
    g_common.showScore = Arg_GetBool(a, 0);
    ActionGame_SetCaption(g_variableGlobals.captionScore, Arg_GetString(a, 1));
    g_common.showLives = Arg_GetBool(a, 2);
    ActionGame_SetCaption(g_variableGlobals.captionLives, Arg_GetString(a, 3));
    g_common.showHealth = Arg_GetBool(a, 4);
    ActionGame_SetCaption(g_variableGlobals.captionHealth, Arg_GetString(a, 5));
}
// The table in a 200 x 200 box about the room's centre; the action's own arguments are old
// settings and are not read.
void F_action_highscore_show(RValue&, CInstance* self, CInstance* other, int, RValue*)
{
    const CRoom* room = Room_Current();
    int32_t box[4];
    // With no current room the size is taken as 0 by 0, which puts the box at -100, -100 to 100,
    // 100.
    Action_HighscoreBox(room ? room->m_width : 0, room ? room->m_height : 0, box);
    RValue corners[4];
    for (int i = 0; i < 4; ++i) RValue_SetReal(&corners[i], box[i]);
    // F_draw_highscore has the signature of a built-in and needs somewhere to put a result. That
    // value is thrown away, but still freed in case it holds something.
    RValue ignored{};
    RValue_SetUndefined(&ignored);
    F_draw_highscore(ignored, self, other, 4, corners);
    RValue_Free(&ignored);
}
void F_action_highscore_clear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    HighScore_Clear();
}

// ---- game flow ----

void F_action_another_room(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Command_RoomGoto(Arg_GetInt32(a, 0));
}
void F_action_current_room(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_RoomRestart();
}
void F_action_next_room(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_RoomGotoNext();
}
void F_action_previous_room(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_RoomGotoPrevious();
}
void F_action_end_game(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_GameEnd();
}
void F_action_restart_game(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_GameRestart();
}
void F_action_save_game(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GameSave_SaveToFile(Arg_GetString(a, 0));
}
void F_action_load_game(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GameSave_LoadFromFile(Arg_GetString(a, 0));
}
void F_action_sleep(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const double ms = Arg_GetReal(a, 0);
    if (Arg_GetBool(a, 1)) {
        // The screen is redrawn and shown before the pause, so the player sees the current state
        // during it. Presenting has to happen outside a scene, and the new scene is opened so that
        // later drawing in the same event still works.
        GR_DrawScreen();
        GR_D3D_EndScene();
        GR_D3D_Present();
        GR_D3D_BeginScene();
    }
    // Milliseconds are scaled before rounding, so 2.5 ms becomes 2500 microseconds instead of
    // losing its fraction.
    Timing_SleepMicroseconds(int64_t(std::nearbyint(ms * 1000)));
}
void F_action_message(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The temporary string lives until the end of this statement, so the pointer from c_str stays
    // valid for the whole call.
    Support_ShowMessageBox(ActionGame_Text(&a[0]).c_str());
    IO_ClearInput();
}
void F_action_show_info(RValue&, CInstance*, CInstance*, int, RValue*)
{
    IO_ClearInput();
}
// No video player on this platform: the call succeeds and plays nothing.
void F_action_show_video(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Arg_GetString(a, 0), Arg_GetBool(a, 1), Arg_GetBool(a, 2);
    IO_ClearInput();
}
void F_action_webpage(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const char* address = Arg_GetString(a, 0);
    // A missing address takes the same error path as a failed open, and the null test first keeps
    // it from reaching Support_ShellOpen.
    if (!address || !Support_ShellOpen(address, "", Support_GetWorkingDirectory()))
        Error_ReportFatal("Failed to open the webpage.", false);
}
void F_action_set_cursor(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    g_common.cursorSprite = Arg_GetInt32(a, 0);
    Window_SetCursor(Arg_GetInt32(a, 1) > 0 ? 0 : -1);
}
void F_action_fullscreen(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t mode = Arg_GetInt32(a, 0);
    // Mode 1 selects a window and 2 fullscreen; any other number switches to the opposite of the
    // present state.
    Window_SetFullscreen(mode == 1 ? false : mode == 2 ? true : !Window_GetFullscreen());
}
void F_action_snapshot(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    Command_SaveScreen(Arg_GetString(a, 0));
}
void F_action_execute_script(RValue& r, CInstance* self, CInstance* other, int, RValue* a)
{
    const int32_t script = Arg_GetInt32(a, 0);
    RValue args[5];
    // The script's arguments start one place later in a, so a[1] becomes args[0] and a[5] becomes
    // args[4]. They are copies owned here, and the loop at the end frees them whether or not the
    // script succeeded.
    for (int i = 0; i < 5; ++i) RValue::InitCopy(&args[i], &a[i + 1]);
    // A script that stopped on an error: its text is reported and the game goes on.
    if (!Script_Perform(script, self, other, 5, &r, args) && Script_Exists(script))
        Error_ReportFatal(g_errorLastText && g_errorLastText->m_text ? g_errorLastText->m_text : "", false);
    for (RValue& v : args) RValue_Free(&v);
}

namespace {
// The last column is the argument count, which must cover the highest index its handler reads:
// F_action_execute_script reads up to a[5], so its row says 6. A handler may read fewer, as
// F_action_highscore_show does.
const TBuiltinReg kActionGameBuiltins[] = {
    {"action_if", F_action_if, 1},
    {"action_if_empty", F_action_if_empty, 3},
    {"action_if_collision", F_action_if_collision, 3},
    {"action_if_object", F_action_if_object, 3},
    {"action_if_number", F_action_if_number, 3},
    {"action_if_dice", F_action_if_dice, 1},
    {"action_if_question", F_action_if_question, 1},
    {"action_if_mouse", F_action_if_mouse, 1},
    {"action_if_aligned", F_action_if_aligned, 2},
    {"action_if_variable", F_action_if_variable, 3},
    {"action_if_score", F_action_if_score, 2},
    {"action_if_life", F_action_if_life, 2},
    {"action_if_health", F_action_if_health, 2},
    {"action_if_sound", F_action_if_sound, 1},
    {"action_if_next_room", F_action_if_next_room, 0},
    {"action_if_previous_room", F_action_if_previous_room, 0},
    {"action_set_score", F_action_set_score, 1},
    {"action_set_life", F_action_set_life, 1},
    {"action_set_health", F_action_set_health, 1},
    {"action_set_caption", F_action_set_caption, 6},
    {"action_highscore_show", F_action_highscore_show, 11},
    {"action_highscore_clear", F_action_highscore_clear, 0},
    {"action_another_room", F_action_another_room, 1},
    {"action_current_room", F_action_current_room, 0},
    {"action_next_room", F_action_next_room, 0},
    {"action_previous_room", F_action_previous_room, 0},
    {"action_end_game", F_action_end_game, 0},
    {"action_restart_game", F_action_restart_game, 0},
    {"action_save_game", F_action_save_game, 1},
    {"action_load_game", F_action_load_game, 1},
    {"action_sleep", F_action_sleep, 2},
    {"action_message", F_action_message, 1},
    {"action_show_info", F_action_show_info, 0},
    {"action_show_video", F_action_show_video, 3},
    {"action_webpage", F_action_webpage, 1},
    {"action_set_cursor", F_action_set_cursor, 2},
    {"action_fullscreen", F_action_fullscreen, 1},
    {"action_snapshot", F_action_snapshot, 1},
    {"action_execute_script", F_action_execute_script, 6},
};
}  // namespace

// The returned pointer refers to an array with static storage, so it stays valid for the whole
// run, and the size follows the array when rows are added.
TActionTable ActionGame_Table()
{
    return {kActionGameBuiltins, std::size(kActionGameBuiltins)};
}
