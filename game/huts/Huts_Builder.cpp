// The hut's interior, built over the view of camera 0 when the pilot on foot walks into a
// hut: a black backdrop, the room's image, the hidden floor markers and doors, the three
// terminals with their shadows and the screen, the pilot inside at one of two spots and the
// hut's scientist or alien. The pilot on the deck is hidden and every enemy goes for good.
// From the next step on the controller keeps the room's image, markers and doors at the view
// and the terminals at layout row 4, whatever the hut's own layout.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"
#include "game/huts/Huts_Common.h"

namespace {
constexpr int kBaseDepth = -2000;
constexpr int kBackdropDepth = kBaseDepth + 1, kMarkerDepth = kBaseDepth - 1, kTerminalDepth = kBaseDepth - 2,
              kWalkerDepth = kBaseDepth - 3;
constexpr int kStepLayout = 4;
constexpr double kBlackOverhang = 20;

// The layout table: (x, y) offsets from the view's corner, by row, of the password terminal,
// the shop and the bank (columns 1 to 3). Offsets off the view leave a terminal out.
constexpr int kLayouts[8][3][2] = {
    {{-130, -240}, {-330, -190}, {-310, -130}}, {{130, 175}, {245, 120}, {235, 72}},
    {{100, 175}, {-330, -190}, {240, 120}},     {{165, 100}, {100, 145}, {240, 120}},
    {{105, 85}, {190, 110}, {140, 140}},        {{100, 175}, {-240, -160}, {-170, -190}},
    {{220, 145}, {-240, -160}, {-170, -190}},   {{-300, -190}, {215, 120}, {105, 95}},
};

CValueHolder Builder_Camera(CInstance* self)
{
    return Game_Get<"view_camera">(self, 0);
}

// The view of camera 0 into dx, dy, dh and dw.
void Builder_ReadView(CInstance* self, CInstance* other)
{
    const CValueHolder camera = Builder_Camera(self);
    Game_Set<"dx">(self, Game_Builtin<"camera_get_view_x">(self, other, {camera}));
    Game_Set<"dy">(self, Game_Builtin<"camera_get_view_y">(self, other, {camera}));
    Game_Set<"dh">(self, Game_Builtin<"camera_get_view_height">(self, other, {camera}));
    Game_Set<"dw">(self, Game_Builtin<"camera_get_view_width">(self, other, {camera}));
}

void Builder_Make(CInstance* self, CInstance* other, double x, double y, int depth, int32_t object)
{
    Game_Builtin<"instance_create_depth">(self, other, {x, y, depth, object});
}

void Builder_Place(int32_t object, double x, double y)
{
    Game_SetOf<"x">(object, x);
    Game_SetOf<"y">(object, y);
}

// The terminal and shadow of each layout column.
int32_t Builder_Terminal(int column)
{
    switch (column) {
        case 1:
            return Game_Obj<"obj_thebigone">();
        case 2:
            return Game_Obj<"obj_computashop">();
        default:
            return Game_Obj<"obj_computabank">();
    }
}

int32_t Builder_Shadow(int column)
{
    switch (column) {
        case 1:
            return Game_Obj<"obj_thebigone_shadow">();
        case 2:
            return Game_Obj<"obj_computashop_shadow">();
        default:
            return Game_Obj<"obj_computabank_shadow">();
    }
}

// xpos and ypos from the layout table's cell [room_choice][column]; a row outside the table
// is reported as the runtime reports a read outside an array.
void Builder_ReadCell(CInstance* self, int column)
{
    const int32_t row = int32_t(Game_Real(Game_Get<"room_choice">(self)));
    Game_Set<"xpos">(self, Game_Get<"science_room_x">(self, Game_Index2(row, column)));
    Game_Set<"ypos">(self, Game_Get<"science_room_y">(self, Game_Index2(row, column)));
}

double Builder_Real(CInstance* self, int32_t (*variable)())
{
    return Game_Real(Game_GetVar(self, variable()));
}

// The inhabitant: the hut's scientist or alien unless it is dead, nobody for any other record.
void Builder_Inhabitant(CInstance* self, CInstance* other, double x, double y)
{
    const CValueHolder who = Game_GetOf<"temp_scientist">(Game_Obj<"myglobal">());
    const int32_t pilot = Game_Obj<"obj_player_walk">();
    if (Game_Eq(who, 1)) {
        if (Game_Eq(Game_GetOf<"my_scientist_dead">(pilot), 0))
            Builder_Make(self, other, x, y, kWalkerDepth, Game_Obj<"obj_scientist_walk_hut">());
    } else if (Game_Eq(who, 0)) {
        if (Game_Eq(Game_GetOf<"my_alien_dead">(pilot), 0))
            Builder_Make(self, other, x, y, kWalkerDepth, Game_Obj<"obj_alien_walk1">());
    }
}
}  // namespace

void qbs_Object_obj_scientist_hut_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_scientist_hut_Create_0");
    frame.SetLine(1);
    Game_Builtin<"randomize">(self, other);
    frame.SetLine(2);
    Builder_ReadView(self, other);
    frame.SetLine(3);
    Game_Set<"room_choice">(self, Game_GetOf<"temp_layout">(Game_Obj<"myglobal">()));
    Game_Set<"depth_display">(self, kBaseDepth);
    const double dx = Builder_Real(self, &Game_VarId<"dx">), dy = Builder_Real(self, &Game_VarId<"dy">);
    frame.SetLine(4);
    Builder_Make(self, other, dx, dy, kBackdropDepth, Game_Obj<"obj_scientist_black_background">());
    Builder_Make(self, other, dx, dy + 60, kBaseDepth, Game_Obj<"obj_blankroom">());
    Builder_Make(self, other, dx + 100, dy + 97, kMarkerDepth, Game_Obj<"obj_floor_enemies_can_spawn">());
    Builder_Make(self, other, dx + 17, dy + 77, kMarkerDepth, Game_Obj<"obj_floor_enemies_can_top_leg">());
    Builder_Make(self, other, dx + 17, dy + 306, kMarkerDepth,
                 Game_Obj<"obj_floor_enemies_can_bottom_leg">());
    Builder_Make(self, other, dx + 83, dy + 163, kMarkerDepth, Game_Obj<"obj_top_door">());
    Builder_Make(self, other, dx + 83, dy + 250, kMarkerDepth, Game_Obj<"obj_bottom_door">());
    frame.SetLine(5);
    for (int32_t hidden :
         {Game_Obj<"obj_floor_enemies_can_spawn">(), Game_Obj<"obj_floor_enemies_can_top_leg">(),
          Game_Obj<"obj_floor_enemies_can_bottom_leg">(), Game_Obj<"obj_top_door">(),
          Game_Obj<"obj_bottom_door">()})
        Game_SetOf<"visible">(hidden, 0);
    frame.SetLine(6);
    for (int column = 1; column <= 3; ++column)
        Builder_Make(self, other, dx, dy, kTerminalDepth, Builder_Terminal(column));
    for (int column = 1; column <= 3; ++column)
        Builder_Make(self, other, dx, dy, kTerminalDepth, Builder_Shadow(column));
    Builder_Make(self, other, dx + 410, dy + 60, kTerminalDepth, Game_Obj<"obj_computa_base">());
    frame.SetLine(7);
    const int32_t pilot = Game_Obj<"obj_player_walk">();
    Game_Set<"tempx">(self, Game_GetOf<"x">(pilot));
    Game_Set<"tempy">(self, Game_GetOf<"y">(pilot));
    frame.SetLine(8);
    Game_Set<"top_or_bottom">(self, Game_Builtin<"choose">(self, other, {0, 1}));
    frame.SetLine(9);
    const CValueHolder spot = Game_Get<"top_or_bottom">(self);
    if (Game_Eq(spot, 0))
        Builder_Make(self, other, dx + 88, dy + 107, kWalkerDepth, Game_Obj<"obj_player_walk_hut">());
    if (Game_Eq(spot, 1))
        Builder_Make(self, other, dx + 88, dy + 167, kWalkerDepth, Game_Obj<"obj_player_walk_hut">());
    frame.SetLine(10);
    Game_With(self, other, pilot, [&] {
        Game_Set<"visible">(self, 0);
        Game_SetOf<"inside_science_hut">(Game_Obj<"myglobal">(), 1);
        Game_Builtin<"instance_destroy">(self, other, {Game_Obj<"obj_enemy_parent">()});
    });
    frame.SetLine(11);
    Builder_Inhabitant(self, other, dx + 207, dy + 190);
    frame.SetLine(12);
    for (int row = 0; row < 8; ++row)
        for (int column = 1; column <= 3; ++column) {
            Game_Set<"science_room_x">(self, kLayouts[row][column - 1][0], Game_Index2(row, column));
            Game_Set<"science_room_y">(self, kLayouts[row][column - 1][1], Game_Index2(row, column));
        }
    frame.SetLine(13);
    for (int column = 1; column <= 3; ++column) {
        Builder_ReadCell(self, column);
        const double x = dx + Builder_Real(self, &Game_VarId<"xpos">);
        const double y = dy + Builder_Real(self, &Game_VarId<"ypos">);
        Builder_Place(Builder_Terminal(column), x, y);
        Builder_Place(Builder_Shadow(column), x, y);
    }
    frame.SetLine(14);
    Game_Set<"objects_positioned">(self, 0);
}

// Every step: the room's image, markers and doors at the view of this step, the screen and the
// terminals where the view was when the hut was entered, the terminals by layout row 4.
void qbs_Object_obj_scientist_hut_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_scientist_hut_Step_0");
    frame.SetLine(1);
    const CValueHolder camera = Builder_Camera(self);
    Game_Set<"dx1">(self, Game_Builtin<"camera_get_view_x">(self, other, {camera}));
    Game_Set<"dy1">(self, Game_Builtin<"camera_get_view_y">(self, other, {camera}));
    frame.SetLine(2);
    Game_Set<"room_choice">(self, kStepLayout);
    frame.SetLine(3);
    const double dx1 = Builder_Real(self, &Game_VarId<"dx1">), dy1 = Builder_Real(self, &Game_VarId<"dy1">);
    const double dx = Builder_Real(self, &Game_VarId<"dx">), dy = Builder_Real(self, &Game_VarId<"dy">);
    Builder_Place(Game_Obj<"obj_blankroom">(), dx1 + 155, dy1 + 130);
    Builder_Place(Game_Obj<"obj_floor_enemies_can_spawn">(), dx1 + 80, dy1 + 45);
    Builder_Place(Game_Obj<"obj_floor_enemies_can_top_leg">(), dx1 + 25, dy1 + 43);
    Builder_Place(Game_Obj<"obj_floor_enemies_can_bottom_leg">(), dx1 + 25, dy1 + 200);
    Builder_Place(Game_Obj<"obj_top_door">(), dx1 + 68, dy1 + 105);
    Builder_Place(Game_Obj<"obj_bottom_door">(), dx1 + 68, dy1 + 160);
    Builder_Place(Game_Obj<"obj_computa_base">(), dx + 310, dy + 60);
    frame.SetLine(4);
    Builder_ReadCell(self, 1);
    const int32_t bigone = Game_Obj<"obj_thebigone">();
    Builder_Place(bigone, dx + Builder_Real(self, &Game_VarId<"xpos">) + 30,
                  dy + Builder_Real(self, &Game_VarId<"ypos">) + 10);
    Builder_Place(Game_Obj<"obj_thebigone_shadow">(), Game_Real(Game_GetOf<"x">(bigone)) - 18,
                  Game_Real(Game_GetOf<"y">(bigone)) - 18);
    frame.SetLine(5);
    Builder_ReadCell(self, 2);
    const int32_t shop = Game_Obj<"obj_computashop">();
    Builder_Place(shop, dx + Builder_Real(self, &Game_VarId<"xpos">),
                  dy + Builder_Real(self, &Game_VarId<"ypos">));
    Builder_Place(Game_Obj<"obj_computashop_shadow">(), Game_Real(Game_GetOf<"x">(shop)),
                  Game_Real(Game_GetOf<"y">(shop)) + 5);
    frame.SetLine(6);
    Builder_ReadCell(self, 3);
    const int32_t bank = Game_Obj<"obj_computabank">();
    Builder_Place(bank, dx + Builder_Real(self, &Game_VarId<"xpos">),
                  dy + Builder_Real(self, &Game_VarId<"ypos">));
    Builder_Place(Game_Obj<"obj_computabank_shadow">(), Game_Real(Game_GetOf<"x">(bank)),
                  Game_Real(Game_GetOf<"y">(bank)));
    frame.SetLine(7);
    Game_Set<"objects_positioned">(self, 1);
}

void qbs_Object_obj_scientist_hut_Draw_75(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_scientist_hut_Draw_75");
}

void qbs_Object_obj_scientist_hut_KeyPress_17(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_scientist_hut_KeyPress_17");
}

void qbs_Object_obj_scientist_hut_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_hut_PreCreate_0");
}

// The backdrop keeps the view as it was when it was made.
void qbs_Object_obj_scientist_black_background_Create_0(CInstance* self, CInstance* other, RValue*, int,
                                                        RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_scientist_black_background_Create_0");
    frame.SetLine(1);
    Builder_ReadView(self, other);
}

// Black over that view and 20 pixels past each of its edges.
void qbs_Object_obj_scientist_black_background_Draw_0(CInstance* self, CInstance* other, RValue*, int,
                                                      RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_scientist_black_background_Draw_0");
    frame.SetLine(1);
    const double dx = Builder_Real(self, &Game_VarId<"dx">), dy = Builder_Real(self, &Game_VarId<"dy">);
    const double dw = Builder_Real(self, &Game_VarId<"dw">), dh = Builder_Real(self, &Game_VarId<"dh">);
    Game_Builtin<"draw_rectangle_color">(self, other,
                                         {dx - kBlackOverhang, dy - kBlackOverhang, dx + dw + kBlackOverhang,
                                          dy + dh + kBlackOverhang, 0, 0, 0, 0, 0});
}

void qbs_Object_obj_scientist_black_background_PreCreate_0(CInstance* self, CInstance* other, RValue*, int,
                                                           RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_scientist_black_background_PreCreate_0");
}

void qbs_Object_obj_science_room_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_science_room_PreCreate_0");
}
