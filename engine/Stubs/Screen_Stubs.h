#pragma once

#include <cstdint>

// What the screen drawing needs of the GUI settings until the surfaces-and-GPU issue holds
// them.

// display_set_gui_size and display_set_gui_maximise.
constexpr float kGUINoOffset = 2147483648.0f;
struct TGUISettings
{
    int32_t width = -1, height = -1;
    bool maximise = false;
    float xscale = 1, yscale = 1;
    float xoffset = kGUINoOffset, yoffset = kGUINoOffset;
};
TGUISettings& Display_GUISettings();  // TODO(the surfaces-and-GPU issue)
