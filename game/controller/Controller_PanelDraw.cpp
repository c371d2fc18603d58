// The information panel in the GUI pass: the blinking mini-map dot of the ship, then the three
// first rows of every group whose flag is 1, as fixed-width lines (text, filler, value) in the
// monospace font 3. Later groups are drawn over earlier ones at the same place.
#include "game/common/Game_Code.h"

#include <string>

namespace {
// Turns the lists kept by the panel's other events into text on the screen, reading them and never
// changing them. For each row the draw event's helpers put the label in left_text and the value in
// right_text, work out the padding in extra_spaces, join the parts in text_to_display and draw
// that. These instance variables are the only channel between the helpers, so the steps must run
// in this order for every row.
constexpr double kPanelDrawWhite = 16777215;
// Rows are 22 pixels apart, so the three lines stand at y 520, 542 and 564.
constexpr double kPanelDrawX = 303, kPanelDrawY = 520, kPanelDrawLine = 22;
// Stock from which the padding is cut; it has to be at least as long as the widest block, which is
// 13 characters.
const std::string kPanelDrawSpaces29(29, ' ');
const std::string kPanelDrawSpaces28(28, ' ');

struct TPanelDrawBlock
{
    // The list variables are given as functions that return their ids, so an id is fetched when
    // the row is read.
    int32_t (*texts)();
    int32_t (*values)();
    int32_t (*colours)();
    // Characters in a full line, counting label, padding and value.
    int width;
    // Points to one of the strings above, which outlive the temporary blocks built in the draw
    // event; the block doesn't own it.
    const std::string* spaces;
};

CValueHolder PanelDraw_Row(CInstance* self, CInstance* other, int32_t list, int row)
{
    return Game_Builtin<"ds_list_find_value">(self, other, {Game_GetVar(self, list), row});
}

CValueHolder PanelDraw_String(CInstance* self, CInstance* other, const TGameArg& v)
{
    return Game_Builtin<"string">(self, other, {v});
}

double PanelDraw_Length(CInstance* self, CInstance* other, const TGameArg& text)
{
    return Game_Real(Game_Builtin<"string_length">(self, other, {text}));
}

// The filler: the first max_length characters of the block's spaces, none at 0 or below.
void PanelDraw_Filler(CInstance* self, CInstance* other, int width, const std::string& spaces)
{
    Game_Set<"left_length">(self, PanelDraw_Length(self, other, Game_Get<"left_text">(self)));
    Game_Set<"right_length">(self, PanelDraw_Length(self, other, Game_Get<"right_text">(self)));
    Game_Set<"full_length">(
        self, Game_Real(Game_Get<"left_length">(self)) + Game_Real(Game_Get<"right_length">(self)));
    // What is left of the line after both texts: in a block 13 wide, "Fuel" and "85" take 6,
    // leaving 7 spaces. "Credits" with a seven-digit value gives -1, so the line gets no padding
    // and runs one character over.
    Game_Set<"max_length">(self, width - Game_Real(Game_Get<"full_length">(self)));
    Game_Set<"spaces_text">(self, spaces);
    Game_Set<"extra_spaces">(
        self, Game_Builtin<"string_copy">(self, other,
                                          {Game_Get<"spaces_text">(self), 0, Game_Get<"max_length">(self)}));
}

void PanelDraw_Line(CInstance* self, CInstance* other, int row)
{
    Game_Builtin<"draw_text">(
        self, other, {kPanelDrawX, kPanelDrawY + kPanelDrawLine * row, Game_Get<"text_to_display">(self)});
}

// Blocks 1, 2, 3 and 5: text, filler, value; the held kards' heading row has a blank value.
void PanelDraw_Block(CInstance* self, CInstance* other, const TPanelDrawBlock& b, bool headingBlank)
{
    // Only rows 0 to 2 are drawn. The general group has more, and its ticker brings the others
    // into view by moving them to the front.
    for (int i = 0; i < 3; ++i) {
        // The colour stays set until the next change, so it is chosen again for each row before
        // its text is drawn.
        Game_Builtin<"draw_set_colour">(self, other, {PanelDraw_Row(self, other, b.colours(), i)});
        Game_Set<"left_text">(self, PanelDraw_String(self, other, PanelDraw_Row(self, other, b.texts(), i)));
        // With the heading "SELECT KARD" the blank brings the line to 12 characters in a block of
        // 10, so no padding is added.
        if (headingBlank && i == 0)
            Game_Set<"right_text">(self, " ");
        else
            Game_Set<"right_text">(self,
                                   PanelDraw_String(self, other, PanelDraw_Row(self, other, b.values(), i)));
        PanelDraw_Filler(self, other, b.width, *b.spaces);
        Game_Set<"text_to_display">(
            self, Game_Add(Game_Add(Game_Get<"left_text">(self), Game_Get<"extra_spaces">(self)),
                           Game_Get<"right_text">(self)));
        PanelDraw_Line(self, other, i);
    }
}

// Block 4: a row whose text starts "C_" is drawn without the prefix and without its value,
// right-aligned to column 11.
void PanelDraw_PressKey(CInstance* self, CInstance* other)
{
    for (int i = 0; i < 3; ++i) {
        Game_Builtin<"draw_set_colour">(self, other,
                                        {PanelDraw_Row(self, other, Game_VarId<"presskey_disp_cols">(), i)});
        Game_Set<"left_text">(
            self,
            PanelDraw_String(self, other, PanelDraw_Row(self, other, Game_VarId<"presskey_disp_text">(), i)));
        const CValueHolder left = Game_Get<"left_text">(self);
        // String positions count from 1 here, so these are the first two characters.
        if (Game_Eq(Game_Builtin<"string_char_at">(self, other, {left, 1}), "C") &&
            Game_Eq(Game_Builtin<"string_char_at">(self, other, {left, 2}), "_")) {
            Game_Set<"centering">(self, 1);
            // Copies from the third character on: "C_Press fire" has 12 characters, so 10 are
            // taken and "Press fire" remains.
            Game_Set<"left_text">(self, Game_Builtin<"string_copy">(
                                            self, other, {left, 3, PanelDraw_Length(self, other, left) - 2}));
        }
        Game_Set<"right_text">(
            self,
            PanelDraw_String(self, other, PanelDraw_Row(self, other, Game_VarId<"presskey_disp_vals">(), i)));
        // Taken before the padding is worked out, because the width depends on it: "Press fire"
        // gets 1 leading space and "To" gets 9, so both end at the same column.
        const bool centred = Game_Eq(Game_Get<"centering">(self), 1);
        const bool plain = Game_Eq(Game_Get<"centering">(self), 0);
        PanelDraw_Filler(self, other, centred ? 11 : 13, kPanelDrawSpaces28);
        if (centred)
            Game_Set<"text_to_display">(
                self, Game_Add(Game_Get<"extra_spaces">(self), Game_Get<"left_text">(self)));
        else if (plain)
            Game_Set<"text_to_display">(
                self, Game_Add(Game_Add(Game_Get<"left_text">(self), Game_Get<"extra_spaces">(self)),
                               Game_Get<"right_text">(self)));
        PanelDraw_Line(self, other, i);
        // Cleared after each row; otherwise a row without the prefix would inherit the alignment
        // of the one before it.
        Game_Set<"centering">(self, 0);
    }
}

// The dot: the ship's place on a map of 30 by 140 room pixels a unit, drawn while flash_dot is 1.
void PanelDraw_Dot(CInstance* self, CInstance* other)
{
    Game_Set<"bsize">(self, 5);
    Game_Set<"map_divider_x">(self, 30);
    Game_Set<"map_divider_y">(self, 140);
    Game_Set<"xoffset">(self, 295);
    Game_Set<"yoffset">(self, 520);
    const int32_t ship = Game_Obj<"obj_player">();
    // A ship at x 1500 and y 700 gives 50 and 5. With the offsets the dot's top left corner is
    // 345, 525, and its size of 5 takes it to 350, 530, before the camera's position is added.
    Game_Set<"mini_map_x">(self, Game_Builtin<"round">(self, other, {Game_Real(Game_GetOf<"x">(ship)) / 30}));
    Game_Set<"mini_map_y">(self,
                           Game_Builtin<"round">(self, other, {Game_Real(Game_GetOf<"y">(ship)) / 140}));
    const double mx = Game_Real(Game_Get<"mini_map_x">(self)), my = Game_Real(Game_Get<"mini_map_y">(self));
    const double size = Game_Real(Game_Get<"bsize">(self)), top = Game_Real(Game_Get<"yoffset">(self));
    // The vertical offset is already included in dot_top and dot_bottom, while the horizontal one
    // is added only in the draw call; adding it here as well would shift the dot twice.
    Game_Set<"dot_left">(self, mx);
    Game_Set<"dot_top">(self, top + my);
    Game_Set<"dot_right">(self, mx + size);
    Game_Set<"dot_bottom">(self, top + my + size);
    // Tested after the corners are stored, so they follow the ship during the hidden half of the
    // blink too.
    if (!Game_Eq(Game_Get<"flash_dot">(self), 1)) return;
    auto cx = [&] { return Game_Real(Game_Builtin<"camera_get_view_x">(self, other, {0})); };
    auto cy = [&] { return Game_Real(Game_Builtin<"camera_get_view_y">(self, other, {0})); };
    const double left = Game_Real(Game_Get<"xoffset">(self));
    // The four colours belong to the corners, and the closing 0 asks for a filled rectangle
    // instead of an outline.
    Game_Builtin<"draw_rectangle_colour">(
        self, other,
        {cx() + Game_Real(Game_Get<"dot_left">(self)) + left, cy() + Game_Real(Game_Get<"dot_top">(self)),
         cx() + Game_Real(Game_Get<"dot_right">(self)) + left, cy() + Game_Real(Game_Get<"dot_bottom">(self)),
         kPanelDrawWhite, kPanelDrawWhite, kPanelDrawWhite, kPanelDrawWhite, 0});
}
}  // namespace

void qbs_Object_obj_info_panel_Draw_64(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_info_panel_Draw_64");
    frame.SetLine(1);
    // Set before any text, since padding by character count lines up the values only when every
    // character has the same width.
    Game_Builtin<"draw_set_font">(self, other, {3});
    frame.SetLine(2);
    PanelDraw_Dot(self, other);
    frame.SetLine(6);
    if (Game_Eq(Game_Get<"generic_text">(self), 1))
        PanelDraw_Block(self, other,
                        {Game_VarId<"general_text">, Game_VarId<"general_vals">, Game_VarId<"general_cols">,
                         13, &kPanelDrawSpaces29},
                        false);
    // A narrower block: "KARD" with "3-12" takes 8 of the 10 characters and gets 2 spaces between.
    if (Game_Eq(Game_Get<"display_card">(self), 1))
        PanelDraw_Block(self, other,
                        {Game_VarId<"card_disp_text">, Game_VarId<"card_disp_vals">,
                         Game_VarId<"card_disp_cols">, 10, &kPanelDrawSpaces29},
                        false);
    if (Game_Eq(Game_Get<"exited_ship">(self), 1))
        PanelDraw_Block(self, other,
                        {Game_VarId<"walking_text">, Game_VarId<"walking_vals">, Game_VarId<"walking_cols">,
                         13, &kPanelDrawSpaces28},
                        false);
    frame.SetLine(8);
    if (Game_Eq(Game_Get<"press_any_key">(self), 1)) PanelDraw_PressKey(self, other);
    frame.SetLine(9);
    // The last argument blanks the value of the heading row, leaving only "A" and "B" with a kard
    // beside them.
    if (Game_Eq(Game_Get<"displaying_held_cards">(self), 1))
        PanelDraw_Block(self, other,
                        {Game_VarId<"kards_holding_text">, Game_VarId<"kards_holding_vals">,
                         Game_VarId<"kards_holding_cols">, 10, &kPanelDrawSpaces29},
                        true);
}
