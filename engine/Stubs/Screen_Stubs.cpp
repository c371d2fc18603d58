#include "Stubs/Screen_Stubs.h"

// TODO(the surfaces-and-GPU issue): the GUI settings.
TGUISettings& Display_GUISettings()
{
    static TGUISettings settings;
    return settings;
}
