#pragma once

#include "Files/Runner/Runner_FormReader.h"
#include "Main/Quillborn_Settings.h"  // g_loader, a part of the run's settings

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IniFile;

// The size of the loaded game image when image is its start; 0 for any other block, so that
// a reader over it refuses every offset. Chunk readers are handed the image and check it here.
size_t Loader_ImageSize(const uint8_t* image);

// Finds and reads the game file, "options.ini" and the debug file beside it. False when no
// image could be read (the message box has been shown), or when a quit request came while
// "options.ini" was read (left pending, and no data file read); the caller ends the start-up.
bool RunnerLoadGame();
// Checks the container and reads the header, code, string and variable chunks; registers the
// built-in families once the header is read. False, with the reason, on a malformed file.
bool Loader_PreScan(uint8_t* image, size_t size, std::string& why);
bool LoadGameData();
// Empties the asset tables (sounds, sprites, backgrounds, paths, scripts, fonts, time lines,
// objects, rooms, options) that a file's chunks fill; the chunk walk starts with it.
void Loader_ClearAssetTables();
bool Loader_ProcessChunks(uint8_t* image, size_t size);
bool GEN8_Load(const TChunkRef& chunk, std::string& why);
// The TXTR chunk: textures made on the device, then the page entries take their ids.
bool Form_LoadTextures(const uint8_t* payload, uint32_t length, std::string& why);
bool LANG_Load(const TChunkRef& chunk, std::string& why);
void DebugFile_Load(const uint8_t* image, size_t size);
void Loader_FreeTables();
bool Runner_IsInGameData(const void* p);
