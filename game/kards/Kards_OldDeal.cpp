// The first form of the kard deal, kept for a room that places obj_kard_data_DelME: fixed hut
// counts per deck, a grid of pretend huts carrying the dealt values, and a trace of the deal in
// "debug.log" (in the save area, written anew). It draws only the shuffles, seeds nothing and
// leaves the controller's kard record alone.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"
#include "game/kards/Kards_Deal.h"

namespace {
constexpr int kOldDealHuts[kKardsDecks] = {23, 27, 33, 46, 51};
constexpr double kOldDealGap = 9, kOldDealDepth = -100;

// This deal's own passwords, one piece a letter: DRONE, PIXEL, RADAR, SONIC and VAPOR.
TKardsPasswords kOldDealPassword = {
    {"D", "R", "O", "N", "E"}, {"P", "I", "X", "E", "L"}, {"R", "A", "D", "A", "R"},
    {"S", "O", "N", "I", "C"}, {"V", "A", "P", "O", "R"},
};

void OldDeal_Log(CInstance* self, CInstance* other, const TGameArg& text)
{
    Game_CallScript(qbs_Script_log, self, other, {text});
}

CValueHolder OldDeal_String(CInstance* self, CInstance* other, const TGameArg& value)
{
    return Game_Builtin<"string">(self, other, {value});
}

// A pretend hut in the grid, carrying one dealt kard.
void OldDeal_PretendHut(CInstance* self, CInstance* other, double column, int d, const TGameArg& position,
                        const TGameArg& content)
{
    Game_Set<"make_hut">(
        self, Game_Builtin<"instance_create_depth">(
                  self, other,
                  {kOldDealGap * column, kOldDealGap * d, kOldDealDepth, Game_Obj<"obj_pretendhut">()}));
    const int32_t hut = int32_t(Game_Real(Game_Get<"make_hut">(self)));
    Game_SetOf<"used">(hut, 0);
    Game_SetOf<"level">(hut, d);
    Game_SetOf<"position">(hut, position);
    Game_SetOf<"content">(hut, content);
}

void OldDeal_Deck(CInstance* self, CInstance* other, CStackFrameScope& frame, int d)
{
    const int32_t letterVars[kKardsLetters] = {
        Game_VarId<"lvl1_pw_letter1">(), Game_VarId<"lvl1_pw_letter2">(), Game_VarId<"lvl1_pw_letter3">(),
        Game_VarId<"lvl1_pw_letter4">(), Game_VarId<"lvl1_pw_letter5">()};
    frame.SetLine(6);
    OldDeal_Log(self, other, Game_Add(Game_Add("Level Data ", OldDeal_String(self, other, d)), "\n"));
    const double huts = Game_Real(Game_Get<"huts_level">(self, d));
    const CValueHolder list = Kards_ShuffleDeck(self, other, d, huts);
    frame.SetLine(7);
    for (int n = 0; n < kKardsLetters; ++n) {
        Game_SetVar(self, letterVars[n], Game_Builtin<"ds_list_find_value">(self, other, {list, n}));
        const int32_t h = int32_t(Game_Real(Game_GetVar(self, letterVars[n])));
        const CValueHolder letter = Game_Get<"pw_level">(self, Game_Index2(d, n));
        Game_Set<"kard">(self, letter, Game_Index2(d, h));
        // The pretend hut of a letter carries the letter's number less one as its position.
        OldDeal_PretendHut(self, other, n, d, n, letter);
    }
    frame.SetLine(8);
    for (int n = 0; n < kKardsLetters; ++n) {
        const CValueHolder h = Game_GetVar(self, letterVars[n]);
        OldDeal_Log(
            self, other,
            OldDeal_String(self, other, Game_Get<"kard">(self, Game_Index2(d, int32_t(Game_Real(h))))));
        OldDeal_Log(self, other, " ");
        OldDeal_Log(self, other, OldDeal_String(self, other, h));
        OldDeal_Log(self, other, "\n");
    }
    frame.SetLine(9);
    for (int p = kKardsLetters; p < huts; ++p) {
        Game_Set<"kard_position">(self, Game_Builtin<"ds_list_find_value">(self, other, {list, p}));
        const CValueHolder at = Game_Get<"kard_position">(self);
        OldDeal_Log(self, other, "Position in List ");
        OldDeal_Log(self, other, OldDeal_String(self, other, p));
        OldDeal_Log(self, other, " Number at Position ");
        OldDeal_Log(self, other, OldDeal_String(self, other, at));
        OldDeal_Log(self, other, "\n");
        OldDeal_PretendHut(self, other, p, d, at, p);
        const int32_t h = int32_t(Game_Real(at));
        Game_Set<"kard">(self, p, Game_Index2(d, h));
        Game_Set<"kard_used">(self, 0, Game_Index2(d, h));
    }
}
}  // namespace

void qbs_Object_obj_kard_data_DelME_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_kard_data_DelME_Create_0");
    frame.SetLine(1);
    if (Game_True(Game_Builtin<"file_exists">(self, other, {"debug.log"})))
        Game_Builtin<"file_delete">(self, other, {"debug.log"});
    frame.SetLine(2);
    for (int d = 0; d < kKardsDecks; ++d) Game_Set<"huts_level">(self, kOldDealHuts[d], d);
    frame.SetLine(3);
    Kards_SetPasswords(self, kOldDealPassword);
    frame.SetLine(4);
    Kards_MakeLists(self, other);
    for (int d = 0; d < kKardsDecks; ++d) OldDeal_Deck(self, other, frame, d);
}

void qbs_Object_obj_kard_data_DelME_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_kard_data_DelME_PreCreate_0");
}
