// The information panel obj_info_panel: five groups of three parallel lists (texts, values,
// colours), shown by their display flags; the inventory rotates every half second and gains a
// row while a scientist is aboard; the mini-map dot blinks; G raises or lowers the gear. The
// panel frees its lists when it goes, so each new ship's panel adds none.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

namespace {
// The Create event builds the lists and arms two alarms, the Step event copies the current numbers
// of obj_player and myglobal into the value lists, and the GUI drawing reads them back through the
// instance variables that hold the list ids. Row i of a text list belongs to row i of its value
// and colour lists, so an insert, delete or move must be done to all three. The ticker keeps
// moving the general rows, so those are looked up by their text: a label is also a key, and must
// be spelled the same where the list is filled and where it is searched.
constexpr double kPanelYellow = 65535, kPanelWhite = 16777215, kPanelGreen = 32768;
constexpr int kPanelDsTypeList = 2;
// Five groups times three lists; the table below and the clean-up loop both depend on this count.
constexpr int kPanelLists = 15;

// The fifteen list variables, group by group in creation order: texts, values, colours.
const int32_t* Panel_ListVariables()
{
    // Filled on the first call and kept afterwards. Group g starts at entry g * 3, so group 3
    // starts at entry 9, walking_text. Creation and clean-up both walk this table, so a list added
    // here is also freed.
    static const int32_t ids[kPanelLists] = {
        Game_VarId<"general_text">(),       Game_VarId<"general_vals">(),
        Game_VarId<"general_cols">(),       Game_VarId<"card_disp_text">(),
        Game_VarId<"card_disp_vals">(),     Game_VarId<"card_disp_cols">(),
        Game_VarId<"presskey_disp_text">(), Game_VarId<"presskey_disp_vals">(),
        Game_VarId<"presskey_disp_cols">(), Game_VarId<"walking_text">(),
        Game_VarId<"walking_vals">(),       Game_VarId<"walking_cols">(),
        Game_VarId<"kards_holding_text">(), Game_VarId<"kards_holding_vals">(),
        Game_VarId<"kards_holding_cols">(),
    };
    return ids;
}

CValueHolder Panel_FindIndex(CInstance* self, CInstance* other, const TGameArg& list, const TGameArg& text)
{
    // Gives the first matching row, or -1 when the text is not in the list. The blank text occurs
    // twice in the general list, so it can't serve as a key.
    return Game_Builtin<"ds_list_find_index">(self, other, {list, text});
}

CValueHolder Panel_Value(CInstance* self, CInstance* other, const TGameArg& list, const TGameArg& index)
{
    return Game_Builtin<"ds_list_find_value">(self, other, {list, index});
}

void Panel_Replace(CInstance* self, CInstance* other, const TGameArg& list, const TGameArg& index,
                   const TGameArg& value)
{
    Game_Builtin<"ds_list_replace">(self, other, {list, index, value});
}

// Makes group g's three lists (g 0 to 4, in creation order) and gives back their ids.
void Panel_MakeGroup(CInstance* self, CInstance* other, int g, CValueHolder (&lists)[3])
{
    const int32_t* ids = Panel_ListVariables();
    for (int i = 0; i < 3; ++i) {
        // The id goes into the instance variable first, because the later events and the clean-up
        // know the list only through that variable; the caller's array is just a short cut for
        // filling it.
        Game_SetVar(self, ids[g * 3 + i], Game_Builtin<"ds_list_create">(self, other));
        lists[i] = Game_GetVar(self, ids[g * 3 + i]);
    }
}

// Step 1.5: the groups in order, each list filled by one add of all its rows. The values that
// come from the ship and the controller are those of this moment; the Step refreshes them.
void Panel_MakeLists(CInstance* self, CInstance* other)
{
    const int32_t ship = Game_Obj<"obj_player">();
    const int32_t controller = Game_Obj<"myglobal">();
    CValueHolder l[3];
    Panel_MakeGroup(self, other, 0, l);
    // Ten rows, matched by ten values and ten colours below. The blank rows are spacers that turn
    // with the others, and each needs its own blank value and a colour to keep the lists level.
    Game_Builtin<"ds_list_add">(
        self, other,
        {l[0], "Inventory:", "Fuel", "Oxygen", "H.Guns", "Ammo", "Credits", "", "Gear...", "Shields.", ""});
    // The gear and shield entries start as the raw state numbers; the Step event replaces them
    // with words.
    Game_Builtin<"ds_list_add">(
        self, other,
        {l[1], "", Game_GetOf<"fuel">(ship), Game_GetOf<"oxygen">(ship), Game_GetOf<"stungun">(ship),
         Game_GetOf<"ammo">(ship), Game_GetOf<"credits">(ship), "", Game_GetOf<"geardown">(ship),
         Game_GetOf<"shieldsactive">(ship), ""});
    Game_Builtin<"ds_list_add">(self, other,
                                {l[2], kPanelYellow, kPanelYellow, kPanelYellow, kPanelYellow, kPanelYellow,
                                 kPanelWhite, kPanelYellow, kPanelGreen, kPanelGreen, kPanelGreen});
    Panel_MakeGroup(self, other, 1, l);
    // This group doesn't rotate: the Step event writes the kard into value row 0 by its fixed
    // index, so "KARD" has to stay first.
    Game_Builtin<"ds_list_add">(self, other, {l[0], "KARD", "TAKE?", "< Y / N >"});
    Game_Builtin<"ds_list_add">(self, other, {l[1], "", "", ""});
    Game_Builtin<"ds_list_add">(self, other, {l[2], kPanelWhite, kPanelWhite, kPanelWhite});
    Panel_MakeGroup(self, other, 2, l);
    // The "C_" prefix is an instruction to the drawing code, which strips it and aligns the row
    // differently; it never reaches the screen.
    Game_Builtin<"ds_list_add">(self, other, {l[0], "C_Press fire", "C_To", "C_Continue"});
    Game_Builtin<"ds_list_add">(self, other, {l[1], "", "", ""});
    Game_Builtin<"ds_list_add">(self, other, {l[2], kPanelWhite, kPanelWhite, kPanelWhite});
    Panel_MakeGroup(self, other, 3, l);
    // "Oxygen" and "Ammo" are also labels of the general group. The searches don't collide because
    // each one is given its own text list.
    Game_Builtin<"ds_list_add">(self, other, {l[0], "Oxygen", "StunGun", "Ammo"});
    Game_Builtin<"ds_list_add">(
        self, other,
        {l[1], Game_GetOf<"walkingplayer_oxygen">(controller),
         Game_GetOf<"walkingplayer_stun_guns">(controller), Game_GetOf<"walkingplayer_ammo">(controller)});
    Game_Builtin<"ds_list_add">(self, other, {l[2], kPanelGreen, kPanelGreen, kPanelGreen});
    Panel_MakeGroup(self, other, 4, l);
    // The first row is a heading; only the rows "A" and "B" receive values from the Step event.
    Game_Builtin<"ds_list_add">(self, other, {l[0], "SELECT KARD", "A", "B"});
    Game_Builtin<"ds_list_add">(self, other, {l[1], "", "", ""});
    Game_Builtin<"ds_list_add">(self, other, {l[2], kPanelWhite, kPanelWhite, kPanelWhite});
}

// The held kard k as the panel shows it: its letter position and number joined by "-".
CValueHolder Panel_HeldKard(CInstance* self, CInstance* other, int k)
{
    const int32_t ship = Game_Obj<"obj_player">();
    // Both halves are turned into strings before they are joined, since a number can't be added to
    // the text "-". A kard holding 3 and 12 comes out as "3-12".
    const CValueHolder position =
        Game_Builtin<"string">(self, other, {Game_GetOf<"kards_holding">(ship, Game_Index2(k, 0))});
    const CValueHolder number =
        Game_Builtin<"string">(self, other, {Game_GetOf<"kards_holding">(ship, Game_Index2(k, 1))});
    return Game_Add(Game_Add(position, "-"), number);
}

// Writes value into the row of list values whose text in texts is text, remembering the row
// in the variable location; a text that is missing changes nothing.
void Panel_SetRow(CInstance* self, CInstance* other, int32_t location, const TGameArg& texts,
                  const char* text, const TGameArg& values, const TGameArg& value)
{
    // The row is searched for anew on each call, as an index from an earlier step may be stale:
    // one tick of the ticker moves "Fuel" from row 1 to row 0.
    Game_SetVar(self, location, Panel_FindIndex(self, other, texts, text));
    Panel_Replace(self, other, values, Game_GetVar(self, location), value);
}

// Step 4.2 and 4.3: a two-state row shows one of two words; any other value leaves it.
void Panel_SwitchRow(CInstance* self, CInstance* other, int32_t location, const char* text,
                     const TGameArg& state, const char* one, const char* zero)
{
    const CValueHolder texts = Game_Get<"general_text">(self), values = Game_Get<"general_vals">(self);
    // The row is looked up and remembered even when the state matches neither word, so the
    // location variable stays current in that case too.
    Game_SetVar(self, location, Panel_FindIndex(self, other, texts, text));
    if (Game_Eq(state, 1))
        Panel_Replace(self, other, values, Game_GetVar(self, location), one);
    else if (Game_Eq(state, 0))
        Panel_Replace(self, other, values, Game_GetVar(self, location), zero);
}
}  // namespace

void qbs_Object_obj_info_panel_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_info_panel_Create_0");
    frame.SetLine(1);
    Game_CallScript(qbs_Script_turn_off_ui_text, self, other);
    frame.SetLine(2);
    // With this flag at 1 the general group is the one drawn; the Step event clears it while the
    // walking player exists.
    Game_Set<"generic_text">(self, 1);
    Game_Set<"centering">(self, 0);
    Game_Set<"bsize">(self, 5);
    frame.SetLine(3);
    // Half the steps of one second: at a room speed of 60 the first tick comes after 30 steps.
    // Alarm 0 drives the ticker and alarm 1 the blinking dot, and each rearms itself when it
    // fires.
    Game_Set<"alarm">(self, Game_Real(Game_Get<"room_speed">(self)) / 2, 0);
    Game_Set<"alarm">(self, 10, 1);
    frame.SetLine(4);
    Game_Set<"flash_dot">(self, 1);
    // These two make up the kard shown by the Step event, so the text starts as "0-0".
    Game_Set<"letter_position">(self, 0);
    Game_Set<"kard_number">(self, 0);
    frame.SetLine(5);
    // The lists must exist before the first alarm, Step or draw event, all of which use their ids
    // without checking them.
    Panel_MakeLists(self, other);
}

// The inventory ticker: the rows turn by one, the first becoming the last; then the scientist
// row is added after "Oxygen" or taken away.
void qbs_Object_obj_info_panel_Alarm_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_info_panel_Alarm_0");
    frame.SetLine(1);
    // Rearmed before anything else because the event has early returns further down; rearming at
    // the end would stop the ticker the first time one of them was taken.
    Game_Set<"alarm">(self, Game_Real(Game_Get<"room_speed">(self)) / 2, 0);
    const CValueHolder texts = Game_Get<"general_text">(self), values = Game_Get<"general_vals">(self),
                       colours = Game_Get<"general_cols">(self);
    frame.SetLine(2);
    // Counted on every tick, as the scientist row makes the list eleven rows long instead of ten.
    Game_Set<"general_list_size">(self, Game_Builtin<"ds_list_size">(self, other, {texts}));
    frame.SetLine(3);
    // The shift below overwrites row 0 first, so its three entries are put aside here and written
    // to the last row afterwards.
    Game_Set<"first_list_of_general_text_list">(self, Panel_Value(self, other, texts, 0));
    Game_Set<"first_list_of_general_vals_list">(self, Panel_Value(self, other, values, 0));
    Game_Set<"first_list_of_general_cols_list">(self, Panel_Value(self, other, colours, 0));
    frame.SetLine(4);
    const double size = Game_Real(Game_Get<"general_list_size">(self));
    // Each row moves one place towards the front, in rising order so that a row is read before it
    // is overwritten. With ten rows, i runs from 1 to 9 and row 9 lands in row 8, leaving row 9 to
    // be filled from the saved entries. All three lists move in the same pass and stay aligned.
    for (double i = 1; Game_Lt(i, size); ++i) {
        for (const CValueHolder* list : {&texts, &values, &colours}) {
            Game_Set<"value_ahead">(self, Panel_Value(self, other, *list, i));
            Panel_Replace(self, other, *list, i - 1, Game_Get<"value_ahead">(self));
        }
    }
    frame.SetLine(5);
    Panel_Replace(self, other, texts, size - 1, Game_Get<"first_list_of_general_text_list">(self));
    Panel_Replace(self, other, values, size - 1, Game_Get<"first_list_of_general_vals_list">(self));
    Panel_Replace(self, other, colours, size - 1, Game_Get<"first_list_of_general_cols_list">(self));
    frame.SetLine(6);
    // Searched after the turn, since the insert needs the new row. It is also needed because the
    // Step event reuses oxygen_location for the walking list, so the stored value may belong to
    // another list.
    Game_Set<"oxygen_location">(self, Panel_FindIndex(self, other, texts, "Oxygen"));
    frame.SetLine(7);
    const CValueHolder scientist = Game_GetOf<"scientist">(Game_Obj<"obj_player">());
    if (Game_Eq(scientist, 1)) {
        Game_Set<"scientist_location">(self, Panel_FindIndex(self, other, texts, "Scientist"));
        // A row already present is kept as it is; without this test another "Scientist" row would
        // be added on every tick.
        if (!Game_Eq(Game_Get<"scientist_location">(self), -1)) return;
        // The row directly below "Oxygen": if that stands at 1 after the first tick, the scientist
        // goes in at 2 and the later rows move down by one.
        const double at = Game_Real(Game_Get<"oxygen_location">(self)) + 1;
        Game_Builtin<"ds_list_insert">(self, other, {texts, at, "Scientist"});
        // A fixed text; the Step event doesn't refresh this row.
        Game_Builtin<"ds_list_insert">(self, other, {values, at, "1"});
        Game_Builtin<"ds_list_insert">(self, other, {colours, at, kPanelYellow});
    } else if (Game_Eq(scientist, 0)) {
        frame.SetLine(8);
        Game_Set<"scientist_location">(self, Panel_FindIndex(self, other, texts, "Scientist"));
        // A result of -1 means there is nothing to remove. A row standing at 0 also stays for this
        // tick; the next turn carries it to the end of the list, where it passes the test and is
        // deleted.
        if (!Game_Gt(Game_Get<"scientist_location">(self), 0)) return;
        // One index serves all three deletes, because removing a row from one list doesn't shift
        // the others.
        for (const CValueHolder* list : {&texts, &values, &colours})
            Game_Builtin<"ds_list_delete">(self, other, {*list, Game_Get<"scientist_location">(self)});
    }
}

// The mini-map dot: ten steps shown, ten hidden.
void qbs_Object_obj_info_panel_Alarm_1(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_info_panel_Alarm_1");
    frame.SetLine(1);
    // Alarms fire once, so the blink lasts only as long as this event sets the next one.
    Game_Set<"alarm">(self, 10, 1);
    Game_Set<"flash_dot">(self, Game_True(Game_Get<"flash_dot">(self)) ? 0 : 1);
}

void qbs_Object_obj_info_panel_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_info_panel_Step_0");
    const int32_t ship = Game_Obj<"obj_player">();
    const int32_t controller = Game_Obj<"myglobal">();
    frame.SetLine(1);
    // The text and value lists are enough here: colours change place with their rows in the ticker
    // and are otherwise left as created.
    const CValueHolder texts = Game_Get<"general_text">(self), values = Game_Get<"general_vals">(self);
    Panel_SetRow(self, other, Game_VarId<"fuel_location">(), texts, "Fuel", values, Game_GetOf<"fuel">(ship));
    Panel_SetRow(self, other, Game_VarId<"oxygen_location">(), texts, "Oxygen", values,
                 Game_GetOf<"oxygen">(ship));
    Panel_SetRow(self, other, Game_VarId<"hgun_location">(), texts, "H.Guns", values,
                 Game_GetOf<"stungun">(ship));
    Panel_SetRow(self, other, Game_VarId<"ammo_location">(), texts, "Ammo", values, Game_GetOf<"ammo">(ship));
    Panel_SetRow(self, other, Game_VarId<"credits_location">(), texts, "Credits", values,
                 Game_GetOf<"credits">(ship));
    frame.SetLine(2);
    // State 1 reads "Down" and 0 reads "..Up", the same two values that the G key switches
    // between.
    Panel_SwitchRow(self, other, Game_VarId<"gear_location">(), "Gear...", Game_GetOf<"geardown">(ship),
                    "Down", "..Up");
    frame.SetLine(3);
    Panel_SwitchRow(self, other, Game_VarId<"shield_location">(), "Shields.",
                    Game_GetOf<"shieldsactive">(ship), "Off", ".On");
    frame.SetLine(4);
    Game_Set<"disp_kard_number">(
        self,
        Game_Add(Game_Add(Game_Builtin<"string">(self, other, {Game_Get<"letter_position">(self)}), "-"),
                 Game_Builtin<"string">(self, other, {Game_Get<"kard_number">(self)})));
    // Written by index rather than by label, which works because the kard lists are never rotated.
    Panel_Replace(self, other, Game_Get<"card_disp_vals">(self), 0, Game_Get<"disp_kard_number">(self));
    frame.SetLine(5);
    // Repeated on every step while the walking player exists, so a flag set to 1 elsewhere is
    // cleared again at the next step. This event doesn't set either flag back to 1 when the
    // walking player is gone.
    if (Game_True(Game_Builtin<"instance_exists">(self, other, {Game_Obj<"obj_player_walk">()}))) {
        Game_Set<"generic_text">(self, 0);
        Game_Set<"display_card">(self, 0);
    }
    frame.SetLine(6);
    const CValueHolder walking = Game_Get<"walking_text">(self),
                       walkingValues = Game_Get<"walking_vals">(self);
    // oxygen_location, and ammo_location below, now hold rows of the walking list instead of the
    // general one. Code that needs the general row has to search again, as the ticker does.
    Panel_SetRow(self, other, Game_VarId<"oxygen_location">(), walking, "Oxygen", walkingValues,
                 Game_GetOf<"walkingplayer_oxygen">(controller));
    Panel_SetRow(self, other, Game_VarId<"stungun_location">(), walking, "StunGun", walkingValues,
                 Game_GetOf<"walkingplayer_stun_guns">(controller));
    Panel_SetRow(self, other, Game_VarId<"ammo_location">(), walking, "Ammo", walkingValues,
                 Game_GetOf<"walkingplayer_ammo">(controller));
    frame.SetLine(7);
    const CValueHolder kards = Game_Get<"kards_holding_text">(self),
                       kardValues = Game_Get<"kards_holding_vals">(self);
    // Held kard 0 appears beside "A" and held kard 1 beside "B".
    Panel_SetRow(self, other, Game_VarId<"kard_a_location">(), kards, "A", kardValues,
                 Panel_HeldKard(self, other, 0));
    Panel_SetRow(self, other, Game_VarId<"kard_b_location">(), kards, "B", kardValues,
                 Panel_HeldKard(self, other, 1));
}

// G released: the gear goes up or down; a value that is neither is left alone.
void qbs_Object_obj_info_panel_KeyRelease_71(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_info_panel_KeyRelease_71");
    frame.SetLine(1);
    const int32_t ship = Game_Obj<"obj_player">();
    // Read once before the tests, so the value written by one branch can't be taken for the old
    // state by the other. The Step event turns the new state into the word on the panel.
    const CValueHolder gear = Game_GetOf<"geardown">(ship);
    if (Game_Eq(gear, 1))
        Game_SetOf<"geardown">(ship, 0);
    else if (Game_Eq(gear, 0))
        Game_SetOf<"geardown">(ship, 1);
}

// The panel draws nothing in the room; its lines are drawn in the GUI pass.
void qbs_Object_obj_info_panel_Draw_0(CInstance*, CInstance*, RValue*, int, RValue**) {}

// The panel's lists go with it (a room change, a destroy or the game's end).
void qbs_Object_obj_info_panel_CleanUp_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_info_panel_CleanUp_0");
    frame.SetLine(1);
    const int32_t* ids = Panel_ListVariables();
    for (int i = 0; i < kPanelLists; ++i) {
        const CValueHolder list = Game_GetVar(self, ids[i]);
        // List ids are plain numbers, and other kinds of data structure can have the same ones, so
        // the check names the list type. An id that no longer belongs to a list is skipped instead
        // of being destroyed a second time.
        if (Game_True(Game_Builtin<"ds_exists">(self, other, {list, kPanelDsTypeList})))
            Game_Builtin<"ds_list_destroy">(self, other, {list});
    }
}

void qbs_Object_obj_info_panel_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_info_panel_PreCreate_0");
}
