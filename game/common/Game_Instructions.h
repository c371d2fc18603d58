#pragma once

// The game's instructions, "instructions.txt" beside the program, shown in the desktop's
// viewer. Nothing opens when the file is not there (which would otherwise end the game with
// the opener's error), nor in a headless run, which has no desktop to show it on.
class CInstance;

void Game_OpenInstructions(CInstance* self, CInstance* other);
// Whether the runner was started with "-headless".
bool Game_IsHeadless(CInstance* self, CInstance* other);
