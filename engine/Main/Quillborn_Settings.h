#pragma once

#include "Files/Runner/Runner_FormReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IniFile;

// The run's settings, in one record that the entry point owns (QuillbornM.cpp): the command
// line and "options.ini", the data file's options, what the loader keeps of the data file, and
// the game-wide state the score, room and screen code share.

// The runner-wide settings of the process: what the command line and "options.ini" set.
// They live from before the first pass to process exit; the parser resets only the flags
// it names, so the others carry over into later passes of the restart loop.
struct TRunnerSettings
{
    std::string gameFileName;  // empty: no game file named yet
    std::string exitGameName;  // "-exit": the game to return to when this one ends
    uint8_t runState = 0;      // 1 running, 0 stopped
    bool restart = false;
    bool startedByAnotherGame = false;
    bool hasRestarted = true;
    int32_t exitCode = 0;
    uint32_t debugOutputFlags = 0;
    bool debugFlag = false;
    bool traceFlag = false;
    bool vmTrace = false;
    bool extSkip = false;
    bool noErrors = false;
    bool newExecution = true;
    bool noAudio = false;
    bool inAWindow = false;
    bool recordFlag = false;
    bool playbackFlag = false;
    std::string recordFile;
    bool steamLock = false;  // the external-DLL lock: "-steam", header bit 12, or a child game
    bool networkDebug = false;
    bool headless = false;
    // A headless run that goes on after the first room's creation code and with no room (the
    // call harness, which steps the game itself); set by code, never from the command line.
    bool headlessRunsOn = false;
    std::string outputFile;
    std::string debugOutputFile;
    std::string dirPath;
    std::string debugPath;
    std::string profileDumpFile;
    // "-debugserver PORT": the remote debugger listens on 127.0.0.1 at PORT (0: any free
    // port); -1 none. "-debugwait": with it, the first room waits for the debugger.
    int32_t debugServerPort = -1;
    bool debugWait = false;
    int32_t profileSeconds = 0;  // "-profiledump": the report is rewritten this often, and at exit
    std::string launchArgs;
    bool sleepMarginGiven = false;
    bool vertexBufferMethodGiven = false;
    int vertexBufferMethod = 0;
    bool noVertexBuffer = false;
    bool alternateSyncGiven = false;
    bool alternateSync = false;
    bool noDirectInput = false;
    bool helpRequested = false;         // "--help", "-help" or "-h": print the usage and exit 0
    int orientation[4] = {0, 0, 0, 0};  // landscape, landscape flipped, portrait, portrait flipped
};

// The game's option switches from the OPTN chunk, with their start values.
struct TOptionValues
{
    bool newAudio = false;
    bool showCursor = true;
    uint32_t windowColour = 0xFFFFFF;
    bool changeDisplayMode = false;
    int32_t colourDepth = 0, resolution = 0, refresh = 0;
    bool altEnterFullscreen = true;
    bool freezeInactive = false;
    bool fatalErrors = false;
    // Not reset between data files: they keep what the previous file set.
    bool collisionTracking = false;
    bool roundedBoundingBoxes = false;
    bool fileAccessOutsideSandbox = false;
    uint32_t startDrawColour = 0xFFFFFFFF;
    int32_t versionMajor = 0, versionMinor = 0;
    // The data file's constants other than "@@SleepMargin" and "@@DrawColour", in chunk order.
    std::vector<std::string> constantNames, constantValues;
};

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

// Game-wide state that the score, lives and health built-ins, the room start and the screen
// drawing share, with the start values Common_Init gives it.
struct TCommonState
{
    double score = 0;
    int32_t lives = -1;
    double health = 100.0;
    bool showScore = true, showLives = false, showHealth = false;
    // The captions are held by the built-in variables (Variable_Global.h).
    bool captionChanged = false;  // an action set the captions
    int32_t roomTransition = 0;
    int32_t currentView = 0;
    int32_t cursorSprite = -1;
    bool drawEventsEnabled = true;
    int64_t stepFrameCounter = 0;
    uint32_t gameId = 0;
    bool debuggerPaused = false;
    uint32_t appSurface = 0xFEEEDEAD;  // not yet created
    int32_t appSurfaceWidth = -1, appSurfaceHeight = -1;
    bool drawAppSurface = true;
    int32_t requestedAppSurfaceWidth = -1, requestedAppSurfaceHeight = -1;
};

struct TRunSettings
{
    TRunnerSettings runner;
    TOptionValues options;
    TLoaderState loader;
    TCommonState common;
};
extern TRunSettings g_run;

// The parts under the names the engine reads them by.
inline TRunnerSettings& g_runnerSettings = g_run.runner;
inline TOptionValues& g_options = g_run.options;
inline TLoaderState& g_loader = g_run.loader;
inline TCommonState& g_common = g_run.common;
