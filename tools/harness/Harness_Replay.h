#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns a text script of per-step input into a playback file for "-playback": the events go
// through the runner's own event handling and input latch, so the file holds exactly what a
// recording of the same input would. One directive a line; '#' starts a comment:
//   key down KEY [repeat]   key up KEY     KEY a virtual-key number or one letter or digit
//   text TEXT               typed text (UTF-8, the rest of the line)
//   mouse move X Y          mouse down BUTTON X Y      mouse up BUTTON X Y
//                           BUTTON left, right, middle or 1..3; positions in window pixels
//   wheel up | wheel down
//   step [N]                ends the step (N steps, default 1): one record each
// False with the reason (naming the line) on a line it cannot read. Main thread.
bool Replay_Build(const std::string& script, std::vector<uint8_t>& out, std::string& why);
