// The decks' room layers, looked up by name into variables of the calling instance and shown
// or hidden together, and the deck the ship is over, from its height in the deck room.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include <cstdint>

namespace {
struct TDecksLayer
{
    const char* layer;
    const char* variable;
};

// Seven kinds for each of the five decks, then the background every deck shares.
constexpr TDecksLayer kDecksLayers[] = {
    {"LevelDrops2Below_Level01", "LevelDropBelowLevel01_lay_id"},
    {"LevelDrops2Below_Level02", "LevelDropBelowLevel02_lay_id"},
    {"LevelDrops2Below_Level03", "LevelDropBelowLevel03_lay_id"},
    {"LevelDrops2Below_Level04", "LevelDropBelowLevel04_lay_id"},
    {"LevelDrops2Below_Level05", "LevelDropBelowLevel05_lay_id"},
    {"BoostersSlowDown_Level01", "BoostersSlowDownLevel01_lay_id"},
    {"BoostersSlowDown_Level02", "BoostersSlowDownLevel02_lay_id"},
    {"BoostersSlowDown_Level03", "BoostersSlowDownLevel03_lay_id"},
    {"BoostersSlowDown_Level04", "BoostersSlowDownLevel04_lay_id"},
    {"BoostersSlowDown_Level05", "BoostersSlowDownLevel05_lay_id"},
    {"BoostersSpeedUP_Level01", "BoostersSpeedUPLevel01_lay_id"},
    {"BoostersSpeedUP_Level02", "BoostersSpeedUPLevel02_lay_id"},
    {"BoostersSpeedUP_Level03", "BoostersSpeedUPLevel03_lay_id"},
    {"BoostersSpeedUP_Level04", "BoostersSpeedUPLevel04_lay_id"},
    {"BoostersSpeedUP_Level05", "BoostersSpeedUPLevel05_lay_id"},
    {"Walls_Level01", "Walls_Level01_lay_id"},
    {"Walls_Level02", "Walls_Level02_lay_id"},
    {"Walls_Level03", "Walls_Level03_lay_id"},
    {"Walls_Level04", "Walls_Level04_lay_id"},
    {"Walls_Level05", "Walls_Level05_lay_id"},
    {"Entrance_Level01", "EntranceLevel01_lay_id"},
    {"Entrance_Level02", "EntranceLevel02_lay_id"},
    {"Entrance_Level03", "EntranceLevel03_lay_id"},
    {"Entrance_Level04", "EntranceLevel04_lay_id"},
    {"Entrance_Level05", "EntranceLevel05_lay_id"},
    {"Landing_Level01", "LandingLevel01_lay_id"},
    {"Landing_Level02", "LandingLevel02_lay_id"},
    {"Landing_Level03", "LandingLevel03_lay_id"},
    {"Landing_Level04", "LandingLevel04_lay_id"},
    {"Landing_Level05", "LandingLevel05_lay_id"},
    {"Walking_Level01", "WalkingLevel01_lay_id"},
    {"Walking_Level02", "WalkingLevel02_lay_id"},
    {"Walking_Level03", "WalkingLevel03_lay_id"},
    {"Walking_Level04", "WalkingLevel04_lay_id"},
    {"Walking_Level05", "WalkingLevel05_lay_id"},
    {"Black_Background", "background_lay_id"},
};
constexpr int kDecksLayerCount = int(sizeof(kDecksLayers) / sizeof(kDecksLayers[0]));
// The rows the show and hide scripts visit: all but the background.
constexpr int kDecksDeckLayerCount = kDecksLayerCount - 1;

// The variable ids of the table's rows, found on first use.
const int32_t* Decks_LayerVariables()
{
    static int32_t ids[kDecksLayerCount];
    static bool found = false;
    if (!found) {
        for (int i = 0; i < kDecksLayerCount; ++i) ids[i] = Game_FindVariable(kDecksLayers[i].variable);
        found = true;
    }
    return ids;
}

void Decks_ShowLayers(CInstance* self, CInstance* other, int visible)
{
    const int32_t* ids = Decks_LayerVariables();
    for (int i = 0; i < kDecksDeckLayerCount; ++i)
        Game_Builtin<"layer_set_visible">(self, other, {Game_GetVar(self, ids[i]), visible});
}

// The deck bands on the ship's y, both bounds inside; bands 4 and 5 share 6059, which the
// earlier band takes. Between the bands nothing changes.
struct TDecksBand
{
    double low, high;
    int palette, deck;
};
constexpr TDecksBand kDecksBands[] = {
    {0, 1630, 0, 1}, {1631, 3143, 1, 2}, {3154, 4610, 2, 3}, {4655, 6059, 3, 4}, {6059, 7305, 4, 5},
};
}  // namespace

void qbs_Script_set_lay_ids(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_set_lay_ids");
    frame.SetLine(1);
    const int32_t* ids = Decks_LayerVariables();
    for (int i = 0; i < kDecksLayerCount; ++i)
        Game_SetVar(self, ids[i], Game_Builtin<"layer_get_id">(self, other, {kDecksLayers[i].layer}));
}

void qbs_Script_turn_on_layers(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_turn_on_layers");
    frame.SetLine(1);
    Decks_ShowLayers(self, other, 1);
}

void qbs_Script_turn_off_layers(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_turn_off_layers");
    frame.SetLine(1);
    Decks_ShowLayers(self, other, 0);
}

void qbs_Script_pal_change_y(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_pal_change_y");
    frame.SetLine(1);
    const CValueHolder y = Game_GetOf<"y">(Game_Obj<"obj_player">());
    const int32_t controller = Game_Obj<"myglobal">();
    for (const TDecksBand& band : kDecksBands) {
        if (!Game_Ge(y, band.low) || !Game_Le(y, band.high)) continue;
        frame.SetLine(2);
        Game_SetOf<"current_pal">(controller, band.palette);
        Game_SetOf<"levelon">(controller, band.deck);
        return;
    }
}
