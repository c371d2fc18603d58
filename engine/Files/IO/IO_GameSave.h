#pragma once

#include <cstdint>
#include <memory>
#include <string>

class IBuffer;

// A saved game as one stream of typed values (docs/saved-games.md): the runner block (format
// tag 852, game id, room, score, lives, health and their captions, cursor, draw flag), the
// globals record, the cameras, the rooms block (room count, the instance-id and tile-id
// counters, then every room's record or an empty-slot mark) and the virtual buttons.
// Loading parses and checks the whole stream first (every count against the bytes left,
// every instance of a known object and with an id of its own, the running room present,
// nothing left over) and changes the game only when all of it is sound; otherwise it answers
// false with the reason and the game runs on as it was.
bool GameSave_SaveToBuffer(IBuffer* buffer, std::string& why);
bool GameSave_LoadFromBuffer(IBuffer* buffer, std::string& why);
// The first half of a load alone: the whole stream parsed and checked, nothing changed.
bool GameSave_CheckStream(IBuffer* buffer, std::string& why);

// The format tag that opens a saved game.
constexpr int32_t kGameSaveTag = 852;

// game_save: the stream written to a save-area file through its crash-safe write (a
// temporary file beside it, renamed over it). A failure is a line on the debug console.
void GameSave_SaveToFile(const char* name);
// game_load: the file (save area first, then the program folder) is read whole and its load
// queued; a missing name or file is a console warning and nothing is queued.
void GameSave_LoadFromFile(const char* name);
// The file that the load at pending room code -300 reads.
void GameSave_SetLoadName(const char* name);

// A load asked for by game code waits for the start of the next frame step, so that no event
// is half-way when the rooms are replaced. While a file load waits, every other load is
// refused with "WARNING: Load game being ignored due to load game already queued"; a buffer
// load still waiting is replaced. False when the load was refused.
bool GameSave_QueueLoad(std::unique_ptr<IBuffer> buffer, bool fromFile = false);
// Whether a load made from a file is waiting.
bool GameSave_FileLoadQueued();
// The frame step calls this right after garbage collection: the queued load, if any, is read
// from its buffer's position and applied. True when one was applied; a refused one prints
// "game_load: " and the reason on the debug console and the game runs on as it was.
bool GameSave_ApplyQueued();
// Forgets a waiting load (game end and tests).
void GameSave_ClearQueue();
