#pragma once

#include <string>

class IBuffer;

// A saved game as one stream: the running room's index (s32), the globals record, then the
// running room's part. Loading parses and checks the whole stream first (every count against
// the bytes left, every instance of a known object and with an id of its own, nothing left
// over) and changes the game only when all of it is sound; otherwise it answers false with
// the reason and the game runs on as it was.
bool GameSave_SaveToBuffer(IBuffer* buffer, std::string& why);
bool GameSave_LoadFromBuffer(IBuffer* buffer, std::string& why);
