#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Files, particles, the debugger and profiler, extensions and platform services as the runner
// core calls them.
// TODO(files issue, particles issue, debugger issue, platform issue): their subsystems replace these.

// Files: the program ("bundle") folder and the save area.
bool LoadSave_BundleFileExists(const std::string& name);
std::string LoadSave_MakeBundlePath(const std::string& name);
std::string LoadSave_MakeSavePath(const std::string& name);
// Reads a whole regular file into a block from the allocator; null on failure and for a
// folder, FIFO or device.
uint8_t* LoadSave_ReadFile(const std::string& path, size_t& size);
// Whether path names a regular file (symbolic links followed); it is not opened.
bool Support_FileExists(const std::string& path);
void Support_ShowMessageBox(const std::string& text);
void File_InitTempDirectory();
void LoadSave_InitStub();
void Files_Free();

// Particles, the debugger link and the profiler.
void Particle_ResetSystems();
void Debug_InitRemoteInterface();
void Debug_Service();
bool Debug_WaitForConnection();
void Profiler_Start(const std::string& dumpFile, int frames);
void Profiler_EndRun();
// Extensions, Steam, network, platform services; game control helpers.
void Extension_RunFinalisers();
void Platform_Free();
void Caption_Reset();
void Caption_Create();
void HighScore_Clear();
void HighScore_Save();
// The current draw colour (red in the low byte).
void Draw_SetColour(uint32_t colour);
