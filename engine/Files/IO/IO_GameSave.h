#pragma once

#include <memory>
#include <string>

class IBuffer;

// A saved game as one stream: the running room's index (s32), the globals record, the
// running room's part, then the cameras. Loading parses and checks the whole stream first (every count against
// the bytes left, every instance of a known object and with an id of its own, nothing left
// over) and changes the game only when all of it is sound; otherwise it answers false with
// the reason and the game runs on as it was.
bool GameSave_SaveToBuffer(IBuffer* buffer, std::string& why);
bool GameSave_LoadFromBuffer(IBuffer* buffer, std::string& why);

// A load asked for by game code waits for the start of the next frame step, so that no event
// is half-way when the room's instances are replaced. Queuing replaces a load still waiting.
void GameSave_QueueLoad(std::unique_ptr<IBuffer> buffer);
// The frame step calls this right after garbage collection: the queued load, if any, is read
// from its buffer's position and applied. True when one was applied; a refused one prints
// "game_load: " and the reason on the debug console and the game runs on as it was.
bool GameSave_ApplyQueued();
