// The display, window and screen-capture members of the graphics family.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Function.h"

#include <iterator>

namespace {
// TODO(the surfaces-and-GPU issue): the display members.
const TBuiltinReg kGraphicsDisplayRows[] = {
    {"display_get_width", FunctionGraphics_Zero, 0},
    {"display_get_height", FunctionGraphics_Zero, 0},
    {"display_get_colordepth", FunctionGraphics_Zero, 0},
    {"display_get_frequency", FunctionGraphics_Zero, 0},
    {"display_get_orientation", FunctionGraphics_Zero, 0},
    {"display_set_size", FunctionGraphics_Undefined, 2},
    {"display_set_colordepth", FunctionGraphics_Undefined, 1},
    {"display_set_frequency", FunctionGraphics_Undefined, 1},
    {"display_set_all", FunctionGraphics_Undefined, 4},
    {"display_test_all", FunctionGraphics_Zero, 4},
    {"display_reset", FunctionGraphics_Undefined, 2},
    {"display_mouse_get_x", FunctionGraphics_Zero, 0},
    {"display_mouse_get_y", FunctionGraphics_Zero, 0},
    {"display_mouse_set", FunctionGraphics_Undefined, 2},
    {"display_get_windows_vertex_buffer_method", FunctionGraphics_Zero, 0},
    {"display_get_windows_alternate_sync", FunctionGraphics_Zero, 0},
    {"display_set_windows_vertex_buffer_method", FunctionGraphics_Undefined, 1},
    {"display_set_windows_alternate_sync", FunctionGraphics_Undefined, 1},
    {"display_set_ui_visibility", FunctionGraphics_Undefined, 1},
    {"display_set_timing_method", FunctionGraphics_Undefined, 1},
    {"display_get_timing_method", FunctionGraphics_Zero, 0},
    {"display_set_sleep_margin", FunctionGraphics_Undefined, 1},
    {"display_get_sleep_margin", FunctionGraphics_Zero, 0},
};
// TODO(the surfaces-and-GPU issue): the window members over the window operations.
const TBuiltinReg kGraphicsWindowRows[] = {
    {"window_set_visible", FunctionGraphics_Undefined, 1},
    {"window_get_visible", FunctionGraphics_Zero, 0},
    {"window_set_fullscreen", FunctionGraphics_Undefined, 1},
    {"window_get_fullscreen", FunctionGraphics_Zero, 0},
    {"window_set_showborder", FunctionGraphics_Undefined, 1},
    {"window_get_showborder", FunctionGraphics_Zero, 0},
    {"window_set_showicons", FunctionGraphics_Undefined, 1},
    {"window_get_showicons", FunctionGraphics_Zero, 0},
    {"window_set_stayontop", FunctionGraphics_Undefined, 1},
    {"window_get_stayontop", FunctionGraphics_Zero, 0},
    {"window_set_sizeable", FunctionGraphics_Undefined, 1},
    {"window_get_sizeable", FunctionGraphics_Zero, 0},
    {"window_set_caption", FunctionGraphics_Undefined, 1},
    {"window_get_caption", FunctionGraphics_EmptyString, 0},
    {"window_set_cursor", FunctionGraphics_Undefined, 1},
    {"window_get_cursor", FunctionGraphics_Zero, 0},
    {"window_set_color", FunctionGraphics_Undefined, 1},
    {"window_set_colour", FunctionGraphics_Undefined, 1},
    {"window_get_color", FunctionGraphics_Zero, 0},
    {"window_get_colour", FunctionGraphics_Zero, 0},
    {"window_set_min_width", FunctionGraphics_Undefined, 1},
    {"window_set_max_width", FunctionGraphics_Undefined, 1},
    {"window_set_min_height", FunctionGraphics_Undefined, 1},
    {"window_set_max_height", FunctionGraphics_Undefined, 1},
    {"window_set_position", FunctionGraphics_Undefined, 2},
    {"window_set_size", FunctionGraphics_Undefined, 2},
    {"window_set_rectangle", FunctionGraphics_Undefined, 4},
    {"window_center", FunctionGraphics_Undefined, 0},
    {"window_default", FunctionGraphics_Undefined, 0},
    {"window_get_x", FunctionGraphics_Zero, 0},
    {"window_get_y", FunctionGraphics_Zero, 0},
    {"window_get_width", FunctionGraphics_Zero, 0},
    {"window_get_height", FunctionGraphics_Zero, 0},
    {"window_get_visible_rects", FunctionGraphics_Zero, 4},
    {"window_mouse_get_x", FunctionGraphics_Zero, 0},
    {"window_mouse_get_y", FunctionGraphics_Zero, 0},
    {"window_mouse_set", FunctionGraphics_Undefined, 2},
    {"window_view_mouse_get_x", FunctionGraphics_Zero, 1},
    {"window_view_mouse_get_y", FunctionGraphics_Zero, 1},
    {"window_view_mouse_set", FunctionGraphics_Undefined, 3},
    {"window_views_mouse_get_x", FunctionGraphics_Zero, 0},
    {"window_views_mouse_get_y", FunctionGraphics_Zero, 0},
    {"window_views_mouse_set", FunctionGraphics_Undefined, 2},
};
// TODO(the surfaces-and-GPU issue): screen_save and screen_save_part.
const TBuiltinReg kGraphicsScreenRows[] = {
    {"screen_save", FunctionGraphics_Undefined, 1},
    {"screen_save_part", FunctionGraphics_Undefined, 5},
};
}  // namespace

const TGraphicsTable kGraphicsDisplayBuiltins = {kGraphicsDisplayRows, std::size(kGraphicsDisplayRows)};
const TGraphicsTable kGraphicsWindowBuiltins = {kGraphicsWindowRows, std::size(kGraphicsWindowRows)};
const TGraphicsTable kGraphicsScreenBuiltins = {kGraphicsScreenRows, std::size(kGraphicsScreenRows)};
