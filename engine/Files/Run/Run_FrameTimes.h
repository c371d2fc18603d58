#pragma once

#include <cstdint>

// The test switch ZV_TEST_FRAME_TIMES=FILE: one line a frame with its number, the room it ran
// in and the microseconds its step, draw and present took on the real clock (the frame wait
// is not in them, and a virtual test clock does not move them). Main thread only.

// Whether the switch is on (read once).
bool FrameTimes_On();
// Marks for the current frame, in the order the frame runs them.
void FrameTimes_FrameStart();
void FrameTimes_DrawStart();
void FrameTimes_DrawEnd();
void FrameTimes_PresentStart();
// Writes the frame's line: frame is its number, room the room it ran in.
void FrameTimes_FrameEnd(int64_t frame, int32_t room);
