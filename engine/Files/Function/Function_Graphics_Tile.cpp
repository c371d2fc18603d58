// The legacy tile members of the graphics family.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Function.h"

#include <iterator>

namespace {
// TODO(the layer built-ins issue): the legacy tile members over the room's tile array.
const TBuiltinReg kGraphicsTileRows[] = {
    {"tile_get_x", FunctionGraphics_Zero, 1},
    {"tile_get_y", FunctionGraphics_Zero, 1},
    {"tile_get_left", FunctionGraphics_Zero, 1},
    {"tile_get_top", FunctionGraphics_Zero, 1},
    {"tile_get_width", FunctionGraphics_Zero, 1},
    {"tile_get_height", FunctionGraphics_Zero, 1},
    {"tile_get_depth", FunctionGraphics_Zero, 1},
    {"tile_get_visible", FunctionGraphics_Zero, 1},
    {"tile_get_xscale", FunctionGraphics_Zero, 1},
    {"tile_get_yscale", FunctionGraphics_Zero, 1},
    {"tile_get_blend", FunctionGraphics_Zero, 1},
    {"tile_get_alpha", FunctionGraphics_Zero, 1},
    {"tile_get_background", FunctionGraphics_Zero, 1},
    {"tile_set_visible", FunctionGraphics_Undefined, 2},
    {"tile_set_background", FunctionGraphics_Undefined, 2},
    {"tile_set_region", FunctionGraphics_Undefined, 5},
    {"tile_set_position", FunctionGraphics_Undefined, 3},
    {"tile_set_depth", FunctionGraphics_Undefined, 2},
    {"tile_set_scale", FunctionGraphics_Undefined, 3},
    {"tile_set_blend", FunctionGraphics_Undefined, 2},
    {"tile_set_alpha", FunctionGraphics_Undefined, 2},
    {"tile_get_count", FunctionGraphics_Zero, 0},
    {"tile_get_id", FunctionGraphics_Zero, 1},
    {"tile_get_ids", FunctionGraphics_Zero, 0},
    {"tile_get_ids_at_depth", FunctionGraphics_Zero, 1},
    {"tile_add", FunctionGraphics_MinusOne, 8},
    {"tile_exists", FunctionGraphics_Zero, 1},
    {"tile_delete", FunctionGraphics_Undefined, 1},
    {"tile_layer_hide", FunctionGraphics_Undefined, 1},
    {"tile_layer_show", FunctionGraphics_Undefined, 1},
    {"tile_layer_delete", FunctionGraphics_Undefined, 1},
    {"tile_layer_shift", FunctionGraphics_Undefined, 3},
    {"tile_layer_find", FunctionGraphics_MinusOne, 3},
    {"tile_layer_delete_at", FunctionGraphics_Undefined, 3},
    {"tile_layer_depth", FunctionGraphics_Undefined, 2},
};
}  // namespace

const TGraphicsTable kGraphicsTileBuiltins = {kGraphicsTileRows, std::size(kGraphicsTileRows)};
