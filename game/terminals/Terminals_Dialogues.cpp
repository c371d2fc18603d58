// The kard dialogues of the three terminals: the pilot inserts kard A (his own) or kard B (the
// last one taken from a hut) with keypad 1 or 2, types its four-digit code, and after a pause
// the terminal shows the balance, pays a credit kard or records a password letter. The big one
// is the template; the bank and the shop differ where their functions say so. W, A, S, D and
// Space close a dialogue (the shop ignores D).
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
enum class TTerminal { BigOne, Bank, Shop };

constexpr int kKardA = 0, kKardB = 1;
constexpr int kKardPosition = 0, kKardNumber = 1, kKardHut = 2;
constexpr int kKeyKardA = 97, kKeyKardB = 98, kKeyAny = 1;
constexpr int kKeyFirstDigit = 48, kKeyLastDigit = 57;
constexpr int kCodeDigits = 4;
constexpr int kChoiceSteps = 200;
constexpr int kCheckSteps = 200;
constexpr int kBankCloseSteps = 300;
constexpr int kShopLockSteps = 200;
constexpr int kScreenBlank = 0, kScreenWait = 4, kScreenQuestion = 5, kScreenWrong = 6, kScreenCredits = 7;

CValueHolder Dialogue_Held(int row, int column)
{
    return Game_GetOf<"kards_holding">(Game_Obj<"obj_player">(), Game_Index2(row, column));
}

// Takes kard B out of the pilot's hand; its hut id stays behind in the row.
void Dialogue_UseUpKardB()
{
    Game_SetOf<"kards_holding">(Game_Obj<"obj_player">(), "", Game_Index2(kKardB, kKardPosition));
    Game_SetOf<"kards_holding">(Game_Obj<"obj_player">(), "", Game_Index2(kKardB, kKardNumber));
}

bool Dialogue_KardBHeld()
{
    return Game_Ne(Dialogue_Held(kKardB, kKardNumber), "");
}

// A kard's code: its letter position then its number, each as string writes it; an empty row
// gives the empty string.
CValueHolder Dialogue_Code(CInstance* self, CInstance* other, int row)
{
    return Game_Add(Game_Builtin<"string">(self, other, {Dialogue_Held(row, kKardPosition)}),
                    Game_Builtin<"string">(self, other, {Dialogue_Held(row, kKardNumber)}));
}

bool Dialogue_IsNumber(const CValueHolder& v)
{
    const uint32_t kind = v.Get()->Kind();
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// A kard record is the hut an id names. Only a number names one: any other value (the empty
// cell of a kard row that never held a kard) names no hut, whose fields read as the real 0, as
// those of an absent instance do, and take no writes.
template <TGameName N>
CValueHolder Dialogue_Record(const CValueHolder& hut)
{
    if (!Dialogue_IsNumber(hut)) return Game_Value(0);
    return Game_GetOf<N>(int32_t(Game_Real(hut)));
}

template <TGameName N>
void Dialogue_SetRecord(const CValueHolder& hut, const TGameArg& value)
{
    if (Dialogue_IsNumber(hut)) Game_SetOf<N>(int32_t(Game_Real(hut)), value);
}

// The collected letters: element [level][letter position - 1] takes the record's letter.
void Dialogue_RecordLetter(const CValueHolder& hut)
{
    const auto level = int32_t(Game_Real(Dialogue_Record<"level">(hut)));
    const auto position = int32_t(Game_Real(Dialogue_Record<"letter_position">(hut)) - 1);
    Game_SetOf<"col_pw_level">(Game_Obj<"myglobal">(), Dialogue_Record<"content">(hut),
                               Game_Index2(level, position));
}

void Dialogue_Screen(double screen)
{
    Game_SetOf<"wording_block">(Game_Obj<"obj_computa_base">(), screen);
}

template <TGameName N>
void Dialogue_Panel(double value)
{
    Game_SetOf<N>(Game_Obj<"obj_info_panel">(), value);
}

bool Dialogue_Pressed(CInstance* self, CInstance* other, int key)
{
    return Game_True(Game_Builtin<"keyboard_check_pressed">(self, other, {key}));
}

// Create: the welcome screen and the held-kard list, waiting for a kard.
void Dialogue_Open(CInstance* self, CInstance* other, CStackFrameScope& frame, double screen)
{
    frame.SetLine(1);
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
    frame.SetLine(2);
    Game_Set<"asking_numbers">(self, 0);
    Game_Set<"picked_own_card">(self, 0);
    Game_Set<"add_credits_from_scientist">(self, 0);
    Game_Set<"numbers_entered">(self, 0);
    Game_Set<"all_a_numbers">(self, "");
    Game_Set<"all_b_numbers">(self, "");
    Game_Set<"kard_entered">(self, "");
    frame.SetLine(3);
    Dialogue_Screen(screen);
    frame.SetLine(4);
    Dialogue_Panel<"displaying_held_cards">(1);
    frame.SetLine(5);
    Game_Set<"asking_kards">(self, 1);
}

// The bank and the shop allow one dialogue: a second one destroys itself, but the rest of its
// Create still runs.
void Dialogue_OpenOnce(CInstance* self, CInstance* other, CStackFrameScope& frame, int32_t object,
                       double screen)
{
    frame.SetLine(1);
    if (Game_Ge(Game_Builtin<"instance_number">(self, other, {object}), 2))
        Game_Builtin<"instance_destroy">(self, other);
    Dialogue_Open(self, other, frame, screen);
}

void Dialogue_Chosen(CInstance* self, const CValueHolder& code, double askDigits, double ownKard)
{
    Game_Set<"numbers_to_check">(self, code);
    Game_Set<"asking_kards">(self, 0);
    Game_Set<"asking_numbers">(self, askDigits);
    Game_Set<"picked_own_card">(self, ownKard);
}

// Keypad 1 chooses kard A, keypad 2 kard B, a kard whose code is longer than one character.
void Dialogue_ChooseKard(CInstance* self, CInstance* other, CStackFrameScope& frame, TTerminal terminal)
{
    frame.SetLine(10);
    if (!Game_Eq(Game_Get<"asking_kards">(self), 1)) return;
    Game_Set<"all_a_numbers">(self, Dialogue_Code(self, other, kKardA));
    Game_Set<"all_b_numbers">(self, Dialogue_Code(self, other, kKardB));
    if (terminal == TTerminal::Bank) Game_Set<"hut_id_b">(self, Dialogue_Held(kKardB, kKardHut));
    frame.SetLine(11);
    const CValueHolder a = Game_Get<"all_a_numbers">(self);
    if (Dialogue_Pressed(self, other, kKeyKardA) &&
        Game_Gt(Game_Builtin<"string_length">(self, other, {a}), 1)) {
        // Only the bank and the shop take kard A's digits.
        Dialogue_Chosen(self, a, terminal == TTerminal::BigOne ? 0 : 1, 1);
        Game_Set<"add_credits_from_scientist">(self, 0);
        Dialogue_Screen(kScreenWait);
        Game_Set<"alarm">(self, kChoiceSteps, 0);
        return;
    }
    frame.SetLine(12);
    if (!Dialogue_Pressed(self, other, kKeyKardB)) return;
    const int32_t controller = Game_Obj<"myglobal">();
    const CValueHolder hut = Dialogue_Held(kKardB, kKardHut);
    if (terminal == TTerminal::BigOne && Dialogue_IsNumber(hut) && Game_Gt(hut, 0))
        Game_SetOf<"hut_in_id">(controller, hut);
    frame.SetLine(13);
    const CValueHolder b = Game_Get<"all_b_numbers">(self);
    if (!Game_Gt(Game_Builtin<"string_length">(self, other, {b}), 1)) return;
    Dialogue_Chosen(self, b, 1, 0);
    const CValueHolder record = terminal == TTerminal::BigOne ? Game_GetOf<"hut_in_id">(controller)
                                : terminal == TTerminal::Bank ? Game_Get<"hut_id_b">(self)
                                                              : hut;
    Game_Set<"add_credits_from_scientist">(self,
                                           Game_Eq(Dialogue_Record<"is_password_letter">(record), 0) ? 1 : 0);
    Dialogue_Screen(kScreenWait);
    Game_Set<"alarm">(self, kChoiceSteps, 0);
}

// The digit keys of the main keyboard, in a step in which a key was pressed; the fourth digit
// schedules the check.
void Dialogue_TakeDigits(CInstance* self, CInstance* other, CStackFrameScope& frame, TTerminal terminal)
{
    frame.SetLine(20);
    if (!Game_Eq(Game_Get<"asking_numbers">(self), 1) || !Dialogue_Pressed(self, other, kKeyAny)) return;
    Game_Set<"key_take">(self, Game_Get<"keyboard_key">(self));
    const CValueHolder key = Game_Get<"key_take">(self);
    if (!Game_Gt(key, kKeyFirstDigit - 1) || !Game_Lt(key, kKeyLastDigit + 1)) return;
    frame.SetLine(21);
    Game_Set<"string_of_number">(self, Game_Builtin<"chr">(self, other, {key}));
    Game_Set<"kard_entered">(self,
                             Game_Add(Game_Get<"kard_entered">(self), Game_Get<"string_of_number">(self)));
    if (terminal == TTerminal::BigOne)
        Game_Builtin<"show_debug_message">(
            self, other, {Game_Builtin<"string">(self, other, {Game_Get<"kard_entered">(self)})});
    Game_Set<"numbers_entered">(self, Game_Real(Game_Get<"numbers_entered">(self)) + 1);
    frame.SetLine(22);
    if (!Game_Eq(Game_Get<"numbers_entered">(self), kCodeDigits)) return;
    if (terminal != TTerminal::BigOne) Dialogue_Screen(kScreenWait);
    Game_Set<"asking_numbers">(self, 0);
    Game_Set<"alarm">(self, kCheckSteps, 2);
}

// Alarm 0: the code question; the big one takes no digits for kard A.
void Dialogue_AskCode(CInstance* self, CInstance* other, CStackFrameScope& frame, TTerminal terminal)
{
    frame.SetLine(1);
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
    Dialogue_Screen(kScreenQuestion);
    frame.SetLine(2);
    const bool digits = terminal != TTerminal::BigOne || Game_Eq(Game_Get<"picked_own_card">(self), 0);
    Game_Set<"asking_numbers">(self, digits ? 1 : 0);
    frame.SetLine(3);
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
    Dialogue_Panel<"displaying_held_cards">(1);
}

// After every check the panel goes back to the on-foot inventory.
void Dialogue_Checked(CInstance* self, CInstance* other)
{
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
    Dialogue_Panel<"exited_ship">(1);
}

bool Dialogue_CodeRight(CInstance* self)
{
    return Game_Eq(Game_Get<"numbers_to_check">(self), Game_Get<"kard_entered">(self));
}

void Dialogue_Wrong(CInstance* self)
{
    Dialogue_Screen(kScreenWrong);
    Game_Set<"asking_numbers">(self, 0);
}

void Dialogue_Pay(const CValueHolder& hut)
{
    const int32_t ship = Game_Obj<"obj_player">();
    Game_SetOf<"credits">(ship, Game_Add(Game_GetOf<"credits">(ship), Dialogue_Record<"content">(hut)));
}

// W, A, S or D: the panel back to the on-foot inventory, and the dialogue goes.
void Dialogue_WalkAway(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    frame.SetLine(1);
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
    Dialogue_Panel<"exited_ship">(1);
    frame.SetLine(2);
    Game_Builtin<"instance_destroy">(self, other);
}

// Space at the big one and the shop: the prompts off, the inventory on, the pilot free to walk;
// the held-kard list keeps its state.
void Dialogue_Leave(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    frame.SetLine(1);
    Dialogue_Panel<"press_any_key">(0);
    Dialogue_Panel<"generic_text">(0);
    Dialogue_Panel<"display_card">(0);
    Dialogue_Panel<"exited_ship">(1);
    Game_SetOf<"walking_player_can_move">(Game_Obj<"myglobal">(), 1);
    frame.SetLine(2);
    Game_Builtin<"instance_destroy">(self, other);
}
}  // namespace

// ---- the big one ----

void qbs_Object_obj_thebigone_check_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Create_0");
    Dialogue_Open(self, other, frame, 9);
}

void qbs_Object_obj_thebigone_check_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Step_0");
    Dialogue_ChooseKard(self, other, frame, TTerminal::BigOne);
    Dialogue_TakeDigits(self, other, frame, TTerminal::BigOne);
}

void qbs_Object_obj_thebigone_check_Alarm_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Alarm_0");
    Dialogue_AskCode(self, other, frame, TTerminal::BigOne);
}

void qbs_Object_obj_thebigone_check_Alarm_1(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Alarm_1");
    frame.SetLine(1);
    Dialogue_Panel<"displaying_held_cards">(1);
}

// The check: a credit kard B pays once (its hut's content becomes 0) and is used up; a letter
// kard B records its letter, is used up, and its hut's kard no longer counts.
void qbs_Object_obj_thebigone_check_Alarm_2(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Alarm_2");
    frame.SetLine(1);
    const int32_t controller = Game_Obj<"myglobal">();
    const CValueHolder held = Dialogue_Held(kKardB, kKardHut);
    if (Dialogue_IsNumber(held) && Game_Gt(held, 0)) Game_SetOf<"hut_in_id">(controller, held);
    const CValueHolder hut = Game_GetOf<"hut_in_id">(controller);
    frame.SetLine(2);
    if (Dialogue_CodeRight(self)) {
        Game_Set<"asking_numbers">(self, 0);
        frame.SetLine(3);
        if (Game_Eq(Game_Get<"add_credits_from_scientist">(self), 1)) {
            if (Dialogue_KardBHeld()) Dialogue_UseUpKardB();
            Dialogue_Pay(hut);
            Dialogue_SetRecord<"content">(hut, 0);
            Dialogue_Screen(kScreenCredits);
        }
        frame.SetLine(4);
        if (Game_Eq(Dialogue_Record<"is_password_letter">(hut), 1)) {
            Dialogue_RecordLetter(hut);
            if (Dialogue_KardBHeld()) Dialogue_UseUpKardB();
            Dialogue_Screen(kScreenBlank);
            Dialogue_SetRecord<"scientist">(hut, 0);
            Dialogue_SetRecord<"content">(hut, 0);
            Dialogue_SetRecord<"is_password_letter">(hut, 0);
        }
    } else {
        Dialogue_Wrong(self);
    }
    frame.SetLine(5);
    Dialogue_Checked(self, other);
}

void qbs_Object_obj_thebigone_check_Keyboard_87(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Keyboard_87");
    Dialogue_WalkAway(self, other, frame);
}

void qbs_Object_obj_thebigone_check_Keyboard_65(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Keyboard_65");
    Dialogue_WalkAway(self, other, frame);
}

void qbs_Object_obj_thebigone_check_Keyboard_83(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Keyboard_83");
    Dialogue_WalkAway(self, other, frame);
}

void qbs_Object_obj_thebigone_check_Keyboard_68(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Keyboard_68");
    Dialogue_WalkAway(self, other, frame);
}

void qbs_Object_obj_thebigone_check_Keyboard_32(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_thebigone_check_Keyboard_32");
    Dialogue_Leave(self, other, frame);
}

void qbs_Object_obj_thebigone_check_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_thebigone_check_PreCreate_0");
}

// ---- the bank ----

void qbs_Object_obj_computabank_check_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Create_0");
    Dialogue_OpenOnce(self, other, frame, Game_Obj<"obj_computabank_check">(), 1);
    frame.SetLine(6);
    Game_Set<"instance_card_from">(self, 0);
}

void qbs_Object_obj_computabank_check_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Step_0");
    Dialogue_ChooseKard(self, other, frame, TTerminal::Bank);
    Dialogue_TakeDigits(self, other, frame, TTerminal::Bank);
}

void qbs_Object_obj_computabank_check_Alarm_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Alarm_0");
    Dialogue_AskCode(self, other, frame, TTerminal::Bank);
}

void qbs_Object_obj_computabank_check_Alarm_1(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Alarm_1");
}

// The check, on kard B's hut (or, with no kard B ever held, the hut the pilot is in): kard A
// shows the balance; a credit kard B pays and is used up; whenever the record is a letter kard
// the screen ends blank, and a held kard B records its letter and is used up. A used-up kard
// closes the dialogue 300 steps later.
void qbs_Object_obj_computabank_check_Alarm_2(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Alarm_2");
    frame.SetLine(1);
    const CValueHolder held = Dialogue_Held(kKardB, kKardHut);
    Game_Set<"instance_card_from">(
        self, Game_Ne(held, "") ? held : Game_GetOf<"hut_in_id">(Game_Obj<"myglobal">()));
    frame.SetLine(2);
    if (Dialogue_CodeRight(self)) {
        Game_Set<"asking_numbers">(self, 0);
        if (Game_Eq(Game_Get<"picked_own_card">(self), 1)) Dialogue_Screen(kScreenCredits);
        frame.SetLine(3);
        if (Game_Eq(Game_Get<"add_credits_from_scientist">(self), 1)) {
            if (Dialogue_KardBHeld()) {
                Dialogue_UseUpKardB();
                Game_Set<"instance_card_from">(self, Dialogue_Held(kKardB, kKardHut));
                Game_Set<"alarm">(self, kBankCloseSteps, 3);
            }
            Dialogue_Pay(Game_Get<"instance_card_from">(self));
            Dialogue_Screen(kScreenCredits);
        }
        frame.SetLine(4);
        if (Game_Eq(Dialogue_Record<"is_password_letter">(Game_Get<"instance_card_from">(self)), 1)) {
            if (Dialogue_KardBHeld()) {
                Game_Set<"instance_card_from">(self, Dialogue_Held(kKardB, kKardHut));
                Dialogue_RecordLetter(Game_Get<"instance_card_from">(self));
                Dialogue_UseUpKardB();
                Game_Set<"alarm">(self, kBankCloseSteps, 3);
            }
            Dialogue_Screen(kScreenBlank);
        }
    } else {
        Dialogue_Wrong(self);
    }
    frame.SetLine(5);
    Dialogue_Checked(self, other);
}

void qbs_Object_obj_computabank_check_Alarm_3(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Alarm_3");
    frame.SetLine(1);
    Game_Builtin<"instance_destroy">(self, other);
}

void qbs_Object_obj_computabank_check_Keyboard_87(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Keyboard_87");
    Dialogue_WalkAway(self, other, frame);
}

void qbs_Object_obj_computabank_check_Keyboard_65(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Keyboard_65");
    Dialogue_WalkAway(self, other, frame);
}

void qbs_Object_obj_computabank_check_Keyboard_83(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Keyboard_83");
    Dialogue_WalkAway(self, other, frame);
}

void qbs_Object_obj_computabank_check_Keyboard_68(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Keyboard_68");
    Dialogue_WalkAway(self, other, frame);
}

// Space at the bank only closes the dialogue: the panel and the screen stay as they are.
void qbs_Object_obj_computabank_check_Keyboard_32(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computabank_check_Keyboard_32");
    frame.SetLine(1);
    Game_Builtin<"instance_destroy">(self, other);
}

void qbs_Object_obj_computabank_check_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_computabank_check_PreCreate_0");
}

// ---- the shop ----

void qbs_Object_obj_computashop_check_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Create_0");
    Dialogue_OpenOnce(self, other, frame, Game_Obj<"obj_computashop_check">(), 2);
    frame.SetLine(6);
    Game_Set<"used_once">(self, 0);
}

// Locked for 200 steps after a check, and idle after that.
void qbs_Object_obj_computashop_check_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Step_0");
    frame.SetLine(1);
    if (!Game_Eq(Game_Get<"used_once">(self), 0)) return;
    Dialogue_ChooseKard(self, other, frame, TTerminal::Shop);
    Dialogue_TakeDigits(self, other, frame, TTerminal::Shop);
}

void qbs_Object_obj_computashop_check_Alarm_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Alarm_0");
    Dialogue_AskCode(self, other, frame, TTerminal::Shop);
}

void qbs_Object_obj_computashop_check_Alarm_1(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Alarm_1");
    frame.SetLine(1);
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
    Dialogue_Panel<"displaying_held_cards">(1);
}

// The check, on kard B's hut: kard A shows the balance, a credit kard B pays, a letter kard B
// records its letter; the shop never uses a kard up nor changes a hut. With no kard B ever
// held there is no record, and kard A shows the balance alone.
void qbs_Object_obj_computashop_check_Alarm_2(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Alarm_2");
    frame.SetLine(1);
    Game_Set<"instance_card_from">(self, Dialogue_Held(kKardB, kKardHut));
    const CValueHolder hut = Game_Get<"instance_card_from">(self);
    frame.SetLine(2);
    if (Dialogue_CodeRight(self)) {
        Game_Set<"asking_numbers">(self, 0);
        if (Game_Eq(Game_Get<"picked_own_card">(self), 1)) Dialogue_Screen(kScreenCredits);
        frame.SetLine(3);
        if (Game_Eq(Game_Get<"add_credits_from_scientist">(self), 1)) {
            Dialogue_Pay(hut);
            Dialogue_Screen(kScreenCredits);
            Game_Set<"asking_kards">(self, 0);
        }
        frame.SetLine(4);
        if (Game_Eq(Dialogue_Record<"is_password_letter">(hut), 1)) {
            Dialogue_RecordLetter(hut);
            Dialogue_Screen(kScreenBlank);
        }
    } else {
        Dialogue_Wrong(self);
        Game_Set<"asking_kards">(self, 0);
    }
    frame.SetLine(5);
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
    Game_Set<"used_once">(self, 1);
    Game_Set<"alarm">(self, kShopLockSteps, 3);
    Dialogue_Panel<"exited_ship">(1);
}

void qbs_Object_obj_computashop_check_Alarm_3(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Alarm_3");
    frame.SetLine(1);
    Game_Set<"used_once">(self, 0);
}

void qbs_Object_obj_computashop_check_Keyboard_87(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Keyboard_87");
    Dialogue_WalkAway(self, other, frame);
}

void qbs_Object_obj_computashop_check_Keyboard_65(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Keyboard_65");
    Dialogue_WalkAway(self, other, frame);
}

void qbs_Object_obj_computashop_check_Keyboard_83(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Keyboard_83");
    Dialogue_WalkAway(self, other, frame);
}

// D does not close the shop.
void qbs_Object_obj_computashop_check_Keyboard_68(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Keyboard_68");
}

void qbs_Object_obj_computashop_check_Keyboard_32(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_computashop_check_Keyboard_32");
    Dialogue_Leave(self, other, frame);
}

void qbs_Object_obj_computashop_check_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_computashop_check_PreCreate_0");
}
