#pragma once

#include <cstdint>

// Puts back into the controller (an object index or instance id) the play state a new game
// starts from, as the controller's start-up set it: the deck, the pilot's kit, the scientists,
// the overlays' switches and the collected password letters. The controller lives for the
// whole run, so without this a second game would begin where the first one ended.
void Controller_ResetPlayState(int32_t controller);
