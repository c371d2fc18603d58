#pragma once

#include "Files/Runner/Runner_FormReader.h"
#include "Main/Quillborn_Settings.h"  // g_options, a part of the run's settings

#include <cstdint>
#include <string>
#include <vector>

// Restores the start values of the options that are reset for each data file.
void Option_Init();
// Reads OPTN. False, with the reason, for a new-layout chunk whose version is not 2 or for
// any field, count or string that lies outside the chunk or the file.
bool Option_Load(const uint8_t* image, size_t size, const TChunkRef& chunk, int bv, bool version2,
                 std::string& why);
