#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
struct TBuiltinReg;
struct TPixelBlock;
class CInstance;

// The graphics family: one registrar walks the topic tables below in this order.
void Graphics_RegisterFunctions();

struct TGraphicsTable
{
    const TBuiltinReg* rows;
    size_t count;
};
extern const TGraphicsTable kGraphicsDisplayBuiltins, kGraphicsWindowBuiltins, kGraphicsScreenBuiltins;
extern const TGraphicsTable kGraphicsDrawStateBuiltins, kGraphicsColourBuiltins, kGraphicsShapeBuiltins;
extern const TGraphicsTable kGraphicsPrimitiveBuiltins, kGraphicsTextureQueryBuiltins,
    kGraphicsTextureBuiltins;
extern const TGraphicsTable kGraphicsTextBuiltins, kGraphicsSpriteBuiltins, kGraphicsBackgroundBuiltins;
extern const TGraphicsTable kGraphicsTileBuiltins, kGraphicsSurfaceBuiltins, kGraphicsSkeletonBuiltins;

// Least bodies of members whose engine work is not written yet; each row that uses one names
// that work. They read nothing and set undefined, 0 or -1.
void FunctionGraphics_Undefined(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void FunctionGraphics_Zero(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void FunctionGraphics_MinusOne(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// A float cut toward zero into int32, clamped to its range; NaN gives 0.
int32_t FunctionGraphics_ToInt(double value);
// Self when it is a room instance; null for the global object and other script objects, which
// scripts and global code also run with.
CInstance* FunctionGraphics_Instance(CInstance* self);
// The frame argument of the sprite members: below 0 it is floor of the instance's image index.
int32_t FunctionGraphics_Frame(CInstance* self, const RValue* args, int index);
// draw_sprite, and its common case taken from four reals: a sprite that exists and is drawn
// from its texture pages at a frame not below 0 (so the instance's own frame is not needed) is
// drawn as draw_sprite draws it, and true; anything else is left to the built-in, nothing done.
void F_draw_sprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
bool Function_DrawSpriteReals(double sprite, double frame, double x, double y);
// A one-row array of n reals.
void Function_ReturnRealArray(RValue& result, int n, const double* values);
// A one-row array of n items, each a string when it has a text, else its real.
struct TMixedArrayItem
{
    const char* text;  // null for a real
    double real;
};
void Function_ReturnMixedArray(RValue& result, int n, const TMixedArrayItem* items);

// Writes read-back pixels (red in the low byte) as a PNG file through the save area; a
// failure is reported. The pixels are left in the writer's order.
void FunctionGraphics_WritePng(const char* file, TPixelBlock& pixels);

// Vector anti-aliasing and skeleton blend modes, read by the vector and skeleton drawers.
bool Graphics_VectorAAOn();
float Graphics_VectorAALevel();
bool Graphics_SkeletonBlendModes();

// Direct entries of compiled game code.
void GR_Draw_Self(CInstance* self);
void GR_Draw_Sprite(CInstance* self, int32_t sprite, int32_t frame, float x, float y);
void GR_Draw_SpriteExt(CInstance* self, int32_t sprite, int32_t frame, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha);
void GR_Draw_SpritePart(CInstance* self, int32_t sprite, int32_t frame, float left, float top, float width,
                        float height, float x, float y);
void GR_Draw_SetFont(int32_t font);
void GR_Draw_SetHAlign(int32_t align);
void GR_Draw_SetVAlign(int32_t align);
void GR_Surface_SetTargetCompiled(int32_t surface);
void GR_Window_SetCaption(const char* text);
