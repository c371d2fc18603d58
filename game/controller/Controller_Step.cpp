// The controller's frame events: the Step that records the seed and mirrors the hut flag while
// a bank terminal is open, the palette hooks around the room's drawing, and the debug overlay.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include <string>

namespace {
// Colours hold red in the lowest byte, then green, then blue: 65535 is 255 + 255 * 256, full red
// and full green with no blue.
constexpr double kControllerYellow = 65535;
constexpr int kControllerOverlayFont = 1;
constexpr int kControllerPaletteSprite = 193;

// True while the object has at least one instance. The events ask this before reading variables of
// the terminal or the ship.
bool Controller_Exists(CInstance* self, CInstance* other, int32_t object)
{
    return Game_True(Game_Builtin<"instance_exists">(self, other, {object}));
}

// Takes a variable id, so one helper serves flags on different objects. The value is tested for
// truth, not compared with 1, and the space is added here: "Shields" becomes "Shields True".
std::string Controller_Flag(int32_t object, int32_t id, const char* label)
{
    return std::string(label) + (Game_True(Game_GetVarOf(object, id)) ? " True" : " False");
}

// One row of the overlay: the left text at left, the right one (when given) at right.
void Controller_Row(CInstance* self, CInstance* other, const std::string& left, const std::string& right)
{
    const double y = Game_Real(Game_Get<"line">(self)) * Game_Real(Game_Get<"gap">(self));
    Game_Builtin<"draw_text">(self, other, {Game_Get<"left">(self), y, left});
    // The variable right is read just for rows that have right text. Draw_75 relies on this, since
    // its help rows run before it sets right.
    if (!right.empty()) Game_Builtin<"draw_text">(self, other, {Game_Get<"right">(self), y, right});
    Game_Set<"line">(self, Game_Add(Game_Get<"line">(self), 1));
}

// Joins the two entries of row k of kards_holding with a hyphen, so 3 and 7 show as 3-7.
std::string Controller_Held(CInstance* self, CInstance* other, int32_t ship, int k)
{
    return Game_String(self, other, Game_GetOf<"kards_holding">(ship, Game_Index2(k, 0))) + "-" +
           Game_String(self, other, Game_GetOf<"kards_holding">(ship, Game_Index2(k, 1)));
}

// The eight rows of the ship's supplies.
void Controller_DebugRows(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    // The ship's variables are read unchecked from here on, so the caller must have made sure that
    // a ship exists. The rows follow on from the counter the caller left: they take y 60 to 200
    // after the two help lines, or 20 to 160 without them.
    const int32_t ship = Game_Obj<"obj_player">();
    auto text = [&](const char* label, const CValueHolder& v) { return label + Game_String(self, other, v); };
    frame.SetLine(61);
    Game_Builtin<"draw_set_colour">(self, other, {kControllerYellow});
    frame.SetLine(62);
    Game_Set<"kard_one">(self, Controller_Held(self, other, ship, 0));
    Game_Set<"kard_two">(self, Controller_Held(self, other, ship, 1));
    frame.SetLine(63);
    Controller_Row(self, other, "Kard One " + Game_Text(Game_Get<"kard_one">(self)),
                   "Kard Two " + Game_Text(Game_Get<"kard_two">(self)));
    Controller_Row(self, other, text("Credits ", Game_GetOf<"credits">(ship)),
                   text("Fuel ", Game_GetOf<"fuel">(ship)));
    Controller_Row(self, other, text("Oxygen ", Game_GetOf<"oxygen">(ship)),
                   text("Ammo ", Game_GetOf<"ammo">(ship)));
    Controller_Row(self, other, text("Stungun ", Game_GetOf<"stungun">(ship)),
                   text("Drugs ", Game_GetOf<"drugs">(ship)));
    Controller_Row(self, other, text("Depth ", Game_GetOf<"depth">(ship)), "");
    Controller_Row(self, other, Controller_Flag(ship, Game_VarId<"geardown">(), "Geardown"),
                   Controller_Flag(ship, Game_VarId<"scientist">(), "Scientist"));
    Controller_Row(self, other, Controller_Flag(ship, Game_VarId<"shieldsactive">(), "Shields"), "");
    Controller_Row(
        self, other,
        Controller_Flag(Game_Obj<"myglobal">(), Game_VarId<"walking_player_can_move">(), "Player Move"), "");
}
}  // namespace

void qbs_Object_myglobal_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_myglobal_Step_0");
    frame.SetLine(1);
    Game_Set<"what_is_my_seed">(self, Game_Builtin<"random_get_seed">(self, other));
    frame.SetLine(2);
    const int32_t bank = Game_Obj<"obj_computabank_check">();
    // The seed is recorded in each step, but without a terminal the event ends here and inside and
    // outside keep their last values.
    if (!Controller_Exists(self, other, bank)) return;
    const int32_t controller = Game_Obj<"myglobal">();
    const bool inside = Game_True(Game_GetOf<"inside_science_hut">(controller));
    const std::string entered = Game_String(self, other, Game_GetOf<"kard_entered">(bank));
    Game_Debug(self, other, (inside ? "Inside" : "Outside") + entered);
    Game_Set<"inside">(self, inside ? 1 : 0);
    Game_Set<"outside">(self, inside ? 0 : 1);
}

// Draw Begin puts on the palette in current_pal, which qbs_Script_pal_change_y sets to 0 to 4 from
// the ship's height, before the room's instances draw. Draw_73 must take it off again, or later
// drawing would be swapped too.
void qbs_Object_myglobal_Draw_72(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_myglobal_Draw_72");
    frame.SetLine(1);
    Game_CallScript(qbs_Script_pal_swap_set, self, other,
                    {kControllerPaletteSprite, Game_GetOf<"current_pal">(Game_Obj<"myglobal">()), 0});
}

void qbs_Object_myglobal_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_myglobal_Draw_73");
    frame.SetLine(1);
    Game_CallScript(qbs_Script_pal_swap_reset, self, other);
}

// The debug overlay: two help lines and, with the debug switch on, the ship's supplies, in
// yellow over the play area. The text alignment is whatever other drawing left.
void qbs_Object_myglobal_Draw_75(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    // Draw GUI End runs after Draw_73 has reset the palette, and its positions are GUI
    // coordinates, which do not follow the camera.
    CStackFrameScope frame("qbs_Object_myglobal_Draw_75");
    frame.SetLine(1);
    const int32_t ship = Game_Obj<"obj_player">();
    if (!Controller_Exists(self, other, ship)) return;
    frame.SetLine(2);
    const int32_t controller = Game_Obj<"myglobal">();
    if (Game_Ne(Game_GetOf<"inside_science_hut">(controller), 0)) return;
    frame.SetLine(3);
    Game_Set<"gap">(self, 20);
    // Controller_Row leaves the counter one past the last row, so it starts again here; otherwise
    // the text would move further down the screen with each frame.
    Game_Set<"line">(self, 1);
    Game_Builtin<"draw_set_colour">(self, other, {kControllerYellow});
    Game_Builtin<"draw_set_font">(self, other, {kControllerOverlayFont});
    frame.SetLine(4);
    Game_Set<"left">(self, 10);
    if (Game_Eq(Game_GetOf<"temp_hide_text">(controller), 1)) {
        Controller_Row(self, other, "F1 = Default Browser Key/Help Text", "");
        Controller_Row(self, other, "F9 = Turn Debug Text On/Off ", "");
    }
    frame.SetLine(5);
    Game_Set<"left">(self, 10);
    Game_Set<"right">(self, 410);
    frame.SetLine(6);
    if (Game_Eq(Game_GetOf<"show_hide_debug_text">(controller), 1) && Controller_Exists(self, other, ship))
        Controller_DebugRows(self, other, frame);
}
