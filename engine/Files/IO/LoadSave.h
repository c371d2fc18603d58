#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whole-file reads through the save-area policy: a new engine block holding the file and a
// terminating zero byte (size without it in *size when given), or null when the name does
// not resolve to a readable file. The save area first, then the program folder.
char* LoadSave_ReadSaveFile(const char* name, size_t* size);
char* LoadSave_ReadBundleFile(const char* name, size_t* size);
// Reads the whole file at path (as given) into a new engine block; null, with size 0, when it
// cannot be read whole or is empty, and for a folder, FIFO or device (never opened).
uint8_t* LoadSave_ReadFile(const std::string& path, size_t& size);
// The file layer's start for the data file: nothing to set up on this platform.
void LoadSave_InitStub();
// Completes the asynchronous save and load jobs that finished since the last step, firing
// their events (the asynchronous phase calls it).
void LoadSave_FinishAsyncJobs();

// Writes size bytes to the file at path, making its missing parent folders; false when the
// file cannot be written whole.
bool File_WriteBlock(const char* path, const void* data, size_t size);

// Writes a whole file that game code names: a relative name resolves in the save area and
// may not climb out of it; an absolute one must lie inside the save area. False, with the
// reason, when the name is refused (nothing is written) or the file cannot be written whole.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size, std::string& why);

// Whether an archive entry or other relative name stays inside the folder it is put in: not
// absolute, and no ".." that climbs above its start ('/' and '\\' both separate).
bool LoadSave_IsContainedName(const char* name);
