// The huts of the five decks and their kards: each hut starts empty, receives its copy of the
// kard dealt to its hut index, and can show what it holds in a black box beside it.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include <string>

namespace {
// Carries each dealt kard from the controller's record to the hut it belongs to, then draws it.
// The field table drives both the zeroing at creation and the hand-out, so a hut's copy has the
// same fields in either state. The hand-out must run after the deal, which fills the record, and
// after the huts' own Create events, which would wipe a copy already made. From then on the
// overlay reads only the hut's variables, and its helpers share the offsets and the line counter
// bb that the display script sets on the hut first.
constexpr int kHutDecks = 5;
// Colours hold red in the lowest byte, then green, then blue: 255 is pure red, and 65535 = 255 +
// 255 * 256 is red plus green, so yellow.
constexpr double kHutBlack = 0, kHutRed = 255, kHutYellow = 65535, kHutWhite = 16777215;
constexpr int kHutPasswordSprite = 213;
constexpr int kHutLine = 16;

// A hut's copy of its kard, and the record field each comes from, in the order of the copy.
struct THutField
{
    // Both are variable ids, not values: the first is looked up on the hut, the second on the
    // controller.
    int32_t hut, record;
};

const THutField* Huts_Fields()
{
    // The table is built on the first call and lives until the program ends, so the returned
    // pointer stays valid and callers may keep it.
    static const THutField fields[] = {
        {Game_VarId<"kard_number">(), Game_VarId<"kard_number">()},
        {Game_VarId<"letter_position">(), Game_VarId<"letter_position">()},
        {Game_VarId<"used">(), Game_VarId<"kard_used">()},
        {Game_VarId<"level">(), Game_VarId<"kard_level">()},
        {Game_VarId<"position">(), Game_VarId<"kard_position">()},
        {Game_VarId<"layout">(), Game_VarId<"kard_layout">()},
        {Game_VarId<"content">(), Game_VarId<"kard_content">()},
        {Game_VarId<"scientist">(), Game_VarId<"kard_scientist">()},
        {Game_VarId<"scientist_dead">(), Game_VarId<"kard_scientist_dead">()},
        {Game_VarId<"alien_dead">(), Game_VarId<"kard_alien_dead">()},
        {Game_VarId<"is_password_letter">(), Game_VarId<"is_password_letter">()},
    };
    return fields;
}
// Must equal the number of rows in the table above, because the returned pointer carries no
// length. A row added without raising this is neither zeroed nor copied; a larger number reads
// past the end.
constexpr int kHutFields = 11;

struct THutDeck
{
    // The hut object of the deck, and the ids of two variables on the instance running the
    // hand-out: one takes the number of huts, the other the hut being served.
    int32_t object, count, instance;
};

THutDeck Huts_Deck(int d)
{
    switch (d) {
        case 0:
            return {Game_Obj<"obj_scientist_hut_lvl1">(), Game_VarId<"lvl_huts_count_lvl1">(),
                    Game_VarId<"lvl_instance1">()};
        case 1:
            return {Game_Obj<"obj_scientist_hut_lvl2">(), Game_VarId<"lvl_huts_count_lvl2">(),
                    Game_VarId<"lvl_instance2">()};
        case 2:
            return {Game_Obj<"obj_scientist_hut_lvl3">(), Game_VarId<"lvl_huts_count_lvl3">(),
                    Game_VarId<"lvl_instance3">()};
        case 3:
            return {Game_Obj<"obj_scientist_hut_lvl4">(), Game_VarId<"lvl_huts_count_lvl4">(),
                    Game_VarId<"lvl_instance4">()};
        // Deck 4 lands here, as would any number outside 0 to 3.
        default:
            return {Game_Obj<"obj_scientist_hut_lvl5">(), Game_VarId<"lvl_huts_count_lvl5">(),
                    Game_VarId<"lvl_instance5">()};
    }
}

// Entry [d][h] of one field of the kard record. One the record does not hold (a hut made
// after the deal) reads as 0, without an error.
CValueHolder Huts_RecordEntry(CInstance* self, CInstance* other, int32_t controller, int32_t field, int32_t d,
                              int32_t h)
{
    const CValueHolder all = Game_GetVarOf(controller, field);
    // The tests run in this order because each relies on the one before: sizes are asked only of
    // an array, and a row's length only if the row exists. With six huts dealt on a deck the row
    // holds 0 to 5, so h = 6 fails 6 > 6 and gives 0.
    if (Game_True(Game_Builtin<"is_array">(self, other, {all})) &&
        (!Game_Gt(Game_Builtin<"array_height_2d">(self, other, {all}), d) ||
         !Game_Gt(Game_Builtin<"array_length_2d">(self, other, {all, d}), h)))
        return Game_Value(0);
    // Deck first, hut second, the same index the deal builds when it writes the entry.
    return Game_GetVarOf(controller, field, Game_Index2(d, h));
}

// A hut before any kard reaches it.
void Huts_Create(CInstance* self, const char* function)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    const THutField* fields = Huts_Fields();
    // Zero has a meaning in some fields: a hut with no kard yet shows in the overlay as one of
    // credits with a living alien, "ali" and "a-a", since is_password_letter, scientist and
    // alien_dead are all 0.
    for (int f = 0; f < kHutFields; ++f) Game_SetVar(self, fields[f].hut, 0);
}

void Huts_DrawEnd(CInstance* self, CInstance* other, const char* function)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    Game_CallScript(qbs_Script_display_content_of_hut, self, other);
}

// One line of the overlay below the last one drawn.
void Huts_Line(CInstance* self, CInstance* other, const TGameArg& text)
{
    const double x = Game_Real(Game_Get<"x">(self)) + Game_Real(Game_Get<"xoffset">(self));
    // The height comes from the count of lines already drawn: for a hut at y 300 with yoffset -50
    // and bb 3, the text goes to 300 - 50 + 48 = 298. So bb has to be 0 before the first line of a
    // box.
    const double y = Game_Real(Game_Get<"y">(self)) + Game_Real(Game_Get<"yoffset">(self)) +
                     kHutLine * Game_Real(Game_Get<"bb">(self));
    Game_Builtin<"draw_text">(self, other, {x, y, text});
    Game_Set<"bb">(self, Game_Real(Game_Get<"bb">(self)) + 1);
}

void Huts_ValueLine(CInstance* self, CInstance* other, const char* label, const CValueHolder& value)
{
    // The value is made a string first, so that the addition joins two texts; this lets content be
    // a letter or a number of credits.
    Huts_Line(self, other, Game_Add(label, Game_Builtin<"string">(self, other, {value})));
}

void Huts_Colour(CInstance* self, CInstance* other, double colour)
{
    // The colour stays in force for all later text until it is set again, which is why each group
    // of lines sets its own.
    Game_Builtin<"draw_set_colour">(self, other, {colour});
}

// The marker of a password kard, three of its heights above the hut.
void Huts_PasswordMarker(CInstance* self, CInstance* other)
{
    // Drawn at four times the size when views are off. The height read below is that of the
    // unscaled sprite, so the marker's place does not change with the scale.
    const double scale = Game_Eq(Game_Get<"view_enabled">(self), 1) ? 1 : 4;
    Game_Set<"xscale">(self, scale);
    Game_Set<"yscale">(self, scale);
    const double h = Game_Real(Game_Builtin<"sprite_get_height">(self, other, {kHutPasswordSprite}));
    Game_Builtin<"draw_sprite_ext">(
        self, other,
        {kHutPasswordSprite, 0, Game_Real(Game_Get<"x">(self)) + Game_Real(Game_Get<"xoffset">(self)),
         Game_Real(Game_Get<"y">(self)) - 3 * h, Game_Get<"xscale">(self), Game_Get<"yscale">(self), 0,
         kHutWhite, 1});
}

// Line 12: whether the hut's scientist or alien is dead or alive.
void Huts_OccupantState(CInstance* self, CInstance* other)
{
    const CValueHolder who = Game_Get<"scientist">(self);
    const CValueHolder scientistDead = Game_Get<"scientist_dead">(self);
    if (Game_Eq(scientistDead, 1) && Game_Eq(who, 1))
        Huts_Line(self, other, "s-d");
    else if (Game_Eq(scientistDead, 0) && Game_Eq(who, 1))
        Huts_Line(self, other, "s-a");
    const CValueHolder alienDead = Game_Get<"alien_dead">(self);
    if (Game_Eq(alienDead, 1) && Game_Eq(who, 0))
        Huts_Line(self, other, "a-d");
    else if (Game_Eq(alienDead, 0) && Game_Eq(who, 0))
        Huts_Line(self, other, "a-a");
}
}  // namespace

// Every hut of every deck gets the kard dealt to its hut index, the n-th instance of its deck's
// hut object; the huts' copies are the kards' live state from then on.
void qbs_Script_assign_kards_to_huts(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_assign_kards_to_huts");
    frame.SetLine(1);
    Game_Return(result, 0);
    const int32_t controller = Game_Obj<"myglobal">();
    const THutField* fields = Huts_Fields();
    for (int d = 0; d < kHutDecks; ++d) {
        frame.SetLine(2);
        const THutDeck deck = Huts_Deck(d);
        // Counted afresh here rather than taken from the deal, so huts made since then are visited
        // too and receive zeros.
        Game_SetVar(self, deck.count, Game_Builtin<"instance_number">(self, other, {deck.object}));
        for (int c = 0; Game_Lt(c, Game_GetVar(self, deck.count)); ++c) {
            frame.SetLine(3);
            Game_Set<"levels">(self, d);
            // The position c in the instance order is the hut index the deal used. If a deck's
            // shuffled list starts with 3, its first password letter was recorded at hut 3, and
            // the instance found for c = 3 receives it.
            Game_SetVar(self, deck.instance, Game_Builtin<"instance_find">(self, other, {deck.object, c}));
            const int32_t hut = int32_t(Game_Real(Game_GetVar(self, deck.instance)));
            const int32_t levels = int32_t(Game_Real(Game_Get<"levels">(self)));
            // The copy goes one way, so running the script again overwrites the huts' used and
            // dead fields with what the record holds.
            for (int f = 0; f < kHutFields; ++f)
                Game_SetVarOf(hut, fields[f].hut,
                              Huts_RecordEntry(self, other, controller, fields[f].record, levels, c));
        }
    }
}

// An earlier try at the hand-out, left empty.
void qbs_Script_assign_kards_scrap_DEL_ME(CInstance*, CInstance*, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_assign_kards_scrap_DEL_ME");
    Game_Return(result, 0);
}

// The box beside the calling hut listing its kard, one value a line, while the controller's
// switch is on and the pilot is not inside a hut. It leaves the colour yellow and font 0 set.
void qbs_Script_display_content_of_hut(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_display_content_of_hut");
    frame.SetLine(1);
    Game_Return(result, 0);
    const int32_t controller = Game_Obj<"myglobal">();
    // Tested before any drawing state is touched, so a hidden box leaves font and colour as they
    // were.
    if (!Game_Eq(Game_GetOf<"show_hide_hut_text">(controller), 1) ||
        !Game_Eq(Game_GetOf<"inside_science_hut">(controller), 0))
        return;
    frame.SetLine(2);
    Game_Builtin<"draw_set_font">(self, other, {0});
    // The counter and offsets are kept on the hut because the line and marker helpers read them
    // from there; they must be set before the first of those calls.
    Game_Set<"bb">(self, 0);
    Game_Set<"xoffset">(self, 15);
    Game_Set<"yoffset">(self, -50);
    Game_Set<"black_w">(self, 120);
    Game_Set<"black_d">(self, 190);
    frame.SetLine(3);
    // A hut at (400, 300) gets a box from (415, 250) to (535, 440).
    const double left = Game_Real(Game_Get<"x">(self)) + Game_Real(Game_Get<"xoffset">(self));
    const double top = Game_Real(Game_Get<"y">(self)) + Game_Real(Game_Get<"yoffset">(self));
    // Drawn before the text, which it would otherwise cover. The last argument, 0, asks for a
    // filled box rather than an outline.
    Game_Builtin<"draw_rectangle_color">(
        self, other,
        {left, top, left + Game_Real(Game_Get<"black_w">(self)), top + Game_Real(Game_Get<"black_d">(self)),
         kHutBlack, kHutBlack, kHutBlack, kHutBlack, 0});

    frame.SetLine(4);
    Huts_Colour(self, other, kHutYellow);
    Huts_ValueLine(self, other, "ID:", Game_Get<"id">(self));
    Huts_Colour(self, other, kHutRed);
    Huts_ValueLine(self, other, "kard#:", Game_Get<"kard_number">(self));
    // This "pos:" is the letter's place in the password, 1 to 5, or a random 1 to 9 on a kard of
    // credits; the later "pos:" is the hut index.
    Huts_ValueLine(self, other, "pos:", Game_Get<"letter_position">(self));
    Huts_ValueLine(self, other, "used:", Game_Get<"used">(self));
    frame.SetLine(5);
    const CValueHolder password = Game_Get<"is_password_letter">(self);
    // Any value other than 0 or 1 makes both false, and the three lines below are left out without
    // a gap, because bb does not advance.
    const bool credits = Game_Eq(password, 0), letter = Game_Eq(password, 1);
    if (credits) Huts_Colour(self, other, kHutRed);
    if (letter) Huts_Colour(self, other, kHutWhite);
    if (credits || letter) {
        Huts_ValueLine(self, other, "pwl:", password);
        Huts_ValueLine(self, other, "pwp:", Game_Get<"letter_position">(self));
        Huts_ValueLine(self, other, "content:", Game_Get<"content">(self));
    }
    frame.SetLine(6);
    if (letter) Huts_PasswordMarker(self, other);
    frame.SetLine(7);
    // Needed after a password kard, whose lines were drawn in white.
    Huts_Colour(self, other, kHutRed);
    Huts_ValueLine(self, other, "level:", Game_Get<"level">(self));
    Huts_ValueLine(self, other, "pos:", Game_Get<"position">(self));
    Huts_ValueLine(self, other, "layout:", Game_Get<"layout">(self));
    frame.SetLine(8);
    // A password kard is always dealt with 1 here, so its hut lists "sci"; the other values come
    // from huts of credits.
    const CValueHolder who = Game_Get<"scientist">(self);
    if (Game_Eq(who, 1))
        Huts_Line(self, other, "sci");
    else if (Game_Eq(who, 0))
        Huts_Line(self, other, "ali");
    else if (Game_Eq(who, 2))
        Huts_Line(self, other, "emt");
    Huts_Colour(self, other, kHutYellow);
    frame.SetLine(9);
    // Comes last because it takes the next free line: as the twelfth it starts 11 * 16 = 176 below
    // the top of the box, which is 190 high.
    Huts_OccupantState(self, other);
}

// The five decks' huts, alike but for their kind.
void qbs_Object_obj_scientist_hut_lvl1_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Huts_Create(self, "qbs_Object_obj_scientist_hut_lvl1_Create_0");
}
void qbs_Object_obj_scientist_hut_lvl1_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    // Event 73 is Draw End, which runs after the instances' ordinary Draw events, so the box lies
    // over huts and scenery drawn there.
    Huts_DrawEnd(self, other, "qbs_Object_obj_scientist_hut_lvl1_Draw_73");
}
void qbs_Object_obj_scientist_hut_lvl1_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_hut_lvl1_PreCreate_0");
}
void qbs_Object_obj_scientist_hut_lvl2_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Huts_Create(self, "qbs_Object_obj_scientist_hut_lvl2_Create_0");
}
void qbs_Object_obj_scientist_hut_lvl2_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Huts_DrawEnd(self, other, "qbs_Object_obj_scientist_hut_lvl2_Draw_73");
}
void qbs_Object_obj_scientist_hut_lvl2_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_hut_lvl2_PreCreate_0");
}
void qbs_Object_obj_scientist_hut_lvl3_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Huts_Create(self, "qbs_Object_obj_scientist_hut_lvl3_Create_0");
}
void qbs_Object_obj_scientist_hut_lvl3_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Huts_DrawEnd(self, other, "qbs_Object_obj_scientist_hut_lvl3_Draw_73");
}
void qbs_Object_obj_scientist_hut_lvl3_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_hut_lvl3_PreCreate_0");
}
void qbs_Object_obj_scientist_hut_lvl4_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Huts_Create(self, "qbs_Object_obj_scientist_hut_lvl4_Create_0");
}
void qbs_Object_obj_scientist_hut_lvl4_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Huts_DrawEnd(self, other, "qbs_Object_obj_scientist_hut_lvl4_Draw_73");
}
void qbs_Object_obj_scientist_hut_lvl4_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_hut_lvl4_PreCreate_0");
}
// The names count decks from 1 and the code from 0: these huts are deck 4, the default case of the
// deck lookup.
void qbs_Object_obj_scientist_hut_lvl5_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    Huts_Create(self, "qbs_Object_obj_scientist_hut_lvl5_Create_0");
}
void qbs_Object_obj_scientist_hut_lvl5_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Huts_DrawEnd(self, other, "qbs_Object_obj_scientist_hut_lvl5_Draw_73");
}
void qbs_Object_obj_scientist_hut_lvl5_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_hut_lvl5_PreCreate_0");
}
