#pragma once

#include "Files/Runner/Runner_FormReader.h"

#include <cstdint>
#include <string>
#include <vector>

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
extern TOptionValues g_options;

// Restores the start values of the options that are reset for each data file.
void Option_Init();
// Reads OPTN. False, with the reason, for a new-layout chunk whose version is not 2 or for
// any field, count or string that lies outside the chunk or the file.
bool Option_Load(const uint8_t* image, size_t size, const TChunkRef& chunk, int bv, bool version2,
                 std::string& why);
