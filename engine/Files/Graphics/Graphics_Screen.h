#pragma once

// Draws one whole frame of the running room between the frame's begin and end: the views
// through their cameras into the application surface, the surface onto the window, then the
// GUI events. Called once per step by the frame step when drawing is enabled.
void GR_DrawScreen();
