// The supply menu that opens when the ship stands over a walking area: for each supply what
// stays aboard and what the pilot takes along, a flashing cursor moved by W, A, S and D on key
// release, and Shift to move one unit, take the standard kit, stay aboard or leave the ship.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include <string>

namespace {
// GameMaker colours keep red in the lowest byte, so 255 is red, 65535 is red plus green and
// 16711680 is blue.
constexpr double kMenuRed = 255, kMenuYellow = 65535, kMenuBlue = 16711680, kMenuWhite = 16777215;
constexpr int kMenuBackground = 239;
constexpr int kMenuSound = 4;
// The row count is tied to the cursor's lower limit of 6 in the Step event and to the row numbers
// tested in Menu_Choose. A new row has to be added in all of them and in kMenuRowY.
constexpr int kMenuRows = 7;
constexpr int kMenuShift = 16;
// The rows' tops, from the oxygen at the top to stay aboard and exit at the bottom.
constexpr double kMenuRowY[kMenuRows] = {120, 145, 170, 210, 235, 335, 410};

// One label's position: the names of the two variables that hold it and the values they get. The
// names are plain strings that the compiler cannot check against the ones the Draw event reads.
struct TMenuPlace
{
    const char* x;
    const char* y;
    double vx, vy;
};
// The layout, stored in the menu's variables as it opens.
constexpr TMenuPlace kMenuPlaces[] = {
    {"ship_supply_x", "ship_supply_y", 130, 70},
    {"take_away_x", "take_away_y", 510, 70},
    {"oxygen1_x", "oxygen1_y", 80, 120},
    {"oxygen2_x", "oxygen2_y", 460, 120},
    {"stun_gunsx1", "stun_gunsy1", 80, 145},
    {"stun_gunsx2", "stun_gunsy2", 460, 145},
    {"ammunitionx1", "ammunitiony1", 80, 170},
    {"ammunitionx2", "ammunitiony2", 460, 170},
    {"drugsx", "drugsy", 80, 210},
    {"scientistsx1", "scientistsy1", 80, 235},
    {"scientistsx2", "scientistsy2", 460, 235},
    {"standardkitx", "standardkity", 200, 335},
    {"stayaboardx", "stayaboardy", 80, 410},
    {"exitshipx", "exitshipy", 460, 410},
};

// For names known only at run time, such as those in a table or built with a number; Game_Set
// takes its name as a template argument instead. Without an index the plain variable is written,
// not an array entry.
void Menu_SetByName(CInstance* self, const char* name, const TGameArg& value, int32_t index = kArrayNoIndex)
{
    Game_SetVar(self, Game_FindVariable(name), value, index);
}

double Menu_Real(CInstance* self, const char* name, int32_t index = kArrayNoIndex)
{
    return Game_Real(Game_GetVar(self, Game_FindVariable(name), index));
}

// The four corner arrays of every cell, [column][row].
void Menu_Boxes(CInstance* self)
{
    // x1s and x2s must be set before this runs. With 80 and 460 the ship's boxes run from 80 to
    // 390 and the pilot's from 460 to 765.
    const double x1s = Menu_Real(self, "x1s"), x2s = Menu_Real(self, "x2s");
    for (int row = 0; row < kMenuRows; ++row) {
        for (int column = 0; column < 2; ++column) {
            double left = column == 0 ? x1s : x2s, right = column == 0 ? x1s + 310 : x2s + 305;
            // The drugs stay aboard: their row has one box, in the ship's column; the standard
            // kit's box spans both columns.
            if (row == 3) left = x1s, right = x1s + 310;
            // Both columns of this row get the same box, 80 to 740, so the flash looks the same
            // wherever the cursor stands in it.
            if (row == 5) left = x1s, right = x1s + 660;
            // Column first, then row; the Draw event looks the box up in the same order.
            const int32_t at = Game_Index2(column, row);
            Game_Set<"box_xx1">(self, left, at);
            Game_Set<"box_yy1">(self, kMenuRowY[row], at);
            Game_Set<"box_xx2">(self, right, at);
            Game_Set<"box_yy2">(self, kMenuRowY[row] + 20, at);
        }
    }
}

bool Menu_At(CInstance* self, int column, int row)
{
    return Game_Eq(Game_Get<"position_at_x">(self), column) && Game_Eq(Game_Get<"position_at_y">(self), row);
}

// One unit from one count to the other, when the giving side has any.
void Menu_Move(CInstance* self, const char* from, const char* to)
{
    // The sum of the two counts stays the same: 50 and 0 become 49 and 1. At 0 nothing changes, so
    // a whole count cannot go negative.
    if (!Game_Gt(Game_GetVar(self, Game_FindVariable(from)), 0)) return;
    Menu_SetByName(self, from, Menu_Real(self, from) - 1);
    Menu_SetByName(self, to, Menu_Real(self, to) + 1);
}

void Menu_DestroyBackdrop(CInstance* self, CInstance* other)
{
    Game_With(self, other, Game_Obj<"obj_scientist_black_background">(),
              [&] { Game_Builtin<"instance_destroy">(self, other); });
}

// The ship's controls back, whichever way the menu closes.
void Menu_Close()
{
    // This only resets the flags, including the one the menu's Create event raised. Destroying the
    // backdrop and the menu is left to the caller.
    const int32_t controller = Game_Obj<"myglobal">();
    Game_SetOf<"able_to_control">(Game_Obj<"obj_player">(), 1);
    Game_SetOf<"player_can_move">(controller, 1);
    Game_SetOf<"in_ship_choice_screen">(controller, 0);
}

void Menu_StayAboard(CInstance* self, CInstance* other)
{
    // The ship's own counts are not written here. The menu works on copies, so units moved before
    // staying aboard are simply dropped with it.
    Menu_DestroyBackdrop(self, other);
    Menu_Close();
    Game_Builtin<"instance_destroy">(self, other);
}

void Menu_ExitShip(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    frame.SetLine(20);
    Menu_Close();
    const int32_t controller = Game_Obj<"myglobal">();
    const int32_t ship = Game_Obj<"obj_player">();
    frame.SetLine(21);
    // The pilot's supplies travel through the controller, and they are stored before the walking
    // pilot is created below.
    Game_SetOf<"walkingplayer_oxygen">(controller, Game_Get<"take_away_oxygen">(self));
    Game_SetOf<"walkingplayer_ammo">(controller, Game_Get<"take_away_ammunition">(self));
    Game_SetOf<"walkingplayer_stun_guns">(controller, Game_Get<"take_away_stunguns">(self));
    frame.SetLine(22);
    // The taken amount is subtracted from the ship's present count rather than the menu's
    // remainder being copied back, so a change made to the ship while the menu was open is kept.
    // With 50 aboard and 20 taken the ship is left with 30.
    Game_SetOf<"oxygen">(ship, Game_Real(Game_GetOf<"oxygen">(ship)) - Menu_Real(self, "take_away_oxygen"));
    Game_SetOf<"ammo">(ship, Game_Real(Game_GetOf<"ammo">(ship)) - Menu_Real(self, "take_away_ammunition"));
    Game_SetOf<"stungun">(ship,
                          Game_Real(Game_GetOf<"stungun">(ship)) - Menu_Real(self, "take_away_stunguns"));
    frame.SetLine(23);
    const int32_t pilot = Game_Obj<"obj_player_walk">();
    // self is the menu here, so the pilot appears 14 pixels below the menu's position, at the
    // ship's depth.
    Game_Builtin<"instance_create_depth">(
        self, other,
        {Game_Get<"x">(self), Game_Real(Game_Get<"y">(self)) + 14, Game_GetOf<"depth">(ship), pilot});
    // Set after the creation, because the pilot must exist to receive it and so that it overrides
    // any value its Create event gave.
    Game_SetOf<"able_to_get_back_in_ship">(pilot, 0);
    frame.SetLine(24);
    Menu_DestroyBackdrop(self, other);
    // Kept last, since the steps above still read the menu's position and counts.
    Game_Builtin<"instance_destroy">(self, other);
}

// Shift on the cursor's cell.
void Menu_Choose(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    frame.SetLine(10);
    // Column 0 gives a unit back to the ship and column 1 takes one along. Nothing in the tests
    // moves the cursor, so one press acts on one cell at most.
    if (Menu_At(self, 0, 0)) Menu_Move(self, "take_away_oxygen", "ship_supply_oxygen");
    if (Menu_At(self, 1, 0)) Menu_Move(self, "ship_supply_oxygen", "take_away_oxygen");
    if (Menu_At(self, 0, 1)) Menu_Move(self, "take_away_stunguns", "ship_supply_stunguns");
    if (Menu_At(self, 1, 1)) Menu_Move(self, "ship_supply_stunguns", "take_away_stunguns");
    if (Menu_At(self, 0, 2)) Menu_Move(self, "take_away_ammunition", "ship_supply_ammunition");
    if (Menu_At(self, 1, 2)) Menu_Move(self, "ship_supply_ammunition", "take_away_ammunition");
    // Drugs only go down on the ship's side: nothing is taken along.
    if (Menu_At(self, 0, 3) && Game_Gt(Game_Get<"ship_supply_drugs">(self), 0))
        Game_Set<"ship_supply_drugs">(self, Menu_Real(self, "ship_supply_drugs") - 1);
    if (Menu_At(self, 0, 4)) Menu_Move(self, "take_away_scientist", "ship_supply_scientist");
    if (Menu_At(self, 1, 4)) Menu_Move(self, "ship_supply_scientist", "take_away_scientist");
    frame.SetLine(11);
    if (Menu_At(self, 0, 5)) {
        const char* const kit[3][2] = {{"take_away_oxygen", "ship_supply_oxygen"},
                                       {"take_away_stunguns", "ship_supply_stunguns"},
                                       {"take_away_ammunition", "ship_supply_ammunition"}};
        // The kit takes all the ship has left of these three supplies, on top of what was already
        // taken: 47 aboard and 3 taken become 0 and 50. The sum must be stored before the ship's
        // side is cleared. A second press adds 0 and changes nothing.
        for (const auto& k : kit) {
            Menu_SetByName(self, k[0], Menu_Real(self, k[0]) + Menu_Real(self, k[1]));
            Menu_SetByName(self, k[1], 0);
        }
    }
    frame.SetLine(12);
    // Both choices destroy the menu, so they come after all the cells that work on its counts.
    if (Menu_At(self, 0, 6)) Menu_StayAboard(self, other);
    if (Menu_At(self, 1, 6)) Menu_ExitShip(self, other, frame);
}

// A key's release moves the cursor one cell, never off the grid.
void Menu_Cursor(CInstance* self, CInstance* other, int key, const char* axis, double step, double low,
                 double high)
{
    if (!Game_True(Game_Builtin<"keyboard_check_released">(self, other, {key}))) return;
    // The step is added first and then clamped: at the right edge 1 + 1 = 2 goes back to 1, and at
    // the left edge 0 - 1 goes back to 0.
    double v = Menu_Real(self, axis) + step;
    if (v > high) v = high;
    if (v < low) v = low;
    Menu_SetByName(self, axis, v);
}

void Menu_Text(CInstance* self, CInstance* other, double colour, double x, double y, const TGameArg& text)
{
    // Colour and font are drawing state that lasts from call to call, so both are set anew for
    // each text. Otherwise a label would take the colour of whatever was drawn before it.
    Game_Builtin<"draw_set_colour">(self, other, {colour});
    Game_Builtin<"draw_set_font">(self, other, {Game_Get<"font_to_use">(self)});
    Game_Builtin<"draw_text">(self, other, {x, y, text});
}

// A row's label and its count.
void Menu_Count(CInstance* self, CInstance* other, double colour, const char* x, const char* y,
                const char* label, const char* count)
{
    // The count is turned into a string first, so that the addition joins two texts.
    const CValueHolder text =
        Game_Add(label, Game_Builtin<"string">(self, other, {Game_GetVar(self, Game_FindVariable(count))}));
    Menu_Text(self, other, colour, Menu_Real(self, x), Menu_Real(self, y), text);
}
}  // namespace

void qbs_Object_obj_exitshipchoice_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_exitshipchoice_Create_0");
    frame.SetLine(1);
    Game_Set<"visible">(self, 1);
    Game_SetOf<"in_ship_choice_screen">(Game_Obj<"myglobal">(), 1);
    frame.SetLine(2);
    const double fades[6] = {Game_Rgb(0, 0, 0),    Game_Rgb(72, 71, 86),  Game_Rgb(255, 255, 255),
                             Game_Rgb(72, 71, 86), Game_Rgb(45, 43, 153), Game_Rgb(0, 0, 0)};
    // Gives fade_colour_0 to fade_colour_5, the names the Draw event builds again from the band's
    // number.
    for (int k = 0; k < 6; ++k) Menu_SetByName(self, ("fade_colour_" + std::to_string(k)).c_str(), fades[k]);
    Game_Set<"fade_at">(self, 0);
    Game_Set<"image_xscale">(self, 1.2);
    Game_Set<"image_yscale">(self, 1.2);
    // speed1 to speed6 become 2, 4, 6, 8, 10 and 12: the upper ends of the flash's six bands,
    // counted in steps.
    for (int k = 1; k <= 6; ++k) Menu_SetByName(self, ("speed" + std::to_string(k)).c_str(), 2 * k);
    // The cursor starts on EXIT SHIP.
    Game_Set<"position_at_x">(self, 1);
    Game_Set<"position_at_y">(self, 6);
    Game_Set<"font_to_use">(self, 3);
    frame.SetLine(3);
    for (const TMenuPlace& p : kMenuPlaces) {
        Menu_SetByName(self, p.x, p.vx);
        Menu_SetByName(self, p.y, p.vy);
    }
    Game_Set<"x1s">(self, 80);
    Game_Set<"x2s">(self, 460);
    // Needs x1s and x2s from the two lines above. The boxes are worked out once, as the menu
    // opens.
    Menu_Boxes(self);
    frame.SetLine(4);
    const int32_t ship = Game_Obj<"obj_player">();
    // These are copies. Shift changes only them, and the ship's own counts change when the pilot
    // leaves through Menu_ExitShip.
    Game_Set<"ship_supply_oxygen">(self, Game_GetOf<"oxygen">(ship));
    Game_Set<"ship_supply_stunguns">(self, Game_GetOf<"stungun">(ship));
    Game_Set<"ship_supply_ammunition">(self, Game_GetOf<"ammo">(ship));
    Game_Set<"ship_supply_drugs">(self, Game_GetOf<"drugs">(ship));
    // Only exactly one scientist aboard counts.
    Game_Set<"ship_supply_scientist">(self, Game_Eq(Game_GetOf<"scientist">(ship), 1) ? 1 : 0);
    Game_Set<"take_away_oxygen">(self, 0);
    Game_Set<"take_away_stunguns">(self, 0);
    Game_Set<"take_away_ammunition">(self, 0);
    Game_Set<"take_away_drugs">(self, 0);
    Game_Set<"take_away_scientist">(self, 0);
}

void qbs_Object_obj_exitshipchoice_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_exitshipchoice_Step_0");
    frame.SetLine(1);
    Game_Set<"fade_at">(self, Menu_Real(self, "fade_at") + 1);
    // The counter runs from 0 to 24 and then starts again, 25 steps in all. The bands end at 12,
    // so the flash shows in the first half and is absent from 13 to 24.
    if (Game_Gt(Game_Get<"fade_at">(self), Menu_Real(self, "speed6") * 2)) Game_Set<"fade_at">(self, 0);
    frame.SetLine(2);
    // The keys are D, A, S and W by their character codes. Each call limits only the side it moves
    // towards and passes 1e300 or its negative as no limit for the other. The cursor moves before
    // Shift is tested, so a release and a press in the same step act on the new cell.
    Menu_Cursor(self, other, 68, "position_at_x", 1, -1e300, 1);
    Menu_Cursor(self, other, 65, "position_at_x", -1, 0, 1e300);
    Menu_Cursor(self, other, 83, "position_at_y", 1, -1e300, 6);
    Menu_Cursor(self, other, 87, "position_at_y", -1, 0, 1e300);
    frame.SetLine(3);
    // True only in the step in which Shift goes down, so holding it moves a single unit.
    if (!Game_True(Game_Builtin<"keyboard_check_pressed">(self, other, {kMenuShift}))) return;
    Menu_Choose(self, other, frame);
    frame.SetLine(30);
    // Reached on every press of Shift, even when the cell had nothing to give.
    Game_CallScript(qbs_Script_leave_ship_menu_audio, self, other);
}

void qbs_Object_obj_exitshipchoice_Draw_64(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_exitshipchoice_Draw_64");
    frame.SetLine(1);
    const double cx = Game_Real(Game_Builtin<"camera_get_view_x">(self, other, {0}));
    const double cy = Game_Real(Game_Builtin<"camera_get_view_y">(self, other, {0}));
    // The Step event keeps the cursor within columns 0 to 1 and rows 0 to 6, which are exactly the
    // cells Menu_Boxes filled; a wider range would read entries that were not set there.
    const int32_t cell =
        Game_Index2(int32_t(Menu_Real(self, "position_at_x")), int32_t(Menu_Real(self, "position_at_y")));
    Game_Set<"box_gui_x1">(self, cx + Menu_Real(self, "box_xx1", cell));
    Game_Set<"box_gui_y1">(self, cy + Menu_Real(self, "box_yy1", cell));
    Game_Set<"box_gui_x2">(self, cx + Menu_Real(self, "box_xx2", cell));
    Game_Set<"box_gui_y2">(self, cy + Menu_Real(self, "box_yy2", cell));
    frame.SetLine(2);
    // Drawn first, so that the flash and then the texts lie over it. White leaves the sprite's
    // colours unchanged.
    Game_Builtin<"draw_sprite_ext">(self, other, {kMenuBackground, 0, 30, 15, 2.5, 2.5, 0, kMenuWhite, 1});
    frame.SetLine(3);
    // Six bands of the flash; where two bands meet both draw and the later shows.
    const CValueHolder at = Game_Get<"fade_at">(self);
    for (int k = 0; k < 6; ++k) {
        // There is no speed0, so the first band's lower end is written as 0. At fade_at 7 only
        // band 3, from 6 to 8, passes and fade_colour_3 is used; at 13 or more no band passes.
        const double low = k == 0 ? 0 : Menu_Real(self, ("speed" + std::to_string(k)).c_str());
        const double high = Menu_Real(self, ("speed" + std::to_string(k + 1)).c_str());
        if (!Game_Ge(at, low) || !Game_Le(at, high)) continue;
        Game_Builtin<"draw_set_colour">(
            self, other,
            {Game_GetVar(self, Game_FindVariable(("fade_colour_" + std::to_string(k)).c_str()))});
        // The last argument, 0, asks for a filled box instead of an outline.
        Game_Builtin<"draw_rectangle">(self, other,
                                       {Game_Get<"box_gui_x1">(self), Game_Get<"box_gui_y1">(self),
                                        Game_Get<"box_gui_x2">(self), Game_Get<"box_gui_y2">(self), 0});
    }
    frame.SetLine(4);
    // The texts come after the flash, so the chosen cell stays readable under the cursor.
    Menu_Text(self, other, kMenuRed, Menu_Real(self, "ship_supply_x"), Menu_Real(self, "ship_supply_y"),
              "SHIP SUPPLY");
    Menu_Text(self, other, kMenuRed, Menu_Real(self, "take_away_x"), Menu_Real(self, "take_away_y"),
              "TAKE AWAY");
    Menu_Count(self, other, kMenuYellow, "oxygen1_x", "oxygen1_y", "OXYGEN        ", "ship_supply_oxygen");
    Menu_Count(self, other, kMenuYellow, "oxygen2_x", "oxygen2_y", "OXYGEN         ", "take_away_oxygen");
    Menu_Count(self, other, kMenuYellow, "stun_gunsx1", "stun_gunsy1", "STUN-GUNS     ",
               "ship_supply_stunguns");
    Menu_Count(self, other, kMenuYellow, "stun_gunsx2", "stun_gunsy2", "STUN-GUNS     ",
               "take_away_stunguns");
    Menu_Count(self, other, kMenuYellow, "ammunitionx1", "ammunitiony1", "AMMUNITION    ",
               "ship_supply_ammunition");
    Menu_Count(self, other, kMenuYellow, "ammunitionx2", "ammunitiony2", "AMMUNITION     ",
               "take_away_ammunition");
    // The only supply drawn with a single count, since none of it can be taken along.
    Menu_Count(self, other, kMenuRed, "drugsx", "drugsy", "DRUGS           ", "ship_supply_drugs");
    Menu_Count(self, other, kMenuYellow, "scientistsx1", "scientistsy1", "SCIENTISTS      ",
               "ship_supply_scientist");
    Menu_Count(self, other, kMenuYellow, "scientistsx2", "scientistsy2", "SCIENTISTS     ",
               "take_away_scientist");
    frame.SetLine(5);
    Menu_Text(self, other, kMenuBlue, Menu_Real(self, "standardkitx"), Menu_Real(self, "standardkity"),
              "S T A N D A R D   K I T");
    Menu_Text(self, other, kMenuBlue, Menu_Real(self, "stayaboardx"), Menu_Real(self, "stayaboardy"),
              "STAY ABOARD");
    Menu_Text(self, other, kMenuBlue, Menu_Real(self, "exitshipx"), Menu_Real(self, "exitshipy"),
              "EXIT SHIP");
}

void qbs_Object_obj_exitshipchoice_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_exitshipchoice_PreCreate_0");
}

// The menu's blip, while sound is on and it is not already playing.
void qbs_Script_leave_ship_menu_audio(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_leave_ship_menu_audio");
    frame.SetLine(1);
    // The result is set before any test, so the script returns 0 whether or not the sound plays.
    Game_Return(result, 0);
    // With play_audio off the second test is not made. Quick presses do not stack the sound: while
    // one blip still plays, another is not started.
    if (Game_Eq(Game_GetOf<"play_audio">(Game_Obj<"myglobal">()), 1) &&
        !Game_True(Game_Builtin<"audio_is_playing">(self, other, {kMenuSound})))
        Game_Builtin<"audio_play_sound">(self, other, {kMenuSound, 1, 0});
}
