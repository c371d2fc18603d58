#pragma once

#include <cstdint>
#include <string>

// Files, particles, the debugger and profiler, extensions and platform services as the runner
// core calls them, until those subsystems exist.

void Particle_ResetSystems();  // TODO(particles)
// TODO(the debugger): the remote-debugger link and the profiler.
void Debug_InitRemoteInterface();
void Debug_Service();
bool Debug_WaitForConnection();
void Profiler_Start(const std::string& dumpFile, int frames);
void Profiler_EndRun();
// Sections around script bodies (kind 1: a script, by its code id); never on without the profiler.
bool Profiler_IsOn();
void Profiler_EnterSection(int kind, int32_t id);
void Profiler_LeaveSection();
void Extension_RunFinalisers();  // TODO(extensions)
void Platform_Free();            // TODO(networking): the platform services, sockets and servers
