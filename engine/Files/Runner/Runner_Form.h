#pragma once

#include "Files/Runner/Runner_FormReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IniFile;

// The game data file in memory and what the loader keeps of it for the rest of the runner.
// The image lives from RunnerLoadGame to Runner_Shutdown; readers point into it.
struct TLoaderState
{
    uint8_t* image = nullptr;  // owned, from the engine allocator
    size_t size = 0;
    std::string rootGamePath;  // the first game file loaded in this process
    TGameHeader header;
    bool headerLoaded = false;
    int headerGeneration = 800;
    bool newFormats = false;
    bool codeChunkPresent = false;
    bool version2 = false;  // the header's major version is 2 or more
    bool gcOn = false;      // info flag bit 15
    uint32_t windowWidth = 800, windowHeight = 480, infoFlags = 2;
    std::vector<const char*> strings;
    std::vector<uint32_t> globalInitScripts;  // GLOB
    std::vector<uint32_t> gameEndScripts;     // QBEN
    TLanguageTable languages;
    uint8_t* debugImage = nullptr;  // owned: the ".zvdebug" file beside the game
    size_t debugSize = 0;
    // Each kept pointer is 4 bytes into its chunk (past the count); the sizes are the bytes
    // from there to the chunk's end.
    const uint8_t* debugInfo = nullptr;
    size_t debugInfoSize = 0;
    const uint8_t* debugScripts = nullptr;
    size_t debugScriptsSize = 0;
    uint32_t debugInstanceCount = 0;
    const uint8_t* debugInstances = nullptr;
    size_t debugInstancesSize = 0;
    IniFile* ini = nullptr;  // owned: "options.ini" beside the game; kept across passes
};
extern TLoaderState g_loader;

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
