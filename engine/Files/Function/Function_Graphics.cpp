/*
 * Holds the helpers that the graphics built-ins share and registers the whole family from its
 * topic tables. The helpers turn script numbers into usable integers, tell a real instance from
 * other script objects, settle which sprite frame to draw, and build array results.
 */
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Support/Support_Array.h"

#include <cmath>
#include <cstdint>

void FunctionGraphics_Undefined(RValue&, CInstance*, CInstance*, int, RValue*) {}

void FunctionGraphics_Zero(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 0);
}

void FunctionGraphics_MinusOne(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, -1);
}

int32_t FunctionGraphics_ToInt(double value)
{
    // A script can make an image index or a position huge or NaN; converting those directly
    // would be undefined.
    if (!(value == value)) return 0;
    // Both limits are tested before the cast: 3e9 gives INT32_MAX, while 2.9 gives 2 and -2.9
    // gives -2.
    if (value <= -2147483648.0) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return int32_t(value);
}

CInstance* FunctionGraphics_Instance(CInstance* self)
{
    // The global object reaches built-ins in an instance pointer without being one.
    const ZVObjectBase* object = reinterpret_cast<const ZVObjectBase*>(self);
    return object && object->m_objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

int32_t FunctionGraphics_Frame(CInstance* self, const RValue* args, int index)
{
    const int32_t frame = Arg_GetInt32(args, index);
    self = FunctionGraphics_Instance(self);
    // A frame of 0 or more is used as given. With -1 and an image index of 2.75 the answer is 2;
    // without a real instance the negative frame is returned unchanged, so callers must expect it.
    if (frame >= 0 || !self) return frame;
    return FunctionGraphics_ToInt(std::floor(self->GetImageIndex()));
}

void Function_ReturnRealArray(RValue& result, int n, const double* values)
{
    // The result's old value is released before the array replaces it.
    RValue_Free(&result);
    Array_CreateFilled(&result, n, nullptr);
    for (int i = 0; i < n; ++i) RValue_SetReal(&result.m_arr->m_rows[0].m_items[i], values[i]);
}

void Function_ReturnMixedArray(RValue& result, int n, const TMixedArrayItem* items)
{
    RValue_Free(&result);
    Array_CreateFilled(&result, n, nullptr);
    for (int i = 0; i < n; ++i) {
        RValue* slot = &result.m_arr->m_rows[0].m_items[i];
        if (items[i].text) {
            // The slot already holds the fill value, so it is released before the string is put
            // in.
            RValue_Free(slot);
            RValue_CreateString(slot, items[i].text);
        } else {
            RValue_SetReal(slot, items[i].real);
        }
    }
}

// The groups in the order their first members register.
void Graphics_RegisterFunctions()
{
    const TGraphicsTable* const tables[] = {
        &kGraphicsDisplayBuiltins,   &kGraphicsWindowBuiltins,       &kGraphicsScreenBuiltins,
        &kGraphicsDrawStateBuiltins, &kGraphicsColourBuiltins,       &kGraphicsShapeBuiltins,
        &kGraphicsPrimitiveBuiltins, &kGraphicsTextureQueryBuiltins, &kGraphicsTextureBuiltins,
        &kGraphicsTextBuiltins,      &kGraphicsSpriteBuiltins,       &kGraphicsBackgroundBuiltins,
        &kGraphicsTileBuiltins,      &kGraphicsSurfaceBuiltins,      &kGraphicsSkeletonBuiltins,
    };
    for (const TGraphicsTable* t : tables) Code_Function_RegisterTable(t->rows, t->count);
}
