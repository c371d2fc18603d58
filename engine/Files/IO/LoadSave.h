#pragma once

#include <cstddef>

// Whole-file reads through the save-area policy: a new engine block holding the file and a
// terminating zero byte (size without it in *size when given), or null when the name does
// not resolve to a readable file. The save area first, then the program folder.
char* LoadSave_ReadSaveFile(const char* name, size_t* size);
char* LoadSave_ReadBundleFile(const char* name, size_t* size);
// Completes the asynchronous save and load jobs that finished since the last step, firing
// their events (the asynchronous phase calls it).
void LoadSave_FinishAsyncJobs();
